// The object editor without a screen: outlined frame boxes on a sheet, the grid a drag covers, the rows an
// animation's layout presets, the keys picked rows write, and the new object's name, image and file text.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/geometry.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tools/object_image_dialog.hpp"
#include "tools/object_image_widget.hpp"
#include "tools/utility_object_editor.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// Boxes are compared as text so that a mismatch prints readably. A rect is built from x, y, width
// and height but printed with the edges one past its last pixel: rect(1, 1, 32, 32) reads "rect(1,
// 1, 33, 33)". Each box is followed by a space, which the expected strings below include.
std::string text_of(const std::vector<rect>& boxes)
{
	std::ostringstream s;
	for (const rect& r : boxes) {
		s << r << " ";
	}
	return s.str();
}

// Each row gets its own brackets, so one row of four and two rows of two read differently. No rows
// at all give an empty string, while a row without boxes gives "[]".
std::string text_of(const frame_rows& rows)
{
	std::string s;
	for (const std::vector<rect>& row : rows) {
		s += "[" + text_of(row) + "]";
	}
	return s;
}

// A sheet drawn from text: "#" is the marker colour, "o" a drawn pixel, "_" a transparent one, anything else
// a key-coloured pixel.
surface sheet_from(const std::vector<std::string>& rows)
{
	// The first row sets the width, so there must be at least one row and none may be shorter than
	// the first.
	const int w = int(rows.front().size()), h = int(rows.size());
	surface s = graphics::create_engine_surface(w, h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// Rows are stepped by pitch, not by w * 4, because a surface may pad its rows. A pixel
			// is four bytes, with alpha in the last.
			Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
			const bool marker = rows[y][x] == '#', drawn = rows[y][x] == 'o';
			p[0] = marker ? frame_marker_red : drawn ? 40 : 111;
			p[1] = marker ? frame_marker_green : drawn ? 160 : 109;
			p[2] = marker ? frame_marker_blue : drawn ? 70 : 81;
			// A "_" pixel has the same colour bytes as a "." pixel and differs only in its alpha
			// of 0.
			p[3] = rows[y][x] == '_' ? 0 : 255;
		}
	}
	return s;
}

// An outline of w by h pixels (inside w - 2 by h - 2) with its top-left pixel at (x, y).
void outline(std::vector<std::string>& rows, int x, int y, int w, int h)
{
	// Nothing is clipped: x + w and y + h must stay within the rows. The corners are set by both
	// loops, and the right and bottom edges lie at x + w - 1 and y + h - 1.
	for (int i = 0; i < w; ++i) {
		rows[y][x + i] = rows[y + h - 1][x + i] = '#';
	}
	for (int i = 0; i < h; ++i) {
		rows[y + i][x] = rows[y + i][x + w - 1] = '#';
	}
}

std::vector<std::string> blank(int w, int h)
{
	// The height is the number of strings and the width their length, so a pixel is addressed as
	// rows[y][x].
	return std::vector<std::string>(h, std::string(w, '.'));
}

TEST(frame_boxes, outlines_give_their_insides_in_scan_order)
{
	struct sheet_case {
		const char* what;
		std::vector<std::string> rows;
		std::string boxes;
	};
	std::vector<sheet_case> cases;
	{
		std::vector<std::string> r = blank(12, 12);
		// The border takes columns 0 and 9, leaving 1 to 8 inside, which prints as 1 and 9 because
		// the far edge is one past the last pixel.
		outline(r, 0, 0, 10, 10);
		cases.push_back({"a 10 by 10 outline at the corner", r, "rect(1, 1, 9, 9) "});
	}
	{
		// Sharing the middle column: one top run through both, so one wider box.
		std::vector<std::string> r = blank(20, 8);
		outline(r, 0, 0, 6, 6);
		// The outlines cover columns 0 to 5 and 5 to 10. Their top edges form one run from 0 to
		// 10, so the inside is columns 1 to 9.
		outline(r, 5, 0, 6, 6);
		cases.push_back({"two outlines sharing an edge", r, "rect(1, 1, 10, 5) "});
	}
	{
		std::vector<std::string> r = blank(20, 8);
		outline(r, 0, 0, 6, 6);
		// Columns 0 to 5 and 6 to 11 leave no gap, so the top run is 0 to 11 and the inside is 1
		// to 10. The two sides that meet at columns 5 and 6 do not split the box; frames need a
		// gap between their outlines to be told apart.
		outline(r, 6, 0, 6, 6);
		cases.push_back({"two outlines touching", r, "rect(1, 1, 11, 5) "});
	}
	{
		std::vector<std::string> r = blank(20, 12);
		// This outline starts further right but on row 1, the other on row 6, so it comes first:
		// the order goes by row before column.
		outline(r, 9, 1, 5, 4);
		outline(r, 1, 6, 4, 5);
		cases.push_back(
		    {"by the row of the top-left pixel first", r, "rect(10, 2, 13, 4) rect(2, 7, 4, 10) "});
	}
	{
		std::vector<std::string> r = blank(10, 6);
		r[2][4] = '#';
		// Six marker pixels in a line with plain pixels under both ends: a top edge without sides
		// makes no box. The text must stay 10 long, as the other rows are.
		r[4] = "..######..";
		cases.push_back({"a lone pixel and a line without sides", r, ""});
	}
	{
		// A 3 by 3 outline: a 1 by 1 inside.
		std::vector<std::string> r = blank(6, 6);
		outline(r, 1, 1, 3, 3);
		cases.push_back({"the smallest outline", r, "rect(2, 2, 3, 3) "});
	}
	{
		std::vector<std::string> r = blank(6, 6);
		// Columns 1 and 2 are both sides, so the inside would be 0 wide, and no empty box is
		// reported.
		outline(r, 1, 1, 2, 4);
		cases.push_back({"sides with nothing between", r, ""});
	}
	for (const sheet_case& c : cases) {
		EXPECT_EQ(text_of(find_frame_boxes(sheet_from(c.rows))), c.boxes) << c.what;
	}
}

