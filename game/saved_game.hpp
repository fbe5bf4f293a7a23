// The saved game: the running level written to the save file, for the save hot key and for scripts.
#pragma once

class level;

// Writes the level as it is now, with the music playing at the moment in
// place of the level's own, to the save file (preferences::save_file_path).
// The text goes to a temporary file renamed over the old save, so a failed
// write leaves the old save whole; it then prints "COULD NOT SAVE GAME TO "
// and the path on standard error and gives false.
bool write_saved_game(level& lvl);

// True while the level's local player has no hit points left (dying or
// dead): no save point and no saved game is taken of it then.
bool player_is_down(const level& lvl);

// The save hot key (Ctrl+S), in play and during a conversation: prints
// "SAVING..." on standard error and writes the saved game, then tells the
// player on screen, in the scene's title, that the game was saved
// (saved_game_sign), or why not (unsaved_while_down_sign,
// save_failed_sign). True when the file was written.
bool save_game_for_player(level& lvl);

extern const char* const saved_game_sign;
extern const char* const unsaved_while_down_sign;
extern const char* const save_failed_sign;
