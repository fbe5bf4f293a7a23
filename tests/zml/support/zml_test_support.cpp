// Helpers of the markup tests: the canonical form of trees.
#include "tests/zml/support/zml_test_support.hpp"

#include <string>

#include "zml/zml_node.hpp"

namespace zml_test {

namespace {

// Walks the tree depth first, parent before children, appending one line per element to a shared
// string, indented one space per level.
void describe(const zml::node& el, bool under_base, std::string& out, int depth)
{
	out += std::string(depth, ' ') + "<" + el.prefix() + ":" + el.name() + ">";
	for (zml::node::const_attr_iterator i = el.begin_attr(); i != el.end_attr(); ++i) {
		if (under_base && i->second.str().empty()) {
			continue;
		}
		out += " " + i->first + "=[" + i->second.str() + "]";
	}
	out += "\n";
	for (const zml::node_ptr& child : el.children()) {
		// The parent is asked by the child's name, so the flag is decided afresh for each child
		// and grandchildren don't inherit it.
		describe(*child, static_cast<bool>(el.get_base_element(child->name())), out, depth + 1);
	}
}

} // namespace

std::string canonical(const zml::const_node_ptr& el)
{
	std::string out;
	// No parent is consulted for the root, so its empty attributes stay, as in " x=[]".
	describe(*el, false, out, 0);
	return out;
}

} // namespace zml_test
