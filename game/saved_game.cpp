// The saved game: the running level written to the save file, for the save hot key and for scripts.
#include "game/saved_game.hpp"

#include <iostream>
#include <string>

#include "core/filesystem.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "level/level.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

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
