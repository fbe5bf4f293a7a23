// Tests of particle drawing in a real window: sprites mirrored and faded, point dots, weather lines, water
// dots.
#include "level/particle_system.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "level/simple_particle_system.hpp"
#include "level/water_particle_system.hpp"
#include "tests/level/support/level_gl_support.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

using graphics_test::read_pixel;
using level_gl_test::camera;
using objects_test::make_node;

namespace
{

const std::uint32_t black = 0, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, yellow = 0xFFFF00;

class particle_draw : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		objects_test::texture_manager_is_external();
		// One 4 by 2 sprite: left half red, right half green.
		dir_.write_image("sprite.png",
		                 graphics_test::make_surface(4, 2,
		                                             {0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x00FF00FF,
		                                              0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x00FF00FF}));
		owner_.reset(new objects_test::test_object(
		    objects_test::make_frame({{"image", "no-such-image.png"}, {"w", "32"}, {"h", "16"}}), 50, 50));
	}

	particle_system_ptr make(objects_test::attributes attrs, bool with_sprite = false)
	{
		zml::node_ptr n = make_node("particle_system", attrs);
		if (with_sprite) {
			n->add_child(make_node(
			    "animation",
			    {{"image", "sprite.png"}, {"rect", "0,0,3,1"}, {"no_remove_alpha_borders", "yes"}}));
		}
		return particle_system_factory::create_factory(n)->create(*owner_);
	}

	void draw(const particle_system& s)
	{
		camera cam(0, 0);
		s.draw(rect(0, 0, 320, 240), *owner_);
	}

	// Lit pixels of a screen area.
	static int lit(int x, int y, int w, int h)
	{
		int n = 0;
		for (std::uint32_t p : graphics_test::read_area(x, y, w, h)) {
			n += p != black;
		}
		return n;
	}

	graphics_test::scratch_dir dir_;
	objects_test::test_object_ptr owner_;
};

} // namespace

TEST_F(particle_draw, simple_sprites_mirrored_and_faded)
{
	particle_system_ptr s = make({{"type", "simple"}, {"spawn_rate", "1000"}, {"time_to_live", "100"}}, true);
	s->process(*owner_);
	s->set_value("spawn_rate", variant(0));
	draw(*s);
	// An 8 by 4 quad from the particle at (50, 50): red on the left, green on the right.
	EXPECT_EQ(read_pixel(50, 50), red);
	EXPECT_EQ(read_pixel(53, 53), red);
	EXPECT_EQ(read_pixel(54, 50), green);
	EXPECT_EQ(read_pixel(57, 53), green);
	EXPECT_EQ(read_pixel(58, 50), black);
	EXPECT_EQ(read_pixel(50, 54), black);
	level_gl_test::expect_textured_quad_unchanged(200, 200);

	// Facing left the same particle is drawn to the left of its place, mirrored.
	glClear(GL_COLOR_BUFFER_BIT);
	owner_->set_face_right(false);
	draw(*s);
	EXPECT_EQ(read_pixel(49, 50), red);
	EXPECT_EQ(read_pixel(46, 52), red);
	EXPECT_EQ(read_pixel(45, 50), green);
	EXPECT_EQ(read_pixel(42, 53), green);
	EXPECT_EQ(read_pixel(50, 50), black);
	EXPECT_EQ(read_pixel(41, 50), black);

	// Fading: opacity 256 - age * delta_a.
	glClear(GL_COLOR_BUFFER_BIT);
	owner_->set_face_right(true);
	s->set_value("delta_a", variant(10));
	for (int i = 0; i != 13; ++i) {
		s->process(*owner_);
	}
	draw(*s);
	EXPECT_TRUE(level_gl_test::near(read_pixel(51, 51), 0x7E0000, 2)) << std::hex << read_pixel(51, 51);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
	for (int i = 0; i != 13; ++i) {
		s->process(*owner_);
	}
	glClear(GL_COLOR_BUFFER_BIT);
	draw(*s);
	EXPECT_EQ(read_pixel(51, 51), black) << "fully faded from age 26";
}

