// Tests of "preferences.cfg": reading settings, volumes and the registry at start, writing them at exit.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "core/variant.hpp"
#include "formula/game_registry.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "game/sound_internal.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

// Preferences, sound state and the registry belong to the whole program, so they are reset before
// and after each test. Files are written and read in a scratch directory that lasts for one test.
class PreferencesFileTest : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		reset();
		dir_.reset(new services_test::scratch_cwd);
	}

	void TearDown() override
	{
		dir_.reset();
		reset();
	}

	// Key bindings are not set here, so a test that changes them puts them back itself.
	static void reset()
	{
		preferences::reset_to_defaults();
		sound::internal::get() = sound::internal::state();
		// The mixer keeps its own music volume outside the sound state replaced above, so it is
		// set to full, 128, separately.
		Mix_VolumeMusic(128);
		game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
	}

	void load(const std::string& attributes, const std::string& children = "")
	{
		dir_->write("userdata/preferences.cfg",
		            "[preferences]\n" + attributes + children + "[/preferences]\n");
		preferences::load_preferences();
	}

	// Parses the file on disk, so a test sees what was written and not what the program still
	// holds in memory.
	zml::node_ptr saved(const std::string& path = "userdata/preferences.cfg") const
	{
		return zml::parse_zml(dir_->read(path));
	}

	// The setting as chosen, not the mixer's volume, which is held in whole 128ths.
	static float music_volume_setting() { return sound::internal::get().music_volume_setting; }

	std::unique_ptr<services_test::scratch_cwd> dir_;
};

TEST_F(PreferencesFileTest, AFileWithOnlyAnIdKeepsTheDefaults)
{
	// Volumes start away from full so that the 1.0 below must come from the load: a file without
	// volume keys sets full volume, whereas a missing file leaves the volumes alone.
	sound::set_sound_volume(0.3f);
	sound::set_music_volume(0.3f);
	load("user_id=\"12345\"\n");
	EXPECT_EQ(12345, preferences::user_id());
	EXPECT_FALSE(preferences::no_sound());
	EXPECT_FALSE(preferences::no_music());
	EXPECT_FALSE(preferences::reverse_ab());
	EXPECT_TRUE(preferences::use_joystick());
	EXPECT_EQ(1.0f, sound::sound_volume());
	EXPECT_EQ(1.0f, music_volume_setting());
}

TEST_F(PreferencesFileTest, SwitchesReadYesAndTrueAsOnAndAnEmptyTextAsUnchanged)
{
	// Only "yes" and "true" in small letters switch on; other text, "1" and "TRUE" among it,
	// switches off. Rows that start switched on show that off is really written, and the two empty
	// rows keep whichever value was there.
	const struct {
		bool before;
		const char* text;
		bool after;
	} cases[] = {
	    {false, "yes", true},  {false, "true", true}, {true, "1", false}, {true, "no", false},
	    {true, "TRUE", false}, {true, "", true},      {false, "", false},
	};
	for (const auto& c : cases) {
		reset();
		if (c.before) {
			ASSERT_TRUE(preferences::parse_arg("--no-sound"));
		}
		load(std::string("no_sound=\"") + c.text + "\"\n");
		EXPECT_EQ(c.after, preferences::no_sound()) << "before " << c.before << ", text '" << c.text << "'";
	}
	reset();
	// The joystick is on by default, so only a "no" can show that its key is read.
	load("joystick=\"no\"\nno_music=\"yes\"\nreverse_ab=\"true\"\n");
	EXPECT_FALSE(preferences::use_joystick());
	EXPECT_TRUE(preferences::no_music());
	EXPECT_TRUE(preferences::reverse_ab());
}

TEST_F(PreferencesFileTest, VolumesAreThousandths)
{
	load("music_volume=\"500\"\nsound_volume=\"250\"\n");
	// 0.5 and 0.25 have exact float values, so comparing for equality is sound here.
	EXPECT_EQ(0.5f, music_volume_setting());
	EXPECT_EQ(0.25f, sound::sound_volume());
}

