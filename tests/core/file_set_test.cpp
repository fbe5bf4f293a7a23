// Sets of files replaced together: a commit stopped at any of its steps is undone whole, a failed one
// changes nothing, and what stopped writers left goes.
#include "core/file_set.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "core/compile_stop.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "tests/core/support/file_set_trees.hpp"
#include "tests/core/support/scratch_cwd.hpp"

using namespace file_set_trees;

TEST(file_set, a_commit_replaces_every_file_and_removes_the_ones_no_longer_made)
{
	test_support::scratch_cwd dir;
	write_tree(dir, old_set);
	EXPECT_TRUE(commit_new_set());
	EXPECT_EQ(files_here(), new_set);
}

// Stopped before any of its steps (the journal, each link and rename, the journal's removal), the
// commit is undone by the next reader: the files are the old set exactly. Only a finished commit gives
// the new set; then the temporaries of the stopped ones go with the next good writer's sweep.
TEST(file_set, a_commit_stopped_at_any_step_is_undone_whole)
{
	test_support::scratch_cwd dir;
	write_tree(dir, old_set);
	const int steps = commit_steps();
	// The journal, a link and a rename per replaced file, a rename per new or removed one, the end.
	EXPECT_EQ(steps, 1 + 2 * 3 + 1 + 1 + 1);
	for (int n = 1; n <= steps; ++n) {
		std::filesystem::remove_all("out");
		std::filesystem::remove_all("pictures");
		write_tree(dir, old_set);
		const int status = commit_killed_at(n);
		GTEST_ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << n;
		EXPECT_TRUE(recover_interrupted_commits("out", test_output));
		tree left = files_here();
		if (n == 1) {
			// Killed before its journal: what it had staged stays for the sweep below.
			for (auto it = left.begin(); it != left.end();) {
				it = is_temporary_file_name(it->first) ? left.erase(it) : std::next(it);
			}
		}
		// Past it, the journal names every file: the undoing leaves nothing of the commit behind.
		EXPECT_EQ(left, old_set) << "killed at step " << n;
		remove_stale_temporaries_in("out", [](const std::string&) { return true; });
		remove_stale_temporaries_in("pictures", [](const std::string& name) { return name == "p.png"; });
		EXPECT_EQ(files_here(), old_set) << "killed at step " << n;
	}
	// A commit that finished is not undone by a later reader.
	EXPECT_TRUE(commit_new_set());
	EXPECT_TRUE(recover_interrupted_commits("out", test_output));
	EXPECT_EQ(files_here(), new_set);
}

// Ctrl+C or SIGTERM at any step of a compile's commit: the step is not taken, what the commit had replaced
// is put back at once, no file of it stays and no error is told (the compile's last line says it was
// stopped); nothing more is staged.
TEST(file_set, a_commit_stopped_by_a_signal_at_any_step_puts_the_old_set_back)
{
	test_support::scratch_cwd dir;
	write_tree(dir, old_set);
	const int steps = commit_steps();
	for (int n = 1; n <= steps; ++n) {
		for (const int sig : {SIGINT, SIGTERM}) {
			std::filesystem::remove_all("out");
			std::filesystem::remove_all("pictures");
			write_tree(dir, old_set);
			const compile_stopper stopper("a test");
			compile_writing_begins();
			file_set_testing::set_step_hook([n, sig](int step) {
				if (step == n) {
					raise(sig);
				}
			});
			testing::internal::CaptureStderr();
			EXPECT_FALSE(commit_new_set()) << "stopped at step " << n;
			EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << n;
			file_set_testing::set_step_hook(nullptr);
			EXPECT_EQ(compile_stop_signal(), sig);
			EXPECT_EQ(files_here(), old_set) << "stopped at step " << n;
			file_set more("out");
			std::string why;
			EXPECT_FALSE(more.stage("out/a.cfg", "more", &why));
			EXPECT_EQ(why, "the compile was stopped");
			EXPECT_EQ(files_here(), old_set) << "stopped at step " << n;
		}
	}
	// Without a stopper the signals are the process's again; with one not yet writing, none is noted.
	EXPECT_EQ(compile_stop_signal(), 0);
	EXPECT_TRUE(commit_new_set());
	EXPECT_EQ(files_here(), new_set);
}

