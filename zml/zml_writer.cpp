// The markup writer: the exact text form of elements, attributes and comments.
#include "zml/zml_writer.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "zml/zml_node.hpp"

namespace zml {

namespace {

// Same name, attribute texts and children, recursively.
bool same_content(const node& a, const node& b)
{
	if (&a == &b) {
		return true;
	}
	if (a.name() != b.name() || a.attributes().size() != b.attributes().size() ||
	    a.children().size() != b.children().size()) {
		return false;
	}
	node::const_attr_iterator i = a.begin_attr();
	node::const_attr_iterator j = b.begin_attr();
	for (; i != a.end_attr(); ++i, ++j) {
		if (i->first != j->first || i->second.str() != j->second.str()) {
			return false;
		}
	}
	for (std::size_t n = 0; n != a.children().size(); ++n) {
		if (!same_content(*a.children()[n], *b.children()[n])) {
			return false;
		}
	}
	return true;
}

// How many of the element's first children are the copies it took of its base
// element's children. The parser gives every element read under a base
// element copies of that element's children before its own; those copies are
// left out, or each save and load would add another set of them.
std::size_t children_from_base(const node& el, const node* base)
{
	if (!base || base->children().empty() || base->children().size() > el.children().size()) {
		return 0;
	}
	for (std::size_t n = 0; n != base->children().size(); ++n) {
		if (!same_content(*el.children()[n], *base->children()[n])) {
			return 0;
		}
	}
	return base->children().size();
}

// The text being written: a buffer whose short appends are inline copies,
// handed to the caller's string in one piece at the end.
class text_out {
public:
	text_out() : data_(new char[initial_capacity]), size_(0), capacity_(initial_capacity) {}
	text_out(const text_out&) = delete;
	text_out& operator=(const text_out&) = delete;

	void put(char c)
	{
		if (size_ == capacity_) {
			grow(1);
		}
		data_[size_++] = c;
	}
	void put(const char* p, std::size_t n)
	{
		if (capacity_ - size_ < n) {
			grow(n);
		}
		char* const d = data_.get() + size_;
		if (n > 32) {
			std::memcpy(d, p, n);
		} else {
			for (std::size_t i = 0; i != n; ++i) {
				d[i] = p[i];
			}
		}
		size_ += n;
	}
	void put(const std::string& s) { put(s.data(), s.size()); }
	void append_to(std::string& out) const { out.append(data_.get(), size_); }

	// The text escaped as escape_value gives it.
	void put_escaped(const std::string& text)
	{
		const char* p = text.data();
		const char* const end = p + text.size();
		// At most one backslash per byte.
		if (capacity_ - size_ < 2 * text.size()) {
			grow(2 * text.size());
		}
		char* d = data_.get() + size_;
		for (; p != end; ++p) {
			const char c = *p;
			if (c == '"' || (c == '\\' && (p + 1 == end || p[1] != 'n'))) {
				*d++ = '\\';
			}
			*d++ = c;
		}
		size_ = static_cast<std::size_t>(d - data_.get());
	}

private:
	static const std::size_t initial_capacity = 4096;

	void grow(std::size_t n)
	{
		std::size_t capacity = capacity_ * 2;
		while (capacity - size_ < n) {
			capacity *= 2;
		}
		std::unique_ptr<char[]> data(new char[capacity]);
		std::memcpy(data.get(), data_.get(), size_);
		data_.swap(data);
		capacity_ = capacity;
	}

