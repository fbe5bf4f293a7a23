// Tests of the level runner against a fake clock and window: the frame schedule, hot keys, deaths and exits.
#include <gtest/gtest.h>

#include <climits>

#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/filesystem.hpp"
#include "game/controls.hpp"
#include "game/controls_internal.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/message_dialog.hpp"
#include "game/multiplayer.hpp"
#include "game/pause_scope.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/scene_overlays.hpp"
#include "game/window_resize.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "tests/game/support/runner_test_support.hpp"
#include "tests/core/support/file_size_limit.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using runner_test::fake_backend;
using runner_test::fake_levels;
using runner_test::named_level;
using runner_test::test_entity;
using runner_test::test_entity_ptr;

// Drives a real level_runner frame by frame against a fake clock, event queue and level loader,
// then checks what it did. The fixtures own the level pointer and the two config names, which a
// runner takes by reference and may replace, so tests read the outcome back from the fixture. A
// typical test prepares lvl_, queues a key or forces a portal, builds the runner and calls
// play_cycle(). Screen overlays, dialogs, preferences and controls outlive a test, so they are
// reset or restored around it. play_cycle() and done() answer different questions: a runner can be
// done while play_cycle() still returns true.
class level_runner_test : public ::testing::Test
{
  protected:
	// Called once per suite, not per test. The save fixture inherits it, so its suite starts and
	// stops the video as well.
	static void SetUpTestSuite() { runner_test::start_headless_video(); }
	static void TearDownTestSuite()
	{
		// The dialog goes first, while the video it was shown with is still running.
		message_dialog::clear();
		runner_test::stop_headless_video();
	}
	void SetUp() override
	{
		// The level comes before any runner, because the runner's constructor is handed lvl_ by
		// reference.
		lvl_.reset(new named_level("here.cfg"));
		level_cfg_ = "here.cfg";
		start_cfg_ = "titlescreen.cfg";
		// The last camera position and the overlays live outside the fixture. Without these
		// resets, a title or position left by one test would show up in the next one's checks.
		last_draw_position() = screen_position();
		scene_overlays::reset();
	}
	void TearDown() override
	{
		message_dialog::clear();
		// Undoes start_skipping_dialogs() even when a test stops early at a failed assertion. Left
		// on, it would keep later tests from swapping or sleeping.
		stop_skipping_dialogs();
	}

	// A human player standing in the current level.
	test_entity_ptr add_player(int x = 100, int y = 200)
	{
		// The returned pointer shares ownership with the level, so a test can still inspect the
		// player after the runner has replaced the level.
		test_entity_ptr p(new test_entity(x, y, true));
		lvl_->add_player(p);
		return p;
	}

	// Runs frames and notes after each whether it was drawn.
	std::vector<bool> run(level_runner& r, int frames)
	{
		std::vector<bool> drawn;
		for (int i = 0; i != frames; ++i) {
			// A frame counts as drawn if the fake's list of draw times grew during it. The list is
			// compared by size, so a test may clear it between runs but not during one.
			const std::size_t before = fake_.drawn_at.size();
			r.play_cycle();
			drawn.push_back(fake_.drawn_at.size() > before);
		}
		return drawn;
	}

	// Nothing passes this to the runner explicitly: being alive is enough for it to supply the
	// clock, events and delays. The same goes for levels_ and the building of levels.
	fake_backend fake_;
	fake_levels levels_;
	level_ptr lvl_;
	// The runner writes to both strings: a successful exit changes level_cfg_, and choosing the
	// title screen changes start_cfg_. Tests that loop over cases put back the one they depend on.
	std::string level_cfg_, start_cfg_;
};

// The clock starts at 1000, and the constructor itself sleeps. start_time() is taken before that
// wait, so the first frame begins at 1008 but is still due at 1020.
TEST_F(level_runner_test, a_new_runner_waits_out_its_first_eight_milliseconds)
{
	level_runner r(lvl_, level_cfg_, start_cfg_);
	EXPECT_EQ(1000u, r.start_time());
	GTEST_ASSERT_EQ(1u, fake_.delays.size());
	EXPECT_EQ(8u, fake_.delays[0]);
}

// The schedule is absolute: frame k is due at start + 20 (k + 1), and a
// frame that starts late moves it rather than being caught up.
TEST_F(level_runner_test, frame_schedule)
{
	struct schedule_case {
		const char* name;
		// Processing time in milliseconds for successive frames, used up in order, so there is one
		// entry per frame played.
		std::vector<int> costs;
		int frames;
		std::vector<bool> drawn;
		// Milliseconds the whole schedule is expected to shift. A value of -1 means the exact
		// amount is not checked, just that it is above zero.
		int moved;
	};
	const std::vector<schedule_case> cases = {
	    {"on time", {5, 5, 5, 5}, 4, {true, true, true, true}, 0},
	    // Frame 2 takes 50 ms, 30 past its deadline: it is not drawn, the next
	    // one starts 30 ms late and the whole schedule moves by that.
	    {"one late frame", {5, 5, 50, 5, 5, 5}, 6, {true, true, false, true, true, true}, 30},
	    // Always over time: two frames undrawn, then one drawn, never three
	    // undrawn in a row.
	    {"always late",
	     {30, 30, 30, 30, 30, 30, 30, 30, 30},
	     9,
	     {false, false, true, false, false, true, false, false, true},
	     -1},
	};
	for (const schedule_case& c : cases) {
		SCOPED_TRACE(c.name);
		// The fake is shared by the cases, so its clock goes back to 1000 before each runner is
		// built. The due times below are counted from that value.
		fake_.now = 1000;
		fake_.cycles_processed = 0;
		fake_.drawn_at.clear();
		fake_.process_costs = c.costs;
		level_runner r(lvl_, level_cfg_, start_cfg_);
		EXPECT_EQ(c.drawn, run(r, c.frames));
		EXPECT_EQ(c.frames, r.cycle());
		if (c.moved >= 0) {
			// The shift is read as the sum of the runner's own pause time and the global paused
			// ticks, so the check holds whichever of the two a late frame is booked on. In the
			// second case frame 2 starts at 1040, ends at 1090 and was due at 1060, which gives
			// 30.
			EXPECT_EQ(c.moved, r.pause_time() + paused_ticks_total());
			// Every frame drawn after the move is due 20 ms after the one
			// before it.
			const Uint32 due = 1000 + c.moved + 20 * c.frames;
			// For the late case this is 1000 + 30 + 20 * 6 = 1150; for the punctual one 1000 + 0 +
			// 20 * 4 = 1080.
			EXPECT_EQ(due, fake_.now);
		} else {
			EXPECT_GT(r.pause_time() + paused_ticks_total(), 0);
		}
	}
}

