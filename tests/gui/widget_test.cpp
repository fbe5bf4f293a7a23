// The widget base and the dialog's bookkeeping without a window: initial state, event coordinates made
// relative to a container, the add cursor and the child list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/preferences.hpp"
#include "gui/dialog.hpp"

namespace
{

// Records the events it is given and claims what it is told to.
class probe : public gui::widget
{
  public:
	// With claims set, the probe claims whatever reaches it. Without it, the incoming flag is
	// passed on, so a claimed event never becomes unclaimed here.
	probe(int w, int h, bool claims = false) : claims_(claims) { set_dim(w, h); }
	void handle_draw() const override { ++draws; }
	bool handle_event(const SDL_Event& e, bool claimed) override
	{
		// The two vectors grow together: seen[i] and seen_claimed[i] describe the same event.
		seen.push_back(e);
		seen_claimed.push_back(claimed);
		return claims_ || claimed;
	}
	std::vector<SDL_Event> seen;
	std::vector<bool> seen_claimed;
	// Mutable because handle_draw is const and still has to count its calls.
	mutable int draws = 0;

  private:
	bool claims_;
};

// Fills the union member that belongs to the type: motion for SDL_MOUSEMOTION, button for
// everything else. Coordinates are cast to Uint16, so a negative one would wrap.
SDL_Event mouse(Uint8 type, int x, int y)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = type;
	if (type == SDL_MOUSEMOTION) {
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
	} else {
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
		e.button.button = SDL_BUTTON_LEFT;
	}
	return e;
}

class widget_test : public ::testing::Test
{
  protected:
	// The sizes are global preferences. Equal window and view sizes make the event scale 1, and
	// TearDown puts them back so that a test which changes them does not affect the next.
	void SetUp() override { set_sizes(800, 600, 800, 600); }
	void TearDown() override { set_sizes(800, 600, 800, 600); }
	static void set_sizes(int ww, int wh, int vw, int vh)
	{
		preferences::set_window_width(ww);
		preferences::set_window_height(wh);
		preferences::set_view_width(vw);
		preferences::set_view_height(vh);
	}
};

TEST_F(widget_test, a_new_widget_is_visible_at_the_origin_without_size_or_tooltip)
{
	probe w(0, 0);
	EXPECT_EQ(w.x(), 0);
	EXPECT_EQ(w.y(), 0);
	EXPECT_EQ(w.width(), 0);
	EXPECT_EQ(w.height(), 0);
	EXPECT_TRUE(w.visible());
	EXPECT_FALSE(w.tooltip_displayed());
	w.draw();
	EXPECT_EQ(w.draws, 1);
	// Hiding acts in draw(), which then leaves handle_draw uncalled, so the count stays at 1.
	w.set_visible(false);
	w.draw();
	EXPECT_EQ(w.draws, 1);
}

TEST_F(widget_test, normalize_event_scales_window_pixels_and_translates)
{
	// The window is twice the view on both axes. The point (500, 300) scales to (250, 150), and
	// taking off the widget's (100, 50) leaves (150, 100).
	set_sizes(1600, 1200, 800, 600);
	probe w(10, 10);
	w.set_loc(100, 50);
	for (Uint8 type : {Uint8(SDL_MOUSEMOTION), Uint8(SDL_MOUSEBUTTONDOWN), Uint8(SDL_MOUSEBUTTONUP)}) {
		SDL_Event e = mouse(type, 500, 300);
		w.normalize_event(&e);
		const int x = type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
		const int y = type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
		EXPECT_EQ(x, 150) << int(type);
		EXPECT_EQ(y, 100) << int(type);
	}
	// Left of the widget: wraps far to the right, outside every child.
	set_sizes(800, 600, 800, 600);
	// 90 - 100 is -10, which the unsigned 16-bit field holds as 65526. The y needs no wrapping: 60
	// - 50 is 10.
	SDL_Event left = mouse(SDL_MOUSEBUTTONDOWN, 90, 60);
	w.normalize_event(&left);
	EXPECT_EQ(left.button.x, 65536 - 10);
	EXPECT_EQ(left.button.y, 10);
}

TEST_F(widget_test, normalize_event_leaves_other_events_alone)
{
	probe w(10, 10);
	w.set_loc(100, 50);
	SDL_Event key;
	std::memset(&key, 0, sizeof(key));
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_a;
	SDL_Event quit;
	std::memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	SDL_Event user;
	std::memset(&user, 0, sizeof(user));
	user.type = SDL_USEREVENT;
	user.user.code = 2;
	// The whole union is compared byte by byte, which is why each event is zeroed before its few
	// fields are set.
	for (const SDL_Event& original : {key, quit, user}) {
		SDL_Event copy = original;
		w.normalize_event(&copy);
		EXPECT_EQ(std::memcmp(&copy, &original, sizeof(SDL_Event)), 0) << int(original.type);
	}
}

