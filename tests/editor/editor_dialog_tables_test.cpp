// The figures the editor's dialogs show, without a window: the statistics table's rows and the cells a
// record counts in, the size a level is widened to when segmented, and the order of the background menu.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/editor_level_properties_dialog.hpp"
#include "editor/editor_stats_dialog.hpp"
#include "editor/segment_editor_dialog.hpp"
#include "game/stats.hpp"
#include "tests/core/support/scratch_cwd.hpp"

namespace
{

using editor_dialogs::editor_level_properties_dialog;
using editor_dialogs::editor_stats_dialog;
// The dialogs' static functions are called directly with small tables of input and expected
// output. Statistics records are built by kind and number and turned into rows, which are compared
// as an ordered vector, so a misplaced or extra row fails as well. The background menu is the one
// part that depends on the disk, and its tests therefore work in a scratch directory.
typedef std::vector<std::pair<std::string, int>> rows;

// The cases fill this by position, so a field added or moved here changes the meaning of every
// initialiser in the table below.
struct record_counts {
	int moves, deaths, quits, loads, customs, empties;
};

// Records come out grouped by kind and, apart from the load records, at one fixed point, since the
// table depends on how many there are of each.
editor_stats_dialog::record_list make_records(const record_counts& c)
{
	editor_stats_dialog::record_list out;
	const point p(40, 8);
	for (int i = 0; i < c.moves; ++i) {
		out.emplace_back(new stats::player_move_record(p, point(p.x + 1, p.y)));
	}
	for (int i = 0; i < c.deaths; ++i) {
		out.emplace_back(new stats::die_record(p));
	}
	for (int i = 0; i < c.quits; ++i) {
		out.emplace_back(new stats::quit_record(p));
	}
	for (int i = 0; i < c.loads; ++i) {
		out.emplace_back(new stats::load_level_record(120));
	}
	for (int i = 0; i < c.customs; ++i) {
		out.emplace_back(new stats::custom_record("coins", "3", p));
	}
	// An entry made without an argument is a null pointer, which table_rows has to pass over.
	for (int i = 0; i < c.empties; ++i) {
		out.emplace_back();
	}
	return out;
}

// Five moves make one second and the remainder is dropped: 14 moves give 2 seconds, and shared by
// 3 deaths that is 0 per death. Without deaths the per-death row is missing, so nothing is divided
// by zero. The die and move rows appear even at 0, the other kinds only when they occur. Capitals
// sort before small letters.
TEST(editor_stats_table, rows_come_in_byte_order_with_truncated_times)
{
	struct table_case {
		record_counts counts;
		rows expected;
	};
	const table_case cases[] = {
	    {{0, 0, 0, 0, 0, 0}, {{"Time Played", 0}, {"die", 0}, {"move", 0}}},
	    {{12, 1, 0, 0, 0, 0}, {{"Seconds per Death", 2}, {"Time Played", 2}, {"die", 1}, {"move", 12}}},
	    {{14, 3, 0, 0, 0, 0}, {{"Seconds per Death", 0}, {"Time Played", 2}, {"die", 3}, {"move", 14}}},
	    {{4, 0, 0, 0, 0, 0}, {{"Time Played", 0}, {"die", 0}, {"move", 4}}},
	    // Empty entries (unrecognised nodes of the file) count nowhere.
	    {{5, 0, 2, 1, 3, 4},
	     {{"Time Played", 1}, {"custom", 3}, {"die", 0}, {"load", 1}, {"move", 5}, {"quit", 2}}},
	};
	for (const table_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.counts.moves) + " moves, " + std::to_string(c.counts.deaths) +
		             " deaths");
		EXPECT_EQ(editor_stats_dialog::table_rows(make_records(c.counts)), c.expected);
	}
}

