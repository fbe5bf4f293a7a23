// File and directory helpers over the C library, with atomic file writes.
#include "core/filesystem.hpp"

#include "core/platform.hpp"
#include "core/string_utils.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace
{

const mode_t directory_mode = 0770;

bool directory_opens(const std::string& dir)
{
	DIR* d = opendir(platform::native_path(dir).c_str());
	if (d == nullptr) {
		return false;
	}
	closedir(d);
	return true;
}

bool make_directory(const std::string& dir)
{
	return mkdir(platform::native_path(dir).c_str(), directory_mode) == 0;
}

bool write_all(int fd, const std::string& data)
{
	const char* p = data.data();
	std::string::size_type left = data.size();
	while (left > 0) {
		const ssize_t n = ::write(fd, p, left);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			return false;
		}
		p += n;
		left -= static_cast<std::string::size_type>(n);
	}
	return true;
}

void report_write_failure(const std::string& fname, const std::string& reason, std::string* why)
{
	std::cerr << "ERROR: could not write file: " << fname << ": " << reason << "\n";
	if (why != nullptr) {
		*why = reason;
	}
}

// The writer's process id in a temporary file's name ("NAME.tmp-PID-N" or "NAME.tmp-PID"), or 0.
pid_t writer_of_temporary(const std::string& name)
{
	static const std::string mark = ".tmp-";
	const std::string::size_type at = name.rfind(mark);
	long pid = 0;
	for (std::string::size_type i = at + mark.size(); i < name.size() && name[i] != '-'; ++i) {
		pid = pid * 10 + (name[i] - '0');
		if (pid > 1L << 30) {
			return 0;
		}
	}
	return static_cast<pid_t>(pid);
}

// What a file that is no regular file is, as a message names it.
const char* kind_of_file(mode_t mode)
{
	if (S_ISDIR(mode)) {
		return "a folder";
	}
	if (S_ISFIFO(mode)) {
		return "a FIFO";
	}
	if (S_ISCHR(mode) || S_ISBLK(mode)) {
		return "a device";
	}
	return S_ISSOCK(mode) ? "a socket" : "no file";
}

} // namespace

bool writer_process_is_gone(long pid)
{
	// A process that is gone answers ESRCH; one of another user's answers EPERM and is alive.
	return pid > 0 && pid != getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string write_temporary_file(const std::string& native, const std::string& data, std::string* reason)
{
	refuse_writes_past_size_limit();
	// A writer that is gone may have left a file of the same name (its number, in another process
	// namespace or before a reboot, is this one's): the next name is taken, never that file.
	std::string temp = temporary_file_name(native);
	int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
	for (int tries = 0; fd < 0 && errno == EEXIST && tries < 1000; ++tries) {
		temp = temporary_file_name(native);
		fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
	}
	if (fd < 0) {
		*reason = std::strerror(errno);
		return std::string();
	}
	// The data and the size are on the disk before the caller renames the file in: a rename can reach
	// the disk first, and a power cut would then leave the name with no bytes, or a first save empty.
	bool ok = write_all(fd, data) && ::fsync(fd) == 0;
	const int write_errno = errno;
	const bool closed = ::close(fd) == 0;
	if (!ok || !closed) {
		*reason = std::strerror(ok ? errno : write_errno);
		::unlink(temp.c_str());
		return std::string();
	}
	return temp;
}

bool sync_folder_of(const std::string& native, std::string* reason)
{
	const std::string::size_type slash = native.rfind('/');
	const std::string dir = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
	const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0 || ::fsync(fd) != 0) {
		*reason = std::strerror(errno);
		if (fd >= 0) {
			::close(fd);
		}
		return false;
	}
	::close(fd);
	return true;
}

bool replace_file(const std::string& native, const std::string& data, std::string* reason)
{
	const std::string temp = write_temporary_file(native, data, reason);
	if (temp.empty()) {
		return false;
	}
	if (::rename(temp.c_str(), native.c_str()) != 0) {
		*reason = std::strerror(errno);
		::unlink(temp.c_str());
		return false;
	}
	// Only the folder's sync puts the new name on the disk: until then a power cut may bring back the old
	// file, or no file at all for a new one.
	if (!sync_folder_of(native, reason)) {
		return false;
	}
	remove_stale_temporaries(native);
	return true;
}

void refuse_writes_past_size_limit()
{
	// Set on every call, not once: a caller (a test) may have put the default back since.
	std::signal(SIGXFSZ, SIG_IGN);
}

// A name next to the target that no other writer in this or another process
// picks at the same time.
std::string temporary_file_name(const std::string& native)
{
	static std::atomic<unsigned long> counter(0);
	std::ostringstream s;
	s << native << ".tmp-" << getpid() << "-" << counter++;
	return s.str();
}

