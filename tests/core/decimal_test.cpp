// Tests of decimal fixed-point numbers: text form, truncation and wrapping arithmetic.
#include "core/decimal.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace {

// Nearly every number here enters through this helper as a raw count of thousandths, so
// expectations are exact integers instead of rounded fractions. Tables of rows pin the text form
// and the arithmetic; single checks cover conversions, comparisons and the fatal division by zero.
decimal raw(int r) { return decimal::from_raw_value(r); }

TEST(decimal_text, three_places_and_a_sign_before_the_magnitude)
{
	struct row {
		int raw;
		const char* expected;
	};
	// The sign cannot come from the whole part: -250 / 1000 is 0, yet the text needs its minus.
	// INT_MIN has no positive int counterpart, so its magnitude must not be formed by negating an
	// int.
	const row rows[] = {
	    {9876, "9.876"},   {500, "0.500"},       {-1500, "-1.500"},      {-250, "-0.250"},
	    {3000, "3.000"},   {0, "0.000"},         {1, "0.001"},           {-1, "-0.001"},
	    {-999, "-0.999"},  {123456, "123.456"},  {INT_MAX, "2147483.647"}, {INT_MIN, "-2147483.648"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(raw(r.raw).to_string(), r.expected) << r.raw;
		std::ostringstream s;
		s << raw(r.raw);
		EXPECT_EQ(s.str(), r.expected);
	}
	std::string out = "x=";
	raw(-20).append_to(out);
	EXPECT_EQ(out, "x=-0.020");
}

TEST(decimal_values, conversions_truncate_toward_zero)
{
	EXPECT_EQ(raw(9876).value(), 9876);
	EXPECT_EQ(raw(-1500).as_int(), -1);
	EXPECT_EQ(raw(1999).as_int(), 1);
	// Tells truncation from flooring, which would give -1.
	EXPECT_EQ(raw(-999).as_int(), 0);
	EXPECT_EQ(decimal::from_int(3).value(), 3000);
	EXPECT_EQ(decimal::from_int(-4).value(), -4000);
	// The product keeps its low 32 bits, as formula arithmetic does.
	EXPECT_EQ(decimal::from_int(3000000).value(), static_cast<int>(3000000u * 1000u));
	EXPECT_DOUBLE_EQ(raw(1500).as_double(), 1.5);
	EXPECT_EQ(decimal().value(), 0);
}

TEST(decimal_values, arithmetic_on_raw_values)
{
	struct row {
		decimal result;
		int expected_raw;
	};
	// A product is divided by 1000 and a dividend multiplied by it first: 1500 * 2000 / 1000 =
	// 3000, and 1000 * 1000 / 3000 = 333. For -1 * 500, -500 / 1000 truncates to 0.
	const row rows[] = {
	    {raw(9876) + raw(4), 9880},
	    {raw(1000) - raw(2500), -1500},
	    {raw(1500) * raw(2000), 3000},
	    {raw(1) * raw(1), 0},
	    {raw(-1) * raw(500), 0},
	    {raw(-1500) * raw(1500), -2250},
	    {raw(1000) / raw(3000), 333},
	    {raw(-1000) / raw(3000), -333},
	    {raw(7000) / raw(2000), 3500},
	    {-raw(1500), -1500},
	    {raw(INT_MAX) + raw(1), INT_MIN},
	    {-raw(INT_MIN), INT_MIN},
	    // 64-bit intermediates: these products overflow 32 bits on the way.
	    {raw(2000000) * raw(1000), 2000000},
	    {raw(2000000) / raw(1000), 2000000},
	};
	for (const row& r : rows) {
		EXPECT_EQ(r.result.value(), r.expected_raw);
	}
}

TEST(decimal_values, comparisons_by_raw_value)
{
	EXPECT_TRUE(raw(-1) < raw(0));
	EXPECT_TRUE(raw(5) <= raw(5));
	EXPECT_TRUE(raw(6) > raw(5));
	EXPECT_TRUE(raw(5) >= raw(5));
	EXPECT_TRUE(raw(5) == raw(5));
	EXPECT_TRUE(raw(5) != raw(6));
	EXPECT_FALSE(raw(6) < raw(5));
}

TEST(decimal_values, division_by_zero_is_a_fatal_assertion)
{
	// This style runs the test binary afresh for the child, rather than carrying on from a bare
	// fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH((void)(raw(1000) / raw(0)), "ASSERTION FAILED: decimal division by zero");
}

} // namespace
