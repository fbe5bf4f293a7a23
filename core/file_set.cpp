// Sets of files replaced together through a journal, and the putting back of a set a killed writer left.
#include "core/file_set.hpp"

#include "core/filesystem.hpp"
#include "core/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace
{

const std::string journal_prefix = ".commit-";

std::function<void(int)>& step_hook()
{
	static std::function<void(int)>* const hook = new std::function<void(int)>;
	return *hook;
}

bool& links_refused()
{
	static bool refused = false;
	return refused;
}

void step(int& n)
{
	++n;
	if (step_hook()) {
		step_hook()(n);
	}
}

bool exists(const std::string& native)
{
	struct stat info;
	return ::lstat(native.c_str(), &info) == 0;
}

// Whether a link of the file failed only because the file system makes none (not because the name
// is a folder, say): the old file is then kept by a rename.
bool file_system_has_no_links(const std::string& native, int link_error)
{
	struct stat info;
	return ::lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
	       (link_error == EPERM || link_error == EMLINK || link_error == ENOTSUP ||
	        link_error == EOPNOTSUPP || link_error == ENOSYS);
}

std::string join_path(const std::string& dir, const std::string& name)
{
	return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The journal's lines: path, temporary and keeping name, separated by tabs (names hold neither).
std::string journal_text(const std::vector<std::string>& fields)
{
	std::string text;
	for (std::size_t i = 0; i < fields.size(); i += 3) {
		text += fields[i] + "\t" + fields[i + 1] + "\t" + fields[i + 2] + "\n";
	}
	return text;
}

struct journal_entry {
	std::string path, temporary, keeping;
};

// A relative path of named parts only: nothing reaches above or outside the folder it starts in.
bool is_plain_relative_path(const std::string& path)
{
	if (path.empty() || path[0] == '/') {
		return false;
	}
	// No file's name holds a control byte; a NUL would cut the name the system is given, so that a
	// name below a folder stood for the folder itself.
	for (const char c : path) {
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
			return false;
		}
	}
	std::string::size_type start = 0;
	while (start <= path.size()) {
		const std::string::size_type end = std::min(path.find('/', start), path.size());
		const std::string part = path.substr(start, end - start);
		if (part.empty() || part == "." || part == "..") {
			return false;
		}
		start = end + 1;
	}
	return true;
}

// Empty, or a temporary of the path itself ("PATH.tmp-PID-N").
bool is_own_temporary(const std::string& name, const std::string& path)
{
	return name.empty() || (name.size() > path.size() && name.compare(0, path.size(), path) == 0 &&
	                        name.rfind(".tmp-") == path.size() && is_temporary_file_name(name));
}

// The journal's entries; false, with the line that is not one of this program's commits in bad, when
// a line is not three fields, names a path that may_name refuses or a temporary not of its own path.
bool read_journal(const std::string& text, const std::function<bool(const std::string&)>& may_name,
                  std::vector<journal_entry>* entries, std::string* bad)
{
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		const std::string::size_type a = line.find('\t');
		const std::string::size_type b = a == std::string::npos ? a : line.find('\t', a + 1);
		const journal_entry e =
		    b == std::string::npos || line.find('\t', b + 1) != std::string::npos
		        ? journal_entry()
		        : journal_entry{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
		if (!is_plain_relative_path(e.path) || !may_name(e.path) || !is_own_temporary(e.temporary, e.path) ||
		    !is_own_temporary(e.keeping, e.path)) {
			*bad = line;
			return false;
		}
		entries->push_back(e);
	}
	return true;
}

// Puts the old files back and removes the new ones, last change first. The entries' names are native.
bool put_back(const std::vector<journal_entry>& entries, const std::string& told_as)
{
	bool ok = true;
	for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
		const journal_entry& e = *it;
		if (!e.keeping.empty()) {
			// Kept: the old content goes back under its name (when it was not yet kept, the file is
			// still the old one and there is nothing to do).
			if (exists(e.keeping)) {
				if (::rename(e.keeping.c_str(), e.path.c_str()) != 0) {
					std::cerr << "ERROR: could not put back " << e.path << " (" << told_as
					          << "): " << std::strerror(errno) << "\n";
					ok = false;
				} else {
					// Renaming a link over the file it links to changes nothing: the keeping name stays.
					::unlink(e.keeping.c_str());
				}
			}
		} else if (!e.temporary.empty() && ::unlink(e.path.c_str()) != 0 && errno != ENOENT) {
			// New in that set (there was no such file before it): it goes.
			std::cerr << "ERROR: could not remove " << e.path << " (" << told_as
			          << "): " << std::strerror(errno) << "\n";
			ok = false;
		}
		if (!e.temporary.empty()) {
			::unlink(e.temporary.c_str());
		}
	}
	return ok;
}