TEST_F(PreferencesFileTest, AVolumePastTheScaleIsHeldToItAndTheFileKeepsTheUsersText)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	testing::internal::CaptureStderr();
	// The second value is the largest 32-bit int, so the limit must also hold at the edge of the
	// type.
	load("music_volume=\"5000\"\nsound_volume=\"2147483647\"\n");
	const std::string held = " lies outside 0 to 1000, the thousandths of full volume: read as ";
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "userdata/preferences.cfg line 2: music_volume=\"5000\"" + held + "1000\n" +
	              "userdata/preferences.cfg line 3: sound_volume=\"2147483647\"" + held + "1000\n");
	EXPECT_EQ(1.0f, sound::sound_volume());
	EXPECT_EQ(1.0f, music_volume_setting());

	// Written back while the volumes are as read: the texts the user gave.
	preferences::save_preferences();
	EXPECT_EQ("2147483647", saved()->attr("sound_volume").str());
	EXPECT_EQ("5000", saved()->attr("music_volume").str());
	// A volume changed in the game is the game's.
	sound::set_sound_volume(0.5f);
	preferences::save_preferences();
	EXPECT_EQ("500", saved()->attr("sound_volume").str());
	// Only the sound volume was changed, so the music volume still goes back as the text it was
	// read from.
	EXPECT_EQ("5000", saved()->attr("music_volume").str());
}

// A volume the key cannot hold (a fraction, a word) is told with its place and read as full volume,
// never as the 0 its first digit would give.
TEST_F(PreferencesFileTest, AVolumeThatIsNoWholeNumberIsToldAndFullVolumeKept)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	testing::internal::CaptureStderr();
	load("music_volume=\"0.8\"\nsound_volume=\"loud\"\n");
	// Starts with the quote that closes the value, so each message below is put together up to the
	// bad text and then finished with this.
	const std::string wanted = "\" (a whole number of thousandths of full volume, 0 to 1000)\n";
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "userdata/preferences.cfg line 2: unreadable music_volume=\"0.8" + wanted +
	              "userdata/preferences.cfg line 3: unreadable sound_volume=\"loud" + wanted);
	EXPECT_EQ(1.0f, music_volume_setting());
	EXPECT_EQ(1.0f, sound::sound_volume());
	// Written back as the user gave it while the volume is as read; changed in the game, the game's.
	preferences::save_preferences();
	EXPECT_EQ("0.8", saved()->attr("music_volume").str());
	EXPECT_EQ("loud", saved()->attr("sound_volume").str());
	sound::set_sound_volume(0.5f);
	preferences::save_preferences();
	EXPECT_EQ("500", saved()->attr("sound_volume").str());
}

TEST_F(PreferencesFileTest, AMissingFileChangesNothing)
{
	// Settings already away from their defaults show any reset.
	ASSERT_TRUE(preferences::parse_arg("--no-sound"));
	sound::set_sound_volume(0.3f);
	preferences::load_preferences();
	EXPECT_TRUE(preferences::no_sound());
	EXPECT_EQ(0.3f, sound::sound_volume());
	// Loading must not create the directory as a side effect.
	EXPECT_FALSE(dir_->exists("userdata"));
}

