// The conversation box: word wrap, the letter-by-letter reveal, answer selection by keys and mouse, and
// the box drawn over the bottom of the view.
#include "gui/speech_dialog.hpp"

#include "game/message_dialog.hpp"
#include "game/pause_scope.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "objects/frame.hpp"

#include <algorithm>

namespace
{

const int font_size = 18;
// Letters revealed per frame: a line of the box in under half a second.
const std::size_t reveal_per_frame = 2;

const int box_margin = 20;
const int box_height = 150;
const int portrait_size = 120;
const int padding = 14;

// Where the parts of the box go on a screen of the current size.
struct box_layout {
	rect box;
	rect portrait;
	rect text;
	rect options;
};

// Fixed rather than measured, so that the mouse finds the answers without a
// font loaded.
int line_height()
{
	return font_size + 6;
}

box_layout layout(bool portrait_left, std::size_t num_options)
{
	box_layout l;
	const int sw = graphics::screen_width();
	const int sh = graphics::screen_height();
	l.box = rect(box_margin, sh - box_height - box_margin, sw - 2 * box_margin, box_height);
	const int py = l.box.y() + (box_height - portrait_size) / 2;
	const int text_w = l.box.w() - portrait_size - 3 * padding;
	if (portrait_left) {
		l.portrait = rect(l.box.x() + padding, py, portrait_size, portrait_size);
		l.text = rect(l.portrait.x2() + padding, l.box.y() + padding, text_w, box_height - 2 * padding);
	} else {
		l.portrait = rect(l.box.x2() - padding - portrait_size, py, portrait_size, portrait_size);
		l.text = rect(l.box.x() + padding, l.box.y() + padding, text_w, box_height - 2 * padding);
	}
	const int ow = 220;
	const int oh = static_cast<int>(num_options) * line_height() + 2 * padding;
	l.options = rect(l.box.x2() - ow, l.box.y() - oh - 8, ow, oh);
	return l;
}

graphics::texture render(const std::string& text, const SDL_Color& color)
{
	return font::render_text(text, color, font_size);
}

void draw_frame(const rect& r)
{
	graphics::draw_rect(r, graphics::color(74, 52, 40, 255));
	graphics::draw_rect(rect(r.x() + 4, r.y() + 4, r.w() - 8, r.h() - 8),
	                    graphics::color(238, 226, 196, 255));
}

} // namespace

speech_dialog::speech_dialog()
    : left_side_speaking_(false), shown_chars_(0), option_selected_(0), expiration_(-1), cycle_(0)
{
}

speech_dialog::~speech_dialog() {}

std::size_t speech_dialog::total_chars() const
{
	std::size_t n = 0;
	for (const std::string& line : lines_) {
		n += line.size();
	}
	return n;
}

bool speech_dialog::text_complete() const
{
	return shown_chars_ >= total_chars();
}

bool speech_dialog::process()
{
	++cycle_;
	shown_chars_ = std::min(total_chars(), shown_chars_ + reveal_per_frame);
	if (is_skipping_dialogs()) {
		return true;
	}
	return expiration_ > 0 && cycle_ >= expiration_;
}

