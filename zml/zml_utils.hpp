// Walking, searching, copying and merging markup trees.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zml/zml_node.hpp"
#include "zml/zml_value.hpp"

namespace zml {

// The children of one name, in insertion order: use the child at first, then advance.
typedef std::pair<node::child_iterator, node::child_iterator> child_range;
typedef std::pair<node::const_child_iterator, node::const_child_iterator> const_child_range;

child_range get_child_range(const node_ptr& el, const std::string& name);
const_child_range get_child_range(const const_node_ptr& el, const std::string& name);

inline bool child_range_empty(const child_range& range) { return range.first == range.second; }
inline bool child_range_empty(const const_child_range& range) { return range.first == range.second; }
inline void child_range_advance(child_range& range) { ++range.first; }
inline void child_range_advance(const_child_range& range) { ++range.first; }

std::vector<node_ptr> get_children(const node_ptr& el, const std::string& name);
std::vector<const_node_ptr> get_children(const const_node_ptr& el, const std::string& name);

// The first child of that name whose attribute has exactly that text (a
// missing attribute matches the empty text); null when none.
node_ptr find_child_with_attr(const const_node_ptr& el, const std::string& element_name,
                              const std::string& attr_name, const std::string& attr_value);

// Sets every attribute of src on dst (and its comment, when it has one); dst's
// attribute order is not changed.
void copy_attributes(const const_node_ptr& src, const node_ptr& dst);

// A new tree equal to src, without its prefix; base elements are shared, not copied.
node_ptr deep_copy(const const_node_ptr& src);

// src's comment (when not empty), attributes and base elements win over dst's;
// copies of src's children are appended after dst's own.
void merge_over(const const_node_ptr& src, const node_ptr& dst);

// dst loses its attributes and children, then src is merged over it.
void replace_contents(const const_node_ptr& src, const node_ptr& dst);

// One int per comma-separated piece of the attribute (atoi rules).
std::vector<int> get_int_list(const const_node_ptr& el, const std::string& attr);

// A stretch of a document quoted in a message: the bytes whole when they are few, else their start
// and "...", so that a value of a thousand tile codes does not bury the message; a line break is
// written "\n", so that the message stays one line.
std::string quoted_prefix(const char* begin, const char* end);
inline std::string quoted_prefix(const std::string& text)
{
	return quoted_prefix(text.data(), text.data() + text.size());
}

// Where a value was read, for a message: "data/level/a.cfg line 3"; fallback when code made it.
std::string value_place(const value& v, const std::string& fallback);
// Where an element was read, for a message: the file and line of its earliest attribute; fallback
// when code made it or it holds no attribute.
std::string element_place(const node& n, const std::string& fallback);

// One line on standard error about a value read from a file: where it was read, then the text:
// "data/objects/a.cfg line 4: could not load image images/a.png".
void report_value_problem(const value& v, const std::string& fallback_place, const std::string& text);

// For a value its reader cannot use and reads as it always did (0, nothing): one line on standard
// error naming where it was read, the key, the value and what a readable one holds:
// "data/level/a.cfg line 2: unreadable dimensions="abc" (four whole numbers x,y,x2,y2)".
void report_unreadable_value(const value& v, const std::string& fallback_place, const std::string& key,
                             const std::string& wanted);

// For a value its reader holds to a range it can compute in: one line on standard error naming where
// it was read, the key, the value, the range and what it is read as:
// "save.cfg line 9: cycle="2147483647" lies outside 0 to 1073741824, the cycles a level counts: read as
// 1073741824". Each such line is said once in a run of the program.
void report_value_held(const value& v, const std::string& fallback_place, const std::string& key,
                       const std::string& range, const std::string& held);

// The whole number a value's text begins with (0 when none, as atoi), held to min..max: past them it is
// read as the nearer one, said by report_value_held with the range "min to max, " followed by what.
int read_int_within(const value& v, const std::string& fallback_place, const std::string& key, int min,
                    int max, const std::string& what);

// Whether text is whole numbers separated by commas, at least min_count and at most max_count of
// them (blanks around each allowed).
bool is_int_list(const std::string& text, int min_count, int max_count);

} // namespace zml