// A cell takes its first pixel but not the first of the next: x 31 is in cell 0, x 32 in cell 1.
// Left of zero the division must round down, so -1 lies in cell -1 and -33 in cell -2; plain
// integer division would put -1 in cell 0. One matching cell in the list is enough, and an empty
// list matches nothing.
TEST(editor_stats_table, a_record_counts_in_the_32_pixel_cell_it_lies_in)
{
	struct cell_case {
		point p;
		std::vector<point> cells;
		bool inside;
	};
	const cell_case cases[] = {
	    {point(31, 0), {point(0, 0)}, true},
	    {point(32, 0), {point(0, 0)}, false},
	    {point(32, 0), {point(1, 0)}, true},
	    {point(0, 31), {point(0, 0)}, true},
	    {point(0, 32), {point(0, 0)}, false},
	    {point(-1, 0), {point(0, 0)}, false},
	    {point(-1, -32), {point(-1, -1)}, true},
	    {point(-33, 0), {point(-1, 0)}, false},
	    {point(70, 70), {point(0, 0), point(2, 2)}, true},
	    {point(5, 5), {}, false},
	};
	for (const cell_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
		EXPECT_EQ(editor_stats_dialog::in_cells(c.p, c.cells), c.inside);
	}
	// A load record stands at (0, 0), so only cell (0, 0) takes it.
	const stats::load_level_record load(50);
	EXPECT_TRUE(editor_stats_dialog::in_cells(load.location(), {point(0, 0)}));
	EXPECT_FALSE(editor_stats_dialog::in_cells(load.location(), {point(1, 0)}));
}

TEST(editor_level_properties, segmentation_widens_to_the_next_multiple_of_32)
{
	// Each pair is the given size and the expected one. 1000 lies between 31 and 32 cells and
	// becomes 32 * 32 = 1024, while exact multiples, 0 among them, stay as they are.
	const std::pair<int, int> cases[] = {{1000, 1024}, {960, 960}, {1, 32},    {31, 32},    {32, 32},
	                                     {33, 64},     {0, 0},     {640, 640}, {1919, 1920}};
	for (const std::pair<int, int>& c : cases) {
		EXPECT_EQ(editor_level_properties_dialog::segmented_size(c.first), c.second) << c.first;
	}
}

// The order is that of the ids, not of the file names: a-b.cfg sorts before a.cfg because '-'
// comes before '.', yet the id a comes before a-b. Names that start with a dot and files with
// another ending are left out.
TEST(editor_level_properties, the_background_menu_lists_ids_in_byte_order)
{
	test_support::scratch_cwd dir("quillby-backgrounds-");
	for (const char* name :
	     {"cave.cfg", "Forest.cfg", "beach.cfg", "a.cfg", "a-b.cfg", "notes.txt", ".cfg", ".hidden.cfg"}) {
		dir.write(std::string("data/backgrounds/") + name, "[background]\n[/background]\n");
	}
	// A directory with a matching name must not be listed, so the ending alone does not decide.
	dir.make_dir("data/backgrounds/sub.cfg");
	const std::vector<std::string> expected = {"Forest", "a", "a-b", "beach", "cave"};
	EXPECT_EQ(editor_level_properties_dialog::background_choices(), expected);
}

TEST(editor_level_properties, no_background_files_give_no_menu_entries)
{
	// Nothing is written here, so even data/backgrounds is absent, and that must give an empty
	// list instead of an error.
	test_support::scratch_cwd dir("quillby-backgrounds-");
	EXPECT_TRUE(editor_level_properties_dialog::background_choices().empty());
}

// Levels keep a segment's difficulty in their [vars] under this name, so a change to the format
// would lose the values already stored.
TEST(segment_editor, each_segment_has_a_variable_of_its_own)
{
	EXPECT_EQ(editor_dialogs::segment_editor_dialog::variable_name(0), "segment_difficulty_start_0");
	EXPECT_EQ(editor_dialogs::segment_editor_dialog::variable_name(12), "segment_difficulty_start_12");
}

} // namespace
