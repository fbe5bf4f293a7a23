// Tile definitions: cells, solidity masks, surface values, palettes, placed tiles and their quads.
#include "level/level_object.hpp"

#include "game/draw_tile.hpp"
#include "graphics/surface_palette.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using level_test::parse;

// Wraps the attributes and child elements in a [tile] element, parses it and builds a definition
// from it. Attributes are separated by line breaks, and children must end with one, since the
// closing tag follows them directly.
level_object_ptr make_def(const std::string& attrs, const std::string& children = "")
{
	return level_object_ptr(new level_object(parse("[tile]\n" + attrs + "\n" + children + "[/tile]\n")));
}

// The mask as 32 strings of '#' (solid) and '.'.
std::vector<std::string> mask_rows(const level_object& d)
{
	// Built through is_solid rather than from the stored mask, so a definition that holds no mask
	// gives 32 rows of dots.
	std::vector<std::string> rows;
	for (int y = 0; y < 32; ++y) {
		std::string row;
		for (int x = 0; x < 32; ++x) {
			row += d.is_solid(x, y) ? '#' : '.';
		}
		rows.push_back(row);
	}
	return rows;
}

// Asks for each of the 1024 pixels in turn, so the count lies between 0 and 1024 and pixels
// outside the tile never enter it.
int count_solid(const level_object& d)
{
	int n = 0;
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < 32; ++x) {
			n += d.is_solid(x, y);
		}
	}
	return n;
}

// dir_ is a member, so it is built before SetUp writes the sheets by their bare names and lives
// until the test body is done.
class level_object_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		level_test::ensure_texture_manager();
		// Each test writes its sheets under the same names; without this, a picture cached by an
		// earlier test could be served in place of the one just written.
		level_test::forget_images();
		// The widths matter more than the pictures: at 16 pixels a cell the sheets are 16, 32, 64
		// and 1 cells wide, and 40 is no multiple of 16.
		level_test::write_cell_sheet("s256.png", 256, 256);
		level_test::write_cell_sheet("s512x64.png", 512, 64);
		level_test::write_cell_sheet("s1024.png", 1024, 16);
		level_test::write_cell_sheet("s16.png", 16, 16);
		level_test::write_image("s40.png", 40, 40, [](int, int) { return 0xffffffffu; });
	}
	test_support::scratch_cwd dir_{"quillby-tiledefs-"};
};

// A plus entry is a decimal cell index taken as it is, with or without a sheet. Other entries are
// digits in a base that depends on the sheet: 16 for the 256 pixel one, so "1f" is 1*16+15 = 31,
// and 32 for the 512 and 1024 pixel ones, so there "1f" is 1*32+15 = 47. An empty list, or one of
// blanks alone, gives cell 0.
TEST_F(level_object_test, cells_from_plus_numbers_and_sheet_digits)
{
	const struct {
		const char* image;
		const char* tiles;
		std::vector<int> cells;
	} cases[] = {
	    {"s256.png", "", {0}},
	    {"s256.png", " | |", {0}},
	    {"s256.png", "+12|+13", {12, 13}},
	    {"", "+12|+13", {12, 13}},
	    {"s256.png", "a", {10}},
	    {"s256.png", "1f", {31}},
	    {"s256.png", "A|0b", {10, 11}},
	    {"s512x64.png", "10", {32}},
	    {"s1024.png", "10", {32}},
	    {"s1024.png", "1f", {47}},
	    // The number ends at the first character that is no digit of the base.
	    {"s256.png", "1g", {1}},
	    {"s256.png", "+7 | 2 ", {7, 2}},
	};
	for (const auto& c : cases) {
		const level_object_ptr d =
		    make_def(std::string("image=\"") + c.image + "\"\ntiles=\"" + c.tiles + "\"");
		EXPECT_EQ(d->tiles(), c.cells) << c.image << " " << c.tiles;
	}
}