TEST(file_set, a_commit_that_cannot_put_a_file_in_changes_nothing)
{
	test_support::scratch_cwd dir;
	write_tree(dir, old_set);
	// Where b goes there is a folder with something in it: no file replaces it.
	std::filesystem::remove("out/b.cfg");
	dir.write("out/b.cfg/keep", "x");
	tree before = files_here();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(commit_new_set());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not write file: out/b.cfg: "), std::string::npos) << err;
	EXPECT_EQ(files_here(), before);
}

// Where the folder has no links, an old file is kept by a rename, never by a copy that a file-size
// limit (or a kill) could cut short and that would then be put back in its place: under a limit smaller
// than the old files, the commit gives the new set whole, and stopped at any step the old set whole.
TEST(file_set, without_links_an_old_file_is_never_changed_in_place)
{
	test_support::scratch_cwd dir;
	const tree big_old = {{"out/a.cfg", std::string(4096, 'a')},
	                      {"out/b.cfg", std::string(4096, 'b')},
	                      {"out/gone.cfg", "old gone"},
	                      {"pictures/p.png", std::string(4096, 'p')},
	                      {"pictures/mine.png", "not the compiler's"}};
	for (int kill_at = 0; kill_at <= 10; ++kill_at) {
		std::filesystem::remove_all("out");
		std::filesystem::remove_all("pictures");
		write_tree(dir, big_old);
		const pid_t child = fork();
		GTEST_ASSERT_GE(child, 0);
		if (child == 0) {
			file_set_testing::refuse_links(true);
			file_set_testing::set_step_hook([kill_at](int step) {
				if (step == 2) {
					// The new files are staged; from here on nothing is bigger than this.
					const rlimit limit = {64, 64};
					signal(SIGXFSZ, SIG_IGN);
					setrlimit(RLIMIT_FSIZE, &limit);
				}
				if (step == kill_at) {
					raise(SIGKILL);
				}
			});
			_exit(commit_new_set() ? 0 : 1);
		}
		int status = 0;
		waitpid(child, &status, 0);
		EXPECT_TRUE(recover_interrupted_commits("out", test_output));
		remove_stale_temporaries_in("out", [](const std::string&) { return true; });
		remove_stale_temporaries_in("pictures", [](const std::string& name) { return name == "p.png"; });
		if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
			EXPECT_EQ(files_here(), new_set) << "killed at " << kill_at;
		} else {
			EXPECT_EQ(files_here(), big_old) << "killed at " << kill_at << ", status " << status;
		}
	}
}

