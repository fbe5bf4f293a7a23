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
#include "tests/core/support/scratch_cwd.hpp"

namespace
{

typedef std::map<std::string, std::string> tree;

// Every file under the working directory with its content, the journal and temporaries included.
tree files_here()
{
	tree out;
	for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
		// The locks are the folder's for good, not a file of any set.
		const std::string name = e.path().filename().string();
		if (e.is_regular_file() && name != ".lock" && name != ".playing") {
			out[e.path().lexically_relative(".").string()] = read_file(e.path().string());
		}
	}
	return out;
}

const tree old_set = {{"out/a.cfg", "old a"},
                      {"out/b.cfg", "old b"},
                      {"out/gone.cfg", "old gone"},
                      {"pictures/p.png", "old picture"},
                      {"pictures/mine.png", "not the compiler's"}};
const tree new_set = {{"out/a.cfg", "new a"},
                      {"out/b.cfg", "new b"},
                      {"out/fresh.cfg", "new fresh"},
                      {"pictures/p.png", "new picture"},
                      {"pictures/mine.png", "not the compiler's"}};

// What a commit of these tests may name.
bool test_output(const std::string& path)
{
	return path.compare(0, 4, "out/") == 0 || path == "pictures/p.png";
}

void write_tree(const test_support::scratch_cwd& dir, const tree& t)
{
	for (const auto& f : t) {
		dir.write(f.first, f.second);
	}
}

// The commit of new_set over old_set.
bool commit_new_set()
{
	file_set outputs("out");
	for (const char* path : {"out/a.cfg", "out/fresh.cfg", "pictures/p.png", "out/b.cfg"}) {
		if (!outputs.stage(path, new_set.at(path))) {
			return false;
		}
	}
	outputs.remove_with_commit("out/gone.cfg");
	outputs.remove_with_commit("out/never_there.cfg");
	return outputs.commit();
}

