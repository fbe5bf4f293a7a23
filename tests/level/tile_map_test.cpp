// Tile layers: reading and writing "tile_map" nodes, cell access, editing, variations; the tile files.
#include "level/tile_map.hpp"

#include "graphics/surface_palette.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using level_test::make_layer;
using level_test::parse;

// The layer's codes row by row, cells joined by '.'.
std::vector<std::string> grid(const tile_map& m)
{
	std::vector<std::string> rows;
	// Dots stand between cells only, so a row of n cells shows n-1 of them: "..a" is two empty
	// cells and then a. A row holding one empty cell and a row holding no cells both come out as
	// "", so where that difference matters the tests look at map() itself.
	for (std::size_t r = 0; r < m.map().size(); ++r) {
		std::string row;
		for (std::size_t c = 0; c < m.map()[r].size(); ++c) {
			row += (c ? "." : "") + m.get_tile(int(r), int(c));
		}
		rows.push_back(row);
	}
	return rows;
}

// Writes the layer as markup text and reads it back, as saving and loading a level does.
tile_map round_trip(const tile_map& m)
{
	// The layer's node goes under a root because the result is fetched back by its name,
	// "tile_map". Going through text matters: reading markup trims blank space at the ends of a
	// value, which handing the node over directly would not show.
	zml::node_ptr root(new zml::node("level"));
	root->add_child(m.write());
	const zml::node_ptr back = zml::parse_zml(zml::output(root));
	return tile_map(back->get_child("tile_map"));
}

class tile_map_test : public ::testing::Test
{
  protected:
	// gtest builds a new fixture for each test, so each one starts with a tile directory of its
	// own. The loaded patterns and their generation count are static in tile_map, so tests compare
	// the generation with a value taken beforehand.
	level_test::tile_dir dir_;
};

TEST_F(tile_map_test, reading_cells)
{
	const struct {
		const char* tiles;
		std::vector<std::string> rows;
	} cases[] = {
	    {"", {""}},
	    {"a,,b", {"a..b"}},
	    {"a,", {"a."}},
	    {",", {"."}},
	    {" a , b ,c", {"a.b.c"}},
	    {"a\n\nb", {"a", "", "b"}},
	    {"a\n   \nb", {"a", "", "b"}},
	    {"abcd,x", {"abcd.x"}},
	};
	// A trailing comma makes one more empty cell ("a," has two), blanks around a code are dropped,
	// and a blank line still takes up a row, so the rows below keep their height.
	for (const auto& c : cases) {
		const tile_map m = make_layer(std::string("tiles=\"") + c.tiles + "\"");
		EXPECT_EQ(grid(m), c.rows) << c.tiles;
	}
	const tile_map m = make_layer("tiles=\"a,b\nb\"");
	EXPECT_EQ(m.unique_tiles().size(), 3u) << "the empty code and a and b, each once";
	// Row 0 has two cells, so column 5 is past its end. Reads outside the grid, negative ones
	// included, answer with the empty code and do not throw.
	EXPECT_EQ(m.get_tile(0, 5), "");
	EXPECT_EQ(m.get_tile(-1, 0), "");
	EXPECT_EQ(m.get_tile(0, -1), "");
	// Addresses are compared, not text: a cell outside the grid gives entry 0 of the layer's own
	// table, which is the empty code.
	EXPECT_EQ(&m.get_unique_tile(9, 9), &m.unique_tiles()[0]);
	// A layer read without tiles has one row, while a default-constructed one has none.
	EXPECT_EQ(make_layer("").map().size(), 1u);
}

TEST_F(tile_map_test, a_code_longer_than_four_is_refused)
{
	testing::internal::CaptureStderr();
	// The length is taken after the blanks are dropped: "abcde" is five characters and is refused.
	// This layer comes from bare text, so the message carries no file or line.
	EXPECT_THROW(make_layer("tiles=\"a, abcde \""), tile_data_error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "TILE PATTERN IS TOO LONG: abcde\n");
}

