// Tests of frames built from real images in a real window: trimming, transparency masks, picture tables,
// image solidity, palettes, drawing read back from the screen, and pixel-precise collision areas.
#include "objects/frame.hpp"

#include <gtest/gtest.h>

#include "game/preferences.hpp"
#include "graphics/blit_queue.hpp"
#include "graphics/surface_palette.hpp"
#include "objects/level_interface.hpp"
#include "objects/collision_utils.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"
#include "zml/zml_parser.hpp"

using objects_test::make_frame;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

const std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, clear = 0x00000000;

// A picture from rows of text: 'r', 'g', 'b' opaque colours, '.' transparent.
surface picture(const std::vector<std::string>& rows)
{
	std::vector<std::uint32_t> pixels;
	for (const std::string& row : rows) {
		for (char c : row) {
			pixels.push_back(c == 'r' ? red : c == 'g' ? green : c == 'b' ? blue : clear);
		}
	}
	return graphics_test::make_surface(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
	                                   pixels);
}

const std::uint32_t screen_red = 0xFF0000, screen_green = 0x00FF00, screen_blue = 0x0000FF, screen_black = 0;

std::vector<std::string> blank(int w, int h)
{
	return std::vector<std::string>(h, std::string(w, '.'));
}

class frame_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		graphics::prefs::set_double_scale_flag_for_testing(-1);
	}
	void TearDown() override { graphics::prefs::set_double_scale_flag_for_testing(0); }

	// Each image gets a name of its own: textures are cached by path.
	std::string add_image(const std::vector<std::string>& rows)
	{
		static int counter = 0;
		const std::string name = "frame_gltest_" + std::to_string(counter++) + ".png";
		graphics_test::scratch_dir::write_image(name, picture(rows));
		return name;
	}

	graphics_test::scratch_dir dir_;
};

TEST_F(frame_gl, pictures_are_trimmed_to_their_visible_part)
{
	// Three 16 by 16 pictures in a row: one opaque pixel, nothing, everything.
	std::vector<std::string> rows = blank(48, 16);
	rows[5][3] = 'r';
	for (int y = 0; y < 16; ++y) {
		for (int x = 32; x < 48; ++x) {
			rows[y][x] = 'g';
		}
	}
	const std::string image = add_image(rows);
	boost::shared_ptr<frame> f = make_frame({{"image", image}, {"rect", "0,0,15,15"}, {"frames", "3"}});
	GTEST_ASSERT_EQ(f->frames().size(), 3u);

	const struct {
		int x_adjust, y_adjust, x2_adjust, y2_adjust;
		rect area;
	} expected[] = {
	    {3, 5, 12, 10, rect(3, 5, 1, 1)},
	    {16, 16, 0, 0, rect(32, 16, 0, 0)},
	    {0, 0, 0, 0, rect(32, 0, 16, 16)},
	};
	for (int i = 0; i < 3; ++i) {
		const frame::frame_info& info = f->frames()[i];
		EXPECT_EQ(info.x_adjust, expected[i].x_adjust) << i;
		EXPECT_EQ(info.y_adjust, expected[i].y_adjust) << i;
		EXPECT_EQ(info.x2_adjust, expected[i].x2_adjust) << i;
		EXPECT_EQ(info.y2_adjust, expected[i].y2_adjust) << i;
		EXPECT_EQ(info.area, expected[i].area) << i;
		EXPECT_EQ(info.area.w() + info.x_adjust + info.x2_adjust, 16);
	}

	boost::shared_ptr<frame> untrimmed = make_frame(
	    {{"image", image}, {"rect", "0,0,15,15"}, {"frames", "3"}, {"no_remove_alpha_borders", "yes"}});
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(untrimmed->frames()[i].area, rect(i * 16, 0, 16, 16));
		EXPECT_EQ(untrimmed->frames()[i].x_adjust, 0);
	}
	EXPECT_EQ(untrimmed->alpha(), f->alpha());
}

