// Dialogs, tooltips and the modal loop in the program's window with real input through the X server: press
// claims, Return and Escape, quit requests, the tooltip's box and the darkened frozen scene.
#include "support/gui_window.hpp"

#include "gui/dialog.hpp"
#include "gui/tooltip.hpp"
#include "game/screen_position.hpp"
#include "level/level.hpp"

#include <cstring>

namespace
{

using gui_test::read_pixel;

// Fills its rectangle with one colour (0xRRGGBB) and records the keys it is given.
struct patch : gui_test::colour_block {
	patch(int w, int h, GLubyte r, GLubyte g, GLubyte b)
	    : colour_block(w, h, (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b)
	{
	}
};

class dialog_xtest : public gui_test::gui_window_test
{
  protected:
	void TearDown() override
	{
		gui::release_tooltip();
		gui_window_test::TearDown();
	}
};

TEST_F(dialog_xtest, a_press_over_the_dialog_is_claimed_except_on_its_far_edges)
{
	gui::dialog d(100, 100, 200, 100);
	struct press_case {
		int x, y;
		bool claimed;
	};
	for (const press_case c :
	     {press_case{150, 150, true}, press_case{100, 100, true}, press_case{299, 199, true},
	      press_case{300, 150, false}, press_case{150, 200, false}, press_case{50, 50, false}}) {
		input().move(c.x, c.y);
		gui_test::take_events();
		input().press();
		input().release();
		const int claimed = gui_test::deliver(d);
		EXPECT_EQ(claimed, c.claimed ? 2 : 0) << c.x << "," << c.y;
	}
}

TEST_F(dialog_xtest, tooltip_shows_over_the_widget_and_draws_its_box_above_the_pointer)
{
	gui::dialog d(0, 0, 800, 600);
	d.set_bg_alpha(0);
	gui::widget_ptr w(new patch(200, 100, 255, 255, 255));
	w->set_tooltip("Hello");
	d.add_widget(w, 300, 300);
	input().move(400, 350);
	gui_test::deliver(d);
	ASSERT_TRUE(w->tooltip_displayed());
	ASSERT_TRUE(gui::current_tooltip());
	EXPECT_EQ(*gui::current_tooltip(), "Hello");

	gui_test::draw_frame(d);
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	GTEST_ASSERT_EQ(mx, 400);
	GTEST_ASSERT_EQ(my, 350);
	gui::draw_tooltip();
	// The box: black at alpha 160 over the white patch, its bottom edge at the pointer.
	const std::uint32_t darkened = 0x5F5F5F;
	EXPECT_EQ(read_pixel(398, 347), darkened) << "in the box's bottom margin";
	EXPECT_EQ(read_pixel(340, 347), 0xFFFFFFu) << "a short text's box is narrower than 120 pixels";
	EXPECT_EQ(read_pixel(400, 352), 0xFFFFFFu) << "below the pointer the patch is untouched";
	bool yellow = false;
	for (int y = 290; y < 350 && !yellow; ++y) {
		for (int x = 340; x < 460 && !yellow; ++x) {
			const std::uint32_t p = read_pixel(x, y);
			yellow = (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x60;
		}
	}
	EXPECT_TRUE(yellow) << "the text is drawn in yellow inside the box";

	// Exactly on the widget's bottom-right edge it stays; one pixel further it goes.
	input().move(500, 400);
	gui_test::deliver(d);
	EXPECT_TRUE(w->tooltip_displayed());
	input().move(501, 400);
	gui_test::deliver(d);
	EXPECT_FALSE(w->tooltip_displayed());
	EXPECT_FALSE(gui::current_tooltip());
}

TEST_F(dialog_xtest, tooltip_box_stays_on_the_screen)
{
	struct box_case {
		int mx, my, x, y;
	};
	for (const box_case c : {box_case{400, 300, 340, 260}, box_case{0, 0, 0, 0}, box_case{790, 300, 680, 260},
	                         box_case{400, 20, 340, 0}}) {
		int x = -1, y = -1;
		gui::tooltip_box(100, 20, c.mx, c.my, 800, 600, &x, &y);
		EXPECT_EQ(x, c.x) << c.mx << "," << c.my;
		EXPECT_EQ(y, c.y) << c.mx << "," << c.my;
	}
}

TEST_F(dialog_xtest, tooltip_registry_compares_the_text_object_not_its_characters)
{
	boost::shared_ptr<std::string> shown(new std::string("tip")), same_chars(new std::string("tip"));
	gui::set_tooltip(shown);
	gui::remove_tooltip(same_chars);
	EXPECT_EQ(gui::current_tooltip(), shown);
	gui::remove_tooltip(boost::shared_ptr<std::string>());
	EXPECT_EQ(gui::current_tooltip(), shown);
	gui::remove_tooltip(shown);
	EXPECT_FALSE(gui::current_tooltip());
}

TEST_F(dialog_xtest, destroying_a_widget_leaves_another_widgets_tooltip_shown)
{
	gui::dialog d(0, 0, 800, 600);
	gui::widget_ptr a(new patch(100, 100, 255, 0, 0)), b(new patch(100, 100, 0, 255, 0));
	a->set_tooltip("first");
	b->set_tooltip("second");
	d.add_widget(a, 0, 0);
	d.add_widget(b, 200, 0);
	input().move(50, 50);
	gui_test::deliver(d);
	// A claimed motion changes nothing, even across the edge.
	SDL_Event claimed_motion;
	std::memset(&claimed_motion, 0, sizeof(claimed_motion));
	claimed_motion.type = SDL_MOUSEMOTION;
	claimed_motion.motion.x = 400;
	claimed_motion.motion.y = 400;
	a->process_event(claimed_motion, true);
	EXPECT_TRUE(a->tooltip_displayed());
	// Straight into the second widget: the second tooltip replaces the first.
	input().move(250, 50);
	gui_test::deliver(d);
	ASSERT_TRUE(gui::current_tooltip());
	EXPECT_EQ(*gui::current_tooltip(), "second");
	d.clear();
	a.reset();
	ASSERT_TRUE(gui::current_tooltip());
	EXPECT_EQ(*gui::current_tooltip(), "second");
}

TEST_F(dialog_xtest, a_tooltip_changed_while_it_shows_goes_at_once)
{
	gui::dialog d(0, 0, 800, 600);
	gui::widget_ptr w(new patch(100, 100, 255, 255, 255));
	w->set_tooltip("before");
	d.add_widget(w, 100, 100);
	input().move(150, 150);
	gui_test::deliver(d);
	GTEST_ASSERT_TRUE(gui::current_tooltip());
	w->set_tooltip("after");
	EXPECT_FALSE(gui::current_tooltip()) << "the old text leaves the screen";
	EXPECT_FALSE(w->tooltip_displayed());
	// The next motion over the widget shows the new text.
	input().move(155, 155);
	gui_test::deliver(d);
	GTEST_ASSERT_TRUE(gui::current_tooltip());
	EXPECT_EQ(*gui::current_tooltip(), "after");
}

TEST_F(dialog_xtest, the_modal_loop_aims_each_frame_20_milliseconds_after_the_last)
{
	// A clock that moves only by the waits and by each frame's work.
	Uint32 now = 1000;
	std::vector<Uint32> waits;
	const gui::modal_clock sdl = gui::current_modal_clock();
	gui::current_modal_clock().ticks = [&now] { return now; };
	gui::current_modal_clock().delay = [&now, &waits](Uint32 ms) {
		waits.push_back(ms);
		now += ms;
	};
	gui::dialog d(0, 0, 100, 100);
	const struct {
		Uint32 work;
		std::vector<Uint32> waits;
	} frames[] = {
	    // The first frame is long past the last (none): 1 millisecond, then 4 after recording it.
	    {0, {1, 4}},
	    // Recorded at 1001: the next is aimed at 1021.
	    {3, {13, 4}},
	    // Work past the aim: the least wait, a frame of W + 5.
	    {30, {1, 4}},
	    {0, {16, 4}},
	};
	std::vector<Uint32> recorded;
	for (const auto& f : frames) {
		now += f.work;
		waits.clear();
		d.complete_draw();
		EXPECT_EQ(waits, f.waits) << "after work of " << f.work;
		recorded.push_back(now - waits.back());
	}
	gui::current_modal_clock() = sdl;
	EXPECT_EQ(recorded, (std::vector<Uint32>{1001, 1021, 1056, 1076}));
}

TEST_F(dialog_xtest, return_closes_the_modal_dialog_and_its_children_see_the_key_claimed)
{
	gui::dialog d(100, 100, 300, 200);
	patch* child = new patch(50, 50, 255, 0, 0);
	d.add_widget(gui::widget_ptr(child), 10, 10);
	gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.move(150, 150); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Return); }});
	d.show_modal();
	feeder.finish();
	ASSERT_TRUE(feeder.input_ok());
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_FALSE(d.opened());
	EXPECT_FALSE(d.cancelled());
	GTEST_ASSERT_EQ(child->keys.size(), 1u);
	EXPECT_EQ(child->keys[0], SDLK_RETURN);
	EXPECT_TRUE(child->keys_claimed[0]);
}