// Drawing is made free here, so the clock moves only by processing and by the delays. The third
// delay fills whatever remains up to the deadline at 1020.
TEST_F(level_runner_test, a_drawn_frame_spends_a_tick_before_its_swap)
{
	fake_.draw_cost = 0;
	level_runner r(lvl_, level_cfg_, start_cfg_);
	r.play_cycle();
	// 8 (the start), 1 (before the swap), then the rest of the frame.
	GTEST_ASSERT_EQ(3u, fake_.delays.size());
	EXPECT_EQ(1u, fake_.delays[1]);
	EXPECT_EQ(1020u, fake_.now);
	EXPECT_EQ(1, fake_.swaps);
}

// The first key is read by the first of the three paused frames, so the cycle stays at 2
// throughout. Those frames are still drawn and still last 20 ms, and their 60 ms go to the pause
// total, which pushes the schedule back by the same amount.
TEST_F(level_runner_test, ctrl_p_pauses_the_cycle_but_not_the_drawing_and_resuming_runs_no_burst)
{
	level_runner r(lvl_, level_cfg_, start_cfg_);
	run(r, 2);
	fake_.key(SDLK_p, KMOD_LCTRL);
	const std::vector<bool> paused = run(r, 3);
	EXPECT_TRUE(r.paused());
	EXPECT_EQ(std::vector<bool>(3, true), paused);
	EXPECT_EQ(2, r.cycle());
	EXPECT_EQ(2, fake_.cycles_processed);
	EXPECT_EQ(60, r.pause_time() + paused_ticks_total());

	fake_.key(SDLK_p, KMOD_LCTRL);
	// Taken after the key is queued but before a frame has read it. The first frame of the next
	// run already resumes, so all three count: the cycle goes from 2 to 5 in 60 ms.
	const Uint32 resumed_at = fake_.now;
	run(r, 3);
	EXPECT_FALSE(r.paused());
	EXPECT_EQ(5, r.cycle());
	// One frame time per frame after the resume, not a burst of catching up.
	EXPECT_EQ(resumed_at + 60, fake_.now);
}

// The first frame ends at 1020 and is the only one that processes the level. Three dialog frames
// follow: they raise the cycle from 1 to 4 while the processed count stays at 1.
TEST_F(level_runner_test, a_message_dialog_takes_the_frame_at_half_rate)
{
	level_runner r(lvl_, level_cfg_, start_cfg_);
	run(r, 1);
	message_dialog::show_modal("Hello there");
	std::vector<Uint32> ends;
	for (int i = 0; i != 3; ++i) {
		r.play_cycle();
		ends.push_back(fake_.now);
	}
	EXPECT_EQ(1, fake_.cycles_processed);
	EXPECT_EQ(4, r.cycle());
	// Both the schedule and the cycle move: after the first dialog frame,
	// whose deadline was set already, frames come 40 ms apart.
	EXPECT_EQ((std::vector<Uint32>{1040, 1080, 1120}), ends);
}

TEST_F(level_runner_test, while_dialogs_are_skipped_frames_are_neither_shown_swapped_nor_slept)
{
	level_runner r(lvl_, level_cfg_, start_cfg_);
	start_skipping_dialogs();
	// Counted after the constructor, so its 8 ms wait is left out of the comparison below.
	const std::size_t delays = fake_.delays.size();
	run(r, 5);
	EXPECT_EQ(5, fake_.cycles_processed);
	EXPECT_EQ(0, fake_.swaps);
	// Drawing is still called while skipping, but marked as not for real. That is why the flags
	// are checked and not the number of draws.
	for (bool real : fake_.drawn_for_real) {
		EXPECT_FALSE(real);
	}
	// Only the tick before each (skipped) swap.
	EXPECT_EQ(delays + 5, fake_.delays.size());
	// Each frame costs 5 + 2 + 1 ms of clock time, so five frames end at 1048. With the usual
	// sleep to the deadline they would end at 1100.
	EXPECT_EQ(1008u + 5 * (5 + 2 + 1), fake_.now);
}

// Hot keys: which modifier each needs and what it changes.
TEST_F(level_runner_test, hot_keys_and_their_modifiers)
{
	// Expected effect of one key press on a fresh runner. Ctrl with P pauses, even with Alt held
	// too; Alt alone with P toggles pixel scaling instead; the remaining rows must change neither.
	struct key_case {
		SDLKey key;
		SDLMod mod;
		bool paused;
		bool pixel_scaling_toggled;
	};
	const std::vector<key_case> cases = {
	    {SDLK_p, KMOD_LCTRL, true, false},
	    {SDLK_p, KMOD_RCTRL, true, false},
	    {SDLK_p, SDLMod(KMOD_LCTRL | KMOD_LALT), true, false},
	    {SDLK_p, KMOD_LALT, false, true},
	    {SDLK_p, KMOD_NONE, false, false},
	    {SDLK_p, KMOD_LSHIFT, false, false},
	    {SDLK_s, KMOD_NONE, false, false},
	    {SDLK_w, KMOD_NONE, false, false},
	    {SDLK_l, KMOD_LALT, false, false},
	};
	for (const key_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.mod));
		// Read anew for each case, since the check is for a change and not for a fixed value. The
		// setting is global, so it is put back at the end of the case.
		const bool scaling = preferences::use_pixel_scaling();
		level_runner r(lvl_, level_cfg_, start_cfg_);
		fake_.key(c.key, c.mod);
		r.play_cycle();
		EXPECT_EQ(c.paused, r.paused());
		EXPECT_EQ(c.pixel_scaling_toggled, preferences::use_pixel_scaling() != scaling);
		preferences::set_use_pixel_scaling(scaling);
	}
}

