// Staging a file set and committing it: the journal first, the old files kept, then the new ones in.
#include "core/file_set.hpp"

#include "core/compile_stop.hpp"
#include "core/file_set_internal.hpp"
#include "core/filesystem.hpp"
#include "core/platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

using namespace file_set_internal;

namespace
{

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
