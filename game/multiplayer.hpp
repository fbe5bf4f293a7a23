// Entry points of lockstep multiplayer: all inert, every game is local and the local slot is 0.
#pragma once

#include <boost/function.hpp>

#include <string>

class level;

// Raised by the level runner; caught by the game loop.
struct multiplayer_exception {
};

namespace multiplayer {

// Raised by the control layer when a remote player's controls never arrive.
struct error {
};

// The local player slot (always 0 here).
int slot();

// Made once per level; its destructor returns the slot to 0.
class manager
{
public:
	explicit manager(bool activate);
	~manager();
	manager(const manager&) = delete;
	manager& operator=(const manager&) = delete;
};

void connect_to_server(const std::string& host);
// Returns at once without calling the idle callback.
void wait_for_start(level& lvl, boost::function<void()> idle_fn);
void exchange_packets();
void poll_packets();

} // namespace multiplayer
