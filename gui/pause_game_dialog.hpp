// The pause menu Escape opens during play (volumes, controls, resume, title screen, exit), its results,
// and the exception that ends a game from inside a dialog.
#pragma once

#include "gui/dialog.hpp"

enum PAUSE_GAME_RESULT {
	PAUSE_GAME_CONTINUE = 0,
	PAUSE_GAME_QUIT = 2,
	PAUSE_GAME_GO_TO_TITLESCREEN = 3,
};

// Thrown out of a running dialog (closing the window during a speech dialog);
// the level runner acts on it like a pause-menu result.
struct interrupt_game_exception {
	explicit interrupt_game_exception(PAUSE_GAME_RESULT r = PAUSE_GAME_QUIT) : result(r) {}
	PAUSE_GAME_RESULT result;
};

// Runs the modal pause menu over the frozen scene. Escape and Return resume
// (Return is "Resume", the button drawn as the default); "Exit Game" and a
// request to close the window give PAUSE_GAME_QUIT.
PAUSE_GAME_RESULT show_pause_game_dialog();

// Stores the value and closes the dialog: the buttons' actions.
void set_pause_game_result(gui::dialog* d, PAUSE_GAME_RESULT* result, PAUSE_GAME_RESULT value);

// The menu, laid out for the current view size, its buttons writing *result.
gui::dialog_ptr build_pause_game_dialog(PAUSE_GAME_RESULT* result);
