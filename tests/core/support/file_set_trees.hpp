// The trees of files the file set's tests write, commit over and compare: an old set, the new one, and the
// commit of the one over the other, whole, killed at a step or put back.
#pragma once

#include <map>
#include <string>

#include "tests/core/support/scratch_cwd.hpp"

namespace file_set_trees
{

typedef std::map<std::string, std::string> tree;

// Every file under the working directory with its content, the journal and temporaries included.
tree files_here();

extern const tree old_set;
extern const tree new_set;

// What a commit of these tests may name.
bool test_output(const std::string& path);

void write_tree(const test_support::scratch_cwd& dir, const tree& t);

// The commit of new_set over old_set.
bool commit_new_set();

// Runs the commit in a child killed just before its step n; the status it ended with.
int commit_killed_at(int n);

int commit_steps();

// The put-back of data/compiled, whose journal .commit-5 is no commit of this program's: it fails, the
// journal is told with what makes it so, and no file changes.
void expect_journal_refused(const std::string& told, const std::string& journal);

} // namespace file_set_trees
