// Multi-tile patterns from markup: the regex pool, the grid and its labels, ranges, alternatives, check
// order, faults.
#include "level/multi_tile_pattern.hpp"

#include "level/tile_map.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using level_test::parse;

// The body supplies the attributes first and then the child nodes, as they would stand inside the
// element.
multi_tile_pattern make_pattern(const std::string& body)
{
	return multi_tile_pattern(parse("[multi_tile_pattern]\n" + body + "\n[/multi_tile_pattern]\n"));
}

// Only tile_data_error is turned into text; a boost::regex_error passes through. The fallback text
// makes a case that raises nothing fail its comparison.
std::string error_of(const std::string& body)
{
	try {
		make_pattern(body);
	} catch (const tile_data_error& e) {
		return e.what();
	}
	return "(no error)";
}

class multi_tile_pattern_test : public ::testing::Test
{
  protected:
	// The fixture is built anew for each test and dir_ exists before SetUp runs, so the sheet has
	// to be written every time.
	void SetUp() override
	{
		level_test::ensure_texture_manager();
		level_test::forget_images();
		level_test::write_cell_sheet("sheet.png", 256, 256);
	}
	test_support::scratch_cwd dir_{"quillby-mtp-"};
};

TEST_F(multi_tile_pattern_test, the_pool_gives_one_handle_per_text)
{
	EXPECT_EQ(get_regex_from_pool("ab|ac"), get_regex_from_pool("ab|ac"));
	// These two texts accept the same empty code, yet their handles differ: the pool goes by the
	// text and not by what it matches.
	EXPECT_NE(get_regex_from_pool(""), get_regex_from_pool("^$"));
	EXPECT_NE(get_regex_from_pool("ab"), get_regex_from_pool("!ab"));
	// The whole code must match, so "b" fails on "ab". A leading "!" reverses the result of the
	// rest: "!ab" accepts the empty code and "ac", and "!.*" accepts nothing. "[^g]" still needs
	// one character and fails on an empty code, where "!g" succeeds.
	const struct {
		const char* text;
		const char* code;
		bool matches;
	} cases[] = {
	    {"", "", true},       {"", "a", false},    {"^$", "", true},     {"ab", "ab", true},
	    {"ab", "abc", false}, {"b", "ab", false},  {"!ab", "ab", false}, {"!ab", "", true},
	    {"!ab", "ac", true},  {".*", "", true},    {"a.", "ab", true},   {"(ab|ac)", "ac", true},
	    {"!.*", "x", false},  {"[^g]", "", false}, {"!g", "", true},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(get_regex_from_pool(c.text).matches(c.code), c.matches)
		    << c.text << " on '" << c.code << "'";
		// The tile map's own check must agree with the handle; note that it takes the code first.
		EXPECT_EQ(tile_map::tile_code_matches(c.code, get_regex_from_pool(c.text)), c.matches) << c.text;
	}
	EXPECT_THROW(get_regex_from_pool("(ab"), boost::regex_error);
	EXPECT_THROW(get_regex_from_pool("(ab"), boost::regex_error) << "a bad text fails again on every request";
}