TEST(frame_boxes, the_sample_beetle_sheet_has_two_rows_of_four)
{
	const surface sheet =
	    graphics::convert_to_engine_format(surface_cache::get_no_cache("objects/beetle.png"));
	// The box search needs a surface, so a sheet that did not load ends the test here.
	ASSERT_TRUE(sheet);
	const std::vector<rect> boxes = find_frame_boxes(sheet);
	// The count must hold before the loop, whose arithmetic assumes four boxes to a row; the boxes
	// found are printed if it does not.
	GTEST_ASSERT_EQ(boxes.size(), 8u) << text_of(boxes);
	for (std::size_t n = 0; n < boxes.size(); ++n) {
		// Boxes are 32 wide and start 36 apart. Box 5 is column 1 of row 1, so it starts at 1 + 36
		// = 37 both across and down.
		EXPECT_EQ(boxes[n], rect(1 + int(n % 4) * 36, 1 + int(n / 4) * 36, 32, 32)) << n;
	}
}

// A grid of cols by rows boxes of w by h, gap apart across and vgap apart down, from (x, y).
std::vector<rect> grid_of(int cols, int rows, int x, int y, int w, int h, int gap, int vgap)
{
	std::vector<rect> out;
	for (int r = 0; r < rows; ++r) {
		for (int c = 0; c < cols; ++c) {
			// The step is the box's size plus the gap, so the third box of a row that starts at 1,
			// with 32 wide boxes 4 apart, is at 1 + 2 * 36 = 73. Boxes come row by row, the order
			// in which the box search reports them.
			out.push_back(rect(x + c * (w + gap), y + r * (h + vgap), w, h));
		}
	}
	return out;
}

TEST(frame_boxes, a_drag_covers_one_grid_of_equal_spacing)
{
	// The same layout as the sample beetle sheet: four by two boxes of 32, 4 apart both ways.
	const std::vector<rect> grid = grid_of(4, 2, 1, 1, 32, 32, 4, 4);
	const std::vector<rect> column = grid_of(1, 3, 5, 5, 10, 10, 0, 3);
	// The boxes are 2 apart across but 5 apart down, so a drag over several rows and columns fails
	// while one row or one column alone is accepted.
	const std::vector<rect> uneven = grid_of(3, 2, 0, 0, 10, 10, 2, 5);
	std::vector<rect> mixed = grid_of(3, 1, 0, 0, 10, 10, 2, 0);
	// The middle box keeps its place in the row, at 12, but is 7 by 6 instead of 10 by 10, so only
	// its size breaks the grid.
	mixed[1] = rect(12, 0, 7, 6);
	std::vector<rect> wider_gap = grid_of(3, 1, 0, 0, 10, 10, 2, 0);
	// Equal spacing would put the third box at 24. At 25 it follows a gap of 3 instead of 2, so
	// the row ends after two boxes and the three boxes do not divide into rows of two.
	wider_gap[2] = rect(25, 0, 10, 10);
	// A three by two grid without its last box: a drag that stays within the first two columns
	// still finds a full two by two grid.
	const std::vector<rect> five = {rect(0, 0, 10, 10), rect(12, 0, 10, 10), rect(24, 0, 10, 10),
	                                rect(0, 12, 10, 10), rect(12, 12, 10, 10)};
	// The second row has the right spacing within itself but starts at 2 instead of 0, so its
	// boxes do not line up with the columns above.
	const std::vector<rect> shifted = {rect(0, 0, 10, 10), rect(12, 0, 10, 10), rect(2, 12, 10, 10),
	                                   rect(14, 12, 10, 10)};
	struct drag {
		const char* what;
		const std::vector<rect>* candidates;
		rect area;
		std::string rows;
	};
	// Both corners of a drag must fall in a box, and a box's last row and column do not count as
	// inside. The first box covers pixels 1 to 32, so a press at 32 picks nothing, and neither
	// does a corner at 34, in the gap before the next box at 37. A refused drag gives no rows at
	// all, not a partial grid.
	const std::vector<drag> drags = {
	    {"first box into the last: two rows of four", &grid, rect::from_coordinates(5, 5, 120, 50),
	     "[rect(1, 1, 33, 33) rect(37, 1, 69, 33) rect(73, 1, 105, 33) rect(109, 1, 141, 33) ]"
	     "[rect(1, 37, 33, 69) rect(37, 37, 69, 69) rect(73, 37, 105, 69) rect(109, 37, 141, 69) ]"},
	    {"corners in any order", &grid, rect::from_coordinates(120, 50, 5, 5),
	     "[rect(1, 1, 33, 33) rect(37, 1, 69, 33) rect(73, 1, 105, 33) rect(109, 1, 141, 33) ]"
	     "[rect(1, 37, 33, 69) rect(37, 37, 69, 69) rect(73, 37, 105, 69) rect(109, 37, 141, 69) ]"},
	    {"back in the first box: one row of one", &grid, rect::from_coordinates(5, 5, 6, 6),
	     "[rect(1, 1, 33, 33) ]"},
	    {"a press inside one box", &grid, rect::from_coordinates(40, 40, 40, 40), "[rect(37, 37, 69, 69) ]"},
	    {"a press on a box's last column", &grid, rect::from_coordinates(32, 5, 32, 5), ""},
	    {"a press on a box's last row", &grid, rect::from_coordinates(5, 32, 5, 32), ""},
	    {"a corner between boxes", &grid, rect::from_coordinates(34, 5, 60, 10), ""},
	    {"the middle two of the top row", &grid, rect::from_coordinates(40, 5, 80, 5),
	     "[rect(37, 1, 69, 33) rect(73, 1, 105, 33) ]"},
	    {"a single column", &column, rect::from_coordinates(6, 6, 6, 30),
	     "[rect(5, 5, 15, 15) ][rect(5, 18, 15, 28) ][rect(5, 31, 15, 41) ]"},
	    {"spacing down differs from across", &uneven, rect::from_coordinates(1, 1, 30, 20), ""},
	    {"one row of a grid with other spacing down", &uneven, rect::from_coordinates(1, 1, 30, 1),
	     "[rect(0, 0, 10, 10) rect(12, 0, 22, 10) rect(24, 0, 34, 10) ]"},
	    {"one column of it", &uneven, rect::from_coordinates(1, 1, 1, 20),
	     "[rect(0, 0, 10, 10) ][rect(0, 15, 10, 25) ]"},
	    {"a box differing in width and height", &mixed, rect::from_coordinates(1, 1, 30, 5), ""},
	    {"a wider gap ends the row, and one box is no multiple of two", &wider_gap,
	     rect::from_coordinates(1, 1, 30, 5), ""},
	    {"only the boxes between the corners", &five, rect::from_coordinates(1, 1, 20, 20),
	     "[rect(0, 0, 10, 10) rect(12, 0, 22, 10) ][rect(0, 12, 10, 22) rect(12, 12, 22, 22) ]"},
	    {"three boxes in rows of two", &five, rect::from_coordinates(1, 1, 30, 5),
	     "[rect(0, 0, 10, 10) rect(12, 0, 22, 10) rect(24, 0, 34, 10) ]"},
	    {"a second row shifted right", &shifted, rect::from_coordinates(1, 1, 22, 20), ""},
	    {"no candidates", nullptr, rect::from_coordinates(1, 1, 5, 5), ""},
	};
	// Used where a case has null candidates, so that the pointer is not dereferenced.
	const std::vector<rect> none;
	for (const drag& d : drags) {
		EXPECT_EQ(text_of(grid_in_area(d.candidates ? *d.candidates : none, d.area)), d.rows) << d.what;
	}
}