// Read from a file, the code is told with the file and the line of its row, quoted by its start.
TEST_F(tile_map_test, a_code_longer_than_four_is_told_where_it_is_written)
{
	const struct {
		std::string tiles, said;
	} cases[] = {
	    {"a, abcde ", "data/level/t.cfg line 3: TILE PATTERN IS TOO LONG: abcde"},
	    {"a\nb,c\n,,xxxxxxx", "data/level/t.cfg line 5: TILE PATTERN IS TOO LONG: xxxxxxx"},
	    {"a\n" + std::string(10 << 20, 'q'),
	     "data/level/t.cfg line 4: TILE PATTERN IS TOO LONG: " + std::string(40, 'q') + "..."},
	    {"\x1b[2J\x1b[2J", "data/level/t.cfg line 3: TILE PATTERN IS TOO LONG: \\x1b[2J\\x1b[2J"},
	};
	for (const auto& c : cases) {
		const zml::node_ptr doc = zml::parse_zml_of_file(
		    "data/level/t.cfg", "[level]\n[tile_map]\ntiles=\"" + c.tiles + "\"\n[/tile_map]\n[/level]\n");
		testing::internal::CaptureStderr();
		try {
			tile_map m(doc->get_child("tile_map"));
			ADD_FAILURE() << c.said;
		} catch (const tile_data_error& e) {
			EXPECT_EQ(e.what(), c.said);
		}
		// The same text goes to stderr and into the exception; only the line break differs.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said + "\n");
	}
}

// A cell's code ends at its first zero byte, as the code's text does: the
// cell reads, writes and reads back as the code before it.
TEST_F(tile_map_test, a_code_ends_at_its_first_zero_byte)
{
	// Each string is given its length, since a plain literal would end at its first zero byte.
	// Where the length is one more than the characters written, as with 6 for "a\0b,\0", the
	// literal's own closing zero is part of the data. In the last case six letters follow the
	// zero, yet the code is not refused as too long, because it has already ended.
	const struct {
		std::string tiles;
		std::vector<std::string> rows;
		const char* written;
		const char* unique;
	} cases[] = {
	    {std::string("g,g,\0", 5), {"g.g."}, "\ng,g", "g"},
	    {std::string("ab\0cd,x", 7), {"ab.x"}, "\nab,x", "ab,x"},
	    {std::string("a\0b,\0", 6), {"a."}, "\na,", ",a"},
	    {std::string("x, \0abcdef", 11), {"x."}, "\nx,", ",x"},
	};
	for (const auto& c : cases) {
		const zml::node_ptr node(new zml::node("tile_map"));
		// The attribute is set on the node directly, so the zero bytes reach the layer without
		// passing through markup text.
		node->set_attr("tiles", zml::value(c.tiles));
		const tile_map m(node);
		EXPECT_EQ(grid(m), c.rows) << c.written;
		const zml::node_ptr first = m.write();
		EXPECT_EQ(first->attr("tiles").str(), c.written);
		// The table lists only codes that are written: "g,g," loses its last empty cell and lists
		// just g, while "a," keeps its comma and so lists the empty code too.
		EXPECT_EQ(first->attr("unique_tiles").str(), c.unique);
		const zml::node_ptr second = round_trip(m).write();
		EXPECT_EQ(second->attr("tiles").str(), c.written);
		EXPECT_EQ(second->attr("unique_tiles").str(), c.unique);
	}
}

// A layer knows which of its keys would put tiles past the coordinates a level holds.
TEST_F(tile_map_test, the_key_that_puts_tiles_outside_the_level_coordinates)
{
	// The bound is 536870912 on either side of zero. A cell is 32 pixels, so one cell at x
	// 536870881 ends at 536870881 + 31 = 536870912 and fits, and at 536870882 it does not. An
	// origin that is itself outside is blamed on x or y, and tiles is blamed only when the origin
	// fits. "0777777777" is read as decimal; as octal it would lie inside. With both origins
	// outside, x is named.
	const struct {
		const char* attributes;
		const char* key;
	} cases[] = {
	    {"x=\"-536870912\"\ntiles=\"a\"", nullptr},
	    {"x=\"536870848\"\ntiles=\"a\"", nullptr},
	    // the one cell's last pixel is the bound's last, or one past it
	    {"x=\"536870880\"\ntiles=\"a\"", nullptr},
	    {"x=\"536870881\"\ntiles=\"a\"", nullptr},
	    {"x=\"536870882\"\ntiles=\"a\"", "tiles"},
	    {"x=\"536870848\"\ntiles=\"a,a,a\"", "tiles"},
	    {"x=\"536870913\"", "x"},
	    {"x=\"0777777777\"\ntiles=\"a,a\"", "x"},
	    {"y=\"-536870913\"", "y"},
	    {"y=\"536870880\"\ntiles=\"a\n\"", nullptr},
	    {"y=\"536870880\"\ntiles=\"a\na\"", "tiles"},
	    {"x=\"2147483647\"\ny=\"-2147483647\"", "x"},
	};
	for (const auto& c : cases) {
		// The layer is a temporary that is gone after this line, so the key returned must not
		// point into it.
		const char* key = make_layer(c.attributes).key_outside_level_coordinates();
		EXPECT_STREQ(key, c.key) << c.attributes;
	}
}

