// Tests of the editor scripts: the sample's fill and clear scripts, "cells" with and without a selection,
// neighbours and their tiles, the debug line, one undo step per run, objects among it, and scripts that
// fail to parse.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/editor.hpp"
#include "editor/editor_script.hpp"
#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "zml/zml_value.hpp"

namespace
{

using editor_test::all_tiles;
using editor_test::shown;

class editor_scripts : public editor_test::fixture
{
  protected:
	// Overwrites the whole scripts file. Scripts already read are kept in memory, so a test that
	// writes the file again also calls forget_scripts.
	void scripts(const std::string& body)
	{
		write("data/editor/scripts.cfg", "[scripts]\n" + body + "[/scripts]\n");
	}
	// The formula is placed between double quotes in the markup, so strings inside it take single
	// quotes. Each block is five lines long as long as the formula has no line break, which the
	// line numbers in the reports depend on.
	static std::string script(const std::string& id, const std::string& formula)
	{
		return "[script]\nid=\"" + id + "\"\nscript=\"" + formula + "\"\n[/script]\n";
	}
	// The debug texts a script prints, one line each.
	std::string run_for_output(const std::string& id)
	{
		// The capture takes all that goes to standard error, so the tests read reports of failures
		// through this method too. googletest allows one such capture at a time, so don't call it
		// inside another.
		testing::internal::CaptureStderr();
		editor_->run_script(id);
		return testing::internal::GetCapturedStderr();
	}
};

TEST_F(editor_scripts, the_sample_fills_and_clears_as_one_undo_step_each)
{
	// This test writes no scripts file, so the names are those of the sample's own.
	EXPECT_EQ(editor_script::all_script_names(), (std::vector<std::string>{"fill", "clear"}));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	editor& e = open("edit-s.cfg");
	const auto before = all_tiles(e.get_level(), 0, 0, 127, 95);
	e.run_script("fill");
	const auto filled = all_tiles(e.get_level(), 0, 0, 127, 95);
	// Fatal, because at(0) below throws if the layer is missing.
	GTEST_ASSERT_EQ(filled.count(0), 1u);
	EXPECT_EQ(filled.at(0), std::vector<std::string>(12, "g"));
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
	// The level has 4 by 3 cells and its bottom row is ground already, which leaves 12 - 4 = 8 to
	// fill. Unsaved changes count the single commands, while the undo stack holds the run as one
	// entry.
	EXPECT_EQ(e.unsaved_changes(), 8) << "eight empty cells, each a command";
	EXPECT_EQ(e.history().open_groups(), 0u);
	e.run_script("clear");
	// Clearing takes the ground row as well as the filled cells, so the undo after it must bring
	// back all 12.
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95).at(0), std::vector<std::string>(12, ""));
	EXPECT_EQ(e.history().undo_stack().size(), 2u);
	e.undo();
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), filled);
	e.undo();
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), before);
	e.redo();
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), filled);
}

TEST_F(editor_scripts, cells_are_the_selection_or_every_cell_of_the_boundaries)
{
	scripts(script("cells", "debug(map(cells, [x, y]))") +
	        script("walk", "debug(map(cells, [up.x, up.y, up.tiles, down.tiles, left.x, right.x, tiles]))"));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	write("data/level/edit-neg.cfg",
	      "[level]\nid=\"edit-neg.cfg\"\ndimensions=\"-50,-10,13,31\"\n[/level]\n");
	editor& e = open("edit-s.cfg");
	// Shrinks the level to 64 by 32 pixels, which is two cells in one row, to keep the expected
	// list short.
	e.get_level().set_boundaries(rect(0, 0, 64, 32));
	EXPECT_EQ(run_for_output("cells"), "DEBUG FUNCTION: [[0, 0], [1, 0]]\n");
	editor::tile_selection s;
	// Deliberately out of order, and with (3, 1) outside the boundaries just set: a selection is
	// listed in its own order and isn't clipped to them.
	s.tiles = {point(3, 1), point(0, 0)};
	e.set_selection(s);
	EXPECT_EQ(run_for_output("cells"), "DEBUG FUNCTION: [[3, 1], [0, 0]]\n");
	// Cell (3, 1)'s neighbours: (3, 0) above, the ground of row 2 below.
	EXPECT_EQ(run_for_output("walk"),
	          "DEBUG FUNCTION: [[3, 0, [], ['g'], 2, 4, []], [0, -1, [], [], -1, 1, []]]\n");

	// The selection made in the first level doesn't carry over, so "cells" falls back to the
	// boundaries of this one.
	editor& n = open("edit-neg.cfg");
	// Left edge -50 starts at -32 (the remainder keeps the dividend's sign), top -10 at 0.
	EXPECT_EQ(run_for_output("cells"), "DEBUG FUNCTION: [[-1, 0], [0, 0]]\n");
	(void)n;
}

