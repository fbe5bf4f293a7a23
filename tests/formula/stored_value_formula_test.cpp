// Stored values that are whole formulas fall back to the formula language; failures keep the text.
#include <gtest/gtest.h>

#include <string>

#include "core/variant.hpp"

namespace {

std::string read_text(const std::string& text) {
	variant v;
	v.serialize_from_string(text);
	std::string s;
	v.serialize_to_string(s);
	return s;
}

TEST(stored_value_formula, formulas_are_evaluated_and_failures_kept_as_text) {
	const struct {
		const char* text;
		const char* value;
	} cases[] = {
	    {"5+3", "8"},
	    {"[1, 2] + [3]", "[1,2,3]"},
	    {"010", "8"},
	    {"0x1F", "31"},
	    {"x", "null()"},
	    {"'a' + 'b'", "'ab'"},
	    {"(1", "'(1'"},
	    {"1+2)", "'1+2)'"},
	    {"'unterminated", "~'unterminated~"},
	    {"a b", "'a b'"},
	    {"1e5", "'1e5'"},
	    {"[1, {2 -> }", "'[1, {2 -> }'"},
	    {"!x", "'!x'"},
	    {"1 +", "'1 +'"},
	    {"", "null()"},
	};
	for(const auto& c : cases) {
		// A text kept as it is says nothing: it is the value, not a mistake to tell.
		testing::internal::CaptureStderr();
		EXPECT_EQ(read_text(c.text), c.value) << c.text;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
	}
}

}  // namespace
