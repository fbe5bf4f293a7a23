// Tests of the editor's entry and loop under real input through XTest: the window in the editor's size
// while editing and the game's after, Escape and closing the window with unsaved changes asking first,
// "o" going on with another level without nesting, and a resized window kept for the next visit.
#include <gtest/gtest.h>

#include <SDL.h>

#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/editor_fixture.hpp"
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
		const gui::grid* g = dynamic_cast<const gui::grid*>(d->widgets().back().get());
		if (!g || g->visible_cells().size() < 3) {
			ADD_FAILURE() << "the prompt has no row of three buttons";
			return point(0, 0);
		}
		const gui::widget_ptr& b = g->visible_cells()[std::size_t(answer)];
		return point(d->x() + g->x() + b->x() + b->width() / 2, d->y() + g->y() + b->y() + b->height() / 2);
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

	// Once the steps have run out the feeder closes the window: a prompt then
	// would wait for ever, so it is answered "No" unseen.
	bool out_of_steps() const { return feeder_ && feeder_->timed_out(); }

	std::vector<int> answers_;
	std::vector<window_seen> seen_;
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
	const editor::save_prompt real = editor::prompt_to_save();
	editor::prompt_to_save() = [this, &asked, real](bool* cancelled) {
		if (out_of_steps()) {
			*cancelled = false;
			return 1;
		}
		++asked;
		return real(cancelled);
	};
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

TEST_F(editor_loop, without_changes_escape_leaves_at_once)
{
	open("edit-a.cfg");
	editor::cache()["edit-a.cfg"] = editor_.get();
	answer_prompts({});
	edit("edit-a.cfg", {key(XK_Escape)});
	EXPECT_TRUE(seen_.empty());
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
	EXPECT_TRUE(seen_.empty()) << "switching does not ask; leaving b, unchanged, does not either";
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
