// The sound tests' fixture: fresh module state, generated files and the dummy audio driver.
#include "tests/game/support/sound_fixture.hpp"

#include <SDL.h>
#include <unistd.h>

#include "game/preferences.hpp"
#include "game/sound_internal.hpp"

namespace services_test {

void SoundFixture::SetUp()
{
	use_dummy_audio();
	preferences::reset_to_defaults();
	sound::internal::get() = sound::internal::state();
	char cwd[4096];
	start_dir_ = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "";
	dir_.reset(new scratch_cwd);
	dir_->write("sounds/short.wav", wav_file(40));
	dir_->write("sounds/long.wav", wav_file(4000));
	dir_->write("music/a.wav", wav_file(4000));
	dir_->write("music/b.wav", wav_file(4000));
	dir_->write("music/c.wav", wav_file(4000));
	dir_->write("music/d.wav", wav_file(4000));
	dir_->write("music/once.wav", wav_file(300));
}

void SoundFixture::TearDown()
{
	manager_.reset();
	// The mixer forgets its music volume only with the process: put it back.
	Mix_VolumeMusic(128);
	// The module keeps its chunks for the whole run; a test's run ends here.
	for (const auto& entry : sound::internal::get().effect_cache) {
		if (entry.second != nullptr) {
			Mix_FreeChunk(entry.second);
		}
	}
	sound::internal::get() = sound::internal::state();
	dir_.reset();
	preferences::reset_to_defaults();
}

void SoundFixture::open()
{
	manager_.reset(new sound::manager);
	ASSERT_TRUE(sound::audio_ok()) << "the dummy audio device did not open: " << SDL_GetError();
}

} // namespace services_test
