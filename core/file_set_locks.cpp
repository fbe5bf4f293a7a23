// The locks of a folder of compiled data: the commit lock of its writer, the playing lock of its games.
#include "core/file_set.hpp"

#include "core/file_set_internal.hpp"
#include "core/platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

using namespace file_set_internal;

namespace
{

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
