// Expands "@include" directives in data-file text.
#include "core/preprocessor.hpp"

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

// A file that includes itself, directly or through others, would otherwise
// recurse until the stack runs out (and a file that includes itself twice
// would double its output at every level). A name already being expanded is
// therefore not expanded again; the depth limit is a second guard for chains
// of ever new names.
const std::size_t max_include_depth = 64;

std::string preprocess_nested(const std::string& input, std::vector<std::string>& chain)
{
	static const std::string directive = "@include";

	std::string output;
	output.reserve(input.size());
	std::string::size_type pos = 0;
	while (pos < input.size()) {
		const char c = input[pos];
		if (c != '@' || input.size() - pos <= directive.size() ||
		    input.compare(pos, directive.size(), directive) != 0) {
			output += c;
			++pos;
			continue;
		}

		const std::string::size_type name_area = pos + directive.size();
		const std::string::size_type open_quote = input.find('"', name_area);
		if (open_quote == std::string::npos) {
			std::cerr << "we didn't find a opening quote. Syntax error.\n";
			// Keep the rest as it stands, so nothing of the text is lost.
			output.append(input, pos, std::string::npos);
			return output;
		}

		std::string::size_type blanks = 0;
		for (std::string::size_type i = name_area; i != open_quote; ++i) {
			if (is_whitespace(static_cast<unsigned char>(input[i]))) {
				++blanks;
			}
		}
		if (blanks != open_quote - name_area) {
			std::cerr << "# of whitespaces != number of intervening chars.\n";
		}

		const std::string::size_type close_quote = input.find('"', open_quote + 1);
		if (close_quote == std::string::npos) {
			std::cerr << "we didn't find a closing quote. Syntax error.\n";
			output.append(input, pos, std::string::npos);
			return output;
		}

		const std::string fname = input.substr(open_quote + 1, close_quote - open_quote - 1);
		if (std::find(chain.begin(), chain.end(), fname) != chain.end()) {
			std::cerr << "ERROR: @include cycle: \"" << fname << "\" includes itself (";
			for (const std::string& name : chain) {
				std::cerr << name << " -> ";
			}
			std::cerr << fname << "); not included\n";
		} else if (chain.size() >= max_include_depth) {
			std::cerr << "ERROR: includes nested more than " << max_include_depth << " deep at \"" << fname
			          << "\"; not included\n";
		} else {
			chain.push_back(fname);
			output += preprocess_nested(read_file(fname), chain);
			chain.pop_back();
		}

		// The byte after the closing quote (normally the directive's line end)
		// goes with the directive.
		pos = close_quote + 2;
	}
	return output;
}

} // namespace

std::string preprocess(const std::string& input)
{
	std::vector<std::string> chain;
	return preprocess_nested(input, chain);
}