void remove_stale_temporaries(const std::string& native)
{
	const std::string::size_type slash = native.rfind('/');
	const std::string dir = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
	const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
	DIR* d = opendir(dir.c_str());
	if (d == nullptr) {
		return;
	}
	const std::string prefix = base + ".tmp-";
	std::vector<std::string> stale;
	while (const dirent* e = readdir(d)) {
		const std::string name = e->d_name;
		if (name.compare(0, prefix.size(), prefix) != 0 || !is_temporary_file_name(name)) {
			continue;
		}
		if (writer_process_is_gone(writer_of_temporary(name))) {
			stale.push_back(name);
		}
	}
	closedir(d);
	for (const std::string& name : stale) {
		::unlink((slash == std::string::npos ? name : dir + name).c_str());
	}
}

std::string find_file(const std::string& fname)
{
	return fname;
}

std::string read_file(const std::string& fname)
{
	const std::string native = platform::native_path(find_file(fname));
	// Data comes from regular files only: a link to /dev/zero would be read until memory ran out, and a
	// FIFO would hold the program until something wrote to it (hence the open that does not wait, and
	// the look before the open, so that no device is opened at all). A link to a regular file reads as
	// the file.
	struct stat info;
	if (::stat(native.c_str(), &info) != 0) {
		return std::string();
	}
	int fd = -1;
	if (S_ISREG(info.st_mode)) {
		fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		// Looked at again once open: the name may stand for another file by now.
		if (fd < 0 || ::fstat(fd, &info) != 0) {
			if (fd >= 0) {
				::close(fd);
			}
			return std::string();
		}
	}
	if (!S_ISREG(info.st_mode)) {
		std::cerr << "ERROR: could not read file: " << file_name_quote(fname) << ": it is "
		          << kind_of_file(info.st_mode) << ", not a regular file\n";
		if (fd >= 0) {
			::close(fd);
		}
		return std::string();
	}
	std::string content;
	char buf[65536];
	bool failed = false;
	try {
		for (;;) {
			const ssize_t n = ::read(fd, buf, sizeof(buf));
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n <= 0) {
				failed = n < 0;
				break;
			}
			content.append(buf, static_cast<std::size_t>(n));
		}
	} catch (...) {
		// Memory ran out: the caller tells it with the file's name.
		::close(fd);
		throw;
	}
	::close(fd);
	return failed ? std::string() : content;
}

bool write_file(const std::string& fname, const std::string& data, std::string* why)
{
	std::string reason;
	if (!replace_file(platform::native_path(fname), data, &reason)) {
		report_write_failure(fname, reason, why);
		return false;
	}
	return true;
}

bool is_temporary_file_name(const std::string& name)
{
	static const std::string mark = ".tmp-";
	const std::string::size_type at = name.rfind(mark);
	if (at == std::string::npos || at == 0) {
		return false;
	}
	// Digits, and at most one "-" between two runs of them.
	std::string::size_type i = at + mark.size();
	bool dash = false;
	bool digit = false;
	for (; i < name.size(); ++i) {
		const char c = name[i];
		if (c >= '0' && c <= '9') {
			digit = true;
		} else if (c == '-' && digit && !dash) {
			dash = true;
			digit = false;
		} else {
			return false;
		}
	}
	return digit;
}

bool do_file_exists(const std::string& fname)
{
	const std::string native = platform::native_path(fname);
	struct stat info;
	if (::stat(native.c_str(), &info) != 0) {
		return false;
	}
	// Something else than a regular file is not opened to find out (a FIFO would hold the program
	// until something wrote to it): it is there, and the reader tells what it is and refuses it.
	if (!S_ISREG(info.st_mode)) {
		return true;
	}
	const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	::close(fd);
	return true;
}

bool file_exists(const std::string& fname)
{
	return do_file_exists(find_file(fname));
}

std::string get_dir(const std::string& dir)
{
	if (directory_opens(dir)) {
		return dir;
	}
	if (!make_directory(dir)) {
		std::cerr << "could not open or create directory: " << dir << "\n";
		return std::string();
	}
	// The new folder's name is on the disk before a file written into it is said to be: a first save
	// would otherwise be lost with its folder in a power cut.
	std::string native = platform::native_path(dir);
	while (native.size() > 1 && native.back() == '/') {
		native.pop_back();
	}
	std::string reason;
	sync_folder_of(native, &reason);
	return directory_opens(dir) ? dir : std::string();
}

void get_files_in_dir(const std::string& dir, std::vector<std::string>* files, std::vector<std::string>* dirs,
                      bool names_only)
{
	DIR* d = opendir(platform::native_path(dir).c_str());
	if (d == nullptr) {
		return;
	}

	const bool needs_slash = !dir.empty() && dir.back() != '/' && dir.back() != ':';
	while (const dirent* entry = readdir(d)) {
		const std::string name = entry->d_name;
		if (name.empty() || name[0] == '.') {
			continue;
		}
		const std::string path = needs_slash ? dir + "/" + name : dir + name;
		struct stat info;
		if (stat(platform::native_path(path).c_str(), &info) != 0) {
			continue;
		}
		std::vector<std::string>* list = nullptr;
		if (S_ISREG(info.st_mode)) {
			list = files;
		} else if (S_ISDIR(info.st_mode)) {
			list = dirs;
		}
		if (list != nullptr) {
			list->push_back(names_only ? name : path);
		}
	}
	closedir(d);

	if (files != nullptr) {
		std::sort(files->begin(), files->end());
	}
	if (dirs != nullptr) {
		std::sort(dirs->begin(), dirs->end());
	}
}