TEST_F(editor_scripts, debug_prints_while_evaluating_and_shows_when_applied)
{
	// The list holds two commands. The text goes to standard error when the formula is evaluated,
	// and to the screen, without its prefix, when the debug command is applied.
	scripts(script("say", "[debug(1, 'abc'), add_tiles('g', 0, 0)]"));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	open("edit-s.cfg");
	EXPECT_EQ(run_for_output("say"), "DEBUG FUNCTION: 1 'abc'\n");
	GTEST_ASSERT_GE(scene_overlays::debug_message_texts().size(), 1u);
	EXPECT_EQ(scene_overlays::debug_message_texts().back(), "1 'abc'");
}

// The formula to run, the layer its tiles must land in, and the cells it must paint, listed in
// sorted order.
struct tile_args_case {
	const char* call;
	int zorder;
	std::vector<point> cells;
};

TEST_F(editor_scripts, tile_functions_take_cells_and_find_the_layer_of_the_code)
{
	// The code w has two entries, and the first one's layer, 1000, has to win over 5. T has no
	// entry, so it falls to layer 0.
	write("data/editor.cfg",
	      "[editor]\n[tileset]\ntype=\"g\"\n[/tileset]\n[tileset]\ntype=\"w\"\nzorder=\"1000\"\n"
	      "[/tileset]\n[tileset]\ntype=\"w\"\nzorder=\"5\"\n[/tileset]\n[/editor]\n");
	// Two coordinates name a single cell and four name opposite corners. 2.9 is cut to 2, and null
	// counts as 0, so the fourth case runs from x = 2 back to x = 0: the corners may come in
	// either order.
	const tile_args_case cases[] = {
	    {"add_tiles('w', 2, 3)", 1000, {point(2, 3)}},
	    {"add_tiles('w', 2, 3, 4, 3)", 1000, {point(2, 3), point(3, 3), point(4, 3)}},
	    {"add_tiles('w', 2.9, 3)", 1000, {point(2, 3)}},
	    {"add_tiles('w', 2, 0, null)", 1000, {point(0, 0), point(1, 0), point(2, 0)}},
	    {"add_tiles('T', 1, 1)", 0, {point(1, 1)}},
	};
	for (const tile_args_case& c : cases) {
		SCOPED_TRACE(c.call);
		scripts(script("paint", c.call));
		// Without this the script read for the previous case would run again, since each case
		// reuses the id.
		editor_script::forget_scripts();
		write("data/level/edit-s.cfg", "[level]\nid=\"edit-s.cfg\"\ndimensions=\"0,0,255,255\"\n[/level]\n");
		editor& e = open("edit-s.cfg");
		e.run_script("paint");
		const auto tiles = all_tiles(e.get_level(), 0, 0, 255, 255);
		std::vector<point> painted;
		for (const auto& layer : tiles) {
			for (std::size_t i = 0; i < layer.second.size(); ++i) {
				if (!layer.second[i].empty()) {
					EXPECT_EQ(layer.first, c.zorder);
					// The codes come column by column, and 256 pixels make 8 cells a column: index
					// 19 is x = 19 / 8 = 2 and y = 19 % 8 = 3.
					painted.push_back(point(int(i / 8), int(i % 8)));
				}
			}
		}
		std::sort(painted.begin(), painted.end());
		EXPECT_EQ(painted, c.cells);
		// Removing with the same arguments clears them, whatever code is there.
		if (c.zorder == 1000) {
			// Fills all 64 cells of the layer with another code than the one the script names, so
			// the removal can't depend on a match.
			e.get_level().add_tile_rect(1000, 0, 0, 255, 255, "g");
			// Swaps the leading "add" for "remove", which turns add_tiles into remove_tiles and
			// leaves the arguments alone.
			scripts(script("unpaint", std::string(c.call).replace(0, 3, "remove")));
			editor_script::forget_scripts();
			e.run_script("unpaint");
			std::size_t left = 0;
			const auto after = all_tiles(e.get_level(), 0, 0, 255, 255);
			for (const std::string& code : after.at(1000)) {
				left += code.empty() ? 0 : 1;
			}
			EXPECT_EQ(left, 64 - c.cells.size());
		}
	}
}