TEST_F(multi_tile_pattern_test, the_grid_its_labels_and_its_tiles)
{
	// Line breaks separate rows, commas separate cells, and arrows separate a cell's regex from
	// its labels. Blanks and the carriage return around the parts are dropped. The last cell has
	// regex "ab" and the labels x, an empty one, and y.
	const multi_tile_pattern p = make_pattern("id=\"door\"\n"
	                                          "pattern=\"a , b\n -> x, ab -> x -> -> y \r\"\n"
	                                          "[x]\nimage=\"sheet.png\"\ntiles=\"+1\"\n[/x]\n"
	                                          "[y]\nimage=\"sheet.png\"\ntiles=\"+2\"\nzorder=\"7\"\n[/y]\n");
	EXPECT_EQ(p.id(), "door");
	EXPECT_EQ(p.width(), 2);
	EXPECT_EQ(p.height(), 2);
	EXPECT_EQ(p.chance(), 100);
	EXPECT_EQ(p.tile_at(0, 0).re, get_regex_from_pool("a"));
	EXPECT_EQ(p.tile_at(1, 0).re, get_regex_from_pool("b"));
	EXPECT_TRUE(p.tile_at(0, 0).tiles.empty());
	// With nothing before the arrow the regex is the empty text, which matches only an empty code.
	EXPECT_EQ(p.tile_at(0, 1).re, get_regex_from_pool(""));
	GTEST_ASSERT_EQ(p.tile_at(0, 1).tiles.size(), 1u);
	EXPECT_EQ(p.tile_at(0, 1).tiles[0].tile->tiles(), std::vector<int>{1});
	EXPECT_EQ(p.tile_at(0, 1).tiles[0].zorder, layer_zorder);
	const multi_tile_pattern::pattern_cell& c = p.tile_at(1, 1);
	EXPECT_EQ(c.re, get_regex_from_pool("ab"));
	GTEST_ASSERT_EQ(c.tiles.size(), 3u) << "labels x, \"\" and y";
	// Pointers are compared here: both cells labelled x share one definition instead of each
	// building its own.
	EXPECT_EQ(c.tiles[0].tile, p.tile_at(0, 1).tiles[0].tile) << "one definition per name";
	// An empty label keeps its place in the list with a null tile, so code that walks the tiles
	// has to expect null.
	EXPECT_FALSE(c.tiles[1].tile) << "the empty label names no definition";
	EXPECT_EQ(c.tiles[2].tile->tiles(), std::vector<int>{2});
	EXPECT_EQ(c.tiles[2].zorder, 7);

	// Without a pattern the grid is still one cell, with an empty regex and no tiles, not a grid
	// of size zero.
	const multi_tile_pattern empty = make_pattern("");
	EXPECT_EQ(empty.width(), 1);
	EXPECT_EQ(empty.height(), 1);
	EXPECT_EQ(empty.tile_at(0, 0).re, get_regex_from_pool(""));
	EXPECT_TRUE(empty.tile_at(0, 0).tiles.empty());

	// An empty chance counts as not given and yields 100, while text without a number yields 0.
	// Leading blanks and trailing letters are ignored, and a negative value is kept without
	// clamping.
	const struct {
		const char* chance;
		int value;
	} chances[] = {{"", 100}, {"letters", 0}, {" 42x", 42}, {"-3", -3}};
	for (const auto& ch : chances) {
		EXPECT_EQ(make_pattern(std::string("chance=\"") + ch.chance + "\"").chance(), ch.value) << ch.chance;
	}
}

TEST_F(multi_tile_pattern_test, check_order_puts_long_runs_first)
{
	const multi_tile_pattern row = make_pattern("pattern=\"a,a,a,a,a\"");
	std::vector<int> runs;
	for (const auto& c : row.check_order()) {
		runs.push_back(c.run_length);
	}
	// A run length counts the equal cells just before a cell in its row, so the last of five has 4
	// and the first has 0.
	EXPECT_EQ(runs, (std::vector<int>{4, 3, 2, 1, 0})) << "one handle: the longest runs first";
	EXPECT_EQ(row.check_order()[0].x, 4);

	const multi_tile_pattern with_empty = make_pattern("pattern=\",,,b\"");
	GTEST_ASSERT_EQ(with_empty.check_order().size(), 4u);
	// The b goes first although three equal empty cells stand before it: a non-empty regex
	// outranks a run of empty ones.
	EXPECT_EQ(with_empty.check_order()[0].x, 3) << "the first non-empty cell comes first";

	const multi_tile_pattern all_empty = make_pattern("pattern=\",\n,\"");
	// Empty cells are moved back but not left out, so all four are still checked.
	EXPECT_EQ(all_empty.check_order().size(), 4u);

	// Two cells end a run of a: (1, 0) and (2, 1). The second check must still use another regex,
	// so the order does not spend its first two checks on the same one.
	const multi_tile_pattern mixed = make_pattern("pattern=\"a,a,b\nc,a,a\"");
	GTEST_ASSERT_EQ(mixed.check_order().size(), 6u);
	const multi_tile_pattern::cell_check& first = mixed.check_order()[0];
	EXPECT_EQ(first.run_length, 1);
	const regex_handle h0 = mixed.tile_at(first.x, first.y).re;
	const regex_handle h1 = mixed.tile_at(mixed.check_order()[1].x, mixed.check_order()[1].y).re;
	EXPECT_NE(h0, h1);
}

