// The start-up picture: a splash, or a background with a progress bar and a message per step.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"

#include <SDL.h>

#include <string>

class loading_screen
{
public:
	enum { MINIMUM_SPLASH_MILLIS = 3000 };

	explicit loading_screen(int items = 0);

	void set_number_of_items(int items) { items_ = items; }
	void increment_status() { ++status_; }
	// Runs every "preload" entry of the parsed "data/preload.cfg": shows its
	// message, advances, and loads the object type or image it names.
	void load(const zml::const_node_ptr& doc);
	// Draws one complete frame and swaps the buffers.
	void draw(const std::string& message);
	// The same frame into the back buffer, without flushing or swapping.
	void draw_frame(const std::string& message);
	// Keeps a splash on screen until the minimum time since construction.
	void finish_loading();

	int items() const { return items_; }
	int status() const { return status_; }
	bool has_splash() const { return splash_.valid() && splash_.width() > 0; }
	Uint32 started_at() const { return started_at_; }

	// The splash picture for a drawing area of that size.
	static const char* splash_name(int screen_width, int screen_height);
	// The progress bar's fill width; 0 while no items are expected.
	static int bar_fill_width(int status, int items);
	// Where the background picture of w by h goes on a screen of that size.
	static rect background_rect(int screen_width, int screen_height, int w, int h);

private:
	void draw_internal(const std::string& message);

	int items_;
	int status_;
	graphics::texture background_;
	graphics::texture splash_;
	Uint32 started_at_;
};
