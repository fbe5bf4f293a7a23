// Tests of key binding listeners: exact modifier matching, expansion, unbinding and held bits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>
#include <vector>

#include "game/key_listener.hpp"

namespace {

// Takes symbol and modifiers as int because OR-ed modifier values are plain integers in C++, and
// casts them back to SDL's enums. The remaining fields are zeroed since the event starts
// uninitialised.
SDL_Event key(Uint8 type, int sym, int mod)
{
	SDL_Event e;
	e.type = type;
	e.key.keysym.scancode = 0;
	e.key.keysym.sym = static_cast<SDLKey>(sym);
	e.key.keysym.mod = static_cast<SDLMod>(mod);
	e.key.keysym.unicode = 0;
	return e;
}

// Records every action going down or up.
class recording_key_listener : public input::key_listener
{
public:
	std::vector<std::pair<char, int>> calls;

protected:
	void on_action_down(int action) override { calls.push_back({'d', action}); }
	void on_action_up(int action) override { calls.push_back({'u', action}); }
};

// Bindings are grouped by key and then by modifier state, so one key bound under three states
// counts as 3.
int count_bindings(const input::key_listener& l)
{
	int n = 0;
	for (const auto& k : l.bindings()) {
		n += static_cast<int>(k.second.size());
	}
	return n;
}

TEST(key_listener, modifier_state_must_match_exactly_on_key_down)
{
	struct match_case {
		int bound_mod;
		int pressed_mod;
		bool matches;
	};
	const match_case cases[] = {
	    {KMOD_NONE, KMOD_NONE, true},
	    {KMOD_NONE, KMOD_NUM, false},
	    {KMOD_NUM, KMOD_NONE, false},
	    {KMOD_LCTRL, KMOD_LCTRL, true},
	    {KMOD_LCTRL, KMOD_RCTRL, false},
	    {KMOD_LCTRL, KMOD_LCTRL | KMOD_CAPS, false},
	};
	for (const match_case& c : cases) {
		recording_key_listener l;
		// The last argument turns expansion off, so exactly the given modifier state is bound.
		// Lock keys count as well: a binding without modifiers does not fire while Num Lock is on.
		l.bind_key(7, SDLK_x, static_cast<SDLMod>(c.bound_mod), false);
		EXPECT_EQ(l.process_event(key(SDL_KEYDOWN, SDLK_x, c.pressed_mod), false), c.matches)
		    << c.bound_mod << " / " << c.pressed_mod;
		EXPECT_EQ(l.calls.size(), c.matches ? 1u : 0u);
	}
}

TEST(key_listener, key_up_releases_every_modifier_state_in_order)
{
	recording_key_listener l;
	l.bind_key(3, SDLK_x, KMOD_LSHIFT, false);
	l.bind_key(1, SDLK_x, KMOD_NONE, false);
	l.bind_key(2, SDLK_x, KMOD_LCTRL, false);
	// A release ignores the modifiers, since they may have been let go before the key. All three
	// actions go up, in the order of their modifier values (none 0, left shift 1, left ctrl 64)
	// and not in the order they were bound, hence 1, 3, 2.
	EXPECT_TRUE(l.process_event(key(SDL_KEYUP, SDLK_x, KMOD_NONE), false));
	const std::vector<std::pair<char, int>> expected = {{'u', 1}, {'u', 3}, {'u', 2}};
	EXPECT_EQ(l.calls, expected);
	EXPECT_FALSE(l.process_event(key(SDL_KEYUP, SDLK_y, KMOD_NONE), false));
}

TEST(key_listener, expansion_binds_left_right_and_both)
{
	struct expansion_case {
		int mod;
		int bindings;
	};
	// Every kind of modifier given contributes three variants: left, right and both. The count is
	// therefore 3 to the power of the kinds, so ctrl, shift, alt and meta give 81. Num Lock adds
	// no variants.
	const expansion_case cases[] = {
	    {KMOD_NONE, 1},
	    {KMOD_NUM, 1},
	    {KMOD_LCTRL, 3},
	    {KMOD_RCTRL | KMOD_NUM, 3},
	    {KMOD_LCTRL | KMOD_LSHIFT, 9},
	    {KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT | KMOD_LMETA, 81},
	};
	for (const expansion_case& c : cases) {
		recording_key_listener l;
		l.bind_key(4, SDLK_s, static_cast<SDLMod>(c.mod), true);
		EXPECT_EQ(count_bindings(l), c.bindings) << c.mod;
	}
	// Ctrl given as the right key alone still binds both sides and both
	// together, and keeps the lock bit in every variant.
	recording_key_listener l;
	l.bind_key(4, SDLK_s, static_cast<SDLMod>(KMOD_RCTRL | KMOD_NUM), true);
	const auto& mods = l.bindings().at(SDLK_s);
	for (int mod : {KMOD_LCTRL | KMOD_NUM, KMOD_RCTRL | KMOD_NUM, KMOD_LCTRL | KMOD_RCTRL | KMOD_NUM}) {
		EXPECT_EQ(mods.count(mod), 1u) << mod;
	}
}

TEST(key_listener, unbinding_drops_keys_left_without_bindings)
{
	recording_key_listener l;
	l.bind_key(5, SDLK_a, KMOD_NONE, false);
	l.bind_key(5, SDLK_b, KMOD_LSHIFT, false);
	l.bind_key(6, SDLK_b, KMOD_NONE, false);
	// Unbinding action 5 removes it from both keys. SDLK_a has nothing left and disappears, while
	// SDLK_b stays for action 6. A second call finds nothing and answers false.
	EXPECT_TRUE(l.unbind_action(5));
	EXPECT_EQ(l.bindings().count(SDLK_a), 0u);
	ASSERT_EQ(l.bindings().count(SDLK_b), 1u);
	EXPECT_EQ(l.bindings().at(SDLK_b).size(), 1u);
	EXPECT_FALSE(l.unbind_action(5));

	SDL_keysym k = key(SDL_KEYDOWN, SDLK_b, KMOD_LSHIFT).key.keysym;
	// Unbinding by key needs the exact modifier state. The shifted binding went with action 5, so
	// this finds nothing although the key itself is still bound.
	EXPECT_FALSE(l.unbind_key(k));
	k.mod = KMOD_NONE;
	EXPECT_TRUE(l.unbind_key(k));
	EXPECT_TRUE(l.bindings().empty());
}

TEST(key_down_listener, held_bits_follow_keys_and_rebinding)
{
	input::key_down_listener l;
	l.bind_key(2, SDLK_a, KMOD_NONE, false);
	// The bits are indexed by action number, so the highest action 2 needs three of them.
	EXPECT_EQ(l.held().size(), 3u);
	l.process_event(key(SDL_KEYDOWN, SDLK_a, KMOD_NONE), false);
	EXPECT_TRUE(l.is_held(2));
	// Rebinding the same key: the first action's bit is cleared by the implicit unbind.
	l.bind_key(1, SDLK_a, KMOD_NONE, false);
	EXPECT_FALSE(l.is_held(2));
	l.process_event(key(SDL_KEYDOWN, SDLK_a, KMOD_NONE), false);
	EXPECT_TRUE(l.is_held(1));
	// The release clears the bit although shift is now held and was not part of the binding.
	// Otherwise the action would stay held.
	l.process_event(key(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), false);
	EXPECT_FALSE(l.is_held(1));

	// A claimed key event resets every bit and is reported as claimed.
	l.process_event(key(SDL_KEYDOWN, SDLK_a, KMOD_NONE), false);
	// SDLK_z is not bound, so it is the claim alone that clears the bit of action 1.
	EXPECT_TRUE(l.process_event(key(SDL_KEYDOWN, SDLK_z, KMOD_NONE), true));
	EXPECT_FALSE(l.is_held(1));

	// Other events pass through with the claim unchanged.
	SDL_Event motion;
	motion.type = SDL_MOUSEMOTION;
	EXPECT_FALSE(l.process_event(motion, false));
	EXPECT_TRUE(l.process_event(motion, true));
}

TEST(key_down_listener, bits_grow_to_the_largest_action_and_negative_ids_are_refused)
{
	input::key_down_listener l;
	l.bind_key(7, SDLK_a, KMOD_NONE, false);
	EXPECT_EQ(l.held().size(), 8u);
	l.bind_key(40, SDLK_b, KMOD_NONE, false);
	ASSERT_EQ(l.held().size(), 41u);
	// Growing from 8 to 41 bits must not leave a new action looking held.
	for (bool bit : l.held()) {
		EXPECT_FALSE(bit);
	}
	// A negative action cannot index the bits, so neither the bits nor the bindings change, and
	// asking for it answers false.
	l.bind_key(-3, SDLK_c, KMOD_NONE, false);
	EXPECT_EQ(l.held().size(), 41u);
	EXPECT_EQ(l.bindings().count(SDLK_c), 0u);
	EXPECT_FALSE(l.is_held(-3));
}

} // namespace
