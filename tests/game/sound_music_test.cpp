// Tests of the music track: no restarts, fades toward a queued track, tracks played once, volumes and load failures.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "game/sound_internal.hpp"
#include "tests/game/support/sound_fixture.hpp"

namespace {

using services_test::wait_until;

// Fades take 500 ms of real time on the dummy device; every wait allows plenty more.
const int fade_wait_ms = 3000;

class MusicTest : public services_test::SoundFixture {
protected:
	// Starts a track and waits until its fade-in is over.
	void start_steady(const std::string& name)
	{
		sound::play_music(name);
		ASSERT_EQ(name, sound::current_music());
		ASSERT_TRUE(wait_until([] { return Mix_PlayingMusic() && Mix_FadingMusic() == MIX_NO_FADING; }, fade_wait_ms));
	}

	// One frame of the main thread's sound work, then whether the track is current.
	static bool current_is(const std::string& name)
	{
		sound::process();
		return sound::current_music() == name;
	}

	// One frame, then whether the mixer plays nothing and no stream is kept.
	static bool silent()
	{
		sound::process();
		return !Mix_PlayingMusic() && sound::internal::get().playing_music == nullptr;
	}
};

TEST_F(MusicTest, TheSameTrackIsNotRestarted)
{
	open();
	start_steady("a.wav");
	sound::play_music("a.wav");
	EXPECT_EQ(MIX_NO_FADING, Mix_FadingMusic());
	EXPECT_EQ("", sound::next_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, AnotherTrackFadesTheOldOneOutFirst)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	EXPECT_EQ(MIX_FADING_OUT, Mix_FadingMusic());
	EXPECT_EQ("a.wav", sound::current_music());
	EXPECT_EQ("b.wav", sound::next_music());
	ASSERT_TRUE(wait_until([] { return current_is("b.wav"); }, fade_wait_ms));
	EXPECT_EQ("", sound::next_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, TheFinishedHookLeavesStartingTheNextTrackToTheMainThread)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	// The fade-out ends on the audio thread; nothing more happens there.
	ASSERT_TRUE(wait_until([] { return !Mix_PlayingMusic(); }, fade_wait_ms));
	SDL_Delay(200);
	EXPECT_FALSE(Mix_PlayingMusic());
	EXPECT_EQ("a.wav", sound::current_music());
	EXPECT_EQ("b.wav", sound::next_music());
	// The main thread's next frame starts it, fading in and looping.
	sound::process();
	EXPECT_EQ("b.wav", sound::current_music());
	EXPECT_EQ("", sound::next_music());
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_EQ(MIX_FADING_IN, Mix_FadingMusic());
	// Later frames change nothing while the track plays.
	sound::process();
	EXPECT_EQ("b.wav", sound::current_music());
	EXPECT_EQ(MIX_FADING_IN, Mix_FadingMusic());
}

TEST_F(MusicTest, AFinishNotedBeforeAPlayOnceIsVoid)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	ASSERT_TRUE(wait_until([] { return !Mix_PlayingMusic(); }, fade_wait_ms));
	// The one-time track starts before the main thread handled the finish.
	sound::play_music_once("once.wav");
	EXPECT_EQ("b.wav", sound::next_music());
	sound::process();
	EXPECT_EQ("once.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_EQ("b.wav", sound::next_music());
	ASSERT_TRUE(wait_until([] { return current_is("b.wav"); }, fade_wait_ms));
}

TEST_F(MusicTest, ARequestBeforeTheFinishIsHandledStartsOnTheNextFrame)
{
	open();
	start_steady("a.wav");
	sound::play_music("");
	ASSERT_TRUE(wait_until([] { return !Mix_PlayingMusic(); }, fade_wait_ms));
	sound::play_music("c.wav");
	EXPECT_EQ("c.wav", sound::next_music());
	sound::process();
	EXPECT_EQ("c.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, OnlyTheLastRequestOfAFadeOutPlays)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	sound::play_music("c.wav");
	sound::play_music("d.wav");
	EXPECT_EQ("d.wav", sound::next_music());
	ASSERT_TRUE(wait_until([] { return !current_is("a.wav"); }, fade_wait_ms));
	EXPECT_EQ("d.wav", sound::current_music());
}

TEST_F(MusicTest, AskingForTheFadingTrackKeepsTheQueuedOne)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	sound::play_music("a.wav");
	EXPECT_EQ("b.wav", sound::next_music());
	ASSERT_TRUE(wait_until([] { return current_is("b.wav"); }, fade_wait_ms));
}

TEST_F(MusicTest, AnEmptyNameFadesToSilence)
{
	open();
	start_steady("a.wav");
	sound::play_music("");
	EXPECT_EQ(MIX_FADING_OUT, Mix_FadingMusic());
	ASSERT_TRUE(wait_until(silent, fade_wait_ms));
	EXPECT_EQ("a.wav", sound::current_music());
	// The faded track still counts as current ...
	sound::play_music("a.wav");
	EXPECT_FALSE(Mix_PlayingMusic());
	// ... and any other starts at once.
	sound::play_music("b.wav");
	EXPECT_EQ("b.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, AnEmptyNameWithNothingLoadedDoesNothing)
{
	open();
	sound::play_music("");
	EXPECT_EQ("", sound::current_music());
	EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(MusicTest, PlayOnceStopsTheLoopAndThenBringsItBack)
{
	open();
	start_steady("a.wav");
	sound::play_music_once("once.wav");
	EXPECT_EQ("once.wav", sound::current_music());
	EXPECT_EQ("a.wav", sound::next_music());
	EXPECT_TRUE(Mix_PlayingMusic());
	// No fade-in for the one-time track.
	EXPECT_EQ(MIX_NO_FADING, Mix_FadingMusic());
	ASSERT_TRUE(wait_until([] { return current_is("a.wav"); }, fade_wait_ms));
	EXPECT_EQ(MIX_FADING_IN, Mix_FadingMusic());
}

TEST_F(MusicTest, PlayOnceDuringAFadeOutReturnsToTheQueuedTrack)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	sound::play_music_once("once.wav");
	EXPECT_EQ("b.wav", sound::next_music());
	EXPECT_EQ(MIX_NO_FADING, Mix_FadingMusic());
	ASSERT_TRUE(wait_until([] { return current_is("b.wav"); }, fade_wait_ms));
}

TEST_F(MusicTest, ASecondPlayOnceReturnsToTheTrackBeforeTheFirst)
{
	open();
	start_steady("a.wav");
	sound::play_music_once("once.wav");
	sound::play_music_once("b.wav");
	EXPECT_EQ("b.wav", sound::current_music());
	EXPECT_EQ("a.wav", sound::next_music());
}

TEST_F(MusicTest, PlayOnceWithAnEmptyNameStopsAndWaits)
{
	open();
	start_steady("a.wav");
	sound::play_music_once("");
	EXPECT_FALSE(Mix_PlayingMusic());
	EXPECT_EQ("a.wav", sound::next_music());
	// The queued track does not start by itself ...
	EXPECT_FALSE(wait_until(
	    [] {
		    sound::process();
		    return Mix_PlayingMusic() != 0;
	    },
	    700));
	// ... and the next request starts its track at once.
	sound::play_music("b.wav");
	EXPECT_EQ("b.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, MusicVolumeReachesTheMixerEvenWhileMuted)
{
	open();
	sound::set_music_volume(0.5f);
	EXPECT_EQ(64, Mix_VolumeMusic(-1));
	EXPECT_EQ(0.5f, sound::music_volume());
	sound::mute(true);
	EXPECT_EQ(0.0f, sound::music_volume());
	sound::set_music_volume(0.75f);
	EXPECT_TRUE(sound::muted());
	EXPECT_EQ(96, Mix_VolumeMusic(-1));
}

TEST_F(MusicTest, AMissingTrackIsReportedOnceAndCountsAsCurrent)
{
	open();
	testing::internal::CaptureStderr();
	sound::play_music("missing.ogg");
	sound::play_music("missing.ogg");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(0u, err.find("Mix_LoadMUS ERROR loading missing.ogg: ")) << err;
	EXPECT_EQ(err.find("Mix_LoadMUS"), err.rfind("Mix_LoadMUS")) << err;
	EXPECT_EQ("missing.ogg", sound::current_music());
	sound::play_music("a.wav");
	EXPECT_EQ("a.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(MusicTest, AMissingTrackOfALongNameIsReportedWithTheNamesStart)
{
	open();
	const std::string name = std::string(1000000, 'm') + ".ogg";
	testing::internal::CaptureStderr();
	sound::play_music(name);
	const std::string err = testing::internal::GetCapturedStderr();
	// Longer than any path: quoted by its first 4,096 bytes.
	EXPECT_EQ(0u, err.find("Mix_LoadMUS ERROR loading " + std::string(4096, 'm') + "...: "))
	    << err.substr(0, 200);
	EXPECT_LT(err.size(), 4096u + 1000u);
	EXPECT_EQ(name, sound::current_music());
}

TEST_F(MusicTest, SwitchedOffMusicIgnoresEveryRequest)
{
	for (const char* option : {"--no-music", "--no-sound"}) {
		preferences::reset_to_defaults();
		ASSERT_TRUE(preferences::parse_arg(option));
		sound::play_music("a.wav");
		sound::play_music_once("once.wav");
		EXPECT_EQ("", sound::current_music()) << option;
		EXPECT_FALSE(Mix_PlayingMusic()) << option;
	}
}

TEST_F(MusicTest, ShutDownDropsTheQueueAndTheTrack)
{
	open();
	start_steady("a.wav");
	sound::play_music("b.wav");
	manager_.reset();
	EXPECT_EQ("", sound::next_music());
	EXPECT_FALSE(sound::audio_ok());
	// A new device plays a new track at once: nothing stale waits for a fade.
	open();
	sound::play_music("c.wav");
	EXPECT_EQ("c.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
}

} // namespace

namespace {

// The sample game's own files, made by sample/tools/make_sounds.py, load and
// play through the module (ctest runs these tests from sample/).
TEST_F(MusicTest, TheSampleGamesChimeAndThemePlay)
{
	for (const char* name : {"sounds/achievement-attained.wav", "music/theme.wav"}) {
		std::ifstream in(start_dir_ + "/" + name, std::ios::binary);
		ASSERT_TRUE(in) << name << " not found under " << start_dir_ << ": run the tests from sample/ (ctest does)";
		std::ostringstream bytes;
		bytes << in.rdbuf();
		dir_->write(name, bytes.str());
	}
	open();
	const int channel = sound::play_looped("achievement-attained.wav");
	EXPECT_GE(channel, 0);
	sound::play_music("theme.wav");
	EXPECT_EQ("theme.wav", sound::current_music());
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_NE(nullptr, sound::internal::get().playing_music);
}

} // namespace
