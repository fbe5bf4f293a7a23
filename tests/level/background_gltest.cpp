// Tests of background drawing in a real window: the horizon split, layers scrolling and drifting, fills,
// blending.
#include "level/background.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "tests/level/support/level_gl_support.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using graphics_test::read_pixel;
using level_gl_test::camera;
using objects_test::make_node;

namespace
{

const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, sky = 0x102030, ground = 0x403020;

// Every test draws from its own scratch data directory holding the layer images.
class background_draw : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		// A 10 by 4 image: column 0 red, the rest green.
		std::vector<std::uint32_t> strip;
		for (int y = 0; y != 4; ++y) {
			for (int x = 0; x != 10; ++x) {
				strip.push_back(x == 0 ? 0xFF0000FF : 0x00FF00FF);
			}
		}
		dir_.write_image(image_name("strip"), graphics_test::make_surface(10, 4, strip));
		dir_.write_image(image_name("half"), graphics_test::make_filled(4, 4, 0xFF000080));
	}
	void TearDown() override { graphics::prefs::set_double_scale_flag_for_testing(0); }

	// Image names differ per test: the texture cache is keyed by path.
	std::string image_name(const std::string& base) const
	{
		return base + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
	}

	background make(objects_test::attributes bg_attrs, std::vector<objects_test::attributes> layers)
	{
		zml::node_ptr n = make_node("background", bg_attrs);
		for (const auto& l : layers) {
			n->add_child(make_node("layer", l));
		}
		return background(n, -1);
	}

	void draw(const background& bg, int x, int y, int cycle = 0, const std::vector<rect>& opaque = {})
	{
		camera cam(x, y);
		bg.draw(x, y, rect(x, y, graphics::screen_width(), graphics::screen_height()), opaque, 0, cycle);
	}

	graphics_test::scratch_dir dir_;
};

} // namespace

TEST_F(background_draw, horizon_splits_the_window)
{
	const background bg = make({{"top", "102030"}, {"bottom", "403020"}, {"height", "100"}}, {});
	struct row {
		int camera_y;
		int first_ground_row; // -1: all sky; 0: all ground
	};
	const row rows[] = {{0, 100}, {50, 50}, {-100, 200}, {101, 0}, {-141, -1}, {-140, 240}};
	for (const row& r : rows) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		draw(bg, 0, r.camera_y);
		for (int row_y : {0, 99, 100, 150, 239}) {
			const bool is_ground = r.first_ground_row >= 0 && row_y >= r.first_ground_row;
			EXPECT_EQ(read_pixel(7, row_y), is_ground ? ground : sky)
			    << "camera y " << r.camera_y << " row " << row_y;
			EXPECT_EQ(read_pixel(319, row_y), is_ground ? ground : sky) << "camera y " << r.camera_y;
		}
	}
	// The offset moves the horizon by twice its y.
	glClear(GL_COLOR_BUFFER_BIT);
	{
		camera cam(0, 0);
		bg.draw(0, 0, rect(0, 0, 320, 240), {}, 0, 0, point(0, 30));
	}
	EXPECT_EQ(read_pixel(5, 159), sky);
	EXPECT_EQ(read_pixel(5, 160), ground);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(background_draw, layer_scrolls_with_the_camera)
{
	// 10 image pixels wide: one repetition every 20 level pixels, red at 0 and 1.
	const background bg = make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	                           {{{"image", image_name("strip")}, {"yoffset", "10"}}});
	struct row {
		int cam_x, cam_y;
		int red_screen_x;
		int top_screen_y;
	};
	const row rows[] = {{0, 0, 0, 20}, {30, 10, 10, 10}, {5, -20, 15, 40}, {-7, 0, 7, 20}};
	for (const row& r : rows) {
		draw(bg, r.cam_x, r.cam_y);
		const int y = r.top_screen_y;
		EXPECT_EQ(read_pixel(r.red_screen_x, y), red) << r.cam_x << "," << r.cam_y;
		EXPECT_EQ(read_pixel(r.red_screen_x + 1, y + 7), red) << r.cam_x << "," << r.cam_y;
		EXPECT_EQ(read_pixel(r.red_screen_x + 2, y), green) << r.cam_x << "," << r.cam_y;
		EXPECT_EQ(read_pixel(r.red_screen_x + 20, y + 3), red) << r.cam_x << "," << r.cam_y;
		EXPECT_EQ(read_pixel(r.red_screen_x + 2, y - 1), sky) << "above the layer";
		EXPECT_EQ(read_pixel(r.red_screen_x + 2, y + 8), sky) << "below the layer";
	}
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(background_draw, scroll_factors_and_drift)
{
	struct row {
		const char* xscale;
		const char* yscale;
		const char* xspeed;
		int cam_x, cam_y, cycle;
		int red_screen_x, top_screen_y;
	};
	const row rows[] = {
	    // Fixed to the screen: the camera moves, the layer does not.
	    {"0", "0", "0", 55, 33, 0, 0, 20},
	    // Half speed: 40 level pixels of camera move the pattern by 20.
	    {"50", "100", "0", 40, 0, 0, 0, 20},
	    {"50", "100", "0", 30, 0, 0, 5, 20},
	    // Drift of one level pixel per cycle to the right.
	    {"0", "0", "1000", 0, 0, 5, 5, 20},
	    {"0", "0", "1000", 80, 0, 13, 13, 20},
	};
	for (const row& r : rows) {
		const background bg = make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
		                           {{{"image", image_name("strip")},
		                             {"yoffset", "10"},
		                             {"xscale", r.xscale},
		                             {"yscale", r.yscale},
		                             {"xspeed", r.xspeed}}});
		draw(bg, r.cam_x, r.cam_y, r.cycle);
		EXPECT_EQ(read_pixel(r.red_screen_x, r.top_screen_y), red)
		    << r.xscale << " " << r.xspeed << " camera " << r.cam_x << " cycle " << r.cycle;
		EXPECT_EQ(read_pixel(r.red_screen_x + 2, r.top_screen_y), green) << r.xscale;
		EXPECT_EQ(read_pixel(r.red_screen_x + 20, r.top_screen_y), red) << r.xscale;
	}
}