TEST_F(level_object_test, a_sheet_not_a_multiple_of_16_refuses_row_and_column_cells)
{
	// 40 leaves 8 over when divided by 16, so row and column digits have no whole number of cells
	// to count by.
	EXPECT_THROW(make_def("image=\"s40.png\"\ntiles=\"01\""), tile_data_error);
	// Plus entries need no layout.
	EXPECT_EQ(make_def("image=\"s40.png\"\ntiles=\"+3\"")->tiles(), std::vector<int>{3});
	testing::internal::CaptureStderr();
	// If nothing were thrown the catch would be passed over silently; the expectation on standard
	// error after it would then fail, as nothing would have been printed.
	try {
		make_def("image=\"s40.png\"\ntiles=\"01\"");
	} catch (const tile_data_error& e) {
		EXPECT_EQ(std::string(e.what()), "width%16 == 0 (tile sheet 's40.png')");
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "DATA ERROR: width%16 == 0 (tile sheet 's40.png')\n");
}

// A solid_count of 0 means the count is not checked, not that the tile is empty. A diagonal holds
// 1+2+...+32 = 528 pixels, its own line included, and passthrough keeps one pixel per column,
// hence 32.
TEST_F(level_object_test, shapes_fill_their_pixels)
{
	const struct {
		const char* attrs;
		int solid_count;
		bool all_solid;
		std::vector<std::pair<int, int>> solid;
		std::vector<std::pair<int, int>> empty;
	} cases[] = {
	    {"solid=\"yes\"", 1024, true, {{0, 0}, {31, 31}}, {}},
	    {"solid=\"flat\"", 1024, false, {{0, 0}, {31, 31}}, {}},
	    {"solid=\"true\"", 0, false, {}, {{0, 0}}},
	    {"solid=\"yes\"\npassthrough=\"yes\"", 32, false, {{0, 0}, {31, 0}}, {{0, 1}}},
	    {"solid=\"diagonal, upward_diagonal\"", 1024, false, {{0, 31}, {31, 0}}, {}},
	    {"solid=\"diagonal\"", 528, false, {{0, 0}, {0, 31}, {5, 5}}, {{5, 4}, {31, 30}}},
	    {"solid=\"reverse_diagonal\"", 528, false, {{31, 0}, {0, 31}}, {{0, 30}}},
	    {"solid=\"upward_reverse_diagonal\"", 528, false, {{0, 0}, {0, 31}}, {{31, 31}}},
	    {"solid=\"quarter_diagonal_lower\"", 0, false, {{0, 16}, {31, 31}}, {{0, 15}, {31, 30}}},
	    {"solid=\"quarter_diagonal_upper\"", 0, false, {{0, 0}, {31, 15}}, {{31, 14}}},
	    // The reverse quarters fill from one row below their line.
	    {"solid=\"reverse_quarter_diagonal_lower\"",
	     0,
	     false,
	     {{2, 31}, {31, 17}},
	     {{0, 31}, {1, 31}, {31, 16}}},
	    {"solid=\"reverse_quarter_diagonal_upper\"", 0, false, {{0, 16}, {31, 1}}, {{0, 15}, {31, 0}}},
	    {"solid=\"diagonal\"\npassthrough=\"yes\"", 32, false, {{0, 0}, {7, 7}}, {{0, 1}}},
	    {"solid=\"reverse_quarter_diagonal_lower\"\npassthrough=\"yes\"",
	     32,
	     false,
	     {{0, 31}, {2, 30}},
	     {{2, 31}}},
	    {"solid=\"circle, flat\"", 1024, false, {{3, 3}}, {}},
	    {"solid=\"circle\"", 0, false, {}, {{3, 3}}},
	    {"", 0, false, {}, {{0, 0}, {31, 31}}},
	};
	for (const auto& c : cases) {
		const level_object_ptr d = make_def(c.attrs);
		if (c.solid_count > 0) {
			EXPECT_EQ(count_solid(*d), c.solid_count) << c.attrs;
		}
		// Filling all 1024 pixels is not enough: of these cases just the plain "yes" reports
		// all_solid, while "flat", or two diagonals that together cover the tile, do not.
		EXPECT_EQ(d->all_solid(), c.all_solid) << c.attrs;
		for (const auto& p : c.solid) {
			EXPECT_TRUE(d->is_solid(p.first, p.second)) << c.attrs << " at " << p.first << "," << p.second;
		}
		for (const auto& p : c.empty) {
			EXPECT_FALSE(d->is_solid(p.first, p.second)) << c.attrs << " at " << p.first << "," << p.second;
		}
	}
	// With nothing solid asked for, the mask is not even allocated; callers must not index it
	// without looking at its size.
	EXPECT_TRUE(make_def("")->solid().empty());
}

