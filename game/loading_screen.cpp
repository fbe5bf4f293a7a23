// The loading screen: splash or progress picture, object and image preloading, the minimum splash time.
#include "game/loading_screen.hpp"

#include "core/i18n.hpp"
#include "game/sound.hpp"
#include "graphics/raster.hpp"
#include "gui/graphical_font.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_value.hpp"

#include <GL/gl.h>

#include <algorithm>

// Shows a picture while start-up work runs, and does that work itself in load(), drawing one frame
// before each entry. draw() presents what draw_frame() composes: the splash alone when it has a
// width, otherwise draw_internal()'s background, bar and message. The bar depends on status_ and
// items_, so the expected count must be set before loading for it to move. finish_loading() comes
// last and measures from the construction time.
loading_screen::loading_screen(int items)
    : items_(items), status_(0), background_(graphics::texture::get("backgrounds/loading_screen.png")),
      started_at_(SDL_GetTicks())
{
	splash_ = graphics::texture::get(splash_name(graphics::screen_width(), graphics::screen_height()));
}

const char* loading_screen::splash_name(int screen_width, int screen_height)
{
	// 1024x768 gives 1.33 and the narrow picture, 1280x800 gives 1.6 and the wide one; a zero
	// height skips the division and also gets the wide one.
	if (screen_height > 0 && static_cast<float>(screen_width) / static_cast<float>(screen_height) <= 1.4f) {
		return "splash.jpg";
	}
	return "splash-wide.jpg";
}

int loading_screen::bar_fill_width(int status, int items)
{
	// No items expected: no fraction to show (and nothing to divide by).
	if (items <= 0) {
		return 0;
	}
	// The frame is 100 pixels wide, so the percentage serves as the width: 3 of 12 gives 25.
	// Dividing as integers would give 0 until the last step.
	return static_cast<int>(static_cast<float>(status) / static_cast<float>(items) * 100.0f);
}

rect loading_screen::background_rect(int screen_width, int screen_height, int w, int h)
{
	const int cx = screen_width / 2, cy = screen_height / 2;
	// The picture is drawn at twice its size, centred. One too tall keeps its top edge visible and
	// loses the bottom: 300x400 on 800x600 gives x 100, y 0, size 600x800.
	return rect(cx - w, std::max(0, cy - h), 2 * w, 2 * h);
}

void loading_screen::load(const zml::const_node_ptr& doc)
{
	// Entries are kept in document order by the child map.
	const auto range = doc->child_equal_range("preload");
	for (auto it = range.first; it != range.second; ++it) {
		const zml::const_node_ptr& entry = it->second;
		// Drawn before the load, which may block, so the message names the step under way while
		// the bar counts only those already finished.
		draw(entry->attr("message").str());
		// Entries of any other type still advance the bar, so they count towards the number of
		// items.
		increment_status();
		const std::string& type = entry->attr("type").str();
		if (type == "object") {
			custom_object_type::get(entry->attr("name").str());
		} else if (type == "texture") {
			graphics::texture::get(entry->attr("name").str());
		}
	}
}

void loading_screen::draw(const std::string& message)
{
	draw_frame(message);
	glFlush();
	SDL_GL_SwapBuffers();
}

void loading_screen::draw_frame(const std::string& message)
{
	graphics::prepare_raster();
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	if (has_splash()) {
		graphics::blit_texture(splash_, 0, 0, graphics::screen_width(), graphics::screen_height(), 0.0f, 0.0f,
		                       0.0f, 1.0f, 1.0f);
	} else {
		draw_internal(message);
	}
}

void loading_screen::draw_internal(const std::string& message)
{
	const int cx = graphics::screen_width() / 2, cy = graphics::screen_height() / 2;
	if (background_.valid() && background_.width() > 0) {
		const rect r =
		    background_rect(graphics::screen_width(), graphics::screen_height(), background_.width(), background_.height());
		graphics::blit_texture(background_, r.x(), r.y(), r.w(), r.h());
	}

	SDL_Rect frame = {static_cast<Sint16>(cx - 50), static_cast<Sint16>(cy - 5), 100, 10};
	const SDL_Color grey = {96, 96, 96, 255};
	graphics::draw_rect(frame, grey, 255);
	const int fill = bar_fill_width(status_, items_);
	if (fill > 0) {
		SDL_Rect bar = {static_cast<Sint16>(cx - 50), static_cast<Sint16>(cy - 5), static_cast<Uint16>(fill), 10};
		graphics::draw_rect(bar, graphics::color_white(), 255);
	}

	// Without the font the step's message is not shown; the bar still is.
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	if (font) {
		const std::string& text = i18n::translate(message);
		const rect size = font->dimensions(text, 2);
		font->draw(cx - size.w() / 2, cy + 10, text, 2);
	}
}

void loading_screen::finish_loading()
{
	if (!has_splash()) {
		return;
	}
	// If loading already took 3000 ms or more, the loop body never runs and no time is added.
	while (SDL_GetTicks() < started_at_ + MINIMUM_SPLASH_MILLIS) {
		draw("Loading");
		++status_;
		// A frame like any other: music queued behind a fade starts on time.
		sound::process();
		SDL_Delay(20);
	}
}