TEST_F(dialog_xtest, escape_closes_the_modal_dialog_cancelled)
{
	gui::dialog d(100, 100, 300, 200);
	gui_test::modal_feeder feeder({[](gui_test::xtest_input& in) { in.move(150, 150); },
	                               [](gui_test::xtest_input& in) { in.key(XK_Escape); }});
	d.show_modal();
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_FALSE(d.opened());
	EXPECT_TRUE(d.cancelled());
	// The loop's pump left the reset event for the enclosing pump.
	SDL_Event e;
	SDL_PumpEvents();
	bool reset_event = false;
	while (SDL_PollEvent(&e)) {
		reset_event =
		    reset_event || (e.type == SDL_USEREVENT && e.user.code == input::RESET_LISTENERS_EVENT_CODE);
	}
	EXPECT_TRUE(reset_event);
}

TEST_F(dialog_xtest, a_quit_request_ends_the_modal_loop_at_once_and_stays_queued)
{
	gui::dialog d(100, 100, 300, 200);
	int quits = 0;
	d.set_on_quit([&quits] { ++quits; });
	gui_test::modal_feeder feeder({[](gui_test::xtest_input&) {
		// X cannot send a quit request: it comes as SDL's own event.
		SDL_Event quit;
		std::memset(&quit, 0, sizeof(quit));
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	}});
	d.show_modal();
	feeder.finish();
	EXPECT_FALSE(feeder.timed_out());
	EXPECT_EQ(quits, 1);
	EXPECT_TRUE(d.opened()) << "no quit callback closed it";
	SDL_Event e;
	SDL_PumpEvents();
	EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUITMASK), 1)
	    << "the quit stays for the enclosing loop";
}

