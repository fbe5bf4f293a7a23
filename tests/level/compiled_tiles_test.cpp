// Compiled tiles: index characters, palette offsets, zorder records, packed sheets, definition files, level
// rows.
#include "level/compiled_tiles.hpp"
#include "level/compiled_tiles_internal.hpp"

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "game/preferences.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using level_test::parse;

// With compiling switched on, building a definition also records its compiled copies, so the order
// of calls to this helper decides the indexes.
level_object_ptr make_def(const std::string& attrs)
{
	return level_object_ptr(new level_object(parse("[tile]\n" + attrs + "\n[/tile]\n")));
}

std::string index_text(const level_object& d)
{
	// Filled with a visible character so that the check of buf[3] proves the terminator was
	// written and was not there by chance.
	char buf[4] = {'x', 'x', 'x', 'x'};
	EXPECT_TRUE(d.write_compiled_index(buf));
	EXPECT_EQ(buf[3], '\0');
	return std::string(buf);
}

class compiled_tiles_test : public ::testing::Test
{
  protected:
	// The sheet has 4 by 4 cells of 16 pixels, so cells 0 to 15 exist. The compile records outlive
	// a test, and without the reset the indexes would go on from the test before.
	void SetUp() override
	{
		level_test::write_cell_sheet("sheet.png", 64, 64);
		compiled_tiles_internal::reset();
	}
	// Compile mode is shared state; left on, it would make later tests record definitions they
	// only meant to load.
	void TearDown() override { preferences::set_compiling_tiles(false); }

	// As a member it exists before SetUp writes the sheet and lasts until after TearDown.
	level_test::tile_dir dir_;
};

TEST_F(compiled_tiles_test, indexes_in_three_characters)
{
	// Three digits of base 64, highest first, where "!" stands for 63. So 100 is 1 * 64 + 36,
	// written "01a", and the largest index is 64 * 64 * 64 - 1 = 262143.
	const struct {
		int index;
		const char* text;
	} cases[] = {{0, "000"},    {63, "00!"},     {64, "010"}, {4095, "0!!"},
	             {4096, "100"}, {262143, "!!!"}, {100, "01a"}};
	for (const auto& c : cases) {
		EXPECT_EQ(compiled_tiles::encode_index(c.index), c.text);
		EXPECT_EQ(compiled_tiles::decode_index(c.text), c.index);
	}
	// A definition file holds 64 entries, so dividing by 64 gives the number of the file: 4095 is
	// in file 63.
	EXPECT_EQ(compiled_tiles::decode_index("0!!") / 64, 63) << "the file of an index";
	EXPECT_EQ(compiled_tiles::decode_index("0#1"), 1) << "characters outside the alphabet count as 0";
	// A definition that was never compiled writes "000".
	EXPECT_EQ(index_text(*make_def("image=\"sheet.png\"")), "000");
}

