// The narrow interface of a light source carried by an object (its class belongs to the level effects).
#pragma once

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class custom_object;
class light;
typedef boost::intrusive_ptr<light> light_ptr;

// Held by its object in the object's list of lights; follows the object.
class light : public game_logic::formula_callable
{
  public:
	// Moves the light to where its object now is.
	virtual void process() = 0;
	// The light as a "light" element.
	virtual zml::node_ptr write() const = 0;

	// The light a "light" element of a saved object describes, or null for a
	// kind of light not known. Until the level effects install their maker,
	// every element gives null.
	static light_ptr create_light(const custom_object& obj, const zml::const_node_ptr& node);
	typedef boost::function<light_ptr(const custom_object&, const zml::const_node_ptr&)> factory;
	static void set_factory(const factory& f);
};
