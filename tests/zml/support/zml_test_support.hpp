// Helpers of the markup tests: a scratch data directory and a canonical form of trees.
#pragma once

#include <string>

#include "zml/zml_fwd.hpp"

namespace zml_test {

// Makes a fresh directory with a "data" folder, makes it the current
// directory for the object's lifetime, and removes it afterwards.
class scratch_dir {
public:
	scratch_dir();
	~scratch_dir();
	scratch_dir(const scratch_dir&) = delete;
	scratch_dir& operator=(const scratch_dir&) = delete;

	// Writes a file under the scratch directory (path relative to it).
	void write(const std::string& relative_path, const std::string& text) const;
	const std::string& path() const { return path_; }

private:
	std::string path_;
	std::string old_cwd_;
};

// The content of a tree as one text: names, prefixes, attribute names and
// texts, children in order. Comments, attribute order, line numbers and base
// elements are left out: the writer places the first and never keeps the
// rest, and base elements show only through the defaults they gave children.
// An empty attribute of a child read under a base element is left out too,
// because the writer omits it when the base element lacks it.
std::string canonical(const zml::const_node_ptr& el);

} // namespace zml_test
