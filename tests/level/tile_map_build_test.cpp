// Matching tile patterns at cells, applying multi-tile patterns and building a layer's placed tiles.
#include "level/tile_map.hpp"

#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using level_test::describe;
using level_test::make_layer;

// A tile pattern whose tile definition has this id.
std::string pattern(const std::string& id, const std::string& cells, const std::string& extra = "")
{
	// The extra text stands after the attributes and before the closing tag, so it can add further
	// attributes, such as a filter, or child nodes, such as variations. The image is the sheet
	// that the fixture's SetUp() writes.
	return "[tile_pattern]\nid=\"" + id + "\"\nimage=\"sheet.png\"\ntiles=\"+1\"\npattern=\"" + cells +
	       "\"\n" + extra + "\n[/tile_pattern]\n";
}

// Builds layers from pattern text and keeps the last layer and its tiles for closer checks. The
// directory is declared first, so it exists before SetUp() writes the sheet into it and outlives
// the layer and the tiles.
class tile_map_build_test : public ::testing::Test
{
  protected:
	void SetUp() override { level_test::write_cell_sheet("sheet.png", 64, 64); }

	// Loads the file's patterns (listed under the codes a to e) and builds the layer.
	std::vector<std::string> build(const std::string& file, const std::string& layer, const rect* r = nullptr)
	{
		// Emptied so that a second build within one test reports its own tiles alone.
		tiles_.clear();
		dir_.write_tile_file("t.cfg", file);
		// Five codes name the same file, so a layer using any of them leads to its patterns. The
		// index is reset before the layer is made, which keeps patterns of an earlier build out of
		// this one.
		dir_.set_index("a=\"t.cfg\"\nb=\"t.cfg\"\nc=\"t.cfg\"\nd=\"t.cfg\"\ne=\"t.cfg\"");
		layer_.reset(new tile_map(make_layer("unique_tiles=\"a\"\n" + layer)));
		layer_->build_tiles(tiles_, r);
		return describe(tiles_);
	}

	level_test::tile_dir dir_;
	std::unique_ptr<tile_map> layer_;
	std::vector<level_tile> tiles_;
};

TEST_F(tile_map_build_test, position_hash)
{
	// The hash is a sum of one table entry per argument: 241 for four zeros. Arguments wrap at
	// 256, so -1 reads the same entry as 255 and 263 the same as 7.
	EXPECT_EQ(tile_map::position_hash(0, 0, 0, 0), 31 + 91 + 91 + 28);
	EXPECT_EQ(tile_map::position_hash(-1, 0, 0, 0), tile_map::position_hash(255, 0, 0, 0));
	EXPECT_NE(tile_map::position_hash(-1, 0, 0, 0), tile_map::position_hash(0, 0, 0, 0));
	EXPECT_EQ(tile_map::position_hash(1, 2, 3, 4), 29 + 42 + 50 + 31);
	EXPECT_EQ(tile_map::position_hash(256 + 7, 0, 0, 0), tile_map::position_hash(7, 0, 0, 0));
	for (int i = 0; i < 256; ++i) {
		const int h = tile_map::position_hash(i, i, i, i);
		EXPECT_GE(h, 0);
		EXPECT_LE(h, 396);
		// If x and y add independent terms, the hash of both equals the two separate hashes less
		// the all-zero hash that was counted twice.
		EXPECT_EQ(tile_map::position_hash(i, 255 - i, 0, 0), tile_map::position_hash(i, 0, 0, 0) +
		                                                         tile_map::position_hash(0, 255 - i, 0, 0) -
		                                                         tile_map::position_hash(0, 0, 0, 0))
		    << "each argument picks from its own row";
	}
}

TEST_F(tile_map_build_test, border_cells_match_but_diagonal_only_neighbours_do_not)
{
	// The second pattern wants an empty centre and accepts anything around it. It is placed on the
	// four cells that share a side with the lone a, but not at (-32,-32) or the other corners,
	// although their cells would match too.
	const std::string file = pattern("block", "a") + pattern("around", ".*,.*,.*,.*,,.*,.*,.*,.*");
	EXPECT_EQ(build(file, "tiles=\"a\""),
	          (std::vector<std::string>{"-32,0,0,around,L", "0,-32,0,around,L", "0,0,0,block,L",
	                                    "0,32,0,around,L", "32,0,0,around,L"}));
	// A layer without rows builds nothing.
	EXPECT_TRUE(build(file, "").empty());
}