// Runs the commit in a child killed just before its step n; the status it ended with.
int commit_killed_at(int n)
{
	const pid_t child = fork();
	if (child == 0) {
		file_set_testing::set_step_hook([n](int step) {
			if (step == n) {
				raise(SIGKILL);
			}
		});
		_exit(commit_new_set() ? 0 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return status;
}

int commit_steps()
{
	int steps = 0;
	file_set_testing::set_step_hook([&steps](int step) { steps = step; });
	EXPECT_TRUE(commit_new_set());
	file_set_testing::set_step_hook(nullptr);
	return steps;
}

// The put-back of data/compiled, whose journal .commit-5 is no commit of this program's: it fails, the
// journal is told with what makes it so, and no file changes.
void expect_journal_refused(const std::string& told, const std::string& journal)
{
	const tree before = files_here();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled")) << journal;
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: data/compiled/.commit-5 is not a journal of this program's compiles: " + told +
	                   "; it is left as it is and nothing it names is touched"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(files_here(), before) << journal;
}

} // namespace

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

// Who owns a commit is the lock its process holds, not a process number: a journal with no holder is
// put back though a process of its number (1, this test's own) lives; while its writer holds the lock,
// a reader waits and puts nothing back, and after it finished there is nothing to put back.
TEST(file_set, a_stopped_commit_is_put_back_whatever_its_number_and_a_live_one_never)
{
	test_support::scratch_cwd dir;
	for (const std::string& writer : {std::string("1"), std::to_string(getpid())}) {
		dir.write("out/a.cfg", "new a");
		dir.write("out/a.cfg.tmp-" + writer + "-0", "old a");
		dir.write("out/.commit-" + writer, "out/a.cfg\t\tout/a.cfg.tmp-" + writer + "-0\n");
		EXPECT_TRUE(recover_interrupted_commits("out", test_output));
		EXPECT_EQ(files_here(), (tree{{"out/a.cfg", "old a"}})) << writer;
	}

	int go[2], held[2];
	GTEST_ASSERT_EQ(pipe(go), 0);
	GTEST_ASSERT_EQ(pipe(held), 0);
	const pid_t writer = fork();
	GTEST_ASSERT_GE(writer, 0);
	if (writer == 0) {
		// A commit under way: the lock held, the journal written, a file replaced.
		const commit_lock lock("out", "the writer");
		dir.write("out/.commit-9", "out/a.cfg\t\tout/a.cfg.tmp-9-0\n");
		std::filesystem::rename("out/a.cfg", "out/a.cfg.tmp-9-0");
		dir.write("out/a.cfg", "newer a");
		char c = 'x';
		_exit(write(held[1], &c, 1) == 1 && read(go[0], &c, 1) == 1 && std::remove("out/.commit-9") == 0 &&
		              std::remove("out/a.cfg.tmp-9-0") == 0
		          ? 0
		          : 1);
	}
	char c;
	GTEST_ASSERT_EQ(read(held[0], &c, 1), 1);
	const pid_t reader = fork();
	GTEST_ASSERT_GE(reader, 0);
	if (reader == 0) {
		_exit(recover_interrupted_commits("out", test_output) ? 0 : 1);
	}
	// The reader waits while the writer lives; nothing of its commit is put back meanwhile.
	usleep(300 * 1000);
	int status = 0;
	EXPECT_EQ(waitpid(reader, &status, WNOHANG), 0) << "the reader did not wait for the live commit";
	EXPECT_EQ(files_here(), (tree{{"out/.commit-9", "out/a.cfg\t\tout/a.cfg.tmp-9-0\n"},
	                              {"out/a.cfg", "newer a"},
	                              {"out/a.cfg.tmp-9-0", "old a"}}));
	GTEST_ASSERT_EQ(write(go[1], "x", 1), 1);
	waitpid(writer, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	waitpid(reader, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_EQ(files_here(), (tree{{"out/a.cfg", "newer a"}}));
	for (int fd : {go[0], go[1], held[0], held[1]}) {
		close(fd);
	}
}

// A journal is outside input: one naming anything but the compiled data, or a temporary not of its own
// file, is followed in nothing, told with its name, and left where it is.
// A list of outputs is outside input: a name below a folder that holds a NUL or another control byte is
// no output, and the folder the system would see in its place is left whole.
TEST(file_set, a_list_of_outputs_naming_a_control_byte_removes_nothing)
{
	for (const std::string& name :
	     {std::string("data/compiled/level/\0\0oata", 26), std::string("data/compiled/level/a\ncfg"),
	      std::string("data/compiled/level/\x1b[2J")}) {
		test_support::scratch_cwd dir;
		dir.write("data/compiled/level/old.cfg", "an earlier compile's");
		dir.write("data/compiled/outputs.txt", "data/compiled/level/old.cfg\n" + name + "\n");
		file_set outputs("data/compiled");
		ASSERT_TRUE(outputs.stage("data/compiled/level/new.cfg", "this compile's"));
		std::vector<std::string> removed;
		const std::vector<file_set::output_folder> folders = {
		    {"data/compiled/level", [](const std::string&) { return true; }}};
		ASSERT_TRUE(outputs.replace_list_of_outputs("data/compiled/outputs.txt", folders, &removed));
		ASSERT_TRUE(outputs.commit());
		EXPECT_EQ(removed, std::vector<std::string>{"data/compiled/level/old.cfg"});
		EXPECT_EQ(files_here(), (tree{{"data/compiled/level/new.cfg", "this compile's"},
		                              {"data/compiled/outputs.txt", "data/compiled/level/new.cfg\n"}}));
	}
}

TEST(file_set, a_journal_naming_what_a_compile_does_not_write_touches_nothing)
{
	const struct {
		const char* line;
	} cases[] = {
	    {"../outside/notes.txt\t\t../outside/notes.txt.tmp-5-0"},
	    {"data/compiled/a.cfg\tdata/compiled/a.cfg.tmp-5-1\t/tmp/elsewhere"},
	    {"/work/notes.txt\t\t/work/notes.txt.tmp-5-0"},
	    {"data/compiled/../../outside/notes.txt\t\tdata/compiled/a.cfg.tmp-5-0"},
	    // A ".." whose own fields are right (its own keeping name, its own temporary): the path is refused
	    // for what it is, not for the names beside it.
	    {"data/compiled/../../outside/notes.txt\t\tdata/compiled/../../outside/notes.txt.tmp-5-0"},
	    {"data/compiled/../../outside/notes.txt\tdata/compiled/../../outside/notes.txt.tmp-5-0\t"},
	    {"data/compiled/a.cfg\t\tdata/compiled/b.cfg"},
	    {"images/mine.png\t\timages/mine.png.tmp-5-0"},
	    {"data/level/pond.cfg\tdata/level/pond.cfg.tmp-5-0\t"},
	    {"data/compiled/a.cfg\tdata/compiled/a.cfg.tmp-5-0"},
	};
	for (const auto& c : cases) {
		test_support::scratch_cwd dir;
		dir.write("outside/notes.txt", "the user's");
		dir.write("outside/notes.txt.tmp-5-0", "other");
		dir.write("data/compiled/a.cfg", "a");
		dir.write("data/compiled/a.cfg.tmp-5-0", "kept a");
		dir.write("data/compiled/a.cfg.tmp-5-1", "new a");
		dir.write("data/compiled/b.cfg", "b");
		dir.write("images/mine.png", "mine");
		dir.write("images/mine.png.tmp-5-0", "other");
		dir.write("data/level/pond.cfg", "pond");
		// A good line first: nothing of a journal is followed when any line is not one of a commit's.
		dir.write("data/compiled/.commit-5",
		          std::string("images/compiled-0.png\timages/compiled-0.png.tmp-5-0\t\n") + c.line + "\n");
		dir.write("images/compiled-0.png", "sheet");
		const tree before = files_here();
		testing::internal::CaptureStderr();
		EXPECT_FALSE(recover_interrupted_commits("data/compiled")) << c.line;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("ERROR: data/compiled/.commit-5 is not a journal of this program's compiles"),
		          std::string::npos)
		    << err;
		EXPECT_EQ(files_here(), before) << c.line;
	}
	// What the compilers write is followed.
	test_support::scratch_cwd dir;
	dir.write("data/compiled/level/a.cfg", "new a");
	dir.write("data/compiled/level/a.cfg.tmp-5-0", "old a");
	dir.write("images/tiles-compiled-2.png", "new sheet");
	dir.write("images/tiles-compiled-2.png.tmp-5-1", "new sheet");
	dir.write("data/compiled/.commit-5",
	          "data/compiled/level/a.cfg\t\tdata/compiled/level/a.cfg.tmp-5-0\n"
	          "images/tiles-compiled-2.png\timages/tiles-compiled-2.png.tmp-5-1\t\n");
	EXPECT_TRUE(recover_interrupted_commits("data/compiled"));
	EXPECT_EQ(files_here(), (tree{{"data/compiled/level/a.cfg", "old a"}}));
}

// A commit's journal is on the disk whole before anything is replaced, so an empty one, or one whose last
// line has no end (what a power cut leaves of a journal that was never synced), is no commit's: it is
// told and kept, and nothing it names is put back, even where what it holds reads as a commit's lines.
TEST(file_set, a_journal_empty_or_cut_short_touches_nothing)
{
	const struct {
		const char* journal;
		const char* told;
	} cases[] = {
	    {"", "it is empty"},
	    {"data/compiled/a.cfg\t\tdata/compiled/a.cfg.tmp-5-0\ndata/compiled/b.cfg\tdata/compiled/"
	     "b.cfg.tmp-5-1\t",
	     "its last line (\"data/compiled/b.cfg\tdata/compiled/b.cfg....\") has no end: it is cut short"},
	};
	for (const auto& c : cases) {
		test_support::scratch_cwd dir;
		dir.write("data/compiled/a.cfg", "new a");
		dir.write("data/compiled/a.cfg.tmp-5-0", "old a");
		dir.write("data/compiled/b.cfg", "new b");
		dir.write("data/compiled/.commit-5", c.journal);
		expect_journal_refused(c.told, c.journal);
	}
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

// A ".." anywhere in a name leads out of the folder the name starts in: no journal may hold it, whatever
// the parts around it, and a journal naming a file through one, below a folder the compiled data really
// has, is not followed: the file it reaches stays.
TEST(file_set, a_name_with_a_dot_dot_part_is_held_by_no_journal)
{
	for (const char* name :
	     {"..", "../a.cfg", "data/..", "data/../a.cfg", "data/compiled/..", "data/compiled/../a.cfg",
	      "data/compiled/level/..", "data/compiled/level/../a.cfg", "data/compiled/level/a.cfg/..",
	      "data/compiled/level/../../../outside/notes.txt", "images/../images/compiled-0.png"}) {
		EXPECT_FALSE(journal_may_hold(name)) << name;
		EXPECT_FALSE(is_compiled_data_path(name)) << name;
	}
	// Two dots that are only part of a name are a name.
	for (const char* name :
	     {"data/compiled/level/..a.cfg", "data/compiled/level/a..", "data/compiled/level/a..cfg"}) {
		EXPECT_TRUE(journal_may_hold(name)) << name;
	}

	test_support::scratch_cwd dir;
	const std::string path = "data/compiled/level/../../../outside/notes.txt";
	dir.write("data/compiled/level/a.cfg", "a");
	dir.write("outside/notes.txt", "the user's");
	dir.write("outside/notes.txt.tmp-5-0", "other");
	// As a file new in that set: a put-back would remove it.
	dir.write("data/compiled/.commit-5", path + "\t" + path + ".tmp-5-0\t\n");
	const tree before = files_here();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: data/compiled/.commit-5 is not a journal of this program's compiles"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(files_here(), before);
}

// A journal that is itself a symbolic link is not opened through it, even to a well-formed journal: it is
// kept and told, and nothing it names is put back.
TEST(file_set, a_journal_that_is_a_symbolic_link_is_kept_and_not_followed)
{
	test_support::scratch_cwd dir;
	dir.write("game/data/compiled/level/a.cfg", "new a");
	dir.write("game/data/compiled/level/a.cfg.tmp-9-0", "old a");
	dir.write("outside/journal", "data/compiled/level/a.cfg\t\tdata/compiled/level/a.cfg.tmp-9-0\n");
	std::filesystem::create_symlink("../../../outside/journal", "game/data/compiled/.commit-9");
	std::filesystem::current_path("game");
	const tree before = files_here();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(
	    err.find("ERROR: data/compiled/.commit-9 could not be read (it is a symbolic link): it is kept, "
	             "and what it names is not put back\n"),
	    std::string::npos)
	    << err;
	EXPECT_EQ(files_here(), before);
	EXPECT_TRUE(std::filesystem::is_symlink("data/compiled/.commit-9"));
	std::filesystem::current_path("..");
	EXPECT_EQ(read_file("outside/journal"),
	          "data/compiled/level/a.cfg\t\tdata/compiled/level/a.cfg.tmp-9-0\n");
}

// The refused line is quoted whole: its part at fault may lie far past its start, and two long lines
// that begin alike are told apart.
TEST(file_set, a_refused_journal_line_is_told_whole)
{
	const std::string line = "data/compiled/level/a-level-of-a-long-name.cfg\t\t../outside/notes.txt.tmp-5-0";
	test_support::scratch_cwd dir;
	dir.write("data/compiled/level/a-level-of-a-long-name.cfg", "a");
	dir.write("data/compiled/.commit-5", line + "\n");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(
	    err.find("ERROR: data/compiled/.commit-5 is not a journal of this program's compiles: it names what "
	             "a compile does not write (\"" +
	             line + "\"); it is left as it is and nothing it names is touched\n"),
	    std::string::npos)
	    << err;
}

// A game folder someone else made may hold links: a journal whose path passes through one, or names a
// link, is no commit of this program's. Nothing outside is touched, the journal stays, and it is told.
TEST(file_set, a_journal_through_a_symbolic_link_touches_nothing_outside)
{
	const struct {
		const char* link;   // made in the game folder, to the folder "outside" beside it
		const char* target; // what it points to
		const char* line;
		const char* told;
	} cases[] = {
	    {"data/compiled/x", "../../outside", "data/compiled/x/notes.txt\tdata/compiled/x/notes.txt.tmp-5-0\t",
	     "it names data/compiled/x/notes.txt, and data/compiled/x is a symbolic link"},
	    {"data/compiled/x", "", "data/compiled/x/notes.txt\t\tdata/compiled/x/notes.txt.tmp-5-0",
	     "it names data/compiled/x/notes.txt, and data/compiled/x is a symbolic link"},
	    {"data/compiled/a.cfg.tmp-5-0", "../../outside/notes.txt",
	     "data/compiled/a.cfg\t\tdata/compiled/a.cfg.tmp-5-0",
	     "it names data/compiled/a.cfg, and data/compiled/a.cfg.tmp-5-0 is a symbolic link"},
	    {"data/compiled/b.cfg", "../../outside/notes.txt",
	     "data/compiled/b.cfg\tdata/compiled/b.cfg.tmp-5-1\t",
	     "it names data/compiled/b.cfg, and data/compiled/b.cfg is a symbolic link"},
	};
	for (const auto& c : cases) {
		test_support::scratch_cwd dir;
		dir.write("game/data/compiled/a.cfg", "a");
		dir.write("game/data/compiled/b.cfg.tmp-5-1", "new b");
		dir.write("outside/notes.txt", "the user's");
		dir.write("outside/notes.txt.tmp-5-0", "other");
		const std::string target = *c.target ? c.target : std::filesystem::absolute("outside").string();
		std::filesystem::create_symlink(target, std::string("game/") + c.link);
		dir.write("game/data/compiled/.commit-5", std::string(c.line) + "\n");
		std::filesystem::current_path("game");
		expect_journal_refused(c.told, c.line);
		std::filesystem::current_path("..");
		EXPECT_EQ(read_file("outside/notes.txt"), "the user's") << c.line;
		EXPECT_EQ(read_file("outside/notes.txt.tmp-5-0"), "other") << c.line;
		EXPECT_EQ(std::filesystem::read_symlink(std::string("game/") + c.link).string(), target);
	}
}

// A journal that cannot be read is not an empty one: it is told with the reason and kept, and what it
// names stays as it is for a later reader that can read it. A FIFO is never waited on.
TEST(file_set, a_journal_that_cannot_be_read_is_kept)
{
	for (const bool fifo : {true, false}) {
		test_support::scratch_cwd dir;
		dir.write("data/compiled/a.cfg", "new a");
		dir.write("data/compiled/a.cfg.tmp-5-0", "old a");
		if (fifo) {
			GTEST_ASSERT_EQ(mkfifo("data/compiled/.commit-5", 0600), 0);
		} else {
			std::filesystem::create_directory("data/compiled/.commit-5");
		}
		const tree before = files_here();
		testing::internal::CaptureStderr();
		EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(std::string("ERROR: data/compiled/.commit-5 could not be read (") +
		                   "it is not a regular file" + "): it is kept, and what it names is not put back\n"),
		          std::string::npos)
		    << err;
		EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status("data/compiled/.commit-5")));
		EXPECT_EQ(files_here(), before);
	}
}

