// Turns neighbourhood patterns into source text for a table-driven pixel-art scaler.
#pragma once

#include "zml/zml_fwd.hpp"

#include <string>
#include <vector>

namespace scaling_code {

// One rule: the 4 output characters (top-left, top-right, bottom-left,
// bottom-right; "0" leaves that pixel alone) followed by the 25 input weights.
typedef std::string rule;

struct pattern
{
	std::string cells; // 25 characters, row-major, centre at 12; "*" is free
	std::vector<rule> rules;
};

// The patterns of a document's "pattern" children, each followed by its three
// mirrored and flipped variants. A pattern, input or output of the wrong length
// ends the program with its message and a failure status.
std::vector<pattern> read_patterns(const zml::const_node_ptr& root);

// The four variants: as read, mirrored, mirrored and flipped, flipped.
std::vector<pattern> variants(const pattern& p);

// The generated text for the patterns in order.
std::string generate(const std::vector<pattern>& patterns);

} // namespace scaling_code
