// The conversation box drawn in the program's window with the sample game's GUI art, read back from the
// pixels: the framed box at the bottom of the view, near its top for a speaker standing high, the arrow
// over the speaker, the revealed text and the cursor at the chosen answer.
#include "support/gui_window.hpp"

#include "game/screen_position.hpp"
#include "gui/speech_dialog.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

using gui_test::read_pixel;
using gui_test::window_h;
using gui_test::window_w;

const std::uint32_t black = 0x000000;
const std::uint32_t pane_fill = 0x553535;

// Whether a pixel is in the text's gold (the art's tints have little blue).
bool gold(std::uint32_t p)
{
	const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
	return r > 200 && g > 120 && g < 230 && b < 40;
}

class speech_dialog_xtest : public gui_test::gui_window_test
{
  protected:
	void SetUp() override
	{
		gui_window_test::SetUp();
		lvl_.reset(new level);
		lvl_->set_as_current_level();
		// The camera at the level's origin, unzoomed: the screen is level pixels.
		last_draw_position() = screen_position();
		const const_gui_section_ptr tc = gui_section::get("speech_dialog_top_corner");
		const const_gui_section_ptr bc = gui_section::get("speech_dialog_bottom_corner");
		const const_gui_section_ptr ar = gui_section::get("speech_dialog_arrow");
		tc_w_ = tc->area().w();
		tc_h_ = tc->area().h();
		bc_h_ = bc->area().h();
		ar_w_ = ar->area().w();
		ar_h_ = ar->area().h();
	}
	void TearDown() override
	{
		level idle;
		idle.set_as_current_level();
		gui_window_test::TearDown();
	}

	void draw(speech_dialog& d)
	{
		graphics::prepare_raster();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4ub(255, 255, 255, 255);
		d.draw();
		glFlush();
	}

	// A signpost standing with its feet at about (x, y).
	entity_ptr speaker_at(int x, int y)
	{
		entity_ptr e(new custom_object("signpost", 0, 0, true));
		e->set_pos(x - e->feet_x(), y - e->feet_y());
		return e;
	}

	// The box's inner rectangle for the sample art: at the bottom or near the top.
	rect expected_pane(bool top) const
	{
		return rect(2 * tc_w_, top ? 2 * tc_h_ + 50 : window_h - 70, window_w - 4 * tc_w_, 80 - 2 * bc_h_);
	}

	// How many pixels of the rectangle satisfy the test.
	template <typename Test> static int count(const rect& r, Test test)
	{
		int n = 0;
		for (int y = std::max(0, r.y()); y < std::min(window_h, r.y2()); ++y) {
			for (int x = std::max(0, r.x()); x < std::min(window_w, r.x2()); ++x) {
				n += test(read_pixel(x, y)) ? 1 : 0;
			}
		}
		return n;
	}

	// The box's fill seen at the four corners of its inner rectangle: the
	// frame lies outside it on both sides.
	bool filled(const rect& p) const
	{
		const int right = p.x2() - 2;
		return read_pixel(p.x() + 1, p.y() + 1) == pane_fill && read_pixel(right, p.y() + 1) == pane_fill &&
		       read_pixel(p.x() + 1, p.y2() - 2) == pane_fill && read_pixel(right, p.y2() - 2) == pane_fill;
	}

	// Where the arrow goes for a speaker's feet at (x, y) over a box at pane.
	rect arrow_area(int feet_x, const rect& pane) const
	{
		return rect(feet_x - 36, pane.y() - 2 * ar_h_ - 32, 2 * ar_w_, 2 * ar_h_);
	}

	boost::intrusive_ptr<level> lvl_;
	int tc_w_ = 0, tc_h_ = 0, bc_h_ = 0, ar_w_ = 0, ar_h_ = 0;
};

