// The inert multiplayer entry points and the "hole_punch_test" utility.
#include "game/multiplayer.hpp"

#include "core/unit_test.hpp"

namespace multiplayer
{

namespace
{

int local_slot = 0;

} // namespace

int slot()
{
	return local_slot;
}

manager::manager(bool) {}

manager::~manager()
{
	local_slot = 0;
}

void connect_to_server(const std::string&) {}

void wait_for_start(level&, boost::function<void()>) {}

void exchange_packets() {}

void poll_packets() {}

} // namespace multiplayer

// No transport to punch a hole through: the utility returns at once, whatever words follow it.
UTILITY_TAKING(hole_punch_test, test::ignored_arguments)
{
	(void)args;
}
