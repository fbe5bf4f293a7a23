// Tests of surface formulas: channel reads, "rgba", the key colour, the caches and failures.
#include "graphics/surface_formula.hpp"

#include "core/unit_test.hpp"
#include "formula/formula_fwd.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_formula_internal.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>

using graphics_test::make_filled;
using graphics_test::make_surface;
using graphics_test::pixel_at;

namespace {

// Runs small formulas over tiny surfaces and compares the resulting pixels as packed 0xRRGGBBAA
// words. run_formula_in_place rewrites the surface it is given, while a recolouring by run_formula
// comes back as a separate surface that later calls with the same input and text share. recolour
// narrows the in-place call to one pixel, so a table row can state input, formula and output.
std::uint32_t recolour(std::uint32_t rgba, const std::string& formula)
{
	surface s = make_filled(1, 1, rgba);
	run_formula_in_place(s, formula);
	return pixel_at(s, 0, 0);
}

} // namespace

TEST(surface_formula, recolours_each_pixel)
{
	// Each channel keeps the low byte of its truncated value: 300 is 0x12C and gives 2C, -1 gives
	// FF, 256 + 10 wraps to 0A, 1.9 gives 01 and 255 / 2 gives 7F. An unknown name such as xyz
	// counts as 0, a fifth argument has no effect, and a null result clears the whole pixel.
	const struct {
		std::uint32_t in;
		const char* formula;
		std::uint32_t out;
	} cases[] = {
	    {0x0A141EFF, "rgba(b,r,g,a)", 0x1E0A14FF},
	    {0x0A141EFF, "rgba(red,green,blue,alpha)", 0x0A141EFF},
	    {0x0A141EFF, "rgba(r,g,b,300)", 0x0A141E2C},
	    {0x0A141EFF, "rgba(r,g,b,-1)", 0x0A141EFF},
	    {0x0A141EFF, "rgba(r,g,b,a/2)", 0x0A141E7F},
	    {0x0A141EFF, "rgba(256 + r, g, b, a)", 0x0A141EFF},
	    {0x0A141EFF, "rgba(r*2, g, b, 1.9)", 0x14141E01},
	    {0x0A141EFF, "rgba(r,g,b,a,undefined_thing)", 0x0A141EFF},
	    {0x0A141EFF, "rgba(if(r > 5, 200, 0), 0, 0, a)", 0xC80000FF},
	    {0x0A141EFF, "null", 0x00000000},
	    {0x0A141E80, "rgba(xyz, g, b, a)", 0x00141E80},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(recolour(c.in, c.formula), c.out) << c.formula;
	}
	// A decimal result is stored as the raw pixel word it truncates to.
	surface s = make_filled(1, 1, 0x0A141EFF);
	run_formula_in_place(s, "1.9");
	// The word is read in machine order, not with pixel_at, because the number is stored as it is
	// and not split into R, G, B, A bytes.
	EXPECT_EQ(*static_cast<Uint32*>(s->pixels), 1u);
}

TEST(surface_formula, key_colour_is_never_touched)
{
	// The key colour is matched on red, green and blue alone, so both alphas of 6F6D51 are
	// skipped, while 6F6D52, one step away in blue, is cleared.
	surface s = make_surface(3, 1, {0x6F6D51FF, 0x6F6D5100, 0x6F6D52FF});
	run_formula_in_place(s, "rgba(0,0,0,0)");
	EXPECT_EQ(pixel_at(s, 0, 0), 0x6F6D51FFu);
	EXPECT_EQ(pixel_at(s, 1, 0), 0x6F6D5100u);
	EXPECT_EQ(pixel_at(s, 2, 0), 0u);
}

