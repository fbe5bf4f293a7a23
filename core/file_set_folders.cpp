// The folder walk: each folder reached below the game folder part by part, never through a link.
#include "core/file_set.hpp"

#include "core/file_set_internal.hpp"
#include "core/platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

using namespace file_set_internal;

namespace file_set_internal
{

// Walks a path to an open folder descriptor, so that later calls need only a last part relative to
// it. reach_folder does the walk and sorts a failure into link, missing or a reason alone.
// kind_inside and outputs_are_inside ask through folders_inside, which keeps each result and
// closes its descriptor.
std::string join_path(const std::string& dir, const std::string& name)
{
	return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string folder_of(const std::string& path)
{
	const std::string::size_type slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string last_part(const std::string& path)
{
	// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
	return path.substr(path.rfind('/') + 1);
}

mode_t kind_at(int dir, const std::string& name)
{
	struct stat info;
	return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_mode : 0;
}

bool exists_at(int dir, const std::string& name)
{
	return kind_at(dir, name) != 0;
}

reached_folder reach_folder(const std::string& dir)
{
	reached_folder out;
	if (dir.empty()) {
		out.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		out.why = std::strerror(errno);
		return out;
	}
	if (!is_plain_relative_path(dir)) {
		out.why = dir + ": not a folder inside the game folder";
		return out;
	}
	int fd = AT_FDCWD;
	std::string::size_type start = 0;
	// For "data/compiled" (13 characters) start goes 0, 5, 14, and 14 ends the loop.
	while (start <= dir.size()) {
		const std::string::size_type end = std::min(dir.find('/', start), dir.size());
		const std::string part = dir.substr(start, end - start);
		const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		// Saved at once, as kind_at and close below may change errno.
		const int open_error = errno;
		if (next < 0) {
			// Asked while the parent fd is still open; the open's error alone does not tell a link
			// from a plain file.
			out.link = S_ISLNK(kind_at(fd, part));
			out.missing = open_error == ENOENT;
			out.why = dir.substr(0, end) +
			          (out.link ? " is a symbolic link" : ": " + std::string(std::strerror(open_error)));
		}
		// AT_FDCWD is a marker for the working directory, not a descriptor to close.
		if (fd != AT_FDCWD) {
			::close(fd);
		}
		if (next < 0) {
			return out;
		}
		fd = next;
		start = end + 1;
	}
	out.fd = fd;
	return out;
}

mode_t kind_inside(const std::string& path)
{
	folders_inside folders;
	const reached_folder& dir = folders.get(folder_of(path));
	// A folder behind a link counts as a link itself, so callers do not take the path for absent.
	return dir.fd >= 0 ? kind_at(dir.fd, last_part(path)) : dir.link ? S_IFLNK : 0;
}

} // namespace file_set_internal

bool outputs_are_inside(const std::string& journal_dir, const std::vector<file_set::output_folder>& outputs)
{
	std::vector<std::string> dirs = {journal_dir};
	for (const file_set::output_folder& f : outputs) {
		dirs.push_back(f.dir);
	}
	folders_inside folders;
	for (const std::string& dir : dirs) {
		const reached_folder& folder = folders.get(platform::native_path(dir));
		if (folder.link) {
			std::cerr << "ERROR: " << folder.why
			          << ": a compile writes nothing through a link in the game folder (to keep the compiled "
			             "data on another disk, link or mount the whole game folder instead)\n";
			return false;
		}
		// A missing folder passes, since a compile may still make it.
		if (folder.fd < 0 && !folder.missing) {
			std::cerr << "ERROR: could not open the folder " << folder.why << "\n";
			return false;
		}
	}
	return true;
}
