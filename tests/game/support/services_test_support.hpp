// Helpers for the game-services tests: a scratch working directory and generated WAV files.
#pragma once

#include <functional>
#include <string>

namespace services_test {

// Makes a fresh directory under /tmp the working directory for its lifetime;
// the old working directory comes back and the scratch one is removed after.
class scratch_cwd {
public:
	scratch_cwd();
	~scratch_cwd();
	scratch_cwd(const scratch_cwd&) = delete;
	scratch_cwd& operator=(const scratch_cwd&) = delete;

	const std::string& path() const { return path_; }
	// Writes a file relative to the scratch directory, making its parent directories.
	void write(const std::string& name, const std::string& content) const;
	// The file's content; empty when it cannot be read.
	std::string read(const std::string& name) const;
	bool exists(const std::string& name) const;
	void make_dir(const std::string& name) const;

private:
	std::string old_cwd_;
	std::string path_;
};

// A mono 16-bit 44100 Hz WAV file lasting the given number of milliseconds (a quiet square wave).
std::string wav_file(int milliseconds);

// Polls until the condition holds or the time runs out; true when it held.
bool wait_until(const std::function<bool()>& cond, int timeout_ms);

// Sets SDL_AUDIODRIVER to "dummy" so that sound tests never need a sound card.
void use_dummy_audio();

} // namespace services_test
