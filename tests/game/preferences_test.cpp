// Tests of the preferences store, its double-scale flag word, the editor's screen-size scope, the paths and the option parser.
#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/constant_sources.hpp"
#include "game/preferences.hpp"

namespace {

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
	EXPECT_EQ(20, preferences::frame_time_millis());
	EXPECT_TRUE(preferences::use_joystick());
	EXPECT_TRUE(preferences::send_stats());
	EXPECT_EQ("1.2.2", preferences::version());
	EXPECT_EQ(-1, preferences::double_scale_flag());
	EXPECT_TRUE(preferences::double_scale());
}

TEST_F(PreferencesTest, FlagWordFollowsViewAndWindowWidths)
{
	preferences::set_view_width(1600);
	EXPECT_EQ(-2, preferences::double_scale_flag());
	EXPECT_FALSE(preferences::double_scale());
	preferences::set_window_width(1600);
	EXPECT_EQ(-1, preferences::double_scale_flag());
	// Height setters never touch the word.
	preferences::set_view_width(3200);
	preferences::set_view_height(10);
	preferences::set_window_height(10);
	EXPECT_EQ(-2, preferences::double_scale_flag());
}

TEST_F(PreferencesTest, EditorScopeMakesTheViewTheWindowAndRestoresIt)
{
	preferences::set_view_width(640);
	preferences::set_view_height(480);
	{
		preferences::editor_screen_size_scope scope;
		EXPECT_EQ(800, preferences::view_width());
		EXPECT_EQ(600, preferences::view_height());
		preferences::set_window_width(1024);
		preferences::set_window_height(700);
		EXPECT_EQ(1024, preferences::view_width());
		EXPECT_EQ(700, preferences::view_height());
		EXPECT_EQ(-1, preferences::double_scale_flag());
	}
	EXPECT_EQ(640, preferences::view_width());
	EXPECT_EQ(480, preferences::view_height());
	// Outside a scope the window no longer drags the view along.
	preferences::set_window_width(500);
	EXPECT_EQ(640, preferences::view_width());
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
			preferences::editor_screen_size_scope inner;
			preferences::set_window_width(1000);
			EXPECT_EQ(1000, preferences::view_width());
		}
		// The inner scope restores what it found: the window size of that moment.
		EXPECT_EQ(900, preferences::view_width());
		EXPECT_EQ(600, preferences::view_height());
	}
	EXPECT_EQ(1600, preferences::view_width());
	EXPECT_EQ(1200, preferences::view_height());
}

TEST_F(PreferencesTest, WidescreenUsesTruncatedSixteenNinths)
{
	preferences::set_widescreen();
	EXPECT_EQ(1066, preferences::window_width());
	EXPECT_EQ(1066, preferences::view_width());
	EXPECT_EQ(-1, preferences::double_scale_flag());
}

TEST_F(PreferencesTest, ConfigPathMovesTheSaveFilesButNotTheLevelPath)
{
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
	preferences::expand_data_paths();
	EXPECT_EQ("PROGDIR:/lv/", preferences::level_path());
	EXPECT_STREQ("PROGDIR:/cfg/", preferences::user_data_path());
	EXPECT_STREQ("PROGDIR:/cfg/save.cfg", preferences::save_file_path());
	EXPECT_STREQ("PROGDIR:/cfg/autosave.cfg", preferences::auto_save_file_path());
}

TEST_F(PreferencesTest, FormulaConstantsFollowTheStoreOnceInstalled)
{
	const game_logic::constant_sources saved = game_logic::get_constant_sources();
	preferences::install_formula_constant_sources();
	const game_logic::constant_sources& now = game_logic::get_constant_sources();
	EXPECT_EQ(1, now.double_scale());
	preferences::set_view_width(1600);
	EXPECT_EQ(0, now.double_scale());
	EXPECT_FALSE(now.iphone_system());
	// Sources the store does not own are left alone.
	EXPECT_EQ(saved.get_keycode, now.get_keycode);
	EXPECT_EQ(saved.screen_width, now.screen_width);
	game_logic::set_constant_sources(saved);
}

TEST_F(PreferencesTest, UserIdIsMadeOnceAndNeverZero)
{
	const int id = preferences::user_id();
	EXPECT_NE(0, id);
	EXPECT_EQ(id, preferences::user_id());
	preferences::set_user_id(12345);
	EXPECT_EQ(12345, preferences::user_id());
	// A stored 0 counts as "not made".
	preferences::set_user_id(0);
	EXPECT_NE(0, preferences::user_id());
}

// Each row: the arguments in order, then a check of the store afterwards.
struct option_case {
	std::vector<std::string> args;
	bool (*check)();
	const char* what;
};

