// The conversation box: its lines and reveal, answers chosen by keys, mouse and joystick, and the box drawn
// in the GUI art at the bottom of the view or near its top, with the arrow toward the speaker.
#include "gui/speech_dialog.hpp"

#include "game/controls.hpp"
#include "game/joystick.hpp"
#include "game/pause_scope.hpp"
#include "game/preferences.hpp"
#include "game/screen_position.hpp"
#include "game/touch_controls.hpp"
#include "graphics/raster.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"

#include <SDL_opengl.h>

#include <algorithm>
#include <climits>

namespace
{

// The two joystick buttons that end a dialog without expiry.
const int end_button_a = 0;
const int end_button_b = 10;
const int pad_buttons = 16;

// Room for an answer list, at the least; each answer takes its width and 20.
const int min_option_width = 150;
const int option_margin = 20;
// An answer's row in the answer window.
const int option_row = 50;

// The box at the top when the speaker's screen y is above this.
const int high_speaker_y = 100;

// Rows between the box's two lines: over half a line at the doubled font, so that each line reads on
// its own, also when a larger window smooths the rows.
const int line_gap = 8;

const SDL_Color pane_fill = {85, 53, 53, 255};

void set_text_colour()
{
	glColor4f(1.0f, 187.0f / 255.0f, 10.0f / 255.0f, 1.0f);
}

void reset_colour()
{
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The speech frame's pieces, found once they are registered and kept from
// then on; a piece the GUI data lacks is looked for again and draws nothing.
struct frame_sections {
	const_gui_section_ptr top_corner, bottom_corner, top_edge, bottom_edge, side_edge, arrow;
};

void find(const char* id, const_gui_section_ptr& s)
{
	if (!s && gui_section::has(id)) {
		s = gui_section::get(id);
	}
}

const frame_sections& speech_frame()
{
	static frame_sections f;
	find("speech_dialog_top_corner", f.top_corner);
	find("speech_dialog_bottom_corner", f.bottom_corner);
	find("speech_dialog_top_edge", f.top_edge);
	find("speech_dialog_bottom_edge", f.bottom_edge);
	find("speech_dialog_side_edge", f.side_edge);
	find("speech_dialog_arrow", f.arrow);
	return f;
}

// The nominal size of a section's area in texture pixels; 0 when missing.
int area_w(const const_gui_section_ptr& s)
{
	return s ? s->area().w() : 0;
}

int area_h(const const_gui_section_ptr& s)
{
	return s ? s->area().h() : 0;
}

void blit(const const_gui_section_ptr& s, int x, int y, int w, int h)
{
	if (s) {
		s->blit(x, y, w, h);
	}
}

const_gui_section_ptr section_if_any(const char* id)
{
	return gui_section::has(id) ? gui_section::get(id) : const_gui_section_ptr();
}

// The speaker's feet on the screen of the last drawn frame, less the arrow's
// offsets; without a speaker both are the largest int, which keeps the box
// at the bottom and draws no arrow.
point speaker_on_screen(const entity_ptr& speaker)
{
	if (!speaker) {
		return point(INT_MAX, INT_MAX);
	}
	const screen_position& pos = last_draw_position();
	const double z = pos.zoom;
	const int left = int(pos.x / 100 + (graphics::screen_width() / 2) * (1.0 - 1.0 / z));
	const int top = int(pos.y / 100 + (graphics::screen_height() / 2) * (1.0 - 1.0 / z));
	const float zf = pos.zoom;
	return point(int(float(speaker->feet_x() - left) * zf - 36.0f),
	             int(float(speaker->feet_y() - top) * zf - 10.0f));
}

} // namespace

speech_dialog::pad_state speech_dialog::read_pad()
{
	joystick::update();
	pad_state pad;
	pad.up = joystick::up();
	pad.down = joystick::down();
	for (int n = 0; n < pad_buttons; ++n) {
		if (joystick::button(n)) {
			pad.buttons |= 1u << n;
		}
	}
	return pad;
}

speech_dialog::speech_dialog()
    : cycle_(0), left_side_speaking_(false), text_char_(0), option_selected_(0),
      option_width_(min_option_width), joystick_button_pressed_(true), joystick_up_pressed_(true),
      joystick_down_pressed_(true), expiration_(-1)
{
}

speech_dialog::~speech_dialog() {}

void speech_dialog::set_speaker(const entity_ptr& speaker, bool left_side)
{
	(left_side ? left_ : right_) = speaker;
	pane_area_ = rect();
}

void speech_dialog::set_speaker_and_flip_side(const entity_ptr& speaker)
{
	left_side_speaking_ = !left_side_speaking_;
	set_speaker(speaker, left_side_speaking_);
}

void speech_dialog::set_text(const std::vector<std::string>& text)
{
	text_.clear();
	for (const std::string& s : text) {
		std::string::size_type begin = 0;
		while (begin <= s.size()) {
			std::string::size_type end = s.find('\n', begin);
			if (end == std::string::npos) {
				end = s.size();
			}
			if (end > begin) {
				text_.push_back(s.substr(begin, end - begin));
			}
			begin = end + 1;
		}
	}
	text_char_ = 0;
}

void speech_dialog::set_options(const std::vector<std::string>& options)
{
	options_ = options;
	option_selected_ = 0;
	option_width_ = min_option_width;
	const const_graphical_font_ptr font = graphical_font::get("default");
	if (!font) {
		return;
	}
	for (const std::string& o : options_) {
		option_width_ = std::max(option_width_, font->dimensions(o, 2).w() + option_margin);
	}
}

int speech_dialog::text_length() const
{
	int n = 0;
	for (std::size_t i = 0; i < text_.size() && i < 2; ++i) {
		n += int(text_[i].size());
	}
	return n;
}

void speech_dialog::move_up()
{
	if (--option_selected_ < 0) {
		option_selected_ = int(options_.size()) - 1;
	}
}

void speech_dialog::move_down()
{
	if (++option_selected_ == int(options_.size())) {
		option_selected_ = 0;
	}
}

bool speech_dialog::process()
{
	if (is_skipping_dialogs()) {
		return true;
	}
	return process(read_pad());
}

bool speech_dialog::process(const pad_state& pad)
{
	if (is_skipping_dialogs()) {
		return true;
	}
	++cycle_;
	if (text_char_ < text_length()) {
		++text_char_;
	}
	const bool end_button = pad.button(end_button_a) || pad.button(end_button_b);
	if (expiration_ <= 0) {
		if (!joystick_up_pressed_ && pad.up) {
			move_up();
		}
		if (!joystick_down_pressed_ && pad.down) {
			move_down();
		}
		if (!joystick_button_pressed_ && end_button) {
			return true;
		}
	}
	joystick_up_pressed_ = pad.up;
	joystick_down_pressed_ = pad.down;
	// The same buttons that end the dialog: a button held from before it
	// opened must be let go first, whichever of the two it is.
	joystick_button_pressed_ = end_button;
	return cycle_ == expiration_;
}

bool speech_dialog::key_press(const SDL_Event& event)
{
	const int length = text_length();
	if (text_char_ == length && !options_.empty()) {
		if (event.type != SDL_KEYDOWN) {
			return false;
		}
		const int key = event.key.keysym.sym;
		if (key == controls::get_keycode(controls::CONTROL_UP)) {
			move_up();
			return false;
		}
		if (key == controls::get_keycode(controls::CONTROL_DOWN)) {
			move_down();
			return false;
		}
		return key == SDLK_RETURN || key == SDLK_SPACE ||
		       key == controls::get_keycode(controls::CONTROL_JUMP) ||
		       key == controls::get_keycode(controls::CONTROL_TONGUE);
	}
	if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN) {
		return false;
	}
	if (text_char_ < length) {
		text_char_ = length;
		return false;
	}
	if (text_.size() <= 2) {
		return true;
	}
	// The old second line, already shown, becomes the first.
	text_.erase(text_.begin());
	text_char_ = int(text_.front().size());
	return false;
}

