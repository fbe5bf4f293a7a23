// The message dialog: word wrap, the typewriter reveal, the option pointer and the two-colour frames.
#include "game/message_dialog.hpp"

#include "game/level_runner.hpp"

#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{

const int font_size = 22;

std::unique_ptr<message_dialog>& current_dialog()
{
	static std::unique_ptr<message_dialog> d;
	return d;
}

bool blank(char c)
{
	return std::isspace(static_cast<unsigned char>(c)) != 0;
}

graphics::texture render(const std::string& text)
{
	const SDL_Color black = {0, 0, 0, 255};
	return font::render_text(text, black, font_size);
}

// A filled frame 14 pixels around r, then a lighter one 10 pixels around it.
void draw_frame(const rect& r)
{
	graphics::draw_rect(rect(r.x() - 14, r.y() - 14, r.w() + 28, r.h() + 28),
	                    graphics::color(162, 100, 118, 255));
	graphics::draw_rect(rect(r.x() - 10, r.y() - 10, r.w() + 20, r.h() + 20),
	                    graphics::color(190, 162, 143, 255));
}

bool any_key_held()
{
	int count = 0;
	const Uint8* keys = SDL_GetKeyState(&count);
	return keys && std::any_of(keys, keys + count, [](Uint8 k) { return k != 0; });
}

} // namespace

message_dialog* message_dialog::current()
{
	return current_dialog().get();
}

void message_dialog::show_modal(const std::string& text, const std::vector<std::string>* options)
{
	clear();
	const int h = 3 * font::char_height(font_size);
	const rect area(graphics::screen_width() / 2 - 325, graphics::screen_height() / 2 - h / 2, 650, h);
	current_dialog().reset(new message_dialog(text, area, options));
}

void message_dialog::clear()
{
	current_dialog().reset();
}

std::vector<std::string> message_dialog::wrap(const std::string& text, int capacity)
{
	std::vector<std::string> lines;
	const std::size_t n = text.size();
	const auto skip_blanks = [&](std::size_t i) {
		while (i < n && blank(text[i])) {
			++i;
		}
		return i;
	};
	const auto word_end = [&](std::size_t i) {
		while (i < n && !blank(text[i])) {
			++i;
		}
		return i;
	};
	std::size_t start = 0;
	while (start < n) {
		// The first word always belongs to the line, however long.
		std::size_t brk = word_end(skip_blanks(start));
		while (brk < n && text[brk] != '\n') {
			const std::size_t next = skip_blanks(brk);
			if (next == n) {
				// No further word: the line runs to the end of the text.
				brk = n;
				break;
			}
			const std::size_t end = word_end(next);
			if (static_cast<long long>(end - start) >= capacity) {
				break;
			}
			brk = end;
		}
		const std::size_t from = std::min(skip_blanks(start), brk);
		const std::string line = text.substr(from, brk - from);
		// Only trailing blanks can make a line empty; nothing would show.
		if (!line.empty()) {
			lines.push_back(line);
		}
		start = brk;
	}
	return lines;
}

message_dialog::message_dialog(const std::string& text, const rect& area,
                               const std::vector<std::string>* options)
    : area_(area), line_height_(font::char_height(font_size)), text_line_(0), text_char_(0), frame_(0),
      selected_option_(0)
{
	const int capacity = std::max(1, area_.w() / font::char_width(font_size));
	line_texts_ = wrap(text, capacity);
	for (const std::string& line : line_texts_) {
		lines_.push_back(render(line));
	}
	if (options) {
		for (const std::string& option : *options) {
			options_.push_back(render(option));
		}
	}
}

int message_dialog::line_chars(int i) const
{
	return lines_[i].width() / font::char_width(font_size);
}

bool message_dialog::handle_key(int key)
{
	const int n = static_cast<int>(options_.size());
	if (n > 0 && key == SDLK_DOWN) {
		selected_option_ = (selected_option_ + 1) % n;
		return true;
	}
	if (n > 0 && key == SDLK_UP) {
		selected_option_ = (selected_option_ + n - 1) % n;
		return true;
	}
	if (!complete()) {
		return true;
	}
	// Only the current dialog is owned by clear(); one built directly must not
	// close whichever dialog happens to be on screen.
	if (current() == this) {
		clear();
	}
	return false;
}

void message_dialog::advance_reveal(bool key_held)
{
	if (complete()) {
		return;
	}
	const int speed = key_held ? 1 : 3;
	if (++frame_ < speed) {
		return;
	}
	frame_ = 0;
	// A line too short to hold one whole character still takes a step.
	if (++text_char_ >= line_chars(text_line_)) {
		text_char_ = 0;
		++text_line_;
	}
}

void message_dialog::process()
{
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		// The runner reads no keys meanwhile: a hot key does what it does there
		// or nothing, and neither it nor a modifier on its own closes the dialog.
		if (event.type == SDL_KEYDOWN &&
		    (modal_hot_key(event.key.keysym, event.key.keysym.mod) || is_modifier_key(event.key.keysym.sym))) {
			continue;
		}
		if (event.type == SDL_KEYDOWN && !handle_key(event.key.keysym.sym)) {
			return;
		}
	}
	advance_reveal(any_key_held());
}

void message_dialog::draw() const
{
	draw_frame(area_);
	const int cw = font::char_width(font_size);
	for (int i = 0; i <= text_line_ && i < static_cast<int>(lines_.size()); ++i) {
		const graphics::texture& t = lines_[i];
		const int y = area_.y() + i * line_height_;
		if (i < text_line_) {
			graphics::blit_texture(t, area_.x(), y);
		} else if (t.width() > 0) {
			const int w = text_char_ * cw;
			graphics::blit_texture(t, area_.x(), y, w, t.height(), 0.0f, 0.0f, 0.0f,
			                       static_cast<GLfloat>(w) / t.width(), 1.0f);
		}
	}
	if (!complete() || options_.empty()) {
		return;
	}
	int width = 0, height = 0;
	for (const graphics::texture& t : options_) {
		width = std::max(width, t.width());
		height += t.height();
	}
	const rect box(area_.x2() - 100, area_.y2(), width + 8, height);
	draw_frame(box);
	for (int i = 0; i != static_cast<int>(options_.size()); ++i) {
		graphics::blit_texture(options_[i], box.x() + 8, box.y() + i * line_height_);
	}
	// A triangle pointing at the selected option's text.
	const int middle = box.y() + selected_option_ * line_height_ + line_height_ / 2;
	const graphics::color black(0, 0, 0, 255);
	for (int k = 0; k != 8; ++k) {
		graphics::draw_rect(rect(box.x() + 8 - k, middle - 1 - k, 1, 2 + 2 * k), black);
	}
}