// A layer that grew rows of no cells (painted below its top) writes them as lone commas, which read back
// as empty cells: the first save and every save after a reload list the same codes.
TEST_F(tile_map_test, rows_without_cells_save_the_same_after_a_reload)
{
	tile_map m;
	// Pixel y 64 is row 2, so an empty layer gains rows 0 and 1 without cells. Those are the rows
	// the save must write as commas.
	ASSERT_TRUE(m.set_tile(0, 64, "T"));
	ASSERT_TRUE(m.set_tile(32, 64, "T"));
	const zml::node_ptr first = m.write();
	EXPECT_EQ(first->attr("tiles").str(), "\n,\n,\nT,T");
	const zml::node_ptr second = round_trip(m).write();
	EXPECT_EQ(second->attr("tiles").str(), first->attr("tiles").str());
	EXPECT_EQ(second->attr("unique_tiles").str(), first->attr("unique_tiles").str());
	// Two reloads in a row show that the list of codes has settled and does not change with each
	// save.
	EXPECT_EQ(round_trip(round_trip(m)).write()->attr("unique_tiles").str(),
	          first->attr("unique_tiles").str());
}

// An edit's log takes the layer back exactly, however the edit grew it (left, up, down, along a row, on
// a layer off the grid), with its table of codes and its variations; it holds what changed, and the
// same edit run again after the undo leaves the layer as the first run did.
TEST_F(tile_map_test, an_edit_log_takes_the_edit_back_exactly)
{
	const struct {
		const char* what;
		int x, y;
		const char* code;
	} cases[] = {
	    {"overwrite", 32, 32, "b"},  {"a new code", 0, 0, "c"},         {"left", -70, 32, "a"},
	    {"up", 40, -100, "b"},       {"down and right", 200, 300, "a"}, {"along a row", 130, 10, "a"},
	    {"erase below", 0, 400, ""}, {"erase a cell", 32, 32, ""},      {"the same code", 0, 32, "a"},
	};
	// Offset 16 puts the layer off the 32-pixel grid, so the same pixel positions fall in other
	// cells and some edits have to grow the layer where they did not at offset 0.
	for (const int offset : {0, 16}) {
		for (const auto& c : cases) {
			SCOPED_TRACE(std::string(c.what) + " at offset " + std::to_string(offset));
			tile_map m = make_layer("x=\"" + std::to_string(offset) + "\"\ny=\"" + std::to_string(offset) +
			                        "\"\ntiles=\"a,b\n,a,\nb\"\nvariations=\"1,2\n0,1\"");
			const std::string before = zml::output(m.write());
			const std::vector<std::vector<int>> cells = m.map(), variations = m.variations();
			const std::size_t table = m.unique_tiles().size();
			tile_map::edit_log log;
			// Both edits go into one log, and the second may meet a grid the first has already
			// grown: at offset 0, x -70 adds three columns on the left, and x -38 then falls
			// inside them.
			m.set_tile(c.x, c.y, c.code, &log);
			m.set_tile(c.x + 32, c.y, c.code, &log);
			const std::string after = zml::output(m.write());
			// The bound does not depend on the layer's size, so a log that kept a copy of a large
			// layer would not suit it; with a four-byte int it is 256 bytes.
			EXPECT_LE(log.bytes(), 16 * sizeof(int) * 4) << "a few steps for two cells";
			m.undo_edits(log);
			EXPECT_EQ(zml::output(m.write()), before);
			// Written text leaves out trailing empty cells, so a grid left too wide after the undo
			// could still write the same text. The raw cells, which are numbers into the table of
			// codes, would show it.
			EXPECT_EQ(m.map(), cells);
			EXPECT_EQ(m.variations(), variations);
			// A code the edit brought in, such as c, must leave the table again.
			EXPECT_EQ(m.unique_tiles().size(), table);
			tile_map::edit_log again;
			m.set_tile(c.x, c.y, c.code, &again);
			m.set_tile(c.x + 32, c.y, c.code, &again);
			EXPECT_EQ(zml::output(m.write()), after);
		}
	}
}

