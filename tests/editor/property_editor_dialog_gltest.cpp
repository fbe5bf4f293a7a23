// The property panel without input: its rows for each kind of variable, the difficulty bounds, and the
// mended faults: a step on a list, a label menu of a level file that does not exist.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "editor/editor.hpp"
#include "editor/property_editor_dialog.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/editor_entity_info.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/editor/support/gadget_level.hpp"

namespace
{

// Calls the property panel's methods directly and checks the texts it then shows, the object's
// variables and the editor's undo history. open_gadget writes an object type and a level that uses
// it, opens the level and returns the object labelled "gadget", which a test hands to the panel
// with set_entity. From then on the panel and the test share that object, so a change made through
// the panel is read back from the object itself or taken back with the editor's undo. No pointer
// or key events are sent.
class property_panel : public editor_test::fixture
{
  protected:
	// The three objects cover the cases the label menus need: the one edited, another with a
	// label, and one with none. Text passed as extra is appended to the level's objects. A failed
	// lookup is reported by EXPECT, which does not stop the caller, so the returned pointer may
	// then be null.
	entity_ptr open_gadget(const std::string& extra = std::string())
	{
		write("data/objects/props/edit_gadget.cfg", editor_test::gadget_type());
		write("data/level/edit-g.cfg",
		      editor_test::level_with("edit-g.cfg", editor_test::character("edit_gadget", 64, "gadget") +
		                                                editor_test::character("edit_gadget", 200, "alpha") +
		                                                editor_test::character("edit_gadget", 300, "") +
		                                                extra));
		editor& e = open("edit-g.cfg");
		e.change_tool(TOOL_SELECT_OBJECT);
		const entity_ptr g = e.get_level().get_entity_by_label("gadget");
		EXPECT_TRUE(g);
		return g;
	}
	editor_dialogs::property_editor_dialog& panel() { return *editor_->property_dialog(); }
	variant var(const entity_ptr& g, const std::string& name) { return g->vars()->query_value(name); }
};

// The texts of the panel's labels and button faces, in the order added.
std::vector<std::string> texts(const gui::dialog& d)
{
	// Looks at the panel's own widgets and does not go into grids, so a number's step buttons
	// appear as the single entry "grid". Button faces are put in brackets to keep them apart from
	// labels: the label hi would give "hi", the button "[hi]". A button whose face is not a label
	// gives "[]", and a widget of another kind adds nothing.
	std::vector<std::string> out;
	for (const gui::widget_ptr& w : d.widgets()) {
		if (const gui::label* l = dynamic_cast<const gui::label*>(w.get())) {
			out.push_back(l->current_text());
		} else if (const gui::button* b = dynamic_cast<const gui::button*>(w.get())) {
			const gui::label* l = dynamic_cast<const gui::label*>(b->label().get());
			out.push_back("[" + (l ? l->current_text() : std::string()) + "]");
		} else if (dynamic_cast<const gui::grid*>(w.get())) {
			out.push_back("grid");
		}
	}
	return out;
}

TEST_F(property_panel, each_kind_of_variable_gets_its_row_and_x_gets_none)
{
	const entity_ptr g = open_gadget();
	// The captured text is compared as a whole, so one more line written to stderr while the rows
	// are built fails the test.
	testing::internal::CaptureStderr();
	panel().set_entity(g);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "CURRENT VALUE: 0\n");
	// The first grid holds the picture and the difficulty bounds; after the label rows, a value's
	// text is followed by what edits it. The value text quotes a string and the button does not,
	// hence "motto: 'hi'" and then "[hi]". The list "bag" gets a grid just as the number "steps"
	// does. Since the lists must match exactly, a row for a position variable would fail here.
	const std::vector<std::string> expected = {
	    "grid",           "gadget",
	    "[Set Label]",    "steps: 3",
	    "grid",           "awake: 0",
	    "[toggle]",       "partner: (null)",
	    "[(set label)]",  "motto: 'hi'",
	    "[hi]",           "far_friend: (null)",
	    "[(set label)]",  "far_level: 'edit-far.cfg'",
	    "[edit-far.cfg]", "bag: [1, 2]",
	    "grid",
	};
	EXPECT_EQ(texts(panel()), expected);

