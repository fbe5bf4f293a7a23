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

const std::map<std::string, std::string>& no_attr_comments()
{
	static const std::map<std::string, std::string> comments;
	return comments;
}

const std::vector<std::string>& no_attr_order()
{
	static const std::vector<std::string> order;
	return order;
}

const node::base_map& no_base_elements()
{
	static const node::base_map bases;
	return bases;
}

// Built before main, so that the first threads to ask need not race to build them.
const int force_empty_construction = (empty_text(), no_attr_comments(), no_attr_order(), no_base_elements(), 0);
} // namespace

// Built on first use, so lookups from other sources' static initialisers are safe.
const value& empty_value()
{
	static const value shared_empty;
	return shared_empty;
}

node::node(std::string name) : name_(std::move(name)) {}

node::extras& node::get_extras()
{
	if (!extras_) {
		extras_.reset(new extras);
	}
	return *extras_;
}

const std::vector<std::string>& node::attr_order() const { return attr_order_ ? *attr_order_ : no_attr_order(); }

std::vector<std::string>& node::own_attr_order()
{
	if (!attr_order_) {
		attr_order_ = std::make_shared<std::vector<std::string>>();
	} else if (attr_order_.use_count() != 1) {
		attr_order_ = std::make_shared<std::vector<std::string>>(*attr_order_);
	}
	// Held by this element alone, and made here as a non-const vector.
	return const_cast<std::vector<std::string>&>(*attr_order_);
}

void node::add_attr_order(const std::string& name) { own_attr_order().push_back(name); }

const schema* node::get_schema() const { return extras_ ? extras_->element_schema : nullptr; }

void node::set_schema(const schema* s)
{
	if (extras_ || s) {
		get_extras().element_schema = s;
	}
}

const std::string& node::prefix() const { return extras_ ? extras_->prefix : empty_text(); }

const std::string& node::comment() const { return extras_ ? extras_->comment : empty_text(); }

const std::map<std::string, std::string>& node::attr_comments() const
{
	return extras_ ? extras_->attr_comments : no_attr_comments();
}

const node::base_map& node::base_elements() const { return extras_ ? extras_->base_elements : no_base_elements(); }

void node::set_prefix(const std::string& prefix)
{
	if (extras_ || !prefix.empty()) {
		get_extras().prefix = prefix;
	}
}

void node::set_comment(const std::string& comment)
{
	if (extras_ || !comment.empty()) {
		get_extras().comment = comment;
	}
}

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
	if (!extras_ || extras_->attr_comments.empty()) {
		return empty_text();
	}
	const std::map<std::string, std::string>::const_iterator i = extras_->attr_comments.find(name);
	return i == extras_->attr_comments.end() ? empty_text() : i->second;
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
	if (!extras_ || extras_->base_elements.empty()) {
		return node_ptr();
	}
	const base_map::const_iterator i = extras_->base_elements.find(name);
	return i == extras_->base_elements.end() ? node_ptr() : i->second;
}

void node::set_attr(const std::string& name, const value& v)
{
	const attr_map::iterator i = attributes_.lower_bound(name);
	if (i != attributes_.end() && i->first == name) {
		i->second = v;
	} else {
		attributes_.emplace_hint(i, name, v);
	}
}

void node::erase_attr(const std::string& name)
{
	attributes_.erase(name);
	if (!attr_order_) {
		return;
	}
	const std::vector<std::string>::const_iterator i = std::find(attr_order_->begin(), attr_order_->end(), name);
	if (i != attr_order_->end()) {
		// Taken before own_attr_order(), which may replace the shared order by a copy.
		const std::ptrdiff_t index = i - attr_order_->begin();
		std::vector<std::string>& order = own_attr_order();
		order.erase(order.begin() + index);
	}
}

void node::set_attr_comment(const std::string& name, const std::string& comment)
{
	get_extras().attr_comments[name] = comment;
}

void node::add_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	// A multimap inserts after the entries with an equal key; the hint makes
	// the usual case, a name not before the last one, constant time.
	children_by_name_.emplace_hint(children_by_name_.end(), child->name(), child);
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

void node::set_base_element(const std::string& name, const node_ptr& base)
{
	get_extras().base_elements[name] = base;
}

void node::strip()
{
	if (extras_) {
		extras_->comment.clear();
		extras_->attr_comments.clear();
		extras_->base_elements.clear();
	}
	attr_order_.reset();
	for (const node_ptr& child : children_) {
		child->strip();
	}
}

} // namespace zml