TEST_F(tile_map_test, numbers_and_defaults)
{
	// A number is read up to the first character that does not belong to it, so "32abc" is 32. An
	// empty value counts as not given, and x_speed takes its default of 100.
	const tile_map m = make_layer("x=\"-64\"\ny=\"32abc\"\nx_speed=\"\"\ny_speed=\"50\"\nzorder=\"-3\"");
	EXPECT_EQ(m.x(), -64);
	EXPECT_EQ(m.y(), 32);
	EXPECT_EQ(m.x_speed(), 100);
	EXPECT_EQ(m.y_speed(), 50);
	EXPECT_EQ(m.zorder(), -3);
	const tile_map empty;
	EXPECT_EQ(empty.x_speed(), 100);
	EXPECT_TRUE(empty.map().empty());
	// Even a layer with no rows has the empty code in its table, so entry 0 can be relied on.
	EXPECT_EQ(empty.unique_tiles().size(), 1u);
}

TEST_F(tile_map_test, writing_trims_trailing_empty_cells)
{
	tile_map m = make_layer("tiles=\"ab,,,\n\n,\"");
	const zml::node_ptr n = m.write();
	// Trailing empty cells go, but a row left with one code or none keeps one comma: "ab,,,"
	// becomes "ab,", and the blank row becomes ",". A row with two codes needs none, so "a,b,,,"
	// becomes "a,b".
	EXPECT_EQ(n->attr("tiles").str(), "\nab,\n,\n,");
	// The empty code is listed first although ab comes first in the grid.
	EXPECT_EQ(n->attr("unique_tiles").str(), ",ab");
	EXPECT_EQ(n->attr("x").str(), "0");
	EXPECT_EQ(n->attr("x_speed").str(), "100");
	EXPECT_EQ(make_layer("tiles=\"a,b,,,\"").write()->attr("tiles").str(), "\na,b");
	EXPECT_EQ(make_layer("tiles=\"a,\"").write()->attr("tiles").str(), "\na,");
}

TEST_F(tile_map_test, round_trips_keep_codes_positions_and_variations)
{
	// The first row is a single empty cell: written as a bare line it would be
	// trimmed away by the markup and the layer would move up a row.
	// (A node made in code: the markup reader would trim the leading blank line.)
	zml::node_ptr node =
	    parse("[tile_map]\nx=\"32\"\ny=\"-64\"\nx_speed=\"80\"\ny_speed=\"90\"\nzorder=\"4\"\n[/tile_map]\n");
	node->set_attr("tiles", zml::value(" \nabcd,x,,\n\ny"));
	tile_map m(node);
	EXPECT_EQ(grid(m), (std::vector<std::string>{"", "abcd.x..", "", "y"}));
	const tile_map back = round_trip(m);
	EXPECT_EQ(back.x(), 32);
	EXPECT_EQ(back.y(), -64);
	EXPECT_EQ(back.x_speed(), 80);
	EXPECT_EQ(back.y_speed(), 90);
	EXPECT_EQ(back.zorder(), 4);
	// Saving drops the two trailing empty cells of row 1, so the layer read back is checked cell
	// by cell and not against the first grid.
	EXPECT_EQ(back.get_tile(1, 0), "abcd");
	EXPECT_EQ(back.get_tile(1, 1), "x");
	EXPECT_EQ(back.get_tile(3, 0), "y");
	EXPECT_EQ(back.map().size(), 4u);
	// The origin is (32, -64), so this pixel lies 96 below it and 0 to the right: row 3, column 0.
	EXPECT_EQ(back.get_tile_from_pixel_pos(32, 32), "y");

	tile_map with_variations = make_layer("tiles=\"a,b\"\nvariations=\"0,2\n\n1\"");
	// get_variation takes the column first and then the row, the reverse of get_tile. The 2 is
	// column 1 of row 0, and the 1 is column 0 of row 2, kept although the tiles have one row.
	EXPECT_EQ(with_variations.get_variation(1, 0), 2);
	EXPECT_EQ(with_variations.get_variation(0, 2), 1);
	const tile_map v = round_trip(with_variations);
	EXPECT_EQ(v.get_variation(1, 0), 2);
	EXPECT_EQ(v.get_variation(0, 2), 1);
	EXPECT_EQ(v.get_variation(5, 5), 0);
}