TEST_F(frame_gl, transparency_mask_follows_picture_time_and_facing)
{
	// Two 4 by 2 pictures; picture 0 opaque in its left column, picture 1 in its right one.
	const std::string image = add_image({"r......g", "r......g"});
	boost::shared_ptr<frame> f =
	    make_frame({{"image", image}, {"rect", "0,0,3,1"}, {"frames", "2"}, {"duration", "10"}});
	GTEST_ASSERT_EQ(f->alpha().size(), 16u);
	// Row 0 of both pictures first, then row 1.
	const std::vector<bool> strip = {false, true, true, true, true, true, true, false,
	                                 false, true, true, true, true, true, true, false};
	EXPECT_EQ(f->alpha(), strip);

	const struct {
		int x, y, time;
		bool face_right, transparent;
	} cases[] = {
	    {0, 0, 0, true, false},   {1, 3, 0, true, false}, {2, 0, 0, true, true},   {7, 0, 0, true, true},
	    {7, 0, 0, false, false},  {0, 0, 0, false, true}, {6, 0, 10, true, false}, {0, 0, 10, true, true},
	    {0, 0, 10, false, false}, {-1, 0, 0, true, true}, {8, 0, 0, true, true},   {0, 4, 0, true, true},
	    // A clock run back before the start reads the first picture, never before it.
	    {0, 0, -15, true, false}, {6, 0, -15, true, true},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(f->is_alpha(c.x, c.y, c.time, c.face_right), c.transparent)
		    << c.x << "," << c.y << " t" << c.time << (c.face_right ? " right" : " left");
	}
}

