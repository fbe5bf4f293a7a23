// Tests of the key bindings, the control history, control locks, the counters and the dump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "formula/constant_sources.hpp"
#include "formula/formula_constants.hpp"
#include "game/controls.hpp"
#include "game/controls_internal.hpp"
#include "game/multiplayer.hpp"
#include "game/pause_scope.hpp"

namespace {

// Key presses are simulated by writing into the key array that SDL itself reads from. Each
// read_local_controls call then turns the keys into one byte of the local history, where control c
// has the bit 1 << c, and pads the other players' histories with predictions. The tests read those
// bytes back, directly or by cycle number, after rebinding keys, holding locks or changing the
// delay. Bindings, histories and counters are shared state, so they are reset before and after
// each test.
class controls_test : public ::testing::Test
{
protected:
	void SetUp() override
	{
		int count = 0;
		keys_ = SDL_GetKeyState(&count);
		count_ = count;
		std::memset(keys_, 0, count_);
		controls::internal::reset_state();
	}
	void TearDown() override
	{
		// The key array belongs to SDL and outlives the test, so a key left down would be recorded
		// by the next one.
		std::memset(keys_, 0, count_);
		controls::internal::reset_state();
	}

	// The byte recorded for the next cycle.
	unsigned char record()
	{
		controls::read_local_controls();
		const int n = controls::history_length(0);
		// The seven controls use the bits 0x01 to 0x40, so 0xff cannot be a recorded byte and
		// stands for an empty history.
		return n > 0 ? controls::history_entry(0, n - 1) : 0xff;
	}

