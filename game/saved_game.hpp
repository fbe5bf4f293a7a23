// The saved game: the running level written to the save file, for the save hot key and for scripts.
#pragma once

class level;

// Writes the level as it is now, with the music playing at the moment in
// place of the level's own, to the save file (preferences::save_file_path).
// The text goes to a temporary file renamed over the old save, so a failed
// write leaves the old save whole; it then prints "COULD NOT SAVE GAME TO "
// and the path on standard error and gives false.
bool write_saved_game(level& lvl);
