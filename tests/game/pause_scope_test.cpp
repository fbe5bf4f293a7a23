// Tests of pause scopes (nested ones count once) and of the dialog-skip counter.
#include <gtest/gtest.h>

#include <SDL.h>

#include "game/pause_scope.hpp"

namespace {

TEST(pause_scope, nested_scopes_count_their_time_once)
{
	ASSERT_EQ(SDL_Init(0), 0);
	const int before = paused_ticks_total();
	const Uint32 start = SDL_GetTicks();
	{
		pause_scope outer;
		SDL_Delay(30);
		{
			pause_scope inner;
			SDL_Delay(30);
		}
		SDL_Delay(30);
	}
	const Uint32 elapsed = SDL_GetTicks() - start;
	const int paused = paused_ticks_total() - before;
	EXPECT_GE(paused, 85); // 90 ms of delays, give or take a tick each
	EXPECT_LE(static_cast<Uint32>(paused), elapsed);
	// A later scope counts again.
	{
		pause_scope again;
		SDL_Delay(20);
	}
	EXPECT_GE(paused_ticks_total() - before, paused + 18);
}

TEST(pause_scope, skip_counter_grows_until_stopped)
{
	stop_skipping_dialogs();
	EXPECT_FALSE(is_skipping_dialogs());
	start_skipping_dialogs();
	start_skipping_dialogs();
	EXPECT_TRUE(is_skipping_dialogs());
	stop_skipping_dialogs();
	EXPECT_FALSE(is_skipping_dialogs());
}

} // namespace
