// Helpers of the markup tests: a scratch data directory and a canonical form of trees.
#pragma once

#include <string>

#include "tests/core/support/scratch_cwd.hpp"
#include "zml/zml_fwd.hpp"

namespace zml_test {

// Makes a fresh directory with a "data" folder, makes it the current
// directory for the object's lifetime, and removes it afterwards.
class scratch_dir : public test_support::scratch_cwd {
public:
	scratch_dir() : test_support::scratch_cwd("zml_test_") { make_dir("data"); }
};

// The content of a tree as one text: names, prefixes, attribute names and
// texts, children in order. Comments, attribute order, line numbers and base
// elements are left out: the writer places the first and never keeps the
// rest, and base elements show only through the defaults they gave children.
// An empty attribute of a child read under a base element is left out too,
// because the writer omits it when the base element lacks it.
std::string canonical(const zml::const_node_ptr& el);

} // namespace zml_test