TEST_F(multi_tile_pattern_test, ranges_generate_definitions_by_code)
{
	const multi_tile_pattern p =
	    make_pattern("id=\"wall\"\npattern=\"->a,->b,->c\n->d,->e,->f\"\n"
	                 "[range]\nfrom=\"a\"\nto=\"f\"\ntiles=\"08\"\nimage=\"sheet.png\"\n"
	                 "solid=\"yes\"\n[/range]\n"
	                 "[e]\nfriction=\"7\"\n[/e]\n");
	// The range's start is read as hexadecimal. One column adds 1 and one row adds 0x10, so f at
	// (2, 1) gets 0x08 + 0x10 + 2 = 0x1a.
	const int expected[2][3] = {{0x08, 0x09, 0x0a}, {0x18, 0x19, 0x1a}};
	for (int y = 0; y < 2; ++y) {
		for (int x = 0; x < 3; ++x) {
			const auto& tiles = p.tile_at(x, y).tiles;
			// Without a zorder the range supplies the definition for the label itself, so there is
			// still one tile per cell.
			GTEST_ASSERT_EQ(tiles.size(), 1u);
			ASSERT_TRUE(tiles[0].tile) << x << "," << y;
			EXPECT_EQ(tiles[0].tile->tiles(), std::vector<int>{expected[y][x]}) << x << "," << y;
			EXPECT_TRUE(tiles[0].tile->all_solid());
			EXPECT_EQ(tiles[0].zorder, layer_zorder);
		}
	}
	// The [e] child gives no image or tiles of its own; it takes those from the range, and the
	// loop above has already found its tile to be 0x19.
	EXPECT_EQ(p.tile_at(1, 1).tiles[0].tile->friction(), 7) << "a written child refines the generated node";
}

TEST_F(multi_tile_pattern_test, a_range_with_a_zorder_adds_a_second_tile)
{
	const multi_tile_pattern p =
	    make_pattern("pattern=\"->door,->knob\"\n"
	                 "[door]\nimage=\"sheet.png\"\ntiles=\"+5\"\n[/door]\n"
	                 "[range]\nfrom=\"door\"\nto=\"knob\"\ntiles=\"10\"\nzorder=\"5\"\n"
	                 "image=\"sheet.png\"\n[/range]\n");
	const auto& door = p.tile_at(0, 0).tiles;
	// With a zorder the range leaves the label's own definition alone and appends its tile after
	// it, so door keeps 5 at the layer's zorder and gains 0x10 at 5.
	GTEST_ASSERT_EQ(door.size(), 2u);
	EXPECT_EQ(door[0].tile->tiles(), std::vector<int>{5});
	EXPECT_EQ(door[0].zorder, layer_zorder);
	EXPECT_EQ(door[1].tile->tiles(), std::vector<int>{0x10});
	EXPECT_EQ(door[1].zorder, 5);
	const auto& knob = p.tile_at(1, 0).tiles;
	GTEST_ASSERT_EQ(knob.size(), 2u);
	// The label's entry stays first even when it is null, and the generated tile is second here
	// too.
	EXPECT_FALSE(knob[0].tile) << "no definition is named knob";
	EXPECT_EQ(knob[1].tile->tiles(), std::vector<int>{0x11});
}

TEST_F(multi_tile_pattern_test, alternatives_inherit_attributes_only)
{
	const multi_tile_pattern p =
	    make_pattern("id=\"tree\"\nchance=\"50\"\npattern=\"->top\nT->trunk\"\n"
	                 "[range]\nfrom=\"top\"\nto=\"trunk\"\ntiles=\"20\"\nimage=\"sheet.png\"\n[/range]\n"
	                 "[alternative]\n[trunk]\nimage=\"sheet.png\"\ntiles=\"+99\"\n[/trunk]\n[/alternative]\n"
	                 "[alternative]\nchance=\"3\"\n[/alternative]\n");
	GTEST_ASSERT_EQ(p.alternatives().size(), 2u);
	const multi_tile_pattern& a = *p.alternatives()[0];
	EXPECT_EQ(a.id(), "tree");
	EXPECT_EQ(a.chance(), 50);
	EXPECT_EQ(a.height(), 2);
	// The alternative takes id, chance and pattern from its parent, so the label top is there, but
	// child nodes are not passed down and nothing defines it.
	EXPECT_FALSE(a.tile_at(0, 0).tiles[0].tile) << "no range in the alternative";
	// The "+99" form is decimal, unlike a range's start. The parent's own trunk is untouched and
	// keeps 0x30 from its range.
	EXPECT_EQ(a.tile_at(0, 1).tiles[0].tile->tiles(), std::vector<int>{99});
	EXPECT_EQ(p.alternatives()[1]->chance(), 3);
	EXPECT_EQ(p.tile_at(0, 1).tiles[0].tile->tiles(), std::vector<int>{0x30});

	for (unsigned n = 0; n < 9; ++n) {
		// The number is reduced modulo the alternatives plus one, and the last remainder means the
		// pattern itself: with two alternatives, 4 gives the second and 5 gives p.
		const multi_tile_pattern* expected = n % 3 == 2 ? &p : p.alternatives()[n % 3].get();
		EXPECT_EQ(&p.choose_random_alternative(n), expected) << n;
	}
	const multi_tile_pattern lone = make_pattern("pattern=\"a\"");
	// With no alternatives the modulus is 1, so 7 gives 0 and the pattern chooses itself.
	EXPECT_EQ(&lone.choose_random_alternative(7), &lone);
}