TEST_F(level_runner_test, ctrl_f_toggles_full_screen_and_ctrl_l_pixel_scaling)
{
	// Both settings are remembered because the keys change global preferences, which other tests
	// read.
	const bool full = preferences::fullscreen(), scaling = preferences::use_pixel_scaling();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	fake_.key(SDLK_f, KMOD_RCTRL);
	r.play_cycle();
	EXPECT_NE(full, preferences::fullscreen());
	ASSERT_EQ(1u, fake_.video_modes.size());
	// Switching to full screen sets the video mode again at the present screen size. The later
	// Alt+F must leave this list at one entry, which shows that Alt does not stand in for Ctrl
	// here.
	EXPECT_EQ(std::make_pair(graphics::screen_width(), graphics::screen_height()), fake_.video_modes[0]);
	fake_.key(SDLK_f, KMOD_LALT);
	r.play_cycle();
	EXPECT_EQ(1u, fake_.video_modes.size());
	fake_.key(SDLK_l, KMOD_LCTRL);
	r.play_cycle();
	EXPECT_NE(scaling, preferences::use_pixel_scaling());
	preferences::set_fullscreen(full);
	preferences::set_use_pixel_scaling(scaling);
}

TEST_F(level_runner_test, f11_writes_the_screenshot_into_the_user_data_folder)
{
	level_runner r(lvl_, level_cfg_, start_cfg_);
	fake_.key(SDLK_F11, KMOD_NONE);
	r.play_cycle();
	GTEST_ASSERT_EQ(1u, fake_.screenshots.size());
	// The file name is appended directly to the user data path, with nothing put in between.
	EXPECT_EQ(std::string(preferences::user_data_path()) + "screenshot.png", fake_.screenshots[0]);
}

TEST_F(level_runner_test, escape_opens_the_pause_menu_after_the_events_and_applies_its_answer)
{
	// What the runner must do with each answer of the menu. Quitting ends the runner and makes
	// play_cycle() return false. Going to the title screen also ends it, but play_cycle() returns
	// true and the start level is changed for the caller to pick up.
	struct menu_case {
		PAUSE_GAME_RESULT result;
		bool done, quit;
		const char* start;
	};
	const std::vector<menu_case> cases = {
	    {PAUSE_GAME_CONTINUE, false, false, "titlescreen.cfg"},
	    {PAUSE_GAME_QUIT, true, true, "first.cfg"},
	    {PAUSE_GAME_GO_TO_TITLESCREEN, true, false, "titlescreen.cfg"},
	};
	for (const menu_case& c : cases) {
		start_cfg_ = "first.cfg";
		// Continue starts out with the title screen name, so its row checks that the name is left
		// as it was. The other two start from first.cfg, where a change to the title screen can be
		// seen.
		if (c.result == PAUSE_GAME_CONTINUE) {
			start_cfg_ = "titlescreen.cfg";
		}
		fake_.pause_menus = 0;
		fake_.pause_result = c.result;
		level_runner r(lvl_, level_cfg_, start_cfg_);
		fake_.key(SDLK_ESCAPE, KMOD_NONE);
		// Two presses in one frame must open a single menu: the key events are all read first, and
		// the menu is opened once afterwards.
		fake_.key(SDLK_ESCAPE, KMOD_NONE);
		EXPECT_EQ(!c.quit, r.play_cycle());
		EXPECT_EQ(1, fake_.pause_menus);
		EXPECT_EQ(c.done, r.done());
		EXPECT_EQ(c.start, start_cfg_);
	}
}

// The quit event ends the runner but does not cut the frame short. Both counters therefore stand
// at one even though play_cycle() returns false.
TEST_F(level_runner_test, a_closed_window_quits_after_the_frame_is_processed_and_drawn)
{
	add_player();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	fake_.push(SDL_QUIT);
	EXPECT_FALSE(r.play_cycle());
	EXPECT_TRUE(r.done());
	EXPECT_EQ(1, fake_.cycles_processed);
	EXPECT_EQ(1u, fake_.drawn_at.size());
}

TEST_F(level_runner_test, a_resize_keeps_the_configured_aspect)
{
	// Read before the frame runs, because the resize overwrites the very preferences that define
	// the aspect. They are also needed to restore the settings at the end.
	const int w = preferences::window_width(), h = preferences::window_height();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	SDL_Event e;
	e.type = SDL_VIDEORESIZE;
	e.resize.w = 1000;
	e.resize.h = 600;
	fake_.events.push_back(e);
	r.play_cycle();
	GTEST_ASSERT_EQ(1u, fake_.video_modes.size());
	int ew = 1000, eh = 600;
	// Changes ew and eh in place to the fitted size. The expected video mode comes from the same
	// function the feature is built on, so the ratio check further down tests the aspect on its
	// own.
	ASSERT_TRUE(resize_keeping_aspect(w, h, ew, eh));
	EXPECT_EQ(std::make_pair(ew, eh), fake_.video_modes[0]);
	// Compares the ratios in whole thousandths, as integer division would otherwise lose the
	// fraction: a 4:3 window gives 1333 on both sides.
	EXPECT_EQ(ew * 1000 / eh, w * 1000 / h);
	EXPECT_EQ(ew, preferences::window_width());
	preferences::set_window_width(w);
	preferences::set_window_height(h);
}

// play_cycle() returns true because the program is not to quit, while done() tells the caller that
// this runner has finished. The level itself is not drawn in that frame.
TEST_F(level_runner_test, the_end_of_the_game_plays_its_sequence_and_ends_the_runner_undrawn)
{
	lvl_->set_end_game();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	EXPECT_TRUE(r.play_cycle());
	EXPECT_TRUE(r.done());
	EXPECT_EQ(1, fake_.end_sequences);
	EXPECT_TRUE(fake_.drawn_at.empty());
}