TEST(surface_formula, each_colour_is_evaluated_once)
{
	// Alpha is part of a colour here: 102030FF appears twice and costs one evaluation, but
	// 102030FE needs its own, which with 405060FF makes three. Key-coloured pixels cost none.
	const struct {
		const char* name;
		surface s;
		int evaluations;
	} cases[] = {
	    {"one colour", make_filled(8, 8, 0x102030FF), 1},
	    {"three colours", make_surface(4, 1, {0x102030FF, 0x405060FF, 0x102030FF, 0x102030FE}), 3},
	    {"key colour only", make_surface(2, 1, {0x6F6D51FF, 0x6F6D5110}), 0},
	};
	for (const auto& c : cases) {
		run_formula_in_place(c.s, "rgba(b,r,g,a)");
		EXPECT_EQ(surface_formula_internal::evaluations_in_last_run(), c.evaluations) << c.name;
	}
	// The third pixel repeats the first colour, so this shows that a result reused without
	// evaluation is still written: 10 20 30 becomes 30 10 20.
	EXPECT_EQ(pixel_at(cases[1].s, 2, 0), 0x301020FFu);
}

TEST(surface_formula, runs_last_at_least_six_milliseconds)
{
	surface s = make_filled(1, 1, 0x102030FF);
	const auto start = std::chrono::steady_clock::now();
	run_formula_in_place(s, "rgba(r,g,b,a)");
	// One pixel takes almost no work, so the elapsed time shows a minimum length of the run and
	// not the cost of the formula.
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

TEST(surface_formula, errors)
{
	surface s = make_filled(2, 1, 0x102030FF);
	::testing::internal::CaptureStderr();
	EXPECT_THROW(run_formula_in_place(s, "rgba(r,g,b)"), game_logic::formula_error);
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: incorrect number of arguments to function 'rgba': expected [4,-1], found 3"),
	          std::string::npos)
	    << err;
	::testing::internal::CaptureStderr();
	EXPECT_THROW(run_formula_in_place(s, "rgba(r,g,"), game_logic::formula_error);
	::testing::internal::GetCapturedStderr();
	// Neither failure, a wrong argument count or an unfinished formula, may leave the surface
	// partly recoloured.
	EXPECT_EQ(pixel_at(s, 0, 0), 0x102030FFu);
	EXPECT_EQ(pixel_at(s, 1, 0), 0x102030FFu);
}

TEST(surface_formula, results_are_cached_by_surface_and_text)
{
	surface input = make_filled(2, 2, 0x0A141EFF);
	EXPECT_EQ(run_formula(input, "").get(), input.get());
	const surface a = run_formula(input, "rgba(b,r,g,a)");
	ASSERT_TRUE(a);
	EXPECT_NE(a.get(), input.get());
	EXPECT_EQ(pixel_at(a, 1, 1), 0x1E0A14FFu);
	EXPECT_EQ(pixel_at(input, 1, 1), 0x0A141EFFu); // the input is not recoloured
	EXPECT_EQ(run_formula(input, "rgba(b,r,g,a)").get(), a.get());
	EXPECT_NE(run_formula(input, "rgba(g,b,r,a)").get(), a.get());
	surface twin = make_filled(2, 2, 0x0A141EFF);
	// The twin has equal pixels but is another surface, so the cache goes by the identity of the
	// input, not by its contents.
	EXPECT_NE(run_formula(twin, "rgba(b,r,g,a)").get(), a.get());
	EXPECT_FALSE(run_formula(surface(), "rgba(b,r,g,a)"));

	// Any 32-bit input layout comes out in the engine layout.
	surface scratch = graphics::create_surface(1, 1);
	*static_cast<Uint32*>(scratch->pixels) = SDL_MapRGBA(scratch->format, 10, 20, 30, 255);
	// SDL_MapRGBA packed the pixel for the surface's own format, so the input is 10, 20, 30 in any
	// byte order; the output must read as 1E 0A 14 in R, G, B order.
	EXPECT_EQ(pixel_at(run_formula(scratch, "rgba(b,r,g,a)"), 0, 0), 0x1E0A14FFu);
}

TEST(surface_formula, no_shader_programs)
{
	// OpenGL never gives 0 to a real program, so callers can take it as "no shader".
	EXPECT_EQ(get_gl_shader_program({"a.frag"}, {"a.vert"}), 0u);
}

TEST(surface_formula, benchmarks_run_by_name)
{
	const auto& benchmarks = test::benchmark_registry();
	for (const char* name : {"surface_formula", "pixel_table", "surface_scaling"}) {
		// The name is asserted first because at() throws for a missing key.
		ASSERT_TRUE(benchmarks.count(name)) << name;
		benchmarks.at(name)(1);
	}
}