TEST_F(speech_dialog_xtest, the_box_is_framed_at_the_bottom_and_shows_its_text_as_revealed)
{
	speech_dialog d;
	d.set_text({"HELLO THERE"});
	draw(d);
	const rect p = expected_pane(false);
	EXPECT_EQ(d.pane_area(), p);
	EXPECT_TRUE(filled(p));
	// The frame round the pane, in the art: its outer side is neither the
	// fill nor the background, above the pane, left of it and, mirrored, right
	// of it; the two sides mirror each other pixel for pixel.
	const auto framed = [](int x, int y) {
		const std::uint32_t c = read_pixel(x, y);
		return c != black && c != pane_fill;
	};
	EXPECT_TRUE(framed(window_w / 2, p.y() - 2 * tc_h_ + 1));
	EXPECT_TRUE(framed(p.x() - 2 * tc_w_ + 1, p.y() + p.h() / 2));
	EXPECT_TRUE(framed(p.x2() + 2 * tc_w_ - 2, p.y() + p.h() / 2));
	for (int dx = 0; dx < 2 * tc_w_; ++dx) {
		EXPECT_EQ(read_pixel(p.x() - 1 - dx, p.y() + p.h() / 2), read_pixel(p.x2() + dx, p.y() + p.h() / 2)) << dx;
		EXPECT_EQ(read_pixel(p.x() - 1 - dx, p.y() - tc_h_), read_pixel(p.x2() + dx, p.y() - tc_h_)) << dx;
		EXPECT_EQ(read_pixel(p.x() - 1 - dx, p.y2() + 1), read_pixel(p.x2() + dx, p.y2() + 1)) << dx;
	}
	EXPECT_NE(read_pixel(p.x() - tc_w_, p.y() - tc_h_), black);
	EXPECT_NE(read_pixel(p.x() - tc_w_, p.y() + p.h() / 2), black);
	EXPECT_NE(read_pixel(window_w / 2, p.y2() + 1), black);
	EXPECT_EQ(read_pixel(window_w / 2, p.y() - 2 * tc_h_ - 4), black);
	// Without a speaker there is no arrow.
	EXPECT_EQ(count(rect(0, 0, window_w, p.y() - 2 * tc_h_), [](std::uint32_t c) { return c != black; }), 0);

	const rect text_band(p.x(), p.y() - 30, p.w(), p.h() + 60);
	EXPECT_EQ(count(text_band, gold), 0);
	d.process(speech_dialog::pad_state());
	draw(d);
	const int one_letter = count(text_band, gold);
	EXPECT_GT(one_letter, 0);
	while (!d.text_complete()) {
		d.process(speech_dialog::pad_state());
	}
	draw(d);
	EXPECT_GT(count(text_band, gold), 5 * one_letter);
	// The text is centred in the box.
	const int left_half = count(rect(0, text_band.y(), window_w / 2, text_band.h()), gold);
	const int right_half = count(rect(window_w / 2, text_band.y(), window_w / 2, text_band.h()), gold);
	EXPECT_GT(left_half, 0);
	EXPECT_GT(right_half, 0);
}

// Two lines stand apart, with more than a few empty rows between them, both inside the box's fill.
TEST_F(speech_dialog_xtest, the_two_lines_stand_apart_inside_the_box)
{
	speech_dialog d;
	d.set_text({"WELCOME, TRAVELLER!", "THE COTTAGE LIES TO THE EAST."});
	while (!d.text_complete()) {
		d.process(speech_dialog::pad_state());
	}
	draw(d);
	const rect p = expected_pane(false);
	// The rows holding gold, and where each run of them starts and ends.
	std::vector<std::pair<int, int>> lines;
	for (int y = p.y() - 30; y < std::min(window_h, p.y2() + 30); ++y) {
		if (count(rect(p.x(), y, p.w(), 1), gold) == 0) {
			continue;
		}
		if (lines.empty() || lines.back().second != y - 1) {
			lines.push_back({y, y});
		} else {
			lines.back().second = y;
		}
	}
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_GE(lines[1].first - lines[0].second - 1, 6) << "empty rows between the lines";
	// The fill just above the first line and just below the second: the text stays inside the box.
	EXPECT_EQ(read_pixel(window_w / 2, lines[0].first - 2), pane_fill);
	EXPECT_EQ(read_pixel(window_w / 2, lines[1].second + 2), pane_fill);
}

