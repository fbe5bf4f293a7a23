// The pause menu, answering "resume" until the in-game menus exist.
#include "gui/pause_game_dialog.hpp"

PAUSE_GAME_RESULT show_pause_game_dialog()
{
	return PAUSE_GAME_CONTINUE;
}