TEST_F(compiled_tiles_test, compiling_records_copies_and_the_palette_offset)
{
	preferences::set_compiling_tiles(true);
	// The ids are asked for and kept, not assumed to be 0 to 7, since other code in the process
	// may have registered palettes before.
	std::vector<int> ids;
	for (int i = 0; i < 8; ++i) {
		ids.push_back(get_palette_id("p" + std::to_string(i)));
	}
	const level_object_ptr first = make_def("image=\"sheet.png\"\ntiles=\"+1|+2|+1\"");
	// Takes three indexes: 1 for the definition itself, then one for each of its two palettes.
	const level_object_ptr d =
	    make_def("image=\"sheet.png\"\ntiles=\"+3\"\npalettes=\"p5,p2\"\nsolid_color=\"1,2,3\"");
	EXPECT_EQ(first->tile_index(), 0);
	EXPECT_EQ(d->tile_index(), 1);
	EXPECT_EQ(d->solid_color(), nullptr) << "compiled tiles find their colour again from the sheet";
	const compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	// One record for the first definition and three for the second. Fatal, because the lines below
	// index the list.
	GTEST_ASSERT_EQ(rec.nodes.size(), 4u);
	EXPECT_EQ(rec.nodes[0]->attr("tiles").str(), "+1|+2|+1");
	EXPECT_EQ(rec.nodes[0]->attr("image").str(), "tiles-compiled.png");
	// Each palette copy gets a cell of its own, so the numbers run on through +3, +4 and +5,
	// whereas the cell repeated in the first definition kept one number.
	EXPECT_EQ(rec.nodes[1]->attr("tiles").str(), "+3");
	EXPECT_EQ(rec.nodes[2]->attr("tiles").str(), "+4");
	EXPECT_EQ(rec.nodes[3]->attr("tiles").str(), "+5");
	EXPECT_FALSE(rec.nodes[2]->attr("palettes").str().size()) << "copies lose their palettes";
	// Every cell of the sheet is one opaque colour.
	EXPECT_EQ(rec.nodes[1]->attr("opaque").str(), "yes");
	EXPECT_FALSE(rec.nodes[1]->attr("solid_color").str().empty());
	// A copy remembers the same source as the definition it was made from.
	EXPECT_EQ(rec.sources[2], rec.sources[1]);

	const auto bit = [&](int k) { return std::uint32_t(1) << ids[k]; };
	// The offset added to index 1 depends on which of the definition's own palettes is set. p2
	// comes first although "p5,p2" names it last, giving 002, and p5 gives 003. p7 is not one of
	// its palettes and is ignored. With both set, the first copy is chosen.
	const struct {
		std::uint32_t mask;
		const char* text;
	} cases[] = {
	    {0, "001"}, {bit(2), "002"}, {bit(5), "003"}, {bit(5) | bit(7), "003"}, {bit(2) | bit(5), "002"}};
	for (const auto& c : cases) {
		// Replaces the earlier mask: if bits piled up, the row with p5 alone would still see p2
		// and give 002.
		d->set_palette(c.mask);
		EXPECT_EQ(index_text(*d), c.text) << c.mask;
	}
}

TEST_F(compiled_tiles_test, zorders_get_copies_of_their_own)
{
	preferences::set_compiling_tiles(true);
	const level_object_ptr d = make_def("image=\"sheet.png\"\ntiles=\"+1\"");
	// The first zorder is served by the definition itself, so there is no copy to return, however
	// often it is recorded.
	EXPECT_FALSE(level_object::record_zorder(d, 1));
	EXPECT_FALSE(level_object::record_zorder(d, 1));
	// A second zorder makes a copy, which takes the next free index, 1.
	const const_level_object_ptr c = level_object::record_zorder(d, 3);
	ASSERT_TRUE(c);
	EXPECT_EQ(c->tile_index(), 1);
	EXPECT_EQ(c->zorders(), std::vector<int>{3});
	// Asking again returns the same copy and does not record another.
	EXPECT_EQ(level_object::record_zorder(d, 3), c);
	EXPECT_FALSE(level_object::record_zorder(d, 1)) << "recording the first zorder again returns nothing";
	EXPECT_EQ(d->zorders(), (std::vector<int>{1, 3}));
	const compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	// The zorder of each copy is looked up by its node, for the definition's own record as well as
	// for the copy.
	EXPECT_EQ(rec.copy_zorders.at(rec.nodes[0]), 1);
	EXPECT_EQ(rec.copy_zorders.at(rec.nodes[1]), 3);
}