TEST(animation_rows, the_layout_presets_whole_rows_and_a_partial_last_one)
{
	struct layout {
		int frames, per_row, pad;
		std::string rows;
	};
	// The frame is 8 by 6, so with a pad of 2 the next one across starts at 10 + 8 + 2 = 20 and
	// the next row at 20 + 6 + 2 = 28. The same pad serves both directions.
	const rect first(10, 20, 8, 6);
	// A row length of 0, below 0 or above the number of frames puts all frames in one row. Five
	// frames at two to a row end with a row of one, and 0 frames give no row rather than an empty
	// one.
	const std::vector<layout> layouts = {
	    {6, 3, 2,
	     "[rect(10, 20, 18, 26) rect(20, 20, 28, 26) rect(30, 20, 38, 26) ]"
	     "[rect(10, 28, 18, 34) rect(20, 28, 28, 34) rect(30, 28, 38, 34) ]"},
	    {3, 0, 1, "[rect(10, 20, 18, 26) rect(19, 20, 27, 26) rect(28, 20, 36, 26) ]"},
	    {3, 3, 1, "[rect(10, 20, 18, 26) rect(19, 20, 27, 26) rect(28, 20, 36, 26) ]"},
	    {3, 7, 1, "[rect(10, 20, 18, 26) rect(19, 20, 27, 26) rect(28, 20, 36, 26) ]"},
	    {3, -1, 0, "[rect(10, 20, 18, 26) rect(18, 20, 26, 26) rect(26, 20, 34, 26) ]"},
	    {5, 2, 0,
	     "[rect(10, 20, 18, 26) rect(18, 20, 26, 26) ][rect(10, 26, 18, 32) rect(18, 26, 26, 32) ]"
	     "[rect(10, 32, 18, 38) ]"},
	    {1, 1, 4, "[rect(10, 20, 18, 26) ]"},
	    {0, 1, 0, ""},
	};
	for (const layout& l : layouts) {
		EXPECT_EQ(text_of(animation_frame_rows(first, l.frames, l.per_row, l.pad)), l.rows)
		    << l.frames << " frames, " << l.per_row << " to a row";
	}
	// With no row length set, the six frames share a single row, and a row length equal to the
	// frame count gives the same shape.
	EXPECT_EQ(animation_frame_rows(first, 6, 0, 0).size(), 1u);
	EXPECT_EQ(animation_frame_rows(first, 6, 6, 0).front().size(), 6u);
}

