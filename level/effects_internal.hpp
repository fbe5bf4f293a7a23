// Helpers shared by the level effects: reading numbers from markup and narrowing floats without overflow.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zml/zml_node.hpp"

namespace effects_internal
{

// atoi of the attribute when it is present and not empty; otherwise the default.
inline int read_int(const zml::node& n, const std::string& key, int def)
{
	const std::string& s = n.attr(key).str();
	return s.empty() ? def : std::atoi(s.c_str());
}

// True for "yes" and "true".
inline bool read_bool(const zml::node& n, const std::string& key)
{
	const std::string& s = n.attr(key).str();
	return s == "yes" || s == "true";
}

// The value truncated toward zero, held to the range of an int (NaN gives 0),
// so that no float outside the range is ever converted.
inline int trunc_to_int(double v)
{
	if (!(v == v)) {
		return 0;
	}
	if (v >= 2147483647.0) {
		return INT_MAX;
	}
	if (v <= -2147483648.0) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}

// The low 16 bits of the truncated value, as the 16-bit fields keep it.
inline std::int16_t trunc_to_int16(double v)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(trunc_to_int(v))));
}

inline std::int16_t low16(long long v)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long long>(v)));
}

} // namespace effects_internal
