// Tests of framed GUI elements: the registry and the nine pieces' layout.
#include <gtest/gtest.h>

#include <string>

#include "gui/framed_gui_element.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

// The closing tag follows the body directly, so the body has to end with a newline, as the text
// from element() does. Several elements can be joined in one body.
zml::node_ptr doc(const std::string& body) { return zml::parse_zml("[gui]\n" + body + "[/gui]\n"); }

// The rectangle is given as its first and last pixels, both included: "0,0,31,31" is read as 32 by
// 32. The corner is passed as text so that a case can also give a word or a number at the ends of
// int.
std::string element(const std::string& id, const std::string& rect_text, const std::string& corner)
{
	return "[framed_gui_element]\nid=\"" + id + "\"\nimage=\"gui/gui-sheet.png\"\nrect=\"" + rect_text +
	       "\"\ncorner_height=\"" + corner + "\"\n[/framed_gui_element]\n";
}

TEST(framed_gui_element, layout_of_a_frame)
{
	framed_gui_element::init(doc(element("t_frame", "0,0,31,31", "4")));
	const const_framed_gui_element_ptr f = framed_gui_element::get("t_frame");
	ASSERT_TRUE(f);
	EXPECT_EQ(f->corner_height(), 4);

	// Both arrays follow the order of the blits: middle, top, bottom, left, right, then the
	// top-left, top-right, bottom-left and bottom-right corners.
	struct layout_case {
		bool upscaled;
		rect pieces[9];
		rect targets[9];
	};
	// Upscaling doubles the corner on the target only, 4 to 8, so the right pieces start at 100 +
	// 200 - 8 = 292 and the bottom ones at 100 + 80 - 8 = 172. Without it they start at 296 and
	// 176. The middle and the edges span the full target, so the corners overlap them.
	const layout_case cases[] = {
	    {true,
	     {rect(4, 4, 24, 24), rect(4, 0, 24, 4), rect(4, 28, 24, 4), rect(0, 4, 4, 24), rect(28, 4, 4, 24),
	      rect(0, 0, 4, 4), rect(28, 0, 4, 4), rect(0, 28, 4, 4), rect(28, 28, 4, 4)},
	     {rect(100, 100, 200, 80), rect(100, 100, 200, 8), rect(100, 172, 200, 8), rect(100, 100, 8, 80),
	      rect(292, 100, 8, 80), rect(100, 100, 8, 8), rect(292, 100, 8, 8), rect(100, 172, 8, 8),
	      rect(292, 172, 8, 8)}},
	    {false,
	     {rect(4, 4, 24, 24), rect(4, 0, 24, 4), rect(4, 28, 24, 4), rect(0, 4, 4, 24), rect(28, 4, 4, 24),
	      rect(0, 0, 4, 4), rect(28, 0, 4, 4), rect(0, 28, 4, 4), rect(28, 28, 4, 4)},
	     {rect(100, 100, 200, 80), rect(100, 100, 200, 4), rect(100, 176, 200, 4), rect(100, 100, 4, 80),
	      rect(296, 100, 4, 80), rect(100, 100, 4, 4), rect(296, 100, 4, 4), rect(100, 176, 4, 4),
	      rect(296, 176, 4, 4)}},
	};
	for (const layout_case& c : cases) {
		const auto blits = f->layout(100, 100, 200, 80, c.upscaled);
		// An assertion that stops the test, since the loop below indexes nine blits.
		ASSERT_EQ(blits.size(), 9u);
		for (int n = 0; n != 9; ++n) {
			EXPECT_EQ(blits[n].piece, c.pieces[n]) << n << " upscaled " << c.upscaled;
			EXPECT_EQ(blits[n].target, c.targets[n]) << n << " upscaled " << c.upscaled;
		}
	}
}

