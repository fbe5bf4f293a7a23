// Helpers for the game-services tests: a scratch working directory and generated WAV files.
#pragma once

#include <functional>
#include <string>

#include "tests/core/support/scratch_cwd.hpp"

namespace services_test {

// A scratch working directory for one test (see the shared helper).
class scratch_cwd : public test_support::scratch_cwd {
public:
	scratch_cwd() : test_support::scratch_cwd("quillby-services-") {}
};

// A mono 16-bit 44100 Hz WAV file lasting the given number of milliseconds (a quiet square wave).
std::string wav_file(int milliseconds);

// Polls until the condition holds or the time runs out; true when it held.
bool wait_until(const std::function<bool()>& cond, int timeout_ms);

// Sets SDL_AUDIODRIVER to "dummy" so that sound tests never need a sound card.
void use_dummy_audio();

} // namespace services_test
