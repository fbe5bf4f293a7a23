// The narrow interface of a light source carried by an object (its classes belong to the level effects).
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class entity;
class light;
typedef boost::intrusive_ptr<light> light_ptr;

// Held by its object in the object's list of lights; follows the object.
class light : public game_logic::formula_callable
{
  public:
	// A new light owned by the object from a "light" node (not null): "type"
	// "circle" gives a circle light; any other or no type gives null. The
	// kinds live with the level effects (level/circle_light.cpp).
	static light_ptr create_light(const entity& owner, const zml::const_node_ptr& node);
	// Called as an object goes away: the lights it owns stop following it and
	// keep their last position. Lights never hold their owner.
	static void owner_destroyed(const entity& owner);

	// Moves the light to where its object now is.
	virtual void process() = 0;
	// The light as a "light" element.
	virtual zml::node_ptr write() const = 0;

	// Whether the light can touch the screen area.
	virtual bool on_screen(const rect& screen_area) const
	{
		(void)screen_area;
		return true;
	}
	// Draws the light in level coordinates under the caller's transformation and
	// blend function, in the colour's red, green and blue; a kind without a
	// shape draws nothing.
	virtual void draw(const rect& screen_area, const unsigned char color[4]) const
	{
		(void)screen_area, (void)color;
	}
};