TEST(framed_gui_element, corner_height_zero_is_the_area_stretched)
{
	// The word "zero" is not a number and is read as 0.
	framed_gui_element::init(doc(element("t_flat", "32,0,63,31", "zero")));
	const const_framed_gui_element_ptr f = framed_gui_element::get("t_flat");
	EXPECT_EQ(f->corner_height(), 0);
	const auto blits = f->layout(10, 20, 50, 60, true);
	GTEST_ASSERT_EQ(blits.size(), 9u);
	EXPECT_EQ(blits[0].piece, rect(32, 0, 32, 32));
	EXPECT_EQ(blits[0].target, rect(10, 20, 50, 60));
	for (size_t n = 1; n < blits.size(); ++n) {
		// The product is 0 when either side is, so an edge piece may keep its length as long as it
		// has no thickness.
		EXPECT_EQ(blits[n].piece.w() * blits[n].piece.h(), 0) << n;
	}
}

TEST(framed_gui_element, later_definition_wins_and_narrow_targets_overlap)
{
	framed_gui_element::init(doc(element("t_twice", "0,0,31,31", "4") + element("t_twice", "0,0,15,15", "2")));
	const const_framed_gui_element_ptr f = framed_gui_element::get("t_twice");
	EXPECT_EQ(f->area(), rect(0, 0, 16, 16));
	EXPECT_EQ(f->corner_height(), 2);
	// Narrower than two corners: the right corners land over the left ones.
	const auto blits = f->layout(0, 0, 6, 6, true);
	GTEST_ASSERT_EQ(blits.size(), 9u);
	// The corner of 2 doubles to 4, so the right one starts at 6 - 4 = 2 and shares two columns
	// with the left one, which covers 0 to 3.
	EXPECT_EQ(blits[6].target, rect(2, 0, 4, 4));
	EXPECT_EQ(blits[5].target, rect(0, 0, 4, 4));
	EXPECT_TRUE(framed_gui_element::has("t_twice"));
	EXPECT_FALSE(framed_gui_element::has("t_never"));
}

// Corners at the ends of int, or a frame's rectangle there, are held where they are read: the corners
// meet in the middle at most, every piece has a size of 0 or more, and the rectangle lies within an image.
TEST(framed_gui_element, corners_and_rectangles_at_the_ends_of_int_are_held)
{
	// The corner is held between 0 and half the shorter side: 16 for 32 by 32, and 8 for 32 by 16,
	// where 9 was asked. The last case's columns are held to -16384 to 16384, both included, hence
	// the width of 32769.
	const struct {
		const char *rect_text, *corner;
		int held_corner;
		rect area;
	} cases[] = {
	    {"0,0,31,31", "2147483647", 16, rect(0, 0, 32, 32)},
	    {"0,0,31,31", "-2147483648", 0, rect(0, 0, 32, 32)},
	    {"0,0,31,15", "9", 8, rect(0, 0, 32, 16)},
	    {"-2147483648,0,2147483647,31", "4", 4, rect(-16384, 0, 32769, 32)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.rect_text) + " " + c.corner);
		// Whatever init writes to stderr is kept out of the test's output and dropped. The capture
		// has to end within each pass, because only one can be open at a time.
		testing::internal::CaptureStderr();
		framed_gui_element::init(doc(element("t_far", c.rect_text, c.corner)));
		testing::internal::GetCapturedStderr();
		const const_framed_gui_element_ptr f = framed_gui_element::get("t_far");
		EXPECT_EQ(f->corner_height(), c.held_corner);
		EXPECT_EQ(f->area(), c.area);
		for (const auto& b : f->layout(0, 0, 200, 80, true)) {
			EXPECT_GE(b.piece.w(), 0);
			EXPECT_GE(b.piece.h(), 0);
			EXPECT_GE(b.piece.x(), f->area().x());
			EXPECT_LE(b.piece.x2(), f->area().x2());
		}
	}
}

TEST(framed_gui_element_death, unknown_id_aborts)
{
	EXPECT_DEATH(framed_gui_element::get("t_no_such_frame"), "ASSERTION FAILED: false.*'t_no_such_frame'");
}

} // namespace
