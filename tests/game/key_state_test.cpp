// Tests of the keyboard view: the release gate, the disabled state, key lists written and replayed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "game/key_state.hpp"

namespace {

// SDL's own key array, written directly so that keys can be "held".
class key_state_test : public ::testing::Test
{
protected:
	void SetUp() override
	{
		int count = 0;
		keys_ = SDL_GetKeyState(&count);
		count_ = count;
		std::memset(keys_, 0, count_);
	}
	void TearDown() override { std::memset(keys_, 0, count_); }

	Uint8* keys_ = nullptr;
	int count_ = 0;
};

TEST_F(key_state_test, live_keys_and_out_of_range_numbers)
{
	key_state k;
	ASSERT_EQ(k.key_count(), count_);
	keys_[SDLK_a] = 1;
	EXPECT_TRUE(k.is_down(SDLK_a));
	EXPECT_FALSE(k.is_down(SDLK_b));
	for (int outside : {-1, count_, count_ + 1, 100000}) {
		EXPECT_FALSE(k.is_down(outside)) << outside;
	}
}

TEST_F(key_state_test, release_gate_reports_nothing_until_all_keys_are_up)
{
	key_state k;
	keys_[SDLK_ESCAPE] = 1;
	keys_[SDLK_a] = 1;
	k.require_key_release();
	EXPECT_FALSE(k.is_down(SDLK_ESCAPE));
	EXPECT_FALSE(k.is_down(SDLK_a));
	keys_[SDLK_ESCAPE] = 0;
	keys_[SDLK_a] = 0;
	// The first call with nothing down clears the gate and still answers false.
	keys_[SDLK_b] = 0;
	EXPECT_FALSE(k.is_down(SDLK_b));
	keys_[SDLK_b] = 1;
	EXPECT_TRUE(k.is_down(SDLK_b));
}

TEST_F(key_state_test, disabled_reports_only_escape)
{
	key_state k;
	k.set_enabled(false);
	keys_[SDLK_a] = 1;
	EXPECT_FALSE(k.is_down(SDLK_a));
	EXPECT_FALSE(k.is_down(SDLK_ESCAPE));
	keys_[SDLK_ESCAPE] = 1;
	EXPECT_TRUE(k.is_down(SDLK_ESCAPE));
	k.set_enabled(true);
	EXPECT_TRUE(k.is_down(SDLK_a));
}

TEST_F(key_state_test, write_lists_keys_in_order)
{
	key_state k;
	std::string out;
	k.write(out);
	EXPECT_EQ(out, "");
	keys_[273] = 1;
	keys_[32] = 1;
	k.write(out);
	EXPECT_EQ(out, "32,273");
	std::string tail = "x";
	k.write(tail);
	EXPECT_EQ(tail, "x,32,273");
}

TEST_F(key_state_test, read_replays_a_key_list)
{
	key_state k;
	k.read("5, 300,,x,-1,600");
	// The live array no longer counts.
	keys_[SDLK_a] = 1;
	EXPECT_FALSE(k.is_down(SDLK_a));
	for (int n = 0; n < k.key_count(); ++n) {
		const bool expected = n == 5 || n == 300 || n == 0;
		EXPECT_EQ(k.is_down(n), expected) << n;
	}
	EXPECT_FALSE(k.is_down(600));
	std::string out;
	k.write(out);
	EXPECT_EQ(out, "0,5,300");
}

} // namespace