	// A null entity is accepted input and leaves the panel empty.
	panel().set_entity(entity_ptr());
	EXPECT_TRUE(panel().widgets().empty());
}

TEST_F(property_panel, difficulty_bounds_never_go_below_no_bound)
{
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	custom_object& obj = dynamic_cast<custom_object&>(*g);
	// -1 stands for "no bound", and the steps below are counted from it.
	ASSERT_EQ(obj.min_difficulty(), -1);
	// The step down is dropped, not remembered: one step up afterwards gives 0, where a stored -2
	// would have given -1.
	panel().change_min_difficulty(-1);
	EXPECT_EQ(obj.min_difficulty(), -1);
	panel().change_min_difficulty(1);
	EXPECT_EQ(obj.min_difficulty(), 0);
	// Twelve steps of 1 from -1 end at 11, which also gives a text of two digits to check below.
	for (int i = 0; i != 12; ++i) {
		panel().change_max_difficulty(1);
	}
	EXPECT_EQ(obj.max_difficulty(), 11);
	// The first widget holds the picture and the difficulty grid: its texts follow the bounds.
	const gui::grid& top = dynamic_cast<const gui::grid&>(*panel().widgets().front());
	// Cells are found by position: 0 holds the minimum's text and 3 the maximum's, so changing the
	// layout of this grid means changing these indices.
	const gui::grid& bounds = dynamic_cast<const gui::grid&>(*top.visible_cells().at(1));
	EXPECT_EQ(dynamic_cast<const gui::label&>(*bounds.visible_cells().at(0)).current_text(), " 0");
	EXPECT_EQ(dynamic_cast<const gui::label&>(*bounds.visible_cells().at(3)).current_text(), "11");
}

TEST_F(property_panel, a_step_on_a_list_leaves_it_and_says_so)
{
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	// Kept from before the step, so the comparison below shows that the list's contents are
	// unchanged.
	const variant before = var(g, "bag");
	testing::internal::CaptureStderr();
	panel().change_numeric_property("bag", 10);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(var(g, "bag"), before);
	// Position 0 fixes the order too: the step is announced first, and the refusal that names the
	// property comes after it.
	EXPECT_EQ(err.find("CHANGE PROPERTY: 10\n"), 0u) << err;
	EXPECT_NE(err.find("cannot step \"bag\""), std::string::npos) << err;

	// A number steps; a null value takes the step.
	panel().change_numeric_property("steps", 1);
	EXPECT_EQ(var(g, "steps"), variant(4));
	panel().change_numeric_property("unset", -1);
	EXPECT_EQ(var(g, "unset"), variant(-1));
}

TEST_F(property_panel, a_toggle_stores_an_integer)
{
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	// A decimal that counts as true. The first toggle must therefore give 0 and the second 1, with
	// no trace of the old fraction.
	g->vars()->set_value("awake", variant(decimal::from_raw_value(500)));
	panel().toggle_property("awake");
	EXPECT_EQ(var(g, "awake"), variant(0));
	panel().toggle_property("awake");
	EXPECT_EQ(var(g, "awake"), variant(1));
}

