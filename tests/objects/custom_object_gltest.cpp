// Tests of drawing custom objects in a real window, pixels read back: the even-pixel position, colours above
// full intensity, attached text and its alpha, the blur trail, and objects attached to each other.
#include "objects/custom_object.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "formula/map_formula_callable.hpp"
#include "graphics/color_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"
#include "zml/zml_parser.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

const std::uint32_t white = 0xFFFFFF, black = 0;

class custom_object_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		graphics::prefs::set_double_scale_flag_for_testing(-1);
		custom_object_type::clear_cache();
		static int counter = 0;
		suffix_ = std::to_string(counter++);
		// Textures are cached by path: every test draws its own images.
		dir_.write_image("white" + suffix_ + ".png",
		                 graphics_test::make_surface(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF)));
		dir_.write_image("grey" + suffix_ + ".png",
		                 graphics_test::make_surface(4, 4, std::vector<std::uint32_t>(16, 0x404040FF)));
		dir_.write_image("gui/font" + suffix_ + ".png",
		                 graphics_test::make_surface(8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFF)));
		write_type("dot", "white");
		write_type("shade", "grey");
		write_type("nothing", "");
		graphical_font::init(
		    zml::parse_zml("[fonts]\n[font]\nid=\"f" + suffix_ + "\"\ntexture=\"gui/font" + suffix_ +
		                   ".png\"\n[chars]\nchars=\"A\"\nrect=\"0,0,4,6\"\n[/chars]\n[/font]\n[/fonts]\n"));
	}
	void TearDown() override
	{
		custom_object_type::clear_cache();
		graphics::prefs::set_double_scale_flag_for_testing(0);
	}

	void write_type(const std::string& id, const std::string& image)
	{
		dir_.mkdir_p("data/objects");
		std::ofstream f("data/objects/" + id + ".cfg");
		f << "[custom_object]\nid=\"" << id << "\"\n[animation]\nid=\"normal\"\n";
		if (!image.empty()) {
			f << "image=\"" << image << suffix_ << ".png\"\n";
		}
		f << "rect=\"0,0,3,3\"\n[/animation]\n[/custom_object]\n";
	}

	// The columns of row y that are lit, as [first, last]; {-1, -1} when none.
	static std::pair<int, int> lit_columns(int y)
	{
		int first = -1, last = -1;
		for (int x = 0; x < graphics_test::window_w; ++x) {
			if (graphics_test::read_pixel(x, y) != black) {
				if (first < 0) {
					first = x;
				}
				last = x;
			}
		}
		return {first, last};
	}

	std::string font_id() const { return "f" + suffix_; }

	graphics_test::scratch_dir dir_;
	std::string suffix_;
};

TEST_F(custom_object_gl, drawn_at_the_even_pixel_toward_zero)
{
	const struct {
		int cx, cy; // hundredths
		int left, top;
	} cases[] = {{701, 1000, 6, 10}, {1399, 2050, 12, 20}, {600, 900, 6, 8}, {199, 4099, 0, 40}};
	for (const auto& c : cases) {
		glClear(GL_COLOR_BUFFER_BIT);
		const object_ptr o(new custom_object("dot", 0, 0, true));
		o->set_centi_pos(c.cx, c.cy);
		o->draw();
		EXPECT_EQ(lit_columns(c.top + 2), std::make_pair(c.left, c.left + 7)) << c.cx;
		EXPECT_EQ(graphics_test::read_pixel(c.left + 3, c.top - 1), black) << c.cy;
		EXPECT_EQ(graphics_test::read_pixel(c.left + 3, c.top), white) << c.cy;
		EXPECT_EQ(graphics_test::read_pixel(c.left + 3, c.top + 7), white) << c.cy;
		EXPECT_EQ(graphics_test::read_pixel(c.left + 3, c.top + 8), black) << c.cy;
		EXPECT_EQ(o->draw_rect(), rect(c.cx / 100, c.cy / 100, 8, 8));
	}
	const object_ptr area(new custom_object("dot", 0, 0, true));
	std::vector<variant> r = {variant(0), variant(0), variant(10), variant(8)};
	area->set_value("draw_area", variant(&r));
	EXPECT_EQ(area->draw_rect(), rect(0, 0, 20, 16));
}

