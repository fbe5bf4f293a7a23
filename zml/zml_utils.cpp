// Node utilities: child ranges, search by attribute, copies and merges, int lists.
#include "zml/zml_utils.hpp"

#include <cstdlib>
#include <iostream>

#include <boost/make_shared.hpp>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "core/unit_test.hpp"
#include "zml/zml_node_builder_internal.hpp"

namespace zml {

std::string quoted_prefix(const char* begin, const char* end)
{
	return message_quote(begin, end);
}

std::string value_place(const value& v, const std::string& fallback)
{
	if (!v.filename() || v.filename()->empty()) {
		return fallback;
	}
	return *v.filename() + " line " + std::to_string(v.line());
}

std::string element_place(const node& n, const std::string& fallback)
{
	const value* first = nullptr;
	for (auto a = n.begin_attr(); a != n.end_attr(); ++a) {
		if (a->second.filename() && !a->second.filename()->empty() &&
		    (!first || a->second.line() < first->line())) {
			first = &a->second;
		}
	}
	return first ? value_place(*first, fallback) : fallback;
}

void report_value_problem(const value& v, const std::string& fallback_place, const std::string& text)
{
	const std::string place = value_place(v, fallback_place);
	// One write, so that lines from loader threads do not interleave.
	std::cerr << (place.empty() ? text : place + ": " + text) + "\n";
}

void report_unreadable_value(const value& v, const std::string& fallback_place, const std::string& key,
                             const std::string& wanted)
{
	report_value_problem(v, fallback_place,
	                     "unreadable " + key + "=\"" + quoted_prefix(v.str()) + "\" (" + wanted + ")");
}

void report_value_held(const value& v, const std::string& fallback_place, const std::string& key,
                       const std::string& range, const std::string& held)
{
	const std::string text =
	    key + "=\"" + quoted_prefix(v.str()) + "\" lies outside " + range + ": read as " + held;
	// Once in a run: a saved game's level is read again and again (its
	// loader, the preloads, the title's look at the save), the same each time.
	if (!first_time_told(value_place(v, fallback_place) + ": " + text)) {
		return;
	}
	report_value_problem(v, fallback_place, text);
}

int read_int_within(const value& v, const std::string& fallback_place, const std::string& key, int min,
                    int max, const std::string& what)
{
	// strtoll, not atoi: a text past the range of int is no undefined
	// behaviour but a number past the bounds.
	const long long n = std::strtoll(v.str().c_str(), nullptr, 10);
	if (n >= min && n <= max) {
		return static_cast<int>(n);
	}
	const int held = n < min ? min : max;
	report_value_held(v, fallback_place, key,
	                  std::to_string(min) + " to " + std::to_string(max) + ", " + what, std::to_string(held));
	return held;
}

bool is_int_list(const std::string& text, int min_count, int max_count)
{
	int count = 0;
	const char* p = text.c_str();
	for (;;) {
		while (*p == ' ' || *p == '\t') {
			++p;
		}
		char* end = nullptr;
		std::strtol(p, &end, 10);
		if (end == p) {
			return false;
		}
		++count;
		p = end;
		while (*p == ' ' || *p == '\t') {
			++p;
		}
		if (*p == '\0') {
			return count >= min_count && count <= max_count;
		}
		if (*p != ',') {
			return false;
		}
		++p;
	}
}

child_range get_child_range(const node_ptr& el, const std::string& name)
{
	return child_range(el->child_lower_bound(name), el->child_upper_bound(name));
}

const_child_range get_child_range(const const_node_ptr& el, const std::string& name)
{
	return const_child_range(el->child_lower_bound(name), el->child_upper_bound(name));
}

std::vector<node_ptr> get_children(const node_ptr& el, const std::string& name)
{
	std::vector<node_ptr> result;
	for (child_range r = get_child_range(el, name); !child_range_empty(r); child_range_advance(r)) {
		result.push_back(r.first->second);
	}
	return result;
}

std::vector<const_node_ptr> get_children(const const_node_ptr& el, const std::string& name)
{
	std::vector<const_node_ptr> result;
	for (const_child_range r = get_child_range(el, name); !child_range_empty(r); child_range_advance(r)) {
		result.push_back(r.first->second);
	}
	return result;
}

node_ptr find_child_with_attr(const const_node_ptr& el, const std::string& element_name,
                              const std::string& attr_name, const std::string& attr_value)
{
	for (const_child_range r = get_child_range(el, element_name); !child_range_empty(r);
	     child_range_advance(r)) {
		if (r.first->second->attr(attr_name).str() == attr_value) {
			return r.first->second;
		}
	}
	return node_ptr();
}

void copy_attributes(const const_node_ptr& src, const node_ptr& dst)
{
	ASSERT_LOG(src && dst, "copy_attributes needs two elements");
	for (node::const_attr_iterator i = src->begin_attr(); i != src->end_attr(); ++i) {
		dst->set_attr(i->first, i->second);
		const std::string& comment = src->get_attr_comment(i->first);
		if (!comment.empty()) {
			dst->set_attr_comment(i->first, comment);
		}
	}
}

node_ptr deep_copy(const const_node_ptr& src)
{
	ASSERT_LOG(src, "deep_copy of a null element");
	const node_ptr result = node_builder::make(src->name());
	result->set_schema(src->get_schema());
	result->set_comment(src->comment());
	result->set_end_comment(src->end_comment());
	result->set_tail_comment(src->tail_comment());
	for (const node::base_map::value_type& base : src->base_elements()) {
		result->set_base_element(base.first, base.second);
	}
	node_builder::set_attr_order(*result, node_builder::attr_order(*src));
	// The copy starts with no attributes: the array is taken whole.
	node_builder::attributes(*result) = src->attributes();
	for (const node::attr_map::value_type& attr : src->attributes()) {
		const std::string& comment = src->get_attr_comment(attr.first);
		if (!comment.empty()) {
			result->set_attr_comment(attr.first, comment);
		}
	}
	for (const node_ptr& child : src->children()) {
		node_builder::append_child(*result, deep_copy(child));
	}
	node_builder::finish_children(*result);
	return result;
}

void merge_over(const const_node_ptr& src, const node_ptr& dst)
{
	ASSERT_LOG(src && dst, "merge_over needs two elements");
	if (!src->comment().empty()) {
		dst->set_comment(src->comment());
	}
	copy_attributes(src, dst);
	for (const node::base_map::value_type& base : src->base_elements()) {
		dst->set_base_element(base.first, base.second);
	}
	// Copied first: src may be dst itself or hold it, and the loop must not
	// walk a list it is growing.
	const node::child_list children = src->children();
	for (const node_ptr& child : children) {
		node_builder::append_child(*dst, deep_copy(child));
	}
	node_builder::finish_children(*dst);
}

void replace_contents(const const_node_ptr& src, const node_ptr& dst)
{
	ASSERT_LOG(src && dst, "replace_contents needs two elements");
	// src may be held only by dst's own children: keep it alive while dst is cleared.
	const const_node_ptr keep = src;
	if (keep == dst) {
		return;
	}
	dst->clear_attrs();
	dst->clear_all_children();
	merge_over(keep, dst);
}

std::vector<int> get_int_list(const const_node_ptr& el, const std::string& attr)
{
	std::vector<int> result;
	for (const std::string& piece : split(el->attr(attr).str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		result.push_back(std::atoi(piece.c_str()));
	}
	return result;
}

BENCHMARK(zml_get_int)
{
	node_ptr el(new node("a"));
	el->set_attr("abc", value("47"));
	// Unsigned so that a billion iterations wrap instead of overflowing.
	unsigned sink = 0;
	for (int n = 0; n < benchmark_iterations; ++n) {
		const node_ptr copy = el;
		const std::string& text = (*copy)["abc"].str();
		if (!text.empty()) {
			sink += static_cast<unsigned>(std::atoi(text.c_str()));
		}
	}
	// Kept observable so the loop is not optimised away.
	volatile unsigned result = sink;
	(void)result;
}

} // namespace zml
