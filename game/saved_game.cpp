// The saved game: the running level written to the save file, for the save hot key and for scripts.
#include "game/saved_game.hpp"

#include <iostream>
#include <sstream>
#include <string>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/sound.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

const char* const saved_game_sign = "Game saved";
const char* const unsaved_while_down_sign = "No saving while down";
const char* const unsaved_in_the_air_sign = "No saving in mid-air";
const char* const unsaved_here_sign = "Nothing is saved here: the saved game is kept";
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

const char* unsaved_sign(const level& lvl)
{
	// A level without a player of its own (one reached by Ctrl+W) is no game
	// to go on with either: a save of it would be a black screen.
	const entity_ptr& player = lvl.player();
	if (!lvl.saveable() || !player || !player->is_human()) {
		return unsaved_here_sign;
	}
	// A save of a player without hit points could only be loaded into another death.
	if (player_is_down(lvl)) {
		return unsaved_while_down_sign;
	}
	return nullptr;
}

bool write_saved_game_and_tell(level& lvl, bool tell_success)
{
	const bool written = write_saved_game(lvl);
	if (!written) {
		set_scene_title(save_failed_sign, sign_frames);
	} else if (tell_success) {
		set_scene_title(saved_game_sign, sign_frames);
	}
	return written;
}

const char* unsaved_by_key_sign(const level& lvl)
{
	if (const char* sign = unsaved_sign(lvl)) {
		return sign;
	}
	// Over a pit the save would begin every life falling into it. A player
	// without feet stands on nothing, and is never in mid-air either.
	const custom_object* player = dynamic_cast<const custom_object*>(lvl.player().get());
	if (player && player->has_feet() && !player->is_standing(lvl) &&
	    !lvl.is_underwater(player->solid_rect())) {
		return unsaved_in_the_air_sign;
	}
	return nullptr;
}

bool save_game_for_player(level& lvl)
{
	std::cerr << "SAVING...\n";
	if (const char* sign = unsaved_by_key_sign(lvl)) {
		// The level, its cycle and the player, for whoever reads the log: the file does not tell them now.
		std::ostringstream line;
		line << "NOT SAVED: " << lvl.id() << ", cycle " << lvl.cycle();
		if (const entity_ptr& player = lvl.player()) {
			line << ", the player at " << player->x() << "," << player->y() << " with " << player->hitpoints()
			     << " hit points";
		}
		std::cerr << line.str() << ": " << sign << "\n";
		set_scene_title(sign, sign_frames);
		return false;
	}
	return write_saved_game_and_tell(lvl, true);
}

namespace
{

// The first object, depth first, whose type the game has no file for (or
// whose sub-object its type lacks): where its "type" was read and what it
// names. The level would end the program on it while building its objects.
std::string unknown_object_type(const zml::const_node_ptr& node, const std::string& path)
{
	for (auto it = node->begin_children(); it != node->end_children(); ++it) {
		const zml::const_node_ptr& child = *it;
		if (child->name() == "character" && !child->get_child("type")) {
			const zml::value& type = child->attr("type");
			const std::string& id = type.str();
			const std::string base = id.substr(0, id.find('.'));
			if (!custom_object_type::get_object_path(base + ".cfg") ||
			    (base != id && !custom_object_type::get(id))) {
				return zml::value_place(type, path) + ": unknown object type '" + message_quote(id) + "'";
			}
		}
		if (child->name() != "type") {
			const std::string found = unknown_object_type(child, path);
			if (!found.empty()) {
				return found;
			}
		}
	}
	return std::string();
}

} // namespace

std::string saved_game_problem(const std::string& name)
{
	const std::string path =
	    name == "autosave.cfg" ? preferences::auto_save_file_path() : preferences::save_file_path();
	if (!file_exists(path)) {
		return std::string();
	}
	zml::const_node_ptr doc;
	try {
		doc = load_level_zml(name);
	} catch (const zml::parse_error& e) {
		// The parser's words for an empty file name it twice, too long a line to be shown whole.
		if (read_file(path).find_first_not_of(" \t\r\n") == std::string::npos) {
			return path + ": the file is empty";
		}
		// The report's first line names the file and line; the rest points at the text.
		return e.message.substr(0, e.message.find('\n'));
	}
	const std::string unknown = unknown_object_type(doc, path);
	if (!unknown.empty()) {
		return unknown;
	}
	// Going on from a level without a player would show nothing to play
	// (older runs saved the levels Ctrl+W reached).
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		const std::string& human = (*it)->attr("is_human").str();
		if ((*it)->name() == "character" && (human == "yes" || human == "true")) {
			return std::string();
		}
	}
	return zml::value_place(doc->attr("id"), path) + ": the saved level has no player to go on with";
}

void tell_saved_game_problem(const std::string& name, const std::string& problem)
{
	const std::string shown = "The saved game cannot be read: " + problem;
	const std::vector<std::string>& told = scene_overlays::debug_message_texts();
	if (!told.empty() && told.back() == scene_overlays::debug_message_text(shown)) {
		return;
	}
	std::cerr << "COULD NOT LOAD SAVED GAME " << name << ": " << problem << "\n";
	add_shown_message(shown);
}
