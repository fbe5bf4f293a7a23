// The rows whose effects need parts of the game that are not in place yet (the full level with its
// groups, water and effects, the main loop's saving, speech dialogs, the statistics and user-function
// evaluation): each is callable with its argument count checked, and gives null until it is built.
#include "objects/object_functions_internal.hpp"

#define OBJECT_FUNCTION_NOT_YET_BUILT(fn)                                                                    \
	variant fn##_function::execute(const game_logic::formula_callable&) const                                \
	{                                                                                                        \
		return variant();                                                                                    \
	}

OBJECT_FUNCTION_NOT_YET_BUILT(checkpoint_game)
OBJECT_FUNCTION_NOT_YET_BUILT(save_game)
OBJECT_FUNCTION_NOT_YET_BUILT(load_game)
OBJECT_FUNCTION_NOT_YET_BUILT(can_load_game)
OBJECT_FUNCTION_NOT_YET_BUILT(solid)
OBJECT_FUNCTION_NOT_YET_BUILT(standable)
OBJECT_FUNCTION_NOT_YET_BUILT(transient_speech_dialog)
OBJECT_FUNCTION_NOT_YET_BUILT(begin_skip_dialog_sequence)
OBJECT_FUNCTION_NOT_YET_BUILT(end_skip_dialog_sequence)
OBJECT_FUNCTION_NOT_YET_BUILT(speech_dialog)
OBJECT_FUNCTION_NOT_YET_BUILT(paused_speech_dialog)
OBJECT_FUNCTION_NOT_YET_BUILT(eval)
OBJECT_FUNCTION_NOT_YET_BUILT(get_document)
