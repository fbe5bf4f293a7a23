// Making objects from a type id: spawn commands that put a child into the level and tell both objects,
// and the object value that belongs to no level until it is added.
#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/object_functions_internal.hpp"
#include "objects/playable_custom_object.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;

namespace
{

// Centres the object's current frame, at its scale, on (x, y); halves are
// truncated toward zero.
void centre_on(custom_object& o, int x, int y)
{
	const frame& f = o.current_frame();
	o.set_pos(x - (f.width() * f.scale()) / 2, y - (f.height() * f.scale()) / 2);
	o.recalculate_rects();
}

// Where a new object of the type is made, held to where objects may stand.
int held_position(const std::string& type, int v, const char* key)
{
	return custom_object::held_setting(type, v, -entity::max_position, entity::max_position, key,
	                                   entity::positions);
}

class spawn_command : public entity_command_callable
{
  public:
	spawn_command(const std::string& type, int x, int y, const variant& commands, bool face_right,
	              bool is_player)
	    : type_(type), x_(x), y_(y), commands_(commands), face_right_(face_right), is_player_(is_player)
	{
	}

	void execute(level& lvl, entity& spawner) const override
	{
		custom_object_ptr child(new custom_object(type_, x_, y_, face_right_));
		if (is_player_) {
			child.reset(new playable_custom_object(*child));
		}
		centre_on(*child, child->x(), child->y());
		if (!place_entity_in_level_with_large_displacement(lvl, *child)) {
			return;
		}
		lvl.add_character(child);
		child->execute_command(commands_);
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
		arg->add("spawner", variant(&spawner));
		arg->add("child", variant(child.get()));
		spawner.handle_event(OBJECT_EVENT_CHILD_SPAWNED, arg.get());
		child->handle_event(OBJECT_EVENT_SPAWNED, arg.get());
		if (entity_collides(lvl, *child, MOVE_NONE)) {
			lvl.remove_character(child);
		}
	}

  private:
	std::string type_;
	int x_, y_;
	variant commands_;
	bool face_right_;
	bool is_player_;
};

variant make_spawn(const game_logic::function_expression::args_list& args, const formula_callable& variables,
                   bool is_player)
{
	const std::string type = eval(args[0], variables).as_string();
	const int x = held_position(type, int_value(eval(args[1], variables)), "x");
	const int y = held_position(type, int_value(eval(args[2], variables)), "y");
	const bool face_right = int_value(eval(args[3], variables)) > 0;
	const variant commands = args.size() > 4 ? eval(args[4], variables) : variant();
	return variant(new spawn_command(type, x, y, commands, face_right, is_player));
}

} // namespace

variant spawn_function::execute(const formula_callable& variables) const
{
	return make_spawn(args(), variables, false);
}

variant spawn_player_function::execute(const formula_callable& variables) const
{
	return make_spawn(args(), variables, true);
}

// Missing position and facing arguments (two or three given) take the values
// of the one-argument form: (0, 0), facing right.
variant object_function::execute(const formula_callable& variables) const
{
	game_logic::check_non_static();
	const std::string type = eval(args()[0], variables).as_string();
	int x = 0, y = 0;
	bool face_right = true;
	if (args().size() > 1) {
		x = held_position(type, int_value(eval(args()[1], variables)), "x");
	}
	if (args().size() > 2) {
		y = held_position(type, int_value(eval(args()[2], variables)), "y");
	}
	if (args().size() > 3) {
		face_right = int_value(eval(args()[3], variables)) > 0;
	}
	custom_object_ptr o(new custom_object(type, x, y, face_right));
	centre_on(*o, o->x(), o->y());
	if (args().size() > 4) {
		const variant properties = eval(args()[4], variables);
		const variant keys = properties.get_keys();
		for (std::size_t i = 0; i < keys.num_elements(); ++i) {
			o->set_value(keys[i].as_string(), properties[keys[i]]);
		}
	}
	return variant(o.get());
}
