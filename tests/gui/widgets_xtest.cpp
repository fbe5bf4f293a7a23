// Labels, buttons, borders, images and sections in the program's window, clicked through the X server: sizes
// from their content, the button's frames from its state, and the pixels each draws.
#include "support/gui_window.hpp"

#include "../graphics/support/graphics_test_support.hpp"
#include "core/i18n.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "gui/label_factory.hpp"

#include <cstring>

namespace
{

using gui_test::read_pixel;

// The interiors of the sample's button frames (sample/tools/make_program_images.py).
const std::uint32_t normal_interior = 0xA0A0B4;
// The three interiors differ, so reading a single interior pixel tells which frame is shown.
const std::uint32_t pressed_interior = 0x78788C;
const std::uint32_t focus_interior = 0xAAAABE;

// A child of known size and plain colour. It notes where each press arrives in the coordinates it
// was handed, without testing whether the point lies inside it, and it returns the claimed flag
// unchanged.
class box : public gui::widget
{
  public:
	box(int w, int h, std::uint32_t rgb = 0xFF0000) : rgb_(rgb) { set_dim(w, h); }
	void handle_draw() const override
	{
		SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		// The casts keep the low byte of each shift, which splits 0xRRGGBB into channels: 0xFF0000
		// gives 255, 0, 0.
		SDL_Color c = {Uint8(rgb_ >> 16), Uint8(rgb_ >> 8), Uint8(rgb_), 255};
		graphics::draw_rect(r, c, 255);
	}
	bool handle_event(const SDL_Event& e, bool claimed) override
	{
		if (e.type == SDL_MOUSEBUTTONDOWN) {
			presses.push_back(std::make_pair(int(e.button.x), int(e.button.y)));
		}
		return claimed;
	}
	std::vector<std::pair<int, int>> presses;

