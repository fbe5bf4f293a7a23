// Questions about the level and its objects that scripts ask while a formula is evaluated: how many active
// objects a group has, whether two named collision areas touch, whether an object's pixels meet the level's
// solidity. Each answers at once with a plain value and changes nothing.
#include "objects/collision_utils.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::entity_value;
using object_functions::eval;
using object_functions::int_value;
using object_functions::level_value;

variant group_size_function::execute(const formula_callable& variables) const
{
	const variant lvl_value = eval(args()[0], variables);
	const level& lvl = level_value(lvl_value);
	const int group = int_value(eval(args()[1], variables));
	return variant(lvl.group_size(group));
}

variant collides_function::execute(const formula_callable& variables) const
{
	const entity_ptr a = entity_value(eval(args()[0], variables));
	const std::string area_a = eval(args()[1], variables).as_string();
	const entity_ptr b = entity_value(eval(args()[2], variables));
	const std::string area_b = eval(args()[3], variables).as_string();
	return variant(entity_user_collision_specific_areas(*a, area_a, *b, area_b) ? 1 : 0);
}

// The level is asked for before the argument, so a call with no level playing
// stops there whatever the argument is.
variant collides_with_level_function::execute(const formula_callable& variables) const
{
	const level& lvl = level::current();
	const entity_ptr obj = entity_value(eval(args()[0], variables));
	return variant(non_solid_entity_collides_with_level(lvl, *obj) ? 1 : 0);
}
