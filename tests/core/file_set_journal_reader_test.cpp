// The journal of a stopped commit read back: what it names is put back, and one that is no commit of
// this program's is told and left, touching nothing.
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