  private:
	std::uint32_t rgb_;
};

// Events built here go straight into process_event without the X server, so a test can choose the
// coordinates and the claimed flag of every step.
SDL_Event mouse(Uint8 type, int x, int y)
{
	SDL_Event e;
	std::memset(&e, 0, sizeof(e));
	e.type = type;
	if (type == SDL_MOUSEMOTION) {
		e.motion.x = Uint16(x);
		e.motion.y = Uint16(y);
	} else {
		e.button.x = Uint16(x);
		e.button.y = Uint16(y);
		e.button.button = SDL_BUTTON_LEFT;
	}
	return e;
}

typedef gui_test::gui_window_test widgets_xtest;

TEST_F(widgets_xtest, a_click_calls_the_handler_once_through_normal_focus_and_pressed_frames)
{
	int clicks = 0;
	gui::button b(gui::widget_ptr(new gui::graphical_font_label("OK", "door_label", 2)),
	              [&clicks] { ++clicks; });
	b.set_loc(100, 100);
	// The label begins 10 pixels in from the button's left edge, so 7 pixels in shows the frame's
	// interior and is never covered by a letter.
	const int probe_x = 100 + 7, probe_y = 100 + b.height() / 2;
	gui_test::draw_frame(b);
	EXPECT_EQ(read_pixel(probe_x, probe_y), normal_interior);

	// The pointer really moves in the X server; the button learns of it only when deliver passes
	// the waiting events on. The frame is then drawn again before the pixel is read.
	input().move(probe_x, probe_y);
	EXPECT_EQ(gui_test::deliver(b), 0);
	gui_test::draw_frame(b);
	EXPECT_EQ(read_pixel(probe_x, probe_y), focus_interior);

	input().press();
	EXPECT_EQ(gui_test::deliver(b), 0) << "the press is never claimed";
	gui_test::draw_frame(b);
	EXPECT_EQ(read_pixel(probe_x, probe_y), pressed_interior);
	EXPECT_EQ(clicks, 0);

	// The pointer is still over the button after the release, so the frame goes back to focus and
	// not to normal.
	input().release();
	EXPECT_EQ(gui_test::deliver(b), 1) << "the release that clicks is claimed";
	gui_test::draw_frame(b);
	EXPECT_EQ(read_pixel(probe_x, probe_y), focus_interior);
	EXPECT_EQ(clicks, 1);
	// The label's white letters are drawn over the frame, centred.
	bool letters = false;
	// Which columns the letters cover depends on the font, so the middle row is searched across
	// the whole button until one white pixel turns up.
	for (int x = 100; x < 100 + b.width() && !letters; ++x) {
		letters = read_pixel(x, probe_y) == 0xFFFFFFu;
	}
	EXPECT_TRUE(letters);
}

TEST_F(widgets_xtest, button_state_follows_its_table)
{
	// The values index the frames array below, so the order here and there must stay the same:
	// normal, focus, pressed.
	enum frame { N, F, P };
	// One event and what must hold right after it: the frame shown and the value process_event
	// returns.
	struct step {
		Uint8 type;
		int x, y;
		bool claimed_in;
		frame shown;
		bool result;
	};
	struct sequence {
		const char* name;
		std::vector<step> steps;
		int clicks;
	};
	const Uint8 mv = SDL_MOUSEMOTION, dn = SDL_MOUSEBUTTONDOWN, up = SDL_MOUSEBUTTONUP;
	// The button is at (10, 10), 120 by 28: (20, 20) inside, (200, 20) outside, (10, 20) on its left edge.
	const sequence sequences[] = {
	    {"press and release inside", {{dn, 20, 20, false, P, false}, {up, 20, 20, false, F, true}}, 1},
	    {"release outside",
	     {{dn, 20, 20, false, P, false}, {mv, 200, 20, false, N, false}, {up, 200, 20, false, N, false}},
	     0},
	    {"out and back",
	     {{dn, 20, 20, false, P, false},
	      {mv, 200, 20, false, N, false},
	      {mv, 20, 20, false, P, false},
	      {up, 20, 20, false, F, true}},
	     1},
	    {"press outside",
	     {{dn, 200, 20, false, N, false}, {mv, 20, 20, false, F, false}, {up, 20, 20, false, F, false}},
	     0},
	    {"edge is outside", {{mv, 10, 20, false, N, false}, {dn, 10, 20, false, N, false}}, 0},
	    {"claimed resets", {{dn, 20, 20, false, P, false}, {up, 20, 20, true, N, true}}, 0},
	    {"claimed motion still focuses", {{mv, 20, 20, true, F, true}}, 0},
	    {"claimed press still arms", {{dn, 20, 20, true, P, true}, {up, 20, 20, false, F, true}}, 1},
	};
	// A press inside arms the button, and leaving does not disarm it: in "out and back" the frame
	// goes pressed, normal, pressed, and the release clicks. A release outside, or one that
	// arrives claimed, does not click. Motion into the button after a press outside shows only
	// focus. A claimed press or motion still changes the frame, but a claimed release shows normal
	// even though the pointer is inside.
	for (const sequence& s : sequences) {
		int clicks = 0;
		// Each sequence gets a new button, so an armed state cannot carry over. The 100 by 20 box
		// makes it 120 by 28, the size the coordinates in the table rely on.
		gui::button b(gui::widget_ptr(new box(100, 20)), [&clicks] { ++clicks; });
		b.set_loc(10, 10);
		const const_framed_gui_element_ptr frames[] = {framed_gui_element::get("regular_button"),
		                                               framed_gui_element::get("regular_button_focus"),
		                                               framed_gui_element::get("regular_button_pressed")};
		for (std::size_t i = 0; i < s.steps.size(); ++i) {
			const step& st = s.steps[i];
			// The event has to be processed before current_frame is asked, since the frame
			// expected is the one after the step.
			EXPECT_EQ(b.process_event(mouse(st.type, st.x, st.y), st.claimed_in), st.result)
			    << s.name << " " << i;
			// This compares pointers, not contents: the button must hold the very element that
			// framed_gui_element::get returns for that name.
			EXPECT_EQ(b.current_frame(), frames[st.shown]) << s.name << " " << i;
		}
		EXPECT_EQ(clicks, s.clicks) << s.name;
	}
}

TEST_F(widgets_xtest, button_sizes_to_its_label_and_centres_it)
{
	gui::widget_ptr l(new box(100, 20));
	gui::button b(l, [] {});
	// The button adds 10 pixels on the left and right and 4 above and below: 100 + 20 = 120 and 20
	// + 8 = 28.
	EXPECT_EQ(b.width(), 120);
	EXPECT_EQ(b.height(), 28);
	b.set_loc(50, 60);
	// The label's position is looked at after a draw. It is in window coordinates: 50 + 10 = 60
	// and 60 + 4 = 64.
	gui_test::draw_frame(b);
	EXPECT_EQ(l->x(), 60);
	EXPECT_EQ(l->y(), 64);
	EXPECT_EQ(read_pixel(60, 64), 0xFF0000u);
	EXPECT_NE(read_pixel(59, 64), 0xFF0000u);
	// The label keeps its size and is centred anew: (200 - 100) / 2 = 50 gives x 100, and (40 -
	// 20) / 2 = 10 gives y 70.
	b.set_dim(200, 40);
	gui_test::draw_frame(b);
	EXPECT_EQ(l->x(), 100);
	EXPECT_EQ(l->y(), 70);
}

TEST_F(widgets_xtest, button_style_and_resolution_choose_the_frames)
{
	struct style_case {
		int style;
		const char* normal;
	};
	// Style 7 is not a named style here and has to fall back to the regular frame.
	for (const style_case c : {style_case{1, "default_button"}, style_case{0, "regular_button"},
	                           style_case{7, "regular_button"}}) {
		gui::button b(
		    gui::widget_ptr(new box(100, 20)), [] {}, gui::BUTTON_STYLE(c.style));
		EXPECT_EQ(b.current_frame(), framed_gui_element::get(c.normal)) << c.style;
	}
	// Doubled frames have corners twice as thick: pixel 5 in from the corner is
	// still corner colour only when doubled.
	const std::uint32_t corner = 0x3C3C50;
	// The value 3 is drawn doubled just like 1; only 0 gives the single thickness. The pixel 1 in
	// from the corner has the corner colour in either case.
	for (int resolution : {0, 1, 3}) {
		gui::button b(
		    gui::widget_ptr(new box(100, 20)), [] {}, gui::BUTTON_STYLE_NORMAL,
		    gui::BUTTON_RESOLUTION(resolution));
		b.set_loc(20, 20);
		gui_test::draw_frame(b);
		EXPECT_EQ(read_pixel(20 + 1, 20 + 1), corner) << resolution;
		EXPECT_EQ(read_pixel(20 + 5, 20 + 5) == corner, resolution != 0) << resolution;
	}
}

TEST_F(widgets_xtest, border_widget_frames_its_child_and_passes_it_relative_events)
{
	// The border widget owns the box through the widget_ptr; this pointer serves to read its
	// position and presses while the border lives.
	box* child = new box(32, 32, 0x0000FF);
	// A border of 2 on each side makes 32 + 4 = 36, and the child sits at (2, 2) relative to the
	// border widget, not to the window.
	gui::border_widget white(gui::widget_ptr(child), graphics::color(255, 255, 255, 255), 2);
	EXPECT_EQ(white.width(), 36);
	EXPECT_EQ(white.height(), 36);
	EXPECT_EQ(child->x(), 2);
	EXPECT_EQ(child->y(), 2);
	white.set_loc(100, 100);
	gui_test::draw_frame(white);
	EXPECT_EQ(read_pixel(100, 100), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(101, 120), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(102, 102), 0x0000FFu);
	// The widget covers 100 to 135 on both axes, so 135 is its last border pixel and 136 already
	// shows the background.
	EXPECT_EQ(read_pixel(135, 135), 0xFFFFFFu);
	EXPECT_EQ(read_pixel(136, 136), 0x000000u);

	// With alpha 0 the border leaves the background black, yet it still takes up its 2 pixels: the
	// child starts at 102 as before.
	gui::border_widget clear(gui::widget_ptr(new box(32, 32, 0x0000FF)), graphics::color(0, 0, 0, 0), 2);
	clear.set_loc(100, 100);
	gui_test::draw_frame(clear);
	EXPECT_EQ(read_pixel(100, 100), 0x000000u);
	EXPECT_EQ(read_pixel(102, 102), 0x0000FFu);

	// Coordinates are made relative to the border's corner, not to the child's. A press on the
	// border at (100, 100) therefore reaches the child as (0, 0), and one on the child's first
	// pixel as (2, 2).
	input().move(100, 100);
	input().press();
	input().release();
	gui_test::deliver(white);
	input().move(102, 102);
	input().press();
	input().release();
	gui_test::deliver(white);
	GTEST_ASSERT_EQ(child->presses.size(), 2u);
	EXPECT_EQ(child->presses[0], std::make_pair(0, 0));
	EXPECT_EQ(child->presses[1], std::make_pair(2, 2));
}

TEST_F(widgets_xtest, image_widget_takes_the_texture_size_where_asked_and_draws_its_area)
{
	// Left half red, right half green, 64 by 32.
	std::vector<std::uint32_t> pixels(64 * 32);
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < 64; ++x) {
			// Pixels are written as 0xRRGGBBAA, so both halves are fully opaque. read_pixel gives
			// 0xRRGGBB, without the alpha.
			pixels[std::size_t(y * 64 + x)] = x < 32 ? 0xFF0000FF : 0x00FF00FF;
		}
	}
	const graphics::texture tex =
	    graphics::texture::get_no_cache(graphics_test::make_surface(64, 32, pixels));
	struct size_case {
		int w, h, want_w, want_h;
	};
	// A negative size stands for the texture's own, and each axis is decided separately: (-5, 7)
	// gives the texture's width of 64 and the height 7.
	for (const size_case c :
	     {size_case{-1, -1, 64, 32}, size_case{10, -1, 10, 32}, size_case{-5, 7, 64, 7}}) {
		gui::image_widget w(tex, c.w, c.h);
		EXPECT_EQ(w.width(), c.want_w) << c.w << "," << c.h;
		EXPECT_EQ(w.height(), c.want_h) << c.w << "," << c.h;
	}
	gui::image_widget whole(tex);
	whole.set_loc(10, 10);
	// An area of width 0 still shows the full texture width. The widget covers x 10 to 73, so
	// column 12 is in the red half and column 70 in the green one.
	whole.set_area(rect(0, 0, 0, 20));
	gui_test::draw_frame(whole);
	EXPECT_EQ(read_pixel(12, 20), 0xFF0000u);
	EXPECT_EQ(read_pixel(70, 20), 0x00FF00u);
	// The area (40, 0, 16, 16) lies in the green half: the whole widget is green.
	gui::image_widget part(tex, 64, 32);
	part.set_loc(10, 10);
	// The 16 by 16 area is stretched over the whole 64 by 32 widget, which is why points near two
	// opposite corners are both green.
	part.set_area(rect(40, 0, 16, 16));
	gui_test::draw_frame(part);
	EXPECT_EQ(read_pixel(12, 12), 0x00FF00u);
	EXPECT_EQ(read_pixel(70, 40), 0x00FF00u);
}

