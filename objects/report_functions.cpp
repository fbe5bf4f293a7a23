// The script function that writes a play-statistics record: a key and a value at an object's midpoint,
// queued for the level's statistics file.
#include <boost/make_shared.hpp>

#include "game/stats.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::entity_value;
using object_functions::eval;
using object_functions::level_value;

variant report__function::execute(const formula_callable& variables) const
{
	const variant lvl_value = eval(args()[0], variables);
	const level& lvl = level_value(lvl_value);
	const entity_ptr obj = entity_value(eval(args()[1], variables));
	const std::string key = eval(args()[2], variables).as_string();
	const std::string value = eval(args()[3], variables).as_string();
	stats::add_record(lvl.id(), boost::make_shared<stats::custom_record>(key, value, obj->midpoint()));
	return variant(1);
}
