// Tile files loading and tile layers building on two threads at once give what one thread gives.
#include "level/tile_map.hpp"

#include "core/thread.hpp"
#include "tests/level/support/level_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string file_for(const std::string& code)
{
	std::string f;
	// A few patterns each, with filters, variations and a multi-tile pattern,
	// so that both threads compile regexes, fill the match cache and run formulas.
	f += "[tile_pattern]\nid=\"" + code + "_top\"\nimage=\"sheet.png\"\ntiles=\"+1\"\npattern=\".*,!" + code +
	     ",.*,.*," + code +
	     ",.*,.*,.*,.*\"\n[variation]\nimage=\"sheet.png\"\ntiles=\"+2\"\n[/variation]\n[/tile_pattern]\n";
	f += "[tile_pattern]\nid=\"" + code +
	     "_odd\"\nimage=\"sheet.png\"\ntiles=\"+3\"\nfilter=\"x % 2 = 1\"\npattern=\"" + code +
	     "\"\n[/tile_pattern]\n";
	f += "[tile_pattern]\nid=\"" + code + "\"\nimage=\"sheet.png\"\ntiles=\"+4\"\npattern=\"" + code +
	     "\"\n[/tile_pattern]\n";
	f += "[multi_tile_pattern]\nid=\"" + code + "_pair\"\nchance=\"50\"\npattern=\"" + code + "->x," + code +
	     "->x\"\n[x]\nid=\"" + code + "_pair\"\nimage=\"sheet.png\"\n[/x]\n[/multi_tile_pattern]\n";
	return f;
}

std::string layer_text(const std::string& code)
{
	std::string rows;
	for (int r = 0; r < 6; ++r) {
		rows += r ? "\n" : "";
		for (int c = 0; c < 12; ++c) {
			rows += (c ? "," : "") + ((r + c) % 5 ? code : std::string());
		}
	}
	return "unique_tiles=\"" + code + "\"\ntiles=\"" + rows + "\"";
}

std::vector<std::string> load_and_build(const std::string& code)
{
	tile_map m = level_test::make_layer(layer_text(code));
	std::vector<level_tile> tiles;
	m.build_tiles(tiles);
	m.set_tile(32 * 20, 0, code);
	m.build_tiles(tiles);
	return level_test::describe(tiles);
}

TEST(tile_threads, two_threads_load_and_build_at_once)
{
	level_test::tile_dir dir;
	level_test::write_cell_sheet("sheet.png", 64, 64);
	dir.write_tile_file("a.cfg", file_for("a"));
	dir.write_tile_file("b.cfg", file_for("b"));
	const std::string index = "a=\"a.cfg\"\nb=\"b.cfg\"";

	// What one thread builds, file after file.
	dir.set_index(index);
	const std::vector<std::string> alone_a = load_and_build("a");
	const std::vector<std::string> alone_b = load_and_build("b");
	ASSERT_FALSE(alone_a.empty());

	for (int round = 0; round < 3; ++round) {
		dir.set_index(index);
		std::vector<std::string> got_a, got_b;
		{
			threading::thread ta([&got_a] { got_a = load_and_build("a"); });
			threading::thread tb([&got_b] { got_b = load_and_build("b"); });
			ta.join();
			tb.join();
		}
		EXPECT_EQ(got_a, alone_a) << "round " << round;
		EXPECT_EQ(got_b, alone_b) << "round " << round;
	}
}

} // namespace