TEST_F(custom_object_gl, colours_above_full_intensity_add_passes)
{
	// Grey 0x40 drawn in red: 64 at 255; each additive pass adds 64 * c / 255.
	const struct {
		const char* color;
		int red_min, red_max, green;
	} cases[] = {
	    {"255,255,255,255", 64, 64, 64},
	    {"255,0,0,255", 64, 64, 0},
	    {"600,0,0,255", 64 + 64 + 22, 64 + 64 + 23, 0}, // 255, then 255 and 90 added
	    {"510,0,0,255", 64 + 64, 64 + 64, 0},
	    {"300,300,0,255", 64 + 11, 64 + 12, 64 + 11},
	};
	for (const auto& c : cases) {
		glClear(GL_COLOR_BUFFER_BIT);
		const object_ptr o(new custom_object(
		    zml::parse_zml("[character]\ntype=shade\nx=20\ny=20\nface_right=yes\ndraw_color=\"" +
		                   std::string(c.color) + "\"\n[/character]\n")));
		o->draw();
		const std::uint32_t p = graphics_test::read_pixel(22, 22);
		const int red = p >> 16, green = (p >> 8) & 0xFF;
		EXPECT_GE(red, c.red_min) << c.color;
		EXPECT_LE(red, c.red_max) << c.color;
		EXPECT_NEAR(green, c.green, 1) << c.color;
		// The colour and blending are back as they were.
		GLfloat current[4];
		glGetFloatv(GL_CURRENT_COLOR, current);
		EXPECT_EQ(current[0], 1.0f);
		EXPECT_EQ(current[1], 1.0f);
		EXPECT_EQ(current[3], 1.0f);
		GLint dst = 0;
		glGetIntegerv(GL_BLEND_DST, &dst);
		EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
	}

	// A scaled object's extra passes are drawn unscaled.
	glClear(GL_COLOR_BUFFER_BIT);
	const object_ptr scaled(
	    new custom_object(zml::parse_zml("[character]\ntype=shade\nx=40\ny=40\nface_right=yes\ndraw_scale="
	                                     "2000\ndraw_color=\"600,0,0,255\"\n[/character]\n")));
	scaled->draw();
	const int inside = graphics_test::read_pixel(44, 44) >> 16;
	const int scaled_only = graphics_test::read_pixel(51, 51) >> 16;
	EXPECT_GE(inside, 150);
	EXPECT_EQ(scaled_only, 64);
}

TEST_F(custom_object_gl, text_is_drawn_at_the_pixel_with_its_alpha)
{
	const struct {
		int alpha;
		bool centered;
		int size;
		int x;
		int expected_left; // -1: nothing drawn
		int grey;
	} cases[] = {
	    {255, false, 2, 31, 31, 255},     // opaque, at the object's x
	    {128, false, 2, 31, 31, 128},     // half seen
	    {0, false, 2, 31, -1, 0},         // unseen
	    {255, true, 2, 31, 31 - 5, 255},  // 10 wide at size 2 (a 5 pixel glyph): starts 5 to the left
	    {255, true, 4, 31, 31 - 10, 255}, // 20 wide at size 4: centred at its own size
	};
	for (const auto& c : cases) {
		glClear(GL_COLOR_BUFFER_BIT);
		const object_ptr o(new custom_object("nothing", c.x, 51, true));
		o->set_text("A", font_id(), c.size, c.centered);
		o->set_value("text_alpha", variant(c.alpha));
		o->draw();
		const std::pair<int, int> cols = lit_columns(53);
		EXPECT_EQ(cols.first, c.expected_left) << c.alpha << " " << c.centered << " size " << c.size;
		if (c.expected_left >= 0) {
			EXPECT_EQ(cols.second, c.expected_left + 5 * c.size - 1);
			const std::uint32_t p = graphics_test::read_pixel(c.expected_left + 1, 53);
			EXPECT_NEAR(static_cast<int>(p & 0xFF), c.grey, 1);
			// The text starts at the object's own row, not the even one.
			EXPECT_EQ(graphics_test::read_pixel(c.expected_left + 1, 50), black);
			EXPECT_NE(graphics_test::read_pixel(c.expected_left + 1, 51), black);
		}
	}
}

