// Tests of the editor's menu bar and file dialogs under real input through XTest: menus opened and items
// chosen with the pointer, the choose-level list, "New..." (empty, typed, cancelled, an existing name, a
// name outside the level directory) and "Save As...".
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "level/level.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace
{

typedef gui_test::modal_feeder::step step;
typedef std::vector<step> steps;

step key(KeySym k)
{
	return [k](gui_test::xtest_input& in) { in.key(k); };
}

// The text typed key by key: letters, digits, ".", "-" and "/".
steps type(const std::string& text)
{
	steps out;
	for (char c : text) {
		const KeySym k = c == '.'   ? XK_period
		                 : c == '-' ? XK_minus
		                 : c == '/' ? XK_slash
		                            : XStringToKeysym(std::string(1, c).c_str());
		out.push_back(key(k));
	}
	return out;
}

// The release goes with the press: a press that closes the dialog ends the steps,
// and a button left down would swallow the next test's press.
steps click_at(point p)
{
	return {[p](gui_test::xtest_input& in) { in.move(p.x, p.y); },
	        [](gui_test::xtest_input& in) {
		        in.press();
		        in.release();
	        }};
}

steps operator+(steps a, const steps& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// The middle of the button of a yes-or-no prompt, as it is drawn now.
point prompt_button(int answer)
{
	int ignored = 0;
	const std::unique_ptr<gui::dialog> d = editor::make_prompt("?", {"Yes", "No"}, &ignored);
	return editor_test::answer_button_centre(*d, answer);
}

// The middle of a row of the choose-level list (row -1: just below the last row).
point level_row(int row)
{
	gui::label title("Open Level", graphics::color_white(), 48);
	gui::grid list(1);
	const std::vector<std::string> levels = get_known_levels();
	for (const std::string& l : levels) {
		list.add_col(gui::widget_ptr(new gui::label(l, graphics::color_white(), 14)));
	}
	if (row < 0) {
		row = int(levels.size());
	}
	return point(30, title.height() + 10 + row * list.row_height() + list.row_height() / 2);
}

class editor_file_dialogs : public editor_test::fixture
{
  protected:
	const std::string& open_window() override { return gui_test::open_gui_window(); }
	void SetUp() override
	{
		editor_test::fixture::SetUp();
		write("data/level/edit-f.cfg", editor_test::small_level("id=\"edit-f.cfg\""));
		open("edit-f.cfg");
		editor::cache()["edit-f.cfg"] = editor_.get();
		editor::requested_level() = "edit-f.cfg";
	}
	void TearDown() override
	{
		editor::cache().clear();
		editor_test::fixture::TearDown();
	}
	editor_menu_dialog& bar() { return *editor_->menu_bar(); }
	template <typename F> void with_input(const steps& s, F f)
	{
		gui_test::modal_feeder feeder(s);
		f();
		feeder.finish();
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out()) << "the dialog was still open after the last step";
	}
	bool exists(const std::string& name) const { return std::ifstream(path() + "/" + name).good(); }
	// Types the name into the dialog of the menu bar's action and presses Return (were the replace
	// question asked then, "Yes" would answer it); the refusal is told on standard error and on screen.
	void expect_refused(void (editor_menu_dialog::*action)(), const std::string& typed,
	                    const std::string& told)
	{
		scene_overlays::reset();
		testing::internal::CaptureStderr();
		with_input(type(typed) +
		               steps{key(XK_Return),
		                     [](gui_test::xtest_input&) {
			                     std::this_thread::sleep_for(std::chrono::milliseconds(500));
		                     }} +
		               click_at(prompt_button(0)),
		           [&] { (bar().*action)(); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("ERROR: " + told + "\n"), std::string::npos) << err;
		EXPECT_EQ(scene_overlays::debug_message_texts(), std::vector<std::string>{told});
	}
};

TEST_F(editor_file_dialogs, a_click_on_a_row_chooses_that_level)
{
	const std::vector<std::string> levels = get_known_levels();
	ASSERT_GE(levels.size(), 2u);
	std::string chosen;
	with_input(click_at(level_row(1)), [&] { chosen = show_choose_level_dialog("Open Level"); });
	EXPECT_EQ(chosen, levels[1]);
	with_input(click_at(level_row(-1)) + click_at(point(700, 20)) + click_at(level_row(0)),
	           [&] { chosen = show_choose_level_dialog("Open Level"); });
	EXPECT_EQ(chosen, levels[0]) << "presses beside the rows and on the title leave the list open";
}

TEST_F(editor_file_dialogs, open_choosing_the_level_being_edited_changes_nothing)
{
	const std::vector<std::string> levels = get_known_levels();
	const auto at = std::find(levels.begin(), levels.end(), "edit-f.cfg");
	ASSERT_TRUE(at != levels.end());
	with_input(click_at(level_row(int(at - levels.begin()))), [&] { bar().open_level(); });
	EXPECT_FALSE(editor_->done());
	EXPECT_EQ(editor::requested_level(), "edit-f.cfg");
}

TEST_F(editor_file_dialogs, new_with_a_typed_name_writes_an_empty_level_and_goes_on_with_it)
{
	with_input({key(XK_Return)}, [&] { bar().new_level(); });
	EXPECT_FALSE(editor_->done()) << "no name, no level";
	EXPECT_EQ(editor::requested_level(), "edit-f.cfg");

	with_input(type("edit-new.cfg") + steps{key(XK_Escape)}, [&] { bar().new_level(); });
	EXPECT_FALSE(exists("data/level/edit-new.cfg")) << "Escape cancels";
	EXPECT_FALSE(editor_->done());

	with_input(type("edit-new.cfg") + steps{key(XK_Return)}, [&] { bar().new_level(); });
	EXPECT_EQ(read("data/level/edit-new.cfg"), "[level]\n[/level]\n");
	EXPECT_TRUE(editor_->done());
	EXPECT_EQ(editor::requested_level(), "edit-new.cfg");
	const editor fresh("edit-new.cfg");
	EXPECT_TRUE(fresh.get_level().get_chars().empty()) << "the new file opens as a level";
}

TEST_F(editor_file_dialogs, new_on_an_existing_level_asks_before_replacing_it)
{
	// A level of the folder that is not open in this run.
	write("data/level/edit-g.cfg", editor_test::small_level("id=\"edit-g.cfg\""));
	const std::string before = read("data/level/edit-g.cfg");
	with_input(type("edit-g.cfg") + steps{key(XK_Return)} + click_at(prompt_button(1)),
	           [&] { bar().new_level(); });
	EXPECT_EQ(read("data/level/edit-g.cfg"), before);
	EXPECT_FALSE(editor_->done());
	with_input(type("edit-g.cfg") + steps{key(XK_Return), key(XK_Escape)}, [&] { bar().new_level(); });
	EXPECT_EQ(read("data/level/edit-g.cfg"), before) << "Escape on the question keeps the level";
	with_input(type("edit-g.cfg") + steps{key(XK_Return)} + click_at(prompt_button(0)),
	           [&] { bar().new_level(); });
	EXPECT_EQ(read("data/level/edit-g.cfg"), "[level]\n[/level]\n");
	EXPECT_TRUE(editor_->done());
	EXPECT_EQ(editor::requested_level(), "edit-g.cfg");
}

// New... over a level open in this run would empty its file under its editor: over the level being
// edited, the editor left at once without asking about any level's unsaved work; over another, that
// level's editor went on with the old level and its next save warned of a change made elsewhere. Both are
// refused before the question whether to replace the file, saved or not, and told; files and paint stay.
TEST_F(editor_file_dialogs, new_over_a_level_open_here_is_refused)
{
	preferences::parse_arg("--no-debug");
	write("data/level/edit-o.cfg", editor_test::small_level("id=\"edit-o.cfg\""));
	editor_->add_tile_rect(0, "g", 0, 0, 0, 0);
	editor other("edit-o.cfg");
	other.add_tile_rect(0, "g", 32, 0, 32, 0);
	editor::cache()["edit-o.cfg"] = &other;
	const std::string own = read("data/level/edit-f.cfg"), others = read("data/level/edit-o.cfg");
	for (const bool saved : {false, true}) {
		if (saved) {
			ASSERT_TRUE(editor_->save_level());
			ASSERT_TRUE(other.save_level());
		}
		for (const char* typed : {"edit-f.cfg", "edit-o.cfg"}) {
			SCOPED_TRACE(std::string(typed) + (saved ? " saved" : " unsaved"));
			const std::string told =
			    std::string("Did not make the new level ") + typed + ": it is open here; choose another name";
			const std::string own_before = read("data/level/edit-f.cfg");
			const std::string other_before = read("data/level/edit-o.cfg");
			expect_refused(&editor_menu_dialog::new_level, typed, told);
			EXPECT_EQ(read("data/level/edit-f.cfg"), own_before);
			EXPECT_EQ(read("data/level/edit-o.cfg"), other_before);
			EXPECT_FALSE(editor_->done()) << "the editor did not leave";
			EXPECT_EQ(editor::requested_level(), "edit-f.cfg");
			EXPECT_EQ(editor_->unsaved_changes() != 0, !saved);
			EXPECT_EQ(other.unsaved_changes() != 0, !saved);
		}
	}
	EXPECT_NE(read("data/level/edit-f.cfg"), own) << "the paint was saved";
	EXPECT_NE(read("data/level/edit-o.cfg"), others);
	editor::cache().erase("edit-o.cfg");
}

TEST_F(editor_file_dialogs, names_outside_the_level_directory_are_refused)
{
	for (const char* name : {"../edit-out.cfg", "/tmp/edit-out.cfg"}) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(acceptable_level_name(name));
	}
	EXPECT_TRUE(acceptable_level_name("edit-in.cfg"));
	EXPECT_TRUE(acceptable_level_name("pack/edit-in.cfg")) << "a package's level";
	// What the designer is told, on screen (outside debug mode too) and on standard error.
	preferences::parse_arg("--no-debug");
	struct refusal {
		void (editor_menu_dialog::*action)();
		const char* typed;
		const char* told;
	};
	const refusal refusals[] = {
	    {&editor_menu_dialog::new_level, "../edit-out.cfg",
	     "A level's name stays inside the level directory: ../edit-out.cfg is refused"},
	    {&editor_menu_dialog::save_level_as, "../edit-out.cfg",
	     "A level's name stays inside the level directory: ../edit-out.cfg is refused"},
	    // Inside the level directory, but not as a plain name: the level would be known by two names.
	    {&editor_menu_dialog::new_level, "./edit-in.cfg",
	     "A level's name must be a plain file name, with no . or ..: ./edit-in.cfg is refused"},
	    {&editor_menu_dialog::save_level_as, "pack/../edit-in.cfg",
	     "A level's name must be a plain file name, with no . or ..: pack/../edit-in.cfg is refused"},
	    // No such folder: the write fails, and says why.
	    {&editor_menu_dialog::new_level, "sub/edit-in.cfg",
	     "Could not write the level sub/edit-in.cfg: No such file or directory (data/level/sub/edit-in.cfg)"},
	    // Names the level lists pass over: the level would vanish from Open, the links and the compilers.
	    {&editor_menu_dialog::new_level, "edit-in.cfg.tmp-1-1",
	     "edit-in.cfg.tmp-1-1 is refused: no level list shows a hidden file or a save's temporary file"},
	    {&editor_menu_dialog::save_level_as, "edit-in.cfg.tmp-1-1",
	     "edit-in.cfg.tmp-1-1 is refused: no level list shows a hidden file or a save's temporary file"},
	    {&editor_menu_dialog::save_level_as, "..cfg",
	     "..cfg is refused: no level list shows a hidden file or a save's temporary file"},
	    {&editor_menu_dialog::new_level, ".edit-in.cfg",
	     ".edit-in.cfg is refused: no level list shows a hidden file or a save's temporary file"},
	};
	// A neighbour whose back link a save under the name would rewrite.
	const std::string neighbour =
	    editor_test::small_level("id=\"edit-p.cfg\"\nnext_level=\"edit-other.cfg\"");
	write("data/level/edit-p.cfg", neighbour);
	editor_->get_level().set_previous_level("edit-p.cfg");
	for (const refusal& r : refusals) {
		SCOPED_TRACE(r.typed);
		scene_overlays::reset();
		testing::internal::CaptureStderr();
		with_input(type(r.typed) + steps{key(XK_Return)}, [&] { (bar().*r.action)(); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(exists("data/edit-out.cfg"));
		EXPECT_FALSE(exists("data/level/sub/edit-in.cfg"));
		EXPECT_FALSE(exists("data/level/edit-in.cfg"));
		EXPECT_FALSE(exists(std::string("data/level/") + r.typed));
		EXPECT_EQ(read("data/level/edit-p.cfg"), neighbour) << "no neighbour is touched";
		EXPECT_FALSE(editor_->done());
		EXPECT_EQ(editor_->filename(), "edit-f.cfg");
		EXPECT_NE(err.find(std::string("ERROR: ") + r.told + "\n"), std::string::npos) << err;
		EXPECT_EQ(scene_overlays::debug_message_texts(), std::vector<std::string>{r.told});
	}
}

TEST_F(editor_file_dialogs, save_as_renames_the_level_and_escape_saves_nothing)
{
	editor_->add_tile_rect(0, "g", 0, 0, 0, 0);
	with_input(type("edit-copy.cfg") + steps{key(XK_Escape)}, [&] { bar().save_level_as(); });
	EXPECT_FALSE(exists("data/level/edit-copy.cfg"));
	EXPECT_EQ(editor_->unsaved_changes(), 1);
	with_input(type("edit-copy.cfg") + steps{key(XK_Return)}, [&] { bar().save_level_as(); });
	EXPECT_TRUE(exists("data/level/edit-copy.cfg"));
	EXPECT_EQ(editor_->filename(), "edit-copy.cfg");
	EXPECT_EQ(editor::requested_level(), "edit-copy.cfg");
	EXPECT_EQ(editor::cache().count("edit-f.cfg"), 0u);
	EXPECT_EQ(editor::cache()["edit-copy.cfg"], editor_.get());
	EXPECT_FALSE(editor_->done()) << "editing goes on under the new name";
	EXPECT_EQ(editor_->unsaved_changes(), 0);
}

// Save As under the name of one of the level's own neighbours would make it lead to itself (and write the
// back link into the file it just wrote); over a level open with unsaved work it would drop that work
// unasked. Both are refused before the question whether to replace the file, and told; the neighbour's
// file and its open editor's paint stay.
TEST_F(editor_file_dialogs, save_as_over_its_own_neighbour_or_open_unsaved_work_is_refused)
{
	preferences::parse_arg("--no-debug");
	const std::string next = editor_test::small_level("id=\"edit-n.cfg\"\nprevious_level=\"edit-f.cfg\"");
	const std::string other = editor_test::small_level("id=\"edit-o.cfg\"");
	write("data/level/edit-n.cfg", next);
	write("data/level/edit-o.cfg", other);
	editor_->get_level().set_next_level("edit-n.cfg");
	editor_->add_tile_rect(0, "g", 0, 0, 0, 0);
	// Both open in this run with paint not saved yet.
	std::map<std::string, std::unique_ptr<editor>> open_here;
	for (const char* name : {"edit-n.cfg", "edit-o.cfg"}) {
		open_here[name].reset(new editor(name));
		open_here[name]->add_tile_rect(0, "g", 32, 0, 32, 0);
		editor::cache()[name] = open_here[name].get();
	}
	const struct {
		const char* typed;
		const char* told;
	} refusals[] = {
	    {"edit-n.cfg",
	     "Did not save as edit-n.cfg: it is this level's next_level, and a level cannot lead to itself"},
	    {"edit-o.cfg",
	     "Did not save as edit-o.cfg: it is open here with unsaved changes; save or undo them first"},
	};
	for (const auto& r : refusals) {
		SCOPED_TRACE(r.typed);
		expect_refused(&editor_menu_dialog::save_level_as, r.typed, r.told);
		EXPECT_EQ(read("data/level/edit-n.cfg"), next);
		EXPECT_EQ(read("data/level/edit-o.cfg"), other);
		EXPECT_EQ(editor_->filename(), "edit-f.cfg");
		EXPECT_NE(editor_->unsaved_changes(), 0);
		for (const auto& o : open_here) {
			EXPECT_EQ(editor::cache()[o.first], o.second.get()) << o.first;
			EXPECT_NE(o.second->unsaved_changes(), 0) << o.first << "'s paint was dropped";
		}
	}
	// The previous level too, however it is reached; and once the open level's work is saved, Save As may
	// replace it.
	editor_->get_level().set_previous_level("edit-o.cfg");
	EXPECT_EQ(
	    editor_->why_save_as_is_refused("edit-o.cfg"),
	    "Did not save as edit-o.cfg: it is this level's previous_level, and a level cannot lead to itself");
	editor_->get_level().set_previous_level("");
	EXPECT_TRUE(open_here["edit-o.cfg"]->save_level());
	EXPECT_EQ(editor_->why_save_as_is_refused("edit-o.cfg"), "");
	EXPECT_EQ(editor_->why_save_as_is_refused("edit-f.cfg"), "") << "its own name is a plain save";
}

// Save As under the name a portal of the level leads to asks the replace question as for any other file
// there: "Yes" replaces it with the level, whose portal now leads into itself, which plays as any portal.
TEST_F(editor_file_dialogs, save_as_under_the_name_a_portal_leads_to_asks_to_replace_it)
{
	preferences::parse_arg("--no-debug");
	const std::string target = editor_test::small_level("id=\"edit-o.cfg\"");
	write("data/level/edit-o.cfg", target);
	write("data/level/edit-q.cfg", "[level]\nid=\"edit-q.cfg\"\ndimensions=\"0,0,127,95\"\n[portal]\n"
	                               "rect=\"96,0,127,95\"\nlevel=\"edit-o.cfg\"\ndest=\"10,10\"\n[/portal]\n"
	                               "[/level]\n");
	editor::cache().clear();
	editor& e = open("edit-q.cfg");
	editor::cache()["edit-q.cfg"] = &e;
	editor::requested_level() = "edit-q.cfg";
	e.add_tile_rect(0, "g", 0, 0, 0, 0);
	EXPECT_EQ(e.why_save_as_is_refused("edit-o.cfg"), "");
	scene_overlays::reset();
	testing::internal::CaptureStderr();
	with_input(type("edit-o.cfg") +
	               steps{key(XK_Return),
	                     [](gui_test::xtest_input&) {
		                     std::this_thread::sleep_for(std::chrono::milliseconds(500));
	                     }} +
	               click_at(prompt_button(0)),
	           [&] { bar().save_level_as(); });
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.find("Did not save"), std::string::npos) << err;
	EXPECT_EQ(e.filename(), "edit-o.cfg");
	EXPECT_EQ(e.unsaved_changes(), 0);
	const std::string saved = read("data/level/edit-o.cfg");
	EXPECT_NE(saved, target);
	EXPECT_NE(saved.find("id=\"edit-o.cfg\""), std::string::npos) << saved;
	EXPECT_NE(saved.find("level=\"edit-o.cfg\""), std::string::npos) << saved;
	// The level saved so loads, its portal into itself and all.
	const level_ptr lvl(new level("edit-o.cfg"));
	GTEST_ASSERT_EQ(lvl->portals().size(), 1u);
	EXPECT_EQ(lvl->portals()[0].level_dest, "edit-o.cfg");
}

// A Save As that fails leaves the level as the file it was: the next "s", and the leave prompt's "Yes",
// save there; the reason is on screen.
TEST_F(editor_file_dialogs, a_failed_save_as_keeps_the_name_and_file_of_the_level)
{
	preferences::parse_arg("--no-debug");
	struct failing {
		std::string typed;
		std::string told;
	};
	const std::string long_name = std::string(300, 'a') + ".cfg";
	const failing names[] = {
	    // Named whole: a name cut short would be told alike for two long names.
	    {long_name, "could not save the level " + long_name + ": File name too long"},
	    // A package's level, in a package that does not exist.
	    {"a/b.cfg", "could not save the level a/b.cfg: No such file or directory"},
	};
	for (const failing& f : names) {
		SCOPED_TRACE(f.typed.substr(0, 20));
		editor_->add_tile_rect(0, "g", 0, 0, 0, 0);
		scene_overlays::reset();
		testing::internal::CaptureStderr();
		with_input(type(f.typed) + steps{key(XK_Return)}, [&] { bar().save_level_as(); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("ERROR: " + f.told), std::string::npos) << err;
		// On screen too, a long name and the reason after it going on in the lines below (the blanks
		// where they are broken left out of the comparison).
		const std::vector<std::string> shown = scene_overlays::debug_message_texts();
		ASSERT_FALSE(shown.empty());
		const auto without_blanks = [](std::string t) {
			t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
			return t;
		};
		std::string lines;
		for (const std::string& line : shown) {
			lines += line;
		}
		EXPECT_EQ(without_blanks(lines).find(without_blanks(f.told)), 0u) << lines;
		EXPECT_EQ(editor_->filename(), "edit-f.cfg");
		EXPECT_EQ(editor_->get_level().id(), "edit-f.cfg");
		EXPECT_EQ(editor::requested_level(), "edit-f.cfg");
		EXPECT_EQ(editor::cache().count("edit-f.cfg"), 1u);
		EXPECT_EQ(editor::cache().size(), 1u);
		EXPECT_NE(editor_->unsaved_changes(), 0) << "nothing was saved";

		EXPECT_TRUE(editor_->save_level());
		EXPECT_EQ(editor_->unsaved_changes(), 0);
		const editor reread("edit-f.cfg");
		EXPECT_EQ(editor_test::all_tiles(reread.get_level(), 0, 0, 0, 0)[0], std::vector<std::string>{"g"});
		EXPECT_EQ(editor_->filename(), "edit-f.cfg");
		editor_->add_tile_rect(0, "", 0, 0, 0, 0);
		EXPECT_TRUE(editor_->save_level());
	}
}

class editor_menu_clicks : public editor_file_dialogs
{
  protected:
	// The middle of the bar's button with that title.
	point button(const std::string& title)
	{
		const gui::grid* row = dynamic_cast<const gui::grid*>(bar().widgets().front().get());
		if (row) {
			for (const gui::widget_ptr& cell : row->visible_cells()) {
				const gui::button* b = dynamic_cast<const gui::button*>(cell.get());
				const gui::label* l = b ? dynamic_cast<const gui::label*>(b->label().get()) : nullptr;
				if (l && l->current_text() == title) {
					return point(bar().x() + row->x() + b->x() + b->width() / 2,
					             bar().y() + row->y() + b->y() + b->height() / 2);
				}
			}
		}
		ADD_FAILURE() << "no button " << title;
		return point(0, 0);
	}
	void click(point p)
	{
		input_.move(p.x, p.y);
		gui_test::deliver(bar());
		input_.press();
		claimed_ += gui_test::deliver(bar());
		input_.release();
		claimed_ += gui_test::deliver(bar());
	}
	gui_test::xtest_input input_;
	int claimed_ = 0;
};

TEST_F(editor_menu_clicks, a_menu_opens_at_the_pointer_and_a_press_on_a_row_runs_it)
{
	ASSERT_TRUE(input_.ok());
	const bool grid = editor::drawing_grid();
	const point view = button("View");
	click(view);
	ASSERT_TRUE(bar().context_menu()) << "the release on the button opens its menu";
	const gui::grid* popup = dynamic_cast<const gui::grid*>(bar().context_menu().get());
	ASSERT_TRUE(popup);
	EXPECT_EQ(popup->x(), view.x);
	EXPECT_EQ(popup->y(), view.y);
	EXPECT_EQ(popup->nrows(), 6);
	// The sixth row, "Hide Grid" or "Show Grid".
	const point row(popup->x() + 10, popup->y() + 5 * popup->row_height() + popup->row_height() / 2);
	input_.move(row.x, row.y);
	gui_test::deliver(bar());
	input_.press();
	EXPECT_GT(gui_test::deliver(bar()), 0);
	EXPECT_EQ(editor::drawing_grid(), !grid);
	EXPECT_FALSE(bar().context_menu());
	input_.release();
	gui_test::deliver(bar());
	editor::toggle_grid();

	click(button("File"));
	ASSERT_TRUE(bar().context_menu());
	// A press far from the popup closes it, runs nothing and goes no further.
	input_.move(700, 500);
	gui_test::deliver(bar());
	input_.press();
	EXPECT_GT(gui_test::deliver(bar()), 0);
	EXPECT_FALSE(bar().context_menu());
	EXPECT_FALSE(editor_->done());
	input_.release();
	gui_test::deliver(bar());

	// Beside the buttons, with no popup, the bar still keeps the press from the level.
	const int w = bar().width();
	input_.move(w - 5, 20);
	gui_test::deliver(bar());
	input_.press();
	EXPECT_GT(gui_test::deliver(bar()), 0);
	input_.release();
	gui_test::deliver(bar());
	EXPECT_FALSE(bar().context_menu());
}

} // namespace