TEST_F(frame_gl, grid_layout_and_bounds)
{
	// 4 by 4 pictures, two per row, one pixel apart: a 10 by 10 image holds four.
	std::vector<std::string> rows = blank(10, 10);
	rows[0][0] = rows[0][5] = rows[5][0] = rows[5][5] = 'r';
	const std::string image = add_image(rows);
	boost::shared_ptr<frame> f = make_frame(
	    {{"image", image}, {"rect", "0,0,3,3"}, {"frames", "4"}, {"frames_per_row", "2"}, {"pad", "1"}});
	EXPECT_EQ(f->frames()[0].area, rect(0, 0, 1, 1));
	EXPECT_EQ(f->frames()[1].area, rect(5, 0, 1, 1));
	EXPECT_EQ(f->frames()[2].area, rect(0, 5, 1, 1));
	EXPECT_EQ(f->frames()[3].area, rect(5, 5, 1, 1));

	// Without a row length every picture is in the first row: the third one
	// would end at 14, beyond the image.
	testing::internal::CaptureStderr();
	EXPECT_THROW(
	    make_frame({{"id", "row"}, {"image", image}, {"rect", "0,0,3,3"}, {"frames", "3"}, {"pad", "1"}}),
	    frame::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "IMAGE RECT FOR FRAME 'row' #2: 0 + 2 * (4+1) IS INVALID: 10, 0, 14, 4 / 10,10\n");
	// Read from a file, it names the file and the line of the rectangle.
	testing::internal::CaptureStderr();
	EXPECT_THROW(
	    frame(zml::parse_zml_of_file("data/objects/row.cfg",
	                                 "[animation]\nid=\"row\"\nimage=\"" + image +
	                                     "\"\nframes=\"3\"\npad=\"1\"\nrect=\"0,0,3,3\"\n[/animation]\n")),
	    frame::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "data/objects/row.cfg line 6: IMAGE RECT FOR FRAME 'row' #2: 0 + "
	          "2 * (4+1) IS INVALID: 10, 0, 14, 4 / 10,10\n");

	// A second row that does not fit: the hash shows the picture number, the
	// formula its column.
	const std::string wide = add_image(blank(16, 8));
	testing::internal::CaptureStderr();
	EXPECT_THROW(
	    make_frame(
	        {{"id", "grid"}, {"image", wide}, {"rect", "0,4,3,7"}, {"frames", "6"}, {"frames_per_row", "4"}}),
	    frame::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "IMAGE RECT FOR FRAME 'grid' #4: 0 + 0 * (4+0) IS INVALID: 0, 8, 4, 12 / 16,8\n");
	boost::shared_ptr<frame> two_rows;
	EXPECT_NO_THROW(
	    two_rows = make_frame({{"image", wide}, {"rect", "0,0,3,3"}, {"frames", "8"}, {"frames_per_row", "4"}}));
	GTEST_ASSERT_NE(two_rows, nullptr);
	GTEST_ASSERT_EQ(two_rows->frames().size(), 8u);
	for (const frame::frame_info& info : two_rows->frames()) {
		EXPECT_EQ(info.area.w() + info.x_adjust + info.x2_adjust, 4);
		EXPECT_EQ(info.area.h() + info.y_adjust + info.y2_adjust, 4);
	}

	// A huge picture count is a data error before anything is allocated; within
	// the bound, it is the first picture off the image, not a huge mask.
	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"id", "huge"}, {"image", wide}, {"rect", "0,0,3,3"}, {"frames", "2000000000"}}),
	             frame::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR IN ANIMATION 'huge': \"frames\" MUST BE AT MOST 4096, NOT 2000000000\n");
	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"id", "huge"}, {"image", wide}, {"rect", "0,0,3,3"}, {"frames", "4096"}}),
	             frame::error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "IMAGE RECT FOR FRAME 'huge' #4: 0 + 4 * (4+0) IS INVALID: 16, 0, 20, 4 / 16,8\n");
	// A "pad" that would overflow places the next picture off the image.
	testing::internal::CaptureStderr();
	EXPECT_THROW(
	    make_frame(
	        {{"id", "pad"}, {"image", wide}, {"rect", "0,0,3,3"}, {"frames", "2"}, {"pad", "2147483647"}}),
	    frame::error);
	EXPECT_EQ(
	    testing::internal::GetCapturedStderr(),
	    "IMAGE RECT FOR FRAME 'pad' #1: 0 + 1 * (4+2147483647) IS INVALID: 2147483651, 0, 2147483655, 4 / "
	    "16,8\n");

	// Pictures ending exactly at the edge are fine; one pixel more is not.
	boost::shared_ptr<frame> at_edge;
	EXPECT_NO_THROW(at_edge = make_frame({{"image", wide}, {"rect", "12,4,15,7"}}));
	GTEST_ASSERT_NE(at_edge, nullptr);
	GTEST_ASSERT_EQ(at_edge->frames().size(), 1u);
	EXPECT_EQ(at_edge->area(), rect(12, 4, 4, 4));
	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"image", wide}, {"rect", "13,4,16,7"}}), frame::error);
	EXPECT_THROW(make_frame({{"image", wide}, {"rect", "12,5,15,8"}}), frame::error);
	EXPECT_THROW(make_frame({{"image", wide}, {"rect", "-1,0,2,3"}}), frame::error);
	testing::internal::GetCapturedStderr();
}

