// The maker tests may put in front of the particle system kinds.
#include "objects/particle_system_interface.hpp"

#include <mutex>

namespace
{

// Object types are read on level-loader threads as well as the main thread.
std::mutex maker_mutex;

particle_system_factory::maker& maker_slot()
{
	static particle_system_factory::maker m;
	return m;
}

} // namespace

particle_system_factory::maker particle_system_factory::installed_maker()
{
	std::lock_guard<std::mutex> l(maker_mutex);
	return maker_slot();
}

particle_system_factory::maker particle_system_factory::set_maker(const maker& m)
{
	std::lock_guard<std::mutex> l(maker_mutex);
	maker old = maker_slot();
	maker_slot() = m;
	return old;
}
