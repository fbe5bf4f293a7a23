// Tests of event dispatch through listener containers and of the SDL event pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/input.hpp"

namespace {

// Records what it was called with; an optional action runs inside the call.
class recording_listener : public input::listener
{
public:
	// The log is held by reference so that several listeners can write to one list, which then
	// shows their order relative to each other. It must outlive them.
	recording_listener(std::vector<std::string>& log, const std::string& name, bool claims = false)
	    : log_(log), name_(name), claims_(claims)
	{
	}
	bool process_event(const SDL_Event& event, bool claimed) override
	{
		// An entry is the name, the numeric event type and a "c" if the event had already been
		// claimed on arrival. For example, "first:2c" is a claimed key press seen by "first".
		log_.push_back(name_ + ":" + std::to_string(event.type) + (claimed ? "c" : ""));
		if (action) {
			// The action is copied out and cleared before it runs, so it happens for one event
			// only. Clearing it also drops whatever the stored closure had captured, which the
			// removal test with the shared pointer relies on.
			std::function<void()> run = action;
			action = nullptr;
			run();
		}
		// A listener may add a claim but passes an existing one on, so it never turns true back
		// into false.
		return claims_ ? true : claimed;
	}
	void reset() override { log_.push_back(name_ + ":reset"); }

	std::function<void()> action;

private:
	std::vector<std::string>& log_;
	std::string name_;
	bool claims_;
};

// Counts its own destruction into a flag that outlives it.
class mortal_listener : public input::listener
{
public:
	explicit mortal_listener(bool& destroyed) : destroyed_(destroyed) {}
	~mortal_listener() override { destroyed_ = true; }
	bool process_event(const SDL_Event&, bool claimed) override { return claimed; }

private:
	bool& destroyed_;
};

SDL_Event user_event(int code)
{
	// SDL_Event is a union that starts uninitialised, so the fields of the user event are filled
	// in by hand.
	SDL_Event e;
	e.type = SDL_USEREVENT;
	e.user.code = code;
	e.user.data1 = nullptr;
	e.user.data2 = nullptr;
	return e;
}

SDL_Event key_event() {
	SDL_Event e;
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = SDLK_a;
	e.key.keysym.mod = KMOD_NONE;
	return e;
}

TEST(listener_container, newest_first_and_claims_never_withdrawn)
{
	std::vector<std::string> log;
	recording_listener first(log, "first"), claimer(log, "claimer", true), last(log, "last");
	input::listener_container c;
	// Events go from the newest registration to the oldest, while reset() goes from the oldest to
	// the newest. A claim does not stop the walk: "first" is still called after "claimer", but
	// with the claim set.
	c.register_listener(&first);
	c.register_listener(&claimer);
	c.register_listener(&last);
	EXPECT_TRUE(c.process_event(key_event(), false));
	const std::vector<std::string> expected = {"last:2", "claimer:2", "first:2c"};
	EXPECT_EQ(log, expected);
	log.clear();
	c.reset();
	const std::vector<std::string> resets = {"first:reset", "claimer:reset", "last:reset"};
	EXPECT_EQ(log, resets);
}

TEST(listener_container, changes_during_a_dispatch_wait_for_its_end)
{
	// Each case makes its change from inside the first event and lists the calls expected for the
	// second one, when the change must have taken effect.
	struct change_case {
		const char* what;
		// Runs inside the dispatch of the first event, from listener "a".
		std::function<void(input::listener_container&, recording_listener& a, recording_listener& b,
		                    recording_listener& fresh)>
		    change;
		// The calls of the second event.
		std::vector<std::string> second_event;
	};
	const std::vector<change_case> cases = {
	    {"self removal", [](input::listener_container& c, recording_listener& a, recording_listener&,
	                        recording_listener&) { c.deregister_listener(&a); },
	     {"b:24"}},
	    {"registration", [](input::listener_container& c, recording_listener&, recording_listener&,
	                        recording_listener& fresh) { c.register_listener(&fresh); },
	     {"fresh:24", "a:24", "b:24"}},
	    {"deregister then register keeps the old place",
	     [](input::listener_container& c, recording_listener& a, recording_listener&, recording_listener&) {
		     c.deregister_listener(&a);
		     c.register_listener(&a);
	     },
	     {"a:24", "b:24"}},
	    {"register then deregister changes nothing",
	     [](input::listener_container& c, recording_listener&, recording_listener&, recording_listener& fresh) {
		     c.register_listener(&fresh);
		     c.deregister_listener(&fresh);
	     },
	     {"a:24", "b:24"}},
	};
	for (const change_case& cc : cases) {
		std::vector<std::string> log;
		recording_listener a(log, "a"), b(log, "b"), fresh(log, "fresh");
		input::listener_container c;
		// "a" is registered last and so is called first. Its change therefore happens while "b" is
		// still waiting for the same event.
		c.register_listener(&b);
		c.register_listener(&a);
		// The closure refers to locals of this loop pass, which is fine because it runs within the
		// process_event call below. Being used once, it leaves the second event undisturbed.
		a.action = [&] { cc.change(c, a, b, fresh); };
		c.process_event(user_event(3), false);
		// The walk over the first event is never changed.
		const std::vector<std::string> first = {"a:24", "b:24"};
		EXPECT_EQ(log, first) << cc.what;
		log.clear();
		c.process_event(user_event(3), false);
		EXPECT_EQ(log, cc.second_event) << cc.what;
		// Taking a listener out and putting it back within one dispatch must not leave it
		// registered twice.
		EXPECT_LE(c.count_registered(&a), 1) << cc.what;
	}
}

TEST(listener_container, removal_by_shared_pointer_outlives_the_dispatch)
{
	bool destroyed = false;
	// Starts as true so that the test fails if the action never runs and so never writes the real
	// value.
	bool destroyed_during_dispatch = true;
	std::vector<std::string> log;
	input::listener_container c;
	recording_listener remover(log, "remover");
	{
		// The inner scope ends the test's own hold on the victim. After it, the container and the
		// remover's closure are what keep the victim alive.
		input::listener_ptr victim(new mortal_listener(destroyed));
		c.register_listener(victim);
		c.register_listener(&remover);
		// The lambda is mutable because it resets its own captured pointer. After that reset
		// nothing in the test owns the victim, so it survives to the end of the dispatch only
		// because the container still holds it.
		remover.action = [&c, victim, &destroyed, &destroyed_during_dispatch]() mutable {
			c.deregister_listener(victim);
			victim.reset();
			destroyed_during_dispatch = destroyed;
		};
	}
	EXPECT_FALSE(destroyed);
	c.process_event(user_event(3), false);
	EXPECT_FALSE(destroyed_during_dispatch);
	EXPECT_TRUE(destroyed);
}

// The pump needs SDL's event queue, which SDL 1.2 keeps in its video layer;
// the dummy video driver gives one without a display.
class pump_test : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// SDL picks its video driver during SDL_Init, so the variable must be set first. The final
		// 1 replaces a value already in the environment.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		// Starting the video layer may queue events of its own, and the tests count exactly what
		// is left in the queue.
		drain();
	}
	void TearDown() override { SDL_Quit(); }

	static std::vector<SDL_Event> drain()
	{
		std::vector<SDL_Event> events;
		SDL_Event e;
		while (SDL_PollEvent(&e)) {
			events.push_back(e);
		}
		return events;
	}
	// Takes a copy because SDL_PushEvent wants a pointer to a modifiable event. SDL 1.2 returns 0
	// on success.
	static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
};