// An unknown name behaves as if it stood one place past the end. With three levels it has index 3,
// and (3 + 1) % 3 = 1 gives b.cfg, not a.cfg. With a single level the result is that level, and an
// empty list gives an empty name.
TEST(next_known_level, wraps_and_puts_an_unknown_level_after_the_last)
{
	const std::vector<std::string> three = {"a.cfg", "b.cfg", "c.cfg"};
	struct jump_case {
		std::vector<std::string> levels;
		const char* current;
		const char* next;
	};
	const std::vector<jump_case> cases = {
	    {three, "a.cfg", "b.cfg"},     {three, "c.cfg", "a.cfg"},     {three, "zzz.cfg", "b.cfg"},
	    {{"a.cfg"}, "a.cfg", "a.cfg"}, {{"a.cfg"}, "x.cfg", "a.cfg"}, {{}, "a.cfg", ""},
	};
	for (const jump_case& c : cases) {
		EXPECT_EQ(c.next, next_known_level(c.levels, c.current)) << c.current;
	}
}

// Standard error into a string while it lives.
class captured_cerr
{
  public:
	// Swapping the buffer returns the previous one, which is kept for the destructor. Captures may
	// be nested if they end in reverse order, as scoped objects do.
	captured_cerr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
	// Must happen before text_ is destroyed, otherwise std::cerr would go on writing into a dead
	// buffer. The destructor body runs before the members go, which ensures it.
	~captured_cerr() { std::cerr.rdbuf(old_); }
	std::string text() const { return text_.str(); }

  private:
	// Has to be declared before old_: members are initialised in this order, and the initialiser
	// of old_ already uses this stream's buffer.
	std::ostringstream text_;
	std::streambuf* old_;
};

// Adds a folder of its own for saved games to the runner fixture. The scratch directory is a
// member, so it is in place before SetUp() runs and goes away after TearDown().
class level_runner_save_test : public level_runner_test
{
  protected:
	void SetUp() override
	{
		level_runner_test::SetUp();
		preferences::set_config_path("saves");
		// mkdir fails if the folder already exists, so each test relies on a fresh working
		// directory. The path is relative, like the config path set just above.
		GTEST_ASSERT_EQ(0, mkdir("saves", 0700));
	}
	void TearDown() override
	{
		// Points the global preference away from the scratch folder before that folder goes, so
		// later tests do not look for it.
		preferences::set_config_path("userdata");
		level_runner_test::TearDown();
	}
	// Asks the preferences on each call and stores nothing, so the answer is right only once
	// SetUp() has set the config path.
	std::string save_path() const { return preferences::save_file_path(); }
	services_test::scratch_cwd dir_;
};

TEST_F(level_runner_save_test, ctrl_s_writes_the_level_as_the_saved_game_and_says_so_on_screen)
{
	// A save needs a player with hit points; the other rows are refusals, each with its own sign.
	// The saved_before flag tells apart the two signs for a level without a player.
	const struct {
		const char* name;
		bool player;
		int hitpoints;
		bool saved_before;
		bool writes;
		const char* sign;
	} cases[] = {
	    {"a live player", true, 4, false, true, saved_game_sign},
	    // Nothing to go on with: the saved game is kept (a level Ctrl+W reached, without a hedgehog).
	    {"no player", false, 0, true, false, unsaved_here_sign},
	    // ... and without a saved game there is none to keep.
	    {"no player and no saved game", false, 0, false, false, nothing_saved_here_sign},
	    // Such a save could only be loaded into another death.
	    {"a player without hit points", true, 0, false, false, unsaved_while_down_sign},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The cases share one folder, so a save written by the first would otherwise make the
		// later existence checks meaningless.
		std::remove(save_path().c_str());
		if (c.saved_before) {
			ASSERT_TRUE(write_file(save_path(), "[level]\n[/level]\n"));
		}
		scene_overlays::reset();
		lvl_.reset(new named_level("here.cfg"));
		if (c.player) {
			add_player()->set_hitpoints(c.hitpoints);
		}
		level_runner r(lvl_, level_cfg_, start_cfg_);
		captured_cerr err;
		fake_.key(SDLK_s, KMOD_LCTRL);
		r.play_cycle();
		// Printed in the refused cases too, so this line on standard error is no proof that a file
		// was written. The sign and the file checks decide that.
		EXPECT_NE(std::string::npos, err.text().find("SAVING...\n"));
		EXPECT_EQ(scene_overlays::title_text(), c.sign);
		EXPECT_GT(scene_overlays::title_frames_left(), 0);
		// A file must be there if this press wrote one or if one was there before. The second half
		// proves that a refusal does not delete the old save.
		GTEST_ASSERT_EQ(file_exists(save_path()), c.writes || c.saved_before);
		if (c.writes) {
			// Parsing the whole file shows that the save is complete and well formed, not merely
			// present.
			const zml::node_ptr doc = zml::parse_zml(read_file(save_path()));
			EXPECT_EQ("level", doc->name());
		}
	}
}

TEST_F(level_runner_save_test, a_failed_save_is_reported_with_its_path_and_keeps_the_old_one)
{
	add_player();
	// Written before the limit applies. Its 8 bytes are also below the 16 allowed, so the old save
	// itself is not what fails.
	ASSERT_TRUE(write_file(save_path(), "old save"));
	level_runner r(lvl_, level_cfg_, start_cfg_);
	captured_cerr err;
	fake_.key(SDLK_s, KMOD_LCTRL);
	// No file may grow past a few bytes: the new save cannot be written.
	test_support::with_file_size_limit(16, [&] { r.play_cycle(); });
	EXPECT_NE(std::string::npos, err.text().find("COULD NOT SAVE GAME TO " + save_path())) << err.text();
	EXPECT_EQ(scene_overlays::title_text(), std::string(save_failed_sign) + "\nFile too large") << "and why";
	EXPECT_EQ("old save", read_file(save_path()));
	std::vector<std::string> files;
	get_files_in_dir("saves", &files);
	// A single file in the folder means the failed attempt left no partial file behind beside the
	// old save.
	EXPECT_EQ(std::vector<std::string>{"save.cfg"}, files);
}

// Builds a portal that leads to the fixed point (400, 300). An empty dest means an exit within the
// same level. Fields not set here keep their defaults, and tests change them on the returned copy.
level::portal portal_to(const std::string& dest, const std::string& transition)
{
	level::portal p;
	p.level_dest = dest;
	p.dest = point(400, 300);
	p.transition = transition;
	return p;
}