TEST(animation_rows, picked_rows_write_the_layout_keys)
{
	struct pick {
		const char* what;
		frame_rows rows;
		// The expected values are text because the attributes are compared exactly as they are
		// written.
		const char *rect, *frames, *per_row, *pad;
	};
	// The rect key holds the first and last pixel, both included: a 5 by 6 box at (3, 4) ends at 3
	// + 5 - 1 = 7 and 4 + 6 - 1 = 9. One pad has to serve both directions, so the gap across wins
	// where a row has several boxes, here 1 although the rows are 5 apart. A single column uses
	// the gap down, 18 - 15 = 3. Boxes that share a pixel column give 9 - 10 = -1.
	const std::vector<pick> picks = {
	    {"one box", {{rect(3, 4, 5, 6)}}, "3,4,7,9", "1", "1", "0"},
	    {"a row of four 2 apart", {grid_of(4, 1, 10, 10, 32, 32, 2, 0)}, "10,10,41,41", "4", "4", "2"},
	    {"two rows of three: the gap from the row",
	     {grid_of(3, 1, 0, 0, 10, 10, 1, 0), grid_of(3, 1, 0, 15, 10, 10, 1, 0)},
	     "0,0,9,9",
	     "6",
	     "3",
	     "1"},
	    {"a column of three: the gap down",
	     {{rect(5, 5, 10, 10)}, {rect(5, 18, 10, 10)}, {rect(5, 31, 10, 10)}},
	     "5,5,14,14",
	     "3",
	     "1",
	     "3"},
	    {"touching boxes overlap by a negative pad",
	     {{rect(0, 0, 10, 10), rect(9, 0, 10, 10)}},
	     "0,0,9,9",
	     "2",
	     "2",
	     "-1"},
	};
	for (const pick& p : picks) {
		// The animation starts with a rect of its own, so the check covers replacing a key as well
		// as adding the missing ones.
		const zml::node_ptr anim =
		    zml::parse_zml("[animation]\nid=\"walk\"\nrect=\"0,0,1,1\"\n[/animation]\n");
		EXPECT_TRUE(write_frame_rects(anim, p.rows)) << p.what;
		EXPECT_EQ(anim->attr("rect").str(), p.rect) << p.what;
		EXPECT_EQ(anim->attr("frames").str(), p.frames) << p.what;
		EXPECT_EQ(anim->attr("frames_per_row").str(), p.per_row) << p.what;
		EXPECT_EQ(anim->attr("pad").str(), p.pad) << p.what;
		// A written value carries no source position, as it was not read from a file: its line is
		// -1 and its file name null.
		EXPECT_EQ(anim->attr("pad").line(), -1) << p.what;
		EXPECT_EQ(anim->attr("rect").filename(), nullptr) << p.what;
	}
	const zml::node_ptr anim = zml::parse_zml("[animation]\nrect=\"0,0,1,1\"\n[/animation]\n");
	EXPECT_FALSE(write_frame_rects(anim, frame_rows()));
	// Two rows that hold no boxes are refused just as no rows are, and so is a null animation on
	// the next line.
	EXPECT_FALSE(write_frame_rects(anim, frame_rows(2)));
	EXPECT_FALSE(write_frame_rects(zml::node_ptr(), {{rect(0, 0, 2, 2)}}));
	// A refusal must come before the first write: the old rect is still there and no other key was
	// added.
	EXPECT_EQ(anim->attr("rect").str(), "0,0,1,1");
	EXPECT_FALSE(anim->has_attr("frames"));
}

// Picked boxes give the animation the solid area their pictures fill, in the frame's own pixels, over every
// box: a creature stands where its pictures' feet are, whatever their size.
TEST(frame_layout, picked_rows_give_the_animation_the_solid_area_its_pictures_fill)
{
	std::vector<std::string> r = blank(14, 8);
	// The two outlines touch, so a box search would take them for one wide box; the rows below are
	// therefore given by hand.
	outline(r, 0, 0, 7, 7);
	outline(r, 7, 0, 7, 7);
	// Box insides at (1, 1) and (8, 1), 5 by 5: the first draws its frame pixels (1, 1) and (2, 3), the
	// second (4, 4); a transparent pixel counts as nothing drawn.
	r[2][2] = 'o';
	r[4][3] = 'o';
	// Sheet pixel (12, 5) lies in the box that starts at (8, 1), so it is pixel (4, 4) of that
	// frame.
	r[5][12] = 'o';
	// This is pixel (0, 0) of the first frame. If transparent pixels counted, the area would start
	// at 0 instead of 1.
	r[1][1] = '_';
	const surface sheet = sheet_from(r);
	const frame_rows rows = {{rect(1, 1, 5, 5), rect(8, 1, 5, 5)}};
	// The frames are laid over each other: pixels (1, 1), (2, 3) and (4, 4) together span 1 to 4
	// both ways, a 4 by 4 area.
	EXPECT_EQ(drawn_area(sheet, rows), rect(1, 1, 4, 4));
	EXPECT_EQ(drawn_area(sheet, {{rect(8, 1, 5, 5)}}), rect(4, 4, 1, 1));
	// A width of 0 is how the result says that no pixel was drawn; key-coloured pixels do not
	// count.
	EXPECT_EQ(drawn_area(sheet_from(blank(14, 8)), rows).w(), 0) << "nothing drawn";

	struct object_case {
		const char* what;
		const char* object;
		const char* solid_area;
	};
	// Only an object without solidity of its own gets an area. The other three already say what is
	// solid, by an area, by masks or by their image, and the layout must not override that. The
	// attribute names first and last pixels, so rect(1, 1, 4, 4) is written "1,1,4,4".
	const std::vector<object_case> cases = {
	    {"an object with no solidity of its own", "", "1,1,4,4"},
	    {"an object-wide solid area", "solid_area=\"2,2,12,13\"\n", ""},
	    {"solid masks", "[solid]\nimage=\"x.png\"\narea=\"0,0,3,3\"\n[/solid]\n", ""},
	    {"its image for collisions", "use_image_for_collisions=\"yes\"\n", ""},
	};
	for (const object_case& c : cases) {
		const zml::node_ptr obj = zml::parse_zml(std::string("[object_type]\nid=\"bob\"\n") + c.object +
		                                         "[animation]\nid=\"walk\"\n[/animation]\n[/object_type]\n");
		const zml::node_ptr anim = obj->get_child("animation");
		// The call succeeds for every case, as the frame keys are written even where no solid area
		// is added.
		EXPECT_TRUE(lay_out_animation(anim, obj, sheet, rows)) << c.what;
		EXPECT_EQ(anim->attr("rect").str(), "1,1,5,5") << c.what;
		EXPECT_EQ(anim->attr("solid_area").str(), c.solid_area) << c.what;
		// A missing attribute and an empty one both read as empty text, so its presence is checked
		// separately: no empty solid_area may be left behind.
		EXPECT_EQ(anim->has_attr("solid_area"), *c.solid_area != 0) << c.what;
	}
	// Laid out again, the animation keeps the area it has; with nothing drawn there is none to give.
	const zml::node_ptr obj =
	    zml::parse_zml("[object_type]\n[animation]\nid=\"walk\"\n[/animation]\n[/object_type]\n");
	const zml::node_ptr anim = obj->get_child("animation");
	EXPECT_FALSE(write_solid_area(anim, obj, sheet_from(blank(14, 8)), rows));
	EXPECT_FALSE(anim->has_attr("solid_area"));
	// Only the second box is used, whose one drawn pixel is (4, 4); the area is a single pixel,
	// written as "4,4,4,4".
	EXPECT_TRUE(lay_out_animation(anim, obj, sheet, {{rect(8, 1, 5, 5)}}));
	EXPECT_EQ(anim->attr("solid_area").str(), "4,4,4,4");
	// Now both boxes are used, which would give "1,1,4,4" to an animation without an area. The
	// rect follows the new rows while the solid area stays.
	EXPECT_TRUE(lay_out_animation(anim, obj, sheet, rows));
	EXPECT_EQ(anim->attr("rect").str(), "1,1,5,5");
	EXPECT_EQ(anim->attr("solid_area").str(), "4,4,4,4");

	// Two animations on the sheet: the one laid out second, with no area, gets the one all their pictures
	// fill; the first keeps its own.
	const zml::node_ptr two = zml::parse_zml("[object_type]\n[animation]\nid=\"stand\"\n[/animation]\n"
	                                         "[animation]\nid=\"walk\"\n[/animation]\n[/object_type]\n");
	const std::vector<zml::node_ptr> anims = zml::get_children(two, "animation");
	EXPECT_TRUE(lay_out_animation(anims[0], two, sheet, {{rect(8, 1, 5, 5)}}));
	EXPECT_EQ(anims[0]->attr("solid_area").str(), "4,4,4,4");
	EXPECT_FALSE(anims[1]->has_attr("solid_area")) << "not laid out yet";
	EXPECT_TRUE(lay_out_animation(anims[1], two, sheet, {{rect(1, 1, 5, 5)}}));
	// The animation's own box draws just (1, 1) and (2, 3), which would give "1,1,2,3". The
	// picture of the animation laid out before it adds (4, 4) and widens the area to 4.
	EXPECT_EQ(anims[1]->attr("solid_area").str(), "1,1,4,4");
	EXPECT_EQ(anims[0]->attr("solid_area").str(), "4,4,4,4");

	// The areas a designer wrote stay as written, on the animation laid out and on the others.
	const zml::node_ptr written =
	    zml::parse_zml("[object_type]\n[animation]\nid=\"stand\"\nimage=\"s.png\"\nrect=\"8,1,5,5\"\n"
	                   "solid_area=\"0,0,2,2\"\n[/animation]\n[animation]\nid=\"walk\"\nimage=\"s.png\"\n"
	                   "solid_area=\"1,1,3,3\"\n[/animation]\n[/object_type]\n");
	const std::vector<zml::node_ptr> mine = zml::get_children(written, "animation");
	// The new rect is written all the same; only the solid area is left alone, although the
	// pictures would give another one.
	EXPECT_TRUE(lay_out_animation(mine[1], written, sheet, {{rect(1, 1, 5, 5)}}));
	EXPECT_EQ(mine[1]->attr("rect").str(), "1,1,5,5");
	EXPECT_EQ(mine[0]->attr("solid_area").str(), "0,0,2,2");
	EXPECT_EQ(mine[1]->attr("solid_area").str(), "1,1,3,3");
}

