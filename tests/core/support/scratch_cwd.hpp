// A scratch directory that is the working directory for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// Makes a fresh directory /tmp/<prefix>XXXXXX the working directory for its
// lifetime; the old working directory comes back and the scratch one is
// removed after. Header-only, so that the tests of every folder can use it.
class scratch_cwd {
public:
	explicit scratch_cwd(const std::string& prefix = "quillby-test-")
	{
		std::vector<char> cwd(4096);
		if (getcwd(cwd.data(), cwd.size()) == nullptr) {
			throw std::runtime_error("getcwd failed");
		}
		old_cwd_ = cwd.data();
		const std::string pattern = "/tmp/" + prefix + "XXXXXX";
		std::vector<char> buf(pattern.begin(), pattern.end());
		buf.push_back('\0');
		if (mkdtemp(buf.data()) == nullptr) {
			throw std::runtime_error("mkdtemp failed");
		}
		path_ = buf.data();
		if (chdir(path_.c_str()) != 0) {
			throw std::runtime_error("chdir failed");
		}
	}
	~scratch_cwd()
	{
		if (chdir(old_cwd_.c_str()) != 0) {
			ADD_FAILURE() << "could not return to " << old_cwd_;
		}
		std::error_code ec;
		std::filesystem::remove_all(path_, ec);
	}
	scratch_cwd(const scratch_cwd&) = delete;
	scratch_cwd& operator=(const scratch_cwd&) = delete;

	const std::string& path() const { return path_; }

	// Writes a file relative to the scratch directory, making its parent directories.
	void write(const std::string& name, const std::string& content) const
	{
		const std::filesystem::path p = std::filesystem::path(path_) / name;
		std::filesystem::create_directories(p.parent_path());
		std::ofstream out(p, std::ios::binary);
		out << content;
		if (!out) {
			throw std::runtime_error("could not write " + p.string());
		}
	}
	// The file's content; empty when it cannot be read.
	std::string read(const std::string& name) const
	{
		std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
		std::ostringstream s;
		s << in.rdbuf();
		return s.str();
	}
	bool exists(const std::string& name) const { return std::filesystem::exists(std::filesystem::path(path_) / name); }
	void make_dir(const std::string& name) const
	{
		std::filesystem::create_directories(std::filesystem::path(path_) / name);
	}

private:
	std::string old_cwd_;
	std::string path_;
};

} // namespace test_support