bool speech_dialog::handle_mouse_move(int x, int y)
{
	touch_controls::translate_mouse_coords(&x, &y);
	const int n = int(options_.size());
	const rect area(preferences::view_width() - option_width_ - 155,
	                preferences::view_height() - option_row * n - 135, option_width_ + 40,
	                option_row * n + 40);
	if (!point_in_rect(point(x, y), area)) {
		option_selected_ = -1;
		return false;
	}
	option_selected_ = (y - area.y()) / option_row;
	return true;
}

void speech_dialog::draw()
{
	const frame_sections& f = speech_frame();
	const const_graphical_font_ptr font = graphical_font::get("default");
	const point speaker = speaker_on_screen(this->speaker());

	const int tc_w = area_w(f.top_corner), tc_h = area_h(f.top_corner);
	const int bc_w = area_w(f.bottom_corner), bc_h = area_h(f.bottom_corner);
	if (pane_area_.w() == 0) {
		const int y = speaker.y < high_speaker_y ? 2 * tc_h + 50 : preferences::view_height() - 70;
		pane_area_ = rect(2 * tc_w, y, preferences::view_width() - 4 * tc_w, 80 - 2 * bc_h);
	}
	const rect& p = pane_area_;
	const rect q(p.x() - 30, p.y() - 30, p.w() + 60, p.h() + 60);

	graphics::draw_rect(p.sdl_rect(), pane_fill, 255);
	reset_colour();

	const int te_h = area_h(f.top_edge), be_h = area_h(f.bottom_edge), se_w = area_w(f.side_edge);
	blit(f.top_corner, p.x() - 2 * tc_w, p.y() - 2 * tc_h, 2 * tc_w, 2 * tc_h);
	// The right-hand pieces are the left-hand ones mirrored; a mirrored blit extends leftwards from its
	// x, so each starts its own width right of the pane and the frame closes round the pane's right edge
	// as it does round its left.
	blit(f.top_corner, p.x2() + 2 * tc_w, p.y() - 2 * tc_h, -2 * tc_w, 2 * tc_h);
	blit(f.top_edge, p.x(), p.y() - 2 * te_h, p.w(), 2 * te_h);
	blit(f.bottom_corner, p.x() - 2 * bc_w, p.y2(), 2 * bc_w, 2 * bc_h);
	blit(f.bottom_corner, p.x2() + 2 * bc_w, p.y2(), -2 * bc_w, 2 * bc_h);
	blit(f.bottom_edge, p.x(), p.y2(), p.w(), 2 * be_h);
	blit(f.side_edge, p.x() - 2 * se_w, p.y(), 2 * se_w, p.h());
	blit(f.side_edge, p.x2() + 2 * se_w, p.y(), -2 * se_w, p.h());

	const int ar_w = area_w(f.arrow), ar_h = area_h(f.arrow);
	if (this->speaker() && speaker.x > 2 * tc_w &&
	    speaker.x < graphics::screen_width() - 2 * tc_w - 2 * ar_w) {
		blit(f.arrow, speaker.x, p.y() - 2 * ar_h - 32, 2 * ar_w, 2 * ar_h);
	}

	if (!font) {
		return;
	}
	std::vector<rect> sizes;
	int text_h = 0;
	for (std::size_t i = 0; i < text_.size(); ++i) {
		sizes.push_back(font->dimensions(text_[i], 2));
		if (i < 2) {
			text_h += sizes.back().h();
		}
	}
	if (text_.size() > 1) {
		text_h += line_gap;
	}
	const int y0 = q.y() + (q.h() - text_h) / 2;
	int revealed = text_char_;
	if (!text_.empty() && revealed > 0) {
		set_text_colour();
		const std::string& first = text_[0];
		const rect drawn = font->draw(q.x() + q.w() / 2 - sizes[0].w() / 2, y0 - 2,
		                              first.substr(0, std::min<std::size_t>(first.size(), revealed)), 2);
		reset_colour();
		revealed -= int(first.size());
		if (text_.size() > 1 && revealed > 0) {
			set_text_colour();
			const std::string& second = text_[1];
			font->draw(q.x() + q.w() / 2 - sizes[1].w() / 2, drawn.y2() + line_gap,
			           second.substr(0, std::min<std::size_t>(second.size(), revealed)), 2);
			reset_colour();
		}
	}

	const int length = text_length();
	if (text_.size() > 2 && text_char_ == length && (cycle_ & 16)) {
		const const_gui_section_ptr down = section_if_any("speech_text_down_arrow");
		if (down) {
			down->blit(q.x() + q.w() - down->width() - 10, q.y() + q.h() - down->height() - 10, down->width(),
			           down->height());
		}
	}

	if (text_char_ != length || options_.empty()) {
		return;
	}
	const int n = int(options_.size());
	const int w = option_width_;
	const int sw = graphics::screen_width();
	const int sh = graphics::screen_height();
	if (framed_gui_element::has("regular_window")) {
		framed_gui_element::get("regular_window")
		    ->blit(sw - w - 175, sh - option_row * n - 155, w + 40, option_row * n + 40, true);
	}
	set_text_colour();
	const const_gui_section_ptr cursor = section_if_any("cursor");
	for (int i = 0; i < n; ++i) {
		const int h = font->dimensions(options_[i], 2).h();
		const rect drawn =
		    font->draw(sw - w - 145, sh - option_row * n - 119 + option_row * i - h / 4, options_[i], 2);
		if (i == option_selected_ && cursor) {
			cursor->blit(drawn.x2(), drawn.y(), cursor->width(), cursor->height());
		}
	}
	reset_colour();
}