// Left of or above the map's origin is outside it, however near: a map off the 32-pixel grid must not
// answer for the cell before its first one (an erase there would be undone into a cell it never held).
TEST_F(tile_map_test, pixel_positions_are_floored_to_cells)
{
	// With the origin at 100, x 99 is -1 from it. C++ division would turn -1 / 32 into 0 and
	// answer "a"; floored it is column -1, which is outside. At 68 the distance is -32, outside
	// either way, so 99 and 69 are the telling cases.
	const tile_map m = make_layer("x=\"100\"\ny=\"200\"\ntiles=\"a,b\nc\"");
	const struct {
		int x, y;
		const char* code;
	} cases[] = {{100, 200, "a"}, {131, 231, "a"}, {132, 200, "b"}, {99, 200, ""},   {69, 200, ""},
	             {68, 200, ""},   {100, 199, ""},  {100, 169, ""},  {100, 232, "c"}, {132, 232, ""}};
	for (const auto& c : cases) {
		EXPECT_EQ(m.get_tile_from_pixel_pos(c.x, c.y), c.code) << c.x << "," << c.y;
	}
}

TEST_F(tile_map_test, setting_tiles_grows_the_grid)
{
	tile_map m = make_layer("tiles=\"a\"");
	EXPECT_TRUE(m.set_tile(-64, -32, "bcde"));
	EXPECT_EQ(m.x(), -64);
	EXPECT_EQ(m.y(), -32);
	// Two columns went in front of the old row and one row above it, so a now sits at row 1,
	// column 2. The new row holds just the cell that was set. set_tile keeps three characters of
	// "bcde", which is why setting "bcd" next is no change, while a layer read from markup can
	// hold four.
	EXPECT_EQ(grid(m), (std::vector<std::string>{"bcd", "..a"}));
	EXPECT_FALSE(m.set_tile(-64, -32, "bcd")) << "the same code again changes nothing";
	// Erasing to the left of or above the grid must not grow it: the answer is false, and origin
	// and cells stay as they are.
	EXPECT_FALSE(m.set_tile(-96, 0, ""));
	EXPECT_FALSE(m.set_tile(0, -64, ""));
	EXPECT_FALSE(m.set_tile(64, 64, "")) << "past the grid a cell is empty already: nothing grows";
	EXPECT_EQ(grid(m), (std::vector<std::string>{"bcd", "..a"}));
	EXPECT_TRUE(m.set_tile(-64, -32, ""));
	// Erasing a cell inside the grid is a change, but the grid does not shrink: the row stays with
	// one empty cell and the origin does not move back.
	EXPECT_EQ(grid(m), (std::vector<std::string>{"", "..a"}));
	EXPECT_TRUE(m.set_tile(0, 0, "q"));
	// Pixel (0, 0) is 64 right of and 32 below the origin, hence row 1, column 2, the cell that
	// held a.
	EXPECT_EQ(m.get_tile(1, 2), "q");
}

TEST_F(tile_map_test, growing_a_map_off_the_grid_keeps_its_cells_in_place)
{
	tile_map m = make_layer("x=\"16\"\ny=\"48\"\ntiles=\"a\"");
	EXPECT_TRUE(m.set_tile(0, 0, "b"));
	// Pixel 0 is 16 left of the origin, so one column is added: 16 - 32 = -16. Upward it is 48
	// away, which takes two rows: 48 - 64 = -16. The new first cell covers -16 to 15 both ways, so
	// (0, 0) and (-16, -16) are the same cell.
	EXPECT_EQ(m.x(), -16) << "whole cells added in front";
	EXPECT_EQ(m.y(), -16);
	EXPECT_EQ(m.get_tile_from_pixel_pos(16, 48), "a") << "the first cell did not move";
	EXPECT_EQ(m.get_tile_from_pixel_pos(0, 0), "b");
	EXPECT_EQ(m.get_tile_from_pixel_pos(-16, -16), "b");
	EXPECT_EQ(m.get_tile_from_pixel_pos(16, 16), "");
}

