// The list of a compile's outputs: only files an earlier compile wrote and this one no longer makes go.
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
