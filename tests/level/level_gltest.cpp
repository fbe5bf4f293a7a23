// Tests of level drawing in a real window: objects between tile layers, merged plain-colour rectangles,
// parallax layers, a layer drawn from two sheets, and the solidity view.
#include <memory>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/level/support/level_gl_support.hpp"
#include "tests/level/support/level_test_support.hpp"

using graphics_test::read_pixel;
using level_gl_test::camera;

namespace
{

// Opaque sheet colours: a.png cell 0 and b.png cell 0.
const std::uint32_t sheet_a = 0x3060C0, sheet_b = 0xC06030, plain = 0x20A040, object_red = 0xFF0000;

// An object that fills its 16 by 16 square in red.
class square : public objects_test::test_object
{
  public:
	square(int x, int y, int zorder)
	    : test_object(objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,15,15"}}), x, y),
	      zorder_(zorder)
	{
	}
	void draw() const override
	{
		graphics::draw_rect(rect(x(), y(), 16, 16), graphics::color(255, 0, 0, 255));
	}
	int zorder() const override { return zorder_; }
	const std::pair<int, int>* parallax_scale_millis() const override
	{
		return parallax_.first ? &parallax_ : nullptr;
	}
	void set_parallax(int x, int y) { parallax_ = std::make_pair(x, y); }

  private:
	int zorder_;
	std::pair<int, int> parallax_ = std::make_pair(0, 0);
};

class level_draw : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		graphics_test::gl_test::SetUp();
		// The window owns the texture manager.
		level_test::texture_manager_is_external();
		objects_test::texture_manager_is_external();
		dir_.reset(new level_test::tile_dir);
		level_test::forget_images();
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		custom_object_type::clear_cache();
		dir_->make_dir("data/level");
		const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
		sheet_a_ = "a-" + name + ".png";
		sheet_b_ = "b-" + name + ".png";
		sheet_plain_ = "p-" + name + ".png";
		level_test::write_image(sheet_a_, 32, 32, [](int, int) { return (sheet_a << 8) | 0xff; });
		level_test::write_image(sheet_b_, 32, 32, [](int, int) { return (sheet_b << 8) | 0xff; });
		level_test::write_image(sheet_plain_, 32, 32, [](int, int) { return (plain << 8) | 0xff; });
		dir_->write_tile_file("t.cfg", pattern("a", sheet_a_, "opaque=\"yes\"\n") +
		                                   pattern("b", sheet_b_, "opaque=\"yes\"\n") +
		                                   pattern("c", sheet_plain_, "solid_color=\"32,160,64\"\n"));
		dir_->set_index("a=\"t.cfg\"\nb=\"t.cfg\"\nc=\"t.cfg\"");
	}
	void TearDown() override
	{
		clear_level_zml_cache();
		dir_.reset();
	}
	static std::string pattern(const std::string& code, const std::string& image, const std::string& more)
	{
		return "[tile_pattern]\nimage=\"" + image + "\"\ntiles=\"00\"\n" + more + "pattern=\"" + code +
		       "\"\n[/tile_pattern]\n";
	}
	static std::string layer(const std::string& tiles, int zorder, const std::string& more = "")
	{
		return "[tile_map]\nzorder=\"" + std::to_string(zorder) + "\"\nunique_tiles=\"a,b,c\"\n" + more +
		       "tiles=\"" + tiles + "\"\n[/tile_map]\n";
	}
	level_ptr make_level(const std::string& children)
	{
		dir_->write("data/level/draw.cfg", "[level]\ndimensions=\"0,0,639,479\"\n" + children + "[/level]\n");
		level_ptr lvl(new level("draw.cfg"));
		lvl->finish_loading();
		return lvl;
	}
	void draw(const level& lvl, int x, int y)
	{
		camera cam(x, y);
		lvl.draw(x, y, graphics::screen_width(), graphics::screen_height());
	}

	std::unique_ptr<level_test::tile_dir> dir_;
	std::string sheet_a_, sheet_b_, sheet_plain_;
};

TEST_F(level_draw, objects_come_between_the_layers_by_zorder)
{
	// Layer 0: a tile at (0, 0); layer 5: a tile at (32, 0).
	const level_ptr lvl = make_level(layer("a", 0) + layer(",b", 5));
	const entity_ptr over_low(new square(8, 8, 3));
	const entity_ptr under_high(new square(40, 8, 3));
	const entity_ptr over_high(new square(40, 40 - 16, 7));
	lvl->set_active_chars({over_low, under_high, over_high});
	draw(*lvl, 0, 0);
	EXPECT_EQ(read_pixel(2, 2), sheet_a);
	EXPECT_EQ(read_pixel(12, 12), object_red) << "drawn after layer 0";
	EXPECT_EQ(read_pixel(44, 12), sheet_b) << "layer 5 drawn over an object of zorder 3";
	EXPECT_EQ(read_pixel(44, 28), object_red) << "an object of zorder 7 drawn after layer 5";
	EXPECT_EQ(read_pixel(100, 100), 0x000000u);
}

