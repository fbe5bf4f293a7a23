// The markup writer: the exact text form of elements, attributes and comments.
#include "zml/zml_writer.hpp"

#include <set>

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

void write_attribute(const node& el, const std::string& name, std::string& out, const std::string& indent,
                     const node* base)
{
	const std::string& text = el.attr(name).str();
	if (base && base->attr(name).str() == text) {
		return;
	}
	const std::string& comment = el.get_attr_comment(name);
	if (!comment.empty()) {
		write_comment(comment, indent, out);
	}
	out += indent;
	out += name;
	out += "=\"";
	out += escape_value(text);
	out += "\"\n";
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

	std::set<std::string> written;
	for (const std::string& name : el->attr_order()) {
		// The order may still name attributes that were cleared since; writing
		// them would add empty attributes the element does not have.
		if (el->attributes().count(name) != 0 && written.insert(name).second) {
			write_attribute(*el, name, out, indent, base.get());
		}
	}
	for (node::const_attr_iterator i = el->begin_attr(); i != el->end_attr(); ++i) {
		if (written.count(i->first) == 0) {
			write_attribute(*el, i->first, out, indent, base.get());
		}
	}

	indent += '\t';
	std::set<std::string> bases_written;
	const std::size_t skip = children_from_base(*el, base.get());
	for (std::size_t n = skip; n < el->children().size(); ++n) {
		const node_ptr& child = el->children()[n];
		ASSERT_LOG(child, "null child in element '" << el->name() << "'");
		const node_ptr child_base = el->get_base_element(child->name());
		if (child_base && bases_written.insert(child->name()).second) {
			write(child_base, out, indent, const_node_ptr());
		}
		write(child, out, indent, child_base);
	}
	indent.erase(indent.size() - 1);

	out += indent;
	out += "[/";
	out += el->name();
	out += "]\n\n";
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