// The closing and opening animations by the portal's transition name, and
// the level change itself.
TEST_F(level_runner_test, exits_to_another_level_by_transition)
{
	// After a successful change, flip is the one transition that also plays an opening animation.
	// Fade is the one that builds the next level off the main thread, while its closing animation
	// runs. An empty or unknown name falls back to the iris.
	struct exit_case {
		const char* transition;
		std::vector<std::string> played;
		bool preloaded;
	};
	const std::vector<exit_case> cases = {
	    {"flip", {"out flip", "in flip"}, false},
	    {"fade", {"out fade"}, true},
	    {"instant", {}, false},
	    {"", {"out iris"}, false},
	    {"swirl", {"out iris"}, false},
	};
	for (const exit_case& c : cases) {
		SCOPED_TRACE(c.transition);
		fake_.transitions.clear();
		levels_.built.clear();
		levels_.built_off_main_thread.clear();
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player();
		// Forced before the runner exists; the level keeps the request, and the first play_cycle()
		// acts on it.
		lvl_->force_enter_portal(portal_to("there.cfg", c.transition));
		level_runner r(lvl_, level_cfg_, start_cfg_);
		const int processed = fake_.cycles_processed;
		EXPECT_TRUE(r.play_cycle());
		EXPECT_EQ(c.played, fake_.transitions);
		EXPECT_EQ("there.cfg", level_cfg_);
		EXPECT_EQ("there.cfg", static_cast<named_level&>(*lvl_).name);
		GTEST_ASSERT_EQ(1u, levels_.built.size());
		// built_off_main_thread runs parallel to built, so the size check before this line also
		// covers this index.
		EXPECT_EQ(c.preloaded, levels_.built_off_main_thread[0]);
		// The player came along, placed at the portal's point, and was told.
		EXPECT_EQ(player, lvl_->player());
		EXPECT_EQ(point(400, 300), point(player->x(), player->y()));
		EXPECT_EQ(std::vector<std::string>{"enter_level"}, player->events());
		EXPECT_EQ(1, player->standing_moves());
		// Nothing else happens in that frame.
		EXPECT_EQ(processed, fake_.cycles_processed);
		// The new level's title still has its full 150 frames, as no frame has been drawn since
		// the change.
		EXPECT_EQ(150, scene_overlays::title_frames_left());
		// With init cleared, the camera places itself afresh in the new level on the next draw and
		// does not travel there from the old position.
		EXPECT_FALSE(last_draw_position().init);
		// The runner has just changed this to there.cfg. Without the reset, the next case would
		// pass its check on the name even if nothing were written.
		level_cfg_ = "here.cfg";
	}
}

// Covers which of several competing destinations wins: a side beats a label, a label beats the
// starting position, and the portal's own point is used when nothing else applies or the label is
// unknown.
TEST_F(level_runner_test, arrival_points)
{
	struct arrival_case {
		const char* name;
		const char* label;
		const char* side;
		bool face_right;
		bool starting_pos;
		point expected;
	};
	// The labelled object stands at (1000, 50) with a teleport offset of
	// (10, -5); the new level's own player at (70, 80), whose height a side
	// arrival keeps.
	const std::vector<arrival_case> cases = {
	    {"portal point", "", "", true, false, point(400, 300)},
	    {"label facing right", "door", "", true, false, point(1010, 45)},
	    {"label facing left", "door", "", false, false, point(990, 45)},
	    {"unknown label", "nobody", "", true, false, point(400, 300)},
	    {"side beats label", "door", "left", true, false, point(32, 80)},
	    {"starting position", "", "", true, true, point(70, 80)},
	    {"label clears the starting position", "door", "", true, true, point(1010, 45)},
	};
	for (const arrival_case& c : cases) {
		SCOPED_TRACE(c.name);
		// Copied so that the lambda holds its own value. It stays stored in levels_.make after the
		// loop variable is gone.
		const bool face_right = c.face_right;
		levels_.make = [face_right](const std::string& name) {
			named_level* l = new named_level(name);
			test_entity_ptr door(new test_entity(1000, 50, false, face_right));
			door->set_label("door");
			// The x offset is mirrored by the way the object faces: 1000 + 10 = 1010 facing right,
			// 1000 - 10 = 990 facing left. The y offset is not mirrored, so both give 50 - 5 = 45.
			door->set_teleport_offset(10, -5);
			l->add_character(door);
			// The new level's own player lends its position to the starting position and side
			// cases. It is then replaced by the arriving player, as the pointer check below shows.
			l->add_player(new test_entity(70, 80, true));
			return l;
		};
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player(100, 200);
		level::portal p = portal_to("there.cfg", "instant");
		p.dest_label = c.label;
		p.dest_str = c.side;
		p.dest_starting_pos = c.starting_pos;
		lvl_->force_enter_portal(p);
		level_runner r(lvl_, level_cfg_, start_cfg_);
		r.play_cycle();
		EXPECT_EQ(player, lvl_->player());
		EXPECT_EQ(c.expected, point(player->x(), player->y()));
	}
}

// A portal's point past where objects may stand is held there, into another level as within one.
TEST_F(level_runner_test, a_far_portal_point_into_another_level_is_held_where_objects_stand)
{
	const int far = entity::max_position;
	const struct {
		point dest, expected;
	} cases[] = {
	    {point(INT_MAX, INT_MIN), point(far, -far)},
	    {point(INT_MIN, INT_MAX), point(-far, far)},
	    {point(far + 1, 7), point(far, 7)},
	};
	for (const auto& c : cases) {
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player(100, 200);
		level::portal p = portal_to("there.cfg", "instant");
		p.dest = c.dest;
		lvl_->force_enter_portal(p);
		level_runner r(lvl_, level_cfg_, start_cfg_);
		r.play_cycle();
		EXPECT_EQ(player, lvl_->player());
		EXPECT_EQ(c.expected, point(player->x(), player->y()));
		level_cfg_ = "here.cfg";
	}
}

