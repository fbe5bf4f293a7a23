// The saved game: the running level written to the save file, for the save hot key and for scripts.
#include "game/saved_game.hpp"

#include <iostream>
#include <string>

#include "core/filesystem.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/sound.hpp"
#include "level/level.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

const char* const saved_game_sign = "Game saved";
const char* const unsaved_while_down_sign = "No saving while down";
const char* const save_failed_sign = "The game could not be saved";

namespace
{
// Long enough to read, short of the level title's 150 frames.
const int sign_frames = 100;
} // namespace

bool write_saved_game(level& lvl)
{
	const zml::node_ptr copy = zml::deep_copy(lvl.write());
	const std::string music = sound::current_music();
	if (!music.empty()) {
		copy->set_attr("music", music);
	}
	std::string text;
	zml::write(copy, text);
	const std::string path = preferences::save_file_path();
	if (!write_file(path, text)) {
		std::cerr << "COULD NOT SAVE GAME TO " << path << "\n";
		return false;
	}
	return true;
}

bool player_is_down(const level& lvl)
{
	const entity_ptr& player = lvl.player();
	return player && player->is_human() && player->hitpoints() <= 0;
}

bool save_game_for_player(level& lvl)
{
	std::cerr << "SAVING...\n";
	if (player_is_down(lvl)) {
		// A save of a player without hit points could only be loaded into another death.
		set_scene_title(unsaved_while_down_sign, sign_frames);
		return false;
	}
	const bool written = write_saved_game(lvl);
	set_scene_title(written ? saved_game_sign : save_failed_sign, sign_frames);
	return written;
}