TEST_F(widgets_xtest, section_widget_sizes_from_the_section_or_the_caller)
{
	const const_gui_section_ptr tick = gui_section::get("checkbox_ticked");
	// The section's width() and height() already are its size at scale 2, so the natural widget
	// matches them and the one at scale 1 is half as wide.
	gui::gui_section_widget natural("checkbox_ticked", -1, -1, 2);
	EXPECT_EQ(natural.width(), tick->width());
	EXPECT_EQ(natural.height(), tick->height());
	gui::gui_section_widget single("checkbox_ticked", -1, -1, 1);
	EXPECT_EQ(single.width(), tick->width() / 2);
	gui::gui_section_widget fixed("checkbox_ticked", 26, 26, 1);
	EXPECT_EQ(fixed.width(), 26);
	EXPECT_EQ(fixed.height(), 26);
	// A change of section keeps the size the caller fixed, here 26, and swaps only what is drawn.
	fixed.set_gui_section("slider_middle");
	EXPECT_EQ(fixed.width(), 26);
	EXPECT_EQ(fixed.section(), gui_section::get("slider_middle"));
	natural.set_loc(10, 10);
	gui_test::draw_frame(natural);
	// The tick's box edge in its light grey.
	EXPECT_EQ(read_pixel(11, 11), 0xE6E6E6u);
}

