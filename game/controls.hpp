// The local player's key bindings, the per-cycle control history of every player, and control locks.
#pragma once

#include <string>

namespace controls {

enum control_id {
	CONTROL_UP,
	CONTROL_DOWN,
	CONTROL_LEFT,
	CONTROL_RIGHT,
	CONTROL_ATTACK,
	CONTROL_JUMP,
	CONTROL_TONGUE,
	NUM_CONTROLS
};

enum { MAX_PLAYERS = 8 };

// The key bound to a control; 0 for an index outside 0 to 6.
int get_keycode(int control);
// An index outside 0 to 6 is ignored.
void set_keycode(int control, int keycode);

// Restarts the history for a level. More than 8 players is refused: the
// level is then played with 8 history slots.
void new_level(int starting_cycle, int nplayers, int local_player);
// Records this cycle's local control byte and pads the other histories.
void read_local_controls();
// Fills seven flags of a player for a level cycle; throws multiplayer::error
// when a remote player's controls do not arrive within a second.
void get_controls_for_cycle(int cycle, int player, bool* output);

void set_delay(int cycles);
void set_checksum(int cycle, int checksum);
int first_invalid_cycle();
void mark_valid();
namespace internal
{
// The players of the level (new_level's, at most MAX_PLAYERS; 1 at the start).
extern int player_count;
} // namespace internal
// Inline: the activity test asks it of every object every cycle.
inline int num_players()
{
	return internal::player_count;
}

// While alive, the local controls of each cycle are the innermost mask.
class local_controls_lock
{
public:
	explicit local_controls_lock(unsigned char mask = 0);
	~local_controls_lock();
	local_controls_lock(const local_controls_lock&) = delete;
	local_controls_lock& operator=(const local_controls_lock&) = delete;
};

// Takes the keys held now as already held, so they count only once let go.
void read_current_keys();

int num_packets_received();
int num_packet_errors();
int cycles_behind();
int min_remote_cycle();
int last_packet_size();

// The history, as text, on standard error.
void dump_controls();
// The same text, for callers that want it elsewhere.
std::string controls_dump_text();

// The history of one player (for the packet layer and tests).
int history_length(int player);
unsigned char history_entry(int player, int index);

} // namespace controls