// One player leaves and the new level holds two. By the time the exception is thrown, the level
// and its name have been replaced and the runner is done, so whoever catches it can start afresh
// from lvl_ and level_cfg_.
TEST_F(level_runner_test, a_level_with_another_number_of_players_needs_a_new_turn)
{
	levels_.make = [](const std::string& name) {
		named_level* l = new named_level(name);
		l->add_player(new test_entity(70, 80, true));
		l->add_multi_player(new test_entity(90, 80, true));
		return l;
	};
	add_player();
	lvl_->force_enter_portal(portal_to("two.cfg", "instant"));
	level_runner r(lvl_, level_cfg_, start_cfg_);
	EXPECT_THROW(r.play_cycle(), multiplayer_exception);
	EXPECT_TRUE(r.done());
	EXPECT_EQ("two.cfg", level_cfg_);
	EXPECT_EQ("two.cfg", static_cast<named_level&>(*lvl_).name);
}

TEST_F(level_runner_test, a_saved_game_portal_leaves_the_loaded_player_alone)
{
	levels_.make = [](const std::string& name) {
		named_level* l = new named_level(name);
		l->add_player(new test_entity(70, 80, true));
		return l;
	};
	const test_entity_ptr player = add_player();
	level::portal p = portal_to("there.cfg", "instant");
	// With this flag the loaded level keeps its own player at (70, 80). The old player is not
	// carried over and gets no enter_level event.
	p.saved_game = true;
	lvl_->force_enter_portal(p);
	level_runner r(lvl_, level_cfg_, start_cfg_);
	r.play_cycle();
	EXPECT_NE(player, lvl_->player());
	EXPECT_EQ(point(70, 80), point(lvl_->player()->x(), lvl_->player()->y()));
	EXPECT_TRUE(player->events().empty());
}

// An empty destination bypasses the whole level change: no animation although flip is named, no
// loading, no title and no event. Unlike an exit to another level, the rest of the frame still
// runs.
TEST_F(level_runner_test, an_exit_inside_the_level_moves_the_player_only)
{
	const test_entity_ptr player = add_player();
	const level_ptr here = lvl_;
	lvl_->force_enter_portal(portal_to("", "flip"));
	level_runner r(lvl_, level_cfg_, start_cfg_);
	EXPECT_TRUE(r.play_cycle());
	EXPECT_EQ(here, lvl_);
	EXPECT_TRUE(fake_.transitions.empty());
	EXPECT_TRUE(levels_.built.empty());
	EXPECT_EQ(point(400, 300), point(player->x(), player->y()));
	EXPECT_TRUE(player->events().empty());
	EXPECT_EQ(0, scene_overlays::title_frames_left());
	// The frame goes on.
	EXPECT_EQ(1, fake_.cycles_processed);
}

TEST_F(level_runner_test, a_missing_or_damaged_saved_game_is_reported_and_play_goes_on)
{
	// The two ways a load can fail arrive as different exception types, one from the level loader
	// and one from the parser. Both must end in the same kind of report, with play going on in the
	// old level.
	struct broken_save {
		const char* name;
		std::function<level*(const std::string&)> make;
		const char* reason;
	};
	const std::vector<broken_save> cases = {
	    {"missing",
	     [](const std::string& name) -> level* {
		     throw level_load_error("LOAD LEVEL ZML FOR " + name + " FAILED");
	     },
	     "LOAD LEVEL ZML FOR save.cfg FAILED"},
	    {"damaged", [](const std::string&) -> level* { throw zml::parse_error("unexpected end of input"); },
	     "unexpected end of input"},
	};
	for (const broken_save& c : cases) {
		SCOPED_TRACE(c.name);
		levels_.make = c.make;
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player();
		const level_ptr here = lvl_;
		lvl_->force_enter_portal(portal_to("save.cfg", "instant"));
		level_runner r(lvl_, level_cfg_, start_cfg_);
		captured_cerr err;
		EXPECT_TRUE(r.play_cycle());
		EXPECT_NE(std::string::npos,
		          err.text().find(std::string("COULD NOT LOAD SAVED GAME save.cfg: ") + c.reason))
		    << err.text();
		EXPECT_EQ(here, lvl_);
		EXPECT_EQ("here.cfg", level_cfg_);
		EXPECT_EQ(player, lvl_->player());
		EXPECT_TRUE(r.play_cycle());
		// Two frames were played but one counted: the frame with the failed load ends early, and
		// the next one advances the cycle.
		EXPECT_EQ(1, r.cycle());
	}
}