// The text lives with the object's other rare parts; a copy shares it (and no draw area) and draws it.
TEST_F(custom_object_gl, a_copy_shares_the_text_and_draws_it)
{
	const object_ptr o(new custom_object("nothing", 31, 51, true));
	o->set_text("A", font_id(), 2, false);
	std::vector<variant> area{variant(0), variant(0), variant(3), variant(3)};
	o->set_value("draw_area", variant(&area));
	const object_ptr copy(new custom_object(*o));
	ASSERT_NE(copy->text(), nullptr);
	EXPECT_EQ(copy->text().get(), o->text().get());
	EXPECT_FALSE(copy->write_to_zml()->has_attr("draw_area"));
	glClear(GL_COLOR_BUFFER_BIT);
	copy->draw();
	EXPECT_EQ(lit_columns(53).first, 31);

	const object_ptr plain(new custom_object("nothing", 31, 51, true));
	const object_ptr plain_copy(new custom_object(*plain));
	EXPECT_EQ(plain_copy->text(), nullptr);
}

TEST_F(custom_object_gl, blur_trail)
{
	const frame& f = custom_object_type::get("dot")->default_frame();
	blur_info b(0.5, 0.1, 2);
	b.next_frame(100, 50, 110, 50, &f, boost::shared_ptr<const void>(), 0, true, false, 0);
	ASSERT_EQ(b.frames().size(), 2u);
	EXPECT_EQ(b.frames()[0].x, 110);
	EXPECT_NEAR(b.frames()[0].alpha, 0.6, 1e-9);
	EXPECT_EQ(b.frames()[1].x, 105);
	EXPECT_NEAR(b.frames()[1].alpha, 0.55, 1e-9);
	b.draw();
	EXPECT_NEAR(static_cast<int>(graphics_test::read_pixel(106, 52) & 0xFF), 140, 1); // 0.55 only
	EXPECT_NEAR(static_cast<int>(graphics_test::read_pixel(115, 52) & 0xFF), 153, 1); // 0.6 only
	EXPECT_NEAR(static_cast<int>(graphics_test::read_pixel(111, 52) & 0xFF), 209, 2); // 0.55 over 0.6
	GLfloat current[4];
	glGetFloatv(GL_CURRENT_COLOR, current);
	EXPECT_EQ(current[3], 1.0f);

	b.next_frame(110, 50, 110, 50, &f, boost::shared_ptr<const void>(), 0, true, false, 0);
	ASSERT_EQ(b.frames().size(), 4u);
	EXPECT_NEAR(b.frames()[0].alpha, 0.5, 1e-9);
	EXPECT_NEAR(b.frames()[1].alpha, 0.45, 1e-9);

	// With a colour alpha of 128, every image is fainter by 128 / 255.
	glClear(GL_COLOR_BUFFER_BIT);
	blur_info one(1.0, 0.0, 1);
	one.next_frame(200, 100, 200, 100, &f, boost::shared_ptr<const void>(), 0, true, false, 0);
	glColor4f(1, 1, 1, 128 / 255.0f);
	one.draw();
	glColor4f(1, 1, 1, 1);
	EXPECT_NEAR(static_cast<int>(graphics_test::read_pixel(202, 102) & 0xFF), 128, 1);
}

TEST_F(custom_object_gl, a_trail_keeps_its_frames_after_its_object_is_gone)
{
	level lvl;
	lvl.set_as_current_level();
	lvl.set_boundaries(rect(-1000, -1000, 3000, 3000));
	blur_info_ptr trail;
	{
		object_ptr o(
		    new custom_object(zml::parse_zml("[character]\nx=60\ny=60\nface_right=yes\n[type]\nid=\"own\"\n"
		                                     "[animation]\nid=\"normal\"\nimage=\"white" +
		                                     suffix_ +
		                                     ".png\"\nrect=\"0,0,3,3\"\nduration=\"100\"\n[/animation]\n"
		                                     "[/type]\n[/character]\n")));
		blur_info b(1.0, 0.1, 1);
		o->set_blur(&b);
		o->process(lvl);
		trail = o->blur();
	}
	ASSERT_TRUE(trail);
	ASSERT_EQ(trail->frames().size(), 1u);
	trail->draw();
	EXPECT_NE(graphics_test::read_pixel(62, 62), black);
}

TEST_F(custom_object_gl, objects_attached_to_each_other_draw_once)
{
	const object_ptr a(new custom_object("dot", 10, 100, true));
	const object_ptr b(new custom_object("dot", 30, 100, true));
	a->set_attached_objects({b});
	b->set_attached_objects({a});
	a->set_driver(b);
	a->draw();
	EXPECT_EQ(graphics_test::read_pixel(12, 102), white);
	EXPECT_EQ(graphics_test::read_pixel(32, 102), white);
	a->set_attached_objects({});
	b->set_attached_objects({});
	a->set_driver(entity_ptr());
}

