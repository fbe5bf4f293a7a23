// The narrow interface of the particle systems objects own (their kinds belong to the level effects).
#pragma once

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class entity;

// One running system, kept by its object under a key.
class particle_system : public game_logic::formula_callable
{
  public:
	virtual void process(const entity& owner) = 0;
	// True when the system has ended and may be removed.
	virtual bool is_destroyed() const { return false; }
	// Draws the particles inside the visible area (level pixels).
	virtual void draw(const rect& area, const entity& owner) const = 0;
	// Whether the system is written with its object.
	virtual bool should_save() const { return true; }
};

typedef boost::intrusive_ptr<particle_system> particle_system_ptr;

class particle_system_factory;
typedef boost::shared_ptr<const particle_system_factory> const_particle_system_factory_ptr;

// The maker of one kind of system, read from a "particle_system" element.
class particle_system_factory
{
  public:
	typedef boost::function<const_particle_system_factory_ptr(zml::const_node_ptr)> maker;

	virtual ~particle_system_factory() {}
	virtual particle_system_ptr create(const entity& owner) const = 0;

	// By the element's "type". Until the kinds exist an installed maker
	// answers; without one every element is a fatal data error naming its type.
	static const_particle_system_factory_ptr create_factory(zml::const_node_ptr node);
	// Replaces the maker (an empty one restores the default); answers the old one.
	static maker set_maker(const maker& m);
};
