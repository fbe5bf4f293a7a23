// Direct access to an element's attribute array and order, for the parser and
// the copy, which build them whole instead of one name at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zml/zml_node.hpp"

namespace zml {

struct node_builder {
	// A new element, its count and itself in one block from a pool of such
	// blocks (the parser and the copy make elements by the thousand).
	static node_ptr make(std::string name);
	// The same, named by the bytes [begin, end).
	static node_ptr make(const char* begin, const char* end);
	static node::attr_map& attributes(node& n) { return n.attributes_; }
	typedef std::shared_ptr<const std::vector<std::string>> shared_order;
	static const shared_order& attr_order(const node& n) { return n.attr_order_; }
	static void set_attr_order(node& n, const shared_order& order) { n.attr_order_ = order; }
	// Adds a child without keeping the name index sorted: lookups on the
	// element are wrong until finish_children.
	static void append_child(node& n, const node_ptr& child) { n.append_child(child); }
	static void finish_children(node& n) { n.sort_children(); }
	// Moves the children from[first..] to the end of n's (one allocation),
	// leaving from as long as first; finishes the name order.
	static void adopt_children(node& n, std::vector<node_ptr>& from, std::size_t first)
	{
		n.adopt_children(from, first);
	}
};

} // namespace zml
