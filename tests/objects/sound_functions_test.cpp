// Tests of the sound and music commands on the dummy audio device: the executing object owns what it
// starts, names are split and picked when the command runs, volumes are clamped, music loops or plays once.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "game/sound_internal.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

// Runs the sound commands as formulas on custom objects while SDL_mixer plays to a dummy device,
// then reads the outcome from the sound module's channel table and from the mixer itself. A
// formula yields a command variant, and nothing starts until an object executes it, so several
// tests run one command more than once or on more than one object. The fixture writes generated
// wav files and opens the audio before each test, then clears the module's global state after it.
// The argument checks at the end need no device and expect the process to exit.
typedef boost::intrusive_ptr<custom_object> object_ptr;

// Appends the low bytes of v, lowest first, as wav headers need: 44100 (0xAC44) in 4 bytes becomes
// 44 AC 00 00.
void put_le(std::string& s, std::uint32_t v, int bytes)
{
	for (int i = 0; i < bytes; ++i) {
		s += static_cast<char>((v >> (8 * i)) & 0xff);
	}
}

// A mono 16-bit PCM file of that many milliseconds at 44100 Hz.
std::string wav(int ms)
{
	// wav(300) gives 13230 samples. The product must fit 32 bits, so lengths above about 97
	// seconds would wrap.
	const std::uint32_t samples = 44100u * static_cast<std::uint32_t>(ms) / 1000u;
	std::string s = "RIFF";
	// The RIFF size leaves out the tag and the size field: 36 more header bytes, then two per
	// sample.
	put_le(s, 36 + samples * 2, 4);
	s += "WAVEfmt ";
	put_le(s, 16, 4);
	put_le(s, 1, 2);
	put_le(s, 1, 2);
	put_le(s, 44100, 4);
	// Bytes per second must agree with the fields around it: 44100 samples of 2 bytes.
	put_le(s, 88200, 4);
	put_le(s, 2, 2);
	put_le(s, 16, 2);
	s += "data";
	put_le(s, samples * 2, 4);
	for (std::uint32_t n = 0; n < samples; ++n) {
		// A square wave that flips every 50 samples, about 441 Hz; the cast keeps the 16-bit
		// pattern of -1000.
		put_le(s, (n / 50) % 2 ? 1000u : static_cast<std::uint16_t>(-1000), 2);
	}
	return s;
}

class sound_functions : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		// Must come before the manager is made, since SDL reads the variable when it opens audio.
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		preferences::reset_to_defaults();
		dir_.write("sounds/long.wav", wav(4000));
		dir_.write("sounds/other.wav", wav(4000));
		dir_.write("music/a.wav", wav(4000));
		dir_.write("music/once.wav", wav(300));
		object("bug", "");
		lvl_.set_as_current_level();
		manager_.reset(new sound::manager);
		ASSERT_TRUE(sound::audio_ok()) << "the dummy audio device did not open: " << SDL_GetError();
	}
	void TearDown() override
	{
		Mix_HaltChannel(-1);
		manager_.reset();
		// The module keeps its chunks for the whole run; a test's run ends here.
		for (const auto& entry : sound::internal::get().effect_cache) {
			if (entry.second != nullptr) {
				Mix_FreeChunk(entry.second);
			}
		}
		// Only after the loop has freed the chunks: resetting first would lose their pointers, and
		// not resetting would leave dangling ones for the next test.
		sound::internal::get() = sound::internal::state();
		object_type_fixture::TearDown();
	}

	// The formula's commands run by the object.
	void run(custom_object& o, const std::string& text) { objects_test::run_on(o, text); }

	// The files the object's channels are playing now.
	static std::multiset<std::string> playing(const custom_object& o)
	{
		// A multiset, so a file playing on two channels counts twice.
		std::multiset<std::string> files;
		const std::vector<sound::channel_info> channels = sound::channels();
		for (std::size_t i = 0; i < channels.size(); ++i) {
			// The table index is also the mixer channel number, and an entry counts only while the
			// mixer still plays it.
			if (channels[i].owner == static_cast<sound::owner_id>(&o) && Mix_Playing(static_cast<int>(i))) {
				files.insert(channels[i].file);
			}
		}
		return files;
	}

	object_ptr make() { return object_ptr(new custom_object("bug", 0, 0, true)); }

	level lvl_;
	std::unique_ptr<sound::manager> manager_;
};

