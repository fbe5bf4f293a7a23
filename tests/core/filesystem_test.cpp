// File helpers in a scratch directory: reading, atomic writing, directories and listings.
#include <gtest/gtest.h>

#include "core/filesystem.hpp"
#include "core/platform.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tests/core/support/temp_dir.hpp"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using test_support::temp_dir;
typedef std::vector<std::string> names;

namespace
{

names entries_of(const std::string& dir)
{
	names res;
	DIR* d = opendir(dir.c_str());
	if (d == nullptr) {
		return res;
	}
	while (const dirent* e = readdir(d)) {
		const std::string name = e->d_name;
		if (name != "." && name != "..") {
			res.push_back(name);
		}
	}
	closedir(d);
	std::sort(res.begin(), res.end());
	return res;
}

bool is_dir(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t current_umask()
{
	const mode_t mask = umask(0);
	umask(mask);
	return mask;
}

// Points "PROGDIR:" at a scratch directory for one test.
class program_dir_scope
{
  public:
	explicit program_dir_scope(const std::string& dir) { platform::set_program_dir(dir); }
	~program_dir_scope() { platform::set_program_dir(""); }
};

} // namespace

TEST(filesystem, read_file_gives_every_byte_or_nothing)
{
	temp_dir tmp;
	const std::string data("a\0b\xff\n\r\n", 7);
	tmp.write("bin", data);
	tmp.write("empty", "");
	EXPECT_EQ(read_file(tmp.file("bin")), data);
	EXPECT_EQ(read_file(tmp.file("empty")), "");
	EXPECT_EQ(read_file(tmp.file("missing")), "");
	EXPECT_EQ(read_file(tmp.path()), "");
	EXPECT_TRUE(file_exists(tmp.file("empty")));
	EXPECT_FALSE(file_exists(tmp.file("missing")));
	EXPECT_EQ(find_file("x/y.cfg"), "x/y.cfg");
}

// A folder of sources holding a FIFO or a device (or a link to one) tells each with its name, below the
// folder too when asked; regular files, folders, links to regular files and hidden names are not told.
TEST(filesystem, sources_in_dir_can_be_read_tells_each_fifo_and_device)
{
	test_support::scratch_cwd dir;
	dir.write("data/level/a.cfg", "a");
	dir.write("data/objects/props/crate.cfg", "crate");
	GTEST_ASSERT_EQ(symlink("a.cfg", "data/level/link.cfg"), 0);
	GTEST_ASSERT_EQ(mkfifo("data/level/.hidden", 0600), 0);
	GTEST_ASSERT_EQ(mkfifo("data/level/a.cfg.tmp-5-0", 0600), 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(sources_in_dir_can_be_read("data/level/", false));
	EXPECT_TRUE(sources_in_dir_can_be_read("data/objects", true));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	GTEST_ASSERT_EQ(mkfifo("data/level/b.cfg", 0600), 0);
	GTEST_ASSERT_EQ(symlink("/dev/zero", "data/objects/props/zero.cfg"), 0);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(sources_in_dir_can_be_read("data/level/", false));
	EXPECT_TRUE(sources_in_dir_can_be_read("data/objects", false));
	EXPECT_FALSE(sources_in_dir_can_be_read("data/objects", true));
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR: could not read file: data/level/b.cfg: it is a FIFO, not a regular file\n"
	          "ERROR: could not read file: data/objects/props/zero.cfg: it is a device, not a regular file\n");
}

// A source that is there but cannot be reached is no source that is gone: a link that leads nowhere (a
// disk not mounted) or to itself is told with where it leads and why, and so is a folder, or a folder
// below, that cannot be opened, missing or a link to nothing. Only a name that is not there at all is
// passed over.
TEST(filesystem, sources_in_dir_can_be_read_tells_each_link_and_folder_that_cannot_be_reached)
{
	const struct {
		const char* link;
		const char* target;
		const char* dir;
		bool below;
		const char* told;
	} cases[] = {
	    {"data/level/gone.cfg", "nowhere.cfg", "data/level", false,
	     "ERROR: could not read file: data/level/gone.cfg: it is a symbolic link to nowhere.cfg, which "
	     "cannot "
	     "be reached (No such file or directory)\n"},
	    {"data/level/loop.cfg", "loop.cfg", "data/level/", false,
	     "ERROR: could not read file: data/level/loop.cfg: it is a symbolic link to loop.cfg, which cannot "
	     "be "
	     "reached (Too many levels of symbolic links)\n"},
	    {"data/objects/props", "/mnt/not-mounted/props", "data/objects", true,
	     "ERROR: could not read file: data/objects/props: it is a symbolic link to /mnt/not-mounted/props, "
	     "which cannot be reached (No such file or directory)\n"},
	    {"data/gui", "/mnt/not-mounted/gui", "data/gui", false,
	     "ERROR: could not read the folder data/gui: it is a symbolic link to /mnt/not-mounted/gui, which "
	     "cannot be reached (No such file or directory)\n"},
	    {nullptr, nullptr, "data/gui", false,
	     "ERROR: could not read the folder data/gui: No such file or directory\n"},
	    {"data/level", "level", "data/level/", false,
	     "ERROR: could not read the folder data/level/: it is a symbolic link to level, which cannot be "
	     "reached (Too many levels of symbolic links)\n"},
	};
	for (const auto& c : cases) {
		test_support::scratch_cwd dir;
		if (c.link == nullptr || std::string(c.link).find("data/level/") == 0) {
			dir.write("data/level/a.cfg", "a");
		}
		dir.write("data/objects/crate.cfg", "crate");
		if (c.link != nullptr) {
			std::filesystem::create_directories(std::filesystem::path(c.link).parent_path());
			GTEST_ASSERT_EQ(symlink(c.target, c.link), 0) << c.link;
		}
		testing::internal::CaptureStderr();
		EXPECT_FALSE(sources_in_dir_can_be_read(c.dir, c.below)) << c.dir;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
	}
	// A folder below that is not there at all holds nothing that is gone unseen; an empty folder is one.
	test_support::scratch_cwd dir;
	dir.write("data/objects/crate.cfg", "crate");
	std::filesystem::create_directories("data/level");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(sources_in_dir_can_be_read("data/objects", true));
	EXPECT_TRUE(sources_in_dir_can_be_read("data/level", false));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Data is read from regular files only. A FIFO would hold the reader until something wrote to it, a
// device such as /dev/zero would be read until memory ran out; those, a folder, and a link to any of
// them are refused, each told with its name. A link to a regular file reads as the file. The reads go
// on in a child with an alarm (and, where the sanitizer leaves room, a bound on memory), so that a
// reader that waits or reads without end fails the test instead of holding it.
TEST(filesystem, read_file_reads_regular_files_only_and_tells_anything_else)
{
	test_support::scratch_cwd dir;
	dir.write("level.cfg", "the level");
	GTEST_ASSERT_EQ(symlink("level.cfg", "link.cfg"), 0);
	GTEST_ASSERT_EQ(mkfifo("fifo.cfg", 0600), 0);
	GTEST_ASSERT_EQ(symlink("fifo.cfg", "to-fifo.cfg"), 0);
	GTEST_ASSERT_EQ(symlink("/dev/zero", "zero.cfg"), 0);
	GTEST_ASSERT_EQ(mkdir("folder.cfg", 0700), 0);
	const pid_t child = fork();
	GTEST_ASSERT_GE(child, 0);
	if (child == 0) {
		alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
		const rlimit memory = {rlim_t(1) << 30, rlim_t(1) << 30};
		setrlimit(RLIMIT_AS, &memory);
#endif
		testing::internal::CaptureStderr();
		bool as_expected = read_file("level.cfg") == "the level" && read_file("link.cfg") == "the level";
		for (const char* name : {"fifo.cfg", "to-fifo.cfg", "zero.cfg", "folder.cfg", "missing.cfg"}) {
			// Asked whether it is there, as the readers of levels and saves ask first: the FIFO is not
			// waited on for that either.
			as_expected = file_exists(name) == (name != std::string("missing.cfg")) &&
			              read_file(name).empty() && as_expected;
		}
		as_expected = write_file("told.txt", testing::internal::GetCapturedStderr()) && as_expected;
		_exit(as_expected ? 0 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_EQ(read_file("told.txt"),
	          "ERROR: could not read file: fifo.cfg: it is a FIFO, not a regular file\n"
	          "ERROR: could not read file: to-fifo.cfg: it is a FIFO, not a regular file\n"
	          "ERROR: could not read file: zero.cfg: it is a device, not a regular file\n"
	          "ERROR: could not read file: folder.cfg: it is a folder, not a regular file\n");
}

TEST(filesystem, write_file_replaces_the_content_and_leaves_no_temporary)
{
	temp_dir tmp;
	const std::string path = tmp.file("out.cfg");
	const std::string data("zero\0bytes\0", 11);
	EXPECT_TRUE(write_file(path, data));
	EXPECT_EQ(read_file(path), data);
	EXPECT_TRUE(write_file(path, "short"));
	EXPECT_EQ(read_file(path), "short");
	EXPECT_TRUE(write_file(path, ""));
	EXPECT_EQ(read_file(path), "");
	EXPECT_TRUE(file_exists(path));
	EXPECT_EQ(entries_of(tmp.path()), names{"out.cfg"});
}

// A write past the file-size limit is refused as a full disk is: told with the
// reason, nothing left behind, and the program goes on (the signal would kill it).
TEST(filesystem, a_write_past_the_file_size_limit_is_refused_and_leaves_nothing)
{
	temp_dir tmp;
	const std::string path = tmp.file("level.cfg");
	tmp.write("level.cfg", "old");
	const pid_t child = fork();
	GTEST_ASSERT_GE(child, 0);
	if (child == 0) {
		const rlimit limit = {16, 16};
		setrlimit(RLIMIT_FSIZE, &limit);
		std::string why;
		const bool written = write_file(path, std::string(4096, 'x'), &why);
		_exit(!written && why == std::strerror(EFBIG) ? 7 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
	EXPECT_EQ(entries_of(tmp.path()), names{"level.cfg"});
	EXPECT_EQ(read_file(path), "old");
}

// What a killed writer left beside a file goes with the next good write of that
// file; a live writer's temporary and other files' temporaries stay.
TEST(filesystem, a_good_write_removes_the_temporaries_of_writers_that_are_gone)
{
	temp_dir tmp;
	const pid_t gone = fork();
	GTEST_ASSERT_GE(gone, 0);
	if (gone == 0) {
		_exit(0);
	}
	waitpid(gone, nullptr, 0);
	const std::string dead = std::to_string(gone);
	const std::string live = std::to_string(getppid());
	tmp.write("save.cfg.tmp-" + dead + "-3", "cut");
	tmp.write("save.cfg.tmp-" + dead, "cut picture");
	tmp.write("save.cfg.tmp-" + live + "-1", "being written");
	tmp.write("other.cfg.tmp-" + dead + "-1", "another file's");
	tmp.write("save.cfg.tmp-x", "not a temporary");
	EXPECT_TRUE(write_file(tmp.file("save.cfg"), "new"));
	EXPECT_EQ(entries_of(tmp.path()), (names{"other.cfg.tmp-" + dead + "-1", "save.cfg",
	                                         "save.cfg.tmp-" + live + "-1", "save.cfg.tmp-x"}));
}

TEST(filesystem, temporary_file_names_are_a_write_s_and_no_others)
{
	const struct {
		const char* name;
		bool temporary;
	} cases[] = {
	    {"long-meadow.cfg.tmp-4242-0", true},
	    {"a.tmp-1-23", true},
	    {"shot.png.tmp-77", true},
	    {"long-meadow.cfg", false},
	    {"a.tmp-", false},
	    {"a.tmp-1-", false},
	    {"a.tmp-1-2-3", false},
	    {"a.tmp-x1", false},
	    {".tmp-1-2", false},
	    {"a.tmp-1-2.cfg", false},
	    {"tmp-1-2", false},
	    {"a.tmp--1", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(is_temporary_file_name(c.name), c.temporary) << c.name;
	}
}

TEST(filesystem, failed_write_is_reported_and_changes_nothing)
{
	temp_dir tmp;
	// A directory in the way: the final rename cannot replace it.
	::mkdir(tmp.file("taken").c_str(), 0700);
	tmp.write("taken/inside", "kept");
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(write_file(tmp.file("taken"), "new"));
	EXPECT_FALSE(write_file(tmp.file("no/such/dir/file"), "new"));
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not write file: " + tmp.file("taken") + ": "), std::string::npos) << err;
	EXPECT_NE(err.find("ERROR: could not write file: " + tmp.file("no/such/dir/file") + ": "),
	          std::string::npos)
	    << err;
	EXPECT_EQ(read_file(tmp.file("taken/inside")), "kept");
	EXPECT_EQ(entries_of(tmp.path()), names{"taken"});
}

TEST(filesystem, get_dir_opens_or_creates)
{
	temp_dir tmp;
	EXPECT_EQ(get_dir(tmp.path()), tmp.path());

	const std::string fresh = tmp.file("fresh");
	EXPECT_EQ(get_dir(fresh), fresh);
	struct stat st;
	GTEST_ASSERT_EQ(stat(fresh.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0770 & ~current_umask());

	const std::string orphan = tmp.file("missing/child");
	::testing::internal::CaptureStderr();
	EXPECT_EQ(get_dir(orphan), "");
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
	          "could not open or create directory: " + orphan + "\n");
	EXPECT_FALSE(is_dir(orphan));
}

TEST(filesystem, listing_joins_paths_by_the_directory_text)
{
	temp_dir tmp;
	tmp.write("b.cfg", "");
	tmp.write("a.cfg", "");
	tmp.write(".hidden", "");
	tmp.write("sub/x", "");
	tmp.write(".git/y", "");
	const program_dir_scope scope(tmp.path());

	struct row {
		std::string dir;
		names files, dirs;
	};
	const row rows[] = {
	    {tmp.path(), {tmp.file("a.cfg"), tmp.file("b.cfg")}, {tmp.file("sub")}},
	    {tmp.path() + "/", {tmp.file("a.cfg"), tmp.file("b.cfg")}, {tmp.file("sub")}},
	    {"PROGDIR:", {"PROGDIR:a.cfg", "PROGDIR:b.cfg"}, {"PROGDIR:sub"}},
	    {"PROGDIR:sub", {"PROGDIR:sub/x"}, {}},
	};
	for (const row& r : rows) {
		names files, dirs;
		get_files_in_dir(r.dir, &files, &dirs, false);
		EXPECT_EQ(files, r.files) << r.dir;
		EXPECT_EQ(dirs, r.dirs) << r.dir;
	}

	names files{"b0"}, dirs;
	get_files_in_dir(tmp.path(), &files, nullptr, true);
	get_files_in_dir(tmp.path(), nullptr, &dirs);
	EXPECT_EQ(files, (names{"a.cfg", "b.cfg", "b0"}));
	EXPECT_EQ(dirs, names{"sub"});

	names untouched{"z"};
	get_files_in_dir(tmp.file("missing"), &untouched, &untouched);
	EXPECT_EQ(untouched, names{"z"});
}

TEST(filesystem, unique_names_keep_the_path_visited_last)
{
	temp_dir tmp;
	tmp.write("same", "top");
	tmp.write("a/same", "a");
	tmp.write("b/same", "b");
	tmp.write("b/deep/other", "");
	tmp.write("top_only", "");
	std::map<std::string, std::string> found{{"old", "x"}};
	get_unique_filenames_under_dir(tmp.path(), &found);
	const std::map<std::string, std::string> expected{{"old", "x"},
	                                                  {"same", tmp.path() + "/b/same"},
	                                                  {"other", tmp.path() + "/b/deep/other"},
	                                                  {"top_only", tmp.path() + "/top_only"}};
	EXPECT_EQ(found, expected);
	// Named with a separator at its end, the directory gives the same paths: one separator each.
	std::map<std::string, std::string> from_slash{{"old", "x"}};
	get_unique_filenames_under_dir(tmp.path() + "/", &from_slash);
	EXPECT_EQ(from_slash, expected);

	std::map<std::string, std::string> none;
	std::string long_dir = tmp.path();
	long_dir += std::string(1025 - long_dir.size(), '/');
	GTEST_ASSERT_EQ(long_dir.size(), 1025u);
	get_unique_filenames_under_dir(long_dir, &none);
	EXPECT_TRUE(none.empty());
	long_dir.pop_back();
	get_unique_filenames_under_dir(long_dir, &none);
	EXPECT_FALSE(none.empty());
}

TEST(filesystem, user_data_dir_lives_in_the_program_directory)
{
	temp_dir tmp;
	const program_dir_scope scope(tmp.path());
	EXPECT_EQ(get_user_data_dir(), "PROGDIR:.moonhollow");
	EXPECT_TRUE(is_dir(tmp.file(".moonhollow/editor")));
	EXPECT_TRUE(is_dir(tmp.file(".moonhollow/saves")));
	EXPECT_EQ(get_saves_dir(), "PROGDIR:.moonhollow/saves");

	// Without a user directory there is no saves directory either (and none
	// is made at the root of the file system).
	const program_dir_scope nowhere(tmp.file("missing/deeper"));
	::testing::internal::CaptureStderr();
	EXPECT_EQ(get_saves_dir(), "");
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "could not open or create directory: PROGDIR:.moonhollow\n");
}

TEST(platform, program_paths_map_to_the_program_directory)
{
	// The running test binary is found in its own program directory.
	const std::string exe_dir = platform::program_dir();
	EXPECT_FALSE(exe_dir.empty());
	EXPECT_TRUE(file_exists(std::string("PROGDIR:") + program_invocation_short_name)) << exe_dir;

	const program_dir_scope scope("/some/dir");
	struct row {
		const char* in;
		const char* out;
	};
	static const row rows[] = {
	    {"PROGDIR:", "/some/dir"},
	    {"PROGDIR:.moonhollow", "/some/dir/.moonhollow"},
	    {"/PROGDIR/locale/fr", "/some/dir/locale/fr"},
	    {"PROGDIR:/saves", "/some/dir/saves"},
	    {"data/level/a.cfg", "data/level/a.cfg"},
	    {"/PROGDIRX/a", "/PROGDIRX/a"},
	    {"progdir:a", "progdir:a"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(platform::native_path(r.in), r.out) << r.in;
	}
	EXPECT_EQ(platform::expand_home("~/saves"), "PROGDIR:/saves");
	EXPECT_EQ(platform::expand_home("~"), "PROGDIR:");
	EXPECT_EQ(platform::expand_home("a~"), "a~");
	EXPECT_EQ(platform::native_path(platform::expand_home("~/x")), "/some/dir/x");
}
