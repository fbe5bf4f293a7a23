// Check boxes, scroll bars, grids, sliders and the text entry in the program's window, driven through the X
// server: ticks flipped by clicks, track clicks and drags, row highlights, the knob at the track's ends,
// typing.
#include "support/gui_window.hpp"

#include "gui/checkbox.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/slider.hpp"
#include "gui/text_entry_widget.hpp"

#include <cstring>
#include <sstream>

namespace
{

using gui_test::read_pixel;
typedef gui_test::colour_block block;

SDL_Event key_event(SDLKey sym)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	return e;
}

// A grid of ten 30-pixel rows of one 100-pixel column, at (100, 100).
gui::grid_ptr ten_rows(int max_height)
{
	gui::grid_ptr g(new gui::grid(1));
	g->set_max_height(max_height);
	for (int i = 0; i < 10; ++i) {
		g->add_col(gui::widget_ptr(new block(100, 30, 0x000080 + std::uint32_t(i) * 0x10)));
	}
	g->set_loc(100, 100);
	return g;
}

typedef gui_test::gui_window_test controls_xtest;

TEST_F(controls_xtest, a_check_box_keeps_its_size_and_flips_its_tick)
{
	std::vector<bool> told;
	gui::checkbox box("SOUND", true, [&told](bool on) { told.push_back(on); });
	box.set_loc(100, 100);
	const int w = box.width(), h = box.height();
	const gui::widget_ptr label = gui::checkbox::create_checkbox_widget("SOUND", true);
	EXPECT_EQ(w, label->width() + 20);
	EXPECT_EQ(h, label->height() + 8);
	// The tick's diagonal passes through the middle of its 32-pixel section; the
	// unticked box is empty there. The section starts 10 pixels in, centred vertically.
	const int tick_x = 100 + 10 + 16, tick_y = 100 + h / 2;
	const std::uint32_t mark = 0xE6E6E6;
	gui_test::draw_frame(box);
	EXPECT_EQ(read_pixel(tick_x, tick_y), mark);
	for (bool expected : {false, true}) {
		input().move(tick_x, tick_y);
		input().press();
		input().release();
		gui_test::deliver(box);
		gui_test::draw_frame(box);
		EXPECT_EQ(box.ticked(), expected);
		EXPECT_EQ(read_pixel(tick_x, tick_y) == mark, expected);
		EXPECT_EQ(box.width(), w);
		EXPECT_EQ(box.height(), h);
	}
	EXPECT_EQ(told, (std::vector<bool>{false, true}));
	// Press inside, release outside: nothing flips.
	input().move(tick_x, tick_y);
	input().press();
	input().move(600, 500);
	input().release();
	gui_test::deliver(box);
	EXPECT_TRUE(box.ticked());
	EXPECT_EQ(told.size(), 2u);
}

TEST_F(controls_xtest, a_grid_limited_to_100_shows_three_rows_and_track_clicks_scroll_by_two)
{
	const gui::grid_ptr g = ten_rows(100);
	EXPECT_EQ(g->height(), 90);
	EXPECT_EQ(g->width(), 100);
	EXPECT_EQ(g->visible_cells().size(), 3u);
	GTEST_ASSERT_TRUE(g->scrollbar());
	const gui::scrollbar_widget& bar = *g->scrollbar();
	EXPECT_EQ(bar.x(), 200) << "just right of the grid";
	EXPECT_EQ(bar.y(), 100);
	EXPECT_EQ(bar.height(), 90);

	gui_test::draw_frame(*g);
	EXPECT_EQ(read_pixel(150, 105), 0x000080u) << "row 0 at the top";
	EXPECT_EQ(read_pixel(150, 195), 0x000000u) << "nothing below the third row";

	// Clicks on the track below the handle, through the X server.
	std::vector<int> positions{g->yscroll()};
	for (int i = 0; i < 4; ++i) {
		input().move(bar.x() + bar.width() / 2, bar.y() + bar.height() - 1 - 16);
		input().press();
		input().release();
		gui_test::deliver(*g);
		positions.push_back(g->yscroll());
	}
	EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 180, 210}));
	gui_test::draw_frame(*g);
	EXPECT_EQ(read_pixel(150, 105), 0x000080u + 7 * 0x10u) << "row 7 at the top";
	EXPECT_EQ(g->visible_cells().size(), 3u);
	// The handle at the bottom of the track: with 16-pixel arrows the track is
	// 58 high and the handle starts 58 * 210 / 300 = 40 down it; its end piece
	// is drawn there, the track's background above it.
	EXPECT_EQ(bar.handle()->y(), 100 + 16 + 40);
	EXPECT_EQ(read_pixel(bar.x() + bar.width() / 2, 100 + 16 + 41), 0x787896u);
	EXPECT_EQ(read_pixel(bar.x() + bar.width() / 2, 100 + 16 + 38), 0x32323Cu);

	// An arrow click scrolls one row; the up arrow at 0 is claimed but moves nothing.
	input().move(bar.x() + bar.width() / 2, bar.y() + 2);
	input().press();
	input().release();
	gui_test::deliver(*g);
	EXPECT_EQ(g->yscroll(), 180);
}

