// The maker behind light::create_light, installed by whoever owns the light classes.
#include "objects/light_interface.hpp"

namespace
{
light::factory& light_factory()
{
	static light::factory f;
	return f;
}
} // namespace

light_ptr light::create_light(const custom_object& obj, const zml::const_node_ptr& node)
{
	const factory& f = light_factory();
	return f ? f(obj, node) : light_ptr();
}

void light::set_factory(const factory& f)
{
	light_factory() = f;
}