TEST_F(level_object_test, heights_and_rects_add_pixels)
{
	// Two heights split the 32 columns into halves of 16. A height h fills rows 32-h to 31, so 4
	// starts at row 28 and 8 at row 24.
	const level_object_ptr heights = make_def("solid_heights=\"4,8\"");
	const std::vector<std::string> rows = mask_rows(*heights);
	EXPECT_EQ(rows[23], std::string(32, '.'));
	EXPECT_EQ(rows[24], std::string(16, '.') + std::string(16, '#'));
	EXPECT_EQ(rows[27], std::string(16, '.') + std::string(16, '#'));
	EXPECT_EQ(rows[28], std::string(32, '#'));
	EXPECT_EQ(count_solid(*heights), 16 * 4 + 16 * 8);

	// Heights above the tile count as the whole column; 0 and below add nothing.
	const level_object_ptr tall = make_def("solid_heights=\"40,0,-3,32\"");
	// Four heights take 8 columns each: 40 is cut to 32 and fills columns 0 to 7, 0 and -3 leave
	// columns 8 to 23 empty, and 32 fills columns 24 to 31.
	EXPECT_EQ(count_solid(*tall), 8 * 32 + 8 * 32);
	EXPECT_TRUE(tall->is_solid(0, 0));
	EXPECT_FALSE(tall->is_solid(8, 31));
	EXPECT_FALSE(tall->is_solid(16, 31));
	EXPECT_TRUE(tall->is_solid(24, 0));

	// Columns 30 to 39 are asked for, and just 30 and 31 lie on the tile.
	const level_object_ptr clipped = make_def("", "[rect]\nx=30\ny=0\nw=10\nh=1\n[/rect]\n");
	EXPECT_EQ(count_solid(*clipped), 2);
	EXPECT_TRUE(clipped->is_solid(30, 0));
	EXPECT_TRUE(clipped->is_solid(31, 0));

	// The rect of negative width adds nothing and does not stop the next one, which covers columns
	// 1 to 2 and rows 2 to 4, 6 pixels.
	const level_object_ptr negative =
	    make_def("", "[rect]\nx=10\ny=10\nw=-5\nh=4\n[/rect]\n[rect]\nx=1\ny=2\nw=2\nh=3\n[/rect]\n");
	EXPECT_EQ(negative->solid().size(), 1024u);
	EXPECT_EQ(count_solid(*negative), 6);
	EXPECT_TRUE(negative->is_solid(2, 4));
	EXPECT_FALSE(negative->is_solid(3, 4));
}

// Heights and rects at the ends of int (and past them) take only the tile's pixels: the least int as a
// height once wrapped its start and wrote past the mask, and a rect as wide as int took that many steps.
TEST_F(level_object_test, heights_and_rects_at_the_ends_of_int_stay_on_the_tile)
{
	// The rect cases sit around the edge of the tile: -2147483647 + 2147483647 = 0 ends just
	// before pixel 0, while a start one higher ends at 1 and takes pixel 0,0 alone. A rect from
	// x=-10, y=30 covers the whole of rows 30 and 31.
	const struct {
		const char* attrs;
		const char* children;
		int solid;
	} cases[] = {
	    {"solid_heights=\"-2147483648,4\"", "", 16 * 4},
	    {"solid_heights=\"2147483647,-2147483647\"", "", 16 * 32},
	    {"solid_heights=\"99999999999999999999,-99999999999999999999\"", "", 16 * 32},
	    {"", "[rect]\nx=-2147483648\ny=-2147483648\nw=2147483647\nh=2147483647\n[/rect]\n", 0},
	    {"", "[rect]\nx=-2147483647\ny=0\nw=2147483647\nh=1\n[/rect]\n", 0},
	    {"", "[rect]\nx=-2147483647\ny=-2147483647\nw=2147483647\nh=2147483647\n[/rect]\n", 0},
	    {"", "[rect]\nx=-2147483646\ny=-2147483646\nw=2147483647\nh=2147483647\n[/rect]\n", 1},
	    {"", "[rect]\nx=-10\ny=30\nw=2147483647\nh=2147483647\n[/rect]\n", 2 * 32},
	    {"", "[rect]\nx=2147483647\ny=2147483647\nw=2147483647\nh=2147483647\n[/rect]\n", 0},
	    {"", "[rect]\nx=5\ny=5\nw=-2147483648\nh=2147483647\n[/rect]\n", 0},
	};
	for (const auto& c : cases) {
		const level_object_ptr d = make_def(c.attrs, c.children);
		// A height or rect that adds no pixel still gives a full mask of 1024 entries, unlike a
		// definition that has neither.
		EXPECT_EQ(d->solid().size(), 1024u) << c.attrs << c.children;
		EXPECT_EQ(count_solid(*d), c.solid) << c.attrs << c.children;
	}
	EXPECT_TRUE(make_def("", "[rect]\nx=-2147483646\ny=-2147483646\nw=2147483647\nh=2147483647\n[/rect]\n")
	                ->is_solid(0, 0));
}