TEST_F(controls_xtest, a_grid_without_a_limit_has_no_scroll_bar_and_highlights_the_row_under_the_pointer)
{
	const gui::grid_ptr g = ten_rows(-1);
	EXPECT_EQ(g->height(), 300);
	EXPECT_FALSE(g->scrollbar());
	g->allow_selection();
	std::vector<int> selected;
	g->register_selection_callback([&selected](int r) { selected.push_back(r); });
	input().move(150, 100 + 30 * 2 + 15);
	gui_test::deliver(*g);
	EXPECT_EQ(g->selected_row(), 2);
	gui_test::draw_frame(*g);
	// Red at alpha 128 under the row's cell? The cell covers the row, so the
	// highlight shows only where the cell does not: make a narrower cell grid.
	gui::grid narrow(2);
	narrow.allow_selection();
	narrow.add_col(gui::widget_ptr(new block(40, 30, 0x0000FF))).add_col(gui::widget_ptr(new block(40, 20)));
	narrow.set_loc(300, 300);
	input().move(310, 310);
	gui_test::deliver(narrow);
	gui_test::draw_frame(narrow);
	EXPECT_EQ(narrow.selected_row(), 0);
	EXPECT_EQ(read_pixel(350, 302), 0x800000u) << "the highlight shows above the shorter cell";
	EXPECT_EQ(read_pixel(310, 310), 0x0000FFu) << "the cells lie over the highlight";

	// A press outside the grid reports row -1 on standard error and to the callback.
	testing::internal::CaptureStderr();
	g->process_event(gui_test::mouse_event(SDL_MOUSEBUTTONDOWN, 50, 50), false);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "SELECT ROW: -1\n");
	EXPECT_EQ(selected, std::vector<int>{-1});
}

TEST_F(controls_xtest, grid_rows_columns_and_row_callbacks)
{
	gui::grid g(2);
	g.add_col(gui::widget_ptr(new block(10, 10))).add_col(gui::widget_ptr(new block(10, 10)));
	g.add_col(gui::widget_ptr(new block(10, 10)));
	EXPECT_EQ(g.nrows(), 1);
	g.finish_row();
	EXPECT_EQ(g.nrows(), 2);
	g.finish_row();
	EXPECT_EQ(g.nrows(), 2) << "finishing an empty row adds nothing";
	g.set_hpad(10);
	g.add_col(gui::widget_ptr(new block(10, 10))).finish_row();
	EXPECT_EQ(g.width(), 20 + 10) << "the first column widened by the later, padded cell only";

	// Row callbacks, then the selection callback, then the cell sees the press unless clicks are claimed.
	for (bool claim : {false, true}) {
		gui::grid list(1);
		list.allow_selection();
		list.set_claim_clicks(claim);
		block* cells[2] = {new block(50, 20), new block(50, 20)};
		std::vector<std::string> calls;
		for (int r = 0; r < 2; ++r) {
			list.add_col(gui::widget_ptr(cells[r]));
			list.register_row_selection_callback([&calls, r] { calls.push_back("row" + std::to_string(r)); });
		}
		list.register_selection_callback([&calls](int r) { calls.push_back("select" + std::to_string(r)); });
		testing::internal::CaptureStderr();
		EXPECT_EQ(list.process_event(gui_test::mouse_event(SDL_MOUSEBUTTONDOWN, 10, 30), false), claim);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "SELECT ROW: 1\nROW CB: 1\n");
		EXPECT_EQ(calls, (std::vector<std::string>{"row1", "select1"}));
		EXPECT_EQ(cells[1]->presses.size(), claim ? 0u : 1u) << claim;
	}
}