TEST_F(frame_gl, picture_table_gives_pictures_and_mask)
{
	// A packed sheet: picture 0 is the 2 by 1 run at (0, 0), picture 1 the 1 by 2 run at (3, 0).
	const std::string image = add_image({"rr.g", "...g"});
	boost::shared_ptr<frame> f = make_frame({{"image", image},
	                                         {"rect", "0,0,3,1"},
	                                         {"frames", "2"},
	                                         {"duration", "1"},
	                                         {"frame_info", "1,1,1,0,0,0,2,1, 0,0,3,0,3,0,1,2"}});
	GTEST_ASSERT_EQ(f->frames().size(), 2u);
	EXPECT_EQ(f->frames()[0].area, rect(0, 0, 2, 1));
	EXPECT_EQ(f->frames()[1].x2_adjust, 3);
	// Picture 0: opaque at columns 1-2 of row 1; picture 1: column 0 of rows 0-1.
	EXPECT_FALSE(f->is_alpha(2, 2, 0, true));
	EXPECT_FALSE(f->is_alpha(5, 3, 0, true));
	EXPECT_TRUE(f->is_alpha(0, 0, 0, true));
	EXPECT_TRUE(f->is_alpha(2, 0, 0, true));
	EXPECT_TRUE(f->is_alpha(6, 2, 0, true));
	EXPECT_FALSE(f->is_alpha(0, 0, 1, true));
	EXPECT_FALSE(f->is_alpha(1, 3, 1, true));
	EXPECT_TRUE(f->is_alpha(2, 0, 1, true));
	f.reset();

	const struct {
		const char* name;
		const char* table;
	} bad[] = {
	    {"area outside the image", "0,0,0,0,2,0,2,3"},
	    {"area beyond the right edge", "0,0,0,0,3,0,2,1"},
	    {"margins that do not add up", "0,0,0,0,0,0,1,1"},
	    {"margins that overflow", "2147483647,0,2147483647,0,0,0,2,1"},
	};
	for (const auto& b : bad) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(make_frame({{"image", image}, {"rect", "0,0,1,2"}, {"frame_info", b.table}}),
		             frame::error)
		    << b.name;
		EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
	}
}

TEST_F(frame_gl, picture_tables_cannot_ask_for_huge_masks)
{
	// A tiny packed picture inside enormous margins adds up, but its mask
	// would take more than a gigabyte.
	const std::string image = add_image({"rr.g", "...g"});
	testing::internal::CaptureStderr();
	EXPECT_THROW(make_frame({{"id", "vast"},
	                         {"image", image},
	                         {"rect", "0,0,99999,99999"},
	                         {"frame_info", "99998,99999,0,0,0,0,2,1"}}),
	             frame::error);
	const std::string message = testing::internal::GetCapturedStderr();
	EXPECT_NE(message.find("'vast'"), std::string::npos) << message;
	EXPECT_NE(message.find("TOO LARGE"), std::string::npos) << message;

	// The same margins around a picture of ordinary size are fine.
	boost::shared_ptr<frame> f =
	    make_frame({{"image", image}, {"rect", "0,0,99,99"}, {"frame_info", "98,99,0,0,0,0,2,1"}});
	EXPECT_FALSE(f->is_alpha(2 * 98, 2 * 99, 0, true));
	EXPECT_TRUE(f->is_alpha(0, 0, 0, true));
}

