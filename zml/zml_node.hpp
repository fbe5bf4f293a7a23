// A markup element: attributes, children by name and in order, comments and base elements.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "zml/zml_fwd.hpp"
#include "zml/zml_value.hpp"

namespace zml {

struct node_builder;

// Byte-wise name order, as std::less<std::string> gives it (unsigned bytes,
// shorter first on a common prefix), without a library call for the usual
// short names that differ early.
struct name_less {
	bool operator()(const std::string& a, const std::string& b) const
	{
		const std::size_t size = a.size() < b.size() ? a.size() : b.size();
		const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
		const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
		for (std::size_t n = 0; n != size; ++n) {
			if (x[n] != y[n]) {
				return x[n] < y[n];
			}
		}
		return a.size() < b.size();
	}
};

// Names are ordered byte-wise (unsigned bytes, shorter first on a common
// prefix): std::less<std::string> compares through char_traits<char>, which
// compares as unsigned char.
//
// The attributes are one sorted array (an element has a handful, read far
// more often than changed): setting a new attribute moves the later entries,
// so a reference to a value lasts only until the element gains an attribute.
// The parts most elements lack (schema, prefix, comments, base elements) live in one
// block made on first use, and the attribute order may be shared.
class node {
public:
	typedef boost::container::flat_map<std::string, value, name_less> attr_map;
	typedef attr_map::const_iterator const_attr_iterator;
	typedef std::multimap<std::string, node_ptr> child_map;
	typedef child_map::iterator child_iterator;
	typedef child_map::const_iterator const_child_iterator;
	typedef std::vector<node_ptr> child_list;
	typedef std::map<std::string, node_ptr> base_map;

	explicit node(std::string name);

	const std::string& name() const { return name_; }
	const std::string& prefix() const;
	const schema* get_schema() const;
	const std::string& comment() const;

	// Never inserts: an absent attribute gives the shared empty value.
	const value& attr(const std::string& name) const;
	const value& operator[](const std::string& name) const { return attr(name); }
	// True when the attribute exists and its text is not empty.
	bool has_attr(const std::string& name) const;
	const_attr_iterator begin_attr() const { return attributes_.begin(); }
	const_attr_iterator end_attr() const { return attributes_.end(); }
	const attr_map& attributes() const { return attributes_; }
	// The names in the order the parser met them; may name erased attributes
	// and lack ones set by code.
	const std::vector<std::string>& attr_order() const;
	const std::string& get_attr_comment(const std::string& name) const;
	const std::map<std::string, std::string>& attr_comments() const;

	// First child of that name in insertion order, or null.
	node_ptr get_child(const std::string& name);
	const_node_ptr get_child(const std::string& name) const;
	child_iterator child_lower_bound(const std::string& name) { return children_by_name_.lower_bound(name); }
	const_child_iterator child_lower_bound(const std::string& name) const
	{
		return children_by_name_.lower_bound(name);
	}
	child_iterator child_upper_bound(const std::string& name) { return children_by_name_.upper_bound(name); }
	const_child_iterator child_upper_bound(const std::string& name) const
	{
		return children_by_name_.upper_bound(name);
	}
	std::pair<child_iterator, child_iterator> child_equal_range(const std::string& name)
	{
		return children_by_name_.equal_range(name);
	}
	std::pair<const_child_iterator, const_child_iterator> child_equal_range(const std::string& name) const
	{
		return children_by_name_.equal_range(name);
	}
	child_list::iterator begin_children() { return children_.begin(); }
	child_list::iterator end_children() { return children_.end(); }
	child_list::const_iterator begin_children() const { return children_.begin(); }
	child_list::const_iterator end_children() const { return children_.end(); }
	// Every child in document order.
	const child_list& children() const { return children_; }

	node_ptr get_base_element(const std::string& name) const;
	const base_map& base_elements() const;

	void set_prefix(const std::string& prefix);
	void set_schema(const schema* s);
	void set_comment(const std::string& comment);
	// Keeps the attribute's comment and the attribute order as they are.
	void set_attr(const std::string& name, const value& v);
	// Also removes the first occurrence of the name from the attribute order.
	void erase_attr(const std::string& name);
	// Attribute comments and the attribute order stay.
	void clear_attrs() { attributes_.clear(); }
	void add_attr_order(const std::string& name);
	void set_attr_comment(const std::string& name, const std::string& comment);

	// The child must not be null.
	void add_child(const node_ptr& child);
	// Removes one occurrence of that very pointer from both indexes.
	void erase_child(const node_ptr& child);
	void clear_children(const std::string& name);
	void clear_all_children();

	void set_base_element(const std::string& name, const node_ptr& base);

	// Clears comments, attribute comments, attribute order and base elements
	// here and in every descendant.
	void strip();

private:
	friend struct node_builder;

	struct extras {
		const schema* element_schema = nullptr;
		std::string prefix;
		std::string comment;
		std::map<std::string, std::string> attr_comments;
		base_map base_elements;
	};
	extras& get_extras();

	std::string name_;
	attr_map attributes_;
	child_map children_by_name_;
	child_list children_;
	// Shared between elements read with the same names in the same order
	// (every object of a level, say) and copied before it is changed, so
	// nothing another element sees ever changes.
	std::shared_ptr<const std::vector<std::string>> attr_order_;
	std::vector<std::string>& own_attr_order();
	std::unique_ptr<extras> extras_;
};

} // namespace zml