TEST_F(tile_map_test, setting_another_code_resets_the_variation)
{
	tile_map m = make_layer("tiles=\"a,b\"\nvariations=\"1,2\"");
	EXPECT_FALSE(m.set_tile(0, 0, "a"));
	// Setting the code a cell already has leaves its variation alone; only a different code puts
	// it back to 0.
	EXPECT_EQ(m.get_variation(0, 0), 1);
	EXPECT_TRUE(m.set_tile(32, 0, "c"));
	EXPECT_EQ(m.get_variation(1, 0), 0);
}

TEST_F(tile_map_test, the_index_lists_files_per_code)
{
	dir_.set_index("a=\" one.cfg , ,two.cfg,\"\nb=\"two.cfg\"");
	const auto index = tile_map::tile_index();
	GTEST_ASSERT_EQ(index.size(), 2u);
	// Names are stripped of blanks and empty pieces are dropped, so stray commas do not turn into
	// files to load.
	EXPECT_EQ(index.at("a"), (std::vector<std::string>{"one.cfg", "two.cfg"}));
	EXPECT_EQ(index.at("b"), (std::vector<std::string>{"two.cfg"}));
	// Loading every file is a no-op for an empty index.
	dir_.set_index("");
	const int generation = tile_map::pattern_generation();
	tile_map::load_all();
	EXPECT_EQ(tile_map::pattern_generation(), generation);
}

TEST_F(tile_map_test, files_load_once_until_the_next_reset)
{
	dir_.write_tile_file("one.cfg", "[tile_pattern]\npattern=\"a\"\n[/tile_pattern]\n");
	dir_.write_tile_file("two.cfg", "[tile_pattern]\npattern=\"b\"\n[/tile_pattern]\n");
	dir_.set_index("a=\"one.cfg\"\nb=\"one.cfg,two.cfg\"");
	const int g0 = tile_map::pattern_generation();
	tile_map::load("one.cfg");
	tile_map::load("one.cfg");
	// The second load of the same file does nothing; the generation moves once for a file, not
	// once for a call.
	EXPECT_EQ(tile_map::pattern_generation(), g0 + 1);
	EXPECT_EQ(tile_map::num_tile_patterns(), 1u);
	tile_map::load_all();
	EXPECT_EQ(tile_map::num_tile_patterns(), 2u);
	// one.cfg is named under both codes and is loaded already, so load_all reads just two.cfg and
	// the generation moves by one more.
	EXPECT_EQ(tile_map::pattern_generation(), g0 + 2);

	dir_.set_index("a=\"one.cfg\"");
	// Setting the index drops the patterns and also forgets which files were loaded: the layer
	// below gets the pattern of one.cfg again.
	EXPECT_EQ(tile_map::num_tile_patterns(), 0u);
	// A layer loads the files of its codes; unknown codes load nothing.
	const tile_map m = make_layer("unique_tiles=\"zz, a\"\ntiles=\"a\"");
	EXPECT_EQ(tile_map::num_tile_patterns(), 1u);
	EXPECT_EQ(m.relevant_multi_patterns().size(), 0u);
}

