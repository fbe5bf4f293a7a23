// The entry point through which object types make their particle system factories.
#include "objects/particle_system_interface.hpp"

#include <mutex>

#include "core/asserts.hpp"
#include "zml/zml_node.hpp"

namespace {

std::mutex maker_mutex;

particle_system_factory::maker& installed_maker()
{
	static particle_system_factory::maker m;
	return m;
}

} // namespace

const_particle_system_factory_ptr particle_system_factory::create_factory(zml::const_node_ptr node)
{
	maker m;
	{
		std::lock_guard<std::mutex> l(maker_mutex);
		m = installed_maker();
	}
	DATA_ASSERT_LOG(m, "Unrecognized particle system type: " << node->attr("type").str());
	return m(node);
}

particle_system_factory::maker particle_system_factory::set_maker(const maker& m)
{
	std::lock_guard<std::mutex> l(maker_mutex);
	maker old = installed_maker();
	installed_maker() = m;
	return old;
}
