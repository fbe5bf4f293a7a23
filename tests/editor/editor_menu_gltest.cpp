// Tests of the editor's menu bar without input: the six buttons, each menu's items and shortcut texts as
// the state makes them, one popup at a time, and the Window menu's switch.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_script.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/editor_fixture.hpp"

namespace
{

// Each pair holds an item's description and then its shortcut text. The action is left out, so
// that a whole menu can be compared with one EXPECT_EQ, order and number of items included.
typedef std::vector<std::pair<std::string, std::string>> item_texts;

item_texts texts(const std::vector<editor_menu_dialog::menu_item>& items)
{
	item_texts out;
	for (const editor_menu_dialog::menu_item& i : items) {
		out.push_back(std::make_pair(i.description, i.hotkey));
	}
	return out;
}

// Runs the item with that text.
void choose(const std::vector<editor_menu_dialog::menu_item>& items, const std::string& text)
{
	for (const editor_menu_dialog::menu_item& i : items) {
		if (i.description == text) {
			i.action();
			return;
		}
	}
	ADD_FAILURE() << "no item " << text;
}

// Every test starts with edit-m.cfg open, entered in the static cache and named as the requested
// level, while edit-n.cfg is only written to disk. A test that needs a second open level makes its
// own editor for it and enters that in the cache.
class editor_menus : public editor_test::fixture
{
  protected:
	void SetUp() override
	{
		editor_test::fixture::SetUp();
		write("data/level/edit-m.cfg", editor_test::small_level("id=\"edit-m.cfg\""));
		write("data/level/edit-n.cfg", editor_test::small_level("id=\"edit-n.cfg\""));
		open("edit-m.cfg");
		editor::cache()["edit-m.cfg"] = editor_.get();
		editor::requested_level() = "edit-m.cfg";
	}
	void TearDown() override
	{
		// The toggles are the run's: leave them as they were found.
		if (!editor::drawing_grid()) {
			// The grid and the stats can only be flipped here, not set, so the state is checked
			// first. An unconditional toggle would switch the grid off after every test that had
			// left it on.
			editor::toggle_grid();
		}
		if (editor::drawing_stats()) {
			editor::toggle_stats();
		}
		editor_test::fixture::TearDown();
	}
	editor_menu_dialog& bar() { return *editor_->menu_bar(); }
};

TEST_F(editor_menus, the_bar_holds_six_buttons_along_the_top)
{
	EXPECT_EQ(bar().x(), 0);
	EXPECT_EQ(bar().y(), 0);
	EXPECT_EQ(bar().height(), 40);
	EXPECT_EQ(bar().bg_alpha(), 255) << "opaque behind its buttons";
	// With no popup open, the grid of buttons is the bar's only child. An open popup is a second
	// one, which other tests count.
	ASSERT_EQ(bar().widgets().size(), 1u);
	const gui::grid* row = dynamic_cast<const gui::grid*>(bar().widgets().front().get());
	ASSERT_TRUE(row);
	std::vector<std::string> titles;
	// A title is reached through the button's label. The ASSERTs stop the test at a cell of
	// another type, before the null pointer of a failed cast is used.
	for (const gui::widget_ptr& cell : row->visible_cells()) {
		const gui::button* b = dynamic_cast<const gui::button*>(cell.get());
		ASSERT_TRUE(b);
		const gui::label* l = dynamic_cast<const gui::label*>(b->label().get());
		ASSERT_TRUE(l);
		titles.push_back(l->current_text());
	}
	EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Window", "Statistics", "Scripts"}));
	EXPECT_FALSE(bar().context_menu());
}

TEST_F(editor_menus, the_item_lists)
{
	const item_texts file = {
	    {"New...", ""}, {"Open...", "ctrl+o"}, {"Save", "ctrl+s"}, {"Save As...", ""}, {"Exit", "<esc>"}};
	EXPECT_EQ(texts(bar().file_menu()), file);
	item_texts edit = {{"Level Properties", ""},
	                   {"Undo", "u"},
	                   {"Redo", "r"},
	                   {"Edit Object...", ""},
	                   {"New Object...", ""}};
	EXPECT_EQ(texts(bar().edit_menu()), edit);
	// The object is built from the first palette entry and selected without being placed; a
	// selection is all that the extra item of the Edit menu needs.
	const entity_ptr crate = entity::build(editor::all_characters().front().node);
	editor_->get_level().editor_select_object(crate);
	edit.push_back({"Duplicate Object(s)", "ctrl+d"});
	EXPECT_EQ(texts(bar().edit_menu()), edit) << "duplicating needs a selection";
	const item_texts view = {{"Zoom Out", "x"},        {"Zoom In", "z"},   {"Hide Foreground", "f"},
	                         {"Hide Background", "b"}, {"Show Stats", ""}, {"Hide Grid", ""}};
	EXPECT_EQ(texts(bar().view_menu()), view);
	EXPECT_EQ(texts(bar().stats_menu()), (item_texts{{"Details...", ""}, {"Refresh stats", ""}}));
	item_texts scripts;
	for (const std::string& id : editor_script::all_script_names()) {
		scripts.push_back({id, ""});
	}
	ASSERT_FALSE(scripts.empty()) << "the sample has editor scripts";
	EXPECT_EQ(texts(bar().scripts_menu()), scripts);
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg", ""}})) << "nothing unsaved yet";
}

TEST_F(editor_menus, the_view_menu_says_what_its_items_will_do)
{
	// The list is fetched again for each choice because the texts change with the state: after
	// this line there is no "Hide Grid" any more, and choose() would report a failure.
	choose(bar().view_menu(), "Hide Grid");
	EXPECT_FALSE(editor::drawing_grid());
	choose(bar().view_menu(), "Show Stats");
	EXPECT_TRUE(editor::drawing_stats());
	// Taken while the foreground is still shown, so its "Hide Foreground" can be run a second time
	// when the foreground is already hidden. An item that toggled would bring it back.
	const std::vector<editor_menu_dialog::menu_item> stale = bar().view_menu();
	choose(bar().view_menu(), "Hide Foreground");
	EXPECT_FALSE(editor_->get_level().show_foreground());
	choose(stale, "Hide Foreground");
	EXPECT_FALSE(editor_->get_level().show_foreground()) << "an item sets the value it named, no toggle";
	choose(bar().view_menu(), "Hide Background");
	EXPECT_FALSE(editor_->get_level().show_background());
	EXPECT_EQ(texts(bar().view_menu()), (item_texts{{"Zoom Out", "x"},
	                                                {"Zoom In", "z"},
	                                                {"Show Foreground", "f"},
	                                                {"Show Background", "b"},
	                                                {"Hide Stats", ""},
	                                                {"Show Grid", ""}}));
	choose(bar().view_menu(), "Zoom In");
	EXPECT_EQ(editor_->zoom(), 1);
	// A larger zoom value is further out: four steps out from 1 end at 8.
	for (int i = 0; i < 4; ++i) {
		choose(bar().view_menu(), "Zoom Out");
	}
	EXPECT_EQ(editor_->zoom(), 8);
}

TEST_F(editor_menus, one_popup_at_a_time_and_a_press_beside_its_rows_runs_nothing)
{
	bar().show_file_menu();
	// Holding the pointer keeps the first popup alive, so the second cannot be created at the same
	// address and the comparison below tells them apart.
	const gui::widget_ptr file = bar().context_menu();
	ASSERT_TRUE(file);
	bar().show_edit_menu();
	ASSERT_TRUE(bar().context_menu());
	EXPECT_NE(bar().context_menu(), file);
	EXPECT_EQ(bar().widgets().size(), 2u) << "the buttons and one popup";
	const gui::grid* popup = dynamic_cast<const gui::grid*>(bar().context_menu().get());
	ASSERT_TRUE(popup);
	// One row for each of the five Edit items; nothing is selected, so there is no sixth for
	// duplicating.
	EXPECT_EQ(popup->nrows(), 5);

	int runs = 0;
	const std::vector<editor_menu_dialog::menu_item> items = {{"one", "", [&runs] { ++runs; }}};
	bar().show_menu(items);
	// The index -1 stands for a press beside the rows: the popup closes just as it does after a
	// choice, but no action runs.
	bar().execute_menu_item(items, -1);
	EXPECT_EQ(runs, 0);
	EXPECT_FALSE(bar().context_menu());
	EXPECT_EQ(bar().widgets().size(), 1u);
	bar().show_menu(items);
	bar().execute_menu_item(items, 0);
	EXPECT_EQ(runs, 1);
	EXPECT_FALSE(bar().context_menu());
	bar().show_menu({});
	EXPECT_TRUE(bar().context_menu()) << "an empty menu still opens";
	bar().execute_menu_item({}, -1);
	EXPECT_FALSE(bar().context_menu());
}

// The "*" marks the levels with unsaved work, the one shown or another, and goes with a save or an undo.
TEST_F(editor_menus, the_window_menu_marks_the_levels_with_unsaved_work)
{
	editor other("edit-n.cfg");
	// The cache holds a plain pointer to this local editor, so the entry has to be erased before
	// the test returns and the editor is destroyed.
	editor::cache()["edit-n.cfg"] = &other;
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg", ""}, {"edit-n.cfg", ""}}));
	// The corners 0 and 31 are inclusive and cover one 32-pixel cell. The change is made in the
	// other editor directly, which shows that the menu asks each cached editor about its own
	// state.
	other.add_tile_rect(0, "g", 0, 0, 31, 31);
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg", ""}, {"edit-n.cfg *", ""}}))
	    << "the level shown has nothing to save, the other has";
	editor_->add_tile_rect(0, "g", 32, 0, 63, 31);
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg *", ""}, {"edit-n.cfg *", ""}}));
	ASSERT_TRUE(other.save_level());
	// The two marks go in different ways: the other level was saved, this one is back at its
	// unchanged state by an undo.
	editor_->undo();
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg", ""}, {"edit-n.cfg", ""}}));
	editor::cache().erase("edit-n.cfg");
}

TEST_F(editor_menus, the_window_menu_switches_to_another_open_level_only)
{
	editor other("edit-n.cfg");
	editor::cache()["edit-n.cfg"] = &other;
	editor_->set_pos(0, 0);
	EXPECT_EQ(texts(bar().window_menu()), (item_texts{{"edit-m.cfg", ""}, {"edit-n.cfg", ""}}));
	// The popup is opened first so that the checks below can tell whether an item closed it.
	// choose() runs the action directly, without execute_menu_item(), which would close the popup
	// in either case.
	bar().show_window_menu();
	choose(bar().window_menu(), "edit-m.cfg");
	EXPECT_FALSE(editor_->done()) << "the level being edited";
	EXPECT_TRUE(bar().context_menu());
	choose(bar().window_menu(), "edit-n.cfg");
	EXPECT_TRUE(editor_->done());
	// A switch ends this editor and leaves the name of the next level in requested_level(); the
	// test does not open that level itself.
	EXPECT_EQ(editor::requested_level(), "edit-n.cfg");
	EXPECT_FALSE(bar().context_menu()) << "the switch closes the popup";
	editor::cache().erase("edit-n.cfg");
}

} // namespace
