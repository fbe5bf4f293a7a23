// The control module's state, shared with the control-packet reader and writer.
#pragma once

#include "game/controls.hpp"

#include <map>
#include <vector>

namespace controls {
namespace internal {

struct state {
	state();

	int keycodes[NUM_CONTROLS];
	int local_player;
	int starting_cycle;
	int delay;
	int first_invalid;
	std::vector<unsigned char> history[MAX_PLAYERS];
	int highest_confirmed[MAX_PLAYERS];
	int peer_confirmed[MAX_PLAYERS];
	std::map<int, int> checksums;
	std::vector<unsigned char> lock_stack;
	bool key_held[NUM_CONTROLS];
	int packets_received;
	int packets_accepted;
	int last_packet_cycles;
};

state& get_state();
// Back to the state of a fresh program (for tests).
void reset_state();

} // namespace internal
} // namespace controls
