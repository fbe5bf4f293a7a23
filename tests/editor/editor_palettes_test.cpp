// Tests of the editor's window-free pieces: tileset palette entries read from their markup, the layer of a
// tile type, the grid floor and membership of tile selections.
#include <gtest/gtest.h>

#include <set>

#include "editor/editor.hpp"
#include "game/stats.hpp"
#include "level/tile_map.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace
{

struct tileset_case {
	const char* attributes;
	const char* type;
	int zorder, x_speed, y_speed;
	bool sloped;
};

TEST(editor_palettes, tileset_entries_read_their_keys)
{
	const tileset_case cases[] = {
	    {"type=\"g\"", "g", 0, 100, 100, false},
	    {"type=\"T\" zorder=\"-100\" x_speed=\"80\" y_speed=\"90\"", "T", -100, 80, 90, false},
	    {"zorder=\"abc\"", "", 0, 100, 100, false},
	    {"zorder=\"12px\" x_speed=\"\"", "", 12, 100, 100, false},
	    {"sloped=\"true\"", "", 0, 100, 100, true},
	    {"sloped=\"yes\"", "", 0, 100, 100, true},
	    {"sloped=\"1\"", "", 0, 100, 100, false},
	    {"x_speed=\"0\" y_speed=\"-50\"", "", 0, 0, -50, false},
	};
	for (const tileset_case& c : cases) {
		SCOPED_TRACE(c.attributes);
		std::string text = "[tileset]\n";
		// One attribute per line: the markup takes key="value" lines.
		std::string attrs = c.attributes;
		for (std::size_t i = 0; (i = attrs.find("\" ", i)) != std::string::npos;) {
			attrs.replace(i, 2, "\"\n");
		}
		text += attrs + "\n[/tileset]\n";
		const editor::tileset t(zml::parse_zml(text));
		EXPECT_EQ(t.type, c.type);
		EXPECT_EQ(t.zorder, c.zorder);
		EXPECT_EQ(t.x_speed, c.x_speed);
		EXPECT_EQ(t.y_speed, c.y_speed);
		EXPECT_EQ(t.sloped, c.sloped);
		EXPECT_FALSE(t.preview);
	}
}

TEST(editor_palettes, a_preview_child_becomes_a_tile_layer)
{
	const editor::tileset t(
	    zml::parse_zml("[tileset]\ntype=\"g\"\n[preview]\nzorder=\"7\"\n[/preview]\n[/tileset]\n"));
	ASSERT_TRUE(t.preview);
	EXPECT_EQ(t.preview->zorder(), 7);
}

TEST(editor_palettes, tilesets_append_in_document_order_and_the_first_type_gives_the_layer)
{
	editor::forget_palettes();
	editor::load_tilesets(zml::parse_zml("[editor]\n[tileset]\ntype=\"a\"\nzorder=\"5\"\n[/tileset]\n"
	                                     "[other]\ntype=\"b\"\nzorder=\"9\"\n[/other]\n"
	                                     "[tileset]\ntype=\"b\"\nzorder=\"1000\"\n[/tileset]\n"
	                                     "[tileset]\ntype=\"a\"\nzorder=\"6\"\n[/tileset]\n[/editor]\n"));
	GTEST_ASSERT_EQ(editor::all_tilesets().size(), 3u);
	EXPECT_EQ(editor::all_tilesets()[1].type, "b");
	EXPECT_EQ(editor::get_tile_zorder("a"), 5);
	EXPECT_EQ(editor::get_tile_zorder("b"), 1000);
	EXPECT_EQ(editor::get_tile_zorder("nothing"), 0);
	// A second load appends: the list is not emptied first.
	editor::load_tilesets(zml::parse_zml("[editor]\n[tileset]\ntype=\"c\"\n[/tileset]\n[/editor]\n"));
	EXPECT_EQ(editor::all_tilesets().size(), 4u);
	editor::forget_palettes();
	EXPECT_TRUE(editor::all_tilesets().empty());
}

TEST(editor_palettes, grid_floor_rounds_toward_minus_infinity)
{
	const int cases[][2] = {{0, 0}, {31, 0}, {32, 32}, {-1, -32}, {-32, -32}, {-33, -64}, {100, 96}};
	for (const auto& c : cases) {
		EXPECT_EQ(tile_grid_floor(c[0]), c[1]) << c[0];
	}
}

TEST(editor_palettes, selection_membership_holds_for_an_unsorted_list)
{
	editor::tile_selection s;
	s.tiles = {point(0, 0), point(2, 1), point(5, 5), point(1, 3), point(-2, 0)};
	for (const point& p : s.tiles) {
		EXPECT_TRUE(s.contains(p)) << p.x << "," << p.y;
	}
	EXPECT_FALSE(s.contains(point(1, 1)));
	EXPECT_FALSE(s.contains(point(-1, 0)));
	s.tiles = {point(-2, -1), point(-1, 0), point(0, 0)};
	EXPECT_TRUE(s.contains(point(-1, 0)));
	EXPECT_FALSE(s.contains(point(-1, -1)));
}

// Beyond the cap the statistics overlay is built from a random choice of the records: as many as the cap,
// each record at most once; at or under it every record stays, in order.
TEST(editor_palettes, statistics_beyond_the_cap_keep_a_random_choice_of_that_many)
{
	const struct {
		std::size_t records, most, kept;
	} cases[] = {{5, 3, 3}, {5, 5, 5}, {5, 9, 5}, {1000, 1, 1}, {0, 2, 0}, {4, 0, 0}};
	for (const auto& c : cases) {
		std::vector<boost::shared_ptr<stats::record>> records;
		for (std::size_t i = 0; i < c.records; ++i) {
			records.push_back(boost::shared_ptr<stats::record>(new stats::die_record(point(int(i), 0))));
		}
		const std::vector<boost::shared_ptr<stats::record>> before = records;
		editor::keep_random_records(records, c.most);
		GTEST_ASSERT_EQ(records.size(), c.kept) << c.records << " over " << c.most;
		if (c.records <= c.most) {
			EXPECT_EQ(records, before);
		}
		std::set<int> seen;
		for (const auto& r : records) {
			EXPECT_LT(std::size_t(r->location().x), c.records);
			EXPECT_TRUE(seen.insert(r->location().x).second) << "record " << r->location().x << " twice";
		}
	}
	// Random, not the first ones: of 1000 records kept 10 at a time, some choice holds a later one.
	bool later = false;
	for (int n = 0; n < 20 && !later; ++n) {
		std::vector<boost::shared_ptr<stats::record>> records;
		for (int i = 0; i < 1000; ++i) {
			records.push_back(boost::shared_ptr<stats::record>(new stats::die_record(point(i, 0))));
		}
		editor::keep_random_records(records, 10);
		for (const auto& r : records) {
			later = later || r->location().x >= 10;
		}
	}
	EXPECT_TRUE(later);
}

} // namespace
