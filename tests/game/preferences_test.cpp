// Tests of the preferences store, its double-scale flag word, the editor's screen-size scope, the paths and the option parser.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formula/constant_sources.hpp"
#include "game/preferences.hpp"

namespace {

// Exercises the process-wide preferences store through its free functions: a test changes settings
// with setters or parse_arg, then reads them back through the getters. The store outlives each
// test, so the fixture resets it on both sides: before, so that a test does not start from earlier
// leftovers, and after, so that its changes do not reach other tests in the same binary. The
// option tests go further and compare a text snapshot of many settings, so a stray side effect
// shows as well as a missing one.
class PreferencesTest : public ::testing::Test {
protected:
	void SetUp() override { preferences::reset_to_defaults(); }
	void TearDown() override { preferences::reset_to_defaults(); }
};

TEST_F(PreferencesTest, DefaultsMatchTheDocumentedTable)
{
	EXPECT_FALSE(preferences::no_sound());
	EXPECT_FALSE(preferences::no_music());
	EXPECT_EQ("data/level/", preferences::level_path());
	EXPECT_STREQ("userdata/", preferences::user_data_path());
	EXPECT_STREQ("userdata/save.cfg", preferences::save_file_path());
	EXPECT_STREQ("userdata/autosave.cfg", preferences::auto_save_file_path());
	EXPECT_EQ("iphone_2d", preferences::control_scheme());
	EXPECT_EQ(800, preferences::view_width());
	EXPECT_EQ(600, preferences::view_height());
	EXPECT_EQ(800, preferences::window_width());
	EXPECT_EQ(600, preferences::window_height());
	// 20 ms a frame is 50 frames a second, which is why the option row ending in --set-fps=50
	// expects 20 again.
	EXPECT_EQ(20, preferences::frame_time_millis());
	EXPECT_TRUE(preferences::use_joystick());
	EXPECT_TRUE(preferences::send_stats());
	EXPECT_EQ("1.2.2", preferences::version());
	// The word is -1 while double scale is on and -2 while it is off. In two's complement the two
	// differ only in the lowest bit, set in -1 and clear in -2. With the defaults, view and window
	// are both 800 wide, which gives -1.
	EXPECT_EQ(-1, preferences::double_scale_flag());
	EXPECT_TRUE(preferences::double_scale());
}

TEST_F(PreferencesTest, FlagWordFollowsViewAndWindowWidths)
{
	// View 1600 against window 800 turns the word to -2; widening the window to 1600 as well
	// brings it back to -1. Either setter therefore has to refresh the word, not just the view's.
	preferences::set_view_width(1600);
	EXPECT_EQ(-2, preferences::double_scale_flag());
	EXPECT_FALSE(preferences::double_scale());
	preferences::set_window_width(1600);
	EXPECT_EQ(-1, preferences::double_scale_flag());
	// Height setters never touch the word.
	preferences::set_view_width(3200);
	// Both heights become 10 while the widths stay 3200 and 1600. A word that compared heights
	// would go back to -1 here.
	preferences::set_view_height(10);
	preferences::set_window_height(10);
	EXPECT_EQ(-2, preferences::double_scale_flag());
}

TEST_F(PreferencesTest, EditorScopeMakesTheViewTheWindowAndRestoresIt)
{
	preferences::set_view_width(640);
	preferences::set_view_height(480);
	{
		// Construction replaces the 640x480 view with the window's 800x600. While the scope lives,
		// the window setters carry the view along, so the sizes set below show up in the view
		// getters too.
		preferences::editor_screen_size_scope scope;
		EXPECT_EQ(800, preferences::view_width());
		EXPECT_EQ(600, preferences::view_height());
		preferences::set_window_width(1024);
		preferences::set_window_height(700);
		EXPECT_EQ(1024, preferences::view_width());
		EXPECT_EQ(700, preferences::view_height());
		EXPECT_EQ(-1, preferences::double_scale_flag());
	}
	// Leaving the block runs the scope's destructor, which puts back the view found at
	// construction, 640x480, even though the window has since become 1024x700.
	EXPECT_EQ(640, preferences::view_width());
	EXPECT_EQ(480, preferences::view_height());
	// Outside a scope the window no longer drags the view along.
	preferences::set_window_width(500);
	EXPECT_EQ(640, preferences::view_width());
	// The view stays 640 and the window is now 500, so the widths differ and the word is -2.
	EXPECT_EQ(-2, preferences::double_scale_flag());
}

TEST_F(PreferencesTest, NestedEditorScopesRestoreTheOriginalView)
{
	preferences::set_view_width(1600);
	preferences::set_view_height(1200);
	{
		preferences::editor_screen_size_scope outer;
		preferences::set_window_width(900);
		{
			// At this point the view is 900x600, since the outer scope made it follow the window.
			// That is the size the inner scope remembers, not the 1600x1200 set before either
			// scope.
			preferences::editor_screen_size_scope inner;
			preferences::set_window_width(1000);
			EXPECT_EQ(1000, preferences::view_width());
		}
		// The inner scope restores what it found: the window size of that moment.
		EXPECT_EQ(900, preferences::view_width());
		EXPECT_EQ(600, preferences::view_height());
	}
	// The outer scope ends last and holds the first view, so 1600x1200 returns although the window
	// was left at 1000.
	EXPECT_EQ(1600, preferences::view_width());
	EXPECT_EQ(1200, preferences::view_height());
}

TEST_F(PreferencesTest, WidescreenUsesTruncatedSixteenNinths)
{
	// The width is worked out from the height in whole numbers: 600 * 16 / 9 is 1066.67, cut to
	// 1066. View and window both start 600 high, so they get the same width and the word stays -1.
	preferences::set_widescreen();
	EXPECT_EQ(1066, preferences::window_width());
	EXPECT_EQ(1066, preferences::view_width());
	EXPECT_EQ(-1, preferences::double_scale_flag());
}

TEST_F(PreferencesTest, ConfigPathMovesTheSaveFilesButNotTheLevelPath)
{
	// Both spellings must end in exactly one slash, since the save file names are joined straight
	// onto the folder. The --level-path option differs: it appends a slash even when there is one
	// already.
	for (const char* path : {"saves", "saves/"}) {
		SCOPED_TRACE(path);
		preferences::set_config_path(path);
		EXPECT_STREQ("saves/", preferences::user_data_path());
		EXPECT_STREQ("saves/save.cfg", preferences::save_file_path());
		EXPECT_STREQ("saves/autosave.cfg", preferences::auto_save_file_path());
		EXPECT_EQ("data/level/", preferences::level_path());
	}
}

TEST_F(PreferencesTest, ExpandPathReplacesOnlyALeadingTilde)
{
	const struct {
		const char* in;
		const char* out;
	} cases[] = {
	    {"~", "PROGDIR:"}, {"~/saves/", "PROGDIR:/saves/"}, {"", ""}, {"a~b", "a~b"}, {"userdata/", "userdata/"},
	};
	// expand_path changes the string in place, so each row works on its own copy. Just the tilde
	// character is replaced: "~/saves/" keeps its slash and becomes "PROGDIR:/saves/". The empty
	// row covers a path with no first character to look at.
	for (const auto& c : cases) {
		std::string path = c.in;
		preferences::expand_path(path);
		EXPECT_EQ(c.out, path) << "from '" << c.in << "'";
	}
}

TEST_F(PreferencesTest, ExpandDataPathsCoversEveryPath)
{
	preferences::set_config_path("~/cfg");
	ASSERT_TRUE(preferences::parse_arg("--level-path=~/lv"));
	// The paths are set before this call so that all four hold something to expand. "~/lv" gains
	// its slash from the option and ends as "PROGDIR:/lv/"; the two save files must come out under
	// the same expanded folder as the user data path.
	preferences::expand_data_paths();
	EXPECT_EQ("PROGDIR:/lv/", preferences::level_path());
	EXPECT_STREQ("PROGDIR:/cfg/", preferences::user_data_path());
	EXPECT_STREQ("PROGDIR:/cfg/save.cfg", preferences::save_file_path());
	EXPECT_STREQ("PROGDIR:/cfg/autosave.cfg", preferences::auto_save_file_path());
}

TEST_F(PreferencesTest, FormulaConstantsFollowTheStoreOnceInstalled)
{
	// This is a copy, while "now" below is a reference. The copy keeps the earlier sources for the
	// comparison and for putting them back at the end.
	const game_logic::constant_sources saved = game_logic::get_constant_sources();
	preferences::install_formula_constant_sources();
	const game_logic::constant_sources& now = game_logic::get_constant_sources();
	EXPECT_EQ(1, now.double_scale());
	preferences::set_view_width(1600);
	// No second install comes between the width change and this read, so the installed source has
	// to ask the store at each call instead of keeping the value it had when installed.
	EXPECT_EQ(0, now.double_scale());
	EXPECT_FALSE(now.iphone_system());
	// Sources the store does not own are left alone.
	EXPECT_EQ(saved.get_keycode, now.get_keycode);
	EXPECT_EQ(saved.screen_width, now.screen_width);
	// The fixture resets the preferences but not the formula sources, so they are put back by
	// hand. The checks above are EXPECTs, which let the test run on to this line after a mismatch.
	game_logic::set_constant_sources(saved);
}

TEST_F(PreferencesTest, UserIdIsMadeOnceAndNeverZero)
{
	const int id = preferences::user_id();
	EXPECT_NE(0, id);
	// The second call must return the id the first one made; a fresh id on each call would fail
	// here.
	EXPECT_EQ(id, preferences::user_id());
	preferences::set_user_id(12345);
	EXPECT_EQ(12345, preferences::user_id());
	// A stored 0 counts as "not made".
	preferences::set_user_id(0);
	EXPECT_NE(0, preferences::user_id());
}

// Every setting the options can reach, by name, as text: comparing whole
// snapshots shows both an effect that is missing and one that leaks into
// another setting.
typedef std::map<std::string, std::string> snapshot;

std::string text(bool b) { return b ? "true" : "false"; }
std::string text(int n) { return std::to_string(n); }
std::string text(const std::string& s) { return s; }
// This overload is needed for the getters that return a C string. Without it, overload resolution
// would prefer the built-in pointer-to-bool conversion over building a std::string, and every such
// path would read "true".
std::string text(const char* s) { return s; }

// The keys here are the names the option rows use. A setting left out of this list is not
// compared, so an option that wrongly changed it would go unnoticed.
snapshot store_snapshot()
{
	return {
	    {"no_sound", text(preferences::no_sound())},
	    {"no_music", text(preferences::no_music())},
	    {"level_path", text(preferences::level_path())},
	    {"user_data_path", text(preferences::user_data_path())},
	    {"save_file_path", text(preferences::save_file_path())},
	    {"auto_save_file_path", text(preferences::auto_save_file_path())},
	    {"show_hitboxes", text(preferences::show_hitboxes())},
	    {"show_control_areas", text(preferences::show_control_areas())},
	    {"use_pixel_scaling", text(preferences::use_pixel_scaling())},
	    {"fullscreen", text(preferences::fullscreen())},
	    {"resizable", text(preferences::resizable())},
	    {"reverse_ab", text(preferences::reverse_ab())},
	    {"control_scheme", text(preferences::control_scheme())},
	    {"load_compiled", text(preferences::load_compiled())},
	    {"force_no_npot_textures", text(preferences::force_no_npot_textures())},
	    {"debug", text(preferences::debug())},
	    {"show_fps", text(preferences::show_fps())},
	    {"use_16bpp_textures", text(preferences::use_16bpp_textures())},
	    {"iphone_system", text(preferences::iphone_system())},
	    {"relay", text(preferences::relay())},
	    {"run_failing_tests", text(preferences::run_failing_tests())},
	    {"view_width", text(preferences::view_width())},
	    {"view_height", text(preferences::view_height())},
	    {"window_width", text(preferences::window_width())},
	    {"window_height", text(preferences::window_height())},
	    {"frame_time_millis", text(preferences::frame_time_millis())},
	    {"use_joystick", text(preferences::use_joystick())},
	    {"send_stats", text(preferences::send_stats())},
	    {"double_scale_flag", text(preferences::double_scale_flag())},
	};
}

// Each row: the arguments in order, then every setting that differs from the
// defaults afterwards. Rows that switch a setting off first switch it on.
struct option_case {
	std::vector<std::string> args;
	// Holds the setting's name and its new value as text() spells it, such as "true" or "33". An
	// empty map means the arguments must leave everything at its default.
	snapshot changed;
};

TEST_F(PreferencesTest, OptionsApplyTheirEffectsAndNothingElse)
{
	// Frame times are 1000 / rate, cut to whole milliseconds: 30 gives 33, 7 gives 142, 60 gives
	// 16. --native makes the view twice the window, 800x600 to 1600x1200, and a following
	// --widescreen widens each from its own height, so the view becomes 1200 * 16 / 9 = 2133. The
	// rows that set a machine's sizes after --native expect the word back at -1, unlike
	// --bigscreen, which leaves -2.
	const option_case cases[] = {
	    {{"--show-hitboxes"}, {{"show_hitboxes", "true"}}},
	    {{"--show-controls"}, {{"show_control_areas", "true"}}},
	    {{"--scale"}, {{"use_pixel_scaling", "true"}}},
	    {{"--no-sound"}, {{"no_sound", "true"}}},
	    {{"--no-sound", "--sound"}, {}},
	    {{"--no-music"}, {{"no_music", "true"}}},
	    {{"--no-music", "--music"}, {}},
	    {{"--fullscreen"}, {{"fullscreen", "true"}}},
	    {{"--fullscreen", "--windowed"}, {}},
	    {{"--resizable"}, {{"resizable", "true"}}},
	    {{"--resizable", "--no-resizable"}, {}},
	    {{"--potonly"}, {{"force_no_npot_textures", "true"}}},
	    // Both texture options clear the 16-bit switch; nothing sets it.
	    {{"--textures16"}, {}},
	    {{"--textures32"}, {}},
	    {{"--debug"}, {{"debug", "true"}}},
	    {{"--debug", "--no-debug"}, {}},
	    {{"--fps"}, {{"show_fps", "true"}}},
	    {{"--fps", "--no-fps"}, {}},
	    {{"--no-send-stats"}, {{"send_stats", "false"}}},
	    {{"--no-send-stats", "--send-stats"}, {}},
	    {{"--no-joystick"}, {{"use_joystick", "false"}}},
	    {{"--no-joystick", "--joystick"}, {}},
	    {{"--relay"}, {{"relay", "true"}}},
	    {{"--failing-tests"}, {{"run_failing_tests", "true"}}},
	    {{"--level-path=levels"}, {{"level_path", "levels/"}}},
	    {{"--level-path=levels/"}, {{"level_path", "levels//"}}},
	    {{"--level-path="}, {{"level_path", "/"}}},
	    {{"--config-path=cfg"},
	     {{"user_data_path", "cfg/"}, {"save_file_path", "cfg/save.cfg"}, {"auto_save_file_path", "cfg/autosave.cfg"}}},
	    {{"--set-fps=30"}, {{"frame_time_millis", "33"}}},
	    {{"--set-fps=7"}, {{"frame_time_millis", "142"}}},
	    // the highest rate: one millisecond a frame
	    {{"--set-fps=1000"}, {{"frame_time_millis", "1"}}},
	    {{"--widescreen"}, {{"window_width", "1066"}, {"view_width", "1066"}}},
	    {{"--native"}, {{"view_width", "1600"}, {"view_height", "1200"}, {"double_scale_flag", "-2"}}},
	    // The word is not recomputed although view and window are equal again.
	    {{"--native", "--bigscreen"}, {{"double_scale_flag", "-2"}}},
	    {{"--native", "--widescreen"},
	     {{"window_width", "1066"}, {"view_width", "2133"}, {"view_height", "1200"}, {"double_scale_flag", "-2"}}},
	    {{"--native", "--lowmachineos4"},
	     {{"force_no_npot_textures", "true"},
	      {"frame_time_millis", "16"},
	      {"window_width", "640"},
	      {"window_height", "480"},
	      {"view_width", "640"},
	      {"view_height", "480"}}},
	    {{"--native", "--highmachineos4"},
	     {{"force_no_npot_textures", "true"},
	      {"frame_time_millis", "16"},
	      {"window_width", "1024"},
	      {"window_height", "768"},
	      {"view_width", "1024"},
	      {"view_height", "768"}}},
	    {{"--native", "--wvgaos4"},
	     {{"force_no_npot_textures", "true"}, {"frame_time_millis", "16"}, {"view_height", "480"}}},
	    {{"--nativeos4"},
	     {{"force_no_npot_textures", "true"},
	      {"frame_time_millis", "16"},
	      {"window_width", "640"},
	      {"window_height", "480"},
	      {"view_width", "1280"},
	      {"view_height", "960"},
	      {"double_scale_flag", "-2"}}},
	    // A later argument overrides an earlier one.
	    {{"--set-fps=30", "--highmachineos4", "--set-fps=50"},
	     {{"force_no_npot_textures", "true"},
	      {"frame_time_millis", "20"},
	      {"window_width", "1024"},
	      {"window_height", "768"},
	      {"view_width", "1024"},
	      {"view_height", "768"}}},
	};
	for (const option_case& c : cases) {
		std::string what;
		for (const std::string& arg : c.args) {
			what += arg + " ";
		}
		SCOPED_TRACE(what);
		// SetUp runs once for the whole test, not once per row, so each row needs its own reset or
		// it would inherit the settings of the row before.
		preferences::reset_to_defaults();
		snapshot expected = store_snapshot();
		for (const auto& change : c.changed) {
			// A misspelt name in a row would otherwise be added to the map by operator[] and show
			// up as a puzzling snapshot mismatch. This stops the test with the name instead, and
			// does so before the capture starts, so no capture is left open.
			ASSERT_EQ(1u, expected.count(change.first)) << change.first;
			expected[change.first] = change.second;
		}
		// --set-fps writes its report to stderr; capturing keeps it out of the test's output.
		// GoogleTest allows one stderr capture at a time, so each must be closed before the next
		// row begins.
		testing::internal::CaptureStderr();
		for (const std::string& arg : c.args) {
			EXPECT_TRUE(preferences::parse_arg(arg.c_str())) << arg;
		}
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(expected, store_snapshot());
	}
}

TEST_F(PreferencesTest, EveryOptionOfTheTableIsRecognised)
{
	// The 34 options; a row missing from the parser would make it refuse one.
	const char* const options[] = {
	    "--level-path=x", "--show-hitboxes", "--show-controls", "--scale",        "--no-sound",
	    "--no-music",     "--sound",         "--music",         "--fullscreen",   "--windowed",
	    "--resizable",    "--no-resizable",  "--widescreen",    "--bigscreen",    "--potonly",
	    "--textures16",   "--textures32",    "--debug",         "--no-debug",     "--lowmachineos4",
	    "--highmachineos4", "--wvgaos4",     "--native",        "--nativeos4",    "--fps",
	    "--no-fps",       "--set-fps=60",    "--config-path=x", "--send-stats",   "--no-send-stats",
	    "--joystick",     "--no-joystick",   "--relay",         "--failing-tests",
	};
	// Counts the list itself, so that a row dropped from this test is noticed as well as one
	// dropped from the parser.
	EXPECT_EQ(34u, sizeof(options) / sizeof(options[0]));
	testing::internal::CaptureStderr();
	for (const char* option : options) {
		EXPECT_TRUE(preferences::parse_arg(option)) << option;
		// Anything after an option that takes no value makes it unknown.
		if (std::strchr(option, '=') == nullptr) {
			// "--fps=yes" and "--fps " must both fail, which a parser matching by prefix would
			// accept. Options holding '=' are skipped, because the text after it is their value.
			EXPECT_FALSE(preferences::parse_arg((std::string(option) + "=yes").c_str())) << option;
			EXPECT_FALSE(preferences::parse_arg((std::string(option) + " ").c_str())) << option;
		}
	}
	testing::internal::GetCapturedStderr();
}

TEST_F(PreferencesTest, UnrecognisedArgumentsLeaveTheStoreAlone)
{
	const char* const rejected[] = {
	    "--level-path", "--config-path=", "--set-fps=", "--set-fps", "--sound=no", "--fullscreen=yes",
	    "--FULLSCREEN", "fullscreen", "", "--width=100", "--set-fps=0", "--set-fps=-5",
	};
	// Mostly near misses: a value missing, a value where none belongs, wrong case, no dashes. An
	// empty --config-path= is refused, whereas an empty --level-path= is accepted and gives "/".
	for (const char* arg : rejected) {
		EXPECT_FALSE(preferences::parse_arg(arg)) << "'" << arg << "'";
	}
	// These are the settings the near misses would have changed had they been taken for real
	// options.
	EXPECT_EQ(20, preferences::frame_time_millis());
	EXPECT_FALSE(preferences::fullscreen());
	EXPECT_FALSE(preferences::no_sound());
	EXPECT_EQ("data/level/", preferences::level_path());
	EXPECT_STREQ("userdata/", preferences::user_data_path());
}

TEST_F(PreferencesTest, SetFpsReportsTheFrameTimeAndRefusesOtherValues)
{
	testing::internal::CaptureStderr();
	EXPECT_TRUE(preferences::parse_arg("--set-fps=30"));
	EXPECT_EQ("FPS: 30 = 33ms/frame\n", testing::internal::GetCapturedStderr());
	testing::internal::CaptureStderr();
	EXPECT_TRUE(preferences::parse_arg("--set-fps=1000"));
	EXPECT_EQ("FPS: 1000 = 1ms/frame\n", testing::internal::GetCapturedStderr());
	EXPECT_EQ(1, preferences::frame_time_millis());
	// Leaves 33 in place, which differs from both the default 20 and the 1 set just before, so the
	// last check can tell "untouched" from "reset". It runs before the next capture because its
	// own report would spoil the check for silence.
	EXPECT_TRUE(preferences::parse_arg("--set-fps=30"));
	// A rate that is no positive whole number, or one so high that a frame
	// would last 0 milliseconds, is refused like an unknown argument, silently
	// and without touching the frame time.
	testing::internal::CaptureStderr();
	for (const char* arg : {"--set-fps=fast", "--set-fps=30x", "--set-fps=0", "--set-fps=-5", "--set-fps= 30",
	                        "--set-fps=2.5", "--set-fps=99999999999", "--set-fps=1001"}) {
		// "30x" and "2.5" begin with a valid number, and " 30" has a leading space that strtol
		// would skip, so the whole text has to be checked. 99999999999 does not fit a 32-bit int,
		// and 1001 would give 1000 / 1001 = 0 ms.
		EXPECT_FALSE(preferences::parse_arg(arg)) << arg;
	}
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(33, preferences::frame_time_millis());
}

} // namespace
