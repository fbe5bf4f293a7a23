// Tests of the segment, layers, level properties and statistics dialogs built over a real editor in a
// window: what each shows after it is built, and what its controls change in the level (clicks here are
// SDL events made in code; tests/editor/level_dialogs_xtest.cpp drives them with real input).
#include <gtest/gtest.h>

#include <climits>
#include <iostream>

#include "editor/editor.hpp"
#include "editor/editor_layers_dialog.hpp"
#include "editor/editor_level_properties_dialog.hpp"
#include "editor/editor_stats_dialog.hpp"
#include "editor/segment_editor_dialog.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "gui/gui_section_widget.hpp"
#include "tests/editor/support/dialog_texts.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/editor/support/level_dialog_fixtures.hpp"
#include "tests/gui/support/gui_events.hpp"

namespace
{

using editor_test::control_showing;
using editor_test::widget_texts;
typedef std::vector<std::string> texts;

// Fixture for dialogs built directly over an open editor. Its click finds a control by the text it
// shows at that moment, so it still works after a dialog has rebuilt its widgets, and var looks up
// a level variable.
class level_dialogs : public editor_test::fixture
{
  protected:
	// A press and release at the middle of the control showing the text.
	static void click(gui::dialog& d, const std::string& text)
	{
		const rect r = control_showing(d, text);
		// An empty rectangle is how control_showing says that nothing shows the text. Other tests
		// here use the same width check to prove that a control is absent.
		if (r.w() <= 0) {
			ADD_FAILURE() << "no control shows " << text;
			return;
		}
		const point p = editor_test::centre(r);
		// The press and the release go to the same point, since a button needs both to count as
		// clicked.
		d.process_event(gui_test::mouse_event(SDL_MOUSEBUTTONDOWN, p.x, p.y), false);
		d.process_event(gui_test::mouse_event(SDL_MOUSEBUTTONUP, p.x, p.y), false);
	}
	static const variant* var(const level& lvl, const std::string& name)
	{
		const auto it = lvl.vars().find(name);
		// Null means the variable was never stored, which the tests must tell apart from a stored
		// 0. The pointer leads into the level's own variables, so look it up again after a change.
		return it == lvl.vars().end() ? nullptr : &it->second;
	}
};

// Without a segment the layout tool's panel says what else the tool does: it moves the level's edges.
TEST_F(level_dialogs, the_segment_panel_tells_how_edges_move_until_a_segment_is_set)
{
	editor& e = open("long-meadow.cfg");
	editor_dialogs::segment_editor_dialog d(e);
	EXPECT_TRUE(d.widgets().empty());
	d.set_segment(1);
	// With a start position of 0, rfind can match only at the beginning, so this is a prefix test
	// that leaves the number open.
	EXPECT_EQ(widget_texts(d).front().rfind("Difficulty: ", 0), 0u);
	d.set_segment(-1);
	EXPECT_EQ(widget_texts(d), (texts{"Drag a level edge", "to move it"}));
	EXPECT_EQ(d.padding(), 20);
}

TEST_F(level_dialogs, each_segment_button_stores_the_value_it_shows)
{
	editor& e = open("test.cfg");
	editor_dialogs::segment_editor_dialog d(e);
	d.set_segment(3);
	EXPECT_EQ(widget_texts(d), (texts{"Difficulty: 0", "-10", "-1", "+1", "+10"}));
	EXPECT_EQ(var(e.get_level(), "segment_difficulty_start_3"), nullptr) << "nothing written by showing";
	// Each button with the value it must leave when the difficulty starts at 10.
	const std::pair<const char*, int> steps[] = {{"-10", 0}, {"-1", 9}, {"+1", 11}, {"+10", 20}};
	for (const auto& s : steps) {
		// Set back to 10 in every round, so no result depends on the button clicked before.
		d.set_segment_start_difficulty(10);
		EXPECT_EQ(widget_texts(d).front(), "Difficulty: 10");
		click(d, s.first);
		const variant* v = var(e.get_level(), "segment_difficulty_start_3");
		// Stops the test here if nothing was stored, since the next lines read through the
		// pointer.
		ASSERT_TRUE(v);
		EXPECT_TRUE(v->is_int());
		EXPECT_EQ(v->as_int(), s.second) << s.first;
		EXPECT_EQ(widget_texts(d).front(), "Difficulty: " + std::to_string(s.second));
	}
	// From 0 the "-10" button goes to -10: difficulties are not held at zero.
	d.set_segment_start_difficulty(0);
	click(d, "-10");
	EXPECT_EQ(widget_texts(d).front(), "Difficulty: -10");
	EXPECT_EQ(var(e.get_level(), "segment_difficulty_start_2"), nullptr);
	// Every value stored is a change of its own, undone one at a time.
	EXPECT_EQ(e.unsaved_changes(), 10);
	// The ten changes are two in each of the four rounds, a set and a click, plus the last set and
	// click. Undoing that click turns -10 back into 0.
	e.undo();
	ASSERT_TRUE(var(e.get_level(), "segment_difficulty_start_3"));
	EXPECT_EQ(var(e.get_level(), "segment_difficulty_start_3")->as_int(), 0);
	while (!e.history().undo_stack().empty()) {
		e.undo();
	}
	// Undoing everything removes the variable again instead of leaving it behind as 0.
	EXPECT_EQ(var(e.get_level(), "segment_difficulty_start_3"), nullptr) << "the first change made it";
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(level_dialogs, a_segment_variable_that_is_no_number_reads_as_zero)
{
	write("data/level/edit-odd.cfg",
	      "[level]\nid=\"edit-odd.cfg\"\ndimensions=\"0,0,1279,95\"\nsegment_width=\"320\"\n"
	      "[vars]\nsegment_difficulty_start_0=\"'hard'\"\nsegment_difficulty_start_1=\"[1, 2]\"\n"
	      "segment_difficulty_start_2=\"2.5\"\nsegment_difficulty_start_3=\"-2.5\"\n[/vars]\n[/level]\n");
	editor& e = open("edit-odd.cfg");
	const level& lvl = e.get_level();
	// Checks that the file's values were really read as a string and a list; otherwise the cases
	// below would not test what they claim.
	ASSERT_TRUE(var(lvl, "segment_difficulty_start_0") &&
	            var(lvl, "segment_difficulty_start_0")->is_string());
	ASSERT_TRUE(var(lvl, "segment_difficulty_start_1") && var(lvl, "segment_difficulty_start_1")->is_list());
	editor_dialogs::segment_editor_dialog d(e);
	struct shown {
		int segment;
		std::string label;
		bool reported;
		int after_plus_one;
	};
	// Decimals are cut toward zero and not reported: 2.5 shows 2 and steps to 3, -2.5 shows -2 and
	// steps to -1. The string and the list count as 0, with a message.
	const shown cases[] = {{0, "Difficulty: 0", true, 1},
	                       {1, "Difficulty: 0", true, 1},
	                       {2, "Difficulty: 2", false, 3},
	                       {3, "Difficulty: -2", false, -1}};
	for (const shown& c : cases) {
		SCOPED_TRACE(c.segment);
		testing::internal::CaptureStderr();
		d.set_segment(c.segment);
		const std::string err = testing::internal::GetCapturedStderr();
		// Compared as a flag, so a message that is missing and one that is not wanted both fail.
		EXPECT_EQ(err.find("not a number") != std::string::npos, c.reported) << err;
		EXPECT_EQ(widget_texts(d).front(), c.label);
		click(d, "+1");
		const variant* v = var(lvl, editor_dialogs::segment_editor_dialog::variable_name(c.segment));
		// The click replaces the string, list or decimal with a plain integer.
		ASSERT_TRUE(v && v->is_int());
		EXPECT_EQ(v->as_int(), c.after_plus_one);
	}
}

TEST_F(level_dialogs, layer_rows_follow_the_placed_tiles_in_zorder)
{
	write("data/level/edit-layers.cfg", editor_test::three_layer_level("edit-layers.cfg"));
	editor& e = open("edit-layers.cfg");
	// A hidden layer that no tile uses gets no row.
	e.get_level().hide_tile_layer(55, true);
	editor_dialogs::editor_layers_dialog d(e);
	// The ground pattern of layer 0 lays its flowers in layer 5.
	EXPECT_EQ(widget_texts(d), (texts{"-100", "0", "5", "1000"}));
	// The code below indexes rows 0 to 3, so a wrong count has to end the test here.
	GTEST_ASSERT_EQ(d.rows().size(), 4u);
	EXPECT_EQ(d.x(), graphics::screen_width() - 200);
	EXPECT_EQ(d.bg_alpha(), 255);
	for (const auto& row : d.rows()) {
		EXPECT_FALSE(row.hidden);
		EXPECT_EQ(row.checkbox->section(), gui_section::get("checkbox-filled"));
	}
	d.row_mouseover(3);
	EXPECT_EQ(e.get_level().highlight_layer(), 1000);
	// Row 4 is one past the last. An index off the rows clears the highlight, and INT_MIN stands
	// for no layer because 0 and negative numbers are real layers.
	d.row_mouseover(4);
	EXPECT_EQ(e.get_level().highlight_layer(), INT_MIN);
	// Row 0 is highlighted first so that -1 has something to clear.
	d.row_mouseover(0);
	d.row_mouseover(-1);
	EXPECT_EQ(e.get_level().highlight_layer(), INT_MIN);
}

TEST_F(level_dialogs, a_layer_click_is_one_undo_step_each_time)
{
	write("data/level/edit-layers.cfg", editor_test::three_layer_level("edit-layers.cfg"));
	editor& e = open("edit-layers.cfg");
	editor_dialogs::editor_layers_dialog d(e);
	// Asks the level afresh on each call, so the checks see its state and not what the dialog
	// remembers.
	const auto hidden = [&e] {
		std::set<int> all, h;
		e.get_level().get_tile_layers(&all, &h);
		return h;
	};
	// The argument is a row, not a layer: the rows are -100, 0, 5 and 1000, so row 1 is layer 0.
	d.row_selected(1);
	EXPECT_EQ(hidden(), std::set<int>{0});
	EXPECT_TRUE(d.rows()[1].hidden);
	EXPECT_EQ(d.rows()[1].checkbox->section(), gui_section::get("checkbox-empty"));
	d.row_selected(1);
	EXPECT_TRUE(hidden().empty());
	EXPECT_EQ(e.history().undo_stack().size(), 2u);
	EXPECT_EQ(e.unsaved_changes(), 0) << "what is hidden is not saved";
	// The undo stack holds a hide and then a show. Undoing the show hides layer 0 again, and
	// undoing the hide brings it back.
	e.undo();
	EXPECT_EQ(hidden(), std::set<int>{0});
	e.undo();
	EXPECT_TRUE(hidden().empty());
	e.redo();
	EXPECT_EQ(hidden(), std::set<int>{0});
	// Clicks off the rows change nothing.
	const std::size_t entries = e.history().undo_stack().size();
	d.row_selected(-1);
	d.row_selected(4);
	EXPECT_EQ(hidden(), std::set<int>{0});
	EXPECT_EQ(e.history().undo_stack().size(), entries);
}

TEST_F(level_dialogs, a_level_without_tiles_has_no_layer_rows)
{
	write("data/level/edit-bare.cfg", "[level]\nid=\"edit-bare.cfg\"\ndimensions=\"0,0,127,95\"\n[/level]\n");
	editor& e = open("edit-bare.cfg");
	editor_dialogs::editor_layers_dialog d(e);
	EXPECT_TRUE(d.rows().empty());
	EXPECT_TRUE(widget_texts(d).empty());
	// Set by hand so that clearing it can be seen; without rows, even row 0 is off the list.
	e.get_level().set_highlight_layer(4);
	d.row_mouseover(0);
	EXPECT_EQ(e.get_level().highlight_layer(), INT_MIN);
	d.row_selected(0);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(level_dialogs, level_properties_show_the_level)
{
	write("data/level/edit-props.cfg",
	      editor_test::small_level("id=\"edit-props.cfg\"\ntitle=\"Props\"\nprevious_level=\"pond.cfg\""));
	editor& e = open("edit-props.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	// The texts come in the order of the widgets. The empty one is the next level, which this file
	// does not set, and both checkboxes show because the level is not segmented.
	EXPECT_EQ(widget_texts(d),
	          (texts{"Level Properties", "Props", "Change Title", "Background", "(no background)",
	                 "Next Level", "", "Set", "Previous Level", "pond.cfg", "Set",
	                 "Horizontally Segmented Level", "Vertically Segmented Level"}));
	EXPECT_EQ(d.width(), graphics::screen_width());
	EXPECT_EQ(d.bg_alpha(), 255);
}

TEST_F(level_dialogs, each_kind_of_segmentation_hides_the_other_checkbox)
{
	struct segmentation_case {
		std::string attributes;
		bool horizontal, vertical;
	};
	// A checkbox is shown only while the other kind of segmentation is off, so a level with both
	// kinds shows neither.
	const segmentation_case cases[] = {
	    {"", true, true},
	    {"segment_width=\"128\"", true, false},
	    {"segment_height=\"96\"", false, true},
	    {"segment_width=\"128\"\nsegment_height=\"96\"", false, false},
	};
	for (const segmentation_case& c : cases) {
		SCOPED_TRACE(c.attributes);
		// A file name of its own each time: levels are read once per name.
		const std::string name = "edit-seg" + std::to_string(&c - cases) + ".cfg";
		// The name ends in the case's index, taken from its address within the array, which works
		// because the loop variable is a reference.
		write("data/level/" + name, editor_test::small_level("id=\"" + name + "\"\n" + c.attributes));
		editor& e = open(name);
		editor_dialogs::editor_level_properties_dialog d(e);
		EXPECT_EQ(control_showing(d, "Horizontally Segmented Level").w() > 0, c.horizontal);
		EXPECT_EQ(control_showing(d, "Vertically Segmented Level").w() > 0, c.vertical);
	}
}

TEST_F(level_dialogs, segmenting_widens_the_level_to_whole_multiples_of_32)
{
	// 960 by 96: already a multiple of 32 wide.
	write("data/level/edit-wide.cfg", "[level]\nid=\"edit-wide.cfg\"\ndimensions=\"0,0,959,99\"\n[/level]\n");
	editor& e = open("edit-wide.cfg");
	level& lvl = e.get_level();
	editor_dialogs::editor_level_properties_dialog d(e);
	click(d, "Horizontally Segmented Level");
	EXPECT_EQ(lvl.segment_width(), 960);
	// The far corner in the file is inclusive, so 959 and 99 mean 960 by 100. The width is already
	// 30 times 32 and stays, and the height is not touched by horizontal segmentation.
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 960, 100));
	click(d, "Horizontally Segmented Level");
	EXPECT_EQ(lvl.segment_width(), 0);
	click(d, "Vertically Segmented Level");
	// A height of 100 is rounded up to the next multiple of 32, which is 128, and the level grows
	// with it.
	EXPECT_EQ(lvl.segment_height(), 128);
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 960, 128));
	EXPECT_EQ(control_showing(d, "Horizontally Segmented Level").w(), 0);
	click(d, "Vertically Segmented Level");
	EXPECT_EQ(lvl.segment_height(), 0);
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 960, 128)) << "unticking keeps the size";
	EXPECT_EQ(e.unsaved_changes(), 4) << "each box ticked or unticked is a change";
	// Takes back the last untick, so the segment height returns. The next undo takes back the tick
	// itself and with it the growth from 100 to 128.
	e.undo();
	EXPECT_EQ(lvl.segment_height(), 128);
	e.undo();
	EXPECT_EQ(lvl.segment_height(), 0);
	EXPECT_EQ(lvl.boundaries(), rect(0, 0, 960, 100)) << "the level's own height again";
	e.undo();
	e.undo();
	EXPECT_EQ(lvl.segment_width(), 0);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(level_dialogs, a_background_is_chosen_from_the_menu)
{
	editor& e = open("test.cfg");
	editor_dialogs::editor_level_properties_dialog d(e);
	// The indexes passed below count into this list, so 1 means "hills" only while the list is
	// exactly this.
	GTEST_ASSERT_EQ(editor_dialogs::editor_level_properties_dialog::background_choices(),
	                (texts{"cave", "hills"}));
	d.change_background();
	ASSERT_TRUE(d.background_menu());
	// An index of -1 is a menu closed without a choice: the menu goes away and the background
	// stays as it was.
	d.execute_change_background({"cave", "hills"}, -1);
	EXPECT_FALSE(d.background_menu());
	EXPECT_EQ(e.get_level().get_background_id(), "");
	d.change_background();
	d.execute_change_background({"cave", "hills"}, 1);
	EXPECT_EQ(e.get_level().get_background_id(), "hills");
	EXPECT_NE(control_showing(d, "hills").w(), 0) << "the button shows the chosen id";
	EXPECT_EQ(control_showing(d, "(no background)").w(), 0);
}