// The bad data of a level the player walks into, met on the main thread or by the loader that built it
// ahead, or a level refused while it was built: told with its file and line, and the player plays on
// where they are. The exit is not tried again.
TEST_F(level_runner_test, a_level_that_cannot_be_loaded_is_told_and_the_player_plays_on)
{
	// When a load fails, the closing animation must be matched by an opening one, since the old
	// level has to be shown again. That is why fade and iris play their "in" half here, unlike
	// after a successful change.
	struct unloadable_case {
		const char* transition;
		std::vector<std::string> played;
		std::function<level*(const std::string&)> make;
		const char* told;
	};
	const std::function<level*(const std::string&)> cut_short = [](const std::string&) -> level* {
		DATA_ASSERT_LOG(false, "ERROR PARSING LEVEL ZML: data/level/there.cfg line 7: unexpected end of "
		                       "zml document");
		return nullptr;
	};
	const std::vector<unloadable_case> cases = {
	    {"instant",
	     {},
	     cut_short,
	     "ERROR PARSING LEVEL ZML: data/level/there.cfg line 7: unexpected end of zml document"},
	    // Built ahead, on a loader thread.
	    {"fade",
	     {"out fade", "in fade"},
	     cut_short,
	     "ERROR PARSING LEVEL ZML: data/level/there.cfg line 7: unexpected end of zml document"},
	    {"flip",
	     {"out flip", "in flip"},
	     [](const std::string&) -> level* {
		     throw level_load_error("segment_width in there.cfg is not divisible by 32");
	     },
	     "segment_width in there.cfg is not divisible by 32"},
	    // Its sub-level finished, with the controls set up for it, before its own objects failed.
	    {"",
	     {"out iris", "in iris"},
	     [](const std::string&) -> level* {
		     // Changes the controls' starting cycle to 0 before failing, as a half-built level
		     // might. The check for 448 further down proves that the runner puts the old controls
		     // state back.
		     controls::new_level(0, 1, 0);
		     DATA_ASSERT_LOG(false, "data/level/there.cfg line 9: Could not find file for object 'x'");
		     return nullptr;
	     },
	     "data/level/there.cfg line 9: Could not find file for object 'x'"},
	};
	for (const unloadable_case& c : cases) {
		SCOPED_TRACE(c.transition);
		scene_overlays::reset();
		fake_.transitions.clear();
		levels_.built.clear();
		levels_.make = c.make;
		lvl_.reset(new named_level("here.cfg"));
		// The level's cycle and the controls' starting cycle are given the same unusual value, so
		// that a restored state can be told from one that was simply reset to 0.
		lvl_->set_cycle(448);
		controls::new_level(448, 1, 0);
		const test_entity_ptr player = add_player(100, 200);
		const level_ptr here = lvl_;
		lvl_->force_enter_portal(portal_to("there.cfg", c.transition));
		level_runner r(lvl_, level_cfg_, start_cfg_);
		{
			// Limits the capture to the first frame; the repeated visit below is judged by its
			// counters instead.
			captured_cerr err;
			EXPECT_TRUE(r.play_cycle());
			EXPECT_NE(std::string::npos, err.text().find("COULD NOT LOAD LEVEL there.cfg: ")) << err.text();
		}
		EXPECT_EQ(c.played, fake_.transitions);
		EXPECT_EQ(here, lvl_);
		EXPECT_EQ("here.cfg", level_cfg_);
		EXPECT_EQ(player, lvl_->player());
		EXPECT_EQ(point(100, 200), point(player->x(), player->y()));
		EXPECT_TRUE(player->events().empty());
		EXPECT_EQ(448, controls::internal::get_state().starting_cycle);
		const std::vector<std::string> told = {"The level there.cfg could not be loaded:", c.told};
		const std::vector<std::string>& shown = scene_overlays::debug_message_texts();
		// The lower of 2 and the size keeps the range inside the list, so too few messages give a
		// failed comparison and not a read past the end.
		EXPECT_EQ(told, std::vector<std::string>(shown.begin(),
		                                         shown.begin() + std::min<std::size_t>(2, shown.size())));

		// Back through the same exit: nothing is tried or told again, and the level plays on.
		const std::size_t built = levels_.built.size();
		const std::size_t messages = shown.size();
		lvl_->force_enter_portal(portal_to("there.cfg", c.transition));
		EXPECT_TRUE(r.play_cycle());
		EXPECT_EQ(built, levels_.built.size());
		EXPECT_EQ(messages, scene_overlays::debug_message_texts().size());
		EXPECT_EQ(here, lvl_);
		// The failed frame did not advance the cycle and the repeated one did, so a remembered
		// failure no longer costs a frame.
		EXPECT_EQ(1, r.cycle());
	}
	// The controls state is global and was set to cycle 448 above, so it is cleared for the tests
	// that follow.
	controls::internal::reset_state();
}

// A portal's level of ten megabytes of name is told by the start of its name, on standard error and on
// the screen.
TEST_F(level_runner_test, a_level_that_cannot_be_loaded_is_named_by_its_start)
{
	// Longer than any path: quoted by its first 4,096 bytes.
	const std::string name(10 << 20, 'p');
	const std::string start = std::string(4096, 'p') + "...";
	scene_overlays::reset();
	levels_.make = [](const std::string&) -> level* { throw level_load_error("no such level"); };
	lvl_.reset(new named_level("here.cfg"));
	add_player(100, 200);
	lvl_->force_enter_portal(portal_to(name, "instant"));
	level_runner r(lvl_, level_cfg_, start_cfg_);
	captured_cerr err;
	EXPECT_TRUE(r.play_cycle());
	EXPECT_NE(err.text().find("COULD NOT LOAD LEVEL " + start + ": no such level\n"), std::string::npos)
	    << err.text().substr(0, 300);
	// Leaves 1,000 bytes for the rest of the message. Finding the short form alone would not rule
	// out the full name being printed elsewhere.
	EXPECT_LT(err.text().size(), 4096u + 1000u);
	const std::vector<std::string>& shown = scene_overlays::debug_message_texts();
	GTEST_ASSERT_FALSE(shown.empty());
	// Cut on screen as any long line there is.
	EXPECT_EQ(shown.front(), scene_overlays::debug_message_text("The level " + start + " could not be loaded:"));
}

// An edge leading to a level that cannot be loaded holds the player like a wall.
TEST_F(level_runner_test, an_edge_to_a_level_that_cannot_be_loaded_holds_the_player_inside)
{
	levels_.make = [](const std::string&) -> level* {
		DATA_ASSERT_LOG(false, "data/level/there.cfg line 4: Could not find file for object 'no_such_type'");
		return nullptr;
	};
	lvl_->set_next_level("there.cfg");
	const test_entity_ptr player = add_player(100, 200);
	const int width = player->body_rect().w();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	// Arrived inside the level (an exit the player arrives in is not taken
	// until it has left it), then walked past the edge.
	r.play_cycle();
	for (int attempt = 0; attempt != 2; ++attempt) {
		SCOPED_TRACE(attempt);
		// Moves the player a few units over the right edge, again on the second attempt, since the
		// first one has pushed it back inside.
		player->set_pos(lvl_->boundaries().x2() - width + 5, 200);
		captured_cerr err;
		r.play_cycle();
		EXPECT_EQ("here.cfg", static_cast<named_level&>(*lvl_).name);
		EXPECT_EQ("here.cfg", level_cfg_);
		EXPECT_EQ(player, lvl_->player());
		EXPECT_EQ(lvl_->boundaries().x2(), player->body_rect().x2());
		EXPECT_EQ(1u, levels_.built.size()) << "tried once";
		// True on the first attempt and false on the second: the failure is remembered, so the
		// player is held at the edge without another load or report.
		EXPECT_EQ(attempt == 0,
		          err.text().find("COULD NOT LOAD LEVEL there.cfg: DATA ERROR: data/level/there.cfg "
		                          "line 4: Could not find file for object 'no_such_type'") !=
		              std::string::npos)
		    << err.text();
	}
	// The second time the frame went on.
	EXPECT_EQ(2, r.cycle());
}

