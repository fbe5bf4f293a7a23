// Commands that change an object's facing, animation, standing place, or the level's solidity, and push
// an object out of solid ground.
#include <algorithm>

#include "core/geometry.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;

namespace
{

class facing_command : public custom_object_command_callable
{
  public:
	explicit facing_command(int facing) : facing_(facing) {}
	void execute(level&, custom_object& ob) const override { ob.set_face_right(facing_ > 0); }

  private:
	int facing_;
};

class animation_command : public custom_object_command_callable
{
  public:
	explicit animation_command(const std::string& id) : id_(id) {}
	void execute(level&, custom_object& ob) const override { ob.set_frame(id_); }

  private:
	std::string id_;
};

// The executing object dies; its "die" handler may bring it back.
class die_command : public custom_object_command_callable
{
  public:
	void execute(level&, custom_object& ob) const override { ob.die(); }
};

class move_to_standing_command : public entity_command_callable
{
  public:
	void execute(level& lvl, entity& ob) const override { ob.move_to_standing(lvl); }
};

class set_solid_command : public entity_command_callable
{
  public:
	set_solid_command(const int (&corners)[4], bool solid) : solid_(solid)
	{
		std::copy(corners, corners + 4, corners_);
	}
	// The corners' extent may pass the range of int: the level holds them to its part first.
	void execute(level& lvl, entity&) const override
	{
		lvl.set_solid_area(lvl.held_to_level(corners_[0], corners_[1], corners_[2], corners_[3]), solid_);
	}

  private:
	int corners_[4];
	bool solid_;
};

class resolve_solid_command : public entity_command_callable
{
  public:
	resolve_solid_command(const entity_ptr& object, int xdir, int ydir, int max_cycles)
	    : object_(object), xdir_(xdir), ydir_(ydir), max_cycles_(max_cycles)
	{
	}

	// The budget decides, not the last test: an object that comes free on its
	// last permitted step is still put back.
	void execute(level& lvl, entity&) const override
	{
		entity& e = *object_;
		const int start_x = e.x();
		const int start_y = e.y();
		int n = max_cycles_;
		while (n > 0 && entity_collides(lvl, e, MOVE_NONE)) {
			e.set_pos(e.x() + xdir_, e.y() + ydir_);
			--n;
		}
		if (n == 0) {
			e.set_pos(start_x, start_y);
		}
	}

  private:
	entity_ptr object_;
	int xdir_, ydir_, max_cycles_;
};

} // namespace

variant facing_function::execute(const formula_callable& variables) const
{
	return variant(new facing_command(int_value(eval(args()[0], variables))));
}

variant animation_function::execute(const formula_callable& variables) const
{
	return variant(new animation_command(eval(args()[0], variables).as_string()));
}

variant move_to_standing_function::execute(const formula_callable&) const
{
	return variant(new move_to_standing_command);
}

variant set_solid_function::execute(const formula_callable& variables) const
{
	int corners[4];
	for (int i = 0; i < 4; ++i) {
		corners[i] = int_value(eval(args()[i], variables));
	}
	const bool solid = args().size() > 4 && eval(args()[4], variables).as_bool();
	return variant(new set_solid_command(corners, solid));
}

variant resolve_solid_function::execute(const formula_callable& variables) const
{
	const entity_ptr e = object_functions::entity_or_null(eval(args()[0], variables));
	const int xdir = int_value(eval(args()[1], variables));
	const int ydir = int_value(eval(args()[2], variables));
	const int max_cycles = args().size() > 3 ? int_value(eval(args()[3], variables)) : 100;
	if (!e) {
		return variant();
	}
	return variant(new resolve_solid_command(e, xdir, ydir, max_cycles));
}

variant die_function::execute(const formula_callable&) const
{
	return variant(new die_command);
}