TEST_F(level_dialogs, the_statistics_tables_count_the_level_and_the_selection)
{
	write("userdata/stats/test.cfg", editor_test::stats_fixture());
	editor& e = open("test.cfg");
	// The capture only keeps what loading prints out of the test output; the text is dropped.
	testing::internal::CaptureStderr();
	e.load_stats();
	testing::internal::GetCapturedStderr();
	{
		// This dialog lives in a block of its own, so it is gone before the selection changes and
		// a new one is built.
		editor_dialogs::editor_stats_dialog d(e);
		EXPECT_EQ(widget_texts(d), (texts{"Statistics (whole level)", "Seconds per Death", "2", "Time Played",
		                                  "2", "die", "1", "move", "12"}));
	}
	// Cells (0, 0) and (1, 2): seven moves and the death.
	editor::tile_selection s;
	s.tiles = {point(0, 0), point(1, 2)};
	e.set_selection(s);
	editor_dialogs::editor_stats_dialog d(e);
	// The first table is unchanged and a second one follows for the selection. Five of the twelve
	// moves lie outside the two cells. Seconds per death is time over deaths: 2 / 1 for the level,
	// 1 / 1 for the selection.
	EXPECT_EQ(widget_texts(d),
	          (texts{"Statistics (whole level)", "Seconds per Death", "2", "Time Played", "2", "die", "1",
	                 "move", "12", "Statistics (selection)", "Seconds per Death", "1", "Time Played", "1",
	                 "die", "1", "move", "7"}));
	// Twelve moves and one death make 13 records.
	EXPECT_EQ(e.stats().size(), 13u) << "the editor's records are left whole";
	// The size alone would not show records that had been emptied in place, so each one is checked
	// as well.
	for (const auto& r : e.stats()) {
		EXPECT_TRUE(r) << "only the dialog's copy is emptied";
	}
}

} // namespace
