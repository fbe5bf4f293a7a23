// Sound effects on the mixer's channels, grouped by owner object, and one music track with fades.
#pragma once

#include <string>
#include <vector>

namespace sound {

// Opens the audio device for as long as it lives (main creates one after the
// video mode is set). It never fails: without a device the game runs silent.
class manager {
public:
	manager();
	~manager();
	manager(const manager&) = delete;
	manager& operator=(const manager&) = delete;
};

// Owners are object identities: compared, never followed. Null is "no owner".
typedef const void* owner_id;

// Who plays what on one mixer channel. When the channel finishes only the
// owner is forgotten; file and loops tell what it last played.
struct channel_info {
	channel_info() : owner(nullptr), loops(0) {}
	std::string file;
	owner_id owner;
	// 0 for a one-shot effect, -1 for a looping one.
	int loops;
};

bool audio_ok();
bool muted();
// Muting refuses new effects (playing ones go on) and sets the music volume to
// 0; unmuting sets it to full (128), whatever the music volume setting is.
void mute(bool on);

// The factor (0.0 to 1.0) every effect starts at; channels already playing keep theirs.
float sound_volume();
void set_sound_volume(float volume);

// Effects are read from "sounds/" + file once and cached; file names are
// matched exactly as given.
void play(const std::string& file, owner_id owner = nullptr);
// The channel, or a negative value when nothing plays.
int play_looped(const std::string& file, owner_id owner = nullptr);
int play_channel(const std::string& file, int loops, owner_id owner);
// Halts that owner's channels playing that file.
void stop_sound(const std::string& file, owner_id owner = nullptr);
// Halts the owner's looping effects and detaches its one-shot ones; null
// halts every looping effect whoever owns it.
void stop_looped_sounds(owner_id owner);
// Re-levels the owner's channels: volume (clamped to 0..128) times the effects volume.
void change_volume(owner_id owner, int volume);
void halt_channel(int channel);
// The mixer's callback when a channel ends (on its audio thread).
void on_channel_finished(int channel);

// A copy of the channel table, taken with the audio device locked.
std::vector<channel_info> channels();

// Music from "music/" + name: the same name is never restarted, another one
// fades the current track out and the new one in (500 ms each), looping.
void play_music(const std::string& name);
// Stops the music at once, plays the track once, then the track that was
// playing (or about to start) fades back in.
void play_music_once(const std::string& name);
// The mixer's hook when a track ends or finishes fading out (on its audio
// thread): it only notes that the track is over.
void on_music_finished();
// Main thread, once a frame: when the track is over, releases it and starts
// the queued track (fading in, looping). Until then current_music names the
// old track.
void process();
// The name of the track last started or asked for.
std::string current_music();
// The queued track, empty when none.
std::string next_music();
// The mixer's present music volume / 128, or the volume set while the
// mixer holds what that gave it.
float music_volume();
void set_music_volume(float volume);

} // namespace sound