TEST(animation_rows, duration_and_reverse_read_as_the_dialog_shows_them)
{
	struct keys {
		const char* attributes;
		int duration;
		bool reverse;
	};
	// A missing or empty duration reads as 1, but text without a leading number reads as 0.
	// Leading spaces and trailing letters are passed over, so "  12x" is 12, and a negative number
	// is kept as it is. Reverse holds for exactly "yes" and "true": "Yes" and "1" do not count.
	const std::vector<keys> table = {
	    {"", 1, false},
	    {"duration=\"\"\nreverse=\"\"", 1, false},
	    {"duration=\"7\"\nreverse=\"yes\"", 7, true},
	    {"duration=\"  12x\"\nreverse=\"true\"", 12, true},
	    {"duration=\"fast\"\nreverse=\"1\"", 0, false},
	    {"duration=\"-3\"\nreverse=\"Yes\"", -3, false},
	    {"duration=\"0\"\nreverse=\"no\"", 0, false},
	};
	for (const keys& k : table) {
		const zml::node_ptr anim =
		    zml::parse_zml(std::string("[animation]\n") + k.attributes + "\n[/animation]\n");
		EXPECT_EQ(animation_duration(anim), k.duration) << k.attributes;
		EXPECT_EQ(animation_reverse(anim), k.reverse) << k.attributes;
	}
}

// The object's own node and the merged node the animation dialog edits, as a test plays the dialog.
struct object_image_dialog_state {
	zml::node_ptr own, merged;
	zml::node_ptr anim(const std::string& id) const
	{
		// The lookup goes to the merged node, since that is what the dialog edits; the object's
		// own node changes only through the write-back.
		return zml::find_child_with_attr(merged, "animation", "id", id);
	}
};

TEST(new_object, only_plain_names_are_accepted)
{
	// A name may start with a digit or consist of a single underscore or digit; there is no rule
	// for the first character alone.
	for (const char* good : {"bob", "Bob_2", "tree-stump", "_", "9"}) {
		EXPECT_TRUE(object_editor::is_valid_object_name(good)) << good;
	}
	// The name becomes part of a file path and of quoted markup, so slashes, dots, quotes,
	// brackets, backslashes and line ends are refused. So are letters outside ASCII: the ninth
	// name ends in a two-byte UTF-8 letter.
	for (const char* bad :
	     {"", "../bob", "bob/x", "a b", "bob\"", "bo]b", "x.y", "bob\n", "caf\xc3\xa9", "a\\b"}) {
		EXPECT_FALSE(object_editor::is_valid_object_name(bad)) << bad;
	}
}