TEST_F(particle_draw, point_dots)
{
	owner_->set_pos(30, 40);
	particle_system_ptr s = make({{"type", "point"},
	                              {"generation_rate_millis", "1000"},
	                              {"time_to_live", "20"},
	                              {"red", "255"},
	                              {"velocity_x", "2048"}});
	s->process(*owner_);
	draw(*s);
	// The window is as wide as the view, so dots are drawn at twice their size: 2 by 2.
	EXPECT_EQ(read_pixel(30, 40), red);
	EXPECT_EQ(lit(20, 30, 30, 20), 4);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
	s->process(*owner_);
	glClear(GL_COLOR_BUFFER_BIT);
	draw(*s);
	// The first dot moved 2 pixels right; a new one sits at the owner.
	EXPECT_EQ(read_pixel(32, 40), red);
	EXPECT_EQ(read_pixel(30, 40), red);
	EXPECT_EQ(lit(20, 30, 30, 20), 8);

	// With a colour list the list colours win over the particle's own.
	glClear(GL_COLOR_BUFFER_BIT);
	particle_system_ptr listed = make({{"type", "point"},
	                                   {"generation_rate_millis", "1000"},
	                                   {"time_to_live", "10"},
	                                   {"red", "255"},
	                                   {"colors", "00ff00ff,0000ffff"}});
	listed->process(*owner_);
	draw(*listed);
	EXPECT_EQ(read_pixel(30, 40), green);
	listed->set_value("generation_rate", variant(0));
	listed->process(*owner_);
	glClear(GL_COLOR_BUFFER_BIT);
	draw(*listed);
	EXPECT_EQ(read_pixel(30, 40), blue);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(particle_draw, weather_lines_repeat_over_the_view)
{
	std::srand(level_test::seed_for({{200, 20}, {200, 30}}));
	particle_system_ptr s = make({{"type", "weather"},
	                              {"number_of_particles", "1"},
	                              {"repeat_period", "200"},
	                              {"velocity_rand", "0"},
	                              {"color", "255,255,0,255"}});
	draw(*s);
	// The 8-pixel streak below (20, 30), and its copies one square right and down.
	for (const auto& at : {std::make_pair(20, 34), std::make_pair(220, 34), std::make_pair(20, 234)}) {
		int hits = 0;
		for (int x = at.first - 2; x <= at.first + 2; ++x) {
			hits += read_pixel(x, at.second) == yellow;
		}
		EXPECT_EQ(hits, 1) << at.first << "," << at.second;
	}
	EXPECT_EQ(lit(0, 0, 320, 28), 0);
	EXPECT_EQ(lit(60, 0, 140, 240), 0);
	EXPECT_GE(lit(15, 30, 10, 8), 7);
	level_gl_test::expect_textured_quad_unchanged(300, 200);

	// Unusable settings hold and draw nothing.
	glClear(GL_COLOR_BUFFER_BIT);
	particle_system_ptr none =
	    make({{"type", "weather"}, {"repeat_period", "0"}, {"color", "255,255,0,255"}});
	none->process(*owner_);
	draw(*none);
	EXPECT_EQ(lit(0, 0, 320, 240), 0);
}

// However small the square the particles repeat in, a frame draws no more streaks than the view has
// pixels: a thinner field of rain, not every particle over every pixel.
TEST_F(particle_draw, weather_over_a_small_square_draws_what_the_view_shows)
{
	for (const char* period : {"1", "4"}) {
		SCOPED_TRACE(period);
		glClear(GL_COLOR_BUFFER_BIT);
		particle_system_ptr s = make({{"type", "weather"},
		                              {"number_of_particles", "40"},
		                              {"repeat_period", period},
		                              {"color", "255,255,0,255"}});
		draw(*s);
		const std::size_t streaks = graphics::global_vertex_array().size() / 4;
		EXPECT_LE(streaks, std::size_t(321 * 241));
		EXPECT_GT(streaks, std::size_t(1000));
		EXPECT_GT(lit(0, 0, 320, 240), 1000);
	}
}

// The cap on a frame's streaks counts every square the view touches: here almost every particle
// repeats in all four squares of a 319 by 319 view, and a count short by one square in either
// direction would draw twice the cap.
TEST_F(particle_draw, weather_streaks_of_many_particles_stay_within_the_cap_of_a_frame)
{
	const std::size_t cap = 65536;
	particle_system_ptr s = make({{"type", "weather"},
	                              {"number_of_particles", "40000"},
	                              {"repeat_period", "160"},
	                              {"color", "255,255,0,255"}});
	{
		camera cam(0, 0);
		s->draw(rect(0, 0, 319, 319), *owner_);
	}
	const std::size_t streaks = graphics::global_vertex_array().size() / 4;
	EXPECT_LE(streaks, cap);
	// As many as fit, not a thinner field.
	EXPECT_GT(streaks, cap * 9 / 10);
}

// Of many particles, those a frame draws are drawn whole, over every square of the view they repeat in:
// a view three squares wide and high, whose nine squares do not divide the frame's cap. A count of the
// view's squares short by one in either direction lets more particles in than the cap holds, and the last
// is cut off part way through its squares.
TEST_F(particle_draw, weather_particles_a_frame_draws_are_drawn_over_all_their_squares)
{
	const int period = 160;
	const int view = 3 * period - 1;
	std::srand(1);
	particle_system_ptr s = make({{"type", "weather"},
	                              {"number_of_particles", "10000"},
	                              {"repeat_period", std::to_string(period)},
	                              {"color", "255,255,0,255"}});
	graphics::prepare_raster();
	{
		camera cam(0, 0);
		s->draw(rect(0, 0, view, view), *owner_);
	}
	const std::vector<GLfloat>& lines = graphics::global_vertex_array();
	GTEST_ASSERT_GT(lines.size(), std::size_t(4 * 60000)) << "the view is filled up to its cap";
	// A particle's streaks come one after another; each begins at its place in the square, one square on.
	const auto squares_from = [&](GLfloat at) { return (view - static_cast<int>(at) + period - 1) / period; };
	for (std::size_t k = 0; k < lines.size();) {
		const int x = static_cast<int>(lines[k]) % period, y = static_cast<int>(lines[k + 1]) % period;
		std::size_t run = 0;
		for (; k < lines.size() && static_cast<int>(lines[k]) % period == x &&
		       static_cast<int>(lines[k + 1]) % period == y;
		     k += 4) {
			++run;
		}
		const std::size_t whole = static_cast<std::size_t>(squares_from(GLfloat(x)) * squares_from(GLfloat(y)));
		GTEST_ASSERT_EQ(run % whole, 0u) << "the particle at " << x << "," << y << " drew " << run << " of its "
		                                 << whole << " squares, streak " << k / 4 << " of " << lines.size() / 4;
	}
}

// A fade of 2^30 a cycle is faded out from the second cycle on, not wrapped round to opaque.
TEST_F(particle_draw, simple_fade_at_the_ends_of_int_fades_out)
{
	for (const char* delta : {"1073741824", "2147483647", "-2147483648"}) {
		SCOPED_TRACE(delta);
		particle_system_ptr s = make(
		    {{"type", "simple"}, {"spawn_rate", "1000"}, {"time_to_live", "100"}, {"delta_a", delta}}, true);
		for (int i = 0; i != 4; ++i) {
			s->process(*owner_);
		}
		glClear(GL_COLOR_BUFFER_BIT);
		draw(*s);
		const std::vector<GLubyte>& colors = graphics::global_vertex_color_array();
		GTEST_ASSERT_EQ(colors.size(), std::size_t(4 * 6 * 4));
		const int oldest = colors[3], newest = colors[colors.size() - 1];
		EXPECT_EQ(oldest, delta[0] == '-' ? 255 : 0);
		EXPECT_EQ(newest, 255) << "a particle of age 0 is not faded";
	}
}

// Streaks of any length or width over a square of one pixel: a frame covers no more pixels than the
// bound of all its marks, and the length and width are held where they are read.
TEST_F(particle_draw, long_wide_streaks_over_a_small_square_cover_a_bounded_area)
{
	for (const char* size : {"2147483647", "4096", "8"}) {
		SCOPED_TRACE(size);
		particle_system_ptr s = make({{"type", "weather"},
		                              {"number_of_particles", "40"},
		                              {"repeat_period", "1"},
		                              {"velocity_x", "2147483647"},
		                              {"velocity_y", "2147483647"},
		                              {"line_length", size},
		                              {"line_width", size},
		                              {"color", "255,255,0,255"}});
		s->process(*owner_);
		draw(*s);
		const std::vector<GLfloat>& lines = graphics::global_vertex_array();
		const long long streaks = static_cast<long long>(lines.size() / 4);
		GTEST_ASSERT_GT(streaks, 0);
		const double length = std::hypot(lines[2] - lines[0], lines[3] - lines[1]);
		EXPECT_LE(length, 4096.5);
		GLfloat width = 0;
		glGetFloatv(GL_LINE_WIDTH, &width);
		EXPECT_LE(width, 1024.0f);
		EXPECT_LE(streaks * (static_cast<long long>(length) + 1) * static_cast<long long>(width),
		          2 * 16777216LL);
	}
}

// However many weather and water systems a level holds, a frame draws no more of their marks together
// than its share; the next frame has its share afresh.
TEST_F(particle_draw, the_systems_of_a_frame_draw_at_most_its_share_of_marks)
{
	graphics::prepare_raster();
	std::vector<particle_system_ptr> systems;
	for (int i = 0; i != 40; ++i) {
		systems.push_back(make({{"type", i % 2 ? "weather" : "water"},
		                        {"number_of_particles", "100"},
		                        {"repeat_period", "1"},
		                        {"color", "255,255,0,255"}}));
		systems.back()->set_value("area", variant("0,0,319,239"));
	}
	long long marks = 0;
	std::vector<long long> each;
	for (const auto& s : systems) {
		graphics::global_vertex_array().clear();
		effects_internal::int_vertex_array().clear();
		draw(*s);
		each.push_back(static_cast<long long>(graphics::global_vertex_array().size() / 4 +
		                                      effects_internal::int_vertex_array().size() / 2));
		marks += each.back();
	}
	EXPECT_GT(each.front(), 10000) << "one system alone draws its own bound";
	EXPECT_LE(marks, 1048576);
	EXPECT_GE(marks, 1048576 - 65536) << "the frame's share is used";
	EXPECT_EQ(each.back(), 0) << "past the share a system draws nothing";
	graphics::prepare_raster();
	graphics::global_vertex_array().clear();
	draw(*systems[1]);
	EXPECT_GT(graphics::global_vertex_array().size() / 4, 10000u) << "a new frame has its share afresh";
}

TEST_F(particle_draw, water_dots_only_in_their_rectangle)
{
	std::srand(17);
	particle_system_ptr s = make({{"type", "water"},
	                              {"number_of_particles", "400"},
	                              {"repeat_period", "60"},
	                              {"color", "255,255,255,255"}});
	s->set_value("area", variant("100,100,149,139"));
	for (int i = 0; i != 7; ++i) {
		s->process(*owner_);
	}
	draw(*s);
	// A dot on a whole level coordinate lands on a pixel corner: allow one pixel
	// of rounding on each side of the rectangle.
	const int inside = lit(99, 99, 53, 43);
	EXPECT_GT(inside, 50);
	EXPECT_EQ(lit(0, 0, 320, 240), inside) << "no dot outside the rectangle and its exclusive edges";
	level_gl_test::expect_textured_quad_unchanged(200, 200);

	// A view that misses the rectangle draws nothing.
	glClear(GL_COLOR_BUFFER_BIT);
	{
		camera cam(0, 0);
		s->draw(rect(0, 0, 90, 90), *owner_);
	}
	EXPECT_EQ(lit(0, 0, 320, 240), 0);
}
