// The pause menu in the program's window with real input through the X server: both layouts and the
// even centre, Escape, Return, a quit request and the buttons, and the music slider acting at once.
#include "support/gui_window.hpp"

#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "gui/pause_game_dialog.hpp"
#include "level/level.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

class pause_menu_xtest : public gui_test::gui_window_test
{
  protected:
	void SetUp() override
	{
		gui_window_test::SetUp();
		lvl_.reset(new level);
		lvl_->set_as_current_level();
	}
	void TearDown() override
	{
		level idle;
		idle.set_as_current_level();
		gui_window_test::TearDown();
	}

	// The centre of the menu's widget n, in window pixels, for the current view.
	static void widget_centre(std::size_t n, int* x, int* y)
	{
		PAUSE_GAME_RESULT r = PAUSE_GAME_QUIT;
		const gui::dialog_ptr d = build_pause_game_dialog(&r);
		const gui::widget_ptr& w = d->widgets().at(n);
		*x = d->x() + w->x() + w->width() / 2;
		*y = d->y() + w->y() + w->height() / 2;
	}

	// Runs the menu with these steps played into it.
	static PAUSE_GAME_RESULT run(std::vector<gui_test::modal_feeder::step> steps, bool* timed_out)
	{
		gui_test::modal_feeder feeder(std::move(steps));
		const PAUSE_GAME_RESULT r = show_pause_game_dialog();
		feeder.finish();
		*timed_out = feeder.timed_out();
		return r;
	}

	static gui_test::modal_feeder::step click_at(int x, int y)
	{
		return [x, y](gui_test::xtest_input& in) {
			in.move(x, y);
			in.press();
			in.release();
		};
	}

	boost::intrusive_ptr<level> lvl_;
};

// Widgets in the order they are added: music label and slider, then the rest by layout.
enum { MUSIC_LABEL, MUSIC_SLIDER };

TEST_F(pause_menu_xtest, a_view_lower_than_600_gets_two_columns_and_the_centre_is_even)
{
	const struct {
		int view_w, view_h;
		int w, x, y_parity;
		int second_column_x;
	} cases[] = {
	    {800, 599, 564, 118, 0, 292},
	    {800, 600, 312, 244, 0, 40},
	    // 401 - 156 = 245: lowered to 244.
	    {802, 600, 312, 244, 0, 40},
	};
	for (const auto& c : cases) {
		preferences::set_view_width(c.view_w);
		preferences::set_view_height(c.view_h);
		PAUSE_GAME_RESULT r = PAUSE_GAME_QUIT;
		const gui::dialog_ptr d = build_pause_game_dialog(&r);
		EXPECT_EQ(d->width(), c.w) << c.view_h;
		EXPECT_EQ(d->x(), c.x) << c.view_w;
		EXPECT_EQ(d->y() % 2, 0) << c.view_h;
		GTEST_ASSERT_EQ(d->widgets().size(), 8u);
		const gui::widget_ptr& first = d->widgets()[MUSIC_LABEL];
		EXPECT_EQ(first->x(), 40);
		EXPECT_EQ(first->y(), 40);
		// The sound label starts the second column, or sits under the music slider.
		EXPECT_EQ(d->widgets()[4 - 2 * (c.w == 312)]->x(), c.second_column_x) << c.view_h;
		// The last button ends 40 pixels above the bottom, 40 from the right in two columns.
		const gui::widget_ptr& last = d->widgets().back();
		EXPECT_EQ(last->y() + last->height(), d->height() - 40) << c.view_h;
		EXPECT_EQ(last->width(), 232);
		EXPECT_EQ(last->height(), 50);
		EXPECT_EQ(last->x() + last->width(), c.w == 564 ? d->width() - 40 : 272) << c.view_h;
	}
}

TEST_F(pause_menu_xtest, escape_resumes_and_return_or_a_quit_request_ends_the_game)
{
	bool timed_out = false;
	EXPECT_EQ(run({[](gui_test::xtest_input& in) { in.key(XK_Escape); }}, &timed_out), PAUSE_GAME_CONTINUE);
	EXPECT_FALSE(timed_out);
	EXPECT_EQ(run({[](gui_test::xtest_input& in) { in.key(XK_Return); }}, &timed_out), PAUSE_GAME_QUIT);
	EXPECT_FALSE(timed_out);
	EXPECT_EQ(run({[](gui_test::xtest_input&) {
		              SDL_Event quit;
		              std::memset(&quit, 0, sizeof(quit));
		              quit.type = SDL_QUIT;
		              SDL_PushEvent(&quit);
	              }},
	              &timed_out),
	          PAUSE_GAME_QUIT);
	EXPECT_FALSE(timed_out);
	SDL_Event e;
	SDL_PumpEvents();
	while (SDL_PollEvent(&e)) {
	}
}

