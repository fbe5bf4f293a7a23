// Key bindings, the control history of lockstep play, control locks and the history dump.
#include "game/controls.hpp"

#include "core/asserts.hpp"
#include "formula/constant_sources.hpp"
#include "game/controls_internal.hpp"
#include "game/joystick.hpp"
#include "game/key_state.hpp"
#include "game/multiplayer.hpp"
#include "game/pause_scope.hpp"
#include "game/touch_controls.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>

namespace controls {

namespace internal {

// Samples the local input into a history per player and hands the level each player's controls
// from there. new_level empties the histories; each read_local_controls then appends one local
// byte and fills up the other players with guesses, which received packets replace.
// get_controls_for_cycle reads an entry back and waits when a remote player's is not confirmed
// yet. The functions share the one state of get_state and the separate player_count; bindings,
// locks and packet counters in that state carry over from level to level.
int player_count = 1;

namespace {

// SDL 1.2 key symbols of the bindings at start: up, down, left, right, d, a, s.
const int default_keycodes[NUM_CONTROLS] = {273, 274, 276, 275, 100, 97, 115};

} // namespace

state::state()
    : local_player(0), starting_cycle(0), delay(0), first_invalid(-1), packets_received(0),
      packets_accepted(0), last_packet_cycles(0)
{
	std::copy(std::begin(default_keycodes), std::end(default_keycodes), keycodes);
	std::fill(std::begin(highest_confirmed), std::end(highest_confirmed), 0);
	std::fill(std::begin(peer_confirmed), std::end(peer_confirmed), 0);
	std::fill(std::begin(key_held), std::end(key_held), false);
}

state& get_state()
{
	static state s;
	return s;
}

void reset_state()
{
	get_state() = state();
	// The count lives outside the state, so assigning a new state does not reset it.
	player_count = 1;
}

} // namespace internal

namespace {

using internal::get_state;

// Created the first time a key is looked at.
const key_state& keyboard()
{
	static key_state keys;
	return keys;
}

bool valid_control(int control) { return control >= 0 && control < NUM_CONTROLS; }

// The directions and buttons besides the keyboard, by control index.
struct other_source {
	bool (*joystick)();
	bool (*touch)();
};

// The table below holds functions without arguments, while joystick::button wants an index, so
// each button gets a small wrapper.
bool joystick_button0() { return joystick::button(0); }
bool joystick_button1() { return joystick::button(1); }
bool joystick_button2() { return joystick::button(2); }

// Entry i sets bit i of the control byte, so the order must match default_keycodes: up, down,
// left, right, then the three buttons.
const other_source other_sources[NUM_CONTROLS] = {
    {joystick::up, touch_controls::up},         {joystick::down, touch_controls::down},
    {joystick::left, touch_controls::left},     {joystick::right, touch_controls::right},
    {joystick_button0, touch_controls::attack}, {joystick_button1, touch_controls::jump},
    {joystick_button2, touch_controls::tongue},
};

// The formula constants ("UP_KEY" and the rest) name the keys bound here.
int install_key_source()
{
	// Starts from the sources already installed and replaces one member, so that the others stay
	// in force.
	game_logic::constant_sources sources = game_logic::get_constant_sources();
	sources.get_keycode = get_keycode;
	game_logic::set_constant_sources(sources);
	return 0;
}

// Exists for its initialiser, which installs the key source without a call from elsewhere.
// get_keycode reaches the bindings through a function-local static, so it works however early it
// is asked.
[[maybe_unused]] const int key_source_installed = install_key_source();

} // namespace

int get_keycode(int control) { return valid_control(control) ? get_state().keycodes[control] : 0; }

void set_keycode(int control, int keycode)
{
	if (valid_control(control)) {
		get_state().keycodes[control] = keycode;
	}
}

void new_level(int starting_cycle, int nplayers, int local_player)
{
	internal::state& s = get_state();
	s.starting_cycle = starting_cycle;
	// Capped because loops up to player_count index the per-player arrays, which new_level clears
	// up to MAX_PLAYERS.
	internal::player_count = std::min<int>(nplayers, MAX_PLAYERS);
	s.local_player = local_player;
	for (int p = 0; p != MAX_PLAYERS; ++p) {
		s.history[p].clear();
		s.highest_confirmed[p] = 0;
		s.peer_confirmed[p] = 0;
	}
	// A checksum is of one level's cycle; another level's means nothing here.
	s.checksums.clear();
}

void read_local_controls()
{
	internal::state& s = get_state();
	if (s.local_player < 0 || s.local_player >= internal::player_count) {
		return;
	}
	unsigned char byte = 0;
	if (!s.lock_stack.empty()) {
		// The newest lock's mask stands in for all devices, so keyboard, joystick and touch are
		// not asked at all.
		byte = s.lock_stack.back();
	} else {
		for (int i = 0; i != NUM_CONTROLS; ++i) {
			// key_held marks a key that was down at the last read_current_keys. Such a key gives
			// no bit until it has been seen up here once, so it has to be released and pressed
			// again to count.
			if (keyboard().is_down(s.keycodes[i])) {
				if (!s.key_held[i]) {
					byte |= 1 << i;
				}
			} else {
				s.key_held[i] = false;
			}
		}
		// Joystick and touch are added to the keyboard's bits and pay no heed to key_held.
		for (int i = 0; i != NUM_CONTROLS; ++i) {
			if (other_sources[i].joystick() || other_sources[i].touch()) {
				byte |= 1 << i;
			}
		}
	}
	std::vector<unsigned char>& local = s.history[s.local_player];
	local.push_back(byte);
	// For the local player this counts the recorded bytes, 1 after the first call; for a remote
	// player the packet reader stores the index of the newest byte instead.
	++s.highest_confirmed[s.local_player];
	for (int p = 0; p < internal::player_count; ++p) {
		if (p == s.local_player) {
			continue;
		}
		std::vector<unsigned char>& h = s.history[p];
		while (h.size() < local.size()) {
			// A remote player is guessed to keep doing what was last known, or nothing when no
			// byte is there yet. The filling keeps these histories at least as long as the local
			// one.
			h.push_back(h.empty() ? 0 : h.back());
		}
	}
}

void get_controls_for_cycle(int level_cycle, int player, bool* output)
{
	internal::state& s = get_state();
	// With starting cycle 100 and delay 3, level cycle 104 reads entry 0 and 105 reads entry 1. Up
	// to 103 the index is negative and all controls are off.
	const int index = level_cycle - 1 - s.starting_cycle - s.delay;
	if (index < 0) {
		std::fill(output, output + NUM_CONTROLS, false);
		return;
	}
	ASSERT_LOG(player >= 0 && player < MAX_PLAYERS, "player slot out of range: " << player);
	if (player != s.local_player && index > s.highest_confirmed[player]) {
		const Uint32 deadline = SDL_GetTicks() + 1000;
		{
			// The wait is not game time.
			pause_scope waiting;
			// The condition looks at highest_confirmed afresh each round, as polling is expected
			// to move it. The wait lasts about a second at most.
			while (index > s.highest_confirmed[player] && SDL_GetTicks() < deadline) {
				multiplayer::poll_packets();
			}
		}
		// Still unconfirmed after the wait: the game ends by an exception rather than go on with a
		// guessed byte.
		if (index > s.highest_confirmed[player]) {
			std::cerr << "ERROR: REMOTE HOST TIMED OUT. GAME ABORTED.\n";
			throw multiplayer::error();
		}
	}
	// Named as the assertion reports them.
	const std::vector<unsigned char>* const controls = s.history;
	const int cycle = index;
	ASSERT_INDEX_INTO_VECTOR(cycle, controls[player]);
	for (int i = 0; i != NUM_CONTROLS; ++i) {
		// Undoes the packing of read_local_controls: a byte of 5 has bits 0 and 2 set, which are
		// up and left.
		output[i] = (controls[player][cycle] & (1 << i)) != 0;
	}
}

// Shifts which entry is read for a level cycle; recording is not affected.
void set_delay(int cycles) { get_state().delay = cycles; }

void set_checksum(int cycle, int checksum)
{
	internal::state& s = get_state();
	s.checksums[cycle] = checksum;
	// A control packet carries the checksum two cycles before the newest (its
	// history's length less two, in a level played from cycle 0). Older ones are
	// never read again and, kept, would pile up one every cycle of play, from
	// whatever cycle the level started at (a saved game's).
	const int oldest_read = cycle >= INT_MIN + 2 ? cycle - 2 : INT_MIN;
	// After cycle 10 the checksums of 8, 9 and 10 stay, as lower_bound spares the bound itself.
	// The guard above keeps the subtraction from overflowing near INT_MIN.
	s.checksums.erase(s.checksums.begin(), s.checksums.lower_bound(oldest_read));
}

int first_invalid_cycle() { return get_state().first_invalid; }

// Until this is called, further corrections can only move the mark to an earlier cycle.
void mark_valid() { get_state().first_invalid = -1; }

// Locks nest, and a lock's end removes the newest mask, not its own by name. They must therefore
// end in the reverse order of their making, as nested scopes do.
local_controls_lock::local_controls_lock(unsigned char mask) { get_state().lock_stack.push_back(mask); }

local_controls_lock::~local_controls_lock()
{
	internal::state& s = get_state();
	// The stack can be empty here when reset_state ran during the lock's life.
	if (!s.lock_stack.empty()) {
		s.lock_stack.pop_back();
	}
	// When the last lock ends, keys still down are marked as held, so a press begun under the lock
	// does not act by itself afterwards.
	if (s.lock_stack.empty()) {
		read_current_keys();
	}
}

void read_current_keys()
{
	internal::state& s = get_state();
	for (int i = 0; i != NUM_CONTROLS; ++i) {
		s.key_held[i] = keyboard().is_down(s.keycodes[i]);
	}
}

int num_packets_received() { return get_state().packets_received; }

// Each packet not applied counts, including one that merely came out of order.
int num_packet_errors() { return get_state().packets_received - get_state().packets_accepted; }

int cycles_behind()
{
	const internal::state& s = get_state();
	if (s.local_player < 0 || s.local_player >= internal::player_count) {
		return 0;
	}
	// Starting from the local player's own value keeps the result from going below 0. With 50 here
	// and 47 and 49 for the others the result is 3.
	int lowest = s.highest_confirmed[s.local_player];
	for (int p = 0; p < internal::player_count; ++p) {
		lowest = std::min(lowest, s.highest_confirmed[p]);
	}
	return s.highest_confirmed[s.local_player] - lowest;
}

int min_remote_cycle()
{
	const internal::state& s = get_state();
	// Stays -1 when there is no other player. The values compared are what the peers say they have
	// confirmed, not what has arrived from them.
	int lowest = -1;
	for (int p = 0; p < internal::player_count; ++p) {
		if (p == s.local_player) {
			continue;
		}
		lowest = lowest == -1 ? s.peer_confirmed[p] : std::min(lowest, s.peer_confirmed[p]);
	}
	return lowest;
}

int last_packet_size() { return get_state().last_packet_cycles; }

std::string controls_dump_text()
{
	const internal::state& s = get_state();
	// The entries a player has both recorded and confirmed.
	auto entries = [&s](int p) {
		return std::min<int>(static_cast<int>(s.history[p].size()), s.highest_confirmed[p]);
	};
	std::string out = "CONTROLS:";
	char buf[64];
	for (int p = 0; p < internal::player_count; ++p) {
		std::snprintf(buf, sizeof(buf), " %d:", p);
		out += buf;
		for (int j = 0; j < entries(p); ++j) {
			std::snprintf(buf, sizeof(buf), "%02x", s.history[p][j]);
			out += buf;
		}
	}
	out += "\n";
	for (int p = 0; p < internal::player_count; ++p) {
		for (int j = 0; j < entries(p); ++j) {
			std::snprintf(buf, sizeof(buf), "CTRL PLAYER %d CYCLE %d: ", p, j);
			out += buf;
			for (int bit = 0; bit != NUM_CONTROLS; ++bit) {
				// Lowest bit first, so a byte written as 05 in the line above starts with 101
				// here.
				out += (s.history[p][j] & (1 << bit)) ? '1' : '0';
			}
			out += "\n";
		}
	}
	return out;
}

void dump_controls() { std::cerr << controls_dump_text(); }

int history_length(int player)
{
	return player >= 0 && player < MAX_PLAYERS ? static_cast<int>(get_state().history[player].size()) : 0;
}

unsigned char history_entry(int player, int index)
{
	// Out of range gives 0, which cannot be told from a recorded byte without controls;
	// history_length tells the two apart.
	if (player < 0 || player >= MAX_PLAYERS || index < 0 || index >= history_length(player)) {
		return 0;
	}
	return get_state().history[player][index];
}

} // namespace controls
