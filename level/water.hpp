// A level's water: rectangular areas drawn as tinted bodies with surface lines, waves, and current formulas.
#pragma once

#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "core/variant.hpp"
#include "formula/formula_fwd.hpp"
#include "graphics/raster_distortion.hpp"
#include "zml/zml_fwd.hpp"

class entity;
class level;

class water
{
  public:
	// No areas, zorder 15, no currents.
	water();
	// A "water" element, not null.
	explicit water(zml::const_node_ptr node);

	zml::node_ptr write() const;

	// One level cycle: surface segments on an area's first cycle, distortions, waves.
	void process(const level& lvl);
	void begin_drawing() const;
	void end_drawing() const;
	// Draws every area whatever the rectangle; true when there is an area.
	bool draw(int x, int y, int w, int h) const;

	// Whether the midpoint of r lies in an area; the first such area fills the
	// outputs that are not null.
	bool is_underwater(const rect& r, rect* water_bounds = nullptr, variant* water_object = nullptr) const;
	// Adds the current formulas' values at e to the velocities that are not null
	// (hundredths of a pixel per cycle).
	void get_current(const entity& e, int* velocity_x, int* velocity_y) const;

	// A wave in the first area holding p, bounded by the surface segment under it.
	void add_wave(const point& p, double xvelocity, double height, double length, double delta_height,
	              double delta_length);
	void add_area(const rect& r, const unsigned char color[4], const variant& obj);
	// Removes every area whose rectangle equals r.
	void delete_area(const rect& r);
	// Every area cut to the part the level holds (level::held_to_level).
	void hold_areas(const level& lvl);

	// The pauses of drawing an area and of a wave that finds no water give a
	// player's machine its expected pace; tests switch them off. On by default.
	static void set_pauses_enabled(bool value);

	struct wave {
		double x, xvelocity, height, length, delta_height, delta_length;
		int left_bound, right_bound;
	};

	struct area {
		area(const rect& r, const unsigned char color[4], const variant& obj);
		rect rect_;
		graphics::water_distortion distortion_;
		std::vector<wave> waves_;
		std::vector<std::pair<int, int>> surface_segments_;
		bool surface_segments_init_;
		unsigned char color_[4];
		variant obj_;
	};

	const std::vector<area>& areas() const { return areas_; }
	int zorder() const { return zorder_; }

  private:
	static void init_area_surface_segments(const level& lvl, area& a);
	void draw_area(const area& a) const;

	std::vector<area> areas_;
	int zorder_;
	game_logic::formula_ptr current_x_formula_, current_y_formula_;
};

typedef boost::shared_ptr<water> water_ptr;
