// Questions about the level's solidity that formulas answer at once: whether a rectangle holds solid or
// standable pixels, optionally outlined on screen for debugging.
#include "core/geometry.hpp"
#include "game/scene_overlays.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;
using object_functions::int_value;
using object_functions::level_value;

namespace
{

// (level, x, y [, w [, h]]) in level pixels, w and h 1 when left out; each
// argument is converted before the next is evaluated. The level is held by
// the caller's value only while the query runs.
struct area_query {
	variant level_holder;
	const level* lvl;
	rect area;
};

area_query read_area(const game_logic::function_expression::args_list& args,
                     const formula_callable& variables)
{
	area_query q;
	q.level_holder = eval(args[0], variables);
	q.lvl = &level_value(q.level_holder);
	const int x = int_value(eval(args[1], variables));
	const int y = int_value(eval(args[2], variables));
	const int w = args.size() > 3 ? int_value(eval(args[3], variables)) : 1;
	const int h = args.size() > 4 ? int_value(eval(args[4], variables)) : 1;
	q.area = rect(x, y, w, h);
	return q;
}

} // namespace

// Any sixth argument turns the outline on: it is never evaluated, so even a
// 0 there shows the rectangle.
variant solid_function::execute(const formula_callable& variables) const
{
	const area_query q = read_area(args(), variables);
	if (args().size() > 5) {
		add_debug_rect(q.area);
	}
	return variant(q.lvl->solid_in_rect(q.area) ? 1 : 0);
}

variant standable_function::execute(const formula_callable& variables) const
{
	const area_query q = read_area(args(), variables);
	return variant(q.lvl->standable_in_rect(q.area) ? 1 : 0);
}
