// Direct access to an element's attribute array and order, for the parser and
// the copy, which build them whole instead of one name at a time.
#pragma once

#include <string>
#include <vector>

#include "zml/zml_node.hpp"

namespace zml {

struct node_builder {
	static node::attr_map& attributes(node& n) { return n.attributes_; }
	static std::vector<std::string>& attr_order(node& n) { return n.attr_order_; }
};

} // namespace zml