// The lock files of the folders this process holds, and how many holders each has here: flock
// conflicts between two opens of one file even in one process, so a process opens each once.
struct held_lock {
	int fd = -1;
	int holders = 0;
};

std::map<std::string, held_lock>& held_locks()
{
	static std::map<std::string, held_lock>* const locks = new std::map<std::string, held_lock>;
	return *locks;
}

const char* const commit_lock_name = ".lock";
const char* const playing_lock_name = ".playing";

// Opens (making it when missing) the lock file in dir; -1, with the reason, when it cannot.
int open_lock_file(const std::string& dir, const char* name, std::string* why)
{
	std::error_code ec;
	std::filesystem::create_directories(platform::native_path(dir), ec);
	const std::string path = platform::native_path(join_path(dir, name));
	int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
	if (fd < 0) {
		// A folder one may read but not write still has a lock to wait on.
		fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	}
	if (fd < 0) {
		*why = join_path(dir, name) + ": " + std::strerror(errno);
	}
	return fd;
}

int flock_retrying(int fd, int operation)
{
	int r;
	do {
		r = ::flock(fd, operation);
	} while (r != 0 && errno == EINTR);
	return r;
}

} // namespace

file_set::file_set(const std::string& journal_dir) : journal_dir_(journal_dir) {}

file_set::~file_set()
{
	abandon();
}

bool file_set::stage(const std::string& path, const std::string& data, std::string* why)
{
	const std::string native = platform::native_path(path);
	std::string reason;
	std::string temporary;
	if (native.find_first_of("\t\n") != std::string::npos) {
		reason = "a tab or a line break in its name";
	} else {
		temporary = write_temporary_file(native, data, &reason);
	}
	if (temporary.empty()) {
		std::cerr << "ERROR: could not write file: " << path << ": " << reason << "\n";
		if (why != nullptr) {
			*why = reason;
		}
		return false;
	}
	for (entry& e : entries_) {
		if (e.path == native) {
			if (!e.temporary.empty()) {
				::unlink(e.temporary.c_str());
			}
			e.temporary = temporary;
			return true;
		}
	}
	entries_.push_back({native, temporary, std::string()});
	return true;
}

void file_set::remove_with_commit(const std::string& path)
{
	const std::string native = platform::native_path(path);
	if (!staged(path) && exists(native)) {
		entries_.push_back({native, std::string(), std::string()});
	}
}

bool file_set::staged(const std::string& path) const
{
	const std::string native = platform::native_path(path);
	for (const entry& e : entries_) {
		if (e.path == native) {
			return true;
		}
	}
	return false;
}

void file_set::abandon()
{
	for (const entry& e : entries_) {
		if (!e.temporary.empty()) {
			::unlink(e.temporary.c_str());
		}
	}
	entries_.clear();
}