TEST_F(dialog_xtest, the_frozen_scene_is_darkened_behind_the_dialog_unless_in_the_editor)
{
	level lvl;
	lvl.set_background_by_id("hills");
	lvl.set_show_background(true);
	lvl.set_as_current_level();
	// A camera that has been placed: the scene is drawn only then.
	const screen_position saved_camera = last_draw_position();
	last_draw_position().init = true;
	gui::dialog d(200, 100, 400, 300);
	d.set_bg_alpha(0);
	d.add_widget(gui::widget_ptr(new patch(40, 40, 255, 255, 255)), 100, 100);

	gui_test::draw_frame(d);
	// A row of plain sky, the same left and right of the dialog.
	const std::uint32_t inside_played = read_pixel(400, 110);
	const std::uint32_t outside_played = read_pixel(100, 110);
	EXPECT_EQ(read_pixel(700, 110), outside_played);
	// Inside: the scene darkened by black at 204, then the frame's interior
	// (20, 16, 36) at alpha 230 over it, channel by channel.
	EXPECT_NE(outside_played, 0u) << "the scene behind the dialog is drawn";
	for (int shift : {16, 8, 0}) {
		const int interior = (0x141024 >> shift) & 0xFF;
		const double scene = double((outside_played >> shift) & 0xFF);
		const double darkened = scene * (255 - 204) / 255.0;
		const double expected = interior * 230 / 255.0 + darkened * 25 / 255.0;
		EXPECT_NEAR(double((inside_played >> shift) & 0xFF), expected, 2.0) << shift;
	}
	EXPECT_EQ(read_pixel(320, 220), 0xFFFFFFu) << "the children draw on top";
	// The "empty_window" frame's corner at the dialog's top-left corner.
	EXPECT_EQ(read_pixel(203, 103), 0x7864A0u);

	lvl.set_editor(true);
	gui_test::draw_frame(d);
	EXPECT_EQ(read_pixel(203, 103), 0x000000u) << "no frame in the editor";
	EXPECT_EQ(read_pixel(400, 110), 0x000000u);
	EXPECT_EQ(read_pixel(320, 220), 0xFFFFFFu);
	EXPECT_NE(inside_played, outside_played) << "the dialog's rectangle is darkened over the scene";
	lvl.set_editor(false);
	last_draw_position() = saved_camera;
}

} // namespace
