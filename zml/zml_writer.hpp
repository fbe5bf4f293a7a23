// Writing markup trees back as zml text that the parser reads.
#pragma once

#include <string>

#include "zml/zml_fwd.hpp"

namespace zml {

// The markup text of the whole tree.
std::string output(const const_node_ptr& el);
// Appends the markup text of the whole tree to out.
void write(const const_node_ptr& el, std::string& out);
// One element and its descendants at the given indent; attributes whose text
// equals the base node's (when given) are left out.
void write(const const_node_ptr& el, std::string& out, std::string& indent, const const_node_ptr& base);
// The comment's non-empty lines, stripped, each after indent.
void write_comment(const std::string& comment, const std::string& indent, std::string& out);
// The text to put between double quotes so that the parser reads back the same
// value: a backslash before each double quote, and before each backslash that
// is not followed by the letter n (a backslash and n stay as they are, since
// the parser keeps that pair unchanged).
std::string escape_value(const std::string& text);

} // namespace zml
