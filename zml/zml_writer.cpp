// The markup writer: the exact text form of elements, attributes and comments.
#include "zml/zml_writer.hpp"

#include <algorithm>
#include <cstring>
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

// Appends the text as escape_value gives it, in runs between the bytes that need a backslash.
void append_escaped(const std::string& text, std::string& out)
{
	const char* p = text.data();
	const char* const end = p + text.size();
	const char* run = p;
	for (; p != end; ++p) {
		const char c = *p;
		if (c == '"' || (c == '\\' && (p + 1 == end || p[1] != 'n'))) {
			out.append(run, p);
			out += '\\';
			run = p;
		}
	}
	out.append(run, end);
}

bool same_name(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

void write_attribute(const node& el, const std::string& name, const std::string& text, std::string& out,
                     const std::string& indent, const node* base)
{
	if (base && base->attr(name).str() == text) {
		return;
	}
	if (!el.attr_comments().empty()) {
		const std::string& comment = el.get_attr_comment(name);
		if (!comment.empty()) {
			write_comment(comment, indent, out);
		}
	}
	out += indent;
	out += name;
	out.push_back('=');
	out.push_back('"');
	append_escaped(text, out);
	out.push_back('"');
	out.push_back('\n');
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

void write_element(const node& element, std::string& out, std::string& indent, const node* base);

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

namespace {

void write_element(const node& element, std::string& out, std::string& indent, const node* base)
{
	const node* const el = &element;
	if (!el->comment().empty()) {
		write_comment(el->comment(), indent, out);
	}
	out += indent;
	out += "[";
	if (!el->prefix().empty()) {
		out += el->prefix();
		out += ":";
	}
	out += el->name();
	out += "]\n";

	const node::attr_map& attributes = el->attributes();
	const std::vector<std::string>& order = el->attr_order();
	order_names in_order(order);
	std::size_t written = 0;
	for (std::size_t n = 0; n != order.size(); ++n) {
		if (in_order.before(n)) {
			continue;
		}
		// The order may still name attributes that were cleared since; writing
		// them would add empty attributes the element does not have.
		const node::attr_map::const_iterator i = attributes.find(order[n]);
		if (i != attributes.end()) {
			++written;
			write_attribute(*el, i->first, i->second.str(), out, indent, base);
		}
	}
	if (written != attributes.size()) {
		for (const node::attr_map::value_type& attr : attributes) {
			if (!in_order.contains(attr.first)) {
				write_attribute(*el, attr.first, attr.second.str(), out, indent, base);
			}
		}
	}

	indent += '\t';
	// The names whose base element is written; an element has few base elements.
	std::vector<const std::string*> bases_written;
	const std::size_t skip = children_from_base(*el, base);
	for (std::size_t n = skip; n < el->children().size(); ++n) {
		const node_ptr& child = el->children()[n];
		ASSERT_LOG(child, "null child in element '" << el->name() << "'");
		const node_ptr child_base = el->base_elements().empty() ? node_ptr() : el->get_base_element(child->name());
		if (child_base && std::find_if(bases_written.begin(), bases_written.end(), [&child](const std::string* b) {
			                  return *b == child->name();
		                  }) == bases_written.end()) {
			bases_written.push_back(&child->name());
			write_element(*child_base, out, indent, nullptr);
		}
		write_element(*child, out, indent, child_base.get());
	}
	indent.erase(indent.size() - 1);

	out += indent;
	out += "[/";
	out += el->name();
	out += "]\n\n";
}

} // namespace

void write(const const_node_ptr& el, std::string& out, std::string& indent, const const_node_ptr& base)
{
	ASSERT_LOG(el, "writing a null element");
	write_element(*el, out, indent, base.get());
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
	append_escaped(text, result);
	return result;
}

} // namespace zml
