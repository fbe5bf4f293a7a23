// Tests of collides and collides_with_level on frames with real pictures: the named areas' overlap tested
// pixel by pixel, never a column or row past it, pixels outside a frame transparent, mirrored facing, and
// an object's opaque pixels over the level's solidity.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

using objects_test::make_frame;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

struct pixel {
	int x, y;
};

class level_queries_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
	}

	// A 20 by 20 picture at scale 1, transparent but for the given pixels, with
	// one collision area.
	boost::shared_ptr<frame> dots(const std::vector<pixel>& opaque, const std::string& area_name,
	                              const std::string& area)
	{
		static int counter = 0;
		std::vector<std::uint32_t> pixels(20 * 20, 0);
		for (const pixel& p : opaque) {
			pixels[p.y * 20 + p.x] = 0xFF0000FF;
		}
		const std::string name = "level_queries_" + std::to_string(counter++) + ".png";
		graphics_test::scratch_dir::write_image(name, graphics_test::make_surface(20, 20, pixels));
		return make_frame(
		    {{"image", name}, {"rect", "0,0,19,19"}, {"scale", "1"}, {area_name + "_area", area}});
	}

	variant query(const std::string& text, const entity_ptr& a, const entity_ptr& b)
	{
		boost::intrusive_ptr<game_logic::map_formula_callable> vars(new game_logic::map_formula_callable);
		vars->add("a", variant(a.get())).add("b", variant(b.get()));
		game_logic::formula f(text, get_custom_object_functions_symbol_table());
		return f.execute(*vars);
	}

	graphics_test::scratch_dir dir_;
};

TEST_F(level_queries_gl, collides_tests_the_pixels_of_the_named_areas_overlap)
{
	const struct {
		const char* name;
		std::vector<pixel> a_pixels;
		const char* a_area;
		bool a_face_right;
		std::vector<pixel> b_pixels;
		const char* b_area;
		int bx;
		int expected;
	} cases[] = {
	    {"shared pixel inside both areas", {{12, 5}}, "all", true, {{12, 5}}, "all", 0, 1},
	    {"no pixel opaque in both", {{12, 5}}, "all", true, {{13, 5}}, "all", 0, 0},
	    // b's area covers columns 5 to 9: column 9 is the overlap's last.
	    {"shared pixel in the overlap's last column", {{9, 3}}, "all", true, {{9, 3}}, "5,0,9,19", 0, 1},
	    {"shared pixel one column past the overlap", {{10, 3}}, "all", true, {{10, 3}}, "5,0,9,19", 0, 0},
	    {"shared pixel in the overlap's last row", {{3, 9}}, "all", true, {{3, 9}}, "0,0,19,9", 0, 1},
	    {"shared pixel one row past the overlap", {{3, 10}}, "all", true, {{3, 10}}, "0,0,19,9", 0, 0},
	    // a's area reaches 20 columns past its frame, into b's: there a is transparent.
	    {"inside both frames", {{15, 0}}, "0,0,39,19", true, {{5, 0}}, "all", 10, 1},
	    {"only past a's frame", {{15, 0}}, "0,0,39,19", true, {{15, 0}}, "all", 10, 0},
	    // Facing left, a's column 2 is drawn at 17 and its area 0..4 covers 15..19.
	    {"mirrored pixel and area meet", {{2, 4}}, "0,0,4,19", false, {{17, 4}}, "all", 0, 1},
	    {"unmirrored they miss", {{2, 4}}, "0,0,4,19", true, {{17, 4}}, "all", 0, 0},
	    {"frames apart", {{19, 0}}, "0,0,39,19", true, {{0, 0}}, "all", 20, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const test_object_ptr a(new test_object(dots(c.a_pixels, "hit", c.a_area), 0, 0, c.a_face_right));
		const test_object_ptr b(new test_object(dots(c.b_pixels, "body", c.b_area), c.bx, 0));
		EXPECT_EQ(query("collides(a, 'hit', b, 'body')", a, b), variant(c.expected));
		// The names must be those of the current frames, each of its own object.
		EXPECT_EQ(query("collides(a, 'body', b, 'body')", a, b), variant(0));
		EXPECT_EQ(query("collides(a, 'hit', b, 'hit')", a, b), variant(0));
	}

	const test_object_ptr a(new test_object(dots({{1, 1}}, "hit", "all"), 0, 0));
	EXPECT_EQ(query("collides(a, 'hit', b, 'hit')", a, a), variant(0)) << "one object with itself";
}

TEST_F(level_queries_gl, collides_with_level_tests_opaque_pixels_over_solid_ones)
{
	level lvl;
	lvl.set_as_current_level();
	lvl.set_solid_area(rect(105, 50, 1, 1), true);
	const test_object_ptr e(new test_object(dots({{5, 10}}, "body", "all"), 100, 40));
	const struct {
		int x, y;
		bool face_right;
		int expected;
	} cases[] = {
	    {100, 40, true, 1},
	    {101, 40, true, 0},
	    {100, 41, true, 0},
	    // Facing left, column 5 is drawn at 14.
	    {91, 40, false, 1},
	    {100, 40, false, 0},
	};
	for (const auto& c : cases) {
		// Turning may move the object: placed after it.
		e->set_face_right(c.face_right);
		e->set_pos(c.x, c.y);
		EXPECT_EQ(query("collides_with_level(a)", e, e), variant(c.expected)) << c.x << "," << c.y;
	}
}

} // namespace
