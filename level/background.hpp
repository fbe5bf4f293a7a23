// A level's sky: top and bottom colours split at a horizon, and parallax layers drawn behind or over the
// level.
#pragma once

#include <string>
#include <vector>

#include <SDL.h>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"

class background;
typedef boost::shared_ptr<background> background_ptr;

class background
{
  public:
	// From a "background" node (any element name), not null; palette -1 for none.
	background(zml::const_node_ptr node, int palette);

	// The background stored under "data/backgrounds/<id>.cfg" for this palette,
	// loaded on the first request and shared by every later one. Safe from
	// level-loader threads. An id holding "/", "\" or ".." is refused as an
	// unreadable file, so no id reaches outside the directory.
	static background_ptr get(const std::string& id, int palette);
	// The ids get can load: the ".cfg" files of "data/backgrounds/".
	static std::vector<std::string> get_available_backgrounds();

	zml::node_ptr write() const;

	// The offset used by the draws that are given none. A shared background is
	// drawn by several levels, so each level keeps its own offset and hands it
	// to draw instead.
	void set_offset(const point& p) { offset_ = p; }
	const point& offset() const { return offset_; }
	const std::string& id() const { return id_; }

	// Clears the window with the horizon split and draws the layers that are not
	// foreground over the parts of area that opaque_areas leave visible. x and y
	// are the camera's top-left corner in level pixels; the rotation has no effect.
	void draw(int x, int y, const rect& area, const std::vector<rect>& opaque_areas, int rotation,
	          int cycle) const;
	void draw(int x, int y, const rect& area, const std::vector<rect>& opaque_areas, int rotation, int cycle,
	          const point& offset) const;
	// Draws the foreground layers over the whole screen.
	void draw_foreground(double x, double y, int rotation, int cycle) const;
	void draw_foreground(double x, double y, int rotation, int cycle, const point& offset) const;

	// One parallax layer; image units are two level pixels wide and high.
	struct layer {
		layer();
		std::string image;
		std::string image_formula;
		// Fetched on the layer's first draw (main thread only), then kept.
		mutable graphics::texture texture;
		// Where the image is named ("data/backgrounds/a.cfg line 4"), for the one line that tells an
		// image that does not load; whether it has been told.
		std::string image_place;
		mutable bool image_failure_told;
		// Percent of the camera's movement.
		int xscale, yscale;
		// Thousandths of a level pixel per cycle.
		int xspeed;
		// Image pixels between repetitions.
		int xpad;
		int scale;
		// Level pixels, added to the camera x.
		int xoffset;
		// Image pixels.
		int yoffset;
		float red, green, blue, alpha;
		boost::shared_ptr<SDL_Color> color_above, color_below;
		// The image rows shown; a y2 of 0 is the image's height once it loads.
		int y1;
		mutable int y2;
		// The y2 the file gives, which a save writes back: the image's height
		// found by drawing belongs to the image, not to the level.
		int given_y2;
		bool foreground;
		bool blend;
		bool tile_upwards, tile_downwards;
	};

	int width() const { return width_; }
	int height() const { return height_; }
	const SDL_Color& top() const { return top_; }
	const SDL_Color& bottom() const { return bot_; }
	int palette() const { return palette_; }
	const std::vector<layer>& layers() const { return layers_; }

  private:
	void draw_layers(int x, int y, const rect& area, const std::vector<rect>& opaque_areas, int rotation,
	                 int cycle, int offset_y) const;
	void draw_layer(int x, int y, const rect& area, int rotation, const layer& bg, int cycle,
	                int offset_y) const;
	// Fetches the layer's texture when it has none; true when it has one now.
	bool fetch_texture(const layer& bg) const;

	std::string id_;
	SDL_Color top_, bot_;
	int width_, height_;
	point offset_;
	std::vector<layer> layers_;
	int palette_;
};

// Appends to out the pieces of r that no rectangle of [begin, end) covers.
void subtract_rects(const rect& r, std::vector<rect>::const_iterator begin,
                    std::vector<rect>::const_iterator end, std::vector<rect>& out);