TEST_F(controls_xtest, a_drag_snaps_to_whole_steps_and_ignores_a_bar_without_a_track)
{
	std::vector<int> told;
	gui::scrollbar_widget bar([&told](int pos) { told.push_back(pos); });
	bar.set_step(30);
	bar.set_range(300, 90);
	bar.set_loc(100, 100);
	bar.set_dim(10, 90);
	// The handle: 17 pixels from y 116. Drag it down by 10 pixels: 10 * 300 / 58
	// = 51, snapped down to 30.
	input().move(bar.x() + 4, 120);
	input().press();
	gui_test::deliver(bar);
	EXPECT_TRUE(bar.dragging());
	input().move(bar.x() + 4, 130);
	EXPECT_EQ(gui_test::deliver(bar), 0) << "a drag never claims motion";
	EXPECT_EQ(bar.window_pos(), 30);
	input().move(bar.x() + 4, 400);
	gui_test::deliver(bar);
	EXPECT_EQ(bar.window_pos(), 210) << "the bound wins over the step";
	input().release();
	gui_test::deliver(bar);
	EXPECT_FALSE(bar.dragging());
	GTEST_ASSERT_FALSE(told.empty());
	EXPECT_EQ(told.back(), 210);

	// No room between the arrows: a drag would divide by zero, so motion is ignored.
	gui::scrollbar_widget flat([&told](int pos) { told.push_back(pos); });
	flat.set_range(300, 90);
	flat.set_loc(300, 100);
	const int arrows = gui_section::get("scrollbar-vertical-up-arrow")->height() / 2 +
	                   gui_section::get("scrollbar-vertical-down-arrow")->height() / 2;
	flat.set_dim(10, arrows);
	told.clear();
	input().move(304, 100 + arrows / 2);
	input().press();
	gui_test::deliver(flat);
	EXPECT_TRUE(flat.dragging());
	input().move(304, 300);
	gui_test::deliver(flat);
	EXPECT_EQ(flat.window_pos(), 0);
	EXPECT_TRUE(told.empty());
	input().release();
	gui_test::deliver(flat);
}

TEST_F(controls_xtest, a_slider_narrower_than_one_pixel_is_refused)
{
	EXPECT_DEATH(gui::slider(0, [](float) {}), "a slider's track must be at least 1 pixel long, not 0");
}

TEST_F(controls_xtest, keyboard_selection_wraps_at_both_ends)
{
	struct key_case {
		int from;
		SDLKey key;
		int to;
	};
	for (const key_case c :
	     {key_case{0, SDLK_UP, 9}, key_case{9, SDLK_DOWN, 0}, key_case{-1, SDLK_UP, 9},
	      key_case{-1, SDLK_DOWN, 0}, key_case{4, SDLK_DOWN, 5}, key_case{4, SDLK_UP, 3}}) {
		const gui::grid_ptr g = ten_rows(100);
		g->set_keyboard_selection(true, c.from);
		EXPECT_TRUE(g->process_event(key_event(c.key), false));
		EXPECT_EQ(g->selected_row(), c.to) << c.from << " " << c.key;
		EXPECT_EQ(g->yscroll(), 0) << "keys do not scroll";
	}
}

