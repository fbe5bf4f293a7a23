// "preferences.cfg": the settings, volumes, key bindings and game registry kept from one run to the next.
#include <boost/lexical_cast.hpp>

#include <SDL_keysym.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/filesystem.hpp"
#include "formula/game_registry.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"
#include "game/preferences_internal.hpp"
#include "game/sound.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace preferences
{

namespace
{

const char* const file_name = "preferences.cfg";
const char* const default_user_data_path = "userdata/";

// Written in the order of the control indexes 0 to 6.
const char* const key_attributes[] = {"key_up",     "key_down", "key_left",  "key_right",
                                      "key_attack", "key_jump", "key_tongue"};

struct switch_key {
	const char* key;
	bool internal::settings::*field;
};

// The switches in the order they are applied when loading.
const switch_key switch_keys[] = {
    {"joystick", &internal::settings::use_joystick},
    {"no_sound", &internal::settings::no_sound},
    {"no_music", &internal::settings::no_music},
    {"reverse_ab", &internal::settings::reverse_ab},
};

// "yes" and "true" are true, any other text false; an empty text keeps the setting.
void read_switch(const zml::const_node_ptr& doc, const char* key, bool& setting)
{
	const std::string& text = doc->attr(key).str();
	if (!text.empty()) {
		setting = text == "yes" || text == "true";
	}
}

// Thousandths, held to 0 (silence) to 1000 (full volume), which the mixer's
// scale is computed from; an empty or missing key is full volume, and so is
// a text that is no whole number ("0.8" would otherwise read as 0, silence),
// which is told and, like a held one, written back as the user gave it.
float read_volume(const zml::const_node_ptr& doc, const char* key, const std::string& path,
                  internal::kept_number& kept)
{
	kept = internal::kept_number();
	const zml::value& v = doc->attr(key);
	if (v.str().empty()) {
		return 1.0f;
	}
	if (!zml::is_int_list(v.str(), 1, 1)) {
		zml::report_unreadable_value(v, path, key, "a whole number of thousandths of full volume, 0 to 1000");
		kept.text = v.str();
		kept.read_as = 1000;
		return 1.0f;
	}
	const int thousandths = zml::read_int_within(v, path, key, 0, 1000, "the thousandths of full volume");
	if (std::to_string(thousandths) != v.str()) {
		kept.text = v.str();
		kept.read_as = thousandths;
	}
	return static_cast<float>(thousandths * 0.001);
}

// The volume in thousandths, or the file's own text while the volume is what
// was read from that text.
void set_volume(const zml::node_ptr& doc, const char* key, float volume, const internal::kept_number& kept)
{
	const int thousandths = static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * 1000);
	doc->set_attr(key, zml::value(thousandths == kept.read_as ? kept.text : std::to_string(thousandths)));
}

void set_text(const zml::node_ptr& doc, const char* key, const std::string& text)
{
	doc->set_attr(key, zml::value(text));
}

void set_int(const zml::node_ptr& doc, const char* key, int n)
{
	set_text(doc, key, boost::lexical_cast<std::string>(n));
}

// The user id as the file has it. A number past the range of an id is held
// to the range and told, and written back as the user gave it while the id
// stays as read, as a volume is.
int read_user_id(const zml::const_node_ptr& doc, const std::string& path, internal::kept_number& kept)
{
	kept = internal::kept_number();
	const zml::value& v = doc->attr("user_id");
	const int id = zml::read_int_within(v, path, "user_id", INT_MIN, INT_MAX, "the user ids there are");
	if (!v.str().empty() && std::to_string(id) != v.str()) {
		kept.text = v.str();
		kept.read_as = id;
		kept.held = true;
	}
	return id;
}

// The key codes the file binds the controls to; the controls dialog changes
// them and the file keeps them for the next run. A key that is no whole key
// code is told with its file and line, and the control keeps its default.
void read_key_bindings(const zml::const_node_ptr& doc, const std::string& path)
{
	for (int n = 0; n != controls::NUM_CONTROLS; ++n) {
		const zml::value& v = doc->attr(key_attributes[n]);
		const std::string& text = v.str();
		if (text.empty()) {
			continue;
		}
		// Digits only: no sign, no blanks, no text after the number.
		const bool digits = text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
		const long code = digits ? std::strtol(text.c_str(), nullptr, 10) : 0;
		if (code > 0 && code < SDLK_LAST) {
			controls::set_keycode(n, static_cast<int>(code));
			continue;
		}
		zml::report_unreadable_value(v, path, key_attributes[n],
		                             "a key code from 1 to " + std::to_string(SDLK_LAST - 1) +
		                                 "; the default, " + std::to_string(controls::get_keycode(n)) +
		                                 ", is used");
	}
}

// A file that does not parse is kept beside the new one rather than being
// overwritten at exit with the defaults (it holds the player's registry).
void keep_unreadable_file(const std::string& path, const zml::parse_error& e)
{
	std::cerr << e.message;
	if (e.message.empty() || e.message.back() != '\n') {
		std::cerr << "\n";
	}
	std::cerr << "ERROR: COULD NOT READ " << path << "; USING THE DEFAULT PREFERENCES (THE FILE IS KEPT AS "
	          << path << ".bad)\n";
	write_file(path + ".bad", read_file(path));
}

} // namespace

void load_preferences()
{
	std::string path = default_user_data_path;
	expand_path(path);
	path += file_name;
	if (!file_exists(path)) {
		return;
	}

	zml::node_ptr doc;
	try {
		doc = zml::parse_zml_from_file(path);
	} catch (const zml::parse_error& e) {
		keep_unreadable_file(path, e);
		return;
	}
	if (!doc) {
		return;
	}

	internal::settings& s = internal::store();
	set_user_id(read_user_id(doc, path, s.user_id_text));
	for (const switch_key& k : switch_keys) {
		read_switch(doc, k.key, s.*k.field);
	}
	sound::set_music_volume(read_volume(doc, "music_volume", path, s.music_volume_text));
	sound::set_sound_volume(read_volume(doc, "sound_volume", path, s.sound_volume_text));

	read_key_bindings(doc, path);
	const zml::node_ptr registry = doc->get_child("registry");
	if (registry) {
		game_registry::instance().set_contents(registry);
	}
}

void save_preferences()
{
	const zml::node_ptr doc(new zml::node("preferences"));
	const internal::settings& s = internal::store();
	const int id = user_id();
	if (s.user_id_text.held && id == s.user_id_text.read_as) {
		set_text(doc, "user_id", s.user_id_text.text);
	} else {
		set_int(doc, "user_id", id);
	}

	for (const switch_key& k : switch_keys) {
		set_text(doc, k.key, s.*k.field ? "true" : "false");
	}
	set_volume(doc, "sound_volume", sound::sound_volume(), s.sound_volume_text);
	set_volume(doc, "music_volume", sound::music_volume(), s.music_volume_text);

	for (int n = 0; n != controls::NUM_CONTROLS; ++n) {
		set_int(doc, key_attributes[n], controls::get_keycode(n));
	}

	const zml::node_ptr registry(new zml::node("registry"));
	game_registry::instance().write_contents(registry);
	doc->add_child(registry);

	write_file(std::string(user_data_path()) + file_name, zml::output(doc));
}

} // namespace preferences