TEST_F(PreferencesFileTest, SavingWritesSettingsVolumesKeysAndRegistry)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	ASSERT_TRUE(preferences::parse_arg("--no-music"));
	preferences::set_reverse_ab(true);
	preferences::set_user_id(4321);
	// 0.3333 is 333.3 thousandths and is written as 333, so the later load gives 0.333 and not the
	// value set here.
	sound::set_sound_volume(0.3333f);
	game_registry::instance().set_value("coins", variant(7));
	preferences::save_preferences();

	const zml::node_ptr doc = saved();
	EXPECT_EQ("preferences", doc->name());
	// Values changed above stand beside untouched defaults, so both kinds are seen to be written.
	// The arrow codes are SDL 1.2's, where Right is 275 and Left 276.
	const struct {
		const char* key;
		const char* text;
	} expected[] = {
	    {"user_id", "4321"},  {"no_sound", "false"},   {"no_music", "true"},     {"reverse_ab", "true"},
	    {"joystick", "true"}, {"sound_volume", "333"}, {"music_volume", "1000"}, {"key_up", "273"},
	    {"key_down", "274"},  {"key_left", "276"},     {"key_right", "275"},     {"key_attack", "100"},
	    {"key_jump", "97"},   {"key_tongue", "115"},
	};
	for (const auto& e : expected) {
		EXPECT_EQ(e.text, doc->attr(e.key).str()) << e.key;
	}
	ASSERT_TRUE(doc->get_child("registry"));
	// Only the presence of the value is checked here, not its written form; the load below shows
	// that it comes back as 7.
	EXPECT_FALSE(doc->get_child("registry")->attr("coins").str().empty());

	// And back again in a "new run".
	reset();
	preferences::load_preferences();
	EXPECT_EQ(4321, preferences::user_id());
	EXPECT_TRUE(preferences::no_music());
	EXPECT_TRUE(preferences::reverse_ab());
	EXPECT_EQ(0.333f, sound::sound_volume());
	EXPECT_EQ(variant(7), game_registry::instance().query_value("coins"));
}

TEST_F(PreferencesFileTest, KeyBindingsAreKeptForTheNextRun)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	controls::set_keycode(controls::CONTROL_JUMP, 120);
	preferences::save_preferences();
	// The binding is moved back to 97 before the load, so the 120 found afterwards must have been
	// read from the file.
	controls::set_keycode(controls::CONTROL_JUMP, 97);
	EXPECT_EQ("120", saved()->attr("key_jump").str());
	preferences::load_preferences();
	EXPECT_EQ(120, controls::get_keycode(controls::CONTROL_JUMP));
	controls::set_keycode(controls::CONTROL_JUMP, 97);
}

TEST_F(PreferencesFileTest, EveryKeyInTheFileIsReadBackToItsOwnControl)
{
	// Codes unlike every default and each other: a key read into the wrong
	// control, or not read at all (the first, Up, say), keeps another code.
	const struct {
		const char* key;
		int control;
		int code;
	} keys[] = {
	    {"key_up", controls::CONTROL_UP, 105},         {"key_down", controls::CONTROL_DOWN, 107},
	    {"key_left", controls::CONTROL_LEFT, 106},     {"key_right", controls::CONTROL_RIGHT, 108},
	    {"key_attack", controls::CONTROL_ATTACK, 122}, {"key_jump", controls::CONTROL_JUMP, 120},
	    {"key_tongue", controls::CONTROL_TONGUE, 99},
	};
	// The bindings outlive this test, so the present codes are kept, in the order of the table, to
	// be put back at the end.
	std::vector<int> defaults;
	std::string attributes;
	for (const auto& k : keys) {
		defaults.push_back(controls::get_keycode(k.control));
		// Guards the table itself: a code equal to its default would pass even if the key were
		// never read.
		EXPECT_NE(defaults.back(), k.code) << k.key;
		attributes += std::string(k.key) + "=\"" + std::to_string(k.code) + "\"\n";
	}
	load(attributes);
	for (const auto& k : keys) {
		EXPECT_EQ(k.code, controls::get_keycode(k.control)) << k.key;
	}
	for (std::size_t n = 0; n != defaults.size(); ++n) {
		controls::set_keycode(keys[n].control, defaults[n]);
	}
}