// A script's changes, objects among them, are one undo entry: undoing it never takes the edit before it.
TEST_F(editor_scripts, a_scripts_objects_and_tiles_are_one_undo_entry)
{
	scripts(script("ant", "add_object('ant_black', 200, 100, 1)") +
	        script("place", "[add_object('drifter', 100, 200, true), add_tiles('g', 0, 0)]"));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	editor& e = open("edit-s.cfg");
	const std::size_t objects = e.get_level().get_chars().size();
	const auto untouched = all_tiles(e.get_level(), 0, 0, 127, 95);
	// An edit by hand before any script, at cell (1, 0). It has its own undo entry, which undoing
	// the script must leave in place.
	e.add_tile_rect(0, "g", 32, 0, 32, 0);
	const auto painted = all_tiles(e.get_level(), 0, 0, 127, 95);
	e.run_script("ant");
	GTEST_ASSERT_EQ(e.get_level().get_chars().size(), objects + 1);
	EXPECT_EQ(e.get_level().get_chars().back()->type_id(), "ant_black");
	EXPECT_EQ(e.history().undo_stack().size(), 2u);
	e.undo();
	EXPECT_EQ(e.get_level().get_chars().size(), objects) << "the script's ant goes";
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), painted) << "the paint before it stays";
	e.undo();
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), untouched);
	EXPECT_EQ(e.unsaved_changes(), 0);
	// The first redo brings back the paint and the second the ant.
	e.redo();
	e.redo();
	EXPECT_EQ(e.get_level().get_chars().size(), objects + 1);

	e.run_script("place");
	GTEST_ASSERT_EQ(e.get_level().get_chars().size(), objects + 2);
	// Held across the undo, so that the checks below can tell that this very object leaves the
	// level and comes back, not a new one like it.
	const entity_ptr lid = e.get_level().get_chars().back();
	EXPECT_EQ(lid->type_id(), "drifter");
	EXPECT_EQ(lid->x(), 100);
	EXPECT_EQ(lid->y(), 200);
	e.undo();
	EXPECT_FALSE(e.get_level().has_character(lid));
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), painted) << "the object and the tile go together";
	e.redo();
	EXPECT_TRUE(e.get_level().has_character(lid));
	EXPECT_NE(e.unsaved_changes(), 0);
}

TEST_F(editor_scripts, the_script_file_lists_ids_in_order_and_skips_other_children)
{
	// The id a appears twice: both are listed, but running it takes the later one. The function
	// block is neither listed nor runnable.
	scripts(script("a", "debug('first a')") + "[function]\nid=\"f\"\nscript=\"debug('f')\"\n[/function]\n" +
	        script("b", "3") + script("a", "debug('second a')") + script("n", "null"));
	EXPECT_EQ(editor_script::all_script_names(), (std::vector<std::string>{"a", "b", "a", "n"}));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	editor& e = open("edit-s.cfg");
	EXPECT_EQ(run_for_output("a"), "DEBUG FUNCTION: 'second a'\n");
	EXPECT_EQ(run_for_output("f"), "");
	EXPECT_EQ(run_for_output("missing"), "");
	// A number, null, an id that belongs to no script block and an unknown id: none of them may
	// leave a command or an empty undo entry behind.
	for (const char* id : {"b", "n", "f", "missing"}) {
		e.run_script(id);
	}
	EXPECT_EQ(e.unsaved_changes(), 0);
	EXPECT_TRUE(e.history().undo_stack().empty());
}