bool file_set::commit()
{
	int steps = 0;
	const commit_lock lock(journal_dir_, "the commit");
	if (!lock.held()) {
		std::cerr << "ERROR: could not lock the compiled data: " << lock.why() << "\n";
		abandon();
		return false;
	}
	std::vector<std::string> fields;
	for (entry& e : entries_) {
		e.keeping.clear();
		if (exists(e.path)) {
			// A name no file has: what a stopped writer left under the same name is never taken for
			// the old file when this commit is put back.
			do {
				e.keeping = temporary_file_name(e.path);
			} while (exists(e.keeping));
		}
		fields.insert(fields.end(), {e.path, e.temporary, e.keeping});
	}
	const std::string journal = join_path(journal_dir_, journal_prefix + std::to_string(getpid()));
	step(steps);
	std::string why;
	if (!write_file(journal, journal_text(fields), &why)) {
		abandon();
		return false;
	}
	const std::string native_journal = platform::native_path(journal);
	std::vector<journal_entry> done;
	const auto fail = [&](const std::string& path, int err) {
		std::cerr << "ERROR: could not write file: " << path << ": " << std::strerror(err) << "\n";
		put_back(done, "the compile that failed");
		for (const entry& e : entries_) {
			if (!e.temporary.empty()) {
				::unlink(e.temporary.c_str());
			}
		}
		::unlink(native_journal.c_str());
		entries_.clear();
		return false;
	};
	for (const entry& e : entries_) {
		done.push_back({e.path, e.temporary, e.keeping});
		if (!e.keeping.empty()) {
			step(steps);
			if (e.temporary.empty()) {
				if (::rename(e.path.c_str(), e.keeping.c_str()) != 0) {
					return fail(e.path, errno);
				}
				continue;
			}
			// A link keeps the old file under its name until the new one is in; where the file
			// system has no links, the old file moves to the keeping name (for the moment until the
			// new one is renamed in, there is no file of that name). It is never copied: a copy cut
			// short would be put back in its place.
			if (links_refused() || ::link(e.path.c_str(), e.keeping.c_str()) != 0) {
				const int link_error = links_refused() ? EPERM : errno;
				if (!file_system_has_no_links(e.path, link_error)) {
					return fail(e.path, link_error);
				}
				if (::rename(e.path.c_str(), e.keeping.c_str()) != 0) {
					return fail(e.path, errno);
				}
			}
		}
		step(steps);
		if (::rename(e.temporary.c_str(), e.path.c_str()) != 0) {
			return fail(e.path, errno);
		}
	}
	step(steps);
	if (::unlink(native_journal.c_str()) != 0) {
		return fail(journal, errno);
	}
	// From here on the new set stands; what was kept of the old one is only in the way.
	for (const entry& e : entries_) {
		if (!e.keeping.empty()) {
			::unlink(e.keeping.c_str());
		}
	}
	entries_.clear();
	return true;
}

commit_lock::commit_lock(const std::string& journal_dir, const std::string& who)
    : dir_(platform::native_path(journal_dir))
{
	held_lock& lock = held_locks()[dir_];
	if (lock.holders == 0) {
		const int fd = open_lock_file(journal_dir, commit_lock_name, &why_);
		if (fd < 0) {
			held_locks().erase(dir_);
			return;
		}
		if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) {
			std::cerr << who << ": waiting for the compile that is writing " << journal_dir << " to finish\n";
			if (flock_retrying(fd, LOCK_EX) != 0) {
				why_ = join_path(journal_dir, commit_lock_name) + ": " + std::strerror(errno);
				::close(fd);
				held_locks().erase(dir_);
				return;
			}
		}
		lock.fd = fd;
	}
	++lock.holders;
	held_ = true;
}

commit_lock::~commit_lock()
{
	if (!held_) {
		return;
	}
	held_lock& lock = held_locks()[dir_];
	if (--lock.holders == 0) {
		// Closing the file lets the lock go; a process forked later does not share it.
		::close(lock.fd);
		held_locks().erase(dir_);
	}
}

compile_session::compile_session(const std::string& journal_dir, const std::string& who)
    : lock_(journal_dir, who)
{
	if (!lock_.held()) {
		std::cerr << "ERROR: could not lock the compiled data: " << lock_.why() << "\n";
		outcome_ = "THE COMPILED DATA COULD NOT BE LOCKED; IT IS AS IT WAS";
	} else if (a_game_plays_from(journal_dir)) {
		std::cerr << "ERROR: a game is playing from the compiled data in " << journal_dir
		          << ": quit the game, then compile again\n";
		outcome_ = "NOTHING WAS COMPILED WHILE A GAME PLAYS FROM THE COMPILED DATA; IT IS AS IT WAS";
	} else if (!recover_interrupted_commits(journal_dir)) {
		outcome_ =
		    "THE COMPILED DATA LEFT BY A STOPPED COMPILE COULD NOT BE PUT BACK (SEE ABOVE); NOTHING WAS "
		    "COMPILED";
	}
}

bool hold_playing_lock(const std::string& journal_dir, std::string* why)
{
	const int fd = open_lock_file(journal_dir, playing_lock_name, why);
	if (fd < 0) {
		return false;
	}
	if (flock_retrying(fd, LOCK_SH) != 0) {
		*why = join_path(journal_dir, playing_lock_name) + ": " + std::strerror(errno);
		::close(fd);
		return false;
	}
	// Held until the process ends.
	return true;
}

