// Tests of sound effects: muting, the effect cache, channel records per owner, stopping and re-levelling.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <set>

#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "tests/game/support/sound_fixture.hpp"

namespace {

using services_test::wait_until;

// Two distinct owner identities; only their addresses matter.
const int owner_a_object = 0;
const int owner_b_object = 0;
// Both objects hold 0, yet two distinct objects have distinct addresses, so the two ids differ and
// neither is null, the value that stands for no owner.
const sound::owner_id owner_a = &owner_a_object;
const sound::owner_id owner_b = &owner_b_object;

// Tests that need a device call the inherited open() first; the last three leave it out, or delay
// it, to see what happens before a device exists.
class SoundTest : public services_test::SoundFixture {
};

// SDL_mixer takes -1 here to mean a count over all channels, so a failed play passed in could look
// like a success. That is why the tests assert channel >= 0 before asking.
bool playing(int channel) { return Mix_Playing(channel) != 0; }

// Returns a copy, so a check made after an action has to call this again. A channel outside the
// table makes at() throw, which fails the test instead of reading stray memory.
sound::channel_info record_of(int channel) { return sound::channels().at(channel); }

TEST_F(SoundTest, PlayRecordsFileOwnerAndLoops)
{
	open();
	const int looped = sound::play_looped("long.wav", owner_a);
	const int once = sound::play_channel("long.wav", 0, owner_b);
	ASSERT_GE(looped, 0);
	ASSERT_GE(once, 0);
	EXPECT_NE(looped, once);
	EXPECT_EQ("long.wav", record_of(looped).file);
	EXPECT_EQ(owner_a, record_of(looped).owner);
	// An endless loop is recorded as -1, the value SDL_mixer uses for it, and a single play as 0
	// repeats. stop_looped_sounds tells the two kinds apart, so the tests below depend on this.
	EXPECT_EQ(-1, record_of(looped).loops);
	EXPECT_EQ(owner_b, record_of(once).owner);
	EXPECT_EQ(0, record_of(once).loops);
	EXPECT_TRUE(playing(looped));
	// Passing -1 as the volume only queries the channel. 128 is the mixer's maximum, so at the
	// default effects volume a sound starts at full level.
	EXPECT_EQ(128, Mix_Volume(looped, -1));
}

TEST_F(SoundTest, MutingRefusesNewEffectsButLetsPlayingOnesContinue)
{
	open();
	const int before = sound::play_looped("long.wav", owner_a);
	ASSERT_GE(before, 0);
	sound::mute(true);
	EXPECT_TRUE(sound::muted());
	EXPECT_EQ(-1, sound::play_looped("long.wav", owner_b));
	sound::play("long.wav", owner_b);
	// The result of play is not looked at, so its refusal has to be seen in the table: no channel
	// may carry owner_b after either call.
	for (const sound::channel_info& c : sound::channels()) {
		EXPECT_NE(owner_b, c.owner);
	}
	EXPECT_TRUE(playing(before));
	EXPECT_EQ(0.0f, sound::music_volume());

	// The volume is set to 0.25 while muted, so that the 1.0 read after unmuting cannot be
	// mistaken for the setting coming back.
	sound::set_music_volume(0.25f);
	sound::mute(false);
	EXPECT_FALSE(sound::muted());
	// Unmuting is full volume, not the volume setting.
	EXPECT_EQ(1.0f, sound::music_volume());
	EXPECT_GE(sound::play_looped("long.wav", owner_b), 0);
}

TEST_F(SoundTest, MissingEffectFailsQuietlyAndIsTriedAgain)
{
	open();
	testing::internal::CaptureStderr();
	EXPECT_EQ(-1, sound::play_looped("later.wav", owner_a));
	// The second call shows that a repeated failure stays as quiet as the first. The play after
	// the file is written shows that no failed load was remembered in the cache.
	EXPECT_EQ(-1, sound::play_looped("later.wav", owner_a));
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	dir_->write("sounds/later.wav", services_test::wav_file(2000));
	EXPECT_GE(sound::play_looped("later.wav", owner_a), 0);
}

TEST_F(SoundTest, EffectsAreReadOnceAndServedFromTheCache)
{
	open();
	ASSERT_GE(sound::play_channel("long.wav", 0, owner_a), 0);
	// The file is replaced by text that cannot be decoded, so the next play can succeed only from
	// the copy already in memory.
	dir_->write("sounds/long.wav", "not a sound any more");
	EXPECT_GE(sound::play_channel("long.wav", 0, owner_a), 0);
}

// The cache goes with the device that loaded it: nothing stays allocated when the manager ends, and the
// next device reads the effect again.
TEST_F(SoundTest, ClosingTheDeviceFreesTheCachedEffects)
{
	open();
	ASSERT_GE(sound::play_channel("long.wav", 0, owner_a), 0);
	// The manager must end before the file is spoiled and the device reopened. The -1 below then
	// proves a fresh read, since a surviving cache entry would still have played.
	manager_.reset();
	dir_->write("sounds/long.wav", "not a sound any more");
	open();
	EXPECT_EQ(-1, sound::play_channel("long.wav", 0, owner_a));
}

TEST_F(SoundTest, NoFreeChannelLeavesEveryRecordUnchanged)
{
	open();
	std::set<int> used;
	// Loops are used because they never end by themselves: no channel can come free while the
	// table is being filled and compared.
	for (int n = 0; n != 16; ++n) {
		const int channel = sound::play_looped("long.wav", owner_a);
		ASSERT_GE(channel, 0) << "effect " << n;
		used.insert(channel);
	}
	// Sixteen different numbers show that no call took over a channel that was still playing.
	EXPECT_EQ(16u, used.size());
	const std::vector<sound::channel_info> before = sound::channels();
	EXPECT_LT(sound::play_looped("short.wav", owner_b), 0);
	const std::vector<sound::channel_info> after = sound::channels();
	// The sizes must match before the loop, which indexes both copies with the same n.
	ASSERT_EQ(before.size(), after.size());
	for (std::size_t n = 0; n != before.size(); ++n) {
		EXPECT_EQ(before[n].file, after[n].file);
		EXPECT_EQ(before[n].owner, after[n].owner);
		EXPECT_EQ(before[n].loops, after[n].loops);
	}
}

TEST_F(SoundTest, AFinishedChannelForgetsOnlyItsOwner)
{
	open();
	const int channel = sound::play_channel("short.wav", 0, owner_a);
	ASSERT_GE(channel, 0);
	// The sound ends in its own time, outside the control of the test, so the record is polled.
	// Each poll takes a new copy through record_of.
	ASSERT_TRUE(wait_until([&] { return record_of(channel).owner == nullptr; }, 3000));
	EXPECT_EQ("short.wav", record_of(channel).file);
	EXPECT_EQ(0, record_of(channel).loops);
}

TEST_F(SoundTest, StoppingAnOwnersLoopsDetachesItsOneShots)
{
	open();
	const int a_loop = sound::play_looped("long.wav", owner_a);
	const int a_once = sound::play_channel("long.wav", 0, owner_a);
	const int b_loop = sound::play_looped("long.wav", owner_b);
	ASSERT_GE(a_loop, 0);
	ASSERT_GE(a_once, 0);
	ASSERT_GE(b_loop, 0);

	sound::stop_looped_sounds(owner_a);
	EXPECT_FALSE(playing(a_loop));
	EXPECT_TRUE(playing(a_once));
	EXPECT_TRUE(playing(b_loop));
	// Stopping by owner also clears that owner from its one-shots, which play on to their end. An
	// owner about to be destroyed thus leaves no record pointing at it.
	EXPECT_EQ(nullptr, record_of(a_once).owner);
	EXPECT_EQ(owner_b, record_of(b_loop).owner);

	// The one-shot no longer belongs to the owner.
	sound::stop_sound("long.wav", owner_a);
	// The file name still matches here; only the cleared owner keeps the one-shot from being
	// stopped.
	EXPECT_TRUE(playing(a_once));
}

TEST_F(SoundTest, StoppingAllLoopsLeavesOneShotsAlone)
{
	open();
	const int a_loop = sound::play_looped("long.wav", owner_a);
	const int ownerless_loop = sound::play_looped("long.wav");
	const int b_once = sound::play_channel("long.wav", 0, owner_b);
	ASSERT_GE(a_loop, 0);
	ASSERT_GE(ownerless_loop, 0);
	ASSERT_GE(b_once, 0);

	// A null owner means the loops of every owner and those without one. Unlike a stop for a named
	// owner, it leaves the owner of a one-shot in place.
	sound::stop_looped_sounds(nullptr);
	EXPECT_FALSE(playing(a_loop));
	EXPECT_FALSE(playing(ownerless_loop));
	EXPECT_TRUE(playing(b_once));
	EXPECT_EQ(owner_b, record_of(b_once).owner);
}

TEST_F(SoundTest, StopSoundMatchesOwnerAndExactFileName)
{
	open();
	const int a = sound::play_looped("long.wav", owner_a);
	const int b = sound::play_looped("long.wav", owner_b);
	ASSERT_GE(a, 0);
	ASSERT_GE(b, 0);
	// The near misses are a path prefix, different case, a missing extension and a trailing space.
	// The name must equal the one given to play, with no normalising.
	for (const char* other_name : {"sounds/long.wav", "LONG.wav", "long", "long.wav "}) {
		sound::stop_sound(other_name, owner_a);
		EXPECT_TRUE(playing(a)) << other_name;
	}
	sound::stop_sound("long.wav", owner_a);
	EXPECT_FALSE(playing(a));
	EXPECT_EQ(nullptr, record_of(a).owner);
	EXPECT_TRUE(playing(b));
}

TEST_F(SoundTest, ChangeVolumeClampsAndScalesByTheEffectsVolume)
{
	open();
	sound::set_sound_volume(0.5f);
	const int a = sound::play_looped("long.wav", owner_a);
	const int b = sound::play_looped("long.wav", owner_b);
	ASSERT_GE(a, 0);
	ASSERT_GE(b, 0);
	EXPECT_EQ(64, Mix_Volume(a, -1));
	// The volume is first held to 0..128 and then multiplied by 0.5, dropping the fraction: 300
	// becomes 128 and gives 64, 100 gives 50, and 1 gives 0.5, which ends as 0.
	const struct {
		int volume;
		int mixer;
	} cases[] = {{300, 64}, {-5, 0}, {100, 50}, {128, 64}, {1, 0}, {0, 0}};
	for (const auto& c : cases) {
		sound::change_volume(owner_a, c.volume);
		EXPECT_EQ(c.mixer, Mix_Volume(a, -1)) << "volume " << c.volume;
		EXPECT_EQ(64, Mix_Volume(b, -1)) << "the other owner's channel, volume " << c.volume;
	}
}

TEST_F(SoundTest, EffectsVolumeAppliesToEffectsStartedLater)
{
	open();
	const int before = sound::play_looped("long.wav", owner_a);
	ASSERT_GE(before, 0);
	sound::set_sound_volume(0.25f);
	EXPECT_EQ(0.25f, sound::sound_volume());
	const int after = sound::play_looped("long.wav", owner_a);
	ASSERT_GE(after, 0);
	// A new setting is not pushed to channels already playing: the first stays at 128 while the
	// next starts at 128 * 0.25 = 32.
	EXPECT_EQ(128, Mix_Volume(before, -1));
	EXPECT_EQ(32, Mix_Volume(after, -1));
}

TEST_F(SoundTest, HaltChannelForgetsTheOwnerAndStops)
{
	open();
	const int a = sound::play_looped("long.wav", owner_a);
	ASSERT_GE(a, 0);
	sound::halt_channel(a);
	EXPECT_FALSE(playing(a));
	EXPECT_EQ(nullptr, record_of(a).owner);
	// Numbers outside the table are harmless.
	sound::halt_channel(1000);
	// There is no value to check in these calls: they pass if the bounds test covers negative
	// numbers as well as those past the end of the table.
	sound::on_channel_finished(-3);
	sound::on_channel_finished(1000);
}

TEST_F(SoundTest, NoSoundKeepsTheDeviceClosed)
{
	// The option has to be parsed before the manager is built, because the constructor is where
	// the device would be opened.
	ASSERT_TRUE(preferences::parse_arg("--no-sound"));
	manager_.reset(new sound::manager);
	EXPECT_FALSE(sound::audio_ok());
	EXPECT_EQ(-1, sound::play_looped("long.wav", owner_a));
	EXPECT_EQ(-1, sound::play_channel("long.wav", 0, owner_a));
	EXPECT_TRUE(sound::channels().empty());
}

// Without a device the mixer still holds the music volume: the one chosen is the one read back, to be
// written at exit.
TEST_F(SoundTest, NoSoundKeepsTheMusicVolumeChosen)
{
	ASSERT_TRUE(preferences::parse_arg("--no-sound"));
	sound::set_music_volume(0.468f);
	manager_.reset(new sound::manager);
	EXPECT_FALSE(sound::audio_ok());
	// 0.468 * 128 is 59.9, cut to 59. Reading the volume back from the mixer would give 59 / 128,
	// about 0.461, so music_volume() has to return the stored setting.
	EXPECT_EQ(59, Mix_VolumeMusic(-1));
	EXPECT_EQ(0.468f, sound::music_volume());
}

TEST_F(SoundTest, WithoutAManagerNothingPlaysAndTheVolumeWaits)
{
	EXPECT_EQ(-1, sound::play_looped("long.wav", owner_a));
	sound::set_music_volume(0.5f);
	// With no manager the setting is only remembered and the mixer keeps its 128. Opening the
	// device then applies it: 128 * 0.5 = 64.
	EXPECT_EQ(128, Mix_VolumeMusic(-1));
	open();
	EXPECT_EQ(64, Mix_VolumeMusic(-1));
	EXPECT_EQ(0.5f, sound::music_volume());
}

} // namespace
