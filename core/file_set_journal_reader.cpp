// The journal read back and followed: the old files of a stopped commit put back, the new ones removed.
#include "core/file_set.hpp"

#include "core/file_set_internal.hpp"
#include "core/filesystem.hpp"
#include "core/platform.hpp"
#include "core/string_utils.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

using namespace file_set_internal;

namespace
{

// Reads a regular file of a reached folder whole, not through a link, never waiting on a FIFO or a
// device; false, with the reason, when it cannot.
bool read_regular_file_at(int dir, const std::string& name, std::string* text, std::string* why)
{
	const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		*why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
		return false;
	}
	struct stat info;
	bool ok = ::fstat(fd, &info) == 0;
	if (!ok || !S_ISREG(info.st_mode)) {
		*why = ok ? "it is not a regular file" : std::strerror(errno);
		::close(fd);
		return false;
	}
	char buf[65536];
	for (;;) {
		const ssize_t n = ::read(fd, buf, sizeof(buf));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			*why = std::strerror(errno);
			ok = false;
		}
		if (n <= 0) {
			break;
		}
		text->append(buf, std::size_t(n));
	}
	::close(fd);
	return ok;
}

// Empty, or a temporary of the path itself ("PATH.tmp-PID-N").
bool is_own_temporary(const std::string& name, const std::string& path)
{
	return name.empty() || (name.size() > path.size() && name.compare(0, path.size(), path) == 0 &&
	                        name.rfind(".tmp-") == path.size() && is_temporary_file_name(name));
}

// The journal's entries; false, with what makes it no journal of this program's commits in what, when it
// is empty or cut short, or a line is not three fields, names a path that may_name refuses or a temporary
// not of its own path.
bool read_journal(const std::string& text, const std::function<bool(const std::string&)>& may_name,
                  std::vector<journal_entry>* entries, std::string* what)
{
	// A commit's journal is on the disk whole before the commit replaces anything, and a commit of nothing
	// writes none: an empty journal, or one whose last line has no end, is no commit's, and following one
	// cut short could put back part of a set and keep the rest new.
	if (text.empty()) {
		*what = "it is empty";
		return false;
	}
	if (text.back() != '\n') {
		const std::string::size_type last = text.rfind('\n');
		*what = "its last line (\"" +
		        message_quote(last == std::string::npos ? text : text.substr(last + 1)) +
		        "\") has no end: it is cut short";
		return false;
	}
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		const std::string::size_type a = line.find('\t');
		const std::string::size_type b = a == std::string::npos ? a : line.find('\t', a + 1);
		const journal_entry e =
		    b == std::string::npos || line.find('\t', b + 1) != std::string::npos
		        ? journal_entry()
		        : journal_entry{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
		if (!journal_may_hold(e.path) || !may_name(e.path) || !is_own_temporary(e.temporary, e.path) ||
		    !is_own_temporary(e.keeping, e.path)) {
			*what = "it names what a compile does not write (\"" + file_name_quote(line) + "\")";
			return false;
		}
		entries->push_back(e);
	}
	return true;
}

} // namespace

namespace file_set_internal
{

const std::string journal_prefix = ".commit-";

bool entries_are_reached(const std::vector<journal_entry>& entries, folders_inside& folders,
                         std::string* path, std::string* reason)
{
	for (const journal_entry& e : entries) {
		*path = e.path;
		const reached_folder& dir = folders.get(folder_of(e.path));
		if (dir.fd < 0 && !dir.missing) {
			*reason = dir.why;
			return false;
		}
		for (const std::string* name : {&e.path, &e.temporary, &e.keeping}) {
			const mode_t kind = dir.fd < 0 || name->empty() ? 0 : kind_at(dir.fd, last_part(*name));
			if (kind != 0 && !S_ISREG(kind)) {
				*reason = *name + (S_ISLNK(kind) ? " is a symbolic link" : " is not a file");
				return false;
			}
		}
	}
	return true;
}

bool put_back(const std::vector<journal_entry>& entries, const std::string& told_as, folders_inside& folders)
{
	bool ok = true;
	for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
		const journal_entry& e = *it;
		const reached_folder& folder = folders.get(folder_of(e.path));
		if (folder.fd < 0) {
			// A folder that is not there holds nothing to put back.
			if (!folder.missing) {
				std::cerr << "ERROR: could not put back " << e.path << " (" << told_as << "): " << folder.why
				          << "\n";
				ok = false;
			}
			continue;
		}
		const int dir = folder.fd;
		const std::string name = last_part(e.path);
		if (!e.keeping.empty()) {
			// Kept: the old content goes back under its name (when it was not yet kept, the file is
			// still the old one and there is nothing to do).
			const std::string keeping = last_part(e.keeping);
			if (exists_at(dir, keeping)) {
				if (::renameat(dir, keeping.c_str(), dir, name.c_str()) != 0) {
					std::cerr << "ERROR: could not put back " << e.path << " (" << told_as
					          << "): " << std::strerror(errno) << "\n";
					ok = false;
				} else {
					// Renaming a link over the file it links to changes nothing: the keeping name stays.
					::unlinkat(dir, keeping.c_str(), 0);
				}
			}
		} else if (!e.temporary.empty() && ::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
			// New in that set (there was no such file before it): it goes.
			std::cerr << "ERROR: could not remove " << e.path << " (" << told_as
			          << "): " << std::strerror(errno) << "\n";
			ok = false;
		}
		if (!e.temporary.empty()) {
			::unlinkat(dir, last_part(e.temporary).c_str(), 0);
		}
	}
	return ok;
}

} // namespace file_set_internal

