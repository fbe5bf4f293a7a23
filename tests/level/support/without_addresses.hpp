// A written level's text without the lines of object identities, which are addresses and differ from one
// reading to the next: what two writes of the same level must agree on. Header-only, for the level tests
// and the level fuzz targets alike.
#pragma once

#include <sstream>
#include <string>

namespace level_test
{

inline std::string without_addresses(const std::string& text)
{
	std::istringstream in(text);
	std::string line, out;
	while (std::getline(in, line)) {
		if (line.find("_addr=") == std::string::npos) {
			out += line + "\n";
		}
	}
	return out;
}

} // namespace level_test
