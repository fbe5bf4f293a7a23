// Changing one attribute of the root element in the document's text, line by line, and checking the
// result by parsing it again.
#include "zml/zml_line_edit.hpp"

#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace zml
{

namespace
{

typedef std::string::size_type offset;
const offset npos = std::string::npos;

bool is_blank(char c)
{
	return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

offset skip_blanks(const std::string& text, offset p, offset end)
{
	while (p < end && is_blank(text[p])) {
		++p;
	}
	return p;
}

// Where line n (1 for the first) begins, counting every CR and every LF as
// the parser does when it numbers the lines of its values; npos past the end.
offset line_start(const std::string& text, int n)
{
	offset pos = 0;
	for (int line = 1; line < n; ++line) {
		pos = text.find_first_of("\r\n", pos);
		if (pos == npos) {
			return npos;
		}
		++pos;
	}
	return pos;
}

offset line_end(const std::string& text, offset start)
{
	const offset end = text.find_first_of("\r\n", start);
	return end == npos ? text.size() : end;
}

// Past the line break at end, a CR LF pair taken as one.
offset past_break(const std::string& text, offset end)
{
	if (end >= text.size()) {
		return end;
	}
	return text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
}

std::string quoted(const std::string& value)
{
	return "\"" + value + "\"";
}

// Where the attribute is written on line `line` as `name = value  # comment`:
// the line's start and end and the value's bytes. False, with the reason, when
// it is not written so.
struct line_place {
	offset start, end, value_begin, value_end;
};
bool find_on_its_line(const std::string& text, int line, const std::string& name, line_place* place,
                      std::string* why)
{
	const offset start = line_start(text, line);
	if (line < 1 || start == npos) {
		*why = "it is not on a line of the file";
		return false;
	}
	const offset end = line_end(text, start);
	offset p = skip_blanks(text, start, end);
	if (text.compare(p, name.size(), name) != 0) {
		*why = "its line " + std::to_string(line) + " does not begin with its name";
		return false;
	}
	p = skip_blanks(text, p + name.size(), end);
	if (p == end || text[p] != '=') {
		*why = "its value is not on the line of its name";
		return false;
	}
	const offset value_begin = skip_blanks(text, p + 1, end);
	offset value_end = value_begin;
	if (value_begin < end && text[value_begin] == '"') {
		const offset close = text.find_first_of("\"\\\r\n", value_begin + 1);
		if (close == npos || text[close] != '"') {
			*why = "its value is written over several lines or with escapes";
			return false;
		}
		value_end = close + 1;
	} else {
		const offset stop = text.find_first_of("#\"", value_begin);
		value_end = stop == npos || stop > end ? end : stop;
		while (value_end > value_begin && is_blank(text[value_end - 1])) {
			--value_end;
		}
	}
	const offset rest = skip_blanks(text, value_end, end);
	if (rest != end && text[rest] != '#') {
		*why = "its line holds more than its value";
		return false;
	}
	*place = line_place{start, end, value_begin, value_end};
	return true;
}

// The attribute written on one line: its value replaced (the comment and the
// blanks kept), or the line removed.
bool change_on_its_line(std::string& text, int line, const std::string& name, const std::string& value,
                        std::string* why)
{
	line_place place;
	if (!find_on_its_line(text, line, name, &place, why)) {
		return false;
	}
	if (value.empty()) {
		text.erase(place.start, past_break(text, place.end) - place.start);
	} else {
		text.replace(place.value_begin, place.value_end - place.value_begin, quoted(value));
	}
	return true;
}

// A line for the attribute after the line of the nearest attribute before it by
// name that the root has on a line of its own in this file, with that line's
// indent and line end; false when there is none.
bool add_in_name_order(std::string& text, const node& root, const std::string& fname, const std::string& name,
                       const std::string& value)
{
	const node::attr_map& attributes = root.attributes();
	// Sorted by name: the ones before the name, nearest first.
	for (auto before = attributes.lower_bound(name); before != attributes.begin();) {
		--before;
		const zml::value& v = before->second;
		if (v.filename() == nullptr || *v.filename() != fname) {
			continue;
		}
		line_place place;
		std::string ignored;
		if (!find_on_its_line(text, v.line(), before->first, &place, &ignored)) {
			continue;
		}
		const std::string line_break = place.end == text.size()
		                                   ? std::string("\n")
		                                   : text.substr(place.end, past_break(text, place.end) - place.end);
		const std::string indent =
		    text.substr(place.start, skip_blanks(text, place.start, place.end) - place.start);
		std::string added = indent + name + "=" + quoted(value) + line_break;
		if (place.end == text.size()) {
			added = line_break + added;
		}
		text.insert(past_break(text, place.end), added);
		return true;
	}
	return false;
}

// A line for the attribute right after the root's opening tag, indented as
// the line after the tag is and ended as the tag's line is.
bool add_after_opening_tag(std::string& text, const std::string& root, const std::string& name,
                           const std::string& value, std::string* why)
{
	for (offset start = 0; start < text.size(); start = past_break(text, line_end(text, start))) {
		const offset end = line_end(text, start);
		const offset p = skip_blanks(text, start, end);
		if (p == end || text[p] == '#') {
			continue;
		}
		const std::string tag = "[" + root + "]";
		if (text.compare(p, tag.size(), tag) != 0) {
			*why = "the file does not begin with its " + tag + " tag";
			return false;
		}
		const std::string line_break =
		    end == text.size() ? std::string("\n") : text.substr(end, past_break(text, end) - end);
		const offset next = past_break(text, end);
		const std::string indent =
		    next < text.size() ? text.substr(next, skip_blanks(text, next, line_end(text, next)) - next) : "";
		std::string added = indent + name + "=" + quoted(value) + line_break;
		if (end == text.size()) {
			added = line_break + added;
		}
		text.insert(next, added);
		return true;
	}
	*why = "the file has no element";
	return false;
}

} // namespace

bool set_root_attr_in_text(std::string& text, const std::string& fname, const std::string& name,
                           const std::string& value, std::string* why)
{
	const node_ptr before = parse_zml_of_file(fname, text, true);
	const bool present = before->has_attr(name);
	if (before->attr(name).str() == value && present == !value.empty()) {
		return true;
	}
	std::string changed = text;
	if (present) {
		const zml::value& v = before->attr(name);
		if (v.filename() == nullptr || *v.filename() != fname) {
			*why = "its " + name + " is not written in the file itself";
			return false;
		}
		if (!change_on_its_line(changed, v.line(), name, value, why)) {
			*why = "its " + name + " cannot be changed on its line: " + *why;
			return false;
		}
	} else if (!add_in_name_order(changed, *before, fname, name, value) &&
	           !add_after_opening_tag(changed, before->name(), name, value, why)) {
		*why = "no line can be added for its " + name + ": " + *why;
		return false;
	}

	// What the file reads as afterwards: the same, but for the one attribute.
	node_ptr after;
	try {
		after = parse_zml_of_file(fname, changed, true);
	} catch (const parse_error& e) {
		*why = "changed on its line, it would not read back: " + e.message;
		return false;
	}
	const bool kept = after->attr(name).str() == value && after->has_attr(name) == !value.empty();
	before->erase_attr(name);
	after->erase_attr(name);
	if (!kept || output(before) != output(after)) {
		*why = "changed on its line, it would not read back as the same file with the new " + name;
		return false;
	}
	text.swap(changed);
	return true;
}

} // namespace zml
