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

namespace {
// The child at a position of the name index against a name, for the searches.
struct index_name_less {
	const node_ptr* children;
	bool operator()(std::uint32_t n, const std::string& name) const { return name_less()(children[n]->name(), name); }
	bool operator()(const std::string& name, std::uint32_t n) const { return name_less()(name, children[n]->name()); }
};
} // namespace

std::size_t node::lower_index(const std::string& name) const
{
	return static_cast<std::size_t>(
	    std::lower_bound(by_name_.begin(), by_name_.end(), name, index_name_less{children_.data()}) -
	    by_name_.begin());
}

std::size_t node::upper_index(const std::string& name) const
{
	return static_cast<std::size_t>(
	    std::upper_bound(by_name_.begin(), by_name_.end(), name, index_name_less{children_.data()}) -
	    by_name_.begin());
}

std::pair<std::size_t, std::size_t> node::equal_indexes(const std::string& name) const
{
	const auto r = std::equal_range(by_name_.begin(), by_name_.end(), name, index_name_less{children_.data()});
	return std::make_pair(static_cast<std::size_t>(r.first - by_name_.begin()),
	                      static_cast<std::size_t>(r.second - by_name_.begin()));
}

node_ptr node::get_child(const std::string& name)
{
	const std::size_t n = lower_index(name);
	if (n == by_name_.size() || children_[by_name_[n]]->name() != name) {
		return node_ptr();
	}
	return children_[by_name_[n]];
}

const_node_ptr node::get_child(const std::string& name) const
{
	const std::size_t n = lower_index(name);
	if (n == by_name_.size() || children_[by_name_[n]]->name() != name) {
		return const_node_ptr();
	}
	return children_[by_name_[n]];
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
		// Taken before own_attr_order, which may copy a shared order and so
		// leave i pointing into the other vector.
		const std::ptrdiff_t at = i - attr_order_->begin();
		std::vector<std::string>& order = own_attr_order();
		order.erase(order.begin() + at);
	}
}

void node::set_attr_comment(const std::string& name, const std::string& comment)
{
	get_extras().attr_comments[name] = comment;
}

void node::add_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	ASSERT_LOG(children_.size() < UINT32_MAX, "too many children in element '" << name_ << "'");
	const std::uint32_t n = static_cast<std::uint32_t>(children_.size());
	children_.push_back(child);
	// After the children of an equal name: the usual case, a name not
	// before the last one, appends.
	if (by_name_.empty() || !name_less()(child->name(), children_[by_name_.back()]->name())) {
		by_name_.push_back(n);
	} else {
		by_name_.insert(by_name_.begin() + static_cast<std::ptrdiff_t>(upper_index(child->name())), n);
	}
}

void node::append_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	ASSERT_LOG(children_.size() < UINT32_MAX, "too many children in element '" << name_ << "'");
	if (!by_name_.empty() && name_less()(child->name(), children_[by_name_.back()]->name())) {
		by_name_unsorted_ = true;
	}
	by_name_.push_back(static_cast<std::uint32_t>(children_.size()));
	children_.push_back(child);
}

void node::sort_children()
{
	if (by_name_unsorted_) {
		rebuild_name_index();
	}
}

void node::rebuild_name_index()
{
	by_name_.resize(children_.size());
	for (std::size_t n = 0; n != by_name_.size(); ++n) {
		by_name_[n] = static_cast<std::uint32_t>(n);
	}
	// Stable: equal names stay in document order.
	const node_ptr* const children = children_.data();
	std::stable_sort(by_name_.begin(), by_name_.end(), [children](std::uint32_t a, std::uint32_t b) {
		return name_less()(children[a]->name(), children[b]->name());
	});
	by_name_unsorted_ = false;
}

void node::erase_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child erased from element '" << name_ << "'");
	const child_list::iterator i = std::find(children_.begin(), children_.end(), child);
	if (i == children_.end()) {
		return;
	}
	const std::uint32_t gone = static_cast<std::uint32_t>(i - children_.begin());
	children_.erase(i);
	std::vector<std::uint32_t>::iterator out = by_name_.begin();
	for (const std::uint32_t n : by_name_) {
		if (n != gone) {
			*out++ = n > gone ? n - 1 : n;
		}
	}
	by_name_.erase(out, by_name_.end());
}

void node::clear_children(const std::string& name)
{
	const std::pair<std::size_t, std::size_t> r = equal_indexes(name);
	if (r.first == r.second) {
		return;
	}
	children_.erase(std::remove_if(children_.begin(), children_.end(),
	                               [&name](const node_ptr& c) { return c->name() == name; }),
	                children_.end());
	// The names before and after the cleared ones keep their order: only
	// the positions move.
	std::vector<std::uint32_t> removed(by_name_.begin() + static_cast<std::ptrdiff_t>(r.first),
	                                   by_name_.begin() + static_cast<std::ptrdiff_t>(r.second));
	std::sort(removed.begin(), removed.end());
	by_name_.erase(by_name_.begin() + static_cast<std::ptrdiff_t>(r.first),
	               by_name_.begin() + static_cast<std::ptrdiff_t>(r.second));
	for (std::uint32_t& n : by_name_) {
		n -= static_cast<std::uint32_t>(std::lower_bound(removed.begin(), removed.end(), n) - removed.begin());
	}
}

void node::clear_all_children()
{
	by_name_.clear();
	by_name_unsorted_ = false;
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
