// Scratch working directories and generated WAV files for the game-services tests.
#include "tests/game/support/services_test_support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace services_test {

scratch_cwd::scratch_cwd()
{
	std::vector<char> cwd(4096);
	if (getcwd(cwd.data(), cwd.size()) == nullptr) {
		throw std::runtime_error("getcwd failed");
	}
	old_cwd_ = cwd.data();
	char pattern[] = "/tmp/quillby-services-XXXXXX";
	if (mkdtemp(pattern) == nullptr) {
		throw std::runtime_error("mkdtemp failed");
	}
	path_ = pattern;
	if (chdir(path_.c_str()) != 0) {
		throw std::runtime_error("chdir failed");
	}
}

scratch_cwd::~scratch_cwd()
{
	if (chdir(old_cwd_.c_str()) != 0) {
		ADD_FAILURE() << "could not return to " << old_cwd_;
	}
	std::error_code ec;
	std::filesystem::remove_all(path_, ec);
}

void scratch_cwd::write(const std::string& name, const std::string& content) const
{
	const std::filesystem::path p = std::filesystem::path(path_) / name;
	std::filesystem::create_directories(p.parent_path());
	std::ofstream out(p, std::ios::binary);
	out << content;
	if (!out) {
		throw std::runtime_error("could not write " + p.string());
	}
}

std::string scratch_cwd::read(const std::string& name) const
{
	std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

bool scratch_cwd::exists(const std::string& name) const
{
	return std::filesystem::exists(std::filesystem::path(path_) / name);
}

void scratch_cwd::make_dir(const std::string& name) const
{
	std::filesystem::create_directories(std::filesystem::path(path_) / name);
}

namespace {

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
	const std::uint32_t samples = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
	const std::uint32_t data_bytes = samples * 2;
	std::string s = "RIFF";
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
		put_u16(s, static_cast<std::uint16_t>((n / 50) % 2 ? 1000 : -1000));
	}
	return s;
}

bool wait_until(const std::function<bool()>& cond, int timeout_ms)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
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