// Objects drawn by a level's frame, each with the objects it holds: in a pass every object is drawn
// once in its own place and once more with the first holder that meets it, never with every holder
// above it. Drawn adding a quarter of white, a pixel drawn twice shows twice as bright.
TEST_F(custom_object_gl, an_object_held_by_many_is_drawn_once_with_a_holder_and_once_in_its_place)
{
	const int n = 8;
	std::vector<object_ptr> chain;
	for (int i = 0; i < n; ++i) {
		chain.push_back(object_ptr(new custom_object("dot", 10 + 20 * i, 100, true)));
		if (i > 0) {
			chain[i]->set_attached_objects({chain[i - 1]});
		}
	}
	// The last also holds one the chain holds, and is driven by the first; nothing holds it.
	chain[n - 1]->set_attached_objects({chain[n - 2], chain[2]});
	chain[n - 1]->set_driver(chain[0]);

	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE);
	glColor4f(0.25f, 0.25f, 0.25f, 1.0f);
	// What a pixel drawn once, twice and three times shows: outside a pass each draw is one.
	std::uint32_t drawn[4] = {black, 0, 0, 0};
	for (int times = 1; times != 4; ++times) {
		const object_ptr alone(new custom_object("dot", 10 + 20 * times, 150, true));
		for (int i = 0; i != times; ++i) {
			alone->draw();
		}
		drawn[times] = graphics_test::read_pixel(12 + 20 * times, 152);
	}
	ASSERT_NE(drawn[1], drawn[2]);
	ASSERT_NE(drawn[2], drawn[3]);
	ASSERT_NE(drawn[3], white);
	{
		const custom_object::draw_pass pass;
		for (const object_ptr& o : chain) {
			o->draw();
		}
		// Its own place once only, however often the level asks.
		chain[n - 1]->draw();
	}
	for (int i = 0; i < n; ++i) {
		EXPECT_EQ(graphics_test::read_pixel(12 + 20 * i, 102), drawn[i == n - 1 ? 1 : 2]) << "object " << i;
	}
	// The chain drawn again from its end, outside a pass, adds once more to each.
	chain[n - 1]->draw();
	for (int i = 0; i < n; ++i) {
		EXPECT_EQ(graphics_test::read_pixel(12 + 20 * i, 102), drawn[i == n - 1 ? 2 : 3]) << "object " << i;
	}
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	chain[n - 1]->set_driver(entity_ptr());
}

// A level draws by zorder: an object held by one drawn below it is drawn under its holder with it,
// and over it again in its own place, as it is when nothing holds it.
TEST_F(custom_object_gl, a_held_object_of_a_higher_zorder_shows_over_its_holder)
{
	for (const bool held : {false, true}) {
		SCOPED_TRACE(held);
		glClear(GL_COLOR_BUFFER_BIT);
		const object_ptr holder(new custom_object("shade", 40, 40, true));
		const object_ptr on_top(new custom_object("dot", 40, 40, true));
		if (held) {
			holder->set_attached_objects({on_top});
		}
		{
			const custom_object::draw_pass pass;
			holder->draw();
			on_top->draw();
		}
		EXPECT_EQ(graphics_test::read_pixel(42, 42), white);
		holder->set_attached_objects({});
	}
}

} // namespace

namespace
{

TEST_F(custom_object_gl, text_round_trips_through_the_writer)
{
	const object_ptr o(new custom_object(
	    zml::parse_zml("[character]\ntype=nothing\n[text]\ntext=\"AA\"\nfont=\"" + font_id() +
	                   "\"\nsize=\"3\"\ncentered=yes\n[/text]\n[/character]\n")));
	ASSERT_TRUE(o->text());
	EXPECT_TRUE(o->text()->centered);
	const zml::node_ptr written = o->write_to_zml();
	const zml::const_node_ptr text = written->get_child("text");
	ASSERT_TRUE(text);
	EXPECT_EQ(text->attr("text").str(), "AA");
	EXPECT_EQ(text->attr("font").str(), font_id());
	EXPECT_EQ(text->attr("size").str(), "3");
	EXPECT_EQ(text->attr("centered").str(), "yes");
	const object_ptr again(new custom_object(written));
	ASSERT_TRUE(again->text());
	EXPECT_TRUE(again->text()->centered);
	EXPECT_EQ(again->text()->size, 3);
	// Measured at size 2 whatever the size drawn.
	EXPECT_EQ(again->text()->dimensions.w(), o->text()->dimensions.w());
}

} // namespace