// A journal naming the lock files or another journal is no commit's: a put-back would take the lock from the
// compile holding it, or a stopped commit's journal from its next reader.
TEST(file_set, a_journal_naming_a_lock_or_a_journal_touches_nothing)
{
	for (const std::string name : {".lock", ".playing", ".commit-9"}) {
		test_support::scratch_cwd dir;
		const std::string path = "data/compiled/" + name;
		dir.write("data/compiled/.lock", "");
		dir.write("data/compiled/.playing", "");
		dir.write("data/compiled/.commit-9", "data/level/pond.cfg\t\tdata/level/pond.cfg.tmp-9-0\n");
		dir.write(path, "kept");
		dir.write(path + ".tmp-5-0", "other");
		// As a file new in that set: a put-back would remove it.
		dir.write("data/compiled/.commit-5", path + "\t" + path + ".tmp-5-0\t\n");
		testing::internal::CaptureStderr();
		EXPECT_FALSE(recover_interrupted_commits("data/compiled")) << name;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("ERROR: data/compiled/.commit-5 is not a journal of this program's compiles"),
		          std::string::npos)
		    << err;
		EXPECT_EQ(read_file(path), "kept") << name;
		EXPECT_TRUE(std::filesystem::exists("data/compiled/.commit-5")) << name;
	}
}