TEST_F(PreferencesFileTest, AKeyThatCannotBeReadIsToldAndTheDefaultKept)
{
	// 1 and 322 are the ends of the range and are taken; 0 and 323 lie just outside. "10x" and "1
	// 06" are refused whole, not read as 10 or 1. Empty text is the exception: it keeps 97 without
	// a message, so its bound is 97 and not 0.
	const struct {
		const char* text;
		int bound; // 0: told, the default kept
	} cases[] = {
	    {"106", 106}, {"1", 1},   {"322", 322}, {"0", 0},           {"323", 0}, {"-106", 0},
	    {"j", 0},     {"10x", 0}, {"1 06", 0},  {"99999999999", 0}, {"", 97},
	};
	for (const auto& c : cases) {
		controls::set_keycode(controls::CONTROL_JUMP, 97);
		testing::internal::CaptureStderr();
		load(std::string("key_up=\"273\"\nkey_jump=\"") + c.text + "\"\n");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.bound ? c.bound : 97, controls::get_keycode(controls::CONTROL_JUMP)) << c.text;
		if (c.bound) {
			EXPECT_EQ("", err) << c.text;
		} else {
			EXPECT_EQ("userdata/preferences.cfg line 3: unreadable key_jump=\"" + std::string(c.text) +
			              "\" (a key code from 1 to 322; the default, 97, is used)\n",
			          err);
		}
		EXPECT_EQ(273, controls::get_keycode(controls::CONTROL_UP)) << c.text;
	}
	controls::set_keycode(controls::CONTROL_JUMP, 97);
}

TEST_F(PreferencesFileTest, AUserIdPastTheRangeIsHeldToldAndWrittenBackAsGiven)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	for (const char* text : {"99999999999", "-99999999999"}) {
		reset();
		testing::internal::CaptureStderr();
		load(std::string("user_id=\"") + text + "\"\n");
		// The sign tells which end of the int range the id is held to.
		const bool high = text[0] != '-';
		const std::string held = high ? "2147483647" : "-2147483648";
		EXPECT_EQ("userdata/preferences.cfg line 2: user_id=\"" + std::string(text) +
		              "\" lies outside -2147483648 to 2147483647, the user ids there are: read as " + held +
		              "\n",
		          testing::internal::GetCapturedStderr());
		EXPECT_EQ(held, std::to_string(preferences::user_id()));
		preferences::save_preferences();
		// The held number is what the game uses, but the file gets back the text it had, so saving
		// does not lose what the user wrote.
		EXPECT_EQ(text, saved()->attr("user_id").str());
	}
	// An id the game changes is the game's.
	preferences::set_user_id(77);
	preferences::save_preferences();
	EXPECT_EQ("77", saved()->attr("user_id").str());
}

TEST_F(PreferencesFileTest, SavingMakesAnIdThatTheNextStartReads)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	// No id has been set or loaded, so the save has to make one. It must be neither empty nor 0,
	// and the next load must give the same id.
	preferences::save_preferences();
	const std::string id = saved()->attr("user_id").str();
	EXPECT_NE("", id);
	EXPECT_NE("0", id);
	reset();
	preferences::load_preferences();
	EXPECT_EQ(id, std::to_string(preferences::user_id()));
}

TEST_F(PreferencesFileTest, AMusicVolumeSetInPlayIsWrittenAsChosenAtEveryExit)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	// Read back from the mixer, 468 would be lost: 0.468 of 128 is 59.9, held as 59, which is 461
	// thousandths. A setting of 1 would become 0. 500 is exactly 64 of 128 and would survive
	// either way.
	for (const char* chosen : {"468", "333", "999", "1", "500"}) {
		SCOPED_TRACE(chosen);
		reset();
		// The mixer holds whole 128ths, which the setting given to it rounds down.
		sound::internal::get().manager_created = true;
		load(std::string("music_volume=\"") + chosen + "\"\n");
		// Saves and loads several times over, because a small loss at each exit would add up from
		// start to start.
		for (int start = 0; start != 5; ++start) {
			SCOPED_TRACE(start);
			preferences::save_preferences();
			EXPECT_EQ(chosen, saved()->attr("music_volume").str());
			reset();
			// The reset replaced the sound state, so the flag has to be set again before the
			// volume is loaded.
			sound::internal::get().manager_created = true;
			preferences::load_preferences();
		}
	}
	// A volume the slider gives, in no whole thousandths, is kept to its thousandths.
	reset();
	sound::internal::get().manager_created = true;
	// 0.46875 is 60 of 128; with the small addition it is 469.15 thousandths, written as 469.
	sound::set_music_volume(0.46875f + 0.0004f);
	preferences::save_preferences();
	EXPECT_EQ("469", saved()->attr("music_volume").str());
}

