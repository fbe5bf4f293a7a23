// The formula-syntax text of a value, as the tests compare it: 1 is an int, 1.000 a decimal, 'a' a string.
#pragma once

#include <string>

#include "core/variant.hpp"

namespace test_support {

inline std::string text_of(const variant& v)
{
	std::string out;
	v.serialize_to_string(out);
	return out;
}

} // namespace test_support
