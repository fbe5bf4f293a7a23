// The saved game: the running level written to the save file, for the save hot key and for scripts.
#pragma once

#include <string>

class level;

// Writes the level as it is now, with the music playing at the moment in
// place of the level's own, to the save file (preferences::save_file_path).
// The text goes to a temporary file renamed over the old save, so a failed
// write leaves the old save whole; it then prints "COULD NOT SAVE GAME TO "
// and the path on standard error and gives false, the system's reason in why
// where given ("No space left on device").
bool write_saved_game(level& lvl, std::string* why = nullptr);

// True while the level's local player has no hit points left (dying or
// dead): no save point and no saved game is taken of it then.
bool player_is_down(const level& lvl);

// Why the level may not be saved now, as the sign that tells the player so
// (unsaved_while_down_sign, unsaved_here_sign, or nothing_saved_here_sign
// while there is no saved game to keep); null when it may. A level
// that is no place to go on from (level::saveable), or that has no player of
// its own to go on with, keeps the saved game as it is: saving the title (or
// a level reached by Ctrl+W without a hedgehog) over it would lose the
// player's game.
const char* unsaved_sign(const level& lvl);

// The same for the save hot key, which also waits for the player to stand (or
// swim): a save taken in mid-air over a pit would begin every life falling
// into it (unsaved_in_the_air_sign). A script's save is the script's to place.
const char* unsaved_by_key_sign(const level& lvl);

// The local player's save point taken (entity::save_game) in the level, which
// becomes the level a death comes back to; nothing without a local player.
void make_save_point(level& lvl);

// The saved game written (write_saved_game), and then the save point made
// (make_save_point): the last save, a stone's or the save key's, is where a
// death comes back to. A failure is told on screen, in the scene's title
// (save_failed_sign, and under it the reason), and makes no save point (a
// script's save makes it all the same); success is told (saved_game_sign)
// when tell_success is set. A script tells its own success as it likes.
bool write_saved_game_and_tell(level& lvl, bool tell_success);

// The save hot key (Ctrl+S), in play and during a conversation: prints
// "SAVING..." on standard error and writes the saved game, then tells the
// player on screen, in the scene's title, that the game was saved
// (saved_game_sign), or why not (unsaved_by_key_sign, save_failed_sign),
// and, on standard error, the level, its cycle and where the player is. True
// when the file was written.
bool save_game_for_player(level& lvl);

// Why the saved game of that name ("save.cfg", "autosave.cfg") cannot be
// played, beginning with its file and line ("userdata/save.cfg line 91:
// ..."): a file that does not parse, or an object of a type the game does
// not have. Empty when it can be played, and when there is no such file.
std::string saved_game_problem(const std::string& name);

// What the player is told of such a problem: that the saved game cannot be
// read, why in a player's words, and where ("The saved game cannot be read:
// line 91 of userdata/save.cfg is damaged.").
std::string saved_game_problem_for_player(const std::string& name, const std::string& problem);

// The problem told on standard error ("COULD NOT LOAD SAVED GAME save.cfg: "
// and the problem) and on screen, among the shown messages, in a player's
// words (saved_game_problem_for_player) broken into lines shown whole; a
// problem whose lines are the newest messages already is not told again.
void tell_saved_game_problem(const std::string& name, const std::string& problem);

extern const char* const saved_game_sign;
extern const char* const unsaved_while_down_sign;
extern const char* const unsaved_in_the_air_sign;
extern const char* const unsaved_here_sign;
extern const char* const nothing_saved_here_sign;
extern const char* const save_failed_sign;
