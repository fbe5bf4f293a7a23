// Draws the conversation box in a real window and reads the pixels back: the frame over the bottom of the
// view, text only once revealed, the portrait pane on the speaker's side and the selected answer's bar.
#include "../graphics/support/gl_window.hpp"

#include <SDL.h>

#include <cstdint>

#include "gui/speech_dialog.hpp"

namespace
{

using graphics_test::read_pixel;
using graphics_test::window_h;
using graphics_test::window_w;

// The colours the box is drawn in.
const std::uint32_t rim = 0x4A3428;
const std::uint32_t paper = 0xEEE2C4;
const std::uint32_t pane = 0x786048;
const std::uint32_t selected_bar = 0xC4965A;

// The box's rows and columns on the test window (20 pixels in from the
// sides and the bottom, 150 high; the portrait pane 14 pixels in).
const int box_x = 20;
const int box_y = window_h - 150 - 20;
const int box_x2 = window_w - 20;

// Pixels of the first text line that differ from the paper.
int inked_pixels(int text_x, int text_x2)
{
	int n = 0;
	for (int y = box_y + 14; y < box_y + 14 + 18; ++y) {
		for (int x = text_x; x < text_x2; ++x) {
			n += read_pixel(x, y) != paper ? 1 : 0;
		}
	}
	return n;
}

class speech_dialog_gltest : public graphics_test::gl_test
{
  protected:
	void draw(const speech_dialog& d)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		d.draw();
		glFlush();
	}
};

TEST_F(speech_dialog_gltest, the_box_shows_the_text_as_it_is_revealed)
{
	speech_dialog d;
	d.set_speaker_and_flip_side(entity_ptr());
	GTEST_ASSERT_TRUE(d.left_side_speaking());
	d.set_text({"Hello there"});
	draw(d);
	EXPECT_EQ(read_pixel(box_x + 1, box_y + 1), rim);
	EXPECT_EQ(read_pixel(box_x + 8, box_y + 8), paper);
	EXPECT_EQ(read_pixel(box_x - 2, box_y + 20), 0u);
	// The pane on the left, the text to its right.
	EXPECT_EQ(read_pixel(box_x + 14 + 60, box_y + 75), pane);
	const int text_x = box_x + 14 + 120 + 14;
	EXPECT_EQ(inked_pixels(text_x, box_x2 - 8), 0);
	while (!d.text_complete()) {
		d.process();
	}
	draw(d);
	EXPECT_GT(inked_pixels(text_x, box_x2 - 8), 20);
}

TEST_F(speech_dialog_gltest, a_right_hand_speaker_puts_the_pane_on_the_right)
{
	speech_dialog d;
	d.set_speaker(entity_ptr(), false);
	d.set_text({"Hi"});
	draw(d);
	EXPECT_EQ(read_pixel(box_x2 - 14 - 60, box_y + 75), pane);
	EXPECT_EQ(read_pixel(box_x + 14 + 60, box_y + 75), paper);
}

TEST_F(speech_dialog_gltest, the_selected_answer_is_marked_once_the_text_is_shown)
{
	speech_dialog d;
	d.set_text({"Which?"});
	d.set_options({"Yes", "No"});
	// The answers sit in a box above the main one, at its right end; row n's
	// bar is 24 pixels high, 14 below the answer box's top.
	const int answers_h = 2 * 24 + 28;
	const int answers_y = box_y - answers_h - 8;
	const int bar_x = box_x2 - 220 + 12;
	draw(d);
	EXPECT_EQ(read_pixel(bar_x, answers_y + 14 + 2), 0u);
	while (!d.text_complete()) {
		d.process();
	}
	const struct {
		int selected;
		int marked_row;
	} cases[] = {{0, 0}, {1, 1}};
	for (const auto& c : cases) {
		d.set_option_selected(c.selected);
		draw(d);
		for (int row = 0; row < 2; ++row) {
			const std::uint32_t p = read_pixel(bar_x, answers_y + 14 + row * 24 + 2);
			if (row == c.marked_row) {
				EXPECT_EQ(p, selected_bar) << c.selected;
			} else {
				EXPECT_EQ(p, paper) << c.selected << " row " << row;
			}
		}
	}
}

} // namespace
