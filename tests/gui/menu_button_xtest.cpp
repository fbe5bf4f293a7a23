// The on-screen menu and skip buttons and the options dialog's frame in the program's window: the hit
// area and the held-down flag under real mouse input through the X server, and what each draws.
#include "support/gui_window.hpp"

#include "gui/gui_section.hpp"
#include "gui/menu_button.hpp"
#include "gui/options_dialog.hpp"

#include <cstring>

namespace
{

using gui_test::read_pixel;

class menu_button_xtest : public gui_test::gui_window_test
{
};

SDL_Event mouse(Uint8 type, int x, int y, Uint8 buttons = 0)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = type;
	if (type == SDL_MOUSEMOTION) {
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
		e.motion.state = buttons;
	} else {
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
		e.button.button = SDL_BUTTON_LEFT;
	}
	return e;
}

TEST_F(menu_button_xtest, the_hit_area_reaches_twenty_pixels_past_the_double_size_button)
{
	const rect& a = gui_section::get("menu_button_normal")->area();
	const int left = 800 - 2 * a.w() - 30; // the first column that misses
	const int bottom = 2 * a.h() + 30;     // the first row that misses
	const struct {
		int x, y;
		bool hit;
	} cases[] = {{left + 1, 0, true}, {799, bottom - 1, true}, {left, 0, false}, {799, bottom, false}};
	for (const auto& c : cases) {
		flag_pair state;
		EXPECT_FALSE(menu_button_hit(state, mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y)));
		EXPECT_EQ(state.second, c.hit) << c.x << "," << c.y;
		EXPECT_EQ(menu_button_hit(state, mouse(SDL_MOUSEBUTTONUP, c.x, c.y)), c.hit) << c.x << "," << c.y;
		EXPECT_FALSE(state.second);
	}
}

TEST_F(menu_button_xtest, a_press_a_drag_and_a_release_through_the_x_server)
{
	flag_pair state;
	// A key leaves the state as it is.
	state.second = true;
	SDL_Event key;
	std::memset(&key, 0, sizeof(key));
	key.type = SDL_KEYDOWN;
	EXPECT_FALSE(menu_button_hit(state, key));
	EXPECT_TRUE(state.second);
	state.reset();

	const auto feed = [&state](int* clicks) {
		for (const SDL_Event& e : gui_test::take_events()) {
			*clicks += menu_button_hit(state, e) ? 1 : 0;
		}
	};
	int clicks = 0;
	input().move(790, 20);
	input().press();
	feed(&clicks);
	EXPECT_TRUE(state.second) << "pressed over the button";
	// Leaving while held cancels the look, coming back shows it again.
	input().move(400, 300);
	feed(&clicks);
	EXPECT_FALSE(state.second);
	input().move(780, 15);
	feed(&clicks);
	EXPECT_TRUE(state.second) << "a motion over it with the button held";
	input().release();
	feed(&clicks);
	EXPECT_EQ(clicks, 1);
	EXPECT_FALSE(state.second);
	// A release away from it is no click.
	input().press();
	input().move(300, 300);
	input().release();
	feed(&clicks);
	EXPECT_EQ(clicks, 1);
	EXPECT_FALSE(state.second);
}

TEST_F(menu_button_xtest, drawn_at_double_size_ten_pixels_in_from_the_top_right)
{
	const rect& a = gui_section::get("menu_button_normal")->area();
	const int x = 800 - 2 * a.w() - 10;
	const struct {
		bool skip, down;
		int px, py;
		std::uint32_t colour;
	} cases[] = {
	    // "menu_button_normal" is an outline, "menu_button_down" a filled block (make_program_images.py).
	    {false, false, x + 1, 11, 0xDCDCF0},
	    {false, false, x + a.w(), 10 + a.h(), 0x000000},
	    {false, true, x + a.w(), 10 + a.h(), 0xA0A0C8},
	    {false, true, x - 2, 10 + a.h(), 0x000000},
	    // The skip button's arrow points right through the middle.
	    {true, false, x + a.w(), 10 + a.h(), 0xDCDCF0},
	    {true, false, x + 1, 11, 0x000000},
	};
	for (const auto& c : cases) {
		graphics::prepare_raster();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4ub(255, 255, 255, 255);
		flag_pair state;
		state.second = c.down;
		draw_menu_button(state, c.skip);
		EXPECT_EQ(read_pixel(c.px, c.py), c.colour) << c.skip << c.down << " at " << c.px << "," << c.py;
	}
}

TEST_F(menu_button_xtest, the_options_dialog_is_a_border_around_a_margin_and_nothing_else)
{
	options_dialog d(100, 100, 200, 100);
	d.add_widget(gui::widget_ptr(new options_dialog(0, 0, 10, 10)), 50, 50);
	gui_test::draw_frame(d);
	const struct {
		int x, y;
		std::uint32_t colour;
	} probes[] = {{86, 86, 0xA26476}, {89, 150, 0xA26476},  {313, 213, 0xA26476},
	              {90, 90, 0xBEA28F}, {200, 150, 0xBEA28F}, {150, 150, 0xBEA28F},
	              {85, 85, 0x000000}, {314, 150, 0x000000}, {200, 214, 0x000000}};
	for (const auto& p : probes) {
		EXPECT_EQ(read_pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
	}
}

TEST(is_dot_name, only_the_first_character_counts)
{
	const struct {
		const char* name;
		bool dot;
	} cases[] = {{"", false}, {"a.cfg", false}, {".", true}, {"..", true}, {".hidden", true}};
	for (const auto& c : cases) {
		EXPECT_EQ(is_dot_name(c.name), c.dot) << c.name;
	}
}

} // namespace