TEST_F(pump_test, quit_is_seen_and_pushed_back)
{
	std::vector<std::string> log;
	recording_listener l(log, "l");
	{
		// The pump lives in an inner scope because its destructor queues an event too, which is
		// checked after the scope.
		input::pump p;
		p.register_listener(&l);
		SDL_Event quit;
		quit.type = SDL_QUIT;
		push(user_event(3));
		push(quit);
		EXPECT_FALSE(p.process());
		// One process() call works through both events. The quit event, type 12, reaches the
		// listener already marked as claimed.
		const std::vector<std::string> expected = {"l:24", "l:12c"};
		EXPECT_EQ(log, expected);
		// Seen once: every later call answers at once, reading nothing.
		EXPECT_FALSE(p.process());
		EXPECT_EQ(log.size(), 2u);
	}
	const std::vector<SDL_Event> left = drain();
	ASSERT_EQ(left.size(), 2u);
	// The quit event comes first because process() pushed it back, and the reset event follows
	// from the pump's destruction.
	EXPECT_EQ(left[0].type, SDL_QUIT);
	EXPECT_EQ(left[1].type, SDL_USEREVENT);
	EXPECT_EQ(left[1].user.code, input::RESET_LISTENERS_EVENT_CODE);
}

TEST_F(pump_test, reset_event_resets_listeners_and_is_not_passed_on)
{
	std::vector<std::string> log;
	recording_listener l(log, "l");
	input::pump p;
	p.register_listener(&l);
	// Code 2 asks for a reset and reaches the listener as reset(), not as an event. Code 3 is an
	// ordinary user event and is passed on.
	push(user_event(2));
	push(user_event(3));
	EXPECT_TRUE(p.process());
	const std::vector<std::string> expected = {"l:reset", "l:24"};
	EXPECT_EQ(log, expected);
}

TEST_F(pump_test, destroying_a_pump_leaves_one_reset_event)
{
	{ input::pump p; }
	const std::vector<SDL_Event> left = drain();
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0].type, SDL_USEREVENT);
	EXPECT_EQ(left[0].user.code, 2);
}

} // namespace
