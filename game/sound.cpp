// Sound effects: opening the audio device, the effect cache and the per-channel records of who plays what.
#include "game/sound.hpp"

#include <algorithm>
#include <iostream>

#include "game/preferences.hpp"
#include "game/sound_internal.hpp"

namespace sound {

namespace internal {

state& get()
{
	static state s;
	return s;
}

int mixer_music_volume(float setting) { return static_cast<int>(setting * 128.0f); }

} // namespace internal

namespace {

using internal::audio_lock;

const int mixing_channels = 16;
const int sample_rate = 44100;
const int buffer_samples = 1024;

// The effect is loaded when its entry is empty; a failure stays null so that
// the next request tries again.
Mix_Chunk* cached_chunk(const std::string& file)
{
	Mix_Chunk*& chunk = internal::get().effect_cache[file];
	if (chunk == nullptr) {
		SDL_RWops* stream = SDL_RWFromFile(("sounds/" + file).c_str(), "rb");
		if (stream != nullptr) {
			chunk = Mix_LoadWAV_RW(stream, 1);
		}
	}
	return chunk;
}

} // namespace

manager::manager()
{
	internal::state& s = internal::get();
	s.manager_created = true;
	// The mixer keeps the music volume without a device too: the volume the
	// player chose is held there, and written back at exit, whether or not
	// the device opens.
	Mix_VolumeMusic(internal::mixer_music_volume(s.music_volume_setting));
	if (preferences::no_sound()) {
		return;
	}
	if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == -1) {
		s.audio_open = false;
		std::cerr << "failed to init sound!\n";
		return;
	}
	// The samples are 16-bit signed in the machine's own byte order.
	if (Mix_OpenAudio(sample_rate, AUDIO_S16SYS, 2, buffer_samples) == -1) {
		s.audio_open = false;
		std::cerr << "failed to open audio!\n";
		return;
	}
	Mix_AllocateChannels(mixing_channels);
	s.audio_open = true;
	Mix_ChannelFinished(on_channel_finished);
	Mix_HookMusicFinished(on_music_finished);
	Mix_VolumeMusic(128);
	Mix_VolumeMusic(internal::mixer_music_volume(s.music_volume_setting));
}

bool audio_ok() { return internal::get().audio_open; }
bool muted() { return internal::get().is_muted; }

void mute(bool on)
{
	internal::get().is_muted = on;
	Mix_VolumeMusic(on ? 0 : 128);
}

float sound_volume() { return internal::get().effects_volume; }
void set_sound_volume(float volume) { internal::get().effects_volume = volume; }

void play(const std::string& file, owner_id owner)
{
	if (preferences::no_sound() || internal::get().is_muted) {
		return;
	}
	play_channel(file, 0, owner);
}

int play_looped(const std::string& file, owner_id owner)
{
	if (preferences::no_sound() || internal::get().is_muted) {
		return -1;
	}
	return play_channel(file, -1, owner);
}

int play_channel(const std::string& file, int loops, owner_id owner)
{
	internal::state& s = internal::get();
	if (!s.audio_open) {
		return -1;
	}
	Mix_Chunk* chunk = cached_chunk(file);
	if (chunk == nullptr) {
		return -1;
	}

	// Held from the start of the effect to its record, so that a very short
	// effect cannot finish before its record is written.
	audio_lock guard;
	const int channel = Mix_PlayChannelTimed(-1, chunk, loops, -1);
	if (channel < 0) {
		return channel;
	}
	if (static_cast<std::size_t>(channel) >= s.channels.size()) {
		s.channels.resize(channel + 1);
	}
	Mix_Volume(channel, static_cast<int>(s.effects_volume * 128.0f));
	channel_info& record = s.channels[channel];
	record.file = file;
	record.owner = owner;
	record.loops = loops;
	return channel;
}

void stop_sound(const std::string& file, owner_id owner)
{
	internal::state& s = internal::get();
	audio_lock guard;
	for (std::size_t n = 0; n != s.channels.size(); ++n) {
		channel_info& record = s.channels[n];
		if (record.owner == owner && record.file == file) {
			record.owner = nullptr;
			Mix_HaltChannel(static_cast<int>(n));
		}
	}
}

void stop_looped_sounds(owner_id owner)
{
	internal::state& s = internal::get();
	audio_lock guard;
	for (std::size_t n = 0; n != s.channels.size(); ++n) {
		channel_info& record = s.channels[n];
		if (owner != nullptr && record.owner != owner) {
			continue;
		}
		if (record.loops != 0) {
			Mix_HaltChannel(static_cast<int>(n));
			record.owner = nullptr;
		} else if (owner != nullptr) {
			// The one-shot effect plays on but no longer belongs to the owner.
			record.owner = nullptr;
		}
	}
}

void change_volume(owner_id owner, int volume)
{
	internal::state& s = internal::get();
	const int clamped = std::min(std::max(volume, 0), 128);
	audio_lock guard;
	for (std::size_t n = 0; n != s.channels.size(); ++n) {
		if (s.channels[n].owner == owner) {
			Mix_Volume(static_cast<int>(n), static_cast<int>(static_cast<float>(clamped) * s.effects_volume));
		}
	}
}

void halt_channel(int channel)
{
	internal::state& s = internal::get();
	{
		audio_lock guard;
		if (channel >= 0 && static_cast<std::size_t>(channel) < s.channels.size()) {
			s.channels[channel].owner = nullptr;
		}
	}
	Mix_HaltChannel(channel);
}

void on_channel_finished(int channel)
{
	internal::state& s = internal::get();
	if (channel >= 0 && static_cast<std::size_t>(channel) < s.channels.size()) {
		s.channels[channel].owner = nullptr;
	}
}

std::vector<channel_info> channels()
{
	audio_lock guard;
	return internal::get().channels;
}

} // namespace sound