TEST_F(level_draw, plain_colour_tiles_merge_into_rectangles)
{
	const level_ptr lvl = make_level(layer("c,c,c\nc,c,c\nc,c,c", 0));
	GTEST_ASSERT_EQ(lvl->solid_color_rects().size(), 2u);
	EXPECT_EQ(lvl->solid_color_rects()[0].area, rect(0, 0, 96, 64));
	EXPECT_EQ(lvl->solid_color_rects()[1].area, rect(0, 64, 96, 32));
	EXPECT_TRUE(lvl->blit_cache().empty() || lvl->blit_cache().begin()->second.blit_vertexes.empty());
	draw(*lvl, 0, 0);
	EXPECT_EQ(read_pixel(1, 1), plain);
	EXPECT_EQ(read_pixel(94, 94), plain);
	EXPECT_EQ(read_pixel(97, 10), 0x000000u);
	level_gl_test::expect_textured_quad_unchanged(200, 200);
}

TEST_F(level_draw, a_parallax_layer_and_a_parallax_object_shift_with_the_camera)
{
	// Speed 50: the layer is moved by x * (50 - 100) / 100, x being the drawn
	// area's left edge, the camera's 64 less the widest tile's 32: the tile at
	// level x 96 shows at 96 - 16 - 64 = 16 instead of 32.
	const level_ptr lvl = make_level(layer(",,,a", 0, "x_speed=\"50\"\n"));
	draw(*lvl, 64, 0);
	EXPECT_EQ(read_pixel(10, 4), 0x000000u);
	EXPECT_EQ(read_pixel(20, 4), sheet_a);
	EXPECT_EQ(read_pixel(46, 4), sheet_a);
	EXPECT_EQ(read_pixel(50, 4), 0x000000u);

	glClear(GL_COLOR_BUFFER_BIT);
	const boost::intrusive_ptr<square> moving(new square(200, 100, 0));
	moving->set_parallax(500, 1000);
	const entity_ptr still(new square(200, 150, 0));
	lvl->set_active_chars({moving, still});
	draw(*lvl, 64, 0);
	// The drawn area starts at x - widest tile = 32: the object moves by 32 * -500 / 1000.
	EXPECT_EQ(read_pixel(200 - 64 - 16 + 2, 104), object_red);
	EXPECT_EQ(read_pixel(200 - 64 + 2, 154), object_red);
	EXPECT_EQ(read_pixel(200 - 64 + 2, 104), 0x000000u);
}

TEST_F(level_draw, a_level_far_from_the_origin_is_drawn_where_it_is)
{
	// Objects stand no farther out than 16,777,216 pixels; tiles as far as the level's dimensions reach.
	for (const int far : {32768 + 232, 40000, 1000000, 16000000, 21274836, 100000001, 536000000}) {
		const bool object_there = far + 200 <= 16777216;
		SCOPED_TRACE(far);
		glClear(GL_COLOR_BUFFER_BIT);
		// A sheet tile and a plain-colour tile side by side, the layer placed far out, and an object there.
		const std::string at = "x=\"" + std::to_string(far) + "\"\ny=\"" + std::to_string(far) + "\"\n";
		const std::string name = "far-" + std::to_string(far) + ".cfg";
		dir_->write("data/level/" + name, "[level]\ndimensions=\"0,0," + std::to_string(far + 639) + "," +
		                                      std::to_string(far + 479) + "\"\n" + layer("a,c", 0, at) +
		                                      "[/level]\n");
		level_ptr lvl(new level(name));
		lvl->finish_loading();
		if (object_there) {
			lvl->set_active_chars({entity_ptr(new square(far + 100, far + 8, 3))});
		}
		draw(*lvl, far, far);
		EXPECT_EQ(read_pixel(2, 2), sheet_a);
		EXPECT_EQ(read_pixel(40, 2), plain);
		EXPECT_EQ(read_pixel(104, 12), object_there ? object_red : 0x000000u);
		EXPECT_EQ(read_pixel(80, 2), 0x000000u);

		// Zoomed out as the editor does, twice as much of the level in the view.
		glClear(GL_COLOR_BUFFER_BIT);
		glPushMatrix();
		glScalef(0.5f, 0.5f, 0.0f);
		draw(*lvl, far, far);
		glPopMatrix();
		EXPECT_EQ(read_pixel(1, 1), sheet_a);
		EXPECT_EQ(read_pixel(20, 1), plain);
		EXPECT_EQ(read_pixel(52, 6), object_there ? object_red : 0x000000u);
		EXPECT_EQ(read_pixel(40, 1), 0x000000u);
	}
}

