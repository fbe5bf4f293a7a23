// State of the sound module shared by its effects and music sources, and the audio-lock scope that guards it.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

#include "game/sound.hpp"

namespace sound {
namespace internal {

struct state {
	state()
	    : audio_open(false), is_muted(false), manager_created(false), effects_volume(1.0f), playing_music(nullptr),
	      music_volume_setting(1.0f), music_finished(false)
	{
	}

	bool audio_open;
	bool is_muted;
	// Set when the manager's constructor starts and never cleared.
	bool manager_created;
	float effects_volume;
	// Index = mixer channel number.
	std::vector<channel_info> channels;
	// Chunks are never freed; a failed load leaves a null entry.
	std::map<std::string, Mix_Chunk*> effect_cache;

	std::string current_music;
	std::string next_music;
	Mix_Music* playing_music;
	float music_volume_setting;
	// Set by the mixer's music-finished hook on the audio thread, where no
	// mixer call may be made; the main thread's sound::process releases the
	// finished stream and starts the queued track.
	bool music_finished;
};

state& get();

// The mixer runs its callbacks on the audio thread with the audio device
// locked; main-thread changes of the shared state hold the same lock. SDL's
// audio lock may be taken again by the thread holding it.
class audio_lock {
public:
	audio_lock() { SDL_LockAudio(); }
	~audio_lock() { SDL_UnlockAudio(); }
	audio_lock(const audio_lock&) = delete;
	audio_lock& operator=(const audio_lock&) = delete;
};

// Music volume setting times 128, truncated toward zero.
int mixer_music_volume(float setting);

} // namespace internal
} // namespace sound