// What the name prompt takes and what it tells of the rest: the bound is the longest name taken, not the
// first refused.
TEST(new_object, the_name_prompt_takes_names_up_to_the_bound_and_no_longer)
{
	test_support::scratch_cwd dir("quillby-object-editor-");
	dir.write("data/objects/enemies/ant.cfg", "[custom_object]\nid=\"ant\"\n[/custom_object]\n");
	// Cleared once the files are in place, so that lookups see this folder and not what an earlier
	// test left in the cache.
	custom_object_type::clear_cache();
	const std::string longest(object_editor::max_object_name_length, 'a');
	// The expected messages below spell out 128 and 129, so a changed bound stops the test here
	// instead of failing in each message.
	GTEST_ASSERT_EQ(longest.size(), 128u);
	const struct {
		std::string name;
		std::string refused;
	} cases[] = {
	    {"bob", ""},
	    {longest, ""},
	    {"b" + longest.substr(1), ""},
	    {longest + "a", "An object's name has at most 128 letters: this one has 129"},
	    {std::string(1000, 'x'), "An object's name has at most 128 letters: this one has 1000"},
	    {"a b", "Use only letters, digits, _ and -"},
	    {"ant", "An object named ant exists already"},
	};
	// An empty reason means that the name is accepted. The third name swaps its first letter and
	// is again exactly 128 long; the next is one letter over.
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(object_editor::why_name_is_refused(c.name), c.refused) << c.name.size() << " letters";
		// What the lookup writes to stderr is dropped, as only the returned reason matters. It
		// must be fetched in each round, because a second capture cannot start while one is open.
		testing::internal::GetCapturedStderr();
	}
	custom_object_type::clear_cache();
}

TEST(new_object, the_file_text_is_the_lines_a_developer_would_type)
{
	// The vars are not in alphabetical order here, but the expected text lists turns_at_cliffs
	// before walk_speed: the new file sorts them by name. Of the animations only the ids are taken
	// over; the duration of 20 stays with the prototype.
	const char* const walker = "[walker]\n[vars]\nwalk_speed=\"200\"\nturns_at_cliffs=\"1\"\n[/vars]\n"
	                           "[animation]\nid=\"stand\"\nduration=\"20\"\n[/animation]\n"
	                           "[animation]\nid=\"walk\"\n[/animation]\n[/walker]\n";
	// A prototype without a category lends its name as the category, as with "walker" and "plain".
	// In the last case speed is already offered by the flyer's own editor information, so height
	// alone is listed.
	const struct {
		const char* what;
		const char* name;
		const char* prototype_name;
		const char* image;
		const char* prototype;
		const char* text;
	} cases[] = {
	    {"animations and vars", "bob", "walker", "objects/beetle.png", walker,
	     "[object_type]\nid=\"bob\"\nprototype=\"walker\"\n\t[base:animation]\n\timage=\"objects/beetle.png\"\n"
	     "\t[/animation]\n\t[animation]\n\tid=\"stand\"\n\t[/animation]\n\t[animation]\n\tid=\"walk\"\n"
	     "\t[/animation]\n\t[editor_info]\n\tcategory=\"walker\"\n\t\t[var]\n\t\tname=\"turns_at_cliffs\"\n"
	     "\t\t[/var]\n\t\t[var]\n\t\tname=\"walk_speed\"\n\t\t[/var]\n\t[/editor_info]\n[/object_type]\n"},
	    // No animation to copy: the object gets the one every object falls back to, or it would not load.
	    {"nothing to copy", "x", "plain", "a.png", "[plain]\n[/plain]\n",
	     "[object_type]\nid=\"x\"\nprototype=\"plain\"\n\t[base:animation]\n\timage=\"a.png\"\n"
	     "\t[/animation]\n\t[animation]\n\tid=\"normal\"\n\taccel_y=\"80\"\n\t[/animation]\n\t[editor_info]\n"
	     "\tcategory=\"plain\"\n\t[/editor_info]\n[/object_type]\n"},
	    // The prototype's category, and only the vars its own editor information does not offer.
	    {"a prototype with a category", "y", "flyer", "a.png",
	     "[flyer]\n[vars]\nheight=\"3\"\nspeed=\"1\"\n[/vars]\n[editor_info]\ncategory=\"enemies\"\n"
	     "[var]\nname=\"speed\"\n[/var]\n[/editor_info]\n[/flyer]\n",
	     "[object_type]\nid=\"y\"\nprototype=\"flyer\"\n\t[base:animation]\n\timage=\"a.png\"\n"
	     "\t[/animation]\n\t[animation]\n\tid=\"normal\"\n\taccel_y=\"80\"\n\t[/animation]\n\t[editor_info]\n\tcategory=\"enemies\"\n\t\t[var]\n\t\tname=\"height\"\n"
	     "\t\t[/var]\n\t[/editor_info]\n[/object_type]\n"},
	};
	for (const auto& c : cases) {
		// The prototype is handed over as a parsed node, so these cases need no files on disk.
		const std::string text =
		    object_editor::new_object_text(c.name, c.prototype_name, c.image, zml::parse_zml(c.prototype));
		EXPECT_EQ(text, c.text) << c.what;
		// It reads back as an object with one base animation, the animations in order and the palette's
		// category.
		const zml::node_ptr node = zml::parse_zml(text);
		EXPECT_EQ(node->attr("id").str(), c.name) << c.what;
		// The base animation is kept apart from the ordinary children, so it is counted here and
		// does not turn up among the animations below.
		EXPECT_EQ(node->base_elements().size(), 1u) << c.what;
		ASSERT_TRUE(node->get_child("editor_info")) << c.what;
		EXPECT_FALSE(node->get_child("editor_info")->attr("category").str().empty()) << c.what;
		for (const zml::node_ptr& a : zml::get_children(node, "animation")) {
			// The animation blocks in the text name no image; parsing fills it in from the base
			// animation that precedes them.
			EXPECT_EQ(a->attr("image").str(), c.image) << c.what;
		}
	}
}