TEST_F(compiled_tiles_test, zorders_are_packed_whole_into_sheets)
{
	preferences::set_compiling_tiles(true);
	// One parsed node serves all 7193 definitions; each still gets a record and a slot of its own,
	// though they all show the same cell.
	const zml::node_ptr node = parse("[tile]\nimage=\"sheet.png\"\ntiles=\"+1\"\n[/tile]\n");
	const struct {
		int zorder;
		int copies;
		int sheet;
	} cases[] = {{1, 3000, 0}, {2, 2000, 1}, {3, 1096, 0}, {4, 1097, 1}};
	// A sheet has 4096 slots and a zorder is never split. 3000 go on sheet 0; 2000 more would make
	// 5000, so they open sheet 1. Then 1096 fill sheet 0 exactly, and 1097 no longer fit there and
	// join sheet 1, making 3097. Trying only the newest sheet would put zorder 3 on sheet 1.
	std::vector<level_object_ptr> defs;
	for (const auto& c : cases) {
		for (int i = 0; i < c.copies; ++i) {
			defs.push_back(level_object_ptr(new level_object(node)));
			level_object::record_zorder(defs.back(), c.zorder);
		}
	}
	testing::internal::CaptureStderr();
	ASSERT_TRUE(level_object::write_compiled());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("NUM_TILES: 7193 / 4096\n"), std::string::npos);
	// One line of what was counted, not one per cell.
	EXPECT_EQ(err.find("WRITING PALETTE"), std::string::npos);
	const compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	// Runs on through all the cases, because records lie in the order the definitions were built.
	std::size_t i = 0;
	for (const auto& c : cases) {
		for (int k = 0; k < c.copies; ++k, ++i) {
			EXPECT_EQ(rec.nodes[i]->attr("image").str(),
			          "tiles-compiled-" + std::to_string(c.sheet) + ".png");
			// Leaves the inner loop at the first wrong name, so one mistake does not print
			// thousands of failures.
			if (rec.nodes[i]->attr("image").str() != "tiles-compiled-" + std::to_string(c.sheet) + ".png") {
				break;
			}
		}
	}
	// Slots count from 0 per sheet: the 1096 of zorder 3 follow the 3000 of zorder 1.
	EXPECT_EQ(rec.nodes[3000 + 2000]->attr("tiles").str(), "+3000");
	EXPECT_TRUE(dir_.exists("images/tiles-compiled-0.png"));
	EXPECT_TRUE(dir_.exists("images/tiles-compiled-1.png"));
	EXPECT_FALSE(dir_.exists("images/tiles-compiled-2.png"));
	// 7193 copies: files 0 to 112, the last with 25 children.
	EXPECT_TRUE(dir_.exists("data/compiled/tiles/112.cfg"));
	EXPECT_FALSE(dir_.exists("data/compiled/tiles/113.cfg"));
	// 112 full files of 64 hold 7168 copies, which leaves 25.
	EXPECT_EQ(zml::parse_zml_from_file("data/compiled/tiles/112.cfg")->children().size(), 25u);
}

// A copy no level placed still loads with its definition file: it names a sheet that is written, after the
// placed copies' slots, and its slots hold its own cells; where the placed copies fill a sheet, it goes
// on the next.
TEST_F(compiled_tiles_test, copies_no_level_placed_name_a_written_sheet_with_their_cells)
{
	preferences::set_compiling_tiles(true);
	const struct {
		const char* what;
		int placed_cells; // distinct cells of the placed copies, all at zorder 0
		int sheet;        // of the unplaced copy
		int first_slot;
	} cases[] = {{"room left", 2, 0, 2}, {"a full sheet", 4096, 1, 0}};
	for (const auto& c : cases) {
		// Each case needs its records to begin at index 0 with no copies placed.
		compiled_tiles_internal::reset();
		std::vector<level_object_ptr> placed;
		for (int i = 0; i < c.placed_cells; ++i) {
			// The sheet has just 16 cells, so cell numbers repeat, but each definition still takes
			// its own slot; that is how 4096 of them fill a sheet.
			placed.push_back(make_def("image=\"sheet.png\"\ntiles=\"+" + std::to_string(i % 16) + "\""));
			level_object::record_zorder(placed.back(), 0);
		}
		// No zorder is recorded for this one, which is what makes it unplaced. It names three
		// tiles but two distinct cells, so it needs two slots.
		const level_object_ptr unplaced = make_def("image=\"sheet.png\"\ntiles=\"+7|+9|+7\"");
		level_object::compiled_files written;
		testing::internal::CaptureStderr();
		ASSERT_TRUE(level_object::write_compiled(&written)) << c.what;
		testing::internal::GetCapturedStderr();
		// The index of a definition is also its position among the records.
		const zml::node& copy = *compiled_tiles_internal::get().nodes[std::size_t(unplaced->tile_index())];
		const std::string sheet_name = "tiles-compiled-" + std::to_string(c.sheet) + ".png";
		EXPECT_EQ(copy["image"].str(), sheet_name) << c.what;
		// The repeated cell shares its slot: after two placed copies, "+7|+9|+7" becomes
		// "+2|+3|+2".
		EXPECT_EQ(copy["tiles"].str(), "+" + std::to_string(c.first_slot) + "|+" + std::to_string(c.first_slot + 1) +
		                                   "|+" + std::to_string(c.first_slot))
		    << c.what;
		// A count, so one more than the number of the last sheet.
		EXPECT_EQ(written.sheets, c.sheet + 1) << c.what;
		ASSERT_TRUE(dir_.exists("images/" + sheet_name)) << c.what;
		// Read without the cache and converted, so that the bytes compared below come from the
		// written file in a known layout.
		const surface sheet = graphics::convert_to_engine_format(surface_cache::get_no_cache(sheet_name));
		GTEST_ASSERT_NE(sheet.get(), nullptr);
		for (const auto& cell : {std::make_pair(c.first_slot, 7), std::make_pair(c.first_slot + 1, 9)}) {
			// A sheet has 64 slots to a row, each 16 pixels square with 4 bytes a pixel. Slot 3 is
			// in row 0 and starts 3 * 16 * 4 = 192 bytes in.
			const Uint8* p = static_cast<const Uint8*>(sheet->pixels) + (cell.first / 64) * 16 * sheet->pitch +
			                 (cell.first % 64) * 16 * 4;
			const std::uint32_t colour = level_test::cell_colour(cell.second);
			EXPECT_EQ(p[0], colour >> 24) << c.what << " slot " << cell.first;
			EXPECT_EQ(p[1], (colour >> 16) & 0xff) << c.what << " slot " << cell.first;
		}
		// Drops what this case left in the cache before the next one writes its sheets.
		surface_cache::invalidate_cache();
	}
}