TEST_F(editor_scripts, a_script_that_does_not_parse_is_reported_and_the_rest_load)
{
	// The middle script lacks its coordinates, which already fails at parsing. It stands between
	// two good ones to show that reading goes on after it.
	scripts(script("good", "debug('good')") + script("bad", "add_tiles('g')") +
	        script("later", "debug('later')"));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	editor& e = open("edit-s.cfg");
	preferences::parse_arg("--no-debug");
	// The report comes when the list of scripts is asked for, not when the level is opened, so the
	// capture is placed around this call.
	testing::internal::CaptureStderr();
	const std::vector<std::string> names = editor_script::all_script_names();
	const std::string err = testing::internal::GetCapturedStderr();
	// The broken script keeps its place in the list, though running it does nothing.
	EXPECT_EQ(names, (std::vector<std::string>{"good", "bad", "later"}));
	EXPECT_NE(err.find("data/editor/scripts.cfg:"), std::string::npos) << err;
	EXPECT_NE(err.find("editor script 'bad' does not parse"), std::string::npos) << err;
	EXPECT_TRUE(shown("editor script 'bad' does not parse")) << "on screen too, outside debug mode";
	EXPECT_EQ(run_for_output("later"), "DEBUG FUNCTION: 'later'\n");
	EXPECT_EQ(run_for_output("bad"), "");
	(void)e;
}

TEST_F(editor_scripts, a_script_that_faults_is_told_changes_nothing_and_the_editor_goes_on)
{
	struct fault_case {
		const char* id;
		const char* formula;
		const char* told;
	};
	// Each paints a cell before the fault, which must not stay painted.
	const fault_case cases[] = {
	    {"type", "[add_tiles('g', 1, 0), add_tiles('g', 0, 0, 'a', 0)]", "failed: type error"},
	    {"unknown", "[add_tiles('g', 1, 0), add_object('no_such_creature', 10, 10, true)]",
	     "failed: DATA ERROR: Could not find file for object 'no_such_creature'"},
	    {"index", "[add_tiles('g', 1, 0), add_tiles('g', 0, 0, cells[100000].x, 0)]",
	     "failed: invalid index"},
	};
	std::string body;
	for (const fault_case& c : cases) {
		body += script(c.id, c.formula);
	}
	scripts(body);
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	editor& e = open("edit-s.cfg");
	// The designer's work in hand, which a fault must not take.
	e.add_tile_rect(0, "g", 0, 32, 0, 32);
	const auto before = all_tiles(e.get_level(), 0, 0, 127, 95);
	preferences::parse_arg("--no-debug");
	for (const fault_case& c : cases) {
		SCOPED_TRACE(c.id);
		const std::string err = run_for_output(c.id);
		const std::string where = "editor script '" + std::string(c.id) + "' failed";
		EXPECT_NE(err.find("ERROR: data/editor/scripts.cfg:"), std::string::npos) << err;
		EXPECT_NE(err.find("editor script '" + std::string(c.id) + "' " + c.told), std::string::npos) << err;
		// On screen too, where a long line is cut short.
		EXPECT_TRUE(shown("scripts.cfg:")) << where;
		EXPECT_TRUE(shown(where));
		// The first command of each list is valid on its own, so equal tiles here show that a
		// fault drops the whole run and not just the command that failed.
		EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 95), before);
		EXPECT_EQ(e.history().undo_stack().size(), 1u);
		EXPECT_EQ(e.history().open_groups(), 0u);
		EXPECT_EQ(e.unsaved_changes(), 1);
	}
	e.undo();
	EXPECT_EQ(all_tiles(e.get_level(), 0, 32, 0, 32).at(0), std::vector<std::string>{""})
	    << "the work before the faults is still the one entry";
}

