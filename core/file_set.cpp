// Sets of files replaced together through a journal, and the putting back of a set a killed writer left.
#include "core/file_set.hpp"

#include "core/asserts.hpp"
#include "core/compile_stop.hpp"
#include "core/filesystem.hpp"
#include "core/platform.hpp"
#include "core/string_utils.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// False when the compile was stopped (Ctrl+C, SIGTERM): the step is not taken.
bool step(int& n)
{
	++n;
	if (step_hook()) {
		step_hook()(n);
	}
	return compile_stop_signal() == 0;
}

std::string join_path(const std::string& dir, const std::string& name)
{
	return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The folder part of a path ("" for a name alone) and its last part.
std::string folder_of(const std::string& path)
{
	const std::string::size_type slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string last_part(const std::string& path)
{
	return path.substr(path.rfind('/') + 1);
}

// A folder opened by open_folder_inside, and why it was not.
struct reached_folder {
	int fd = -1;
	bool missing = false; // a part of it does not exist: nothing below it does either
	bool link = false;    // a part of it is a symbolic link
	std::string why;
};

reached_folder reach_folder(const std::string& dir);

// The folders one operation works in, each reached once (a compile's hundreds of files lie in a few).
class folders_inside
{
  public:
	folders_inside() = default;
	folders_inside(const folders_inside&) = delete;
	folders_inside& operator=(const folders_inside&) = delete;
	~folders_inside()
	{
		for (const auto& f : reached_) {
			if (f.second.fd >= 0) {
				::close(f.second.fd);
			}
		}
	}
	const reached_folder& get(const std::string& dir)
	{
		const auto found = reached_.find(dir);
		return found != reached_.end() ? found->second
		                               : reached_.emplace(dir, reach_folder(dir)).first->second;
	}
	// Syncs every folder reached so far, so that what was renamed into them or removed from them is on
	// the disk, and the folders they lie in up to the game folder, which hold the names of folders a
	// compile made. 0, or the system's error with the folder in dir.
	int sync_all(std::string* dir)
	{
		std::vector<std::string> around;
		for (const auto& f : reached_) {
			for (std::string d = f.first; !d.empty();) {
				d = folder_of(d);
				around.push_back(d);
			}
		}
		for (const std::string& d : around) {
			get(d);
		}
		for (const auto& f : reached_) {
			if (f.second.fd >= 0 && ::fsync(f.second.fd) != 0) {
				*dir = f.first.empty() ? "." : f.first;
				return errno;
			}
		}
		return 0;
	}

  private:
	std::map<std::string, reached_folder> reached_;
};

// What a name in a reached folder is, not following a link: 0 when there is nothing of that name, else
// its st_mode (S_IFLNK for a link).
mode_t kind_at(int dir, const std::string& name)
{
	struct stat info;
	return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_mode : 0;
}

bool exists_at(int dir, const std::string& name)
{
	return kind_at(dir, name) != 0;
}

// Whether a link of the file failed only because the file system makes none (not because the name
// is a folder, say): the old file is then kept by a rename.
bool file_system_has_no_links(int dir, const std::string& name, int link_error)
{
	return S_ISREG(kind_at(dir, name)) &&
	       (link_error == EPERM || link_error == EMLINK || link_error == ENOTSUP ||
	        link_error == EOPNOTSUPP || link_error == ENOSYS);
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
	while (start <= dir.size()) {
		const std::string::size_type end = std::min(dir.find('/', start), dir.size());
		const std::string part = dir.substr(start, end - start);
		const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		const int open_error = errno;
		if (next < 0) {
			out.link = S_ISLNK(kind_at(fd, part));
			out.missing = open_error == ENOENT;
			out.why = dir.substr(0, end) +
			          (out.link ? " is a symbolic link" : ": " + std::string(std::strerror(open_error)));
		}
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

// What a path inside the game folder leads to, reached without a link: as kind_at, and S_IFLNK as well
// when its way passes through a link.
mode_t kind_inside(const std::string& path)
{
	folders_inside folders;
	const reached_folder& dir = folders.get(folder_of(path));
	return dir.fd >= 0 ? kind_at(dir.fd, last_part(path)) : dir.link ? S_IFLNK : 0;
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

// Whether every name of the entries is reached without a link and is, where it exists, a file: what a
// commit of this program names. False, with the entry's path and what is not so, when not.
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

// Puts the old files back and removes the new ones, last change first, each in its folder reached without
// a link.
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

const char* const refused_while_a_game_plays =
    "NOTHING WAS COMPILED WHILE A GAME PLAYS FROM THE COMPILED DATA; IT IS AS IT WAS";

const char* const commit_lock_name = ".lock";
const char* const playing_lock_name = ".playing";

// Opens (making it when missing) the lock file in dir, reached without following a link: a link there
// would make the file wherever it points. -1, with the reason, when it cannot.
int open_lock_file(const std::string& dir, const char* name, std::string* why)
{
	const std::string native_dir = platform::native_path(dir);
	reached_folder folder = reach_folder(native_dir);
	std::error_code ec;
	if (folder.missing) {
		// What is missing lies below folders that are no links: it is made inside the game folder.
		std::filesystem::create_directories(native_dir, ec);
		folder = reach_folder(native_dir);
	}
	if (folder.fd < 0) {
		// A folder that could not be made (a read-only game folder) says why, not that it is missing.
		*why = ec && folder.missing ? dir + ": " + ec.message() : join_path(dir, name) + ": " + folder.why;
		return -1;
	}
	int fd = ::openat(folder.fd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
	int reason = errno;
	if (fd < 0 && errno != ELOOP) {
		// A folder one may read but not write still has a lock to wait on.
		fd = ::openat(folder.fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		// With no lock file there, why it could not be made is the reason (a read-only folder), not
		// that it is missing.
		reason = errno == ENOENT ? reason : errno;
	}
	if (fd < 0) {
		*why = join_path(dir, name) +
		       (reason == ELOOP ? std::string(" is a symbolic link, which a lock is never opened through")
		                        : ": " + std::string(std::strerror(reason)));
	}
	::close(folder.fd);
	return fd;
}

// While it lives, Ctrl+C and SIGTERM end the process as they end a program with no handler for them:
// a handler (SDL's makes a quit event of them, to be read later) would leave a process waiting for a
// lock deaf to both. What waits has written nothing yet. A signal the process was started ignoring
// (nohup) stays ignored.
class ending_signals_end_the_wait
{
  public:
	explicit ending_signals_end_the_wait(bool waits)
	{
		for (std::size_t n = 0; waits && n != signals.size(); ++n) {
			struct sigaction ends = {};
			ends.sa_handler = SIG_DFL;
			sigemptyset(&ends.sa_mask);
			restored_[n] = ::sigaction(signals[n], nullptr, &old_[n]) == 0 && old_[n].sa_handler != SIG_IGN &&
			               ::sigaction(signals[n], &ends, nullptr) == 0;
		}
	}
	~ending_signals_end_the_wait()
	{
		for (std::size_t n = 0; n != signals.size(); ++n) {
			if (restored_[n]) {
				::sigaction(signals[n], &old_[n], nullptr);
			}
		}
	}
	ending_signals_end_the_wait(const ending_signals_end_the_wait&) = delete;
	ending_signals_end_the_wait& operator=(const ending_signals_end_the_wait&) = delete;

  private:
	static constexpr std::array<int, 2> signals = {SIGINT, SIGTERM};
	struct sigaction old_[2];
	bool restored_[2] = {false, false};
};

// flock, tried again when a signal cut it short (after a pause: signals that keep coming, a profiler's
// timer say, must not make a busy loop of the wait). 0, or -1 with the reason in errno; a lock another
// process holds is EWOULDBLOCK with LOCK_NB, and waited for without it.
int take_lock(int fd, int operation)
{
	const ending_signals_end_the_wait ending((operation & LOCK_NB) == 0);
	for (;;) {
		if (::flock(fd, operation) == 0) {
			return 0;
		}
		if (errno != EINTR) {
			return -1;
		}
		const timespec pause = {0, 20 * 1000 * 1000};
		::nanosleep(&pause, nullptr);
	}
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
	if (compile_stop_signal() != 0) {
		// A stopped compile stages nothing more; its closing line says why.
		if (why != nullptr) {
			*why = "the compile was stopped";
		}
		return false;
	}
	if (!journal_may_hold(native)) {
		reason =
		    "no journal of a commit may hold its name (a control byte, or a part that is empty, \".\" or "
		    "\"..\")";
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

bool file_set::remove_with_commit(const std::string& path)
{
	const std::string native = platform::native_path(path);
	if (staged(path) || !S_ISREG(kind_inside(native))) {
		return false;
	}
	entries_.push_back({native, std::string(), std::string()});
	return true;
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
	half_replaced_ = false;
	if (entries_.empty()) {
		// Nothing to replace: no journal, which would be an empty one.
		return true;
	}
	const commit_lock lock(journal_dir_, "the commit");
	if (!lock.held()) {
		std::cerr << "ERROR: could not lock the compiled data: " << lock.why() << "\n";
		abandon();
		return false;
	}
	// Every change is made in its folder reached without a link, and only to files: the same rule as the
	// journal's reader keeps, so that a commit stopped anywhere is one its reader puts back.
	folders_inside folders;
	std::vector<journal_entry> planned;
	std::vector<std::string> fields;
	for (entry& e : entries_) {
		e.keeping.clear();
		const int dir = folders.get(folder_of(e.path)).fd;
		if (dir >= 0 && exists_at(dir, last_part(e.path))) {
			// A name no file has: what a stopped writer left under the same name is never taken for
			// the old file when this commit is put back.
			do {
				e.keeping = temporary_file_name(e.path);
			} while (exists_at(dir, last_part(e.keeping)));
		}
		planned.push_back({e.path, e.temporary, e.keeping});
		fields.insert(fields.end(), {e.path, e.temporary, e.keeping});
	}
	std::string path, reason;
	if (!entries_are_reached(planned, folders, &path, &reason)) {
		std::cerr << "ERROR: could not write file: " << path << ": " << reason << "\n";
		abandon();
		return false;
	}
	const std::string journal = join_path(journal_dir_, journal_prefix + std::to_string(getpid()));
	const std::string native_journal = platform::native_path(journal),
	                  journal_name = last_part(native_journal);
	const int journal_folder = folders.get(folder_of(native_journal)).fd;
	if (!step(steps)) {
		abandon();
		return false;
	}
	// Written whole to its temporary and synced, then renamed in its folder like every file of the commit,
	// and the folder synced: before the first file is replaced the journal is on the disk whole, so that
	// after a power cut there is either no journal (nothing was replaced) or one that puts back all.
	std::string why;
	const std::string journal_temporary = write_temporary_file(native_journal, journal_text(fields), &why);
	const bool renamed =
	    !journal_temporary.empty() && ::renameat(journal_folder, last_part(journal_temporary).c_str(),
	                                             journal_folder, journal_name.c_str()) == 0;
	if (!renamed || ::fsync(journal_folder) != 0) {
		why = journal_temporary.empty() ? why : std::strerror(errno);
		::unlinkat(journal_folder, last_part(renamed ? native_journal : journal_temporary).c_str(), 0);
		std::cerr << "ERROR: could not write file: " << journal << ": " << why << "\n";
		abandon();
		return false;
	}
	std::vector<journal_entry> done;
	// err 0: the compile was stopped between two steps, and its closing line says so.
	const auto fail = [&](const std::string& path, int err) {
		if (err != 0) {
			std::cerr << "ERROR: could not write file: " << path << ": " << std::strerror(err) << "\n";
		}
		// While a file it replaced is not back (on the disk too), the journal stays for the next reader
		// to put it back.
		const bool put = put_back(done, "the compile that failed", folders);
		std::string unsynced;
		const int unsynced_error = put ? folders.sync_all(&unsynced) : 0;
		if (unsynced_error != 0) {
			std::cerr << "ERROR: could not put back " << unsynced
			          << " (the compile that failed): " << std::strerror(unsynced_error) << "\n";
		}
		half_replaced_ = !put || unsynced_error != 0;
		for (const entry& e : entries_) {
			if (!e.temporary.empty()) {
				::unlink(e.temporary.c_str());
			}
		}
		if (!half_replaced_) {
			::unlinkat(journal_folder, journal_name.c_str(), 0);
		}
		entries_.clear();
		return false;
	};
	// Every old file is kept first, and the keeping names are on the disk before any new file is renamed
	// in: a power cut never leaves a new file in place whose old one the journal cannot find.
	for (const entry& e : entries_) {
		done.push_back({e.path, e.temporary, e.keeping});
		if (e.keeping.empty()) {
			continue;
		}
		const int dir = folders.get(folder_of(e.path)).fd;
		const std::string name = last_part(e.path), keeping = last_part(e.keeping);
		if (!step(steps)) {
			return fail(e.path, 0);
		}
		if (e.temporary.empty()) {
			if (::renameat(dir, name.c_str(), dir, keeping.c_str()) != 0) {
				return fail(e.path, errno);
			}
			continue;
		}
		// A link keeps the old file under its name until the new one is in; where the file system has no
		// links, the old file moves to the keeping name (for the moment until the new ones are renamed
		// in, there is no file of that name). It is never copied: a copy cut short would be put back in
		// its place.
		if (links_refused() || ::linkat(dir, name.c_str(), dir, keeping.c_str(), 0) != 0) {
			const int link_error = links_refused() ? EPERM : errno;
			if (!file_system_has_no_links(dir, name, link_error)) {
				return fail(e.path, link_error);
			}
			if (::renameat(dir, name.c_str(), dir, keeping.c_str()) != 0) {
				return fail(e.path, errno);
			}
		}
	}
	std::string unsynced;
	if (const int err = folders.sync_all(&unsynced)) {
		return fail(unsynced, err);
	}
	for (const entry& e : entries_) {
		if (e.temporary.empty()) {
			continue;
		}
		const int dir = folders.get(folder_of(e.path)).fd;
		if (!step(steps)) {
			return fail(e.path, 0);
		}
		if (::renameat(dir, last_part(e.temporary).c_str(), dir, last_part(e.path).c_str()) != 0) {
			return fail(e.path, errno);
		}
	}
	// The new names are on the disk before the journal goes: a power cut until then brings back the old
	// set whole.
	if (const int err = folders.sync_all(&unsynced)) {
		return fail(unsynced, err);
	}
	if (!step(steps)) {
		return fail(journal, 0);
	}
	if (::unlinkat(journal_folder, journal_name.c_str(), 0) != 0) {
		return fail(journal, errno);
	}
	// The journal's removal is the new set's coming in, on the disk too before the compile says so. A
	// folder that cannot be synced now holds the new set, and after a power cut one set or the other.
	if (::fsync(journal_folder) != 0) {
		std::cerr << "WARNING: " << journal_dir_ << ": could not sync the folder (" << std::strerror(errno)
		          << "): a power cut may still bring back the data compiled before\n";
	}
	// From here on the new set stands; what was kept of the old one is only in the way.
	for (const entry& e : entries_) {
		if (!e.keeping.empty()) {
			::unlinkat(folders.get(folder_of(e.path)).fd, last_part(e.keeping).c_str(), 0);
		}
	}
	entries_.clear();
	return true;
}

const char* file_set::failed_commit_outcome() const
{
	return half_replaced_
	           ? "THE COMPILED DATA IS NOT AS IT WAS: WHAT THE FAILED COMMIT REPLACED COULD NOT BE PUT "
	             "BACK (SEE ABOVE); MEND THAT, THEN COMPILE AGAIN, WHICH PUTS IT BACK FIRST"
	           : "THE COMPILED DATA IS AS IT WAS";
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
		// Only a lock another process holds is waited for; where the system takes none (ENOLCK on a file
		// system without locks), that is the reason, and no compile is said to be writing.
		int taken = take_lock(fd, LOCK_EX | LOCK_NB);
		if (taken != 0 && errno == EWOULDBLOCK) {
			std::cerr << who << ": waiting for the compile that is writing " << journal_dir << " to finish\n";
			taken = take_lock(fd, LOCK_EX);
		}
		if (taken != 0) {
			why_ = join_path(journal_dir, commit_lock_name) + ": " + std::strerror(errno);
			::close(fd);
			held_locks().erase(dir_);
			return;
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

compile_session::compile_session(const std::string& journal_dir, const std::string& who,
                                 const std::vector<file_set::output_folder>& outputs)
    : lock_(journal_dir, who)
{
	// Past the wait for the lock, what the compile does on disk (a stopped commit put back first) is
	// finished or taken back before a signal ends it.
	compile_writing_begins();
	if (!outputs_are_inside(journal_dir, outputs)) {
		outcome_ = "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS";
	} else if (!lock_.held()) {
		std::cerr << "ERROR: could not lock the compiled data: " << lock_.why() << "\n";
		outcome_ = "THE COMPILED DATA COULD NOT BE LOCKED; IT IS AS IT WAS";
	} else if (a_game_plays_from(journal_dir)) {
		std::cerr << "ERROR: a game is playing from the compiled data in " << journal_dir
		          << ": quit the game, then compile again\n";
		outcome_ = refused_while_a_game_plays;
	} else if (!recover_interrupted_commits(journal_dir)) {
		outcome_ =
		    "THE COMPILED DATA LEFT BY A STOPPED COMPILE COULD NOT BE PUT BACK (SEE ABOVE); NOTHING WAS "
		    "COMPILED";
	}
}

bool journal_may_hold(const std::string& path)
{
	return is_plain_relative_path(path);
}

bool journal_may_name(const std::string& output, const std::string& source)
{
	// A name ending as a compile's temporaries do would be taken for one the next compile leaves behind,
	// and the compiled file removed with them.
	const bool temporary = is_temporary_file_name(last_part(output));
	if (is_compiled_data_path(output) && !temporary) {
		return true;
	}
	std::cerr << "ERROR: " << folder_of(source) << "/\"" << file_name_quote(last_part(source))
	          << "\": its compiled file could not be named in the journal that lets a stopped compile be put "
	             "back ("
	          << (temporary ? "its name ends as a compile's temporary files do"
	                        : "a control byte in its name")
	          << "): rename it\n";
	return false;
}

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
		if (folder.fd < 0 && !folder.missing) {
			std::cerr << "ERROR: could not open the folder " << folder.why << "\n";
			return false;
		}
	}
	return true;
}

void end_compile_not_begun(const std::string& who, const std::string& outcome)
{
	const std::string line = who + ": " + outcome + "\n";
	if (outcome != refused_while_a_game_plays) {
		assert_internal::exit_with_report(QUILLBY_DATA_ERROR_PREFIX + line);
	}
	// A running game is not bad data: the line says what happened, and the compile ends as one that failed.
	std::cout.flush();
	std::cerr << line;
	std::cerr.flush();
	assert_internal::exit_after_own_report(line);
}

bool hold_playing_lock(const std::string& journal_dir, std::string* why)
{
	const int fd = open_lock_file(journal_dir, playing_lock_name, why);
	if (fd < 0) {
		return false;
	}
	if (take_lock(fd, LOCK_SH) != 0) {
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
	// Only a holder makes the lock busy: where the system takes no locks, no game is known to play.
	const bool held_elsewhere = take_lock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
	::close(fd);
	return held_elsewhere;
}

bool is_compiled_data_path(const std::string& path)
{
	static const std::string compiled = "data/compiled/", images = "images/";
	if (!is_plain_relative_path(path)) {
		return false;
	}
	if (path.compare(0, compiled.size(), compiled) == 0) {
		// No compile writes a hidden file there: those are the locks and the journals themselves, which a
		// put-back that removed or replaced them would take from the compile holding them.
		return path.size() > compiled.size() && path[compiled.size()] != '.';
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

void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name)
{
	folders_inside folders;
	const int fd = folders.get(platform::native_path(dir)).fd;
	DIR* d = fd < 0 ? nullptr : fdopendir(::dup(fd));
	if (d == nullptr) {
		return;
	}
	std::vector<std::string> stale;
	while (const dirent* e = readdir(d)) {
		// The lock is held and this process's own commit is done: whatever writer made these is gone,
		// whatever its number.
		const std::string f = e->d_name;
		if (is_temporary_file_name(f) && name(f.substr(0, f.rfind(".tmp-"))) && S_ISREG(kind_at(fd, f))) {
			stale.push_back(f);
		}
	}
	closedir(d);
	for (const std::string& f : stale) {
		::unlinkat(fd, f.c_str(), 0);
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
		if (!is_output(path) || std::find(removed->begin(), removed->end(), path) != removed->end()) {
			continue;
		}
		// Only a file goes: a folder of the user's stays, and a link is no file a compile wrote.
		if (S_ISLNK(kind_inside(platform::native_path(path)))) {
			std::cerr << "WARNING: " << list_path << " names " << path
			          << ", a symbolic link, not a file a compile wrote: it is left as it is\n";
		} else if (remove_with_commit(path)) {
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

std::string counted(std::size_t n, const std::string& one)
{
	return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

std::string listed_sheets(const std::string& prefix, int sheets)
{
	std::string list;
	for (int n = 0; n < sheets; ++n) {
		list += (n == 0 ? " (" : ", ") + prefix + std::to_string(n) + ".png";
	}
	return sheets > 0 ? list + ")" : list;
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
