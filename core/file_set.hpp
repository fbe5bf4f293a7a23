// A set of files replaced all together or not at all: what the data compilers write, so that the game
// never reads some files of one compile beside others of another.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How it works. stage() writes each new file's bytes to its temporary beside it at once, synced to the
// disk, so that a full disk or a refused write shows before anything is replaced. commit() then writes a
// journal (a hidden ".commit-PID" file in the journal's folder, itself written whole or not at all, and
// on the disk before anything else changes) naming, for every file, its temporary and a second name that
// keeps the file's old content; then it links each old file to that name (or, where the folder has no
// links, renames it there: an old file is never changed in place; a file no longer made is moved to its
// keeping name), syncs the folders, renames the new ones in, syncs the folders again, and only then
// removes the journal: that removal, synced too, is the moment the new set replaces the old. A power cut
// at any moment leaves the old set (with the journal that puts it back) or the new one.
//
// Who commits is known by a lock (commit_lock, flock on a file in the journal's folder) that the
// system lets go when the process ends, whatever its number: a process holding it is the only one
// committing there, so every journal it finds is a commit that was stopped. recover_interrupted_commits()
// puts every old file back from its keeping name and removes the new ones, so the folder holds exactly
// the old set again; the game does that before it reads compiled data, and each compiler before it
// writes. A journal naming anything a commit of the compilers cannot hold is not followed.
//
// Every file is reached below the game folder (the working directory) part by part without following a
// symbolic link, by the commit, the put-back, the lock files and the list of outputs alike: a link found
// in the game folder leads nothing outside it to be removed, renamed, created or replaced. A journal whose
// path passes through a link, or ends at one, is not one of this program's commits.
class file_set
{
  public:
	// A folder of outputs, and which of the names in it are outputs (not the user's own files).
	struct output_folder {
		std::string dir;
		std::function<bool(const std::string&)> ours;
	};

	// The journal goes to journal_dir (created when missing).
	explicit file_set(const std::string& journal_dir);
	// Takes back whatever was staged and not committed.
	~file_set();
	file_set(const file_set&) = delete;
	file_set& operator=(const file_set&) = delete;

	// Writes the file's new content to its temporary. False, after an "ERROR: " line naming the
	// file and the system's reason (also given in why), when it cannot be written.
	bool stage(const std::string& path, const std::string& data, std::string* why = nullptr);
	// The file is removed with the commit (an output of an earlier run that this one no longer makes).
	// False when it is not a file (a folder, a link, or nothing) or is staged: nothing is removed.
	bool remove_with_commit(const std::string& path);
	bool staged(const std::string& path) const;
	// Stages list_path, the list of every file this set writes. The files the list of an earlier commit
	// names, that the folders hold as outputs and that this set does not write (what an earlier run
	// made and this one no longer makes) are removed with the commit; they are added to removed. A
	// file no compile wrote, a folder or a link, is never removed (a link is told). False when the list
	// cannot be staged (told as stage tells).
	bool replace_list_of_outputs(const std::string& list_path, const std::vector<output_folder>& folders,
	                             std::vector<std::string>* removed);

	// Replaces every staged file and removes the ones marked, all together. False, with every file as
	// it was and an "ERROR: " line naming the file and the reason, when that cannot be done; when what
	// it had replaced could not be put back either, its journal stays for the next reader to put back.
	bool commit();
	// The end of a compile's closing line after a failure: "THE COMPILED DATA IS AS IT WAS", or, when
	// the last commit could not put back what it had replaced, that it is not and what to do.
	const char* failed_commit_outcome() const;
	// Removes every temporary staged so far; nothing is replaced.
	void abandon();

  private:
	struct entry {
		std::string path;
		std::string temporary; // empty: the file is removed
		std::string keeping;   // empty: the file did not exist
	};
	std::string journal_dir_;
	std::vector<entry> entries_;
	bool half_replaced_ = false;
};

// The lock on the commits into a folder, held while this lives. Taking it waits for a process that
// holds it (saying so once on standard error, with who: "compile_levels: ..."); within one process it
// may be taken again. held() is false, with the reason in why(), when the lock file cannot be opened.
class commit_lock
{
  public:
	commit_lock(const std::string& journal_dir, const std::string& who);
	~commit_lock();
	commit_lock(const commit_lock&) = delete;
	commit_lock& operator=(const commit_lock&) = delete;
	bool held() const { return held_; }
	const std::string& why() const { return why_; }

