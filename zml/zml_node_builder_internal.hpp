// Direct access to an element's attribute array and order, for the parser and
// the copy, which build them whole instead of one name at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zml/zml_node.hpp"

namespace zml {

struct node_builder {
	static node::attr_map& attributes(node& n) { return n.attributes_; }
	typedef std::shared_ptr<const std::vector<std::string>> shared_order;
	static const shared_order& attr_order(const node& n) { return n.attr_order_; }
	static void set_attr_order(node& n, const shared_order& order) { n.attr_order_ = order; }
};

} // namespace zml
