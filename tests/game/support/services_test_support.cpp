// Generated WAV files, polling and the dummy audio driver for the game-services tests.
#include "tests/game/support/services_test_support.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace services_test {

namespace {

// Writes WAV bytes in little-endian order whatever the machine, and offers a polling wait and the
// audio driver setting.
void put_u32(std::string& s, std::uint32_t v)
{
	for (int n = 0; n != 4; ++n) {
		s.push_back(static_cast<char>((v >> (8 * n)) & 0xff));
	}
}

void put_u16(std::string& s, std::uint16_t v)
{
	s.push_back(static_cast<char>(v & 0xff));
	s.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::string wav_file(int milliseconds)
{
	const std::uint32_t rate = 44100;
	// Multiplied in 32 bits before dividing, which holds up to 97391 ms; 40 ms gives 1764 samples
	// and 3528 data bytes.
	const std::uint32_t samples = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
	const std::uint32_t data_bytes = samples * 2;
	std::string s = "RIFF";
	// The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
	// for the data header make 36.
	put_u32(s, 36 + data_bytes);
	s += "WAVEfmt ";
	put_u32(s, 16);
	put_u16(s, 1); // PCM
	put_u16(s, 1); // mono
	put_u32(s, rate);
	put_u32(s, rate * 2);
	put_u16(s, 2);
	put_u16(s, 16);
	s += "data";
	put_u32(s, data_bytes);
	for (std::uint32_t n = 0; n != samples; ++n) {
		// The sign flips every 50 samples, starting at -1000.
		put_u16(s, static_cast<std::uint16_t>((n / 50) % 2 ? 1000 : -1000));
	}
	return s;
}

bool wait_until(const std::function<bool()>& cond, int timeout_ms)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
	// The condition is tried before the clock, so one that already holds succeeds even with a
	// timeout of 0.
	while (!cond()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

void use_dummy_audio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

} // namespace services_test