TEST_F(pause_menu_xtest, the_buttons_give_their_results)
{
	// One column: resume, controls, title screen, exit are widgets 4 to 7.
	const struct {
		std::size_t widget;
		PAUSE_GAME_RESULT result;
	} cases[] = {{4, PAUSE_GAME_CONTINUE}, {6, PAUSE_GAME_GO_TO_TITLESCREEN}, {7, PAUSE_GAME_QUIT}};
	for (const auto& c : cases) {
		int x = 0, y = 0;
		widget_centre(c.widget, &x, &y);
		bool timed_out = false;
		EXPECT_EQ(run({click_at(x, y)}, &timed_out), c.result) << c.widget;
		EXPECT_FALSE(timed_out) << c.widget;
	}
}

// Every button's label, the longest ("Return to Titlescreen") included, keeps clear of the button's frame
// on both sides: at least 12 pixels of the button's own fill between the text and the frame's rim.
TEST_F(pause_menu_xtest, every_label_keeps_clear_of_its_buttons_sides)
{
	preferences::set_view_width(800);
	preferences::set_view_height(600);
	PAUSE_GAME_RESULT r = PAUSE_GAME_QUIT;
	const gui::dialog_ptr d = build_pause_game_dialog(&r);
	gui_test::draw_frame(*d);
	const std::uint32_t white = 0xFFFFFF;
	// One column: resume, controls, title screen, exit are widgets 4 to 7.
	for (std::size_t n = 4; n != 8; ++n) {
		const gui::widget_ptr& b = d->widgets()[n];
		const int left = d->x() + b->x(), right = left + b->width(), top = d->y() + b->y();
		const int mid = top + b->height() / 2;
		// The frame's rim ends where the row at the button's middle turns to the fill.
		int fill_left = left;
		while (fill_left < right && gui_test::read_pixel(fill_left, mid) == gui_test::read_pixel(left, mid)) {
			++fill_left;
		}
		int text_left = right, text_right = left;
		for (int y = mid - 10; y <= mid + 10; ++y) {
			for (int x = left; x < right; ++x) {
				if (gui_test::read_pixel(x, y) == white) {
					text_left = std::min(text_left, x);
					text_right = std::max(text_right, x);
				}
			}
		}
		GTEST_ASSERT_LT(text_left, text_right) << "button " << n << " shows its label";
		const int rim = fill_left - left;
		EXPECT_GE(text_left - (left + rim), 12) << "button " << n;
		EXPECT_GE((right - rim) - (text_right + 1), 12) << "button " << n;
	}
}

TEST_F(pause_menu_xtest, dragging_the_music_slider_to_its_left_end_mutes_the_music_at_once)
{
	// The music volume is the mixer's: a sound manager on SDL's silent driver.
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	const sound::manager sounds;
	int x = 0, y = 0;
	widget_centre(MUSIC_SLIDER, &x, &y);
	PAUSE_GAME_RESULT unused = PAUSE_GAME_QUIT;
	const int menu_left = build_pause_game_dialog(&unused)->x();
	const struct {
		int drag_to_x;
		const char* where;
	} cases[] = {
	    {menu_left + 4, "past the track's left end, still over the menu"},
	    // Left of the menu the point is negative relative to it, and must not
	    // wrap round to the far right of the track.
	    {menu_left - 100, "left of the menu"},
	    {2, "at the window's left edge"},
	};
	for (const auto& c : cases) {
		sound::set_music_volume(0.5f);
		GTEST_ASSERT_EQ(sound::music_volume(), 0.5f);
		const float sound_before = sound::sound_volume();
		float during = -1.0f;
		bool timed_out = false;
		const int to_x = c.drag_to_x;
		// The knob starts in the middle of the track, at the widget's centre.
		const PAUSE_GAME_RESULT r = run({[x, y](gui_test::xtest_input& in) {
			                                 in.move(x, y);
			                                 in.press();
		                                 },
		                                 [to_x, y](gui_test::xtest_input& in) { in.move(to_x, y); },
		                                 [](gui_test::xtest_input& in) { in.release(); },
		                                 [&during](gui_test::xtest_input& in) {
			                                 during = sound::music_volume();
			                                 in.key(XK_Escape);
		                                 }},
		                                &timed_out);
		EXPECT_FALSE(timed_out) << c.where;
		EXPECT_EQ(r, PAUSE_GAME_CONTINUE) << c.where;
		EXPECT_EQ(during, 0.0f) << c.where << ": the volume changes while the menu is open";
		EXPECT_EQ(sound::music_volume(), 0.0f) << c.where;
		EXPECT_EQ(sound::sound_volume(), sound_before) << c.where;
	}
}

} // namespace
