// The particle-system factory dispatch by kind.
#include "level/particle_system.hpp"

#include "core/asserts.hpp"
#include "level/point_particle_system.hpp"
#include "level/simple_particle_system.hpp"
#include "level/water_particle_system.hpp"
#include "level/weather_particle_system.hpp"
#include "zml/zml_node.hpp"

namespace
{

typedef particle_system_factory* (*factory_maker)(const zml::const_node_ptr& node);

// One instantiation for each factory type gives the table entries a common signature; Factory
// needs a constructor that takes a node.
template <typename Factory> particle_system_factory* make(const zml::const_node_ptr& node)
{
	return new Factory(node);
}

// The kinds, in the order their names are tried.
const struct {
	const char* type;
	factory_maker maker;
} factory_kinds[] = {
    {"simple", make<simple_particle_system_factory>},
    {"weather", make<weather_particle_system_factory>},
    {"water", make<water_particle_system_factory>},
    {"point", make<point_particle_system_factory>},
};

} // namespace

const_particle_system_factory_ptr particle_system_factory::create_factory(const zml::const_node_ptr& node)
{
	// An installed maker gets every node: neither the table nor the check of the type below is
	// then reached.
	if (const maker m = installed_maker()) {
		return m(node);
	}
	const std::string& type = node->attr("type").str();
	for (const auto& kind : factory_kinds) {
		if (type == kind.type) {
			// The maker answers a bare new object, and the pointer made here takes ownership of it
			// at once.
			return const_particle_system_factory_ptr(kind.maker(node));
		}
	}
	ASSERT_LOG(false, "Unrecognized particle system type: " << type);
	return const_particle_system_factory_ptr();
}
