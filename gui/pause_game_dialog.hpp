// The pause menu's results and the exception that ends a game from inside a dialog. Until the in-game
// menus are built the menu answers "resume" at once.
#pragma once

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

// Runs the modal pause menu.
PAUSE_GAME_RESULT show_pause_game_dialog();
