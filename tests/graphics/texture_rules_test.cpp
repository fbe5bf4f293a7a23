// Tests of the texture rules that need no display: the capability rule, 16-bit rounding, key colours.
#include "graphics/texture.hpp"
#include "graphics/texture_internal.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

using graphics::texture_internal::npot_allowed;

// Checks three texture rules as plain function calls, with no window or OpenGL context: whether
// sides may differ from powers of two, how colours round to 16-bit levels, and which pixels lose
// their alpha. npot_allowed takes the driver's strings as arguments, so a table can play many
// drivers.
TEST(texture_capability, decided_from_version_extensions_and_vendor)
{
	const char* npot = "GL_EXT_foo GL_ARB_texture_non_power_of_two GL_EXT_bar";
	const char* nv = "GL_ARB_texture_non_power_of_two NV_fragment_program2 NV_vertex_program3";
	// For Mesa the extension or version 2 and up is enough: "1.4" alone fails and "2.1" alone
	// passes. Other vendors face stricter rules, so a row's vendor can overturn both.
	const struct {
		const char* ext;
		const char* version;
		const char* vendor;
		bool expected;
	} cases[] = {
	    {"", "1.4 Mesa", "Mesa", false},
	    {npot, "1.4", "Mesa", true},
	    {"", "2.1", "Mesa", true},
	    {"", "4.5 (Compatibility Profile) Mesa", "Mesa", true},
	    {npot, "2.1", "NVIDIA Corporation", false},
	    {nv, "2.1", "NVIDIA Corporation", true},
	    {"NV_fragment_program2 NV_vertex_program3", "3.0", "NVIDIA Corporation", true},
	    {npot, "3.3", "ATI Technologies Inc.", false},
	    {"", "2.1", "Apple Computer, Inc.", false},
	    {npot, "2.1", "Apple Computer, Inc.", true},
	    {"", "2.0", "Imagination Technologies", false},
	    {npot, "1.5", "Imagination Technologies", true},
	    {npot, "", "Mesa", true},
	    {"", "", "Mesa", false},
	    // A driver that answers nothing supports nothing.
	    {nullptr, "2.1", "Mesa", false},
	    {npot, nullptr, "Mesa", false},
	    {npot, "2.1", nullptr, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(npot_allowed(c.ext, c.version, c.vendor), c.expected)
		    << (c.ext ? c.ext : "(null)") << " / " << (c.version ? c.version : "(null)") << " / "
		    << (c.vendor ? c.vendor : "(null)");
	}
}

TEST(texture_rounding, sixteen_bit_levels)
{
	// Each byte goes to the nearest of 16 levels 17 apart: 8 / 17 is below a half and gives 0x00,
	// while 9 / 17 is above it and gives 0x11.
	const struct {
		unsigned in, out;
	} cases[] = {
	    {0x00000000, 0x00000000}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x08080808, 0x00000000},
	    {0x09090909, 0x11111111}, {0x7F808182, 0x77888888}, {0xF6F7F8F9, 0xEEFFFFFF},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(graphics::round_color_to_16bit(c.in), c.out) << std::hex << c.in;
	}
}

TEST(texture_key_colors, only_exact_key_colours_lose_alpha)
{
	// The third pixel shows that a partial alpha is cleared as well, and the fourth that an alpha
	// of 0 stays 0.
	surface s = graphics_test::make_surface(5, 1, {0x6F6D51FF, 0x6F6D52FF, 0xF9303D80, 0x6F6D5100, 0x123456FF});
	graphics::apply_transparent_key_colors(s);
	EXPECT_EQ(graphics_test::pixel_at(s, 0, 0), 0x6F6D5100u);
	EXPECT_EQ(graphics_test::pixel_at(s, 1, 0), 0x6F6D52FFu);
	EXPECT_EQ(graphics_test::pixel_at(s, 2, 0), 0xF9303D00u);
	EXPECT_EQ(graphics_test::pixel_at(s, 3, 0), 0x6F6D5100u);
	EXPECT_EQ(graphics_test::pixel_at(s, 4, 0), 0x123456FFu);
}