TEST_F(widgets_xtest, labels_size_to_their_rendered_text)
{
	const SDL_Color white = {255, 255, 255, 255};
	gui::label l("Hello", white, 14);
	EXPECT_GT(l.width(), 10);
	EXPECT_EQ(l.width(), l.texture().width());
	EXPECT_EQ(l.height(), l.texture().height());
	// The texture id serves as a sign of rendering: if set_dim rendered the text again, a new
	// texture could appear here.
	const GLuint before = l.texture().get_id();
	l.set_dim(l.width(), l.height());
	EXPECT_EQ(l.texture().get_id(), before) << "the same size renders nothing";
	const int w = l.width(), h = l.height();
	// A label follows its text, so asking for 300 by 100 leaves the size as it was.
	l.set_dim(300, 100);
	EXPECT_EQ(l.width(), w);
	EXPECT_EQ(l.height(), h);
	l.set_fixed_width(true);
	EXPECT_EQ(l.current_text(), "Hello");
	EXPECT_EQ(l.width(), w);
	l.set_loc(40, 50);
	gui_test::draw_frame(l);
	bool lit = false;
	for (int x = 40; x < 40 + w && !lit; ++x) {
		for (int y = 50; y < 50 + h && !lit; ++y) {
			const std::uint32_t p = read_pixel(x, y);
			// Smoothed glyph edges mix with the background, so each channel only has to exceed
			// 0xC0 instead of the pixel being pure white.
			lit = (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
		}
	}
	EXPECT_TRUE(lit) << "the text is drawn at the label's position";
	l.set_text("Hello there");
	EXPECT_GT(l.width(), w);

	const gui::widget_ptr made = gui::label_factory(white, 16).create("Tip", "the tip");
	// The cast to a reference throws std::bad_cast if the factory made something other than a
	// label, which fails the test.
	EXPECT_EQ(dynamic_cast<gui::label&>(*made).font_size(), 16);
}

TEST_F(widgets_xtest, dialog_label_reveals_bytes_within_the_whole_texts_size)
{
	const SDL_Color white = {255, 255, 255, 255};
	gui::label whole("Hello", white, 14);
	gui::dialog_label l("Hello", white, 14);
	// The size is that of the whole text from the start, while the texture holds only the part
	// revealed so far. Layout around the label therefore does not shift as progress grows.
	EXPECT_EQ(l.width(), whole.width());
	EXPECT_EQ(l.height(), whole.height());
	EXPECT_FALSE(l.texture().valid()) << "progress 0 shows nothing";
	// A negative progress counts as 0.
	l.set_progress(-3);
	EXPECT_FALSE(l.texture().valid());
	gui::label two("He", white, 14);
	l.set_progress(2);
	// Progress 2 reveals "He", so the texture is as wide as that text alone, while the label keeps
	// the width of "Hello".
	EXPECT_EQ(l.texture().width(), two.texture().width());
	EXPECT_EQ(l.width(), whole.width());
	// Progress beyond the 5 bytes of the text shows all of it.
	l.set_progress(99);
	EXPECT_EQ(l.texture().width(), whole.texture().width());
	EXPECT_EQ(l.text_length(), 5);
}

TEST_F(widgets_xtest, graphical_font_label_takes_the_fonts_measure_and_never_translates)
{
	const_graphical_font_ptr font = graphical_font::get("door_label");
	gui::graphical_font_label l("BACK", "door_label", 2);
	// Font name and scale have to be the same as the label's, or the two measures cannot be
	// compared.
	const rect r = font->dimensions("BACK", 2);
	EXPECT_EQ(l.width(), r.w());
	EXPECT_EQ(l.height(), r.h());
	l.set_loc(5, 6);
	// New text is measured again but the position stays, and text() returns the string exactly as
	// it was given.
	l.set_text("BACK TO GAME");
	EXPECT_EQ(l.width(), font->dimensions("BACK TO GAME", 2).w());
	EXPECT_EQ(l.x(), 5);
	EXPECT_EQ(l.text(), "BACK TO GAME");
}

} // namespace