TEST_F(controls_xtest, a_slider_dragged_past_its_ends_gives_exactly_0_and_1)
{
	std::vector<float> told;
	gui::slider s(
	    200, [&told](float p) { told.push_back(p); }, 0.25f);
	const int lw = gui_section::get("slider_side_left")->width();
	EXPECT_EQ(s.width(), 200 + 2 * lw);
	EXPECT_EQ(s.height(), gui_section::get("slider_button")->height());
	s.set_loc(100, 200);
	EXPECT_TRUE(told.empty());
	// The knob a quarter along the track: its colour at the centre.
	const std::uint32_t knob = 0xFAC83C;
	gui_test::draw_frame(s);
	EXPECT_EQ(read_pixel(100 + lw + 50, 200 + s.height() / 2), knob);

	input().move(100 + lw + 50, 200 + s.height() / 2);
	input().press();
	EXPECT_EQ(gui_test::deliver(s), 0) << "the press that starts a drag is not claimed";
	EXPECT_TRUE(s.dragging());
	input().move(20, 200);
	gui_test::deliver(s);
	EXPECT_EQ(s.position(), 0.0f);
	input().move(100 + lw + 100, 200);
	gui_test::deliver(s);
	EXPECT_EQ(s.position(), 0.5f);
	input().move(700, 200);
	gui_test::deliver(s);
	EXPECT_EQ(s.position(), 1.0f);
	input().move(710, 200);
	gui_test::deliver(s);
	input().release();
	EXPECT_EQ(gui_test::deliver(s), 1) << "the release that ends a drag is claimed";
	EXPECT_FALSE(s.dragging());
	GTEST_ASSERT_FALSE(told.empty());
	EXPECT_EQ(told.front(), 0.0f);
	EXPECT_EQ(told.back(), 1.0f);
	for (std::size_t i = 1; i < told.size(); ++i) {
		EXPECT_NE(told[i], told[i - 1]) << "only changes are told";
	}
	gui_test::draw_frame(s);
	EXPECT_EQ(read_pixel(100 + lw + 200, 200 + s.height() / 2), knob);
}

// With the knob at either end, the track ends under it: nothing of the track shows beyond the knob.
TEST_F(controls_xtest, a_slider_track_ends_under_the_knob_at_either_end)
{
	const std::uint32_t knob = 0xFAC83C, black = 0x000000;
	for (const float position : {0.0f, 1.0f}) {
		gui::slider s(
		    200, [](float) {}, position);
		s.set_loc(100, 200);
		gui_test::draw_frame(s);
		const int row = 200 + s.height() / 2;
		const int step = position == 0.0f ? -1 : 1;
		int x = s.knob_centre();
		EXPECT_EQ(read_pixel(x, row), knob) << position;
		while (read_pixel(x + step, row) == knob) {
			x += step;
		}
		// From the knob's edge out to well past the widget: only the background.
		int track_beyond = 0;
		for (int i = 1; i <= 40; ++i) {
			track_beyond += read_pixel(x + step * i, row) != black ? 1 : 0;
		}
		EXPECT_EQ(track_beyond, 0) << "pixels of track beyond the knob at position " << position;
	}
}

TEST_F(controls_xtest, a_slider_grab_zone_reaches_40_pixels_around_the_knob)
{
	gui::slider s(
	    200, [](float) {}, 0.5f);
	s.set_loc(100, 200);
	const int c = s.knob_centre();
	const int bw = gui_section::get("slider_button")->width();
	struct zone_case {
		int dx;
		bool inside;
	};
	for (const zone_case z :
	     {zone_case{-30, true}, zone_case{-45, false}, zone_case{bw + 39, true}, zone_case{bw + 40, false}}) {
		EXPECT_EQ(s.in_button(c + z.dx, 205), z.inside) << z.dx;
	}
}

TEST_F(controls_xtest, typing_a_b_left_x_gives_axb)
{
	gui::dialog d(0, 0, 800, 600);
	d.set_bg_alpha(0);
	gui::text_entry_widget* entry = new gui::text_entry_widget;
	d.add_widget(gui::widget_ptr(entry), 100, 100);
	input().move(400, 300);
	for (KeySym k : {XK_a, XK_b, XK_Left, XK_x}) {
		input().key(k);
	}
	gui_test::deliver(d);
	EXPECT_EQ(entry->text(), "axb");
	EXPECT_EQ(entry->cursor(), 2u);
	gui_test::draw_frame(d);
	const int head = graphical_font::get("default")->dimensions("ax", 2).w();
	EXPECT_EQ(read_pixel(100 + head + 2, 110), 0xFFFFFFu) << "the cursor bar after the x";
}

} // namespace