// The reload happens in the frame that starts at cycle found + 30, so a death found at 3 loads the
// checkpoint in the frame at cycle 33. Healing the player in the meantime does not call it off.
TEST_F(level_runner_test, a_dead_player_is_brought_back_to_the_save_point_30_cycles_later)
{
	struct death_case {
		const char* name;
		int dies_at_cycle;
		bool healed;
	};
	const std::vector<death_case> cases = {
	    {"dies at cycle 3", 3, false},
	    {"dies at cycle 0, found at 1", 0, false},
	    {"healed meanwhile", 3, true},
	};
	for (const death_case& c : cases) {
		SCOPED_TRACE(c.name);
		levels_.built.clear();
		fake_.transitions.clear();
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player();
		const test_entity_ptr other(new test_entity(300, 300, false));
		lvl_->add_character(other);
		// Set before save_game(), because the save point records the level to go back to. The
		// runner then builds checkpoint.cfg even though the death happened in here.cfg.
		player->is_human()->set_current_level("checkpoint.cfg");
		player->save_game();
		level_runner r(lvl_, level_cfg_, start_cfg_);
		run(r, c.dies_at_cycle);
		player->set_hitpoints(0);
		r.play_cycle();
		// A death at cycle 0 is not noticed by that first frame but by the one at cycle 1, hence
		// the extra frame below and the later count.
		const int found = c.dies_at_cycle == 0 ? 1 : c.dies_at_cycle;
		if (c.dies_at_cycle == 0) {
			r.play_cycle();
		}
		EXPECT_EQ(found, r.die_at());
		if (c.healed) {
			player->set_hitpoints(4);
		}
		// Runs right up to the frame before the reload and checks at each step that nothing was
		// built early.
		while (r.cycle() < found + 30) {
			r.play_cycle();
			ASSERT_TRUE(levels_.built.empty()) << r.cycle();
		}
		r.play_cycle();
		EXPECT_EQ(-1, r.die_at());
		GTEST_ASSERT_EQ(std::vector<std::string>{"checkpoint.cfg"}, levels_.built);
		EXPECT_EQ(std::vector<std::string>{"out fade"}, fake_.transitions);
		// Going back to a save point leaves the caller's level name alone, unlike leaving through
		// a portal.
		EXPECT_EQ("here.cfg", level_cfg_);
		EXPECT_EQ(std::vector<std::string>{"#1"}, other->events());
		const entity_ptr back = lvl_->player();
		ASSERT_TRUE(back);
		// The player that comes back is a different object, restored from the save point with its
		// 4 hit points. It carries a save point as well, so another death can be handled in the
		// same way.
		EXPECT_NE(entity_ptr(player), back);
		EXPECT_EQ(4, back->hitpoints());
		const std::vector<std::string> expected = {"#3"};
		EXPECT_EQ(expected, static_cast<test_entity&>(*back).events());
		EXPECT_TRUE(back->save_condition());
	}
}

TEST_F(level_runner_test, a_death_without_a_live_save_point_ends_the_runner)
{
	// A save point of a player without hit points would only die again at once: the game starts anew.
	for (const bool dead_save : {false, true}) {
		SCOPED_TRACE(dead_save ? "a save point without hit points" : "no save point");
		lvl_.reset(new named_level("here.cfg"));
		const test_entity_ptr player = add_player();
		player->clear_save();
		// save_game() accepts a player without hit points, as the assertion below confirms, so it
		// is up to the runner to turn such a save point down.
		if (dead_save) {
			player->set_hitpoints(0);
			player->save_game();
			ASSERT_TRUE(player->save_condition());
		}
		level_runner r(lvl_, level_cfg_, start_cfg_);
		player->set_hitpoints(0);
		bool going = true;
		int frames = 0;
		// The bound keeps a runner that fails to stop from hanging the test.
		while (going && frames < 40) {
			going = r.play_cycle();
			++frames;
		}
		EXPECT_FALSE(going);
		// The death is found by the second frame, at cycle 1. The wait ends at cycle 1 + 30 = 31,
		// and the frame that starts there is number 32.
		EXPECT_EQ(32, frames);
		EXPECT_TRUE(levels_.built.empty());
	}
}

TEST_F(level_runner_test, a_death_whose_player_has_gone_loads_nothing_and_play_goes_on)
{
	const test_entity_ptr player = add_player();
	player->save_game();
	level_runner r(lvl_, level_cfg_, start_cfg_);
	player->set_hitpoints(0);
	run(r, 2);
	GTEST_ASSERT_EQ(1, r.die_at());
	// The level refers to the player both as a character and as its player, so both have to be
	// cleared for it to be gone.
	lvl_->remove_character(player);
	lvl_->set_player(entity_ptr());
	// Plays through the frame that starts at cycle 31, which is when the reload for a death found
	// at 1 would take place. The pending death is dropped there without a load or an animation.
	while (r.cycle() <= 31) {
		ASSERT_TRUE(r.play_cycle());
	}
	EXPECT_EQ(-1, r.die_at());
	EXPECT_TRUE(levels_.built.empty());
	EXPECT_TRUE(fake_.transitions.empty());
}

TEST_F(level_runner_test, ctrl_w_loads_the_next_known_level_without_moving_the_player)
{
	// Comes from the level files actually present, so this test needs at least one to choose from.
	const std::vector<std::string> known = get_known_levels();
	ASSERT_FALSE(known.empty());
	level_runner r(lvl_, level_cfg_, start_cfg_);
	fake_.key(SDLK_w, KMOD_LCTRL);
	r.play_cycle();
	GTEST_ASSERT_EQ(1u, levels_.built.size());
	EXPECT_EQ(next_known_level(known, lvl_->id()), levels_.built[0]);
	EXPECT_EQ(levels_.built[0], static_cast<named_level&>(*lvl_).name);
	// The key replaces the level object but not the caller's level name, which an exit through a
	// portal does change.
	EXPECT_EQ("here.cfg", level_cfg_);
}
} // namespace