TEST_F(level_object_test, solidity_outside_the_square_and_surface_values)
{
	const level_object_ptr d = make_def("solid=\"yes\"\nfriction=\"0\"\ndamage=\"3\"");
	// Pixels off the 32 by 32 square are answered with false even for a wholly solid tile, so a
	// caller may ask without checking the range.
	EXPECT_FALSE(d->is_solid(32, 0));
	EXPECT_FALSE(d->is_solid(-1, 5));
	EXPECT_FALSE(d->is_solid(0, 32));
	// A friction of "0" is a real value and stays 0; an absent traction, like the empty friction
	// further down, reads as 100.
	EXPECT_EQ(d->friction(), 0);
	EXPECT_EQ(d->traction(), 100);
	EXPECT_EQ(d->damage(), 3);
	const level_object_ptr plain = make_def("friction=\"\"\nflip=\"true\"\nopaque=\"no\"");
	EXPECT_EQ(plain->friction(), 100);
	EXPECT_TRUE(plain->flipped());
	EXPECT_FALSE(plain->is_opaque());
	EXPECT_EQ(plain->draw_area(), rect(0, 0, 16, 16));
	// The attribute names the last column and row, both included, so 0 to 7 is 8 wide and 0 to 15
	// is 16 high.
	EXPECT_EQ(make_def("draw_area=\"0,0,7,15\"")->draw_area(), rect(0, 0, 8, 16));
	// This stops the test on a null colour, before the next line reads through the pointer. Three
	// components get full alpha: 10, 20, 30 become 0a, 14, 1e and then ff.
	GTEST_ASSERT_NE(make_def("solid_color=\"10,20,30\"")->solid_color(), nullptr);
	EXPECT_EQ(make_def("solid_color=\"10,20,30\"")->solid_color()->rgba(), 0x0a141effu);
	EXPECT_EQ(make_def("")->solid_color(), nullptr);
}

