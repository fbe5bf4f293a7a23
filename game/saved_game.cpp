// The saved game: the running level written to the save file, for the save hot key and for scripts.
#include "game/saved_game.hpp"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/sound.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/player_info.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

const char* const saved_game_sign = "Game saved";
const char* const unsaved_while_down_sign = "No saving while down";
const char* const unsaved_in_the_air_sign = "No saving in mid-air";
const char* const unsaved_here_sign = "Nothing is saved here: the saved game is kept";
const char* const nothing_saved_here_sign = "Nothing is saved here";
const char* const save_failed_sign = "The game could not be saved";

namespace
{
// Long enough to read, short of the level title's 150 frames.
const int sign_frames = 100;
} // namespace

bool write_saved_game(level& lvl, std::string* why)
{
	game_logic::unstored_value();
	const zml::node_ptr copy = zml::deep_copy(lvl.write());
	const std::string path = preferences::save_file_path();
	// A value too long to write is null in the text: a save that lost it is no game to go on with.
	const std::string unstored = game_logic::unstored_value();
	if (!unstored.empty()) {
		const std::string reason = "the value of '" + message_quote(unstored) + "' writes more than " +
		                           std::to_string(game_logic::max_stored_value_text) + " characters";
		std::cerr << "COULD NOT SAVE GAME TO " << path << ": it would not be read back: " << reason << "\n";
		if (why) {
			*why = "It would not be read back: " + reason;
		}
		return false;
	}
	const std::string music = sound::current_music();
	if (!music.empty()) {
		copy->set_attr("music", music);
	}
	std::string text;
	zml::write(copy, text);
	// A save the game could not read back would replace the game it can go on with: what a formula
	// made past what the markup may hold (tens of thousands of tags, say) is refused here instead.
	try {
		zml::parse_zml_of_file(path, text);
	} catch (const zml::parse_error& e) {
		const std::string reason = e.message.substr(0, e.message.find('\n'));
		std::cerr << "COULD NOT SAVE GAME TO " << path << ": it would not be read back: " << reason << "\n";
		if (why) {
			// On screen without the file's name and line, which the log has.
			const std::size_t colon = reason.find(": ");
			*why = "It would not be read back: " + reason.substr(colon == std::string::npos ? 0 : colon + 2);
		}
		return false;
	}
	if (!write_file(path, text, why)) {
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
		// Without a saved game there is none to keep.
		return file_exists(preferences::save_file_path()) ? unsaved_here_sign : nothing_saved_here_sign;
	}
	// A save of a player without hit points could only be loaded into another death.
	if (player_is_down(lvl)) {
		return unsaved_while_down_sign;
	}
	return nullptr;
}

void make_save_point(level& lvl)
{
	const entity_ptr& player = lvl.player();
	if (player_info* info = player ? player->is_human() : nullptr) {
		// The level saved, which the player may have come into since it last moved.
		info->set_current_level(lvl.id());
		player->save_game();
	}
}

bool write_saved_game_and_tell(level& lvl, bool tell_success)
{
	std::string why;
	if (!write_saved_game(lvl, &why)) {
		// The file still holds the save before: so does the save point.
		set_scene_title(why.empty() ? std::string(save_failed_sign)
		                            : std::string(save_failed_sign) + "\n" + why,
		                sign_frames);
		return false;
	}
	// The last save, whoever made it, is also where a death comes back to: a
	// save point left older than the file would bring the player back there,
	// and a save stone beside it would write that older place over the file.
	make_save_point(lvl);
	if (tell_success) {
		set_scene_title(saved_game_sign, sign_frames);
	}
	return true;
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
	// (older runs saved the levels Ctrl+W reached); one of two players would wait for the second in
	// a waiting room this game does not have, since every game here is played by one.
	int players = 0;
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		const zml::value& human = (*it)->attr("is_human");
		if ((*it)->name() == "character" && (human.str() == "yes" || human.str() == "true") &&
		    ++players == 2) {
			return zml::value_place(human, path) + ": the saved level holds a second player";
		}
	}
	if (players == 1) {
		return std::string();
	}
	return zml::value_place(doc->attr("id"), path) + ": the saved level has no player to go on with";
}

std::string saved_game_problem_for_player(const std::string& name, const std::string& problem)
{
	const std::string path =
	    name == "autosave.cfg" ? preferences::auto_save_file_path() : preferences::save_file_path();
	std::string where = path;
	std::string what;
	// Bad data met while the save is built is a data error naming its place.
	const std::string data_prefix = QUILLBY_DATA_ERROR_PREFIX;
	const std::size_t start =
	    problem.compare(0, data_prefix.size(), data_prefix) == 0 ? data_prefix.size() : 0;
	if (problem.compare(start, path.size(), path) == 0) {
		std::string rest = problem.substr(start + path.size());
		const std::string line = " line ";
		const std::size_t digits = rest.find_first_not_of("0123456789", line.size());
		if (rest.compare(0, line.size(), line) == 0 && digits != line.size() && digits != std::string::npos) {
			where = "line " + rest.substr(line.size(), digits - line.size()) + " of " + path;
			rest.erase(0, digits);
		}
		if (rest.compare(0, 2, ": ") == 0) {
			what = rest.substr(2);
		}
	}
	// The markup's own words ("zml document", "element") mean nothing to a player.
	std::string told;
	if (what == "the file is empty") {
		told = path + " is empty";
	} else if (what.compare(0, 20, "unknown object type ") == 0) {
		told = where + " names a thing this game does not have";
	} else if (what == "the saved level has no player to go on with") {
		told = path + " holds no player to go on with";
	} else if (what == "the saved level holds a second player") {
		told = where + " holds a second player, and this game is played by one";
	} else {
		told = where + " is damaged";
	}
	return "The saved game cannot be read: " + told + ".";
}

void tell_saved_game_problem(const std::string& name, const std::string& problem)
{
	// Broken into lines that are each shown whole, the file's name last.
	const std::vector<std::string> lines =
	    scene_overlays::shown_message_lines(saved_game_problem_for_player(name, problem));
	// Two problems may read alike to a player: the log tells them apart.
	static std::string last_problem;
	const std::vector<std::string>& told = scene_overlays::debug_message_texts();
	if (problem == last_problem && told.size() >= lines.size() &&
	    std::equal(lines.begin(), lines.end(), told.end() - lines.size())) {
		return;
	}
	last_problem = problem;
	std::cerr << "COULD NOT LOAD SAVED GAME " << name << ": " << problem << "\n";
	for (const std::string& line : lines) {
		add_shown_message(line);
	}
}