TEST_F(widget_test, add_widget_moves_the_cursor_by_direction)
{
	struct cursor_case {
		int dir;
		int x, y;
	};
	// The cursor ends 10 pixels past the widget's far edge in the given direction: down gives y 10
	// + 30 + 10 = 50, right gives x 10 + 100 + 10 = 120. The value 2 is neither direction, and the
	// cursor reads (0, 0).
	for (const cursor_case c : {cursor_case{gui::dialog::MOVE_DOWN, 10, 50},
	                            cursor_case{gui::dialog::MOVE_RIGHT, 120, 10}, cursor_case{2, 0, 0}}) {
		gui::dialog d(0, 0, 400, 300);
		gui::widget_ptr w(new probe(100, 30));
		d.add_widget(w, 10, 10, gui::dialog::MOVE_DIRECTION(c.dir));
		EXPECT_EQ(d.cursor_x(), c.x) << c.dir;
		EXPECT_EQ(d.cursor_y(), c.y) << c.dir;
		EXPECT_EQ(w->x(), 10);
		EXPECT_EQ(w->y(), 10);
	}
}

TEST_F(widget_test, clear_keeps_the_cursor_and_remove_takes_every_entry)
{
	gui::dialog d(0, 0, 400, 300);
	gui::widget_ptr a(new probe(100, 30)), b(new probe(50, 20));
	// Adding a at (10, 10) with height 30 leaves the cursor at (10, 50). After clear(), b is added
	// without a position and lands exactly there.
	d.add_widget(a, 10, 10);
	d.clear();
	EXPECT_TRUE(d.widgets().empty());
	EXPECT_EQ(d.count_registered(a.get()), 0);
	d.add_widget(b);
	EXPECT_EQ(b->x(), 10);
	EXPECT_EQ(b->y(), 50);

	// The same widget is listed twice on purpose: the list holds b, a, a, and one remove_widget
	// call takes out both entries of a.
	d.add_widget(a, 0, 0);
	d.add_widget(a, 0, 100);
	EXPECT_EQ(d.widgets().size(), 3u);
	d.remove_widget(a);
	GTEST_ASSERT_EQ(d.widgets().size(), 1u);
	EXPECT_EQ(d.widgets()[0], b);
}

TEST_F(widget_test, replace_widget_takes_the_old_place_and_size)
{
	gui::dialog d(0, 0, 400, 300);
	gui::widget_ptr a(new probe(100, 30)), b(new probe(50, 20)), c(new probe(5, 5));
	d.add_widget(a, 10, 10);
	d.add_widget(b, 10, 60);
	// The newcomer goes into the old list slot, not to the end, and its own 5 by 5 size gives way
	// to 100 by 30. The registration count moves from a to c as well.
	d.replace_widget(a, c);
	GTEST_ASSERT_EQ(d.widgets().size(), 2u);
	EXPECT_EQ(d.widgets()[0], c);
	EXPECT_EQ(c->x(), 10);
	EXPECT_EQ(c->y(), 10);
	EXPECT_EQ(c->width(), 100);
	EXPECT_EQ(c->height(), 30);
	EXPECT_EQ(d.count_registered(a.get()), 0);
	EXPECT_EQ(d.count_registered(c.get()), 1);
}

TEST_F(widget_test, children_see_events_relative_to_the_dialog_last_added_first)
{
	gui::dialog d(200, 60, 400, 300);
	// The raw pointers are kept only for looking at the probes afterwards; the widget_ptr handed
	// to the dialog owns them, so they must not be used once the dialog is gone.
	probe* first = new probe(10, 10, true);
	probe* second = new probe(10, 10);
	d.add_widget(gui::widget_ptr(first), 0, 0);
	d.add_widget(gui::widget_ptr(second), 0, 20);
	// The dialog stands at (200, 60), so the children should see (285 - 200, 100 - 60) = (85, 40).
	d.process_event(mouse(SDL_MOUSEMOTION, 285, 100), false);
	GTEST_ASSERT_EQ(second->seen.size(), 1u);
	EXPECT_EQ(second->seen[0].motion.x, 85);
	EXPECT_EQ(second->seen[0].motion.y, 40);
	GTEST_ASSERT_EQ(first->seen.size(), 1u);
	// The second child, added last, went first and claimed nothing.
	EXPECT_FALSE(first->seen_claimed[0]);

	// A claimed event reaches every child as claimed and stays claimed.
	EXPECT_TRUE(d.process_event(mouse(SDL_MOUSEMOTION, 0, 0), true));
	EXPECT_TRUE(second->seen_claimed[1]);
	EXPECT_TRUE(first->seen_claimed[1]);
}

TEST_F(widget_test, keys_pass_to_the_children_of_a_closed_dialog_unclaimed)
{
	gui::dialog d(0, 0, 400, 300);
	probe* child = new probe(10, 10);
	d.add_widget(gui::widget_ptr(child), 0, 0);
	SDL_Event esc;
	std::memset(&esc, 0, sizeof(esc));
	esc.type = SDL_KEYDOWN;
	esc.key.keysym.sym = SDLK_ESCAPE;
	// The dialog was never shown, so Escape neither cancels it nor is claimed, and the child still
	// gets to see the key.
	EXPECT_FALSE(d.process_event(esc, false));
	GTEST_ASSERT_EQ(child->seen_claimed.size(), 1u);
	EXPECT_FALSE(child->seen_claimed[0]);
	EXPECT_FALSE(d.cancelled());
}

TEST_F(widget_test, on_quit_runs_when_a_quit_reaches_the_dialog)
{
	gui::dialog d(0, 0, 400, 300);
	int quits = 0;
	d.set_on_quit([&quits] { ++quits; });
	SDL_Event quit;
	std::memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	// The quit is passed in as already claimed, and the callback has to run all the same.
	d.process_event(quit, true);
	EXPECT_EQ(quits, 1);
}

} // namespace