TEST_F(compiled_tiles_test, a_zorder_beyond_one_sheet_fails_the_compile)
{
	preferences::set_compiling_tiles(true);
	// Two distinct cells, so two slots for each definition. Since a zorder is not split over
	// sheets, 2048 of these would fill one exactly and the next one is too many.
	const zml::node_ptr node = parse("[tile]\nimage=\"sheet.png\"\ntiles=\"+1|+2\"\n[/tile]\n");
	std::vector<level_object_ptr> defs;
	// Two slots a copy: 2049 copies need 4098 slots.
	for (int i = 0; i < 2049; ++i) {
		defs.push_back(level_object_ptr(new level_object(node)));
		level_object::record_zorder(defs.back(), 0);
	}
	testing::internal::CaptureStderr();
	EXPECT_FALSE(level_object::write_compiled());
	EXPECT_NE(testing::internal::GetCapturedStderr().find("NEED 4098 SLOTS"), std::string::npos);
	// The compile gives up before any sheet is written.
	EXPECT_FALSE(dir_.exists("images/tiles-compiled-0.png"));
}

// A sheet that cannot be written is named with the reason, and none of the compiled files is replaced.
TEST_F(compiled_tiles_test, a_sheet_that_cannot_be_written_is_named_and_nothing_is_replaced)
{
	preferences::set_compiling_tiles(true);
	const level_object_ptr def = make_def("image=\"sheet.png\"\ntiles=\"+5\"");
	level_object::record_zorder(def, 0);
	// The sheet loads first; then "images" is no folder to write into.
	surface_cache::get("sheet.png");
	std::filesystem::rename("images", "pictures");
	dir_.write("images", "a file where the folder was");
	// Stands for the result of an earlier compile, to be found untouched afterwards.
	dir_.write("data/compiled/tiles/0.cfg", "[tiles]\n[/tiles]\n");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(level_object::write_compiled());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not write file: images/tiles-compiled-0.png: Not a directory\n"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(dir_.read("data/compiled/tiles/0.cfg"), "[tiles]\n[/tiles]\n");
	std::vector<std::string> left;
	get_files_in_dir("data/compiled/tiles", &left);
	// Nothing else may lie beside the old file either, such as a new file only partly put in
	// place.
	EXPECT_EQ(left, std::vector<std::string>{"0.cfg"});
	// The plain file has to go first, because a directory cannot be renamed over it.
	std::filesystem::remove("images");
	std::filesystem::rename("pictures", "images");
}

