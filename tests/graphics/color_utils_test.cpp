// Tests of graphics::color, graphics::color_transform and the hexadecimal colour parser.
#include "graphics/color_utils.hpp"

#include "core/unit_test.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using graphics::color;
using graphics::color_transform;

namespace {

// Checks how colours are parsed, clamped, packed and combined, by flattening each result into a
// vector of r, g, b, a that can be compared in one step. The two helpers differ in range: a
// color's channels lie in 0 to 255, while a color_transform's may be negative or larger. Most
// tests are tables of input and expected channels, with the input printed when a row fails.
std::vector<int> bytes(const color& c)
{
	return {c.r(), c.g(), c.b(), c.a()};
}

std::vector<int> values(const color_transform& c)
{
	return {c.r(), c.g(), c.b(), c.a()};
}

} // namespace

TEST(color, from_text)
{
	// Empty fields are dropped before counting, so "1,,2,3" has three. Three fields get alpha 255,
	// while fewer than three or more than four give all zeros. Numbers wrap to a byte rather than
	// clamp (300 - 256 = 44), and a field that is no number reads as 0.
	const struct {
		const char* text;
		std::vector<int> expected;
	} cases[] = {
	    {"255,128,255,128", {255, 128, 255, 128}},
	    {"255,128,255", {255, 128, 255, 255}},
	    {"1,2", {0, 0, 0, 0}},
	    {"1,2,3", {1, 2, 3, 255}},
	    {"1,,2,3", {1, 2, 3, 255}},
	    {" 4 , 5 , 6 , 7 ", {4, 5, 6, 7}},
	    {"300,0,0,0", {44, 0, 0, 0}},
	    {"x,1,2,3", {0, 1, 2, 3}},
	    {"1,2,3,4,5", {0, 0, 0, 0}},
	    {"", {0, 0, 0, 0}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(bytes(color(c.text)), c.expected) << c.text;
	}
}

TEST(color, ints_are_clamped_and_words_split)
{
	// Separate ints are clamped, unlike the numbers in text: 300 becomes 255 here, not 44.
	EXPECT_EQ(bytes(color(-5, 300, 128, 255)), (std::vector<int>{0, 255, 128, 255}));
	EXPECT_EQ(bytes(color(0x11223344u)), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
	EXPECT_EQ(color(0x11, 0x22, 0x33, 0x44).rgba(), 0x11223344u);
	EXPECT_EQ(color(1, 2, 3).a(), 255);
}

TEST(color, formula_keys)
{
	const boost::intrusive_ptr<color> c(new color(255, 128, 64, 0));
	EXPECT_EQ(c->get_value("r"), variant(255));
	EXPECT_EQ(c->get_value("g"), variant(128));
	EXPECT_EQ(c->get_value("b"), variant(64));
	EXPECT_EQ(c->get_value("a"), variant(0));
	// Only the one-letter keys are known; other names give null rather than an error.
	EXPECT_TRUE(c->get_value("red").is_null());
	EXPECT_TRUE(c->get_value("").is_null());
}

TEST(color, add_to_vector_appends_fractions_in_order)
{
	// The leading 9 shows that existing elements stay in place; the channels follow divided by
	// 255, so 51 gives 0.2.
	std::vector<GLfloat> v{9.0f};
	color(255, 0, 51, 102).add_to_vector(v);
	ASSERT_EQ(v.size(), 5u);
	EXPECT_EQ(v[0], 9.0f);
	EXPECT_FLOAT_EQ(v[1], 1.0f);
	EXPECT_FLOAT_EQ(v[2], 0.0f);
	EXPECT_FLOAT_EQ(v[3], 0.2f);
	EXPECT_FLOAT_EQ(v[4], 0.4f);
}

TEST(color_transform, from_text)
{
	// Here the count is free: absent channels are 255 and a fifth field is ignored. The empty
	// field in "-20,300,,7" is dropped, so 7 lands in blue. Values wrap at 16 bits, making 70000
	// into 4464.
	const struct {
		const char* text;
		std::vector<int> expected;
	} cases[] = {
	    {"10", {10, 255, 255, 255}},
	    {"1,2,3,4,5", {1, 2, 3, 4}},
	    {"-20,300,,7", {-20, 300, 7, 255}},
	    {"", {255, 255, 255, 255}},
	    {"70000", {70000 - 65536, 255, 255, 255}},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(values(color_transform(c.text)), c.expected) << c.text;
	}
}

TEST(color_transform, to_color_fits_and_text)
{
	const color_transform big(300, -20, 0, 400);
	EXPECT_EQ(bytes(big.to_color()), (std::vector<int>{255, 0, 0, 255}));
	EXPECT_FALSE(big.fits_in_color());
	// Only the upper bound counts: -20 fits although to_color would raise it to 0.
	EXPECT_TRUE(color_transform(-20, 0, 0, 0).fits_in_color());
	EXPECT_FALSE(color_transform(0, 0, 0, 256).fits_in_color());
	EXPECT_EQ(color_transform(-1, 0, 256, 255).to_string(), "-1,0,256,255");
	EXPECT_EQ(values(color_transform(color(1, 2, 3, 4))), (std::vector<int>{1, 2, 3, 4}));
	// The int constructor wraps at 16 bits too: 65541 becomes 5 and -65542 becomes -6.
	EXPECT_EQ(values(color_transform(65536 + 5, -65536 - 6, 0, 0)), (std::vector<int>{5, -6, 0, 0}));
}

TEST(color_transform, arithmetic)
{
	// Colour channels add up past 255 (100 + 200 = 300), but alpha is not summed: 50 and 30 give
	// 50, not 80.
	EXPECT_EQ(values(color_transform(100, 0, 0, 50) + color_transform(200, 10, 0, 30)),
	          (std::vector<int>{300, 10, 0, 50}));
	// Subtraction stops at 0 (5 - 10 in green), and an alpha of 300 comes out as 255.
	EXPECT_EQ(values(color_transform(100, 5, 0, 300) - color_transform(50, 10, 0, 0)),
	          (std::vector<int>{50, 0, 0, 255}));
	// The right side's alpha is not taken off, or 10 - 200 would have ended at 0.
	EXPECT_EQ(values(color_transform(1, 1, 1, 10) - color_transform(0, 0, 0, 200)), (std::vector<int>{1, 1, 1, 10}));
}

TEST(color_transform, formula_keys)
{
	const boost::intrusive_ptr<color_transform> c(new color_transform(-3, 400, 0, 9));
	EXPECT_EQ(c->get_value("r"), variant(-3));
	EXPECT_EQ(c->get_value("g"), variant(400));
	EXPECT_EQ(c->get_value("a"), variant(9));
	EXPECT_TRUE(c->get_value("x").is_null());
}

TEST(parse_hex_rgb, six_digits_only)
{
	// A length other than six gives black, so a leading "#" is not accepted. A bad digit ends just
	// its own pair: "FG" still yields 15.
	const struct {
		const char* text;
		int r, g, b;
	} cases[] = {
	    {"FF8000", 255, 128, 0}, {"ff8000", 255, 128, 0}, {"#FF8000", 0, 0, 0},
	    {"F80", 0, 0, 0},        {"0000FG", 0, 0, 15},     {"102030", 0x10, 0x20, 0x30},
	};
	for (const auto& c : cases) {
		const SDL_Color col = graphics::parse_hex_rgb(c.text);
		EXPECT_EQ((std::vector<int>{col.r, col.g, col.b, col.unused}), (std::vector<int>{c.r, c.g, c.b, 0})) << c.text;
	}
}

TEST(color, builtin_self_test_passes)
{
	const std::vector<std::string> names{"color"};
	EXPECT_TRUE(test::run_tests(&names));
}