// A write the file-size limit refuses is told with the file and the reason, at staging, before any
// file is replaced; the set's temporaries go.
TEST(file_set, a_write_past_the_file_size_limit_fails_the_staging_and_changes_nothing)
{
	test_support::scratch_cwd dir;
	write_tree(dir, old_set);
	const pid_t child = fork();
	GTEST_ASSERT_GE(child, 0);
	if (child == 0) {
		const rlimit limit = {8, 8};
		setrlimit(RLIMIT_FSIZE, &limit);
		file_set outputs("out");
		std::string why;
		const bool small = outputs.stage("out/a.cfg", "tiny");
		const bool big = outputs.stage("out/b.cfg", std::string(4096, 'x'), &why);
		outputs.abandon();
		_exit(small && !big && why == std::strerror(EFBIG) ? 7 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
	EXPECT_EQ(files_here(), old_set);
}

// A commit of nothing replaces nothing and writes no journal: killed, it leaves none to be told.
TEST(file_set, a_commit_of_nothing_writes_no_journal)
{
	test_support::scratch_cwd dir;
	dir.write("out/a.cfg", "a");
	int steps = 0;
	file_set_testing::set_step_hook([&steps](int step) { steps = step; });
	file_set outputs("out");
	EXPECT_TRUE(outputs.commit());
	file_set_testing::set_step_hook(nullptr);
	EXPECT_EQ(steps, 0);
	EXPECT_EQ(files_here(), (tree{{"out/a.cfg", "a"}}));
}

// The names a journal may hold are one rule for its writer and its reader: what stage writes into a
// journal, the reader follows; a name the reader would refuse is refused at staging, before anything.
TEST(file_set, a_name_no_journal_may_hold_is_refused_at_staging)
{
	for (const std::string& name :
	     {std::string("data/compiled/gui/menu\r.cfg"), std::string("data/compiled/gui/a\tb"),
	      std::string("data/compiled/gui/\x1b[2J.cfg")}) {
		test_support::scratch_cwd dir;
		dir.write("data/compiled/gui/title.cfg", "old");
		file_set outputs("data/compiled");
		testing::internal::CaptureStderr();
		EXPECT_FALSE(outputs.stage(name, "x"));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(": no journal of a commit may hold its name"), std::string::npos) << err;
		EXPECT_FALSE(journal_may_hold(name));
		EXPECT_EQ(files_here(), (tree{{"data/compiled/gui/title.cfg", "old"}}));
	}
	EXPECT_TRUE(journal_may_hold("data/compiled/gui/menu.cfg"));
}

// A name in UTF-8 ("café.cfg") is a name like any other: a commit writes it, the journal that names it is
// put back, and the list of outputs that names it removes it when a later compile no longer makes it.
TEST(file_set, a_name_beyond_ascii_is_written_put_back_and_removed_as_any_other)
{
	test_support::scratch_cwd dir;
	const std::string cafe = "data/compiled/gui/caf\xc3\xa9.cfg";
	// Stopped with the new file renamed in and the old one kept.
	dir.write(cafe, "new caf\xc3\xa9");
	dir.write(cafe + ".tmp-5-1", "old caf\xc3\xa9");
	dir.write("data/compiled/.commit-5", cafe + "\t" + cafe + ".tmp-5-0\t" + cafe + ".tmp-5-1\n");
	EXPECT_TRUE(recover_interrupted_commits("data/compiled"));
	EXPECT_EQ(files_here(), (tree{{cafe, "old caf\xc3\xa9"}}));

	const std::vector<file_set::output_folder> folders = {
	    {"data/compiled/gui", [](const std::string&) { return true; }}};
	{
		file_set outputs("data/compiled");
		ASSERT_TRUE(outputs.stage(cafe, "compiled caf\xc3\xa9"));
		std::vector<std::string> removed;
		ASSERT_TRUE(outputs.replace_list_of_outputs("data/compiled/outputs.txt", folders, &removed));
		ASSERT_TRUE(outputs.commit());
		EXPECT_EQ(removed, std::vector<std::string>());
	}
	EXPECT_EQ(files_here(),
	          (tree{{cafe, "compiled caf\xc3\xa9"}, {"data/compiled/outputs.txt", cafe + "\n"}}));
	file_set outputs("data/compiled");
	ASSERT_TRUE(outputs.stage("data/compiled/gui/menu.cfg", "menu"));
	std::vector<std::string> removed;
	ASSERT_TRUE(outputs.replace_list_of_outputs("data/compiled/outputs.txt", folders, &removed));
	ASSERT_TRUE(outputs.commit());
	EXPECT_EQ(removed, std::vector<std::string>{cafe});
	EXPECT_EQ(files_here(), (tree{{"data/compiled/gui/menu.cfg", "menu"},
	                              {"data/compiled/outputs.txt", "data/compiled/gui/menu.cfg\n"}}));
}
