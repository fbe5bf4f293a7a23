// The particle systems objects carry and the factories their types read: the bases every kind derives from.
#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class entity;

// One running effect of one object, kept by the object under a key; the
// object advances it every cycle it is processed and draws it whenever it is
// drawn. Formulas reach its parameters through the callable interface.
class particle_system : public game_logic::formula_callable
{
  public:
	particle_system() : game_logic::formula_callable(true) {}

	// Asked by the owner right after every process: an ended system is dropped.
	virtual bool is_destroyed() const { return false; }
	// Whether the owner names the system when it is written.
	virtual bool should_save() const { return true; }
	// One cycle, with the owner's position and facing of this cycle.
	virtual void process(const entity& e) = 0;
	// area: the visible part of the level in whole pixels.
	virtual void draw(const rect& area, const entity& e) const = 0;
};

typedef boost::intrusive_ptr<particle_system> particle_system_ptr;

class particle_system_factory;
typedef boost::shared_ptr<const particle_system_factory> const_particle_system_factory_ptr;

// The settings of one "particle_system" child of an object type, read once and
// shared by every system made from them. Systems keep their factory alive, so a
// factory is always held by a shared pointer (create_factory makes it so).
class particle_system_factory : public boost::enable_shared_from_this<particle_system_factory>
{
  public:
	typedef boost::function<const_particle_system_factory_ptr(zml::const_node_ptr)> maker;

	// The factory of the kind "type" names: "simple", "weather", "water" or
	// "point"; any other text stops the program. The kinds live with the level
	// effects (level/particle_system.cpp).
	static const_particle_system_factory_ptr create_factory(const zml::const_node_ptr& node);
	// Puts a maker in front of the kinds, so that tests can see and fail the
	// reading of a type's factories; an empty one restores the kinds. Answers
	// the maker it replaces.
	static maker set_maker(const maker& m);

	virtual ~particle_system_factory() {}
	// A new system for the object, referenced once by the result.
	virtual particle_system_ptr create(const entity& e) const = 0;

  protected:
	// This factory as a pointer to its own kind, for a new system to keep.
	template <typename Factory> boost::shared_ptr<const Factory> self() const
	{
		return boost::static_pointer_cast<const Factory>(shared_from_this());
	}

	// The maker set_maker installed, empty when the kinds answer.
	static maker installed_maker();
};
