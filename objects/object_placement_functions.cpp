// Commands that move objects into, out of, between and within levels: add, remove, find, teleport,
// groups and the shift of the whole level.
#include <iostream>

#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::entity_or_null;
using object_functions::eval;
using object_functions::int_value;

namespace
{

// Placement is tried when the command runs, not when the formula is evaluated. If it fails, the
// object hears of it first, then the caller, and the level gains no entry.
class add_object_command : public entity_command_callable
{
  public:
	explicit add_object_command(const entity_ptr& obj) : obj_(obj) {}

	// An object already in the level keeps its one entry.
	void execute(level& lvl, entity& caller) const override
	{
		if (lvl.has_character(obj_)) {
			return;
		}
		if (place_entity_in_level(lvl, *obj_)) {
			lvl.add_character(obj_);
			return;
		}
		// Reached only when placement failed: this test is run for its collision record, which
		// names what stood in the way for the handlers below.
		collision_info collision;
		entity_collides(level::current(), *obj_, MOVE_NONE, &collision);
		// One argument object serves both events and is held here until both handlers have
		// returned. The object's handler sees only collide_with; "object" is added afterwards for
		// the caller.
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
		arg->add("collide_with", variant(collision.collide_with.get()));
		obj_->handle_event(OBJECT_EVENT_ADD_OBJECT_FAIL, arg.get());
		// The object's own handler may have destroyed it, in which case the caller is not told.
		if (!obj_->destroyed()) {
			arg->add("object", variant(obj_.get()));
			caller.handle_event(OBJECT_EVENT_ADD_OBJECT_FAIL, arg.get());
		}
	}

  private:
	// The reference keeps a newly made object alive between the evaluation of the formula and the
	// execution of the command.
	entity_ptr obj_;
};

class remove_object_command : public entity_command_callable
{
  public:
	explicit remove_object_command(const entity_ptr& obj) : obj_(obj) {}
	void execute(level& lvl, entity&) const override { lvl.remove_character(obj_); }

  private:
	entity_ptr obj_;
};

// The runner takes the forced portal at its next check; a later teleport or
// load_game in the same cycle replaces it.
class teleport_command : public entity_command_callable
{
  public:
	teleport_command(const std::string& level_name, const std::string& label, const std::string& transition)
	    : level_(level_name), label_(label), transition_(transition)
	{
	}
	void execute(level& lvl, entity&) const override
	{
		// No place in the level leads to this portal, so its area is empty. The point (0, 0) is a
		// filler, as the arrival is marked as the destination's starting position.
		level::portal p;
		p.area = rect(0, 0, 0, 0);
		p.level_dest = level_;
		p.dest_label = label_;
		p.dest = point(0, 0);
		p.dest_starting_pos = true;
		p.automatic = true;
		p.transition = transition_;
		lvl.force_enter_portal(p);
	}

  private:
	std::string level_;
	std::string label_;
	std::string transition_;
};

// A negative group asks for a group of the object's own, unless it has one.
class set_group_command : public entity_command_callable
{
  public:
	explicit set_group_command(int group) : group_(group) {}
	void execute(level& lvl, entity& ob) const override
	{
		int group = group_;
		if (group < 0) {
			// An object already in a group keeps it, so repeating the call does not add a new
			// group each time.
			if (ob.group() >= 0) {
				return;
			}
			group = lvl.add_group();
		}
		// Valid groups run from 0 to size - 1: in a level with 3 groups, 2 is accepted, while 3 is
		// reported and the object's group stays as it was.
		if (group >= static_cast<int>(lvl.groups().size())) {
			std::cerr << "set_group: the level has no group " << group << "\n";
			return;
		}
		lvl.set_character_group(entity_ptr(&ob), group);
	}

  private:
	int group_;
};

class shift_level_position_command : public entity_command_callable
{
  public:
	shift_level_position_command(int x_offset, int y_offset) : x_offset_(x_offset), y_offset_(y_offset) {}
	void execute(level& lvl, entity&) const override { lvl.adjust_level_offset(x_offset_, y_offset_); }

  private:
	int x_offset_, y_offset_;
};

} // namespace

variant add_object_function::execute(const formula_callable& variables) const
{
	// A value that holds no entity gives null instead of a command, so nothing is executed and no
	// error is raised.
	const entity_ptr obj = entity_or_null(eval(args()[0], variables));
	return obj ? variant(new add_object_command(obj)) : variant();
}

variant remove_object_function::execute(const formula_callable& variables) const
{
	const entity_ptr obj = entity_or_null(eval(args()[0], variables));
	return obj ? variant(new remove_object_command(obj)) : variant();
}

variant get_object_function::execute(const formula_callable& variables) const
{
	const variant lvl_value = eval(args()[0], variables);
	// The kind is tested before the cast, so null, numbers and objects that are no level all end
	// as a null pointer. The label is then not evaluated.
	const level* lvl =
	    lvl_value.is_callable() ? dynamic_cast<const level*>(lvl_value.as_callable()) : nullptr;
	if (!lvl) {
		return variant();
	}
	const std::string label = eval(args()[1], variables).as_string();
	return variant(lvl->get_entity_by_label(label).get());
}

// The label and transition are evaluated before the level name.
variant teleport_function::execute(const formula_callable& variables) const
{
	const std::string label = args().size() > 1 ? eval(args()[1], variables).as_string() : std::string();
	const std::string transition = args().size() > 2 ? eval(args()[2], variables).as_string() : std::string();
	const variant dest = eval(args()[0], variables);
	// A null destination becomes an empty level name, while the label and transition become empty
	// only when their arguments are left out.
	const std::string level_name = dest.is_null() ? std::string() : dest.as_string();
	return variant(new teleport_command(level_name, label, transition));
}

variant set_group_function::execute(const formula_callable& variables) const
{
	// Without an argument the group is -1, which takes the command's path for a group of the
	// object's own.
	const int group = args().empty() ? -1 : int_value(eval(args()[0], variables));
	return variant(new set_group_command(group));
}

variant cosmic_shift_function::execute(const formula_callable& variables) const
{
	// The offsets are fixed here, x before y; the level moves only when the command is executed.
	const int x = int_value(eval(args()[0], variables));
	const int y = int_value(eval(args()[1], variables));
	return variant(new shift_level_position_command(x, y));
}