TEST_F(tile_map_test, file_faults_name_the_file_and_keep_the_generation_moving)
{
	dir_.write_tile_file("bad.cfg", "[tile_pattern]\npattern=\"a\"\n[/tile_pattern]\n"
	                                "[multi_tile_pattern]\npattern=\"a,b\nc\"\n[/multi_tile_pattern]\n");
	dir_.write_tile_file("regex.cfg", "[tile_pattern]\npattern=\"(a\"\n[/tile_pattern]\n");
	dir_.write_tile_file("width.cfg",
	                     "[tile_pattern]\npattern=\"a,b\"\npattern_width=\"0\"\n[/tile_pattern]\n"
	                     "[tile_pattern]\npattern=\"c\"\n[/tile_pattern]\n");
	dir_.write("data/tiles/broken.cfg", "[tiles]\n[tile_pattern]\n");
	const struct {
		const char* file;
		const char* message;
		std::size_t patterns_after;
	} cases[] = {
	    {"bad.cfg", "data/tiles/bad.cfg: Inconsistent multi_tile_pattern size", 1},
	    {"regex.cfg", "data/tiles/regex.cfg: bad cell expression", 1},
	};
	// The cases depend on their order, since the pattern count is a running total. bad.cfg gives
	// one pattern before its fault, and that one stays; regex.cfg adds none, so the count is still
	// 1.
	for (const auto& c : cases) {
		const int g = tile_map::pattern_generation();
		testing::internal::CaptureStderr();
		try {
			tile_map::load(c.file);
			ADD_FAILURE() << c.file << " loaded";
		} catch (const tile_data_error& e) {
			// Only the start of the message is compared, so whatever detail follows it may vary.
			EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message);
		}
		testing::internal::GetCapturedStderr();
		// A failed load moves the generation as well, because patterns read before the fault may
		// have been added.
		EXPECT_EQ(tile_map::pattern_generation(), g + 1) << c.file;
		EXPECT_EQ(tile_map::num_tile_patterns(), c.patterns_after) << c.file;
		// Not tried again.
		tile_map::load(c.file);
		// The repeated load stands outside the try block: a file that failed counts as loaded, and
		// throwing a second time would fail the test.
		EXPECT_EQ(tile_map::pattern_generation(), g + 1) << c.file;
	}

	const int g = tile_map::pattern_generation();
	// The elements are never closed, so this fails in the markup reader with its own kind of
	// error, before any pattern is read. The generation moves all the same.
	EXPECT_THROW(tile_map::load("broken.cfg"), zml::parse_error);
	EXPECT_EQ(tile_map::pattern_generation(), g + 1);

	testing::internal::CaptureStderr();
	tile_map::load("width.cfg");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("data/tiles/width.cfg: TILE PATTERN REFUSED: pattern_width 0"), std::string::npos)
	    << err;
	// A bad width is reported and skipped rather than thrown: the count goes from 1 to 2 with the
	// pattern for c.
	EXPECT_EQ(tile_map::num_tile_patterns(), 2u) << "the refused pattern is left out, the next one loads";

	// A file the index names but that is not there is named where the index names it.
	dir_.set_index("a=\"one.cfg\"\nb=\"gone.cfg\"");
	try {
		tile_map::load("gone.cfg");
		ADD_FAILURE() << "gone.cfg loaded";
	} catch (const zml::parse_error& e) {
		// The place told is the index entry's, as the missing file has no lines of its own to
		// point to.
		EXPECT_EQ(e.message, "DATA ERROR: data/tiles.cfg line 3: Could not read file: data/tiles/gone.cfg\n");
	}
}

TEST_F(tile_map_test, a_file_takes_its_palettes_and_restores_the_scope)
{
	dir_.write_tile_file(
	    "pal.cfg", "palettes=\"mossy\"\n[tile_pattern]\nid=\"mossy_w\"\npattern=\"w\"\n[/tile_pattern]\n");
	dir_.write_tile_file("plain.cfg", "[tile_pattern]\nid=\"plain_v\"\npattern=\"v\"\n[/tile_pattern]\n");
	// The files are loaded inside an outer palette scope, to see both that it survives the loads
	// and that it does not leak into the patterns.
	level_object::palette_scope outer("night");
	tile_map::load("pal.cfg");
	tile_map::load("plain.cfg");
	// Palettes are held as a mask with one bit for each palette id.
	EXPECT_EQ(level_object::current_palettes(), std::uint32_t(1) << get_palette_id("night"));
	std::map<std::string, std::uint32_t> masks;
	for (const const_level_object_ptr& d : level_object::all()) {
		masks[d->id()] = d->palettes_recognized();
	}
	EXPECT_EQ(masks["mossy_w"], std::uint32_t(1) << get_palette_id("mossy"));
	// plain.cfg names no palettes and is loaded after pal.cfg under "night", yet its pattern has
	// neither palette.
	EXPECT_EQ(masks["plain_v"], 0u);
}