TEST_F(multi_tile_pattern_test, every_fault_has_its_message)
{
	const std::string img = "image=\"sheet.png\"\n";
	// A range needs its end after its start, so x to x is refused like y to x. A label used as a
	// corner must be in exactly one cell. In the case with two ranges, x is also written as a
	// child; the wall pattern above shows that one range over a written child is accepted.
	const struct {
		std::string body;
		std::string message;
	} cases[] = {
	    {"pattern=\"a,b\nc\"", "Inconsistent multi_tile_pattern size in pattern a,b\nc"},
	    {"pattern=\"a,b\n\nc,d\"", "Inconsistent multi_tile_pattern size in pattern a,b\n\nc,d"},
	    {"id=\"m\"\npattern=\"->x\"\n[range]\nto=\"x\"\n[/range]\n",
	     "MTP m DOES NOT HAVE from SPECIFIED IN RANGE: "},
	    {"id=\"m\"\npattern=\"->x\"\n[range]\nfrom=\"x\"\n[/range]\n",
	     "MTP m DOES NOT HAVE to SPECIFIED IN RANGE"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[range]\nfrom=\"x\"\nto=\"y\"\ntiles=\"123\"\n[/range]\n",
	     "In range for MTP m the tiles attribute is not in the correct format"},
	    {"id=\"m\"\npattern=\"->x,->x->y\"\n[range]\nfrom=\"x\"\nto=\"y\"\ntiles=\"00\"\n[/range]\n",
	     "In multi_tile_pattern range specification for m the cell x is ambiguous since it appears multiple "
	     "times"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[range]\nfrom=\"q\"\nto=\"y\"\ntiles=\"00\"\n[/range]\n",
	     "In multi_tile_pattern range specification for m the cell 'q' was not found"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[range]\nfrom=\"x\"\nto=\"q\"\ntiles=\"00\"\n[/range]\n",
	     "In multi_tile_pattern range specification for m the cell q was not found"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[range]\nfrom=\"y\"\nto=\"x\"\ntiles=\"00\"\n[/range]\n",
	     "In multi_tile_pattern range specification for m the cell x comes before the cell y"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[range]\nfrom=\"x\"\nto=\"x\"\ntiles=\"00\"\n[/range]\n",
	     "In multi_tile_pattern range specification for m the cell x comes before the cell x"},
	    {"id=\"m\"\npattern=\"->x,->y\"\n[x]\n" + img +
	         "[/x]\n[range]\nfrom=\"x\"\nto=\"y\"\ntiles=\"00\"\n" + img +
	         "[/range]\n[range]\nfrom=\"x\"\nto=\"y\"\ntiles=\"10\"\n" + img + "[/range]\n",
	     "IN CALCULATING RANGE FOR MTP m TILE x APPEARS MULTIPLE TIMES"},
	    {"pattern=\"->x\"\n[x]\ntiles=\"+1\"\n[/x]\n", "object node has no image\n"},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		const std::string message = error_of(c.body);
		const std::string err = testing::internal::GetCapturedStderr();
		// Only the beginning is compared, since a message may go on with further detail after the
		// expected text.
		EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.body;
		EXPECT_EQ(err.find("DATA ERROR: " + c.message), 0u) << err;
		// Faults in the data must be reported as data errors and not as failed assertions.
		EXPECT_EQ(err.find("ASSERTION"), std::string::npos) << err;
	}
	// A bad regex is not turned into a tile_data_error, so this case stands outside the table and
	// calls make_pattern directly.
	EXPECT_THROW(make_pattern("pattern=\"(a\""), boost::regex_error);
}

} // namespace