TEST_F(PreferencesFileTest, MutedMusicIsSavedAsSilence)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	// The volume setting is still full at this point, so the 0 in the file comes from the muting
	// alone.
	sound::mute(true);
	preferences::save_preferences();
	EXPECT_EQ("0", saved()->attr("music_volume").str());
}

TEST_F(PreferencesFileTest, TheConfigPathMovesOnlyTheFileWritten)
{
	// The two files hold different ids, so the id read shows which file was loaded: 99 from
	// "userdata", although the config path already names "cfg". The save then replaces the 55 in
	// the other file.
	dir_->write("userdata/preferences.cfg", "[preferences]\nuser_id=\"99\"\n[/preferences]\n");
	dir_->write("cfg/preferences.cfg", "[preferences]\nuser_id=\"55\"\n[/preferences]\n");
	ASSERT_TRUE(preferences::parse_arg("--config-path=cfg"));
	preferences::load_preferences();
	EXPECT_EQ(99, preferences::user_id());
	preferences::save_preferences();
	EXPECT_EQ("99", saved("cfg/preferences.cfg")->attr("user_id").str());
}

TEST_F(PreferencesFileTest, ATildeConfigPathLandsInTheProgramDirectory)
{
	// A second scratch directory inside the life of the fixture's own. As a local it is gone
	// before TearDown drops the first.
	services_test::scratch_cwd program_dir;
	platform::set_program_dir(program_dir.path());
	ASSERT_TRUE(preferences::parse_arg("--config-path=~/cfg"));
	preferences::expand_data_paths();
	// The leading "~" has become the program directory's prefix, and a closing slash has been
	// added.
	EXPECT_STREQ("PROGDIR:/cfg/", preferences::user_data_path());
	EXPECT_TRUE(preferences::create_user_data_dir());
	preferences::save_preferences();
	// Put back only after the save, which needs the program directory to turn the prefix into a
	// real place.
	platform::set_program_dir("");
	EXPECT_TRUE(program_dir.exists("cfg/preferences.cfg"));
}

TEST_F(PreferencesFileTest, AFailedSaveIsReportedAndLeavesNothingHalfWritten)
{
	// A directory where the file should be: the new text cannot take its place.
	dir_->make_dir("userdata/preferences.cfg");
	testing::internal::CaptureStderr();
	preferences::save_preferences();
	const std::string err = testing::internal::GetCapturedStderr();
	// Position 0 means that the message begins with "ERROR: ", not merely that it contains it.
	EXPECT_EQ(0u, err.find("ERROR: ")) << err;
	EXPECT_NE(std::string::npos, err.find("userdata/preferences.cfg")) << err;
	EXPECT_TRUE(std::filesystem::is_directory(dir_->path() + "/userdata/preferences.cfg"));
	// Lists what is left in the directory: any leftover file from the failed save would appear
	// beside the one expected name.
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/userdata")) {
		names.push_back(entry.path().filename().string());
	}
	EXPECT_EQ(std::vector<std::string>{"preferences.cfg"}, names);
}

TEST_F(PreferencesFileTest, AnUnreadableFileIsKeptAsideAndTheDefaultsStay)
{
	// Both sections lack their closing tags. The no_sound line is readable in itself, so finding
	// sound still on shows that nothing is taken from a file that fails to parse.
	const std::string broken = "[preferences]\nno_sound=\"yes\"\n[registry]\ncoins=\"7\"\n";
	dir_->write("userdata/preferences.cfg", broken);
	testing::internal::CaptureStderr();
	preferences::load_preferences();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("ERROR: ")) << err;
	EXPECT_FALSE(preferences::no_sound());
	// The copy must match the broken text exactly, so that the user can still recover settings
	// from it.
	EXPECT_EQ(broken, dir_->read("userdata/preferences.cfg.bad"));
	// Saving afterwards replaces the broken file, but its copy stays.
	preferences::save_preferences();
	EXPECT_EQ("false", saved()->attr("no_sound").str());
	EXPECT_EQ(broken, dir_->read("userdata/preferences.cfg.bad"));
}

} // namespace