// "Ok" writes back into the object's own file what it holds itself. Each case is an object over the
// walker-like prototype below, what the dialog did to the merged node, and the animations the object's
// file then holds (as markup, the base's image left out as the writer leaves it out).
TEST(new_object, ok_writes_back_only_what_the_object_holds_itself)
{
	// Both animations have a duration here and the object sets none, so the merged node shows 20
	// and 6 while the object's own file must not gain them unasked.
	const char* const prototype = "[walker]\nmass=\"5\"\n[animation]\nid=\"stand\"\nduration=\"20\"\n"
	                              "[/animation]\n[animation]\nid=\"walk\"\nduration=\"6\"\n[/animation]\n"
	                              "[/walker]\n";
	// The object holds stand but not walk, which it has only through the prototype. The vars come
	// after the animation, so the test can tell where new animations are put.
	const char* const bob = "[object_type]\nid=\"bob\"\nprototype=\"walker\"\n[base:animation]\n"
	                        "image=\"b.png\"\n[/animation]\n[animation]\nid=\"stand\"\nrect=\"0,0,9,9\"\n"
	                        "[/animation]\n[vars]\nx=\"1\"\n[/vars]\n[/object_type]\n";
	typedef std::function<void(object_image_dialog_state&)> edit;
	// An edit to an inherited animation writes just the id and the changed key, as in "walk:
	// frames=4 id=walk". A renamed one is written with all its keys, duration=6 included, because
	// the prototype has no animation called run to supply them.
	const struct {
		const char* what;
		edit change;
		bool changed;
		std::vector<std::string> animations; // "id: key=value key=value", the keys in name order
	} cases[] = {
	    {"nothing", [](object_image_dialog_state&) {}, false, {"stand: id=stand image=b.png rect=0,0,9,9"}},
	    {"a key of its own animation",
	     [](object_image_dialog_state& d) { d.anim("stand")->set_attr("duration", zml::value("21")); }, true,
	     {"stand: duration=21 id=stand image=b.png rect=0,0,9,9"}},
	    {"a key of the prototype's animation",
	     [](object_image_dialog_state& d) { d.anim("walk")->set_attr("frames", zml::value("4")); }, true,
	     {"stand: id=stand image=b.png rect=0,0,9,9", "walk: frames=4 id=walk"}},
	    {"a key set to what it was", [](object_image_dialog_state& d) {
		     // Setting a key to the value it already had is no change: values are compared, not
		     // the act of setting them.
		     d.anim("walk")->set_attr("duration", zml::value("6"));
	     }, false, {"stand: id=stand image=b.png rect=0,0,9,9"}},
	    {"a rename", [](object_image_dialog_state& d) { d.anim("walk")->set_attr("id", zml::value("run")); },
	     true, {"stand: id=stand image=b.png rect=0,0,9,9", "run: duration=6 id=run"}},
	    {"a new animation", [](object_image_dialog_state& d) {
		     // A deep copy is needed, or the new id would rename stand itself. The copy comes from
		     // the merged node, so it carries the prototype's duration of 20 along with the
		     // object's image and rect.
		     const zml::node_ptr copy = zml::deep_copy(d.anim("stand"));
		     copy->set_attr("id", zml::value("jump"));
		     d.merged->add_child(copy);
	     }, true,
	     {"stand: id=stand image=b.png rect=0,0,9,9", "jump: duration=20 id=jump image=b.png rect=0,0,9,9"}},
	    {"its own animation deleted", [](object_image_dialog_state& d) { d.merged->erase_child(d.anim("stand")); },
	     true, {}},
	};
	for (const auto& c : cases) {
		test_support::scratch_cwd dir("quillby-object-editor-");
		dir.write("data/object_prototypes/walker.cfg", prototype);
		dir.write("data/objects/bob.cfg", bob);
		// Every case writes its files in a fresh folder, so types cached from the case before must
		// go before the prototype is merged.
		custom_object_type::clear_cache();
		object_image_dialog_state d;
		// The file is parsed twice, so that own and merged are separate trees and an edit to
		// merged cannot show up in own before the write-back.
		d.own = zml::parse_zml_from_file("data/objects/bob.cfg");
		d.merged = custom_object_type::merge_prototype(zml::parse_zml_from_file("data/objects/bob.cfg"));
		// It must be made before the edit: the nodes as they are now are what changed() compares
		// with later.
		const object_editor::animation_write_back back(d.own, d.merged);
		c.change(d);
		EXPECT_EQ(back.changed(), c.changed) << c.what;
		// This runs for the unchanged cases too, where it must leave the object's animations as
		// they were.
		back.write_back();
		std::vector<std::string> got;
		for (const zml::node_ptr& a : zml::get_children(d.own, "animation")) {
			std::string line = a->attr("id").str() + ":";
			// The id stands before the colon and again among the keys, which come in name order,
			// so the expected lines have the same shape.
			for (const auto& k : a->attributes()) {
				line += " " + k.first + "=" + k.second.str();
			}
			got.push_back(line);
		}
		EXPECT_EQ(got, c.animations) << c.what;
		// Never the prototype's keys over the object's own, and its other children stay where they were.
		EXPECT_FALSE(d.own->has_attr("mass")) << c.what;
		// An added animation has to go in before the vars and not at the end, and a deleted one
		// must not take them along.
		EXPECT_EQ(d.own->children().back()->name(), "vars") << c.what;
		// What it writes loads back with the prototype's timing where the object sets none.
		const zml::node_ptr again = custom_object_type::merge_prototype(zml::parse_zml(zml::output(d.own)));
		for (const zml::node_ptr& a : zml::get_children(again, "animation")) {
			// With stand unedited, its own block still has no duration, and the merge supplies the
			// prototype's 20. A block that hid the prototype's value would come out empty here.
			EXPECT_FALSE(a->attr("duration").str().empty()) << c.what << " " << a->attr("id").str();
		}
		custom_object_type::clear_cache();
	}
}