TEST_F(level_draw, a_layer_of_two_sheets_binds_each_quads_own)
{
	const level_ptr lvl = make_level(layer("a,b,a,b", 0));
	GTEST_ASSERT_EQ(lvl->blit_cache().size(), 1u);
	EXPECT_EQ(lvl->blit_cache().begin()->second.texture_id, blit_info::no_texture);
	draw(*lvl, 0, 0);
	EXPECT_EQ(read_pixel(10, 10), sheet_a);
	EXPECT_EQ(read_pixel(42, 10), sheet_b);
	EXPECT_EQ(read_pixel(74, 10), sheet_a);
	EXPECT_EQ(read_pixel(106, 10), sheet_b);
}

TEST_F(level_draw, opaque_rectangles_over_the_view_leave_the_background_undrawn)
{
	const std::string sky = "[background]\ntop=\"ff0000\"\nbottom=\"ff0000\"\n[/background]\n";
	const struct {
		std::string attributes;
		bool show;
		std::uint32_t expected;
	} cases[] = {
	    {"", true, 0xFF0000},
	    // The whole view covered: not even cleared.
	    {"opaque_rects=\"0,0,319,239:\"\n", true, 0x0000FF},
	    // The left half covered: the background draws the right half.
	    {"opaque_rects=\"0,0,159,239:\"\n", true, 0xFF0000},
	    {"", false, 0x0000FF},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		dir_->write("data/level/bg.cfg", "[level]\n" + c.attributes + sky + "[/level]\n");
		const level_ptr lvl(new level("bg.cfg"));
		lvl->finish_loading();
		lvl->set_show_background(c.show);
		glClearColor(0, 0, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		lvl->draw_background(0, 0, 0);
		EXPECT_EQ(read_pixel(200, 100), c.expected) << c.attributes << c.show;
	}
}

TEST_F(level_draw, levels_sharing_a_background_draw_their_own_horizons)
{
	dir_->make_dir("data/backgrounds");
	dir_->write("data/backgrounds/split.cfg",
	            "[background]\ntop=\"ff0000\"\nbottom=\"0000ff\"\nheight=\"200\"\n[/background]\n");
	dir_->write("data/level/high.cfg",
	            "[level]\nbackground=\"split\"\nbackground_offset=\"0,0\"\n[/level]\n");
	dir_->write("data/level/low.cfg",
	            "[level]\nbackground=\"split\"\nbackground_offset=\"0,-50\"\n[/level]\n");
	const level_ptr high(new level("high.cfg"));
	high->finish_loading();
	// Drawn before and after another level with the same background is
	// built, as when the next level is preloaded while this one plays.
	const struct {
		const char* name;
		std::uint32_t at_150;
	} draws[] = {{"high.cfg", 0xFF0000}, {"low.cfg", 0x0000FF}, {"high.cfg", 0xFF0000}};
	level_ptr low;
	for (const auto& d : draws) {
		if (!low && std::string(d.name) == "low.cfg") {
			low.reset(new level("low.cfg"));
			low->finish_loading();
			ASSERT_EQ(low->get_background().get(), high->get_background().get());
		}
		const level& lvl = std::string(d.name) == "low.cfg" ? *low : *high;
		camera cam(0, 0);
		lvl.draw_background(0, 0, 0);
		EXPECT_EQ(read_pixel(10, 150), d.at_150) << d.name;
		EXPECT_EQ(read_pixel(10, 210), 0x0000FFu) << d.name;
	}
}

// Last: the option stays on for the rest of the process.
TEST_F(level_draw, zz_hitboxes_show_solid_cells_white_or_red_by_damage)
{
	ASSERT_TRUE(preferences::parse_arg("--show-hitboxes"));
	const level_ptr lvl = make_level("[solid_rect]\nrect=\"64,64,95,95\"\ndamage=\"0\"\n[/solid_rect]\n"
	                                 "[solid_rect]\nrect=\"128,64,159,95\"\ndamage=\"5\"\n[/solid_rect]\n"
	                                 "[solid_rect]\nrect=\"200,70,201,70\"\n[/solid_rect]\n");
	draw(*lvl, 0, 0);
	EXPECT_TRUE(level_gl_test::near(read_pixel(70, 70), 0xC4C4C4, 2)) << std::hex << read_pixel(70, 70);
	EXPECT_TRUE(level_gl_test::near(read_pixel(140, 70), 0xC40000, 2)) << std::hex << read_pixel(140, 70);
	EXPECT_EQ(read_pixel(100, 70), 0x000000u);
	// A cell with single pixels draws them as points, one pixel right and down.
	int grey = 0;
	for (const std::uint32_t p : graphics_test::read_area(198, 68, 6, 6)) {
		grey += level_gl_test::near(p, 0xC4C4C4, 2) ? 1 : 0;
	}
	EXPECT_GE(grey, 1);
	EXPECT_LE(grey, 2);
}

} // namespace