TEST_F(tile_map_build_test, neighbourhoods_of_9_12_and_25_cells)
{
	// The cell list is read row by row, and its length gives the shape: 9 is 3 by 3, 12 is 3 wide
	// and 4 high unless a width is given, 25 is 5 by 5. With width 4 the centre is the third cell
	// of the second row, so "a,b" there means an a with a b on its right. The catch-all patterns
	// come last because the earlier match wins.
	const struct {
		const char* name;
		std::string file;
		const char* layer;
		std::vector<std::string> tiles;
	} cases[] = {
	    {"9 cells: a below",
	     pattern("top", ".*,.*,.*,.*,a,.*,.*,a,.*", "reverse=\"no\"") + pattern("any", "a"),
	     "tiles=\"a\na\"",
	     {"0,0,0,top,L", "0,32,0,any,L"}},
	    {"12 cells: centre in the second row, two rows below",
	     pattern("post", ".*,b,.*,.*,a,.*,.*,a,.*,.*,a,.*") + pattern("any", "a") + pattern("bb", "b"),
	     "tiles=\"b\na\na\na\"",
	     {"0,0,0,bb,L", "0,32,0,post,L", "0,64,0,any,L", "0,96,0,any,L"}},
	    {"12 cells with width 4: three rows",
	     pattern("wide", ".*,.*,.*,.*,.*,.*,a,b,.*,.*,.*,.*", "pattern_width=\"4\"\nreverse=\"no\"") +
	         pattern("any", "a") + pattern("bb", "b"),
	     "tiles=\"a,b\"",
	     {"0,0,0,wide,L", "32,0,0,bb,L"}},
	    {"25 cells: two columns right",
	     pattern("far", ".*,.*,.*,.*,.*,.*,.*,.*,.*,.*,.*,.*,a,.*,c,.*,.*,.*,.*,.*,.*,.*,.*,.*,.*",
	             "reverse=\"no\"") +
	         pattern("any", "a") + pattern("cc", "c"),
	     "tiles=\"a,,c,a\"",
	     {"0,0,0,far,L", "64,0,0,cc,L", "96,0,0,any,L"}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(build(c.file, c.layer), c.tiles) << c.name;
	}
}

TEST_F(tile_map_build_test, mirrored_matches_and_the_flip_flag)
{
	// The middle row asks for an empty cell on the left and the same code on the right. In "a,a,a"
	// the first cell matches directly and faces left, the last matches mirrored and faces right,
	// and the middle one falls through to the fill.
	const std::string file = pattern("edge", ".*,.*,.*,,a,a,.*,.*,.*") +
	                         pattern("flipped", ".*,.*,.*,,b,b,.*,.*,.*", "flip=\"yes\"") +
	                         pattern("fill", "a") + pattern("fillb", "b");
	EXPECT_EQ(build(file, "tiles=\"a,a,a\""),
	          (std::vector<std::string>{"0,0,0,edge,L", "32,0,0,fill,L", "64,0,0,edge,R"}));
	// The flip flag turns both results round: the direct match now faces right and the mirrored
	// one left.
	EXPECT_EQ(build(file, "tiles=\"b,b\""),
	          (std::vector<std::string>{"0,0,0,flipped,R", "32,0,0,flipped,L"}));
	tile_map::candidate_cache far_cache;
	const tile_map::match none = layer_->get_matching_pattern(5, 5, far_cache);
	EXPECT_EQ(none.pattern, nullptr);
	tile_map::candidate_cache cache;
	// The layer is now "b,b", and cell (1, 0) is its right-hand b. The mirrored flag tells how the
	// cells matched, not how the tile is drawn: this one is mirrored, yet its tile faces left
	// because of the flip.
	const tile_map::match m = layer_->get_matching_pattern(1, 0, cache);
	ASSERT_NE(m.pattern, nullptr);
	EXPECT_TRUE(m.mirrored);
	EXPECT_EQ(m.pattern->tile->id(), "flipped");
}

TEST_F(tile_map_build_test, an_earlier_empty_pattern_ends_the_search)
{
	// The a at (0,0) has a b below it, so the empty pattern matches, draws nothing and keeps
	// "later" from being tried. The a at (0,64) gets a tile because "true" does not count as "yes"
	// for the empty attribute.
	const std::string file =
	    pattern("nothing", ".*,.*,.*,.*,a,.*,.*,b,.*", "empty=\"yes\"\nreverse=\"no\"") +
	    pattern("later", ".*,.*,.*,.*,a,.*,.*,b,.*") +
	    pattern("notempty", ".*,.*,.*,.*,a,b,.*,.*,.*", "empty=\"true\"\nreverse=\"no\"") +
	    pattern("bb", "b");
	EXPECT_EQ(build(file, "tiles=\"a,b\nb\na,b\""),
	          (std::vector<std::string>{"0,32,0,bb,L", "0,64,0,notempty,L", "32,0,0,bb,L", "32,64,0,bb,L"}));
}

TEST_F(tile_map_build_test, filters_veto_cells)
{
	// The filter's x and y count cells, not pixels: the tile at pixel 32 is cell 1 and passes,
	// whereas 32 % 2 would be 0. A vetoed cell goes on to the next pattern.
	const std::string file = pattern("odd", "a", "filter=\"x % 2 = 1 and y = 0\"") + pattern("even", "a");
	EXPECT_EQ(build(file, "tiles=\"a,a,a\na\""),
	          (std::vector<std::string>{"0,0,0,even,L", "0,32,0,even,L", "32,0,0,odd,L", "64,0,0,even,L"}));
}

TEST_F(tile_map_build_test, variations_and_added_tiles)
{
	const std::string file =
	    pattern("v", "a",
	            "[variation]\nid=\"v1\"\nimage=\"sheet.png\"\n[/variation]\n"
	            "[variation]\nid=\"v2\"\nimage=\"sheet.png\"\nflip=\"yes\"\n[/variation]\n"
	            "[tile]\nid=\"front\"\nimage=\"sheet.png\"\nzorder=\"5\"\n[/tile]\n"
	            "[tile]\nid=\"same\"\nimage=\"sheet.png\"\nzorder=\"0\"\n[/tile]\n");
	// Variation 0 is the pattern's own tile, 1 and 2 are the listed ones, and 5, being out of
	// range, falls back to the own tile. A tile with zorder 0 takes the layer's 2, while "front"
	// keeps its 5.
	EXPECT_EQ(build(file, "zorder=\"2\"\ntiles=\"a,a,a,a\"\nvariations=\"0,1,2,5\""),
	          (std::vector<std::string>{"0,0,2,same,L", "0,0,2,v,L", "0,0,5,front,L", "32,0,2,same,L",
	                                    "32,0,2,v1,L", "32,0,5,front,L", "64,0,2,same,L", "64,0,2,v2,R",
	                                    "64,0,5,front,L", "96,0,2,same,L", "96,0,2,v,L", "96,0,5,front,L"}));
	for (const level_tile& t : tiles_) {
		// The layer's zorder is recorded even on the "front" tiles, which are placed at 5.
		EXPECT_EQ(t.layer_from, 2);
	}
	// The added tiles follow their pattern tile.
	EXPECT_EQ(tiles_[0].object->id(), "v");
	EXPECT_EQ(tiles_[1].object->id(), "front");
	EXPECT_EQ(tiles_[2].object->id(), "same");

	EXPECT_EQ(layer_->get_variations(0, 0), 3);
	EXPECT_EQ(layer_->get_variations(9, 9), 0);
	// Steps wrap round the three choices: 0 - 1 gives 2, 2 + 1 gives 0, and further down 1 + 7 = 8
	// gives 2. A cell outside the grid is left alone and adds no row.
	layer_->flip_variation(0, 0, -1);
	EXPECT_EQ(layer_->get_variation(0, 0), 2);
	layer_->flip_variation(0, 0, 1);
	EXPECT_EQ(layer_->get_variation(0, 0), 0);
	layer_->flip_variation(1, 0, 7);
	EXPECT_EQ(layer_->get_variation(1, 0), 2);
	layer_->flip_variation(-1, 0, 1);
	EXPECT_EQ(layer_->variations().size(), 1u);

	build(pattern("one", "a"), "tiles=\"a\"");
	layer_->flip_variation(0, 0, 1);
	EXPECT_TRUE(layer_->variations().empty()) << "one variation: nothing to step, no row added";
}

TEST_F(tile_map_build_test, irrelevant_patterns_are_never_tried)
{
	// No cell of the layer holds a code that matches "e", so the first pattern is left out of the
	// layer's index before any cell is looked at.
	build(pattern("needs_e", "a,e") + pattern("any", "a"), "tiles=\"a\"");
	GTEST_ASSERT_EQ(layer_->relevant_patterns().size(), 1u);
	EXPECT_EQ(layer_->relevant_patterns()[0]->tile->id(), "any");
	const tile_map::unique_tile& a = layer_->get_unique_tile(0, 0);
	EXPECT_EQ(a.text(), "a");
	EXPECT_FALSE(a.matched_handles.empty());
	// A copy, because the reference points into the layer, whose index is about to be rebuilt.
	const std::vector<regex_handle> before = a.matched_handles;
	layer_->rebuild_pattern_index();
	EXPECT_EQ(layer_->get_unique_tile(0, 0).matched_handles, before);
	EXPECT_EQ(layer_->relevant_patterns().size(), 1u);
	// A code new to the layer makes the pattern relevant at once.
	layer_->set_tile(32, 0, "e");
	EXPECT_EQ(layer_->relevant_patterns().size(), 2u);
}

TEST_F(tile_map_build_test, a_file_loaded_later_joins_the_next_query)
{
	build(pattern("any", "a"), "tiles=\"a\"");
	dir_.write_tile_file("late.cfg", pattern("late", "a"));
	// Appended after "any", so "any" still wins; the index is rebuilt.
	tile_map::load("late.cfg");
	tiles_.clear();
	layer_->build_tiles(tiles_);
	EXPECT_EQ(layer_->relevant_patterns().size(), 2u);
	EXPECT_EQ(describe(tiles_), (std::vector<std::string>{"0,0,0,any,L"}));
}

std::string multi(const std::string& id, const std::string& cells, const std::string& extra = "")
{
	// In the cell text "a->x" places the tile of node [x] where the code a matches, and "a->x->y"
	// places both. The x tile takes the layer's zorder and the y tile has 9, which lets a test
	// tell claiming tiles from those that claim nothing.
	return "[multi_tile_pattern]\nid=\"" + id + "\"\npattern=\"" + cells + "\"\n" + extra + "\n[x]\nid=\"" +
	       id + "_x\"\nimage=\"sheet.png\"\n[/x]\n[y]\nid=\"" + id +
	       "_y\"\nimage=\"sheet.png\"\nzorder=\"9\"\n[/y]\n[/multi_tile_pattern]\n";
}

TEST_F(tile_map_build_test, multi_tile_claims)
{
	const std::string cells = pattern("single", "a");
	// A tile at the layer's own zorder claims its cell and keeps "single" away; one at another
	// zorder does not. In the second case "first" claims cell 0 and "second" still fits there,
	// because its own cell 0 has no label and its labelled cell 1 is free. In the third case cells
	// 0 and 1 are both claimed, so "second" finds room at cell 2 alone.
	const struct {
		const char* name;
		std::string file;
		const char* layer;
		std::vector<std::string> tiles;
	} cases[] = {
	    {"a claimed cell gets only the claimed tile",
	     multi("m", "a->x->y,a->x") + cells,
	     "tiles=\"a,a\"",
	     {"0,0,0,m_x,L", "0,0,9,m_y,L", "32,0,0,m_x,L"}},
	    {"the earlier pattern claims first",
	     multi("first", "a->x,a") + multi("second", "a,a->x") + cells,
	     "tiles=\"a,a\"",
	     {"0,0,0,first_x,L", "32,0,0,second_x,L"}},
	    {"an overlapping later pattern does not fit",
	     multi("first", "a->x,a->x") + multi("second", "a->x") + cells,
	     "tiles=\"a,a,a\"",
	     {"0,0,0,first_x,L", "32,0,0,first_x,L", "64,0,0,second_x,L"}},
	    {"unlabelled cells need matching codes only",
	     multi("m", "a->x,b") + cells,
	     "tiles=\"a,b,a\"",
	     {"0,0,0,m_x,L", "64,0,0,single,L"}},
	    {"other zorders claim nothing and fit again",
	     multi("m", "a->y") + cells,
	     "tiles=\"a,a\"",
	     {"0,0,0,single,L", "0,0,9,m_y,L", "32,0,0,single,L", "32,0,9,m_y,L"}},
	    {"a top row above the grid needs codes that accept the empty one",
	     multi("m", "\na->x") + cells,
	     "tiles=\"a\"",
	     {"0,0,0,m_x,L"}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(build(c.file, c.layer), c.tiles) << c.name;
	}
}

TEST_F(tile_map_build_test, chance_follows_the_position_hash)
{
	const std::string layer = "tiles=\"a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a\"";
	const auto claimed_columns = [&](const std::string& chance) {
		build(multi("m", "a->x", "chance=\"" + chance + "\"") + pattern("single", "a"), layer);
		std::vector<int> cols;
		for (const level_tile& t : tiles_) {
			if (t.object->id() == "m_x") {
				cols.push_back(t.x / 32);
			}
		}
		return cols;
	};
	std::vector<int> expected0;
	std::vector<int> expected40;
	for (int x = 0; x < 32; ++x) {
		// The chance is compared with the hash modulo 100, and equality passes: 0 still admits a
		// remainder of 0, 99 admits every column and -1 none. Column 0 hashes to 241, remainder
		// 41, so a chance of 40 just leaves it out.
		const int h = tile_map::position_hash(x, 0, 0, 0) % 100;
		if (h == 0) {
			expected0.push_back(x);
		}
		if (h <= 40) {
			expected40.push_back(x);
		}
	}
	EXPECT_EQ(claimed_columns("0"), expected0);
	EXPECT_EQ(claimed_columns("40"), expected40);
	EXPECT_EQ(claimed_columns("99").size(), 32u);
	EXPECT_TRUE(claimed_columns("-1").empty());
	EXPECT_LT(expected40.size(), 32u)
	    << "the table must leave some columns out for this test to mean anything";
}

TEST_F(tile_map_build_test, alternatives_are_chosen_by_position_and_stay)
{
	const std::string file =
	    "[multi_tile_pattern]\nid=\"m\"\npattern=\"a->x\"\n[x]\nid=\"own\"\nimage=\"sheet.png\"\n[/x]\n"
	    "[alternative]\n[x]\nid=\"alt\"\nimage=\"sheet.png\"\n[/x]\n[/alternative]\n"
	    "[/multi_tile_pattern]\n";
	const std::vector<std::string> first = build(file, "tiles=\"a,a,a,a,a,a,a,a\"");
	std::vector<std::string> expected;
	for (int x = 0; x < 8; ++x) {
		// There are two choices, so the hash is taken modulo 2: odd picks the pattern's own tile.
		// Column 0, with 241, gets "own".
		const bool own = tile_map::position_hash(x, 0, 0, 0) % 2 == 1;
		expected.push_back(std::to_string(32 * x) + ",0,0," + (own ? "own" : "alt") + ",L");
	}
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(first, expected);
	// A second build must repeat the choice, which would fail if it were drawn at random each
	// time.
	tiles_.clear();
	layer_->build_tiles(tiles_);
	EXPECT_EQ(describe(tiles_), first);
}

TEST_F(tile_map_build_test, rectangles_build_part_of_the_layer)
{
	const std::string file = multi("m", "b->x->y") + pattern("single", "a") + pattern("bb", "b");
	const std::string layer = "tiles=\"a,a,a\nb,a,b\na,a,a\"";
	const rect r(32, 32, 32, 32); // pixels 32..64 inclusive on both axes
	const std::vector<std::string> part = build(file, layer, &r);
	// The b at (0,32) lies left of the rectangle, yet its claimed tiles are expected, while the
	// single a tiles in that column are not. Code relying on a partial build must accept such
	// tiles from outside.
	EXPECT_EQ(part, (std::vector<std::string>{"0,32,0,m_x,L", "0,32,9,m_y,L", "32,32,0,single,L",
	                                          "32,64,0,single,L", "64,32,0,m_x,L", "64,32,9,m_y,L",
	                                          "64,64,0,single,L"}));
	const std::vector<std::string> all = build(file, layer);
	// Nine cells give one tile apiece, and the two b cells add an m_y.
	EXPECT_EQ(all.size(), 9u + 2u);
}

TEST_F(tile_map_build_test, a_reset_drops_the_patterns_a_layer_knew)
{
	// This first build gives the layer an index holding patterns of both kinds, so the build after
	// the reset has something to drop.
	EXPECT_EQ(build(multi("m", "a->x") + pattern("any", "a"), "tiles=\"a\""),
	          (std::vector<std::string>{"0,0,0,m_x,L"}));
	// The tables are reset: the records the layer's index pointed at are gone.
	dir_.set_index("");
	tiles_.clear();
	layer_->build_tiles(tiles_);
	EXPECT_TRUE(tiles_.empty());
	EXPECT_TRUE(layer_->relevant_patterns().empty());
}

TEST_F(tile_map_build_test, a_failed_run_skips_the_positions_that_cannot_fit)
{
	build(multi("m", "a,a,a->x") + pattern("single", "a") + pattern("bb", "b"),
	      "tiles=\"b,b,a,a,a,b,a,a,a\"");
	GTEST_ASSERT_EQ(layer_->relevant_multi_patterns().size(), 1u);
	const multi_tile_pattern& p = *layer_->relevant_multi_patterns()[0];
	// Testing the last cell first pays off because the two cells before it want the same code: one
	// wrong cell rules out several positions.
	EXPECT_EQ(p.check_order()[0].run_length, 2) << "the last cell is tested first";
	const struct {
		int x;
		// On failure x is left on the last position ruled out; on a fit it stays. From 3 the last
		// cell is the b at 5, which positions 4 and 5 would also need to be an a, so x becomes 5.
		// From -3 the empty cell at -1 gives -1 in the same way. From 0 the cell at 2 is an a, but
		// the b at 1 rules out position 1 as well.
		int after;
	} cases[] = {{0, 1}, {2, 2}, {3, 5}, {-3, -1}, {6, 6}};
	for (const auto& c : cases) {
		tile_map::claimed_grid claimed;
		tile_map::other_zorder_tiles others;
		// A copy, since the call moves x.
		int x = c.x;
		layer_->apply_multi_tile_pattern(x, 0, p, claimed, others);
		EXPECT_EQ(x, c.after) << "from " << c.x;
		// The pattern spans three cells but labels one, so a fit claims a single cell. The other
		// two still get "single" in the full build below.
		EXPECT_EQ(claimed.size(), c.x == 2 || c.x == 6 ? 1u : 0u) << "from " << c.x;
	}
	EXPECT_EQ(describe(tiles_),
	          (std::vector<std::string>{"0,0,0,bb,L", "128,0,0,m_x,L", "160,0,0,bb,L", "192,0,0,single,L",
	                                    "224,0,0,single,L", "256,0,0,m_x,L", "32,0,0,bb,L", "64,0,0,single,L",
	                                    "96,0,0,single,L"}));
}

TEST_F(tile_map_build_test, multi_tile_patterns_loaded_later_apply_from_the_build_after_next)
{
	// This build sets up the index before the new file is loaded. A single-cell pattern loaded at
	// this point would join the very next build, whereas a multi-tile one needs one build more.
	build(pattern("single", "a"), "tiles=\"a\"");
	dir_.write_tile_file("late.cfg", multi("late", "a->x"));
	tile_map::load("late.cfg");
	tiles_.clear();
	layer_->build_tiles(tiles_);
	EXPECT_EQ(describe(tiles_), (std::vector<std::string>{"0,0,0,single,L"}))
	    << "the multi-tile pass uses the index as it stands; the first cell query rebuilds it";
	tiles_.clear();
	layer_->build_tiles(tiles_);
	EXPECT_EQ(describe(tiles_), (std::vector<std::string>{"0,0,0,late_x,L"}));
}

TEST_F(tile_map_build_test, a_filter_sees_the_layer_as_an_object_without_properties)
{
	// If either half of the filter failed, the cell would fall to "unseen", so this one tile
	// proves both.
	EXPECT_EQ(
	    build(pattern("seen", "a", "filter=\"tiles != null and tiles.x = null\"") + pattern("unseen", "a"),
	          "tiles=\"a\""),
	    (std::vector<std::string>{"0,0,0,seen,L"}));
}

} // namespace