bool a_game_plays_from(const std::string& journal_dir)
{
	std::string why;
	const int fd = open_lock_file(journal_dir, playing_lock_name, &why);
	if (fd < 0) {
		return false;
	}
	const bool taken = flock_retrying(fd, LOCK_EX | LOCK_NB) == 0;
	::close(fd);
	return !taken;
}

bool is_compiled_data_path(const std::string& path)
{
	static const std::string compiled = "data/compiled/", images = "images/";
	if (!is_plain_relative_path(path)) {
		return false;
	}
	if (path.compare(0, compiled.size(), compiled) == 0) {
		return path.size() > compiled.size();
	}
	if (path.compare(0, images.size(), images) != 0) {
		return false;
	}
	const std::string name = path.substr(images.size());
	return is_numbered_file_name(name, "compiled-", ".png") ||
	       is_numbered_file_name(name, "tiles-compiled-", ".png");
}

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
	d = opendir(native_dir.c_str());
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
		std::string bad;
		if (!read_journal(read_file(path), may_name, &entries, &bad)) {
			std::cerr
			    << "ERROR: " << path
			    << " is not a journal of this program's compiles: it names what a compile does not write (\""
			    << bad << "\"); it is left as it is and nothing it names is touched\n";
			ok = false;
			continue;
		}
		const bool put = put_back(entries, "left half-written by a compile that was stopped");
		if (put && ::unlink(join_path(native_dir, name).c_str()) != 0) {
			std::cerr << "ERROR: could not remove " << path << ": " << std::strerror(errno) << "\n";
			ok = false;
		}
		ok = ok && put;
	}
	for (const std::string& name : journal_temporaries) {
		::unlink(join_path(native_dir, name).c_str());
	}
	return ok;
}

void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name)
{
	std::vector<std::string> files;
	get_files_in_dir(dir, &files, nullptr, true);
	for (const std::string& f : files) {
		// The lock is held and this process's own commit is done: whatever writer made these is gone,
		// whatever its number.
		if (is_temporary_file_name(f) && name(f.substr(0, f.rfind(".tmp-")))) {
			::unlink(platform::native_path(join_path(dir, f)).c_str());
		}
	}
}

void remove_stale_temporaries_in(const std::vector<file_set::output_folder>& folders)
{
	for (const file_set::output_folder& f : folders) {
		remove_stale_temporaries_in(f.dir, f.ours);
	}
}

bool file_set::replace_list_of_outputs(const std::string& list_path,
                                       const std::vector<output_folder>& folders,
                                       std::vector<std::string>* removed)
{
	// The list is outside input like any file found on disk: only a name that is an output of these
	// folders, one part below one of them, is taken from it.
	const auto is_output = [&folders](const std::string& path) {
		for (const output_folder& folder : folders) {
			const std::string prefix = folder.dir + "/";
			if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
				const std::string name = path.substr(prefix.size());
				return is_plain_relative_path(name) && name.find('/') == std::string::npos &&
				       !is_temporary_file_name(name) && folder.ours(name);
			}
		}
		return false;
	};
	std::istringstream old_list(read_file(list_path));
	std::string path;
	while (std::getline(old_list, path)) {
		if (is_output(path) && !staged(path) && exists(platform::native_path(path)) &&
		    std::find(removed->begin(), removed->end(), path) == removed->end()) {
			remove_with_commit(path);
			removed->push_back(path);
		}
	}
	std::vector<std::string> written;
	for (const entry& e : entries_) {
		if (!e.temporary.empty()) {
			written.push_back(e.path);
		}
	}
	std::sort(written.begin(), written.end());
	std::string list;
	for (const std::string& w : written) {
		list += w + "\n";
	}
	return stage(list_path, list);
}

void tell_removed(const std::string& who, const std::vector<std::string>& removed)
{
	for (const std::string& path : removed) {
		std::cerr << who << ": removed " << path
		          << ", which an earlier compile wrote and this one does not\n";
	}
}

bool is_numbered_file_name(const std::string& name, const std::string& prefix, const std::string& suffix)
{
	if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
	    name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
		return false;
	}
	return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
	                   [](char c) { return c >= '0' && c <= '9'; });
}

namespace file_set_testing
{

void set_step_hook(const std::function<void(int)>& hook)
{
	step_hook() = hook;
}

void refuse_links(bool refused)
{
	links_refused() = refused;
}

} // namespace file_set_testing