TEST_F(frame_gl, image_as_solid_shape)
{
	const std::string image = add_image({"....", ".rr.", ".rrr", "...."});
	boost::shared_ptr<frame> f = make_frame({{"image", image}, {"rect", "0,0,3,3"}});
	EXPECT_FALSE(f->solid());
	f->set_image_as_solid();
	ASSERT_TRUE(f->solid());
	GTEST_ASSERT_EQ(f->solid()->solid().size(), 1u);
	EXPECT_EQ(f->solid()->area(), rect(2, 2, 6, 4));
	EXPECT_TRUE(f->solid()->solid_at(2, 2));
	EXPECT_FALSE(f->solid()->solid_at(6, 2));
	// The inner corner of the step gets its lower quarter filled.
	EXPECT_FALSE(f->solid()->solid_at(6, 2));
	EXPECT_TRUE(f->solid()->solid_at(6, 3));
	EXPECT_FALSE(f->solid()->solid_at(7, 3));
	EXPECT_TRUE(f->solid()->solid_at(7, 4));

	// A picture table may name a picture larger than the image: it cannot be
	// the solid shape.
	boost::shared_ptr<frame> packed = make_frame(
	    {{"id", "packed"}, {"image", image}, {"rect", "0,0,5,5"}, {"frame_info", "1,1,1,1,0,0,4,4"}});
	testing::internal::CaptureStderr();
	EXPECT_THROW(packed->set_image_as_solid(), frame::error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("'packed'"), std::string::npos);

	// Image masks from "solid" children must lie inside their image.
	for (const char* outside : {"0,0,4,3", "2,2,5,5", "-1,0,2,2"}) {
		zml::node_ptr bad = objects_test::make_node("animation", {{"id", "walk"}});
		bad->add_child(objects_test::make_node("solid", {{"image", image}, {"area", outside}}));
		testing::internal::CaptureStderr();
		EXPECT_THROW(solid_info::create(bad), frame::error) << outside;
		const std::string message = testing::internal::GetCapturedStderr();
		EXPECT_NE(message.find("'walk'"), std::string::npos) << message;
		EXPECT_NE(message.find(image), std::string::npos) << message;
		testing::internal::CaptureStderr();
		EXPECT_THROW(solid_map::create_object_solid_map_from_image(bad->get_child("solid")), frame::error);
		testing::internal::GetCapturedStderr();
	}

	// Image masks from "solid" children.
	zml::node_ptr node = objects_test::make_node("animation", {});
	node->add_child(
	    objects_test::make_node("solid", {{"image", image}, {"area", "0,0,3,3"}, {"id", "picture"}}));
	const_solid_info_ptr info = solid_info::create(node);
	ASSERT_TRUE(info);
	EXPECT_EQ(info->solid()[0]->id(), "picture");
	EXPECT_EQ(info->area(), rect(2, 2, 6, 4));
}

TEST_F(frame_gl, palettes_switch_the_texture)
{
	const std::string image = add_image({"rg", "bg"});
	// The palette turns red into blue.
	graphics_test::scratch_dir::write_image("palette/frame_gltest_palette.png", picture({"rb"}));
	const int palette = get_palette_id("frame_gltest_palette");
	GTEST_ASSERT_GE(palette, 0);
	GTEST_ASSERT_LT(palette, 31);
	boost::shared_ptr<frame> plain = make_frame({{"image", image}, {"rect", "0,0,1,1"}});
	boost::shared_ptr<frame> f =
	    make_frame({{"image", image}, {"rect", "0,0,1,1"}, {"palettes", "frame_gltest_palette"}});
	EXPECT_EQ(f->palettes(), std::vector<int>{palette});
	EXPECT_EQ(frame::registry().count(f.get()), 1u);
	EXPECT_EQ(frame::registry().count(plain.get()), 0u);
	EXPECT_EQ(f->current_palette(), -1);

	const std::uint32_t other_bit = 1u << (palette + 1);
	frame::set_color_palette(other_bit | (1u << palette));
	EXPECT_EQ(f->current_palette(), palette);
	EXPECT_TRUE(f->img().same_picture(graphics::texture::get_palette_mapped(image, palette)));
	EXPECT_EQ(plain->current_palette(), -1);
	f->draw(10, 10, true, false, 0, 0);
	plain->draw(20, 10, true, false, 0, 0);
	EXPECT_EQ(graphics_test::read_pixel(10, 10), screen_blue);
	EXPECT_EQ(graphics_test::read_pixel(20, 10), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(12, 10), screen_green);

	// A frame built while a palette is on starts with it.
	boost::shared_ptr<frame> late =
	    make_frame({{"image", image}, {"rect", "0,0,1,1"}, {"palettes", "frame_gltest_palette"}});
	EXPECT_EQ(late->current_palette(), palette);

	frame::set_color_palette(other_bit);
	EXPECT_EQ(f->current_palette(), -1);
	EXPECT_TRUE(f->img().same_picture(graphics::texture::get(image)));
	frame::set_color_palette(0);
	EXPECT_EQ(frame::current_palette_mask(), 0u);
	EXPECT_EQ(late->current_palette(), -1);

	frame* address = f.get();
	f.reset();
	EXPECT_EQ(frame::registry().count(address), 0u);
}