// Every value of a new object's file is written as the markup writer writes it, so that it reads back as
// it was given: quotes and backslashes escaped.
TEST(new_object, values_are_written_escaped_and_read_back_as_given)
{
	// Two layers of escaping: the four backslashes are two in the markup and one in the value, so
	// the id is st\and. The category is likewise a "b" with real quotes.
	const zml::node_ptr proto = zml::parse_zml("[walker]\n[animation]\nid=\"st\\\\and\"\n[/animation]\n"
	                                           "[editor_info]\ncategory=\"a \\\"b\\\"\"\n[/editor_info]\n[/walker]\n");
	// The second name holds a quote, a backslash and brackets. Within a quoted value the brackets
	// must not be taken for a tag.
	for (const std::string image : {"objects/c\\d.png", "L\"a\\b [c] d", "objects/plain.png"}) {
		SCOPED_TRACE(image);
		const std::string text = object_editor::new_object_text("bob", "walker", image, proto);
		const zml::node_ptr doc = zml::parse_zml(text);
		EXPECT_EQ(doc->get_child("animation")->attr("image").str(), image);
		EXPECT_EQ(doc->get_child("animation")->attr("id").str(), "st\\and");
		EXPECT_EQ(doc->get_child("editor_info")->attr("category").str(), "a \"b\"");
	}
	// A prototype's name is its file's: a quote or a backslash in it reads back as the file is named.
	for (const std::string prototype : {"wal\"ker", "wal\\ker", "a \"b\\\" c"}) {
		SCOPED_TRACE(prototype);
		const std::string text = object_editor::new_object_text("bob", prototype, "objects/plain.png", proto);
		zml::node_ptr doc;
		// A name that breaks the markup is reported together with the text it produced, and the
		// loop goes on with the next name instead of ending the test.
		try {
			doc = zml::parse_zml(text);
		} catch (const zml::parse_error& e) {
			ADD_FAILURE() << "the new object's file does not parse: " << e.message << "\n" << text;
			continue;
		}
		EXPECT_EQ(doc->attr("prototype").str(), prototype);
		EXPECT_EQ(doc->attr("id").str(), "bob");
	}
	// Reading back could also succeed with another spelling, so the written text itself is pinned:
	// the quote and the backslash each gain a backslash, the brackets none.
	EXPECT_NE(object_editor::new_object_text("bob", "walker", "L\"a\\b [c] d", proto)
	              .find("\timage=\"L\\\"a\\\\b [c] d\"\n"),
	          std::string::npos);
}

TEST(new_object, images_prototypes_and_existing_objects_are_found_by_exact_name)
{
	test_support::scratch_cwd dir("quillby-object-editor-");
	// The content is no picture, which shows that images are found by file name without being
	// loaded.
	dir.write("images/chars/hero.png", "x");
	dir.write("images/chars/deep/quote\".png", "x");
	dir.write("images/notes.txt", "x");
	dir.write("data/object_prototypes/walker.cfg", "[walker]\n[/walker]\n");
	dir.write("data/object_prototypes/notes.txt", "x");
	// A file with nothing before its extension would give a prototype with an empty name; it must
	// not be listed.
	dir.write("data/object_prototypes/.cfg", "x");
	dir.write("data/object_prototypes/flyer.cfg", "[flyer]\n[/flyer]\n");
	dir.write("data/objects/enemies/ant.cfg", "[custom_object]\nid=\"ant\"\n[/custom_object]\n");
	custom_object_type::clear_cache();

	// The bare file name is searched for in all folders below images, and the answer is the path
	// from there, as an image attribute spells it.
	EXPECT_EQ(object_editor::find_image("hero.png"), "chars/hero.png");
	// The name must match in full, extension and letter case included; an empty answer means not
	// found.
	EXPECT_EQ(object_editor::find_image("hero"), "");
	EXPECT_EQ(object_editor::find_image("Hero.png"), "");
	// The file is there, but it is not a png and so is not offered as an image.
	EXPECT_EQ(object_editor::find_image("notes.txt"), "");
	// Offered: the new object's file writes it escaped.
	EXPECT_EQ(object_editor::find_image("quote\".png"), "chars/deep/quote\".png");
	// The walker was written first but the flyer is listed first: names come sorted, without the
	// extension, and the .txt file is passed over.
	EXPECT_EQ(object_editor::prototype_names(), (std::vector<std::string>{"flyer", "walker"}));

	// The ant lies in a subfolder, so a name counts as taken wherever below data/objects its file
	// is.
	EXPECT_TRUE(object_editor::object_file_exists("ant"));
	EXPECT_FALSE(object_editor::object_file_exists("bob"));
	dir.write("data/objects/bob.cfg", "");
	// The file is empty and the cache was not cleared after it was written, yet the name now
	// counts as taken: the earlier "no" is not remembered, and the content does not matter.
	EXPECT_TRUE(object_editor::object_file_exists("bob"));
	EXPECT_EQ(object_editor::new_object_path("bob"), "data/objects/bob.cfg");
	// The files found here go away with the scratch folder, so the cache must not keep their paths
	// for later tests.
	custom_object_type::clear_cache();
}

} // namespace
