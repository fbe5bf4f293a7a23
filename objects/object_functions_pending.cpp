// The rows whose effects need parts of the game that are not in place yet (the full level with its
// groups, water and effects, the main loop's saving, speech dialogs, the statistics and user-function
// evaluation): each is callable with its argument count checked, and gives null until it is built.
#include "objects/object_functions_internal.hpp"

#define OBJECT_FUNCTION_NOT_YET_BUILT(fn)                                                                    \
	variant fn##_function::execute(const game_logic::formula_callable&) const                                \
	{                                                                                                        \
		return variant();                                                                                    \
	}

OBJECT_FUNCTION_NOT_YET_BUILT(report_)
OBJECT_FUNCTION_NOT_YET_BUILT(group_size)
OBJECT_FUNCTION_NOT_YET_BUILT(debug_console)
OBJECT_FUNCTION_NOT_YET_BUILT(collides)
OBJECT_FUNCTION_NOT_YET_BUILT(collides_with_level)