TEST_F(background_draw, xpad_leaves_gaps_and_fills_replace_rows)
{
	const background bg =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}}, {{{"image", image_name("strip")},
	                                                                           {"yoffset", "10"},
	                                                                           {"xpad", "5"},
	                                                                           {"color_above", "0000ff"},
	                                                                           {"color_below", "403020"}}});
	draw(bg, 0, 0);
	// Image from 0 to 19, gap 20 to 29, next image from 30.
	EXPECT_EQ(read_pixel(0, 22), red);
	EXPECT_EQ(read_pixel(19, 22), green);
	EXPECT_EQ(read_pixel(20, 22), sky);
	EXPECT_EQ(read_pixel(29, 22), sky);
	EXPECT_EQ(read_pixel(30, 22), red);
	// Above the layer the fill colour, below it the other.
	EXPECT_EQ(read_pixel(5, 0), blue);
	EXPECT_EQ(read_pixel(5, 19), blue);
	EXPECT_EQ(read_pixel(5, 28), ground);
	EXPECT_EQ(read_pixel(300, 239), ground);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

// A window larger than the view (800 by 600 shown in 1024 by 768) stretches every level pixel over more
// than one window pixel: the horizon split and the colour fills follow the stretch, as the layers do.
TEST_F(background_draw, splits_and_fills_cover_a_window_larger_than_the_view)
{
	struct view {
		int w, h;
	};
	const view views[] = {{320, 240}, {160, 120}, {200, 150}};
	const background split = make({{"top", "102030"}, {"bottom", "403020"}, {"height", "60"}}, {});
	const background filled =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"yoffset", "10"}, {"color_below", "0000ff"}}});
	for (const view& v : views) {
		graphics::prefs::set_view_size(v.w, v.h);
		graphics::prepare_raster();
		const auto window_row = [&](int level_row) { return level_row * graphics_test::window_h / v.h; };
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		draw(split, 0, 0);
		EXPECT_EQ(read_pixel(5, window_row(60) - 1), sky) << v.w;
		EXPECT_EQ(read_pixel(5, window_row(60)), ground) << v.w;
		EXPECT_EQ(read_pixel(319, 239), ground) << v.w;
		EXPECT_EQ(read_pixel(319, 0), sky) << v.w;

		glClear(GL_COLOR_BUFFER_BIT);
		draw(filled, 0, 0);
		// The layer covers level rows 20 to 27; its fill takes every row below, across the window.
		EXPECT_EQ(read_pixel(5, window_row(20) - 1), sky) << v.w;
		EXPECT_EQ(read_pixel(5, window_row(24)), green) << v.w;
		EXPECT_EQ(read_pixel(5, window_row(28) + 1), blue) << v.w;
		EXPECT_EQ(read_pixel(5, window_row(v.h / 2)), blue) << v.w;
		EXPECT_EQ(read_pixel(319, 239), blue) << v.w;
		EXPECT_EQ(read_pixel(319, window_row(28) + 1), blue) << v.w;
	}
	graphics::prefs::set_view_size(graphics_test::window_w, graphics_test::window_h);
	graphics::prepare_raster();
}

