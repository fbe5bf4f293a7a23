// The trees of files the file set's tests write, commit over and compare.
#include "tests/core/support/file_set_trees.hpp"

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

namespace file_set_trees
{

// Writes the old file tree or the new, commits the new over the old and reads back what lies on
// disk, so that tests can compare it with old_set or new_set. Paths are relative, so the scratch
// directory must be the working directory first. commit_steps runs a whole commit and returns its
// last step number, and commit_killed_at ends one at a chosen step. Keys are taken relative to
// ".", so they read out/a.cfg, as in the sets.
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

// gone.cfg is only in the old set and fresh.cfg only in the new, while mine.png is the same in
// both, as a file the commit must leave alone.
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

int commit_killed_at(int n)
{
	const pid_t child = fork();
	if (child == 0) {
		// The hook is set in the child alone, and SIGKILL lets no cleanup run. If n is past the
		// last step, the child commits and the status is that of a normal exit.
		file_set_testing::set_step_hook([n](int step) {
			if (step == n) {
				raise(SIGKILL);
			}
		});
		// _exit keeps the child from running the exit handlers it inherited from the test program.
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
	// The hook refers to the local steps, so it must be gone before this returns.
	file_set_testing::set_step_hook(nullptr);
	return steps;
}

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

} // namespace file_set_trees