TEST_F(speech_dialog_xtest, a_high_speaker_puts_the_box_near_the_top_until_the_speaker_changes)
{
	speech_dialog d;
	d.set_text({"UP HERE"});
	d.set_speaker(speaker_at(400, 60), false);
	draw(d);
	const rect top = expected_pane(true);
	EXPECT_EQ(d.pane_area(), top);
	EXPECT_TRUE(filled(top));
	EXPECT_FALSE(filled(expected_pane(false)));

	// The box stays put while the speaker moves...
	d.speaker()->set_pos(d.speaker()->x(), 400);
	draw(d);
	EXPECT_TRUE(filled(top));
	// ...and a new speaker low on the screen takes it back to the bottom.
	d.set_speaker(speaker_at(400, 400), false);
	draw(d);
	EXPECT_TRUE(filled(expected_pane(false)));
	EXPECT_FALSE(filled(top));
}

TEST_F(speech_dialog_xtest, the_arrow_stands_over_the_speaker_within_the_frame)
{
	const rect p = expected_pane(false);
	const auto drawn = [](std::uint32_t c) { return c != black; };
	speech_dialog d;
	d.set_text({"HI"});
	d.set_speaker(speaker_at(300, 400), false);
	draw(d);
	EXPECT_GT(count(arrow_area(300, p), drawn), 20);
	// Everything above the frame other than the arrow stays dark.
	const rect above(0, 0, window_w, p.y() - 2 * tc_h_);
	EXPECT_EQ(count(above, drawn), count(arrow_area(300, p), drawn));

	d.set_speaker(speaker_at(600, 400), false);
	draw(d);
	EXPECT_EQ(count(arrow_area(300, p), drawn), 0);
	EXPECT_GT(count(arrow_area(600, p), drawn), 20);

	// A speaker too near either side of the screen gets no arrow.
	for (int feet_x : {36 + 2 * tc_w_, window_w - 2 * tc_w_ - 2 * ar_w_ + 36}) {
		d.set_speaker(speaker_at(feet_x, 400), false);
		draw(d);
		EXPECT_EQ(count(above, drawn), 0) << feet_x;
	}
}

TEST_F(speech_dialog_xtest, the_cursor_marks_the_chosen_answer_once_the_text_is_shown)
{
	speech_dialog d;
	d.set_text({"SHALL WE?"});
	d.set_options({"YES", "NO"});
	const int n = 2;
	const int w = d.option_width();
	const rect window(window_w - w - 175, window_h - 50 * n - 155, w + 40, 50 * n + 40);
	const const_graphical_font_ptr font = graphical_font::get("default");
	GTEST_ASSERT_TRUE(font != nullptr);
	const const_gui_section_ptr cursor = gui_section::get("cursor");
	// Where the cursor goes beside answer i.
	const auto cursor_area = [&](int i) {
		const rect size = font->dimensions(d.options()[i], 2);
		return rect(window_w - w - 145 + size.w(), window_h - 50 * n - 119 + 50 * i - size.h() / 4,
		            cursor->width(), cursor->height());
	};
	draw(d);
	// No answers until the text is shown.
	EXPECT_EQ(read_pixel(window.x() + 15, window.y() + 70), black);

	while (!d.text_complete()) {
		d.process(speech_dialog::pad_state());
	}
	for (int selected : {0, 1}) {
		d.set_option_selected(selected);
		draw(d);
		const std::uint32_t interior = read_pixel(window.x() + 15, window.y() + 70);
		EXPECT_NE(interior, black);
		const auto marked = [interior](std::uint32_t c) { return c != interior; };
		EXPECT_GT(count(cursor_area(selected), marked), 20) << selected;
		EXPECT_EQ(count(cursor_area(1 - selected), marked), 0) << selected;
		// The answers are written in gold.
		EXPECT_GT(count(rect(window.x() + 30, window.y() + 30, 30, 20), gold), 0) << selected;
	}
	// None chosen: no cursor.
	d.set_option_selected(-1);
	draw(d);
	const std::uint32_t interior = read_pixel(window.x() + 15, window.y() + 70);
	for (int i : {0, 1}) {
		EXPECT_EQ(count(cursor_area(i), [interior](std::uint32_t c) { return c != interior; }), 0) << i;
	}
}

} // namespace