TEST_F(compiled_tiles_test, an_unloadable_sheet_is_skipped_with_a_line)
{
	preferences::set_compiling_tiles(true);
	const level_object_ptr missing = make_def("image=\"nowhere.png\"\ntiles=\"+0\"");
	const level_object_ptr there = make_def("image=\"sheet.png\"\ntiles=\"+5\"");
	// Both definitions share a zorder and so are packed together; the sheet that is missing must
	// not spoil the other's cell or fail the compile.
	level_object::record_zorder(missing, 0);
	level_object::record_zorder(there, 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(level_object::write_compiled());
	EXPECT_NE(testing::internal::GetCapturedStderr().find("COULD NOT LOAD TILE SHEET 'nowhere.png'"),
	          std::string::npos);
	const zml::node& copy = *compiled_tiles_internal::get().nodes[std::size_t(there->tile_index())];
	EXPECT_EQ(copy["image"].str(), "tiles-compiled-0.png");
	// The text is a plus sign and a number, so the conversion starts one character in. The slot is
	// looked up, not assumed, since it depends on whether the skipped definition takes one.
	const int slot = std::atoi(copy["tiles"].str().c_str() + 1);
	const surface sheet = surface_cache::get_no_cache("tiles-compiled-0.png");
	GTEST_ASSERT_NE(sheet.get(), nullptr);
	const surface converted = graphics::convert_to_engine_format(sheet);
	// The slot of the loadable sheet's copy holds its cell 5.
	const Uint8* p = static_cast<const Uint8*>(converted->pixels) + (slot / 64) * 16 * converted->pitch +
	                 (slot % 64) * 16 * 4;
	const std::uint32_t c = level_test::cell_colour(5);
	EXPECT_EQ(p[0], c >> 24);
	EXPECT_EQ(p[1], (c >> 16) & 0xff);
	EXPECT_EQ(p[2], (c >> 8) & 0xff);
	EXPECT_EQ(p[3], 0xff);
}

class compiled_rows_test : public compiled_tiles_test
{
  protected:
	void SetUp() override
	{
		// The base goes first: it writes the sheet that the definitions below name and clears the
		// records.
		compiled_tiles_test::SetUp();
		std::string file = "[tiles]\n";
		// Entry i is index i and shows cell i, so an id in a result tells which index was looked
		// up.
		for (int i = 0; i < 4; ++i) {
			file += "[tile]\nid=\"c" + std::to_string(i) + "\"\nimage=\"sheet.png\"\ntiles=\"+" +
			        std::to_string(i) + "\"\n[/tile]\n";
		}
		dir_.write("data/compiled/tiles/0.cfg", file + "[/tiles]\n");
	}

	// Reads one row into n reserved tiles; the descriptions of what was filled.
	std::vector<std::string> read(const std::string& attrs, std::size_t n, std::size_t* cursor_out = nullptr)
	{
		// The vector is sized beforehand and read_row fills it from the cursor on, moving the
		// cursor past each tile it places.
		std::vector<level_tile> tiles(n);
		std::size_t cursor = 0;
		compiled_tiles::read_row(parse("[compiled_tiles]\n" + attrs + "\n[/compiled_tiles]\n"), tiles,
		                         cursor);
		if (cursor_out) {
			*cursor_out = cursor;
		}
		std::vector<std::string> res;
		// Only tiles before the cursor are described; those after it have no object to ask for an
		// id.
		for (std::size_t i = 0; i < cursor; ++i) {
			const level_tile& t = tiles[i];
			res.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.zorder) +
			              "," + t.object->id() + (t.face_right ? ",R" : ",L"));
		}
		return res;
	}
};