TEST_F(level_object_test, palettes_apply_the_lowest_accepted_one)
{
	level_test::write_image("palette/p0.png", 2, 1, [](int x, int) { return x ? 0x000000ffu : 0x010101ffu; });
	std::vector<int> ids;
	for (int i = 0; i < 8; ++i) {
		ids.push_back(get_palette_id("p" + std::to_string(i)));
	}
	// The masks below shift by these ids, and "lowest" means lowest id, so p2 must come before p5.
	GTEST_ASSERT_EQ(ids[7] - ids[0], 7) << "palette ids are given in order of first request";
	const std::string names = "p" + std::to_string(2) + ",p" + std::to_string(5);
	const level_object_ptr d = make_def("image=\"s256.png\"\npalettes=\"" + names + "\"");
	std::vector<int> recognized;
	d->get_palettes_recognized(recognized);
	EXPECT_EQ(recognized, (std::vector<int>{ids[2], ids[5]}));
	const auto bit = [&](int k) { return std::uint32_t(1) << ids[k]; };

	// The definition accepts p2 and p5. Bit 7 is set in some masks to show that a palette it does
	// not accept is ignored: alone it leaves the plain sheet, and beside bit 5 it changes nothing.
	const struct {
		std::uint32_t mask;
		int palette; // the palette index k, or -1 for the plain sheet
	} cases[] = {{bit(5) | bit(7), 5}, {bit(2) | bit(5), 2}, {bit(7), -1}, {0, -1}, {bit(5), 5}};
	for (const auto& c : cases) {
		level_object::set_current_palette(c.mask);
		const graphics::texture expected =
		    c.palette < 0 ? graphics::texture::get("s256.png")
		                  : graphics::texture::get_palette_mapped("s256.png", ids[c.palette]);
		EXPECT_TRUE(d->texture().same_picture(expected)) << "mask " << c.mask;
		// Every accepted bit of the mask is reported, also when two are set and the texture shows
		// just the lower one.
		EXPECT_EQ(d->applied_palettes(), c.mask & (bit(2) | bit(5)));
	}

	// The same mask again does not fetch the texture again: with the path
	// cache emptied, a fetch would give a new picture.
	level_object::set_current_palette(0);
	// The loop ended on the mask of p5, so the call above was a change and this is the plain sheet
	// as freshly fetched.
	const graphics::texture before = d->texture();
	level_test::forget_images();
	level_object::set_current_palette(0);
	EXPECT_TRUE(d->texture().same_picture(before));
	// Going to p2 and back makes two real changes of mask; the second must fetch the plain sheet
	// again, and with the cache emptied that is a new picture.
	level_object::set_current_palette(bit(2));
	level_object::set_current_palette(0);
	EXPECT_FALSE(d->texture().same_picture(before)) << "a change of mask fetches the plain sheet anew";

	// A definition without palettes is left alone.
	const level_object_ptr plain = make_def("image=\"s256.png\"");
	level_object::set_current_palette(bit(2));
	EXPECT_EQ(plain->applied_palettes(), 0u);
	EXPECT_EQ(plain->palettes_recognized(), 0u);
}

// A scope replaces the one around it instead of adding to it, and its end brings the outer one
// back. Names are trimmed and empty entries skipped, so " p ,, " is p alone.
TEST_F(level_object_test, palette_scopes_nest_and_an_empty_attribute_keeps_the_scope)
{
	const int q = get_palette_id("q");
	const int p = get_palette_id("p");
	EXPECT_EQ(level_object::current_palettes(), 0u);
	{
		level_object::palette_scope outer("q");
		EXPECT_EQ(level_object::current_palettes(), std::uint32_t(1) << q);
		// An empty palettes attribute counts as none given, so the definition takes over the
		// palettes of the scope it is built in.
		EXPECT_EQ(make_def("palettes=\"\"")->palettes_recognized(), std::uint32_t(1) << q);
		{
			level_object::palette_scope inner(" p ,, ");
			EXPECT_EQ(level_object::current_palettes(), std::uint32_t(1) << p);
			{
				// An empty scope, unlike an empty attribute, does clear: definitions built inside
				// it accept no palette although two scopes are open around it.
				level_object::palette_scope none("");
				EXPECT_EQ(make_def("")->palettes_recognized(), 0u);
			}
		}
		EXPECT_EQ(level_object::current_palettes(), std::uint32_t(1) << q);
	}
	EXPECT_EQ(level_object::current_palettes(), 0u);
}

TEST_F(level_object_test, palette_ids_beyond_the_mask_are_left_out_with_a_line)
{
	// Uses up ids until one reaches 31, so that the next new name gets 32 or more, one past the
	// last bit of a 32-bit mask. How many turns it takes depends on the ids given before.
	for (int i = 0; get_palette_id("filler" + std::to_string(i)) < 31; ++i) {
	}
	testing::internal::CaptureStderr();
	// "late" must not be requested before this line, and the capture must already be running:
	// building the definition gives the name its id and prints the line looked for below.
	const level_object_ptr d = make_def("palettes=\"filler0,late\"");
	const std::string err = testing::internal::GetCapturedStderr();
	// The name that fits is still accepted; just the one beyond the mask is dropped. The shift
	// needs filler0's own id to be below 32.
	EXPECT_EQ(d->palettes_recognized(), std::uint32_t(1) << get_palette_id("filler0"));
	GTEST_ASSERT_GE(get_palette_id("late"), 32);
	EXPECT_NE(err.find("PALETTE 'late' HAS ID " + std::to_string(get_palette_id("late"))), std::string::npos)
	    << err;
}