namespace
{

// The directory and a name in it with one separator between them, also when the directory is
// given with a separator at its end ("data/objects/"): the joined paths appear in messages.
std::string path_in_dir(const std::string& dir, const std::string& name)
{
	return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

namespace
{

// Why a name that is there cannot be reached, given the error of the look through it: a link says where
// it leads ("it is a symbolic link to /mnt/disk/level, which cannot be reached (No such file or
// directory)"), so that a disk not mounted or a link to itself is seen for what it is.
std::string why_unreached(const std::string& native, int error)
{
	struct stat info;
	if (::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
		std::vector<char> target(std::size_t(std::min<off_t>(info.st_size, 4096)) + 1);
		const ssize_t n = ::readlink(native.c_str(), target.data(), target.size() - 1);
		return "it is a symbolic link" +
		       (n > 0 ? " to " + message_quote(std::string(target.data(), std::size_t(n))) : std::string()) +
		       ", which cannot be reached (" + std::strerror(error) + ")";
	}
	return std::strerror(error);
}

} // namespace

bool sources_in_dir_can_be_read(const std::string& dir, bool below)
{
	// Bounds the depth of the walk (and any loop through links), as the walk of the names does.
	if (dir.size() > 1024) {
		return true;
	}
	const std::string native_dir = platform::native_path(dir);
	DIR* d = opendir(native_dir.c_str());
	if (d == nullptr) {
		// Not read as empty: every compiled file of its sources would go as one whose source is gone.
		std::cerr << "ERROR: could not read the folder " << message_quote(dir) << ": "
		          << why_unreached(native_dir.back() == '/' ? native_dir.substr(0, native_dir.size() - 1)
		                                                    : native_dir,
		                           errno)
		          << "\n";
		return false;
	}
	std::vector<std::string> names;
	while (const dirent* entry = readdir(d)) {
		const std::string name = entry->d_name;
		if (!name.empty() && name[0] != '.' && !is_temporary_file_name(name)) {
			names.push_back(name);
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	bool all = true;
	for (const std::string& name : names) {
		const std::string path = path_in_dir(dir, name);
		const std::string native = platform::native_path(path);
		struct stat info;
		if (::stat(native.c_str(), &info) != 0) {
			const int error = errno;
			// Only a name that is no longer there at all (removed since the listing) is gone.
			if (::lstat(native.c_str(), &info) != 0 && errno == ENOENT) {
				continue;
			}
			std::cerr << "ERROR: could not read file: " << message_quote(path) << ": "
			          << why_unreached(native, error) << "\n";
			all = false;
			continue;
		}
		if (S_ISREG(info.st_mode)) {
			continue;
		}
		if (S_ISDIR(info.st_mode)) {
			all = (!below || sources_in_dir_can_be_read(path, below)) && all;
			continue;
		}
		std::cerr << "ERROR: could not read file: " << file_name_quote(path) << ": it is "
		          << kind_of_file(info.st_mode) << ", not a regular file\n";
		all = false;
	}
	return all;
}

void get_unique_filenames_under_dir(const std::string& dir, std::map<std::string, std::string>* file_map)
{
	// Bounds the depth of the walk (and any loop through links).
	if (dir.size() > 1024) {
		return;
	}
	std::vector<std::string> files;
	std::vector<std::string> dirs;
	get_files_in_dir(dir, &files, &dirs, true);
	for (const std::string& file : files) {
		(*file_map)[file] = path_in_dir(dir, file);
	}
	for (const std::string& sub : dirs) {
		get_unique_filenames_under_dir(path_in_dir(dir, sub), file_map);
	}
}

std::string get_user_data_dir()
{
	const std::string dir = "PROGDIR:.moonhollow";
	if (directory_opens(dir)) {
		return dir;
	}
	const bool made = make_directory(dir);
	make_directory(dir + "/editor");
	make_directory(dir + "/saves");
	if (!made) {
		std::cerr << "could not open or create directory: " << dir << "\n";
		return std::string();
	}
	return directory_opens(dir) ? dir : std::string();
}

std::string get_saves_dir()
{
	// Without a user directory the path would be "/saves" at the file system's root.
	const std::string user_dir = get_user_data_dir();
	if (user_dir.empty()) {
		return std::string();
	}
	return get_dir(user_dir + "/saves");
}

out_of_memory_reading::out_of_memory_reading(const std::string& path) : out_of_memory("reading " + path) {}