TEST_F(background_draw, tiling_stretches_to_the_area_edges)
{
	const background bg =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}}, {{{"image", image_name("strip")},
	                                                                           {"yoffset", "50"},
	                                                                           {"tile_upwards", "yes"},
	                                                                           {"tile_downwards", "yes"}}});
	draw(bg, 0, 0);
	EXPECT_EQ(read_pixel(0, 0), red);
	EXPECT_EQ(read_pixel(2, 0), green);
	EXPECT_EQ(read_pixel(0, 239), red);

	// A layer whose bottom lies above the screen draws nothing without tiling.
	const background culled =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"yoffset", "-20"}, {"color_below", "0000ff"}}});
	draw(culled, 0, 0);
	EXPECT_EQ(read_pixel(0, 0), sky);
	EXPECT_EQ(read_pixel(0, 100), sky);

	// Rows 2 to 2 show nothing: a tiled layer of no height draws nothing.
	const background flat =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"y1", "2"}, {"y2", "2"}, {"tile_downwards", "yes"}}});
	draw(flat, 0, 0);
	EXPECT_EQ(read_pixel(0, 100), sky);
	EXPECT_EQ(read_pixel(5, 5), sky);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(background_draw, opaque_areas_are_not_drawn_over)
{
	const background bg =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"yoffset", "0"}, {"tile_downwards", "yes"}}});
	glClearColor(1, 1, 1, 1);
	draw(bg, 0, 0, 0, {rect(0, 0, 320, 100)});
	// The clears cover everything; the layer only the uncovered part.
	EXPECT_EQ(read_pixel(2, 50), sky);
	EXPECT_EQ(read_pixel(2, 150), green);
	draw(bg, 0, 0, 0, {rect(-10, -10, 400, 400)});
	EXPECT_EQ(read_pixel(2, 150), sky);
}

TEST_F(background_draw, blend_off_draws_opaque_and_switches_blending_back)
{
	const background blended = make({{"top", "0000ff"}, {"bottom", "0000ff"}, {"height", "10000"}},
	                                {{{"image", image_name("half")}, {"tile_downwards", "yes"}}});
	draw(blended, 0, 0);
	EXPECT_TRUE(level_gl_test::near(read_pixel(4, 100), 0x80007F, 2)) << std::hex << read_pixel(4, 100);

	const background opaque =
	    make({{"top", "0000ff"}, {"bottom", "0000ff"}, {"height", "10000"}},
	         {{{"image", image_name("half")}, {"tile_downwards", "yes"}, {"blend", "no"}},
	          {{"image", image_name("half")}, {"tile_downwards", "yes"}, {"blend", "no"}, {"xoffset", "3"}}});
	draw(opaque, 0, 0);
	EXPECT_EQ(read_pixel(4, 100), red);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));

	// Layers sharing the image but not the colour keep their own colours.
	const background tinted =
	    make({{"top", "000000"}, {"bottom", "000000"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"tile_downwards", "yes"}, {"green", "0"}, {"blend", "no"}},
	          {{"image", image_name("strip")},
	           {"tile_downwards", "yes"},
	           {"yoffset", "60"},
	           {"blend", "no"},
	           {"y2", "1"}}});
	// The second draw is the one that could share: the textures are fetched by then.
	draw(tinted, 0, 0);
	draw(tinted, 0, 0);
	EXPECT_EQ(read_pixel(4, 50), 0x000000u) << "green channel scaled to 0";
	EXPECT_EQ(read_pixel(4, 120), green) << "second layer in its own colour";
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(background_draw, foreground_layers_draw_over_the_scene)
{
	const background bg =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"yoffset", "40"}, {"foreground", "yes"}},
	          {{"image", image_name("half")}, {"yoffset", "60"}, {"foreground", "yes"}, {"blend", "no"}}});
	draw(bg, 0, 0);
	EXPECT_EQ(read_pixel(0, 80), sky) << "foreground layers are not drawn behind";
	// A tile stand-in, then the foreground over it.
	graphics::draw_rect(rect(0, 60, 320, 100), graphics::color(0, 0, 255, 255));
	{
		camera cam(0, 0);
		bg.draw_foreground(0.9, 0.2, 0, 0);
	}
	EXPECT_EQ(read_pixel(0, 80), red);
	EXPECT_EQ(read_pixel(2, 87), green);
	EXPECT_EQ(read_pixel(2, 88), blue) << "below the layer the tile stays";
	// Blend off is ignored for foreground layers.
	EXPECT_TRUE(level_gl_test::near(read_pixel(2, 121), 0x80007F, 2)) << std::hex << read_pixel(2, 121);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(background_draw, double_scale_flag_clears_the_lowest_bit)
{
	// xoffset -1 puts the pattern half an image in at the screen's left edge, so
	// the second repetition's red column lies at level 41 and 42.
	const background bg =
	    make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	         {{{"image", image_name("strip")}, {"xoffset", "-1"}, {"tile_downwards", "yes"}}});
	draw(bg, 31, 0);
	EXPECT_EQ(read_pixel(9, 100), green);
	EXPECT_EQ(read_pixel(10, 100), red);
	EXPECT_EQ(read_pixel(11, 100), red);
	// With the flag at -2 every vertex loses its lowest bit: 41 becomes 40.
	graphics::prefs::set_double_scale_flag_for_testing(-2);
	draw(bg, 31, 0);
	EXPECT_EQ(read_pixel(9, 100), red);
	EXPECT_EQ(read_pixel(10, 100), red);
	EXPECT_EQ(read_pixel(11, 100), green);
}