// A 16 by 16 picture with 3 transparent columns on the left and 5 on the
// right; its left visible column is red, the rest green.
std::vector<std::string> margin_picture()
{
	std::vector<std::string> rows = blank(16, 16);
	for (int y = 0; y < 16; ++y) {
		rows[y][3] = 'r';
		for (int x = 4; x < 11; ++x) {
			rows[y][x] = 'g';
		}
	}
	rows[0][4] = 'b';
	return rows;
}

TEST_F(frame_gl, drawing_places_the_visible_part)
{
	boost::shared_ptr<frame> f = make_frame({{"image", add_image(margin_picture())}, {"rect", "0,0,15,15"}});
	GTEST_ASSERT_EQ(f->frames()[0].x_adjust, 3);
	GTEST_ASSERT_EQ(f->frames()[0].x2_adjust, 5);

	// Facing right: starts at 100 + 2 * 3, 2 * 8 wide, red on the left.
	f->draw(100, 50, true, false, 0, 0);
	EXPECT_EQ(graphics_test::read_pixel(105, 60), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(106, 60), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(107, 60), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(108, 60), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(121, 60), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(122, 60), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(108, 50), screen_blue);
	EXPECT_EQ(graphics_test::read_pixel(108, 81), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(108, 82), screen_black);

	// Facing left: starts at 100 + 2 * 5, mirrored, red on the right.
	glClear(GL_COLOR_BUFFER_BIT);
	f->draw(100, 50, false, false, 0, 0);
	EXPECT_EQ(graphics_test::read_pixel(109, 60), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(110, 60), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(123, 60), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(124, 60), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(125, 60), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(126, 60), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(123, 50), screen_blue);

	// Upside down: the blue pixel goes to the bottom row.
	glClear(GL_COLOR_BUFFER_BIT);
	f->draw(100, 50, true, true, 0, 0);
	EXPECT_EQ(graphics_test::read_pixel(108, 81), screen_blue);
	EXPECT_EQ(graphics_test::read_pixel(108, 50), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(106, 50), screen_red);
}

TEST_F(frame_gl, magnified_drawing_stays_centred)
{
	boost::shared_ptr<frame> f = make_frame({{"image", add_image(margin_picture())}, {"rect", "0,0,15,15"}});
	// Double size: 32 wide picture grows by 32, the corner moves 16 up and left;
	// the visible part is 32 wide starting 6 in from the moved corner.
	f->draw(100, 50, true, false, 0, 0, 2.0f);
	EXPECT_EQ(graphics_test::read_pixel(89, 40), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(90, 40), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(93, 40), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(94, 40), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(121, 40), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(122, 40), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(94, 34), screen_blue);
	EXPECT_EQ(graphics_test::read_pixel(94, 33), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(100, 97), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(100, 98), screen_black);
}

TEST_F(frame_gl, cropped_drawing_and_queued_pictures)
{
	// An untrimmed 4 by 4 picture: a red column, then three green ones.
	boost::shared_ptr<frame> f =
	    make_frame({{"image", add_image({"rggg", "rggg", "rggg", "rggg"})}, {"rect", "0,0,3,3"}});
	// The right half of the picture, drawn at the given corner itself.
	f->draw(40, 40, rect(2, 0, 2, 4), true, false, 0, 0);
	EXPECT_EQ(graphics_test::read_pixel(40, 41), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(43, 47), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(44, 41), screen_black);
	EXPECT_EQ(graphics_test::read_pixel(39, 41), screen_black);

	graphics::blit_queue q;
	f->draw_into_blit_queue(q, 10, 20, true, false, 0);
	EXPECT_EQ(q.texture_name(), f->img().get_id());
	EXPECT_EQ(q.vertices(), (std::vector<GLint>{10, 20, 18, 20, 10, 28, 18, 28}));
	GTEST_ASSERT_EQ(q.uvs().size(), 8u);
	EXPECT_LT(q.uvs()[0], q.uvs()[2]);
	EXPECT_LT(q.uvs()[1], q.uvs()[5]);
	graphics::prefs::set_double_scale_flag_for_testing(-2);
	f->draw_into_blit_queue(q, 11, 21, true, true, 0);
	EXPECT_EQ(std::vector<GLint>(q.vertices().begin() + 8, q.vertices().end()),
	          (std::vector<GLint>{10, 20, 18, 20, 10, 12, 18, 12}));
	graphics::prefs::set_double_scale_flag_for_testing(-1);

	glClear(GL_COLOR_BUFFER_BIT);
	q.clear();
	f->draw_into_blit_queue(q, 60, 60, true, false, 0);
	q.do_blit();
	EXPECT_EQ(graphics_test::read_pixel(60, 60), screen_red);
	EXPECT_EQ(graphics_test::read_pixel(62, 67), screen_green);
	EXPECT_EQ(graphics_test::read_pixel(68, 60), screen_black);
}