TEST_F(level_object_test, a_destroyed_definition_leaves_the_palette_registry)
{
	const int p = get_palette_id("p");
	{
		const level_object_ptr d = make_def("image=\"s256.png\"\npalettes=\"p\"");
		level_object::set_current_palette(std::uint32_t(1) << p);
		// Shows that the definition was registered and reached by the mask; without this the call
		// after the block would prove nothing.
		EXPECT_EQ(d->applied_palettes(), std::uint32_t(1) << p);
	}
	// Would touch freed memory (and the sanitizers would say so) if it were still registered.
	level_object::set_current_palette(0);
}

TEST_F(level_object_test, a_definition_that_fails_leaves_no_trace_in_the_palette_registry)
{
	const int p = get_palette_id("p");
	{
		// The scope makes the definition one that accepts a palette, and the 40 pixel sheet then
		// makes its construction throw.
		level_object::palette_scope scope("p");
		EXPECT_THROW(make_def("image=\"s40.png\"\ntiles=\"01\""), tile_data_error);
	}
	// Would touch the failed definition's memory if it had been registered.
	level_object::set_current_palette(std::uint32_t(1) << p);
	// Setting the same mask twice can be skipped as no change, so p and then 0 are set: whatever
	// mask was current before, at least one of the two calls is a change.
	level_object::set_current_palette(0);
}

TEST_F(level_object_test, variations_are_chosen_by_position)
{
	const level_object_ptr d = make_def("image=\"s256.png\"\ntiles=\"+1|+2|+3\"");
	// Recovers the chosen cell from the left edge of the quad: cell 2 starts at u = 32.1/256,
	// which gives 2.006 and is cut to 2. This works for cells 0 to 15, the first row of the sheet.
	const auto cell_at = [&](int x, int y) {
		level_tile t;
		t.x = x;
		t.y = y;
		t.object = d;
		tile_corner corners[4];
		EXPECT_EQ(level_object::queue_draw(corners, t), 4);
		// Cell n of a 16-cell-wide sheet starts at u = (16 (n mod 16) + 0.1) / 256.
		return int(corners[0].u * 256 / 16);
	};
	// The hash is a sum of one part for the column and one for the row. Positions count in whole
	// tiles: x from 0 to 31 is column 0, -1 is cut toward zero to column 0 too, and -32 is column
	// -1, which wraps round to 255.
	EXPECT_EQ(level_object::variation_hash(0, 0), 31 + 91);
	EXPECT_EQ(level_object::variation_hash(64, 32), 62 + 80);
	EXPECT_EQ(level_object::variation_hash(31, 0), level_object::variation_hash(0, 0));
	EXPECT_EQ(level_object::variation_hash(-1, 0), level_object::variation_hash(0, 0));
	EXPECT_EQ(level_object::variation_hash(-32, 0), level_object::variation_hash(255 * 32, 0));
	// The hash modulo the number of variations picks the entry: 122 % 3 = 2 gives the third, cell
	// 3, while 153 and 120 both leave 0 and give cell 1.
	EXPECT_EQ(cell_at(0, 0), 1 + (31 + 91) % 3);
	EXPECT_EQ(cell_at(64, 0), 1 + (62 + 91) % 3);
	EXPECT_EQ(cell_at(32, 0), 1 + (29 + 91) % 3);
	const level_object_ptr one = make_def("image=\"s256.png\"\ntiles=\"+9\"");
	level_tile t;
	t.object = one;
	// With a single variation each hash leaves 0, so the cell is the same at all ten positions.
	for (int x = 0; x < 320; x += 32) {
		t.x = x;
		tile_corner corners[4];
		GTEST_ASSERT_EQ(level_object::queue_draw(corners, t), 4);
		EXPECT_EQ(int(corners[0].u * 256 / 16), 9);
	}
}