  private:
	std::string dir_;
	bool held_ = false;
	std::string why_;
};

// A game playing from a folder's compiled data holds its playing lock, shared, for as long as it runs;
// it takes it while it holds the commit lock. False, with the reason, when it cannot.
bool hold_playing_lock(const std::string& journal_dir, std::string* why);
// Whether a process (a game) holds the folder's playing lock. Asked while holding the commit lock.
bool a_game_plays_from(const std::string& journal_dir);

// What a compile into a folder of compiled data holds from its first write to its end: the commit lock, so
// that another compile into the folder waits for this one, with every stopped commit there put back and no
// game playing from the folder (a running game keeps what it read at its start and would draw the
// new data with it). When not ready(), an "ERROR: " line has said why and outcome() is the closing
// line's end ("THE COMPILED DATA ...").
class compile_session
{
  public:
	// outputs: the folders the compile writes in besides journal_dir; none of them may be a link.
	compile_session(const std::string& journal_dir, const std::string& who,
	                const std::vector<file_set::output_folder>& outputs);
	bool ready() const { return outcome_.empty(); }
	const std::string& outcome() const { return outcome_; }

  private:
	commit_lock lock_;
	std::string outcome_;
};

// Whether the folders (and journal_dir) are inside the game folder: no part of one is a symbolic link,
// whatever of them is still to be made. False, after an "ERROR: " line naming the link (or the folder
// that cannot be opened), when not: a compile then writes nothing.
bool outputs_are_inside(const std::string& journal_dir, const std::vector<file_set::output_folder>& outputs);

// The rule of the names a journal may hold, for its writer and its reader: a relative path of named
// parts ("." and ".." are none), with no control byte (a tab or a line break would cut its line).
bool journal_may_hold(const std::string& path);
// Whether a commit of the data compilers may name the output made from the source; false, after an
// "ERROR: " line naming the source file, when not: a compile asks for every output before it stages any.
bool journal_may_name(const std::string& output, const std::string& source);

// Ends a compile that did not begin, with exit status 1 and the closing line "WHO: OUTCOME": a data error
// ("DATA ERROR: " first), except a compile refused while a game plays, which is no fault of the data.
[[noreturn]] void end_compile_not_begun(const std::string& who, const std::string& outcome);

// Whether a commit of the data compilers may name the path: a file under data/compiled/ but no hidden one
// there (the lock files and the journals are no compile's output) or one of the compilers' numbered sheets
// in images/ ("images/compiled-3.png", "images/tiles-compiled-0.png").
bool is_compiled_data_path(const std::string& path);

// Puts back the old files of every commit in journal_dir left unfinished by a process that was stopped,
// holding the folder's commit lock meanwhile. Only a journal whose every line names a path that may_name
// accepts, each temporary and keeping name one of that path's own, is followed; any other is left in
// place and told with its name. False, with a line on standard error naming the file and the reason,
// when one is not put back.
bool recover_interrupted_commits(
    const std::string& journal_dir,
    const std::function<bool(const std::string&)>& may_name = is_compiled_data_path);
// Whether journal_dir holds a journal (a commit under way, or stopped and not put back).
bool has_journal(const std::string& journal_dir);

// Removes every temporary file, of the files whose names the predicate accepts, in dir: what writers
// that were stopped left. Only for a holder of the folder's commit lock, after its own commit.
void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name);
void remove_stale_temporaries_in(const std::vector<file_set::output_folder>& folders);

// Tells each file a compile removed after its commit: "WHO: removed PATH, which an earlier compile
// wrote and this one does not".
void tell_removed(const std::string& who, const std::vector<std::string>& removed);

// What a compiler's closing line says it wrote: "8 levels", "1 tile sheet"; and its numbered sheets,
// " (images/compiled-0.png, images/compiled-1.png)" (nothing for none).
std::string counted(std::size_t n, const std::string& one);
std::string listed_sheets(const std::string& prefix, int sheets);

// Whether the name is the prefix, one or more digits and the suffix ("compiled-3.png").
bool is_numbered_file_name(const std::string& name, const std::string& prefix, const std::string& suffix);

namespace file_set_testing
{
// Called with 1, 2, ... before each step of a commit that changes a file (the journal, each link,
// rename and removal), so that a test can stop the process at any of them. Empty: nothing is called.
void set_step_hook(const std::function<void(int)>& hook);
// Makes every link of a commit fail as on a file system without links.
void refuse_links(bool refused);
} // namespace file_set_testing