TEST_F(compiled_rows_test, reading_rows)
{
	// A comma moves 32 to the right, and a line break moves 32 down and back to the starting x.
	// References joined by a bar, or by nothing, share a place. In the third row 000 is at 10,0,
	// two line breaks lead to y 64, and a comma to x 42. The mark "~" turns only the reference
	// right after it, so 001 in the first row faces left. Commas at the end place nothing.
	const struct {
		const char* attrs;
		std::vector<std::string> tiles;
	} cases[] = {
	    {"x=\"64\"\ny=\"32\"\nzorder=\"3\"\ntiles=\"~000|001,\"", {"64,32,3,c0,R", "64,32,3,c1,L"}},
	    {"tiles=\",002\"", {"32,0,0,c2,L"}},
	    {"x=\"10\"\ntiles=\"000,\n\n,001\"", {"10,0,0,c0,L", "42,64,0,c1,L"}},
	    {"tiles=\"000001\"", {"0,0,0,c0,L", "0,0,0,c1,L"}},
	    {"tiles=\"000,,\"", {"0,0,0,c0,L"}},
	    {"tiles=\"\"", {}},
	    {"", {}},
	};
	for (const auto& c : cases) {
		// Four tiles are more than any row needs; leftover ones are no error.
		EXPECT_EQ(read(c.attrs, 4), c.tiles) << c.attrs;
	}
}

TEST_F(compiled_rows_test, indexes_past_63_come_from_the_next_file)
{
	// File n holds indexes 64n to 64n + 63: "010" is the first definition of file 1, "011" the second.
	std::string file = "[tiles]\n";
	for (int i = 0; i < 2; ++i) {
		file += "[tile]\nid=\"second_file" + std::to_string(i) + "\"\nimage=\"sheet.png\"\ntiles=\"+" +
		        std::to_string(i) + "\"\n[/tile]\n";
	}
	dir_.write("data/compiled/tiles/1.cfg", file + "[/tiles]\n");
	// One row draws on two files: the first two references are indexes 65 and 64, stacked at 0,
	// and the third, after a comma, is index 0 at x 32.
	EXPECT_EQ(read("tiles=\"011|010,000\"", 4),
	          (std::vector<std::string>{"0,0,0,second_file1,L", "0,0,0,second_file0,L", "32,0,0,c0,L"}));
	EXPECT_EQ(level_object::get_compiled("010")->id(), "second_file0");
}

TEST_F(compiled_rows_test, faults_of_rows)
{
	// A reference needs three characters, also after the mark. The row with three references and
	// two tiles must stop before writing past the end. File 0 has only entries 0 to 3, so 4 is not
	// found, and "100" is 4096, which would be in file 64, a file that does not exist.
	const struct {
		const char* attrs;
		std::size_t reserved;
		const char* message;
	} cases[] = {
	    {"tiles=\"000,00\"", 4, "ILLEGAL TILE FOUND"},
	    {"tiles=\"~00\"", 4, "ILLEGAL TILE FOUND"},
	    {"tiles=\"000|001|002\"", 2, "NOT ENOUGH COMPILED TILES REPORTED"},
	    {"tiles=\"004\"", 1, "COULD NOT LOAD COMPILED TILE: 004 -> 4"},
	    {"tiles=\"100\"", 1, "COULD NOT LOAD COMPILED TILE: 100 -> 4096"},
	};
	for (const auto& c : cases) {
		// Started anew for each row and ended after the catch, so the text belongs to that row
		// alone.
		testing::internal::CaptureStderr();
		try {
			read(c.attrs, c.reserved);
			ADD_FAILURE() << c.attrs << " was read";
		} catch (const tile_data_error& e) {
			EXPECT_EQ(std::string(e.what()), c.message);
		}
		const std::string err = testing::internal::GetCapturedStderr();
		// The message is both thrown and printed to stderr, as a data error and not as an
		// assertion.
		EXPECT_NE(err.find("DATA ERROR: " + std::string(c.message) + "\n"), std::string::npos) << err;
		EXPECT_EQ(err.find("ASSERTION"), std::string::npos) << err;
	}
	// Exactly as many references as reserved tiles fill them all.
	std::size_t cursor = 0;
	EXPECT_EQ(read("tiles=\"000|001|002\"", 3, &cursor).size(), 3u);
	EXPECT_EQ(cursor, 3u);
	// The first request for an index loads its whole file.
	EXPECT_EQ(level_object::get_compiled("002"), level_object::get_compiled("002"));
	EXPECT_EQ(level_object::get_compiled("001")->id(), "c1");
}