TEST_F(level_object_test, placed_tile_facing_and_solidity)
{
	// The draw area is 8 of the cell's 16 columns and is drawn at twice its size, 16 pixels wide.
	// The rect makes column 0 of the mask the one solid column, so mirroring shows in both picture
	// and mask.
	const level_object_ptr d =
	    make_def("image=\"s256.png\"\ndraw_area=\"0,0,7,15\"", "[rect]\nx=0\ny=0\nw=1\nh=32\n[/rect]\n");
	level_tile t;
	t.x = 64;
	t.y = 32;
	t.object = d;
	tile_corner corners[4];
	t.face_right = true;
	GTEST_ASSERT_EQ(level_object::queue_draw(corners, t), 4);
	// Facing right moves the narrow picture to the other side of the tile: it starts at 32 - 16 =
	// 16 and ends at the tile's right edge.
	EXPECT_EQ(corners[0].x, 64 + 16);
	EXPECT_EQ(corners[3].x, 64 + 32);
	EXPECT_GT(corners[0].u, corners[2].u) << "mirrored: u swapped";
	// is_solid of a placed tile takes level positions: 64,40 less the tile's 64,32 is pixel 0,8 of
	// the mask.
	EXPECT_TRUE(t.is_solid(64, 40)) << "facing right reads the mask as it is";
	EXPECT_FALSE(t.is_solid(95, 40));
	t.face_right = false;
	GTEST_ASSERT_EQ(level_object::queue_draw(corners, t), 4);
	EXPECT_EQ(corners[0].x, 64);
	EXPECT_EQ(corners[3].x, 64 + 16);
	EXPECT_TRUE(t.is_solid(95, 40))
	    << "facing left reads the mask mirrored: column 31 is the mask's column 0";
	EXPECT_FALSE(t.is_solid(64, 40));
	// The tile covers x from 64 to 95 and y from 32 to 63, so these two are the first positions
	// past its right and lower edges.
	EXPECT_FALSE(t.is_solid(96, 40));
	EXPECT_FALSE(t.is_solid(95, 64));
}

TEST_F(level_object_test, tiles_read_from_nodes_by_id)
{
	const level_object_ptr d = make_def("id=\"brick\"\nimage=\"s256.png\"");
	level_object::register_by_id(d);
	// A second definition of a known id is dropped without an error, and one without an id is not
	// registered at all, so just one entry is left.
	level_object::register_by_id(make_def("id=\"brick\"\nimage=\"s16.png\""));
	level_object::register_by_id(make_def("image=\"s16.png\""));
	GTEST_ASSERT_EQ(level_object::all().size(), 1u);
	EXPECT_EQ(level_object::all()[0], d) << "the first definition of an id stays";

	// Numbers are read as far as their digits go, so "12abc" is 12 and "z" is 0. An id that is not
	// registered gives a tile without an object instead of an error, so whoever builds tiles has
	// to check for that.
	const struct {
		const char* node;
		int x, y, zorder;
		bool has_object, face_right;
	} cases[] = {
	    {"x=\"64\"\ny=\"-32\"\nzorder=\"7\"\ntile=\"brick\"\nface_right=\"yes\"", 64, -32, 7, true, true},
	    {"x=\"12abc\"\ntile=\"brick\"\nface_right=\"true\"", 12, 0, 0, true, true},
	    {"tile=\"stone\"\nface_right=\"no\"", 0, 0, 0, false, false},
	    {"x=\"z\"\ntile=\"brick\"", 0, 0, 0, true, false},
	};
	for (const auto& c : cases) {
		const level_tile t =
		    level_object::build_tile(parse(std::string("[tile]\n") + c.node + "\n[/tile]\n"));
		EXPECT_EQ(t.x, c.x) << c.node;
		EXPECT_EQ(t.y, c.y) << c.node;
		EXPECT_EQ(t.zorder, c.zorder) << c.node;
		EXPECT_EQ(bool(t.object), c.has_object) << c.node;
		EXPECT_EQ(t.face_right, c.face_right) << c.node;
		EXPECT_EQ(t.layer_from, 0);
		EXPECT_FALSE(t.draw_flag);
	}
}

} // namespace