TEST_F(background_draw, y2_of_zero_is_the_image_height_from_the_first_draw_and_is_saved_as_zero)
{
	background bg = make({{"top", "102030"}, {"bottom", "102030"}, {"height", "10000"}},
	                     {{{"image", image_name("strip")}, {"yoffset", "500"}}});
	EXPECT_EQ(bg.layers()[0].y2, 0);
	draw(bg, 0, 0);
	EXPECT_EQ(bg.layers()[0].y2, 4);
	// The height is the image's, found by drawing: a save writes what the file gave.
	EXPECT_EQ(bg.write()->children()[0]->attr("y2").str(), "0");
}

// A layer whose image does not load is drawn as nothing and told once, where the file names it.
TEST_F(background_draw, a_layer_image_that_does_not_load_is_told_once_where_it_is_named)
{
	const background named(
	    zml::parse_zml_of_file("data/backgrounds/sky.cfg",
	                           "[background]\ntop=\"102030\"\n[layer]\nimage=\"none.png\"\n"
	                           "[/layer]\n[layer]\nimage=\"" +
	                               image_name("strip") + "\"\n[/layer]\n[/background]\n"),
	    -1);
	testing::internal::CaptureStderr();
	draw(named, 0, 0);
	draw(named, 0, 0, 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "data/backgrounds/sky.cfg line 4: could not load image images/none.png\n");
	EXPECT_EQ(named.layers()[1].y2, 4);

	const background made = make({{"top", "102030"}}, {{{"image", "gone.png"}}});
	testing::internal::CaptureStderr();
	draw(made, 0, 0);
	draw(made, 0, 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "background layer: could not load image images/gone.png\n");
}

// A window taller than 600 rows: with the horizon more than 600 rows above the
// bottom the sky must still be cleared. The exit code of a fresh process that
// opens its own tall window: 0 when the window shows both colours right.
int tall_window_check()
{
	const int w = 320, h = 700;
	const std::string failure = graphics_test::open_sized_window(w, h);
	if (!failure.empty()) {
		std::cerr << failure << "\n";
		return 2;
	}
	graphics::prepare_raster();
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	const background bg(make_node("background", {{"top", "102030"}, {"bottom", "403020"}, {"height", "50"}}),
	                    -1);
	bg.draw(0, 0, rect(0, 0, w, h), {}, 0, 0);
	const auto pixel = [h](int x, int y) { return read_pixel(x, y, h); };
	const bool ok =
	    pixel(5, 10) == sky && pixel(5, 49) == sky && pixel(5, 50) == ground && pixel(300, 690) == ground;
	return ok ? 0 : 1;
}

TEST(background_tall_window, sky_above_a_low_horizon_is_cleared)
{
	::testing::FLAGS_gtest_death_test_style = "threadsafe";
	EXPECT_EXIT(std::exit(tall_window_check()), ::testing::ExitedWithCode(0), "");
}