TEST_F(compiled_rows_test, writing_rows)
{
	preferences::set_compiling_tiles(true);
	std::vector<level_object_ptr> defs;
	for (int i = 0; i < 4; ++i) {
		// Only d3 has no solidity, and the writer looks at that when a tile is hidden.
		defs.push_back(make_def("id=\"d" + std::to_string(i) + "\"\nimage=\"sheet.png\"\ntiles=\"+" +
		                        std::to_string(i) + "\"\nsolid=\"" + (i == 3 ? "" : "yes") + "\""));
	}
	const auto tile = [&](int x, int y, int z, int def, bool right = false, bool hidden = false) {
		level_tile t;
		t.x = x;
		t.y = y;
		t.zorder = z;
		t.object = defs[std::size_t(def)];
		t.face_right = right;
		t.draw_flag = hidden;
		return t;
	};
	// Listed by zorder, then y, then x, the order in which the writer walks them to place its
	// commas and line breaks.
	const std::vector<level_tile> tiles = {
	    tile(64, 0, 0, 0, true),
	    tile(64, 0, 0, 1, true),
	    tile(128, 0, 0, 2),
	    tile(0, 64, 0, 1),
	    tile(32, 64, 0, 3, false, true),
	    tile(0, 0, 5, 2),
	    tile(32, 32, 5, 3, true, false),
	};
	std::vector<zml::node_ptr> rows;
	// Six of the seven tiles are written, one row for each zorder.
	EXPECT_EQ(compiled_tiles::write_rows(tiles, 0, rows), 6);
	GTEST_ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0]->attr("zorder").str(), "0");
	// The origin is the smallest x in the zorder, here that of the tile at 0,64, and not the x of
	// the first tile, which is 64.
	EXPECT_EQ(rows[0]->attr("x").str(), "0");
	EXPECT_EQ(rows[0]->attr("y").str(), "0");
	// Each mirrored reference carries its own mark; the hidden tile without
	// solidity is left out.
	EXPECT_EQ(rows[0]->attr("tiles").str(), ",,~000|~001,,002,\n\n001,");
	EXPECT_EQ(rows[1]->attr("zorder").str(), "5");
	EXPECT_EQ(rows[1]->attr("tiles").str(), "002,\n,~003,");

	// What was written reads back as the same placed tiles (compiled entry n
	// of the fixture's file stands for definition n here).
	std::vector<level_tile> back(6);
	std::size_t cursor = 0;
	for (const zml::node_ptr& row : rows) {
		// The cursor carries over between rows, so the second row goes on where the first stopped.
		compiled_tiles::read_row(row, back, cursor);
	}
	EXPECT_EQ(cursor, 6u);
	std::vector<std::string> expected;
	for (const level_tile& t : tiles) {
		// The writer's own rule for leaving out a tile: hidden and without solidity. One of the
		// two is not enough.
		if (!(t.draw_flag && t.object->solid().empty())) {
			// Swaps the leading letter, so d1 is expected back as c1.
			expected.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + "," +
			                   std::to_string(t.zorder) + ",c" + t.object->id().substr(1) +
			                   (t.face_right ? ",R" : ",L"));
		}
	}
	std::vector<std::string> got;
	for (const level_tile& t : back) {
		got.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.zorder) + "," +
		              t.object->id() + (t.face_right ? ",R" : ",L"));
	}
	EXPECT_EQ(got, expected);

	// The writer moves in steps of 32. From x 0 it goes past 40 and stands at 64, so no number of
	// commas can express the second tile and it throws.
	const std::vector<level_tile> off_grid = {tile(0, 0, 0, 0), tile(40, 0, 0, 1)};
	testing::internal::CaptureStderr();
	EXPECT_THROW(compiled_tiles::write_rows(off_grid, 0, rows), tile_data_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("last_x != tiles_[n].x: 64 != 40"),
	          std::string::npos);
}

} // namespace
