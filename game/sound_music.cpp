// Music: one looping track at a time with 500 ms fades, tracks played once, the main-thread start of the queued track, and the audio device's shut-down.
#include <iostream>

#include "core/string_utils.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "game/sound_internal.hpp"

namespace sound {

namespace {

using internal::audio_lock;

const int fade_ms = 500;

void report_load_failure(const std::string& name)
{
	std::cerr << "Mix_LoadMUS ERROR loading " << file_name_quote(name) << ": " << SDL_GetError() << "\n";
}

void release_playing_music(internal::state& s)
{
	if (s.playing_music != nullptr) {
		Mix_FreeMusic(s.playing_music);
		s.playing_music = nullptr;
	}
}

} // namespace

void play_music(const std::string& name)
{
	internal::state& s = internal::get();
	if (preferences::no_sound() || preferences::no_music() || !s.audio_open) {
		return;
	}
	audio_lock guard;
	if (name == s.current_music) {
		return;
	}
	if (s.playing_music != nullptr) {
		// The queued track starts from the finished hook once the fade-out ends.
		s.next_music = name;
		Mix_FadeOutMusic(fade_ms);
		return;
	}
	if (name.empty()) {
		return;
	}
	s.current_music = name;
	s.playing_music = Mix_LoadMUS(("music/" + name).c_str());
	if (s.playing_music == nullptr) {
		report_load_failure(name);
		return;
	}
	Mix_FadeInMusic(s.playing_music, -1, fade_ms);
}

void play_music_once(const std::string& name)
{
	internal::state& s = internal::get();
	if (preferences::no_sound() || preferences::no_music()) {
		return;
	}
	audio_lock guard;
	if (!s.next_music.empty()) {
		s.current_music = s.next_music;
		s.next_music.clear();
	}
	s.next_music = s.current_music;
	s.current_music = name;

	// A halt does not call the finished hook, so the stopped stream is released
	// here; a finish noted for it but not yet handled is void with it.
	Mix_HaltMusic();
	release_playing_music(s);
	s.music_finished = false;
	if (name.empty()) {
		return;
	}
	s.playing_music = Mix_LoadMUS(("music/" + name).c_str());
	if (s.playing_music == nullptr) {
		report_load_failure(name);
		return;
	}
	Mix_PlayMusic(s.playing_music, 1);
}

// The mixer calls this on its audio thread with the audio device locked, and
// no mixer function may be called there: loading and starting the next track
// waits for the main thread.
void on_music_finished() { internal::get().music_finished = true; }

void process()
{
	internal::state& s = internal::get();
	audio_lock guard;
	if (!s.music_finished) {
		return;
	}
	s.music_finished = false;
	release_playing_music(s);
	if (!s.next_music.empty()) {
		// Nothing is loaded now, so this loads the track and fades it in.
		play_music(s.next_music);
	}
	s.next_music.clear();
}

std::string current_music()
{
	audio_lock guard;
	return internal::get().current_music;
}

std::string next_music()
{
	audio_lock guard;
	return internal::get().next_music;
}

// The mixer keeps whole 128ths: while it holds what the setting gave it, the
// setting is the volume, so that a volume written out and read back at the
// next start is the one the player chose, not one 128th lower each time.
float music_volume()
{
	const int mixer = Mix_VolumeMusic(-1);
	const float setting = internal::get().music_volume_setting;
	if (mixer == internal::mixer_music_volume(setting)) {
		return setting;
	}
	return static_cast<float>(mixer) / 128.0f;
}

void set_music_volume(float volume)
{
	internal::state& s = internal::get();
	s.music_volume_setting = volume;
	if (s.manager_created) {
		Mix_VolumeMusic(internal::mixer_music_volume(volume));
	}
}

manager::~manager()
{
	internal::state& s = internal::get();
	if (preferences::no_sound()) {
		return;
	}
	Mix_HookMusicFinished(nullptr);
	{
		audio_lock guard;
		s.next_music.clear();
		s.music_finished = false;
	}
	// The effects loaded while the device was open go with it: stop the channels that may still read
	// them, then free them, so that none is left allocated at exit.
	Mix_HaltChannel(-1);
	for (auto& entry : s.effect_cache) {
		if (entry.second != nullptr) {
			Mix_FreeChunk(entry.second);
		}
	}
	s.effect_cache.clear();
	// Not under the audio lock: closing waits for the audio thread.
	Mix_CloseAudio();
	// The stream was halted by the close; dropping it here keeps a later
	// manager from fading out a track that no longer plays (its hook would
	// never come and the queued track would never start).
	release_playing_music(s);
	s.audio_open = false;
}

} // namespace sound