bool speech_dialog::key_press(const SDL_Event& event)
{
	const int n = static_cast<int>(options_.size());
	switch (event.type) {
	case SDL_KEYDOWN: {
		if (!text_complete()) {
			// The first key shows the whole page at once.
			shown_chars_ = total_chars();
			return false;
		}
		if (n == 0) {
			return true;
		}
		const SDLKey key = event.key.keysym.sym;
		if (key == SDLK_UP) {
			option_selected_ = (std::max(0, std::min(option_selected_, n - 1)) + n - 1) % n;
			return false;
		}
		if (key == SDLK_DOWN) {
			option_selected_ = (std::max(0, std::min(option_selected_, n - 1)) + 1) % n;
			return false;
		}
		if (key == SDLK_ESCAPE) {
			// Backing out takes the last answer, the "No" of a question.
			option_selected_ = n - 1;
			return true;
		}
		return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE;
	}
	case SDL_MOUSEMOTION:
	case SDL_MOUSEBUTTONDOWN: {
		const int x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
		const int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
		const box_layout l = layout(left_side_speaking_, options_.size());
		int hovered = -1;
		if (n > 0 && text_complete() && x >= l.options.x() && x < l.options.x2() &&
		    y >= l.options.y() + padding) {
			const int row = (y - l.options.y() - padding) / line_height();
			if (row < n) {
				hovered = row;
			}
		}
		if (event.type == SDL_MOUSEMOTION) {
			if (hovered >= 0) {
				option_selected_ = hovered;
			}
			return false;
		}
		if (!text_complete()) {
			shown_chars_ = total_chars();
			return false;
		}
		if (n == 0) {
			return true;
		}
		if (hovered >= 0) {
			option_selected_ = hovered;
			return true;
		}
		return false;
	}
	default:
		return false;
	}
}

void speech_dialog::set_speaker_and_flip_side(const entity_ptr& speaker)
{
	set_speaker(speaker, !left_side_speaking_);
}

void speech_dialog::set_speaker(const entity_ptr& speaker, bool left_side)
{
	speaker_ = speaker;
	left_side_speaking_ = left_side;
}

void speech_dialog::set_text(const std::vector<std::string>& paragraphs)
{
	lines_.clear();
	for (const std::string& p : paragraphs) {
		const std::vector<std::string> wrapped = message_dialog::wrap(p, line_capacity);
		lines_.insert(lines_.end(), wrapped.begin(), wrapped.end());
	}
	shown_chars_ = 0;
}

void speech_dialog::set_options(const std::vector<std::string>& options)
{
	options_ = options;
	option_selected_ = 0;
}

void speech_dialog::draw() const
{
	const box_layout l = layout(left_side_speaking_, options_.size());
	draw_frame(l.box);
	graphics::draw_rect(l.portrait, graphics::color(120, 96, 72, 255));
	if (speaker_) {
		const frame& f = speaker_->current_frame();
		// The speaker looks toward the text.
		f.draw(l.portrait.x() + (portrait_size - f.width() * 2) / 2,
		       l.portrait.y() + (portrait_size - f.height() * 2) / 2, left_side_speaking_);
	}

	const SDL_Color ink = {40, 28, 20, 255};
	std::size_t left = shown_chars_;
	const int lh = line_height();
	const int max_lines = l.text.h() / lh;
	// Once the box is full the latest lines show.
	std::size_t last = 0;
	{
		std::size_t count = 0;
		for (std::size_t i = 0; i < lines_.size(); ++i) {
			count += lines_[i].size();
			last = i;
			if (count >= shown_chars_) {
				break;
			}
		}
	}
	const std::size_t first = last + 1 > static_cast<std::size_t>(max_lines) ? last + 1 - max_lines : 0;
	for (std::size_t i = 0; i < first; ++i) {
		left -= std::min(left, lines_[i].size());
	}
	int y = l.text.y();
	for (std::size_t i = first; i < lines_.size() && left > 0; ++i) {
		const std::string& line = lines_[i];
		const std::size_t shown = std::min(left, line.size());
		left -= shown;
		const graphics::texture t = render(line.substr(0, shown), ink);
		graphics::blit_texture(t, l.text.x(), y);
		y += lh;
	}
	if (!text_complete() || options_.empty()) {
		return;
	}
	draw_frame(l.options);
	for (std::size_t i = 0; i < options_.size(); ++i) {
		const int oy = l.options.y() + padding + static_cast<int>(i) * lh;
		if (static_cast<int>(i) == option_selected_) {
			graphics::draw_rect(rect(l.options.x() + 8, oy, l.options.w() - 16, lh),
			                    graphics::color(196, 150, 90, 255));
		}
		graphics::blit_texture(render(options_[i], ink), l.options.x() + 28, oy + 2);
	}
}
