// Scratch directories for tests, made with mkdtemp and removed recursively.
#include "tests/core/support/temp_dir.hpp"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {
// Makes a uniquely named directory under /tmp, writes files into it on request, and deletes the
// whole tree when the object is destroyed.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
} // namespace

temp_dir::temp_dir()
{
	std::string pattern = "/tmp/quillby-test-XXXXXX";
	std::vector<char> buf(pattern.begin(), pattern.end());
	buf.push_back('\0');
	if (mkdtemp(buf.data()) == nullptr) {
		throw std::runtime_error("mkdtemp failed");
	}
	path_ = buf.data();
}

// FTW_DEPTH visits a directory after its contents, so it is empty when remove reaches it; FTW_PHYS
// keeps the walk from following symbolic links out of the tree.
temp_dir::~temp_dir() { nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

std::string temp_dir::file(const std::string& name) const { return path_ + "/" + name; }

void temp_dir::write(const std::string& name, const std::string& content) const
{
	// For a/b/c.txt this makes a, then a/b. The result of mkdir is ignored, since the directory
	// may already exist.
	for (std::string::size_type slash = name.find('/'); slash != std::string::npos;
	     slash = name.find('/', slash + 1)) {
		::mkdir(file(name.substr(0, slash)).c_str(), 0700);
	}
	std::ofstream out(file(name).c_str(), std::ios::binary);
	out << content;
	if (!out) {
		throw std::runtime_error("cannot write " + file(name));
	}
}

} // namespace test_support
