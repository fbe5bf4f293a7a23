// The markup element's operations and the shared empty value.
#include "zml/zml_node.hpp"

#include <algorithm>

#include "core/asserts.hpp"

namespace zml {

namespace {
const std::string& empty_text()
{
	static const std::string text;
	return text;
}
} // namespace

// Built on first use, so lookups from other sources' static initialisers are safe.
const value& empty_value()
{
	static const value shared_empty;
	return shared_empty;
}

node::node(const std::string& name) : name_(name), schema_(nullptr) {}

const value& node::attr(const std::string& name) const
{
	const attr_map::const_iterator i = attributes_.find(name);
	return i == attributes_.end() ? empty_value() : i->second;
}

bool node::has_attr(const std::string& name) const
{
	const attr_map::const_iterator i = attributes_.find(name);
	return i != attributes_.end() && !i->second.str().empty();
}

const std::string& node::get_attr_comment(const std::string& name) const
{
	const std::map<std::string, std::string>::const_iterator i = attr_comments_.find(name);
	return i == attr_comments_.end() ? empty_text() : i->second;
}

node_ptr node::get_child(const std::string& name)
{
	const child_iterator i = children_by_name_.lower_bound(name);
	if (i == children_by_name_.end() || i->first != name) {
		return node_ptr();
	}
	return i->second;
}

const_node_ptr node::get_child(const std::string& name) const
{
	const const_child_iterator i = children_by_name_.lower_bound(name);
	if (i == children_by_name_.end() || i->first != name) {
		return const_node_ptr();
	}
	return i->second;
}

node_ptr node::get_base_element(const std::string& name) const
{
	const base_map::const_iterator i = base_elements_.find(name);
	return i == base_elements_.end() ? node_ptr() : i->second;
}

void node::set_attr(const std::string& name, const value& v) { attributes_[name] = v; }

void node::erase_attr(const std::string& name)
{
	attributes_.erase(name);
	const std::vector<std::string>::iterator i = std::find(attr_order_.begin(), attr_order_.end(), name);
	if (i != attr_order_.end()) {
		attr_order_.erase(i);
	}
}

void node::set_attr_comment(const std::string& name, const std::string& comment)
{
	attr_comments_[name] = comment;
}

void node::add_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	// A multimap inserts after the entries with an equal key.
	children_by_name_.insert(child_map::value_type(child->name(), child));
	children_.push_back(child);
}

void node::erase_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child erased from element '" << name_ << "'");
	const std::pair<child_iterator, child_iterator> range = children_by_name_.equal_range(child->name());
	for (child_iterator i = range.first; i != range.second; ++i) {
		if (i->second == child) {
			children_by_name_.erase(i);
			break;
		}
	}
	const child_list::iterator i = std::find(children_.begin(), children_.end(), child);
	if (i != children_.end()) {
		children_.erase(i);
	}
}

void node::clear_children(const std::string& name)
{
	children_by_name_.erase(name);
	children_.erase(std::remove_if(children_.begin(), children_.end(),
	                               [&name](const node_ptr& c) { return c->name() == name; }),
	                children_.end());
}

void node::clear_all_children()
{
	children_by_name_.clear();
	children_.clear();
}

void node::set_base_element(const std::string& name, const node_ptr& base) { base_elements_[name] = base; }

void node::strip()
{
	comment_.clear();
	attr_comments_.clear();
	attr_order_.clear();
	base_elements_.clear();
	for (const node_ptr& child : children_) {
		child->strip();
	}
}

} // namespace zml