// The name of a journal is told as other names are: its control bytes never reach the terminal.
TEST(file_set, a_refused_journal_is_told_by_its_quoted_name)
{
	test_support::scratch_cwd dir;
	dir.write("data/compiled/a.cfg", "a");
	GTEST_ASSERT_EQ(mkfifo("data/compiled/.commit-5\x1b[2J", 0600), 0);
	std::filesystem::create_directory_symlink("..", "data/compiled/x");
	dir.write("data/compiled/.commit-6\x1b[2J", "data/compiled/x/a.cfg\tdata/compiled/x/a.cfg.tmp-6-0\t\n");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
	EXPECT_NE(err.find("ERROR: " + message_quote("data/compiled/.commit-5\x1b[2J") + " could not be read ("),
	          std::string::npos)
	    << err;
	EXPECT_NE(err.find("ERROR: " + message_quote("data/compiled/.commit-6\x1b[2J") +
	                   " is not a journal of this program's compiles: it names data/compiled/x/a.cfg"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(read_file("data/compiled/a.cfg"), "a");
}

// A list of outputs naming a folder or a link: only files go with a commit; a folder stays whole and is
// not told as removed, a link stays and is told.
TEST(file_set, a_list_of_outputs_removes_only_files)
{
	test_support::scratch_cwd dir;
	dir.write("data/compiled/level/old.cfg", "an earlier compile's");
	dir.write("data/compiled/level/mine/notes.txt", "the user's");
	dir.write("outside.txt", "the user's");
	std::filesystem::create_symlink("../../../outside.txt", "data/compiled/level/linked.cfg");
	dir.write("data/compiled/outputs.txt",
	          "data/compiled/level/old.cfg\ndata/compiled/level/mine\ndata/compiled/level/linked.cfg\n");
	file_set outputs("data/compiled");
	ASSERT_TRUE(outputs.stage("data/compiled/level/new.cfg", "this compile's"));
	std::vector<std::string> removed;
	const std::vector<file_set::output_folder> folders = {
	    {"data/compiled/level", [](const std::string&) { return true; }}};
	testing::internal::CaptureStderr();
	ASSERT_TRUE(outputs.replace_list_of_outputs("data/compiled/outputs.txt", folders, &removed));
	ASSERT_TRUE(outputs.commit());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(removed, std::vector<std::string>{"data/compiled/level/old.cfg"});
	EXPECT_NE(err.find("data/compiled/outputs.txt names data/compiled/level/linked.cfg, a symbolic link"),
	          std::string::npos)
	    << err;
	// The link is read through: what it points to is still there.
	EXPECT_EQ(files_here(), (tree{{"data/compiled/level/new.cfg", "this compile's"},
	                              {"data/compiled/level/linked.cfg", "the user's"},
	                              {"data/compiled/level/mine/notes.txt", "the user's"},
	                              {"data/compiled/outputs.txt", "data/compiled/level/new.cfg\n"},
	                              {"outside.txt", "the user's"}}));
	EXPECT_TRUE(std::filesystem::is_symlink("data/compiled/level/linked.cfg"));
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

// A refused journal is left and the ones after it are still put back: each journal is a commit of its own.
TEST(file_set, a_refused_journal_stops_the_put_back_of_no_other)
{
	test_support::scratch_cwd dir;
	dir.write("data/level/pond.cfg", "pond");
	dir.write("data/level/pond.cfg.tmp-3-0", "other");
	const std::string refused = "data/level/pond.cfg\t\tdata/level/pond.cfg.tmp-3-0\n";
	dir.write("data/compiled/.commit-3", refused);
	// Before it and after it in the order they are read, a commit stopped with one file replaced.
	for (const char* n : {"2", "5"}) {
		const std::string file = std::string("data/compiled/") + n + ".cfg";
		dir.write(file, "new");
		dir.write(file + ".tmp-" + n + "-0", "old");
		dir.write(std::string("data/compiled/.commit-") + n, file + "\t\t" + file + ".tmp-" + n + "-0\n");
	}
	testing::internal::CaptureStderr();
	EXPECT_FALSE(recover_interrupted_commits("data/compiled"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: data/compiled/.commit-3 is not a journal of this program's compiles"),
	          std::string::npos)
	    << err;
	EXPECT_EQ(files_here(), (tree{{"data/compiled/.commit-3", refused},
	                              {"data/compiled/2.cfg", "old"},
	                              {"data/compiled/5.cfg", "old"},
	                              {"data/level/pond.cfg", "pond"},
	                              {"data/level/pond.cfg.tmp-3-0", "other"}}));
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