	Uint8* keys_ = nullptr;
	int count_ = 0;
};

TEST_F(controls_test, default_bindings_and_their_bits)
{
	struct binding_case {
		int control;
		int key;
		unsigned char bit;
	};
	const binding_case cases[] = {
	    {0, 273, 0x01}, {1, 274, 0x02}, {2, 276, 0x04}, {3, 275, 0x08},
	    {4, 100, 0x10}, {5, 97, 0x20},  {6, 115, 0x40},
	};
	controls::new_level(0, 1, 0);
	EXPECT_EQ(record(), 0);
	for (const binding_case& c : cases) {
		EXPECT_EQ(controls::get_keycode(c.control), c.key);
		keys_[c.key] = 1;
		EXPECT_EQ(record(), c.bit) << c.control;
		keys_[c.key] = 0;
	}
	// Valid controls are 0 to 6; a number on either side of them gives key 0 instead of reading
	// outside the bindings.
	for (int outside : {-1, 7, 100}) {
		EXPECT_EQ(controls::get_keycode(outside), 0) << outside;
	}
}

TEST_F(controls_test, rebinding_moves_the_control_and_the_formula_constant)
{
	controls::new_level(0, 1, 0);
	controls::set_keycode(5, SDLK_q);
	// Control numbers outside 0 to 6 must be ignored; the loop at the end checks that this key was
	// bound to nothing.
	controls::set_keycode(-1, SDLK_w);
	controls::set_keycode(7, SDLK_w);
	EXPECT_EQ(game_logic::get_constant_sources().get_keycode(5), SDLK_q);
	// The formula constants name the keys bound now.
	const auto key_name = game_logic::get_constant_sources().get_key_name;
	EXPECT_EQ(game_logic::get_constant("JUMP_KEY").as_string(), key_name(SDLK_q));
	EXPECT_NE(key_name(SDLK_q), key_name(SDLK_a));
	EXPECT_EQ(game_logic::get_constant("ATTACK_KEY").as_string(), key_name(SDLK_d));
	// 97 is the key control 5 had by default. After the rebinding it must no longer record
	// anything.
	keys_[97] = 1;
	EXPECT_EQ(record(), 0);
	keys_[97] = 0;
	keys_[SDLK_q] = 1;
	EXPECT_EQ(record(), 0x20);
	for (int c = 0; c != 7; ++c) {
		EXPECT_NE(controls::get_keycode(c), SDLK_w);
	}
}

TEST_F(controls_test, locks_replace_the_controls_and_held_keys_wait_for_release)
{
	controls::new_level(0, 1, 0);
	keys_[97] = 1;
	{
		// The mask replaces what the keys say: the key of control 5 is down, yet 0 is recorded.
		controls::local_controls_lock outer(0);
		EXPECT_EQ(record(), 0);
		{
			controls::local_controls_lock inner(0x20);
			EXPECT_EQ(record(), 0x20);
		}
		// Ending an inner lock changes nothing: the outer mask counts.
		keys_[97] = 0;
		EXPECT_EQ(record(), 0);
		// Pressed again while the outer lock still holds, so that the key is down at the moment
		// the lock ends.
		keys_[97] = 1;
	}
	// Still down when the outermost lock ended: not reported until let go.
	EXPECT_EQ(record(), 0);
	keys_[100] = 1;
	// Only the key that was held stays silent; another one pressed after the lock is recorded at
	// once.
	EXPECT_EQ(record(), 0x10);
	keys_[97] = 0;
	// This recording sees the key up, which ends the wait. The next press counts again and gives
	// 0x10 | 0x20 = 0x30.
	EXPECT_EQ(record(), 0x10);
	keys_[97] = 1;
	EXPECT_EQ(record(), 0x30);
}

TEST_F(controls_test, remote_histories_are_padded_with_predictions)
{
	controls::new_level(10, 2, 0);
	controls::read_local_controls();
	controls::read_local_controls();
	controls::read_local_controls();
	EXPECT_EQ(controls::history_length(0), 3);
	EXPECT_EQ(controls::history_length(1), 3);
	for (int n = 0; n != 3; ++n) {
		EXPECT_EQ(controls::history_entry(1, n), 0);
	}
	// Stands in for a byte from player 1 and puts that history one entry ahead, 4 against 3. After
	// two more cycles both have 5, so a single prediction was added, and it repeats player 1's own
	// newest byte, not the local 0x01.
	controls::internal::get_state().history[1].push_back(0x04);
	keys_[273] = 1;
	controls::read_local_controls();
	controls::read_local_controls();
	EXPECT_EQ(controls::history_length(1), 5);
	EXPECT_EQ(controls::history_entry(1, 4), 0x04);
	EXPECT_EQ(controls::num_players(), 2);
	EXPECT_EQ(controls::min_remote_cycle(), 0);
	// Five local cycles minus the remote cycle 0: predictions do not count as heard from the
	// player.
	EXPECT_EQ(controls::cycles_behind(), 5);
}

TEST_F(controls_test, cycles_map_to_history_entries)
{
	controls::new_level(100, 1, 0);
	keys_[273] = 1;
	controls::read_local_controls();
	keys_[273] = 0;
	keys_[97] = 1;
	controls::read_local_controls();
	bool flags[7];
	// Entry 0 belongs to the cycle after the starting one, so cycle 100 has no entry and all its
	// controls are off, while cycle 101 reads entry 0.
	controls::get_controls_for_cycle(100, 0, flags);
	for (bool f : flags) {
		EXPECT_FALSE(f);
	}
	controls::get_controls_for_cycle(101, 0, flags);
	EXPECT_TRUE(flags[0]);
	EXPECT_FALSE(flags[5]);
	controls::get_controls_for_cycle(102, 0, flags);
	EXPECT_FALSE(flags[0]);
	EXPECT_TRUE(flags[5]);
	// A delay of 1 moves the reading back by one entry: cycle 102 now gives entry 0, the first
	// key, instead of entry 1.
	controls::set_delay(1);
	controls::get_controls_for_cycle(102, 0, flags);
	EXPECT_TRUE(flags[0]);
}

TEST_F(controls_test, a_remote_player_that_never_answers_times_out)
{
	controls::new_level(0, 2, 0);
	controls::read_local_controls();
	controls::read_local_controls();
	controls::read_local_controls();
	bool flags[7];
	// The wait reads SDL's clock, which starts with SDL.
	ASSERT_EQ(SDL_Init(0), 0);
	testing::internal::CaptureStderr();
	const int paused_before = paused_ticks_total();
	const Uint32 start = SDL_GetTicks();
	// Player 1 has three predicted entries by now, but the call still waits for real bytes and
	// throws when none arrive.
	EXPECT_THROW(controls::get_controls_for_cycle(3, 1, flags), multiplayer::error);
	const Uint32 waited = SDL_GetTicks() - start;
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: REMOTE HOST TIMED OUT. GAME ABORTED.\n");
	EXPECT_GE(waited, 990u);
	EXPECT_LT(waited, 3000u);
	// The wait is kept out of game time.
	EXPECT_GE(paused_ticks_total() - paused_before, 990);
	EXPECT_LE(static_cast<Uint32>(paused_ticks_total() - paused_before), waited);
}

TEST_F(controls_test, counters_without_other_players)
{
	controls::new_level(0, 1, 0);
	EXPECT_EQ(controls::min_remote_cycle(), -1);
	EXPECT_EQ(controls::cycles_behind(), 0);
	EXPECT_EQ(controls::first_invalid_cycle(), -1);
	controls::internal::get_state().first_invalid = 4;
	EXPECT_EQ(controls::first_invalid_cycle(), 4);
	controls::mark_valid();
	EXPECT_EQ(controls::first_invalid_cycle(), -1);
	// A local slot outside the players records nothing and is never behind.
	controls::new_level(0, 1, 3);
	// Slot 3 does not exist in a level of one player, so there is no history to append to.
	controls::read_local_controls();
	EXPECT_EQ(controls::history_length(3), 0);
	EXPECT_EQ(controls::cycles_behind(), 0);
	// More players than slots are held to the eight slots.
	controls::new_level(0, 12, 0);
	EXPECT_EQ(controls::num_players(), controls::MAX_PLAYERS);
	controls::read_local_controls();
	// Slot 7 is the last one, and its single entry is a prediction padded in by the local
	// recording.
	EXPECT_EQ(controls::history_length(7), 1);
}

TEST_F(controls_test, dump_of_two_cycles)
{
	controls::new_level(0, 1, 0);
	keys_[273] = 1;
	controls::read_local_controls();
	keys_[273] = 0;
	keys_[97] = 1;
	controls::read_local_controls();
	// The first line lists the bytes in hexadecimal, 01 and then 20. The lines after it spell out
	// each byte with control 0 first, so 0x20, control 5, puts its 1 in the sixth place.
	EXPECT_EQ(controls::controls_dump_text(),
	          "CONTROLS: 0:0120\nCTRL PLAYER 0 CYCLE 0: 1000000\nCTRL PLAYER 0 CYCLE 1: 0000010\n");
	testing::internal::CaptureStderr();
	controls::dump_controls();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), controls::controls_dump_text());
}

TEST(multiplayer, entry_points_are_local)
{
	EXPECT_EQ(multiplayer::slot(), 0);
	{
		// The inner scope ends the manager before the slot is read again, so the last check covers
		// its destruction too.
		multiplayer::manager m(true);
		multiplayer::connect_to_server("localhost");
		multiplayer::exchange_packets();
		multiplayer::poll_packets();
	}
	EXPECT_EQ(multiplayer::slot(), 0);
}

} // namespace