TEST_F(sound_functions, the_executing_object_owns_its_sounds_and_stops_only_its_own)
{
	const object_ptr a = make();
	const object_ptr b = make();
	static const custom_object_callable def;
	game_logic::formula f("sound(vars.name)", get_custom_object_functions_symbol_table(), &def);
	a->vars()->set_value("name", variant("long.wav"));
	// Evaluated on a alone, where the name is set; b then plays the same file from its own channel
	// because ownership follows the object that executes.
	const variant cmd = f.execute(*a);
	a->execute_command(cmd);
	b->execute_command(cmd);
	EXPECT_EQ(playing(*a), (std::multiset<std::string>{"long.wav"}));
	EXPECT_EQ(playing(*b), (std::multiset<std::string>{"long.wav"}));
	run(*a, "stop_sound('other.wav')");
	EXPECT_EQ(playing(*a).size(), 1u);
	run(*a, "stop_sound('long.wav')");
	EXPECT_TRUE(playing(*a).empty());
	EXPECT_EQ(playing(*b), (std::multiset<std::string>{"long.wav"}));
}

TEST_F(sound_functions, names_are_split_at_commas_and_one_is_picked_each_time)
{
	const struct {
		const char* names;
		std::set<std::string> may_play;
	} cases[] = {
	    {"''", {}},
	    {"' , ,, '", {}},
	    {"'long.wav'", {"long.wav"}},
	    {"' long.wav , other.wav'", {"long.wav", "other.wav"}},
	    {"'long.wav,,other.wav,'", {"long.wav", "other.wav"}},
	};
	std::srand(1);
	// Blank pieces between commas are dropped and the rest trimmed, so a string of only commas and
	// spaces plays nothing.
	for (const auto& c : cases) {
		const object_ptr o = make();
		static const custom_object_callable def;
		game_logic::formula f(std::string("sound(") + c.names + ")",
		                      get_custom_object_functions_symbol_table(), &def);
		const variant cmd = f.execute(*o);
		std::set<std::string> played;
		// One command is executed twelve times, enough for both names of a pair to turn up.
		for (int i = 0; i < 12; ++i) {
			o->execute_command(cmd);
			for (const std::string& file : playing(*o)) {
				played.insert(file);
			}
			// Silences the last pick, so the next round sees only its own.
			Mix_HaltChannel(-1);
		}
		EXPECT_EQ(played, c.may_play) << c.names;
	}
}

TEST_F(sound_functions, sound_loop_loops_and_sound_volume_is_clamped_and_truncated)
{
	const object_ptr o = make();
	run(*o, "sound_loop('long.wav')");
	const std::vector<sound::channel_info> channels = sound::channels();
	int channel = -1;
	for (std::size_t i = 0; i < channels.size(); ++i) {
		if (channels[i].owner == static_cast<sound::owner_id>(o.get())) {
			channel = static_cast<int>(i);
		}
	}
	GTEST_ASSERT_GE(channel, 0);
	// In SDL_mixer -1 loops means repeat without end.
	EXPECT_EQ(channels[channel].loops, -1);
	const struct {
		const char* volume;
		int mixer;
	} cases[] = {{"200", 128}, {"-5", 0}, {"2.9", 2}, {"64", 64}, {"null()", 0}};
	for (const auto& c : cases) {
		run(*o, std::string("sound_volume(") + c.volume + ")");
		// A volume of -1 only queries the channel. The range ends at 128, so 200 gives 128 and -5
		// gives 0.
		EXPECT_EQ(Mix_Volume(channel, -1), c.mixer) << c.volume;
	}
}

TEST_F(sound_functions, music_loops_and_music_onetime_returns_to_the_looping_track)
{
	const object_ptr o = make();
	run(*o, "music('a.wav')");
	EXPECT_EQ(sound::current_music(), "a.wav");
	run(*o, "music_onetime('once.wav')");
	EXPECT_EQ(sound::current_music(), "once.wav");
	// The looping track is interrupted but stays queued to follow the single play.
	EXPECT_EQ(sound::next_music(), "a.wav");
}

// Before any device is open: the checks run while the formula is evaluated.
TEST(sound_function_arguments, wrong_kinds_are_type_errors)
{
	const struct {
		const char* call;
		const char* message;
	} cases[] = {{"sound_volume('loud')", "expected int"},  {"sound(3)", "expected string"},
	             {"sound_loop(null())", "expected string"}, {"music([1])", "expected string"},
	             {"stop_sound(2.5)", "expected string"},    {"music_onetime(1)", "expected string"}};
	for (const auto& c : cases) {
		// Constant arguments are already evaluated while the call is compiled.
		EXPECT_EXIT(game_logic::formula(c.call, get_custom_object_functions_symbol_table()).execute(),
		            ::testing::ExitedWithCode(1), c.message)
		    << c.call;
	}
}

} // namespace
