// A level's water areas. Until the water itself is built this keeps the level file's "water" node and
// writes it back unchanged; it has no areas, so nothing is under water and nothing is drawn.
#pragma once

#include "core/geometry.hpp"
#include "core/variant.hpp"
#include "zml/zml_fwd.hpp"

class entity;
class level;

class water
{
  public:
	// No areas.
	water();
	explicit water(const zml::const_node_ptr& node);

	zml::node_ptr write() const;

	void process(level& lvl);
	void begin_drawing();
	void draw(int x, int y, int w, int h) const;

	// Whether the rectangle's midpoint lies in an area (never, without areas).
	bool is_underwater(const rect& r, rect* area = nullptr, variant* obj = nullptr) const;
	// Adds the current of the area the object is in to the velocity.
	void get_current(const entity& e, int* velocity_x, int* velocity_y) const;

  private:
	zml::const_node_ptr node_;
};