// Every change the panel makes is one undo entry: counted, undone to the value before, redone, and the
// panel shows the value the undo gave back.
TEST_F(property_panel, each_change_is_one_undo_entry)
{
	// The value is taken as text so that a variable and a pair of bounds go through the same
	// comparisons in the loop.
	struct change_case {
		const char* what;
		std::function<void(editor_dialogs::property_editor_dialog&)> change;
		// The value changed, as text.
		std::function<std::string(const entity_ptr&)> value;
	};
	const auto of_var = [](const char* name) {
		// The lambda keeps the bare pointer, not a copy of the characters, so names passed to
		// of_var must outlive it, as string literals do.
		return [name](const entity_ptr& g) { return g->vars()->query_value(name).to_debug_string(); };
	};
	// Both bounds go into one text, so a change to the wrong one is noticed: raising the minimum
	// by 2 turns "-1..-1" into "1..-1".
	const auto difficulty = [](const entity_ptr& g) {
		const custom_object& o = dynamic_cast<const custom_object&>(*g);
		return std::to_string(o.min_difficulty()) + ".." + std::to_string(o.max_difficulty());
	};
	const change_case cases[] = {
	    {"minimum difficulty", [](editor_dialogs::property_editor_dialog& p) { p.change_min_difficulty(2); },
	     difficulty},
	    {"maximum difficulty", [](editor_dialogs::property_editor_dialog& p) { p.change_max_difficulty(3); },
	     difficulty},
	    {"number", [](editor_dialogs::property_editor_dialog& p) { p.change_numeric_property("steps", 10); },
	     of_var("steps")},
	    {"boolean", [](editor_dialogs::property_editor_dialog& p) { p.toggle_property("awake"); },
	     of_var("awake")},
	    {"label variable",
	     [](editor_dialogs::property_editor_dialog& p) { p.set_label_property("partner", {"alpha"}, 0); },
	     of_var("partner")},
	};
	const entity_ptr g = open_gadget();
	editor& e = *editor_;
	panel().set_entity(g);
	for (const change_case& c : cases) {
		SCOPED_TRACE(c.what);
		// Value and panel texts are both taken before the change, as the undo is measured against
		// them.
		const std::string before = c.value(g);
		const std::vector<std::string> shown_before = texts(panel());
		c.change(panel());
		const std::string after = c.value(g);
		// Without this, a change that did nothing would pass the undo comparisons below. As an
		// ASSERT in the test body it ends the whole test, not just this case.
		ASSERT_NE(after, before);
		EXPECT_EQ(e.unsaved_changes(), 1);
		EXPECT_EQ(e.history().undo_stack().size(), 1u);
		e.undo();
		// Read through the pointer obtained before the change, so undo has to show its effect on
		// this same object.
		EXPECT_EQ(c.value(g), before);
		EXPECT_EQ(texts(panel()), shown_before) << "the panel shows the undone value";
		EXPECT_EQ(e.unsaved_changes(), 0) << e.current_level_text();
		e.redo();
		EXPECT_EQ(c.value(g), after);
		// Puts the object back for the next case, which again expects one unsaved change and one
		// undo entry of its own.
		e.undo();
	}
	// A step that changes nothing (a list stays a list) records nothing.
	panel().change_numeric_property("bag", 1);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(property_panel, labels_of_a_missing_level_open_no_menu)
{
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	testing::internal::CaptureStderr();
	// The labels for "far_friend" come from the level named by "far_level", here "edit-far.cfg",
	// which this test does not write.
	panel().change_label_property("far_friend");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(panel().context_menu());
	EXPECT_NE(err.find("no such level file"), std::string::npos) << err;
	EXPECT_NE(err.find("edit-far.cfg"), std::string::npos) << err;
}

// A level file cut short: told as opening it with "o" is, no menu, and the editor goes on.
TEST_F(property_panel, labels_of_a_level_that_does_not_parse_are_told_and_open_no_menu)
{
	// The text ends inside a quoted value with its sections still open, so the file exists but
	// cannot be parsed.
	write("data/level/edit-far.cfg", "[level]\nid=\"edit-far.cfg\"\n[character]\ntype=\"edit_gad");
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	testing::internal::CaptureStderr();
	panel().change_label_property("far_friend");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(panel().context_menu());
	EXPECT_NE(err.find("ERROR: cannot list the labels of level edit-far.cfg for far_friend: "), std::string::npos)
	    << err;
	EXPECT_TRUE(editor_test::shown("cannot list the labels of level edit-far.cfg")) << "told on screen";
	// Trying to read the other level must leave the editor's level current, even when the reading
	// fails.
	EXPECT_EQ(&level::current(), &editor_->get_level());
	// The panel goes on: this level's labels still open their menu.
	panel().change_label_property("partner");
	EXPECT_TRUE(panel().context_menu());
}

TEST_F(property_panel, labels_come_from_the_level_the_variable_names_without_generated_ones)
{
	write("data/level/edit-far.cfg",
	      editor_test::level_with("edit-far.cfg", editor_test::character("edit_gadget", 64, "faraway") +
	                                                  editor_test::character("edit_gadget", 90, "")));
	const entity_ptr g = open_gadget();
	panel().set_entity(g);
	panel().change_label_property("far_friend");
	ASSERT_TRUE(panel().context_menu());
	const gui::grid& menu = dynamic_cast<const gui::grid&>(*panel().context_menu());
	// The other level has two objects but the menu one row: the object without a label is left
	// out.
	ASSERT_EQ(menu.nrows(), 1);
	EXPECT_EQ(dynamic_cast<const gui::label&>(*menu.visible_cells()[0]).current_text(), "faraway");
	panel().set_label_property("far_friend", {"faraway"}, 0);
	EXPECT_FALSE(panel().context_menu());
	EXPECT_EQ(g->query_value("far_friend"), variant("faraway"));
	EXPECT_EQ(&level::current(), &editor_->get_level()) << "the other level was only read";

	// This level's labels, for a variable without info.
	panel().change_label_property("partner");
	const gui::grid& own = dynamic_cast<const gui::grid&>(*panel().context_menu());
	std::vector<std::string> listed;
	for (const gui::widget_ptr& c : own.visible_cells()) {
		// Copied as text while the menu is open, because own refers to the menu's grid and the
		// choice further down closes it.
		listed.push_back(dynamic_cast<const gui::label&>(*c).current_text());
	}
	std::vector<std::string> all;
	editor_->get_level().get_all_labels(all);
	std::vector<std::string> shown;
	for (const std::string& l : all) {
		// The expected list is built from the level by the menu's rule: empty labels and those
		// beginning with '_' are left out. The comparison also requires the level's order.
		if (!l.empty() && l[0] != '_') {
			shown.push_back(l);
		}
	}
	EXPECT_EQ(listed, shown);
	EXPECT_EQ(shown.size(), 2u) << "gadget and alpha; the unnamed object's label is generated";
	// An index of -1 means no row was chosen: the menu closes and the variable stays null.
	panel().set_label_property("partner", listed, -1);
	EXPECT_FALSE(panel().context_menu());
	EXPECT_TRUE(g->query_value("partner").is_null()) << "a press beside the rows chooses nothing";
}

} // namespace

namespace
{

// Checks the sample data that the palettes are built from, so unlike the tests above it writes no
// files.
class sample_palettes : public editor_test::fixture
{
};

TEST_F(sample_palettes, the_sample_offers_every_kind_of_variable_and_a_preview_for_each_tileset)
{
	open("test.cfg");
	// Sets keep one copy of a repeated value, so the sizes checked below count different kinds and
	// categories, not objects.
	std::set<int> kinds;
	std::set<std::string> categories;
	for (const editor::enemy_type& t : editor::all_characters()) {
		categories.insert(t.category);
		// Relies on each listed character having a preview object that carries editor info.
		for (const editor_variable_info& v : t.preview->editor_info()->vars()) {
			kinds.insert(v.type());
		}
	}
	EXPECT_EQ(kinds.size(), 7u) << "number, x, y, level, label, text and boolean";
	EXPECT_GE(categories.size(), 2u);
	std::set<std::string> tileset_categories;
	for (const editor::tileset& t : editor::all_tilesets()) {
		EXPECT_TRUE(t.preview) << t.type;
		tileset_categories.insert(t.category);
	}
	EXPECT_GE(tileset_categories.size(), 2u);
}

} // namespace