bool has_journal(const std::string& journal_dir)
{
	DIR* d = opendir(platform::native_path(journal_dir).c_str());
	if (d == nullptr) {
		return false;
	}
	bool found = false;
	while (const dirent* e = readdir(d)) {
		const std::string name = e->d_name;
		found = found || (name.compare(0, journal_prefix.size(), journal_prefix) == 0 &&
		                  !is_temporary_file_name(name));
	}
	closedir(d);
	return found;
}

bool recover_interrupted_commits(const std::string& journal_dir,
                                 const std::function<bool(const std::string&)>& may_name)
{
	const std::string native_dir = platform::native_path(journal_dir);
	DIR* d = opendir(native_dir.c_str());
	if (d == nullptr) {
		return true;
	}
	closedir(d);
	const commit_lock lock(journal_dir, "the compiled data");
	if (!lock.held()) {
		// Without the lock a journal may be a commit going on: it is left alone.
		if (has_journal(journal_dir)) {
			std::cerr << "ERROR: could not lock the compiled data to put back a stopped compile: "
			          << lock.why() << "\n";
			return false;
		}
		return true;
	}
	// Holding the lock, no commit is under way here: every journal is one whose writer was stopped.
	folders_inside folders;
	const reached_folder& folder = folders.get(native_dir);
	d = folder.fd < 0 ? nullptr : fdopendir(::dup(folder.fd));
	if (d == nullptr) {
		return true;
	}
	std::vector<std::string> journals;
	std::vector<std::string> journal_temporaries;
	while (const dirent* e = readdir(d)) {
		const std::string name = e->d_name;
		if (name.compare(0, journal_prefix.size(), journal_prefix) != 0) {
			continue;
		}
		(is_temporary_file_name(name) ? journal_temporaries : journals).push_back(name);
	}
	closedir(d);
	std::sort(journals.begin(), journals.end());
	bool ok = true;
	for (const std::string& name : journals) {
		const std::string path = join_path(journal_dir, name);
		std::vector<journal_entry> entries;
		std::string text, why, bad;
		if (!read_regular_file_at(folder.fd, name, &text, &why)) {
			// Not an empty journal: what it names may be half replaced.
			std::cerr << "ERROR: " << file_name_quote(path) << " could not be read (" << why
			          << "): it is kept, and what it names is not put back\n";
			ok = false;
			continue;
		}
		if (!read_journal(text, may_name, &entries, &bad)) {
			std::cerr << "ERROR: " << file_name_quote(path)
			          << " is not a journal of this program's compiles: " << bad
			          << "; it is left as it is and nothing it names is touched\n";
			ok = false;
			continue;
		}
		std::string named;
		if (!entries_are_reached(entries, folders, &named, &why)) {
			std::cerr << "ERROR: " << file_name_quote(path)
			          << " is not a journal of this program's compiles: it names " << named << ", and " << why
			          << "; it is left as it is and nothing it names is touched\n";
			ok = false;
			continue;
		}
		bool put = put_back(entries, "left half-written by a compile that was stopped", folders);
		// What was put back is on the disk before the journal goes, and the journal's removal before the
		// game reads the data: a power cut meanwhile leaves the journal to put back again.
		std::string unsynced;
		if (const int err = put ? folders.sync_all(&unsynced) : 0) {
			std::cerr << "ERROR: could not put back " << unsynced << " (left half-written by a compile that "
			          << "was stopped): " << std::strerror(err) << "\n";
			put = false;
		}
		if (put && (::unlinkat(folder.fd, name.c_str(), 0) != 0 || ::fsync(folder.fd) != 0)) {
			std::cerr << "ERROR: could not remove " << file_name_quote(path) << ": " << std::strerror(errno)
			          << "\n";
			ok = false;
		}
		ok = ok && put;
	}
	for (const std::string& name : journal_temporaries) {
		::unlinkat(folder.fd, name.c_str(), 0);
	}
	return ok;
}
