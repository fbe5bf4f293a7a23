// The narrow interface of a current (its classes belong to the level effects): something an object
// emits that pushes other objects about.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class current_generator;
typedef boost::intrusive_ptr<current_generator> current_generator_ptr;
typedef boost::intrusive_ptr<const current_generator> const_current_generator_ptr;

// Emitted by an object (held by the object through current_generator_ptr);
// the level asks it, for every object it acts on, how it changes that
// object's velocity.
class current_generator : public game_logic::formula_callable
{
  public:
	// A new generator from a "current_generator" node (not null): "type" "rect"
	// or "radial"; any other or no type gives null.
	static current_generator_ptr create(const zml::const_node_ptr& node);

	// Changes the target's velocity (hundredths of a pixel per cycle, in place)
	// by the current's effect at the target's position.
	virtual void generate(int center_x, int center_y, int target_x, int target_y, int target_mass,
	                      int* velocity_x, int* velocity_y) = 0;
	// The generator as a "current_generator" node; null for a kind without one.
	virtual zml::node_ptr write() const;
};