TEST_F(frame_gl, collision_areas_test_opaque_pixels)
{
	// 20 by 20 pictures at scale 1 with one opaque pixel, at an even or an odd place.
	std::vector<std::string> even_rows = blank(20, 20), odd_rows = blank(20, 20), odd_column = blank(20, 20),
	                         odd_row = blank(20, 20);
	even_rows[10][10] = 'r';
	odd_rows[11][11] = 'r';
	odd_column[10][11] = 'r';
	odd_row[11][10] = 'r';
	boost::shared_ptr<frame> even = make_frame({{"image", add_image(even_rows)},
	                                            {"rect", "0,0,19,19"},
	                                            {"scale", "1"},
	                                            {"body_area", "all"},
	                                            {"hit_area", "solid:0,0,19,19"}});
	boost::shared_ptr<frame> odd = make_frame({{"image", add_image(odd_rows)},
	                                           {"rect", "0,0,19,19"},
	                                           {"scale", "1"},
	                                           {"body_area", "all"},
	                                           {"hit_area", "solid:0,0,19,19"}});

	const auto dot_frame = [&](const std::vector<std::string>& rows) {
		return make_frame({{"image", add_image(rows)},
		                   {"rect", "0,0,19,19"},
		                   {"scale", "1"},
		                   {"body_area", "all"},
		                   {"hit_area", "solid:0,0,19,19"}});
	};
	const struct {
		const char* name;
		boost::shared_ptr<frame> f;
		int bx;
		bool pass, specific;
	} cases[] = {
	    {"shared pixel at an even offset", even, 0, true, true},
	    // The pass looks at every second row and column of the overlap only.
	    {"shared pixel at an odd offset", odd, 0, false, true},
	    {"shared pixel in an odd column", dot_frame(odd_column), 0, false, true},
	    {"shared pixel in an odd row", dot_frame(odd_row), 0, false, true},
	    {"no shared pixel", odd, 1, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		test_object_ptr a(new test_object(c.f, 0, 0));
		test_object_ptr b(new test_object(c.f, c.bx, 0));
		collision_pair pairs[4];
		const int n = entity_user_collision(*a, *b, pairs, 4);
		bool body_body = false;
		for (int i = 0; i < std::min(n, 4); ++i) {
			body_body = body_body || (pairs[i].first->name == "body" && pairs[i].second->name == "body");
		}
		EXPECT_EQ(body_body, c.pass);
		EXPECT_EQ(entity_user_collision_specific_areas(*a, "body", *b, "body"), c.specific);
		// The named test looks at the pixels even of a "solid:" area.
		EXPECT_EQ(entity_user_collision_specific_areas(*a, "hit", *b, "body"), c.specific);
	}

	// In the pass a "solid:" area counts over its own transparent pixels.
	test_object_ptr a(new test_object(even, 0, 0));
	test_object_ptr b(new test_object(even, 2, 0));
	collision_pair pairs[4];
	const int n = entity_user_collision(*a, *b, pairs, 4);
	std::vector<std::string> found;
	for (int i = 0; i < std::min(n, 4); ++i) {
		found.push_back(pairs[i].first->name + "/" + pairs[i].second->name);
	}
	// Only the pixel-tested pair body/body misses: a has no opaque pixel there.
	EXPECT_EQ(found, (std::vector<std::string>{"body/hit", "hit/body", "hit/hit"}));
	EXPECT_FALSE(entity_user_collision_specific_areas(*a, "body", *a, "body"));
	EXPECT_FALSE(entity_user_collision_specific_areas(*a, "nothing", *b, "body"));
}

TEST_F(frame_gl, image_pixels_against_the_level)
{
	std::vector<std::string> rows = blank(10, 10);
	rows[9][0] = 'r'; // drawn pixels (0..1, 18..19)
	boost::shared_ptr<frame> f = make_frame({{"image", add_image(rows)}, {"rect", "0,0,9,9"}});
	level lvl;
	lvl.set_solid_area(rect(0, 119, 1, 1), true);
	test_object_ptr e(new test_object(f, 0, 100));
	EXPECT_TRUE(non_solid_entity_collides_with_level(lvl, *e));
	e->set_pos(1, 100);
	EXPECT_FALSE(non_solid_entity_collides_with_level(lvl, *e));
	// Facing left the dot is at the right edge of the 20 wide frame.
	e->set_face_right(false);
	e->set_pos(-19, 100);
	EXPECT_TRUE(non_solid_entity_collides_with_level(lvl, *e));
	e->set_pos(-17, 100);
	EXPECT_FALSE(non_solid_entity_collides_with_level(lvl, *e));
	EXPECT_TRUE(e->point_is_transparent(0, 100));
	EXPECT_FALSE(e->point_is_transparent(2, 119));
	EXPECT_TRUE(e->point_is_transparent(3, 119));
}

} // namespace

