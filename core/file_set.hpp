// A set of files replaced all together or not at all: what the data compilers write, so that the game
// never reads some files of one compile beside others of another.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How it works. stage() writes each new file's bytes to its temporary beside it at once, so that a full
// disk or a refused write shows before anything is replaced. commit() then writes a journal (a hidden
// ".commit-PID" file in the journal's folder, itself written whole or not at all) naming, for every
// file, its temporary and a second name that keeps the file's old content; then it links each old file
// to that name and renames the new one in (a file no longer made is moved to its keeping name), and
// only then removes the journal: that removal is the moment the new set replaces the old. A journal
// left by a process that is gone is a commit that did not finish: recover_interrupted_commits() puts
// every old file back from its keeping name and removes the new ones, so the folder holds exactly the
// old set again. The game does that before it reads compiled data, and each compiler before it writes.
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
	void remove_with_commit(const std::string& path);
	bool staged(const std::string& path) const;
	// Every output in the folders that this set has not staged (what an earlier run made and this one
	// no longer makes) is removed with the commit, so that the folders hold this run's outputs alone.
	void remove_unstaged_outputs(const std::vector<output_folder>& folders);

	// Replaces every staged file and removes the ones marked, all together. False, with every file as
	// it was and an "ERROR: " line naming the file and the reason, when that cannot be done.
	bool commit();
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
};

// Puts back the old files of every commit in journal_dir left unfinished by a process that is gone.
// False, with a line on standard error naming the file and the reason, when one cannot be put back.
bool recover_interrupted_commits(const std::string& journal_dir);

// Removes what writers that are gone left in dir: their temporary files of the files whose names the
// predicate accepts.
void remove_stale_temporaries_in(const std::string& dir, const std::function<bool(const std::string&)>& name);
void remove_stale_temporaries_in(const std::vector<file_set::output_folder>& folders);

// Whether the name is the prefix, one or more digits and the suffix ("compiled-3.png").
bool is_numbered_file_name(const std::string& name, const std::string& prefix, const std::string& suffix);

namespace file_set_testing
{
// Called with 1, 2, ... before each step of a commit that changes a file (the journal, each link,
// rename and removal), so that a test can stop the process at any of them. Empty: nothing is called.
void set_step_hook(const std::function<void(int)>& hook);
} // namespace file_set_testing