TEST_F(tile_map_test, reading_tile_patterns)
{
	const auto read = [](const std::string& attrs) {
		return tile_map::load_tile_pattern(parse("[tile_pattern]\n" + attrs + "\n[/tile_pattern]\n"));
	};
	const struct {
		const char* attrs;
		bool reverse, empty;
	} flags[] = {{"", true, false},
	             {"reverse=\"yes\"", true, false},
	             {"reverse=\"true\"", true, false},
	             {"reverse=\"false\"", true, false},
	             {"reverse=\"no\"", false, false},
	             {"empty=\"true\"", true, false},
	             {"empty=\"yes\"", true, true}};
	// The two flags have opposite defaults and each answers to one word: reverse is on unless it
	// is "no", so "false" leaves it on, and empty is off unless it is "yes", so "true" leaves it
	// off.
	for (const auto& f : flags) {
		const tile_pattern p = read(f.attrs);
		EXPECT_EQ(p.reverse, f.reverse) << f.attrs;
		EXPECT_EQ(p.empty, f.empty) << f.attrs;
	}

	// (offsets of the cells other than the centre, and the centre's text)
	const struct {
		const char* attrs;
		const char* centre;
		std::vector<std::pair<int, int>> offsets;
	} layouts[] = {
	    {"pattern=\"a\"", "a", {}},
	    {"", "^$", {}},
	    {"pattern=\"x,a b,y\"", "ab", {{0, -1}, {0, 1}}},
	    {"pattern=\"1,2,3,4,c,6,7,8,9\"",
	     "c",
	     {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
	    {"pattern=\"1,2,3,4,c,6,7,8,9,10,11,12\"",
	     "c",
	     {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, 2}, {0, 2}, {1, 2}}},
	    {"pattern=\"1,2,3,4,5,6,c,8,9,10,11,12\"\npattern_width=\"4\"",
	     "c",
	     {{-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}, {1, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}}},
	    {"pattern=\"1,2,3,4,5,6,7,8,9,10,11,12,c,14,15,16,17,18,19,20,21,22,23,24,25\"", "c", {}},
	};
	// Three cells are one column: above, centre, below. Longer patterns are three wide unless
	// pattern_width says otherwise, and 25 cells make five by five. With an even count the centre
	// is row 1 of four rows but column 2 of four columns, so offsets run from -1 to 2 down and
	// from -2 to 1 across. Blanks inside a cell are dropped, so "a b" is "ab".
	for (const auto& l : layouts) {
		const tile_pattern p = read(l.attrs);
		EXPECT_EQ(p.tile_regex, get_regex_from_pool(l.centre)) << l.attrs;
		// The 25-cell layout has no offsets in the table. It is recognised by the "25" in its
		// text, and only the count and the two corner cells are checked.
		if (l.offsets.empty() && std::string(l.attrs).find("25") != std::string::npos) {
			GTEST_ASSERT_EQ(p.surrounding_tiles.size(), 24u);
			EXPECT_EQ(p.surrounding_tiles.front().x_offset, -2);
			EXPECT_EQ(p.surrounding_tiles.front().y_offset, -2);
			EXPECT_EQ(p.surrounding_tiles.back().x_offset, 2);
			EXPECT_EQ(p.surrounding_tiles.back().y_offset, 2);
			continue;
		}
		std::vector<std::pair<int, int>> got;
		for (const tile_pattern::surrounding_tile& t : p.surrounding_tiles) {
			got.push_back(std::make_pair(t.x_offset, t.y_offset));
		}
		EXPECT_EQ(got, l.offsets) << l.attrs;
	}
	const tile_pattern twelve = read("pattern=\"1,2,3,4,c,6,7,8,9,10,11,12\"");
	// The surrounding cells keep their reading order with the centre left out, so entry 0 is the
	// top left cell.
	EXPECT_EQ(twelve.surrounding_tiles[0].regex, get_regex_from_pool("1"));
	EXPECT_EQ(read("pattern=\"a,,b\"").surrounding_tiles[0].regex, get_regex_from_pool("a"));
	EXPECT_EQ(read("pattern=\",,b\"").tile_regex, get_regex_from_pool("^$")) << "an empty centre is \"^$\"";
	// An empty neighbour keeps its empty text; the change to "^$" is made for the centre alone.
	EXPECT_EQ(read("pattern=\",,b\"").surrounding_tiles[0].regex, get_regex_from_pool(""));
}

} // namespace
