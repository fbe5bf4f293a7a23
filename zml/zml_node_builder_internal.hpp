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
	// The same, carved from a reader's open store, which the element holds
	// from then on.
	static node_ptr make(const char* begin, const char* end, detail::store& s);
	static node::attr_map& attributes(node& n) { return n.attributes_; }

	// For a reader that makes an element's attributes: room for count more.
	static void reserve_attributes(node& n, std::size_t count)
	{
		if (detail::store* const s = open_store(n)) {
			n.attributes_.reserve_in(*s, n.attributes_.size() + count);
		} else {
			n.attributes_.reserve(n.attributes_.size() + count);
		}
	}
	// Adds an attribute whose name comes after every name the element has
	// (the reader sorted its names and kept the last of equal ones): no
	// comparison, no copy of the name. The text is [text, text + size).
	static void append_sorted_attribute(node& n, attr_name name, const char* text, std::size_t size,
	                                    value::numbered_file file, int line)
	{
		n.attributes_.append_text(name, text, size, file, line, text_store(n));
	}
	// Any attribute, in any order: a name the element has gets the new value,
	// as set_attr gives it.
	static void add_attribute(node& n, attr_name name, const char* text, std::size_t size,
	                          value::numbered_file file, int line)
	{
		node::attr_map& a = n.attributes_;
		if (a.empty() || name_less()(static_cast<const node::attr_map&>(a).back().first.str(), name.str())) {
			a.append_text(name, text, size, file, line, text_store(n));
		} else {
			n.set_attr(name, value(text, text + size, file, line));
		}
	}
	// The same, named by the bytes [name, name + name_size).
	static void add_attribute(node& n, const char* name, std::size_t name_size, const char* text,
	                          std::size_t size, value::numbered_file file, int line)
	{
		add_attribute(n, attr_name(name, name_size), text, size, file, line);
	}
	typedef std::shared_ptr<const std::vector<std::string>> shared_order;
	static const shared_order& attr_order(const node& n) { return n.attr_order_; }
	// An order read in another element's store (see set_kept_attr_order)
	// is copied: this element may outlive that store.
	static void set_attr_order(node& n, const shared_order& order)
	{
		n.attr_order_ = order && order.use_count() == 0 ? std::make_shared<const std::vector<std::string>>(*order)
		                                                : order;
	}
	// For the reader: an order the store s keeps (it was given to keep()),
	// which the elements carved from s read where it is, without a count to
	// change when they go. Any other element shares it as set_attr_order does.
	static void set_kept_attr_order(node& n, detail::store& s, const shared_order& order)
	{
		if (open_store(n) == &s) {
			n.attr_order_ = shared_order(std::shared_ptr<void>(), order.get());
		} else {
			n.attr_order_ = order;
		}
	}
	// The element's store while its reader fills it, or null.
	static detail::store* open_store(const node& n)
	{
		return n.store_ != nullptr && n.store_->open() ? n.store_ : nullptr;
	}
	// The element's store while its reader fills it and it takes texts, or null.
	static detail::store* text_store(const node& n)
	{
		return n.store_ != nullptr && n.store_->takes_texts() ? n.store_ : nullptr;
	}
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