namespace
{

bool near_colour(std::uint32_t a, std::uint32_t b)
{
	for (int shift = 0; shift < 24; shift += 8) {
		if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
			return false;
		}
	}
	return true;
}

TEST_F(frame_gl, hit_boxes_are_drawn_when_asked_for)
{
	boost::shared_ptr<frame> f = make_frame({{"rect", "0,0,19,19"}, {"attack_area", "10,0,14,4"}});
	test_object_ptr e(new test_object(f, 100, 100));
	e->set_solid_shape(solid_info::create(
	    objects_test::make_node("a", {{"solid_area", "0,0,4,4"}, {"solid_shape", "rect"}})));
	glClearColor(0, 0, 1, 1);

	glClear(GL_COLOR_BUFFER_BIT);
	e->draw_debug_rects();
	EXPECT_EQ(graphics_test::read_pixel(101, 101), 0x0000FFu) << "hit boxes are off by default";

	ASSERT_TRUE(preferences::parse_arg("--show-hitboxes"));
	glClear(GL_COLOR_BUFFER_BIT);
	e->draw_debug_rects();
	// Solid rect (100, 100, 10, 10) in black at alpha 170 over blue.
	EXPECT_TRUE(near_colour(graphics_test::read_pixel(101, 101), 0x000055))
	    << std::hex << graphics_test::read_pixel(101, 101);
	EXPECT_EQ(graphics_test::read_pixel(111, 101), 0x0000FFu);
	// Attack area (120, 100, 10, 10) in red at alpha 170.
	EXPECT_TRUE(near_colour(graphics_test::read_pixel(121, 101), 0xAA0055))
	    << std::hex << graphics_test::read_pixel(121, 101);
	// The feet (105, 110) marked by a white 3 by 3 square.
	EXPECT_EQ(graphics_test::read_pixel(104, 109), 0xFFFFFFu);
	EXPECT_EQ(graphics_test::read_pixel(106, 111), 0xFFFFFFu);
	EXPECT_EQ(graphics_test::read_pixel(107, 111), 0x0000FFu);
	glClearColor(0, 0, 0, 1);
}

} // namespace
