// The narrow interface of a light source carried by an object (its class belongs to the level effects).
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

// Held by its object in the object's list of lights; follows the object.
class light : public game_logic::formula_callable
{
  public:
	// Moves the light to where its object now is.
	virtual void process() = 0;
	// The light as a "light" element.
	virtual zml::node_ptr write() const = 0;
};

typedef boost::intrusive_ptr<light> light_ptr;