TEST_F(PreferencesTest, OptionsApplyTheirEffects)
{
	const option_case cases[] = {
	    {{"--show-hitboxes"}, [] { return preferences::show_hitboxes(); }, "hitboxes"},
	    {{"--show-controls"}, [] { return preferences::show_control_areas(); }, "controls"},
	    {{"--scale"}, [] { return preferences::use_pixel_scaling(); }, "scale"},
	    {{"--no-sound"}, [] { return preferences::no_sound(); }, "no sound"},
	    {{"--no-sound", "--sound"}, [] { return !preferences::no_sound(); }, "sound again"},
	    {{"--no-music"}, [] { return preferences::no_music(); }, "no music"},
	    {{"--no-music", "--music"}, [] { return !preferences::no_music(); }, "music again"},
	    {{"--fullscreen"}, [] { return preferences::fullscreen(); }, "fullscreen"},
	    {{"--fullscreen", "--windowed"}, [] { return !preferences::fullscreen(); }, "windowed"},
	    {{"--resizable"}, [] { return preferences::resizable(); }, "resizable"},
	    {{"--resizable", "--no-resizable"}, [] { return !preferences::resizable(); }, "not resizable"},
	    {{"--potonly"}, [] { return preferences::force_no_npot_textures(); }, "potonly"},
	    {{"--textures16"}, [] { return !preferences::use_16bpp_textures(); }, "textures16 clears"},
	    {{"--textures32"}, [] { return !preferences::use_16bpp_textures(); }, "textures32 clears"},
	    {{"--debug"}, [] { return preferences::debug(); }, "debug"},
	    {{"--debug", "--no-debug"}, [] { return !preferences::debug(); }, "no debug"},
	    {{"--fps"}, [] { return preferences::show_fps(); }, "fps"},
	    {{"--fps", "--no-fps"}, [] { return !preferences::show_fps(); }, "no fps"},
	    {{"--no-send-stats"}, [] { return !preferences::send_stats(); }, "no stats"},
	    {{"--no-send-stats", "--send-stats"}, [] { return preferences::send_stats(); }, "stats"},
	    {{"--no-joystick"}, [] { return !preferences::use_joystick(); }, "no joystick"},
	    {{"--no-joystick", "--joystick"}, [] { return preferences::use_joystick(); }, "joystick"},
	    {{"--relay"}, [] { return preferences::relay(); }, "relay"},
	    {{"--failing-tests"}, [] { return preferences::run_failing_tests(); }, "failing tests"},
	    {{"--level-path=levels"}, [] { return preferences::level_path() == "levels/"; }, "level path"},
	    {{"--level-path=levels/"}, [] { return preferences::level_path() == "levels//"; }, "level path slash"},
	    {{"--level-path="}, [] { return preferences::level_path() == "/"; }, "empty level path"},
	    {{"--config-path=cfg"},
	     [] { return std::string(preferences::save_file_path()) == "cfg/save.cfg"; },
	     "config path"},
	    {{"--set-fps=30"}, [] { return preferences::frame_time_millis() == 33; }, "fps 30"},
	    {{"--widescreen"},
	     [] { return preferences::window_width() == 1066 && preferences::view_width() == 1066; },
	     "widescreen"},
	    {{"--native"},
	     [] {
		     return preferences::view_width() == 1600 && preferences::view_height() == 1200 &&
		            preferences::double_scale_flag() == -2;
	     },
	     "native"},
	    {{"--native", "--bigscreen"},
	     [] {
		     return preferences::view_width() == 800 && preferences::view_height() == 600 &&
		            preferences::double_scale_flag() == -2;
	     },
	     "bigscreen keeps the word"},
	    {{"--native", "--lowmachineos4"},
	     [] {
		     return preferences::window_width() == 640 && preferences::window_height() == 480 &&
		            preferences::view_width() == 640 && preferences::view_height() == 480 &&
		            preferences::double_scale_flag() == -1 && preferences::frame_time_millis() == 16 &&
		            preferences::force_no_npot_textures();
	     },
	     "low machine"},
	    {{"--highmachineos4"},
	     [] {
		     return preferences::window_width() == 1024 && preferences::view_height() == 768 &&
		            preferences::frame_time_millis() == 16;
	     },
	     "high machine"},
	    {{"--wvgaos4"},
	     [] {
		     return preferences::window_height() == 600 && preferences::view_width() == 800 &&
		            preferences::view_height() == 480 && preferences::double_scale_flag() == -1;
	     },
	     "wvga"},
	    {{"--nativeos4"},
	     [] {
		     return preferences::window_width() == 640 && preferences::view_width() == 1280 &&
		            preferences::view_height() == 960 && preferences::double_scale_flag() == -2;
	     },
	     "native os4"},
	};
	for (const option_case& c : cases) {
		preferences::reset_to_defaults();
		for (const std::string& arg : c.args) {
			EXPECT_TRUE(preferences::parse_arg(arg.c_str())) << c.what << ": " << arg;
		}
		EXPECT_TRUE(c.check()) << c.what;
	}
}

TEST_F(PreferencesTest, UnrecognisedArgumentsLeaveTheStoreAlone)
{
	const char* const rejected[] = {
	    "--level-path", "--config-path=", "--set-fps=", "--set-fps", "--sound=no", "--fullscreen=yes",
	    "--FULLSCREEN", "fullscreen", "", "--width=100", "--set-fps=0", "--set-fps=-5",
	};
	for (const char* arg : rejected) {
		EXPECT_FALSE(preferences::parse_arg(arg)) << "'" << arg << "'";
	}
	EXPECT_EQ(20, preferences::frame_time_millis());
	EXPECT_FALSE(preferences::fullscreen());
	EXPECT_FALSE(preferences::no_sound());
	EXPECT_EQ("data/level/", preferences::level_path());
	EXPECT_STREQ("userdata/", preferences::user_data_path());
}

TEST_F(PreferencesTest, SetFpsReportsTheFrameTimeAndRejectsNonIntegers)
{
	testing::internal::CaptureStderr();
	EXPECT_TRUE(preferences::parse_arg("--set-fps=30"));
	EXPECT_EQ("FPS: 30 = 33ms/frame\n", testing::internal::GetCapturedStderr());
	EXPECT_THROW(preferences::parse_arg("--set-fps=fast"), boost::bad_lexical_cast);
	EXPECT_THROW(preferences::parse_arg("--set-fps=30x"), boost::bad_lexical_cast);
	EXPECT_EQ(33, preferences::frame_time_millis());
}

} // namespace
