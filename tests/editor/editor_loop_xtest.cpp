// Tests of the editor's entry and loop under real input through XTest: the window in the editor's size
// while editing and the game's after, Escape and closing the window with unsaved changes asking first,
// "o" going on with another level without nesting, and a resized window kept for the next visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

#include <SDL.h>
#include <sys/resource.h>

#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/editor_fixture.hpp"
#include "tests/editor/support/panel_input.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace
{

struct window_seen {
	int w = 0, h = 0;
	bool resizable = false;
};

window_seen current_window()
{
	window_seen s;
	if (const SDL_Surface* screen = SDL_GetVideoSurface()) {
		s.w = screen->w;
		s.h = screen->h;
		s.resizable = (screen->flags & SDL_RESIZABLE) != 0;
	}
	return s;
}

class editor_loop : public editor_test::fixture
{
  protected:
	const std::string& open_window() override { return gui_test::open_gui_window(); }
	void SetUp() override
	{
		editor_test::fixture::SetUp();
		write("data/level/edit-a.cfg", editor_test::small_level("id=\"edit-a.cfg\""));
		write("data/level/edit-b.cfg", editor_test::small_level("id=\"edit-b.cfg\""));
	}
	void TearDown() override
	{
		for (auto& entry : editor::cache()) {
			if (entry.second != editor_.get()) {
				delete entry.second;
			}
		}
		editor::cache().clear();
		editor_test::fixture::TearDown();
	}
	// An editor of the level in the cache, with one unsaved change.
	editor& changed(const std::string& name)
	{
		editor& e = open(name);
		editor::cache()[name] = &e;
		e.add_tile_rect(0, "g", 0, 0, 0, 0);
		return e;
	}
	// Edits the level while the steps are played, then checks that the loop ended by itself.
	void edit(const std::string& name, const std::vector<gui_test::modal_feeder::step>& steps)
	{
		gui_test::modal_feeder feeder(steps);
		feeder_ = &feeder;
		editor::edit(name.c_str(), -1, -1);
		feeder.finish();
		feeder_ = nullptr;
		// The window system's echo of the size given back, before the next visit.
		gui_test::take_events(300);
		EXPECT_TRUE(feeder.input_ok());
		EXPECT_FALSE(feeder.timed_out()) << "the editor was still running after the last step";
	}
	// The prompt's answers in turn, each noting the window it was asked in.
	void answer_prompts(std::vector<int> answers)
	{
		answers_ = answers;
		editor::prompt_to_save() = [this](bool* cancelled) {
			*cancelled = false;
			if (out_of_steps()) {
				return 1;
			}
			seen_.push_back(current_window());
			asked_about_.push_back(editor::level_asked_about());
			const int a = answers_.empty() ? 1 : answers_.front();
			if (!answers_.empty()) {
				answers_.erase(answers_.begin());
			}
			return a;
		};
	}
	// The middle of the save prompt's button for that answer, as drawn in a window of w by h.
	static point prompt_button(int answer, int w, int h)
	{
		const int vw = preferences::view_width(), vh = preferences::view_height();
		preferences::set_view_width(w);
		preferences::set_view_height(h);
		int ignored = 0;
		const std::unique_ptr<gui::dialog> d = editor::make_save_prompt(&ignored);
		preferences::set_view_width(vw);
		preferences::set_view_height(vh);
		return editor_test::answer_button_centre(*d, answer);
	}
	static gui_test::modal_feeder::step key(KeySym k)
	{
		return [k](gui_test::xtest_input& in) { in.key(k); };
	}
	static gui_test::modal_feeder::step wait(int ms)
	{
		return [ms](gui_test::xtest_input&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
	}
	// The release goes with the press: a press that closes a dialog may end the
	// steps, and a button left down would swallow the next press.
	static std::vector<gui_test::modal_feeder::step> click_at(point p)
	{
		// A fresh connection: the window may have moved since the feeder started.
		return {[p](gui_test::xtest_input&) { gui_test::xtest_input().move(p.x, p.y); },
		        [](gui_test::xtest_input& in) {
			        in.press();
			        in.release();
		        }};
	}

	// The real prompt, shown and counted while steps remain.
	void count_real_prompts(int* asked)
	{
		const editor::save_prompt real = editor::prompt_to_save();
		editor::prompt_to_save() = [this, asked, real](bool* cancelled) {
			if (out_of_steps()) {
				*cancelled = false;
				return 1;
			}
			++*asked;
			return real(cancelled);
		};
	}

	// Once the steps have run out the feeder closes the window: a prompt then
	// would wait for ever, so it is answered "No" unseen.
	bool out_of_steps() const { return feeder_ && feeder_->timed_out(); }

	std::vector<int> answers_;
	std::vector<window_seen> seen_;
	std::vector<std::string> asked_about_;
	gui_test::modal_feeder* feeder_ = nullptr;
};

typedef std::vector<gui_test::modal_feeder::step> steps;

TEST_F(editor_loop, the_window_grows_by_260_by_40_while_editing_and_is_given_back)
{
	const window_seen before = current_window();
	ASSERT_EQ(before.w, 800);
	ASSERT_EQ(before.h, 600);
	changed("edit-a.cfg");
	answer_prompts({1});
	edit("edit-a.cfg", {key(XK_Escape)});
	ASSERT_EQ(seen_.size(), 1u);
	EXPECT_EQ(seen_[0].w, 1060);
	EXPECT_EQ(seen_[0].h, 640);
	EXPECT_TRUE(seen_[0].resizable) << "the editor's window is always resizable";
	EXPECT_EQ(preferences::view_width(), 800) << "the view is the game's again";
	const window_seen after = current_window();
	EXPECT_EQ(after.w, 800);
	EXPECT_EQ(after.h, 600);
	EXPECT_EQ(after.resizable, preferences::resizable());
	EXPECT_EQ(preferences::window_width(), 800);
	EXPECT_EQ(preferences::window_height(), 600);
}

TEST_F(editor_loop, escape_with_unsaved_changes_asks_and_only_no_leaves)
{
	changed("edit-a.cfg");
	const std::string file = read("data/level/edit-a.cfg");
	int asked = 0;
	count_real_prompts(&asked);
	steps s = {key(XK_Escape), wait(300), key(XK_Escape), wait(300), key(XK_Escape), wait(300)};
	const steps cancel = click_at(prompt_button(2, 1060, 640));
	s.insert(s.end(), cancel.begin(), cancel.end());
	s.push_back(wait(300));
	s.push_back(key(XK_Escape));
	s.push_back(wait(300));
	const steps no = click_at(prompt_button(1, 1060, 640));
	s.insert(s.end(), no.begin(), no.end());
	edit("edit-a.cfg", s);
	EXPECT_EQ(asked, 3) << "Escape on the prompt and \"Cancel\" kept the editor running";
	EXPECT_EQ(read("data/level/edit-a.cfg"), file) << "\"No\" leaves the file as it was";
	EXPECT_EQ(editor::cache()["edit-a.cfg"]->unsaved_changes(), 1);
}

// The "+10" of a variable's row in the property panel, in window pixels: the first after its label.
point step_button(const gui::dialog& panel, const std::string& variable)
{
	bool row_seen = false;
	point found(-1, -1);
	editor_test::walk(panel, 0, 0, [&](const editor_test::placed& p) {
		const std::string text = editor_test::text_of(*p.widget);
		if (text.rfind(variable + ": ", 0) == 0) {
			row_seen = true;
		}
		const gui::button* b = dynamic_cast<const gui::button*>(p.widget);
		if (row_seen && b && b->label() && editor_test::text_of(*b->label()) == "+10") {
			found = point(p.centre_x(), p.centre_y());
			return true;
		}
		return false;
	});
	return found;
}

// As a designer does it: the bee of the sample's garden picked with the object tool, its fly_speed raised
// from 150 to 170 with two clicks on "+10", Escape, and "Yes" on the prompt: the file keeps the change.
TEST_F(editor_loop, a_property_changed_in_the_panel_is_kept_by_escape_and_yes)
{
	editor& e = open("lantern-garden.cfg");
	editor::cache()["lantern-garden.cfg"] = &e;
	const entity_ptr bee = e.get_level().get_entity_by_label("bee");
	ASSERT_TRUE(bee);
	ASSERT_EQ(bee->query_value("fly_speed").as_int(), 150);
	editor_dialogs::property_editor_dialog* const panel = e.property_dialog();
	int asked = 0;
	count_real_prompts(&asked);
	steps s = {wait(300)};
	// The object tool of the tool palette (third row, first column), then the bee at (400, 200): the
	// view starts at the level's origin.
	for (const point p : {point(869, 99), point(408, 208)}) {
		const steps click = click_at(p);
		s.insert(s.end(), click.begin(), click.end());
		s.push_back(wait(300));
	}
	for (int n = 0; n < 2; ++n) {
		// Found when the step runs: the panel is laid out in the editor's window by then.
		s.push_back([panel](gui_test::xtest_input&) {
			const point b = step_button(*panel, "fly_speed");
			gui_test::xtest_input in;
			in.move(b.x, b.y);
			in.press();
			in.release();
		});
		s.push_back(wait(300));
	}
	s.push_back(key(XK_Escape));
	s.push_back(wait(500));
	const steps yes = click_at(prompt_button(0, 1060, 640));
	s.insert(s.end(), yes.begin(), yes.end());
	edit("lantern-garden.cfg", s);
	EXPECT_EQ(asked, 1) << "the change must be offered for saving";
	EXPECT_EQ(bee->query_value("fly_speed").as_int(), 170);
	const std::string saved = read("data/level/lantern-garden.cfg");
	const std::size_t at = saved.find("label=\"bee\"");
	ASSERT_NE(at, std::string::npos);
	const std::size_t block = saved.rfind("[character]", at), end = saved.find("[/character]", at);
	EXPECT_NE(saved.substr(block, end - block).find("fly_speed=\"170\""), std::string::npos)
	    << saved.substr(block, end - block);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(editor_loop, without_changes_escape_leaves_at_once)
{
	open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = editor_.get();
	answer_prompts({});
	editor_->change_tool(TOOL_PENCIL);
	testing::internal::CaptureStderr();
	edit("edit-a.cfg", {key(XK_Escape)});
	// The loop sets the stored tool up again as it starts, and says so as every choice of a tool does.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "CHANGE TOOL: " + std::to_string(TOOL_PENCIL) + "\n");
	EXPECT_EQ(editor_->selected_tool(), TOOL_PENCIL);
	EXPECT_TRUE(seen_.empty());
	// Every level of the sample, after a few frames: what drawing finds out (an image's height) is no
	// change of the level.
	for (const char* name :
	     {"cottage-cellar.cfg", "lantern-garden.cfg", "long-meadow.cfg", "pond.cfg",
	      "stairway-to-the-sky.cfg", "test.cfg", "titlescreen.cfg", "to-the-cottage.cfg"}) {
		SCOPED_TRACE(name);
		edit(name, {wait(300), key(XK_Escape)});
		EXPECT_TRUE(seen_.empty());
		seen_.clear();
	}
}

TEST_F(editor_loop, closing_the_window_asks_as_escape_does)
{
	changed("edit-a.cfg");
	answer_prompts({2, 1});
	const auto close_window = [](gui_test::xtest_input&) {
		SDL_Event quit;
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	};
	edit("edit-a.cfg", {close_window, wait(300), close_window});
	EXPECT_EQ(seen_.size(), 2u) << "\"Cancel\" kept the editor running, \"No\" let it go";
	EXPECT_EQ(editor::cache()["edit-a.cfg"]->unsaved_changes(), 1);
}

// Painted in one level, on to another with its own paint, then Escape: both are asked about, the one on
// screen first, and "Yes" saves each.
TEST_F(editor_loop, leaving_asks_about_every_open_level_with_unsaved_work)
{
	changed("edit-a.cfg");
	editor* const b = new editor("edit-b.cfg");
	editor::cache()["edit-b.cfg"] = b;
	b->add_tile_rect(0, "g", 64, 0, 64, 0);
	// An open level without changes is not asked about.
	write("data/level/edit-c.cfg", editor_test::small_level("id=\"edit-c.cfg\""));
	editor::cache()["edit-c.cfg"] = new editor("edit-c.cfg");
	const std::string c_file = read("data/level/edit-c.cfg");
	answer_prompts({0, 0});
	edit("edit-b.cfg", {key(XK_Escape)});
	EXPECT_EQ(asked_about_, (std::vector<std::string>{"edit-b.cfg", "edit-a.cfg"}));
	for (const char* name : {"edit-a.cfg", "edit-b.cfg"}) {
		EXPECT_EQ(editor::cache()[name]->unsaved_changes(), 0) << name;
	}
	EXPECT_EQ(read("data/level/edit-c.cfg"), c_file);
	// Each file holds its level as painted.
	for (const char* name : {"edit-a.cfg", "edit-b.cfg"}) {
		EXPECT_EQ(read(std::string("data/level/") + name), editor::cache()[name]->current_level_text())
		    << name;
	}
}

// "Cancel" about any level stays in the editor, with every level's work as it was.
TEST_F(editor_loop, cancel_about_another_level_stays)
{
	editor& a = changed("edit-a.cfg");
	editor::cache()["edit-b.cfg"] = new editor("edit-b.cfg");
	const std::string a_file = read("data/level/edit-a.cfg");
	answer_prompts({2, 1});
	edit("edit-b.cfg", {key(XK_Escape), wait(300), key(XK_Escape)});
	EXPECT_EQ(asked_about_, (std::vector<std::string>{"edit-a.cfg", "edit-a.cfg"}))
	    << "edit-b.cfg has no changes; edit-a.cfg is asked about on each Escape";
	EXPECT_EQ(read("data/level/edit-a.cfg"), a_file);
	EXPECT_EQ(a.unsaved_changes(), 1);
}

// The real prompt, the window closed while it is up: that is "Cancel", the editor goes on and nothing is
// saved; the next Escape asks again and "No" leaves.
TEST_F(editor_loop, closing_the_window_at_the_prompt_cancels)
{
	changed("edit-a.cfg");
	const std::string file = read("data/level/edit-a.cfg");
	int asked = 0;
	count_real_prompts(&asked);
	const auto close_window = [](gui_test::xtest_input&) {
		SDL_Event quit;
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	};
	steps s = {key(XK_Escape), wait(500), close_window, wait(500), key(XK_Escape), wait(500)};
	const steps no = click_at(prompt_button(1, 1060, 640));
	s.insert(s.end(), no.begin(), no.end());
	edit("edit-a.cfg", s);
	EXPECT_EQ(asked, 2) << "the closed prompt kept the editor running, and asked no more by itself";
	EXPECT_EQ(read("data/level/edit-a.cfg"), file) << "closing the window at the prompt saved the level";
	EXPECT_EQ(editor::cache()["edit-a.cfg"]->unsaved_changes(), 1);
}

// Two editors on one file: the second save finds the first's on disk and asks, naming the file; "No"
// keeps the file as the first saved it, "Yes" writes over it.
TEST_F(editor_loop, a_save_over_a_file_changed_since_it_was_read_asks_first)
{
	editor& a = open("edit-a.cfg");
	editor b("edit-a.cfg");
	a.add_tile_rect(0, "g", 64, 0, 64, 0);
	ASSERT_TRUE(a.save_level());
	const std::string by_a = read("data/level/edit-a.cfg");
	b.add_tile_rect(0, "g", 0, 0, 0, 0);
	std::vector<std::string> asked;
	bool answer = false;
	struct restore {
		editor::overwrite_prompt real = editor::prompt_to_overwrite();
		~restore() { editor::prompt_to_overwrite() = real; }
	} restored;
	editor::prompt_to_overwrite() = [&](const std::string& path) {
		asked.push_back(path);
		return answer;
	};
	EXPECT_FALSE(b.save_level());
	EXPECT_EQ(read("data/level/edit-a.cfg"), by_a) << "A's save is kept";
	EXPECT_EQ(b.unsaved_changes(), 1) << "B's work is still unsaved";
	GTEST_ASSERT_EQ(asked.size(), 1u);
	EXPECT_EQ(asked[0], "data/level/edit-a.cfg");
	answer = true;
	EXPECT_TRUE(b.save_level());
	EXPECT_NE(read("data/level/edit-a.cfg"), by_a);
	// Its own saves since then ask nothing.
	b.add_tile_rect(0, "g", 96, 0, 96, 0);
	EXPECT_TRUE(b.save_level());
	EXPECT_EQ(asked.size(), 2u);
}

// The middle of a level's row in the choose-level dialog of a window w by h.
point level_row(const std::string& name, int w, int h)
{
	const std::vector<std::string> levels = get_known_levels();
	const auto found = std::find(levels.begin(), levels.end(), name);
	if (found == levels.end()) {
		ADD_FAILURE() << name << " is not a known level";
		return point(0, 0);
	}
	gui::label title("Open Level", graphics::color_white(), 48);
	gui::grid list(1);
	for (const std::string& l : levels) {
		list.add_col(gui::widget_ptr(new gui::label(l, graphics::color_white(), 14)));
	}
	(void)h;
	const int row = int(found - levels.begin());
	return point(std::min(w / 4, 40), title.height() + 10 + row * list.row_height() + list.row_height() / 2);
}

TEST_F(editor_loop, o_goes_on_with_the_chosen_level_and_leaving_it_leaves_both)
{
	editor& a = changed("edit-a.cfg");
	answer_prompts({1});
	steps s = {key(XK_o), wait(400)};
	const steps choose = click_at(level_row("edit-b.cfg", 1060, 640));
	s.insert(s.end(), choose.begin(), choose.end());
	s.push_back(wait(600));
	s.push_back(key(XK_Escape));
	edit("edit-a.cfg", s);
	EXPECT_EQ(editor::requested_level(), "edit-b.cfg");
	ASSERT_EQ(editor::cache().count("edit-b.cfg"), 1u);
	EXPECT_NE(editor::cache()["edit-b.cfg"], nullptr) << "b was edited";
	EXPECT_EQ(editor::cache()["edit-a.cfg"], &a);
	EXPECT_EQ(a.history().undo_stack().size(), 1u) << "a keeps its history";
	// Switching does not ask; leaving b, unchanged, asks about a's unsaved work alone ("No" leaves).
	EXPECT_EQ(asked_about_, std::vector<std::string>{"edit-a.cfg"});
	EXPECT_EQ(current_window().w, 800);
}

TEST_F(editor_loop, switching_back_and_forth_runs_the_levels_one_after_another)
{
	open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = editor_.get();
	steps s;
	for (int i = 0; i < 3; ++i) {
		for (const char* name : {"edit-b.cfg", "edit-a.cfg"}) {
			s.push_back(key(XK_o));
			s.push_back(wait(400));
			const steps choose = click_at(level_row(name, 1060, 640));
			s.insert(s.end(), choose.begin(), choose.end());
			s.push_back(wait(600));
		}
	}
	s.push_back(key(XK_Escape));
	edit("edit-a.cfg", s);
	EXPECT_EQ(editor::requested_level(), "edit-a.cfg");
	EXPECT_EQ(editor::cache().size(), 2u);
	EXPECT_EQ(current_window().w, 800);
	EXPECT_EQ(preferences::view_width(), 800);
}

// 1024 by 768 of air: two crates side by side and the player beyond them.
std::string objects_level()
{
	return "[level]\nid=\"edit-g.cfg\"\ndimensions=\"0,0,1023,767\"\n"
	       "[character]\ntype=\"crate\"\nx=\"64\"\ny=\"400\"\nlabel=\"a\"\n[/character]\n"
	       "[character]\ntype=\"crate\"\nx=\"96\"\ny=\"400\"\nlabel=\"b\"\n[/character]\n"
	       "[character]\ntype=\"quillby_playable\"\nx=\"300\"\ny=\"400\"\nis_human=\"yes\"\nlabel=\"p\"\n"
	       "[/character]\n[/level]\n";
}

gui_test::modal_feeder::step move_to(int x, int y)
{
	return [x, y](gui_test::xtest_input&) { gui_test::xtest_input().move(x, y); };
}

TEST_F(editor_loop, the_middle_button_pans_the_view_by_the_zoom)
{
	editor& e = open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = &e;
	e.zoom_out();
	e.set_pos(100, 50);
	edit("edit-a.cfg", {move_to(300, 300), wait(200), [](gui_test::xtest_input& in) { in.press(2); },
	                    wait(200), move_to(305, 300), wait(200), move_to(310, 300), wait(200),
	                    [](gui_test::xtest_input& in) { in.release(2); }, wait(100), key(XK_Escape)});
	EXPECT_EQ(e.xpos(), 100 - 20) << "10 pixels right at zoom 2";
	EXPECT_EQ(e.ypos(), 50);
}

TEST_F(editor_loop, the_pencil_changes_a_cell_once_per_stroke)
{
	editor& e = open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = &e;
	e.change_tool(TOOL_PENCIL);
	answer_prompts({1});
	edit("edit-a.cfg",
	     {move_to(100, 100), wait(100), [](gui_test::xtest_input& in) { in.press(); }, wait(300),
	      move_to(105, 102), wait(300), move_to(110, 120), wait(300), move_to(140, 100), wait(300),
	      [](gui_test::xtest_input& in) { in.release(); }, wait(100), key(XK_Escape)});
	EXPECT_EQ(e.history().undo_stack().size(), 2u) << "the first cell for the press, the second when reached";
	EXPECT_EQ(editor_test::all_tiles(e.get_level(), 96, 96, 128, 96)[0],
	          (std::vector<std::string>{"g", "g"}));
	EXPECT_EQ(editor_test::all_tiles(e.get_level(), 160, 96, 160, 96)[0], (std::vector<std::string>{""}));
}

TEST_F(editor_loop, the_object_tool_keeps_a_ghost_of_the_object_under_the_pointer)
{
	write("data/level/edit-g.cfg", objects_level());
	editor& e = open("edit-g.cfg");
	editor::cache()["edit-g.cfg"] = &e;
	const entity_ptr a = e.get_level().get_entity_by_label("a");
	ASSERT_TRUE(a);
	e.change_tool(TOOL_ADD_OBJECT);
	answer_prompts({1, 1, 1, 1});

	edit("edit-g.cfg", {move_to(75, 416), wait(300), key(XK_Escape)});
	ASSERT_EQ(e.ghost_objects().size(), 1u);
	EXPECT_EQ(e.ghost_objects()[0]->type_id(), "crate");
	EXPECT_NE(e.ghost_objects()[0], a) << "a copy";
	EXPECT_EQ(e.ghost_objects()[0]->x(), 64);
	EXPECT_TRUE(e.get_level().has_character(e.ghost_objects()[0])) << "shown with the level's objects";
	EXPECT_EQ(e.get_level().editor_highlight(), a);

	edit("edit-g.cfg", {move_to(75, 416), wait(200), move_to(110, 416), wait(300), key(XK_Escape)});
	GTEST_ASSERT_EQ(e.ghost_objects().size(), 1u) << "straight onto the next crate keeps the first ghost";
	EXPECT_EQ(e.ghost_objects()[0]->x(), 64);

	edit("edit-g.cfg", {move_to(75, 416), wait(200), move_to(500, 200), wait(300), key(XK_Escape)});
	EXPECT_TRUE(e.ghost_objects().empty()) << "over no object";
	EXPECT_FALSE(e.get_level().editor_highlight());
	const std::size_t objects = e.get_level().get_chars().size();
	EXPECT_EQ(objects, 3u) << "the ghost left the level";

	edit("edit-g.cfg", {move_to(330, 440), wait(300), key(XK_Escape)});
	EXPECT_TRUE(e.ghost_objects().empty()) << "the player has no ghost";
	ASSERT_TRUE(e.get_level().editor_highlight());
	EXPECT_EQ(e.get_level().editor_highlight()->label(), "p");

	e.change_tool(TOOL_DRAW_RECT);
	edit("edit-g.cfg", {move_to(75, 416), wait(300), key(XK_Escape)});
	EXPECT_TRUE(e.ghost_objects().empty()) << "a tile tool";
	EXPECT_FALSE(e.get_level().editor_highlight()) << "marks nothing without Alt";
}

// The ghost's "start_level" runs once, when it is made, with the ghost alone in the level (as the object's
// first cycle in a game sees itself); the object it copies gets no event.
// A statistics file that does not parse, met as the edit loop starts: said on screen and on standard error,
// and the level is edited all the same, with no statistics drawn.
TEST_F(editor_loop, a_statistics_file_that_does_not_load_leaves_the_editor_running)
{
	write("userdata/stats/edit-a.cfg", "[die]\npos=\"10,20\"\n[/die]\n[die]\n");
	editor& e = changed("edit-a.cfg");
	answer_prompts({1});
	testing::internal::CaptureStderr();
	edit("edit-a.cfg", {wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR LOADING STATS\n"), std::string::npos) << err;
	const std::vector<std::string>& messages = scene_overlays::debug_message_texts();
	EXPECT_NE(std::find(messages.begin(), messages.end(), "Error parsing stats"), messages.end());
	EXPECT_TRUE(e.stats().empty());
	EXPECT_EQ(seen_.size(), 1u) << "the loop ran on to the prompt of the unsaved change";
}

TEST_F(editor_loop, a_ghost_runs_its_start_level_alone_in_the_level)
{
	write("data/objects/props/ghost_probe.cfg",
	      "[custom_object]\nid=\"ghost_probe\"\non_start_level=\"[set(vars.started, vars.started + 1), "
	      "set(vars.others, size(level.chars) - 1)]\"\n[editor_info]\ncategory=\"props\"\n[/editor_info]\n"
	      "[vars]\nstarted=\"0\"\n[/vars]\n[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\n"
	      "rect=\"0,0,31,31\"\n[/animation]\n[/custom_object]\n");
	std::string level = objects_level();
	level.replace(level.find("type=\"crate\""), 12, "type=\"ghost_probe\"");
	write("data/level/edit-g.cfg", level);
	editor& e = open("edit-g.cfg");
	editor::cache()["edit-g.cfg"] = &e;
	const entity_ptr a = e.get_level().get_entity_by_label("a");
	ASSERT_TRUE(a);
	GTEST_ASSERT_EQ(a->type_id(), "ghost_probe");
	e.change_tool(TOOL_ADD_OBJECT);
	answer_prompts({1, 1});
	edit("edit-g.cfg", {move_to(75, 416), wait(300), move_to(77, 418), wait(300), key(XK_Escape)});
	GTEST_ASSERT_EQ(e.ghost_objects().size(), 1u);
	const game_logic::formula_callable* ghost = e.ghost_objects()[0]->query_value("vars").as_callable();
	EXPECT_EQ(ghost->query_value("started").as_int(), 1) << "once, though the pointer moved over it again";
	EXPECT_EQ(ghost->query_value("others").as_int(), 0) << "it saw no other object";
	EXPECT_EQ(a->query_value("vars").as_callable()->query_value("started").as_int(), 0);
	EXPECT_EQ(e.get_level().get_chars().size(), 4u) << "three objects and the ghost";
}

TEST_F(editor_loop, a_position_handle_follows_the_pointer_and_ctrl_snaps_it)
{
	write("data/objects/props/patrol_marker.cfg",
	      "[custom_object]\nid=\"patrol_marker\"\n[editor_info]\ncategory=\"props\"\n"
	      "[var]\nname=\"turn_x\"\ntype=\"x\"\n[/var]\n[/editor_info]\n[vars]\nturn_x=\"320\"\n[/vars]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	write("data/level/edit-v.cfg",
	      "[level]\nid=\"edit-v.cfg\"\ndimensions=\"0,0,1023,767\"\n[character]\ntype=\""
	      "patrol_marker\"\nx=\"64\"\ny=\"400\"\nlabel=\"m\"\n[/character]\n[/level]\n");
	editor& e = open("edit-v.cfg");
	editor::cache()["edit-v.cfg"] = &e;
	const entity_ptr marker = e.get_level().get_entity_by_label("m");
	ASSERT_TRUE(marker);
	e.change_tool(TOOL_SELECT_OBJECT);
	e.property_dialog()->set_entity(marker);
	answer_prompts({1, 1});
	const auto press = [](gui_test::xtest_input& in) { in.press(); };
	const auto release = [](gui_test::xtest_input& in) { in.release(); };
	edit("edit-v.cfg", {move_to(320, 300), wait(200), press, wait(100), move_to(330, 300), wait(100),
	                    move_to(340, 300), wait(300), release, wait(100), key(XK_Escape)});
	EXPECT_EQ(marker->query_value("turn_x").as_int(), 340);
	EXPECT_EQ(e.history().undo_stack().size(), 1u) << "the whole drag is one entry";
	edit("edit-v.cfg",
	     {move_to(340, 300), wait(200), [](gui_test::xtest_input& in) { in.key_down(XK_Control_L); }, press,
	      wait(100), move_to(347, 300), wait(300), release,
	      [](gui_test::xtest_input& in) { in.key_up(XK_Control_L); }, wait(100), key(XK_Escape)});
	EXPECT_EQ(marker->query_value("turn_x").as_int(), 352) << "347 is nearest to 352";
}

// The middle of the menu bar's "File" button.
point file_button(editor& e)
{
	const gui::grid* bar = dynamic_cast<const gui::grid*>(e.menu_bar()->widgets().front().get());
	if (!bar) {
		ADD_FAILURE() << "the menu bar holds no grid of buttons";
		return point(0, 0);
	}
	const gui::widget_ptr& file = bar->visible_cells().front();
	return point(bar->x() + file->x() + file->width() / 2, bar->y() + file->y() + file->height() / 2);
}

TEST_F(editor_loop, after_save_as_one_escape_leaves)
{
	editor& e = changed("edit-a.cfg");
	// The bar's "File" button, and the fourth row of the popup it opens there.
	const point at = file_button(e);
	gui::grid rows(2);
	rows.set_hpad(40);
	for (const char* text : {"New...", "Open...", "Save", "Save As...", "Exit"}) {
		rows.add_col(gui::widget_ptr(new gui::label(text, graphics::color_white(), 14)));
		rows.add_col(gui::widget_ptr(new gui::label("ctrl+o", graphics::color_white(), 14)));
	}
	const point save_as(at.x + 20, at.y + 3 * rows.row_height() + rows.row_height() / 2);
	answer_prompts({});
	steps s = click_at(at);
	s.push_back(wait(200));
	const steps choose = click_at(save_as);
	s.insert(s.end(), choose.begin(), choose.end());
	s.push_back(wait(300));
	for (KeySym k : {XK_c, XK_o, XK_p, XK_y, XK_period, XK_c, XK_f, XK_g}) {
		s.push_back(key(k));
	}
	s.push_back(key(XK_Return));
	s.push_back(wait(300));
	s.push_back(key(XK_Escape));
	edit("edit-a.cfg", s);
	EXPECT_EQ(e.filename(), "copy.cfg");
	EXPECT_EQ(read("data/level/copy.cfg").empty(), false);
	EXPECT_TRUE(seen_.empty()) << "saved: nothing to ask";
	EXPECT_EQ(editor::cache().count("edit-a.cfg"), 0u);
	EXPECT_EQ(editor::cache()["copy.cfg"], &e);
}

TEST_F(editor_loop, a_level_that_does_not_open_is_told_and_the_edited_level_stays_with_its_work)
{
	struct broken_case {
		const char* name;
		std::string text;
		const char* told;
		// What is at fault, at the end of a message longer than a line: on screen too.
		const char* cause;
	};
	const broken_case cases[] = {
	    {"edit-cut.cfg", "[level]\nid=\"edit-cut.cfg\"\n[tile_map]\nx=\"0\"\n",
	     "could not open the level edit-cut.cfg: data/level/edit-cut.cfg line 5", "line 5"},
	    {"edit-odd.cfg",
	     "[level]\nid=\"edit-odd.cfg\"\n[character]\ntype=\"no_such_creature\"\nx=\"0\"\ny=\"0\"\n"
	     "[/character]\n[/level]\n",
	     "could not open the level edit-odd.cfg: DATA ERROR: data/level/edit-odd.cfg line 4: Could not find "
	     "file for object 'no_such_creature'",
	     "no_such_creature"},
	};
	for (const broken_case& c : cases) {
		write(std::string("data/level/") + c.name, c.text);
	}
	editor& a = changed("edit-a.cfg");
	// Shown to a designer, who does not play in debug mode.
	preferences::parse_arg("--no-debug");
	for (const broken_case& c : cases) {
		SCOPED_TRACE(c.name);
		seen_.clear();
		answer_prompts({2, 1});
		steps s = {key(XK_o), wait(400)};
		const steps choose = click_at(level_row(c.name, 1060, 640));
		s.insert(s.end(), choose.begin(), choose.end());
		// Still editing a: Escape asks about its change ("Cancel" first, then "No").
		for (int i = 0; i < 2; ++i) {
			s.push_back(wait(600));
			s.push_back(key(XK_Escape));
		}
		testing::internal::CaptureStderr();
		edit("edit-a.cfg", s);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(std::string("ERROR: ") + c.told), std::string::npos) << err;
		EXPECT_TRUE(editor_test::shown(std::string(c.told).substr(0, 40)));
		EXPECT_TRUE(editor_test::shown(c.cause)) << "the cause is cut from the screen";
		EXPECT_EQ(seen_.size(), 2u) << "the edited level came back, with its change to ask about";
		EXPECT_EQ(editor::cache()["edit-a.cfg"], &a);
		EXPECT_EQ(a.unsaved_changes(), 1);
		EXPECT_EQ(a.history().undo_stack().size(), 1u);
		EXPECT_EQ(editor::cache()[c.name], nullptr);
		EXPECT_EQ(&level::current(), &a.get_level());
	}
}

TEST_F(editor_loop, a_level_whose_neighbour_is_missing_opens_and_says_which)
{
	write("data/level/edit-m.cfg",
	      editor_test::small_level(
	          "id=\"edit-m.cfg\"\nprevious_level=\"edit-a.cfg\"\nnext_level=\"edit-gone.cfg\""));
	preferences::parse_arg("--no-debug");
	answer_prompts({});
	testing::internal::CaptureStderr();
	edit("edit-m.cfg", {wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string told = "edit-m.cfg: the next_level edit-gone.cfg does not exist";
	EXPECT_NE(err.find("ERROR: " + told), std::string::npos) << err;
	EXPECT_EQ(err.find("the previous_level"), std::string::npos) << "edit-a.cfg is there";
	EXPECT_TRUE(editor_test::shown(told));
	EXPECT_NE(editor::cache()["edit-m.cfg"], nullptr);
}

// The game refuses a level cut into more segments than a level may have: the editor says so when it
// opens such a level and when it saves it, and says nothing of a level of exactly that many.
TEST_F(editor_loop, a_level_of_more_segments_than_the_game_reads_is_told_when_opened_and_saved)
{
	const struct {
		const char* name;
		int segments;
		bool told;
	} cases[] = {{"edit-far.cfg", 16385, true}, {"edit-edge.cfg", 16384, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		write(std::string("data/level/") + c.name,
		      "[level]\nid=\"" + std::string(c.name) + "\"\ndimensions=\"0,0," +
		          std::to_string(c.segments * 32 - 1) + ",599\"\nsegment_width=\"32\"\n[/level]\n");
		preferences::parse_arg("--no-debug");
		answer_prompts({});
		testing::internal::CaptureStderr();
		edit(c.name, {wait(300), key(XK_s), wait(300), key(XK_Escape)});
		const std::string err = testing::internal::GetCapturedStderr();
		const std::string told = std::string(c.name) + " is cut into " + std::to_string(c.segments) +
		                         " segments, more than the 16384 a level may have: the game refuses it";
		std::size_t times = 0;
		for (std::size_t at = err.find(told); at != std::string::npos; at = err.find(told, at + 1)) {
			++times;
		}
		EXPECT_EQ(times, c.told ? 2u : 0u) << "once opened, once saved\n" << err;
		EXPECT_NE(err.find(std::string("Saved the level ") + c.name), std::string::npos) << err;
		if (c.told) {
			EXPECT_TRUE(editor_test::shown(told));
		}
	}
}

// A save is read back as the level loader reads the file before it replaces it: here the level's
// sub-level lost its file while the editor held the level, and a file that said so would be refused by
// the editor, the game and the compilers alike. "s" says why, the file before stays, the work stays in
// the editor, and once the cause is mended the next "s" saves it.
TEST_F(editor_loop, a_save_the_level_loader_would_refuse_leaves_the_file_as_it_was)
{
	const std::string sub = editor_test::small_level("id=\"edit-sub.cfg\"");
	write("data/level/edit-sub.cfg", sub);
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\"\nsub_levels=\"edit-sub\""));
	const std::string before = read("data/level/edit-s.cfg");
	editor& e = changed("edit-s.cfg");
	ASSERT_EQ(std::remove((path() + "/data/level/edit-sub.cfg").c_str()), 0);
	preferences::parse_arg("--no-debug");
	answer_prompts({1});
	testing::internal::CaptureStderr();
	edit("edit-s.cfg", {wait(300), key(XK_s), wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string told = "could not save the level edit-s.cfg: it would not load: ";
	const std::size_t told_at = err.find("ERROR: " + told);
	EXPECT_NE(told_at, std::string::npos) << err;
	EXPECT_NE(err.find("the sub-level", told_at == std::string::npos ? 0 : told_at), std::string::npos)
	    << "the reason, after the name\n"
	    << err;
	EXPECT_EQ(err.find("Saved the level edit-s.cfg"), std::string::npos) << err;
	EXPECT_TRUE(editor_test::shown(told.substr(0, 40)));
	EXPECT_EQ(read("data/level/edit-s.cfg"), before) << "the file before stays";
	EXPECT_NE(e.unsaved_changes(), 0) << "the work is still to be saved";
	EXPECT_EQ(seen_.size(), 1u) << "leaving asked about it";

	write("data/level/edit-sub.cfg", sub);
	EXPECT_TRUE(e.save_level());
	EXPECT_NE(read("data/level/edit-s.cfg"), before);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

// A neighbour whose back link could not be written (here a file-size limit lets the level's own file
// through but not the neighbour's larger one) is told, and the next save, once the cause is lifted,
// writes it. The same for the link it had, put back when the level no longer leads there: a neighbour
// left leading to a level that does not lead back is tried again at every save until it is mended.
TEST_F(editor_loop, a_back_link_that_could_not_be_written_is_written_by_the_next_save)
{
	const std::string title(3000, 't');
	write("data/level/edit-n.cfg", editor_test::small_level("id=\"edit-n.cfg\"\ntitle=\"" + title +
	                                                        "\"\nprevious_level=\"edit-b.cfg\""));
	editor& e = changed("edit-a.cfg");
	e.get_level().set_next_level("edit-n.cfg");
	preferences::parse_arg("--no-debug");
	answer_prompts({1});
	rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	const auto limit = [&saved](rlim_t bytes) {
		return [&saved, bytes](gui_test::xtest_input&) {
			rlimit small = saved;
			small.rlim_cur = bytes;
			setrlimit(RLIMIT_FSIZE, bytes == 0 ? &saved : &small);
		};
	};
	std::string leads_after_first, leads_after_retry, leads_after_failed_put_back;
	const auto note = [this](std::string* out) {
		return [this, out](gui_test::xtest_input&) {
			const std::string text = read("data/level/edit-n.cfg");
			const std::size_t at = text.find("previous_level=\"");
			*out = at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
		};
	};
	testing::internal::CaptureStderr();
	edit("edit-a.cfg",
	     {wait(300), limit(2000), key(XK_s), wait(300), note(&leads_after_first), limit(0), key(XK_s),
	      wait(300), note(&leads_after_retry),
	      // The level no longer leads there ("none" in Level Properties).
	      [&e](gui_test::xtest_input&) { e.get_level().set_next_level(""); }, limit(2000), key(XK_s),
	      wait(300), note(&leads_after_failed_put_back), limit(0), key(XK_s), wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	setrlimit(RLIMIT_FSIZE, &saved);
	signal(SIGXFSZ, old_handler);
	EXPECT_NE(err.find("ERROR: could not write the next_level edit-n.cfg: File too large"), std::string::npos)
	    << err;
	EXPECT_NE(err.find("(data/level/edit-n.cfg); it still leads to edit-b.cfg, and the next save tries again"),
	          std::string::npos)
	    << err;
	EXPECT_NE(err.find("(data/level/edit-n.cfg); it still leads to edit-a.cfg, and the next save tries again"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(leads_after_first, "previous_level=\"edit-b.cfg\"");
	EXPECT_EQ(leads_after_retry, "previous_level=\"edit-a.cfg\"") << err;
	EXPECT_NE(err.find("ERROR: could not write the former next_level edit-n.cfg: File too large"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(leads_after_failed_put_back, "previous_level=\"edit-a.cfg\"");
	EXPECT_NE(read("data/level/edit-n.cfg").find("previous_level=\"edit-b.cfg\""), std::string::npos)
	    << "the last save put back the link the neighbour had\n"
	    << err;
}

// A neighbour's back link the save could not write is work left to do: until a save writes it, the
// level counts as unsaved, so that leaving asks (here Escape after "s" with the neighbour's markup
// broken), rather than leave the neighbour leading elsewhere for good.
TEST_F(editor_loop, a_back_link_left_unwritten_is_asked_about_at_exit)
{
	const std::string good = editor_test::small_level("id=\"edit-n.cfg\"\nprevious_level=\"edit-b.cfg\"");
	const std::string broken = good + "[/levl]\n";
	write("data/level/edit-n.cfg", broken);
	editor& e = changed("edit-a.cfg");
	e.get_level().set_next_level("edit-n.cfg");
	preferences::parse_arg("--no-debug");
	answer_prompts({1});
	testing::internal::CaptureStderr();
	edit("edit-a.cfg", {wait(300), key(XK_s), wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Saved the level edit-a.cfg"), std::string::npos) << err;
	EXPECT_NE(err.find("ERROR: could not update the next_level edit-n.cfg: data/level/edit-n.cfg line "),
	          std::string::npos)
	    << err;
	EXPECT_EQ(read("data/level/edit-n.cfg"), broken);
	EXPECT_NE(e.unsaved_changes(), 0) << "the link is still to be written";
	EXPECT_EQ(asked_about_, std::vector<std::string>{"edit-a.cfg"}) << "leaving asked about it";

	write("data/level/edit-n.cfg", good);
	EXPECT_TRUE(e.save_level());
	EXPECT_NE(read("data/level/edit-n.cfg").find("previous_level=\"edit-a.cfg\""), std::string::npos);
	EXPECT_EQ(e.unsaved_changes(), 0);
}

// A former neighbour whose file does not parse at the save that would put its own link back keeps the
// link the editor wrote; once mended, the next save puts it back, and until then the level counts as
// unsaved.
TEST_F(editor_loop, a_former_neighbour_that_did_not_parse_gets_its_link_back_at_the_next_save)
{
	const auto neighbour = [](const std::string& previous) {
		return editor_test::small_level("id=\"edit-n.cfg\"\nprevious_level=\"" + previous + "\"");
	};
	write("data/level/edit-n.cfg", neighbour("edit-b.cfg"));
	editor& e = changed("edit-a.cfg");
	e.get_level().set_next_level("edit-n.cfg");
	preferences::parse_arg("--no-debug");
	answer_prompts({1});
	const std::string broken = neighbour("edit-a.cfg") + "[/levl]\n";
	std::string after_first, after_broken;
	int unsaved_after_broken = 0;
	const auto step = [](std::function<void()> f) { return [f](gui_test::xtest_input&) { f(); }; };
	testing::internal::CaptureStderr();
	edit("edit-a.cfg",
	     {wait(300), key(XK_s), wait(300), step([&] { after_first = read("data/level/edit-n.cfg"); }),
	      // The level no longer leads there, and the neighbour's markup is broken meanwhile.
	      step([&] {
		      e.get_level().set_next_level("");
		      write("data/level/edit-n.cfg", broken);
	      }),
	      key(XK_s), wait(300), step([&] {
		      after_broken = read("data/level/edit-n.cfg");
		      unsaved_after_broken = e.unsaved_changes();
		      write("data/level/edit-n.cfg", neighbour("edit-a.cfg"));
	      }),
	      key(XK_s), wait(300), key(XK_Escape)});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(after_first, neighbour("edit-a.cfg")) << err;
	EXPECT_NE(
	    err.find("ERROR: could not update the former next_level edit-n.cfg: data/level/edit-n.cfg line "),
	    std::string::npos)
	    << err;
	EXPECT_EQ(after_broken, broken);
	EXPECT_NE(unsaved_after_broken, 0) << "the former neighbour still leads here";
	EXPECT_EQ(read("data/level/edit-n.cfg"), neighbour("edit-b.cfg")) << "the link it had, put back\n" << err;
	EXPECT_EQ(e.unsaved_changes(), 0);
	EXPECT_TRUE(asked_about_.empty()) << "all written, leaving asks nothing";
}

TEST_F(editor_loop, escape_with_a_menu_open_closes_the_menu)
{
	editor& e = changed("edit-a.cfg");
	const point at = file_button(e);
	// Each prompt notes whether a menu was still open when it was asked.
	std::vector<bool> menu_open;
	editor::prompt_to_save() = [this, &e, &menu_open](bool* cancelled) {
		*cancelled = false;
		if (!out_of_steps()) {
			menu_open.push_back(bool(e.menu_bar()->context_menu()));
		}
		return 1;
	};
	bool opened = false;
	steps s = click_at(at);
	s.push_back(wait(300));
	s.push_back([&e, &opened](gui_test::xtest_input&) { opened = bool(e.menu_bar()->context_menu()); });
	s.push_back(key(XK_Escape));
	s.push_back(wait(300));
	s.push_back(key(XK_Escape));
	edit("edit-a.cfg", s);
	EXPECT_TRUE(opened) << "the click opened the File menu";
	EXPECT_EQ(menu_open, std::vector<bool>{false}) << "the first Escape closed the menu, the second asked";
	EXPECT_FALSE(e.menu_bar()->context_menu());
}

TEST_F(editor_loop, a_rectangle_starts_where_the_button_went_down)
{
	editor& e = open("edit-b.cfg");
	editor::cache()["edit-b.cfg"] = &e;
	e.change_tool(TOOL_DRAW_RECT);
	e.set_pos(0, -100);
	answer_prompts({1});
	// The press and the moves after it reach the editor in one frame.
	edit("edit-b.cfg",
	     {move_to(16, 120), wait(300),
	      [](gui_test::xtest_input&) {
		      gui_test::xtest_input in;
		      in.press();
		      for (int x = 24; x <= 112; x += 8) {
			      in.move(x, 120);
		      }
	      },
	      wait(300), [](gui_test::xtest_input& in) { in.release(); }, wait(300), key(XK_Escape)});
	// Level row 0 (window y 100 to 131), cells 0 to 3.
	EXPECT_EQ(editor_test::all_tiles(e.get_level(), 0, 0, 127, 0)[0], std::vector<std::string>(4, "g"));
}

// Last: the size it leaves behind is the editor's for the rest of the run.
TEST_F(editor_loop, a_resized_window_is_the_next_visits_size)
{
	const auto resize = [](int w, int h) {
		return [w, h](gui_test::xtest_input&) {
			SDL_Event e;
			e.type = SDL_VIDEORESIZE;
			e.resize.w = w;
			e.resize.h = h;
			SDL_PushEvent(&e);
		};
	};
	changed("edit-a.cfg");
	answer_prompts({1, 1, 1});
	edit("edit-a.cfg", {resize(1000, 700), wait(300), key(XK_Escape)});
	EXPECT_EQ(current_window().w, 800);
	EXPECT_EQ(current_window().h, 600);
	edit("edit-a.cfg", {key(XK_Escape)});
	ASSERT_EQ(seen_.size(), 2u);
	EXPECT_EQ(seen_[0].w, 1000);
	EXPECT_EQ(seen_[0].h, 700);
	EXPECT_EQ(seen_[1].w, 1000);
	EXPECT_EQ(seen_[1].h, 700);
	// Back to the first visit's size for whatever runs after.
	edit("edit-a.cfg", {resize(1060, 640), wait(300), key(XK_Escape)});
	EXPECT_EQ(current_window().w, 800);
}

} // namespace
