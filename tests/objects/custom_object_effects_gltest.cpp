// Tests of an object drawing its particle systems in a real window, pixels read back: dots over the
// object's own image, and the visible area the systems get following the camera of the last drawn scene.
#include "objects/custom_object.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "game/screen_position.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"
#include "tests/level/support/level_gl_support.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

const std::uint32_t black = 0, red = 0xFF0000, white = 0xFFFFFF;

class custom_object_effects_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		graphics::prefs::set_double_scale_flag_for_testing(-1);
		custom_object_type::clear_cache();
		// Textures are cached by path: every test draws its own image.
		static int counter = 0;
		image_ = "white_fx" + std::to_string(counter++) + ".png";
		dir_.write_image(image_,
		                 graphics_test::make_surface(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF)));
		dir_.mkdir_p("data/objects");
		std::ofstream f("data/objects/sparker.cfg");
		f << "[custom_object]\nid=\"sparker\"\n[animation]\nid=\"normal\"\nimage=\"" << image_
		  << "\"\nrect=\"0,0,3,3\"\n[/animation]\n"
		  << "[particle_system]\nid=\"sparks\"\ntype=\"point\"\ngeneration_rate_millis=\"1000\"\n"
		     "time_to_live=\"20\"\nred=\"255\"\ngreen=\"0\"\nblue=\"0\"\npos_x=\"2\"\npos_y=\"2\"\n"
		     "[/particle_system]\n"
		  << "[particle_system]\nid=\"rain\"\ntype=\"weather\"\nnumber_of_particles=\"40\"\n"
		     "repeat_period=\"40\"\nvelocity_x=\"0\"\nvelocity_y=\"5\"\nline_length=\"30\"\n"
		     "color=\"255,255,0,255\"\n[/particle_system]\n"
		  << "[/custom_object]\n";
		last_draw_position() = screen_position();
		lvl_.set_as_current_level();
	}
	void TearDown() override
	{
		last_draw_position() = screen_position();
		custom_object_type::clear_cache();
		graphics::prefs::set_double_scale_flag_for_testing(0);
	}

	void run(custom_object& o, const std::string& text) { objects_test::run_on(o, text); }

	// Lit pixels of a screen area.
	static int lit(int x, int y, int w, int h)
	{
		int n = 0;
		for (int j = y; j != y + h; ++j) {
			for (int i = x; i != x + w; ++i) {
				n += graphics_test::read_pixel(i, j) != black;
			}
		}
		return n;
	}

	graphics_test::scratch_dir dir_;
	std::string image_;
	level lvl_;
};

TEST_F(custom_object_effects_gl, the_dots_of_a_system_lie_over_the_object)
{
	const object_ptr o(new custom_object("sparker", 40, 30, true));
	o->draw();
	EXPECT_EQ(graphics_test::read_pixel(42, 32), white);
	EXPECT_EQ(lit(0, 0, graphics_test::window_w, graphics_test::window_h), 64);

	run(*o, "add_particles('sparks')");
	o->process(lvl_);
	glClear(GL_COLOR_BUFFER_BIT);
	o->draw();
	// The dot sits over the white image, which is drawn first.
	// The 2 by 2 dot is centred on (42, 32).
	EXPECT_EQ(graphics_test::read_pixel(41, 31), red);
	EXPECT_EQ(graphics_test::read_pixel(42, 32), red);
	EXPECT_EQ(graphics_test::read_pixel(43, 33), white);
	EXPECT_EQ(graphics_test::read_pixel(40, 30), white);
	EXPECT_EQ(lit(0, 0, graphics_test::window_w, graphics_test::window_h), 64);
	level_gl_test::expect_textured_quad_unchanged(200, 200);

	// A fresh system under the key takes the old one's place: its dot is gone.
	run(*o, "add_particles('sparks')");
	glClear(GL_COLOR_BUFFER_BIT);
	o->draw();
	EXPECT_EQ(graphics_test::read_pixel(41, 31), white);
	EXPECT_EQ(graphics_test::read_pixel(42, 32), white);
}

TEST_F(custom_object_effects_gl, systems_cover_the_view_of_the_last_drawn_camera)
{
	// The camera far to the right and below the origin: the rain must fall
	// where the view now is, not around the level's origin.
	const struct {
		int x, y;
	} cameras[] = {{0, 0}, {2000, 0}, {1000, 760}};
	for (const auto& c : cameras) {
		last_draw_position().x = c.x * 100;
		last_draw_position().y = c.y * 100;
		const object_ptr o(new custom_object("sparker", c.x + 300, c.y + 220, true));
		run(*o, "add_particles('rain')");
		glClear(GL_COLOR_BUFFER_BIT);
		{
			level_gl_test::camera cam(c.x, c.y);
			o->draw();
		}
		// Every 40-pixel square of the view holds rain, the top-left ones as well.
		for (int sx = 0; sx < graphics_test::window_w; sx += 40) {
			for (int sy = 0; sy < graphics_test::window_h; sy += 40) {
				EXPECT_GT(lit(sx, sy, 40, 40), 0) << c.x << "," << c.y << ": " << sx << "," << sy;
			}
		}
	}
}

} // namespace