// A script whose every cell falls beyond the level (each cell's x divided by 0) is told once a run, on
// standard error and on screen, with the number of its commands that reached out, and changes nothing.
TEST_F(editor_scripts, cells_beyond_the_level_are_told_once_a_run)
{
	editor_script::forget_scripts();
	// map makes one add_tiles command for each cell of the level, so a report for each command
	// would flood the output.
	scripts(script("far", "map(cells, add_tiles('g', x / 0, y))"));
	editor& e = open("lantern-garden.cfg");
	const auto before = all_tiles(e.get_level(), 0, 0, 799, 599);
	const std::string err = run_for_output("far");
	std::size_t lines = 0;
	// Searching on from at + 1 finds each further occurrence, so a repeated report would raise the
	// count above 1.
	for (std::size_t at = err.find("reach beyond"); at != std::string::npos;
	     at = err.find("reach beyond", at + 1)) {
		++lines;
	}
	EXPECT_EQ(lines, 1u) << err;
	// 25 by 19 cells, all beyond.
	EXPECT_NE(err.find("editor script 'far': the cells "), std::string::npos) << err;
	// 25 * 19 = 475 commands: the message spells out the cells of one and counts the other 474.
	EXPECT_NE(err.find(", and so do those of 474 more commands: nothing changes"), std::string::npos) << err;
	const std::vector<std::string>& on_screen = scene_overlays::debug_message_texts();
	EXPECT_EQ(std::count_if(
	              on_screen.begin(), on_screen.end(),
	              [](const std::string& m) { return m.find("editor script 'far'") != std::string::npos; }),
	          1)
	    << "one message on screen";
	EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 799, 599), before);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(editor_scripts, cells_beyond_the_level_are_held_to_its_cells)
{
	// first_row is the top row's four codes after the run; told is a part of the expected report,
	// or null where there must be none.
	struct reach_case {
		const char* formula;
		std::vector<std::string> first_row;
		const char* told;
	};
	// The level is 4 cells by 3; its bottom row is ground.
	const reach_case cases[] = {
	    {"add_tiles('g', 0, 0, 100000000, 0)",
	     {"g", "g", "g", "g"},
	     "0,0 to 100000000,0 reach beyond the level's cells 0,0 to 3,2: only those inside change"},
	    {"add_tiles('g', -2147483647, 0, 1, 0)", {"g", "g", "", ""}, "only those inside change"},
	    {"add_tiles('g', 5, 0, 2147483647, 0)", {"", "", "", ""}, "nothing changes"},
	    {"add_tiles('g', 3, 0, 2, 0)", {"", "", "g", "g"}, nullptr},
	};
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	for (const reach_case& c : cases) {
		SCOPED_TRACE(c.formula);
		editor_script::forget_scripts();
		scripts(script("reach", c.formula));
		// Opening the level again starts each case from the file, so the tiles painted by the case
		// before are gone.
		editor& e = open("edit-s.cfg");
		const std::string err = run_for_output("reach");
		EXPECT_EQ(all_tiles(e.get_level(), 0, 0, 127, 0).at(0), c.first_row);
		// The ground row must stay whole: a range held to the level may not spill into other rows.
		EXPECT_EQ(all_tiles(e.get_level(), 0, 64, 127, 64).at(0), std::vector<std::string>(4, "g"));
		if (c.told) {
			EXPECT_NE(err.find("data/editor/scripts.cfg:"), std::string::npos) << err;
			EXPECT_NE(err.find("editor script 'reach': the cells "), std::string::npos) << err;
			EXPECT_NE(err.find(c.told), std::string::npos) << err;
		} else {
			EXPECT_EQ(err.find("beyond"), std::string::npos) << err;
		}
	}
}

TEST_F(editor_scripts, a_script_that_faults_while_it_is_read_is_told_and_the_rest_load)
{
	// The index is out of range and all its operands are constants, so the fault comes while the
	// formula is read, before any run. The report therefore says that the script does not load.
	scripts(script("folded", "[1, 2][5]") + script("later", "debug('later')"));
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	open("edit-s.cfg");
	preferences::parse_arg("--no-debug");
	testing::internal::CaptureStderr();
	const std::vector<std::string> names = editor_script::all_script_names();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(names, (std::vector<std::string>{"folded", "later"}));
	const std::string told = "data/editor/scripts.cfg:4: editor script 'folded' does not load";
	EXPECT_NE(err.find("ERROR: " + told), std::string::npos) << err;
	EXPECT_TRUE(shown(told));
	EXPECT_EQ(run_for_output("folded"), "");
	EXPECT_EQ(run_for_output("later"), "DEBUG FUNCTION: 'later'\n");
}

} // namespace