	std::unique_ptr<char[]> data_;
	std::size_t size_;
	std::size_t capacity_;
};

void put_comment(const std::string& comment, const std::string& indent, text_out& out)
{
	for (const std::string& line : split(comment, '\n', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		out.put(indent);
		out.put(line);
		out.put('\n');
	}
}

void write_attribute(const node& el, const std::string& name, const std::string& text, text_out& out,
                     const std::string& indent, const node* base)
{
	if (base && base->attr(name).str() == text) {
		return;
	}
	if (!el.attr_comments().empty()) {
		const std::string& comment = el.get_attr_comment(name);
		if (!comment.empty()) {
			put_comment(comment, indent, out);
		}
	}
	out.put(indent);
	out.put(name);
	out.put('=');
	out.put('"');
	out.put_escaped(text);
	out.put('"');
	out.put('\n');
}

bool same_name(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// Whether a name occurs in the attribute order (before a position): searched
// one by one for the usual handful of names, through a hash set beyond that.
class order_names {
public:
	explicit order_names(const std::vector<std::string>& order) : order_(order) {}

	bool before(std::size_t position)
	{
		const std::string& name = order_[position];
		if (order_.size() <= linear_search) {
			for (std::size_t n = 0; n != position; ++n) {
				if (same_name(order_[n], name)) {
					return true;
				}
			}
			return false;
		}
		return !seen_.insert(std::string_view(name)).second;
	}

	bool contains(const std::string& name)
	{
		if (order_.size() <= linear_search) {
			for (const std::string& n : order_) {
				if (same_name(n, name)) {
					return true;
				}
			}
			return false;
		}
		if (seen_.size() != order_.size()) {
			seen_.insert(order_.begin(), order_.end());
		}
		return seen_.count(std::string_view(name)) != 0;
	}

private:
	static const std::size_t linear_search = 32;
	const std::vector<std::string>& order_;
	std::unordered_set<std::string_view> seen_;
};

// The last attribute orders met that name each attribute once: elements read
// alike share their order, so most elements need no check of theirs.
struct distinct_orders {
	const std::vector<std::string>* recent[4] = {nullptr, nullptr, nullptr, nullptr};
	std::size_t next = 0;

	bool contains(const std::vector<std::string>* order) const
	{
		return recent[0] == order || recent[1] == order || recent[2] == order || recent[3] == order;
	}
	void add(const std::vector<std::string>* order)
	{
		recent[next] = order;
		next = (next + 1) % 4;
	}
};

void write_element(const node& el, text_out& out, std::string& indent, const node* base,
                   distinct_orders& distinct)
{
	if (!el.comment().empty()) {
		put_comment(el.comment(), indent, out);
	}
	out.put(indent);
	out.put('[');
	if (!el.prefix().empty()) {
		out.put(el.prefix());
		out.put(':');
	}
	out.put(el.name());
	out.put(']');
	out.put('\n');

	const node::attr_map& attributes = el.attributes();
	const std::vector<std::string>& order = el.attr_order();
	order_names in_order(order);
	const bool check_order = !order.empty() && !distinct.contains(&order);
	bool repeated_name = false;
	std::size_t written = 0;
	for (std::size_t n = 0; n != order.size(); ++n) {
		if (check_order && in_order.before(n)) {
			repeated_name = true;
			continue;
		}
		// The order may still name attributes that were cleared since; writing
		// them would add empty attributes the element does not have.
		const node::attr_map::const_iterator i = attributes.find(order[n]);
		if (i != attributes.end()) {
			++written;
			write_attribute(el, i->first, i->second.str(), out, indent, base);
		}
	}
	if (check_order && !repeated_name) {
		distinct.add(&order);
	}
	if (written != attributes.size()) {
		for (const node::attr_map::value_type& attr : attributes) {
			if (!in_order.contains(attr.first)) {
				write_attribute(el, attr.first, attr.second.str(), out, indent, base);
			}
		}
	}

	indent += '\t';
	// The names whose base element is written; an element has few base elements.
	std::vector<const std::string*> bases_written;
	const std::size_t skip = children_from_base(el, base);
	for (std::size_t n = skip; n < el.children().size(); ++n) {
		const node_ptr& child = el.children()[n];
		ASSERT_LOG(child, "null child in element '" << el.name() << "'");
		const node* child_base = nullptr;
		if (!el.base_elements().empty()) {
			const node::base_map::const_iterator b = el.base_elements().find(child->name());
			child_base = b == el.base_elements().end() ? nullptr : b->second.get();
		}
		if (child_base && std::find_if(bases_written.begin(), bases_written.end(), [&child](const std::string* b) {
			                  return *b == child->name();
		                  }) == bases_written.end()) {
			bases_written.push_back(&child->name());
			write_element(*child_base, out, indent, nullptr, distinct);
		}
		write_element(*child, out, indent, child_base, distinct);
	}
	if (!el.end_comment().empty()) {
		put_comment(el.end_comment(), indent, out);
	}
	indent.erase(indent.size() - 1);

	out.put(indent);
	out.put('[');
	out.put('/');
	out.put(el.name());
	out.put(']');
	out.put('\n');
	if (!el.tail_comment().empty()) {
		put_comment(el.tail_comment(), indent, out);
	}
	out.put('\n');
}

} // namespace

std::string output(const const_node_ptr& el)
{
	std::string out;
	write(el, out);
	return out;
}

void write(const const_node_ptr& el, std::string& out)
{
	std::string indent;
	write(el, out, indent, const_node_ptr());
}

void write(const const_node_ptr& el, std::string& out, std::string& indent, const const_node_ptr& base)
{
	ASSERT_LOG(el, "writing a null element");
	text_out text;
	distinct_orders distinct;
	write_element(*el, text, indent, base.get(), distinct);
	text.append_to(out);
}

void write_comment(const std::string& comment, const std::string& indent, std::string& out)
{
	for (const std::string& line : split(comment, '\n', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		out += indent;
		out += line;
		out += "\n";
	}
}

std::string escape_value(const std::string& text)
{
	std::string result;
	result.reserve(text.size() + 2);
	for (std::string::size_type n = 0; n != text.size(); ++n) {
		const char c = text[n];
		if (c == '"' || (c == '\\' && (n + 1 == text.size() || text[n + 1] != 'n'))) {
			result += '\\';
		}
		result += c;
	}
	return result;
}

} // namespace zml
