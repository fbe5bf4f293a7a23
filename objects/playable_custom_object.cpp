// The player object: control changes turned into events, the player's properties, control locks, the save
// point and the player's "character" element.
#include "objects/playable_custom_object.hpp"

#include <cstdlib>

#include <SDL.h>

#include "core/asserts.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"
#include "game/touch_controls.hpp"
#include "objects/collision_utils.hpp"
#include "objects/level_interface.hpp"
#include "zml/zml_node.hpp"

namespace
{

// In control order; the events are "ctrl_" and "end_ctrl_" and the name.
const char* const control_names[entity::NUM_CONTROLS] = {"up", "down", "left", "right", "attack", "jump", "tongue"};

// The property of each control; its bit in a lock mask is its index.
const char* const control_keys[entity::NUM_CONTROLS] = {"ctrl_up",     "ctrl_down", "ctrl_left",  "ctrl_right",
                                                          "ctrl_attack", "ctrl_jump", "ctrl_tongue"};

// The mouse buttons named in "ctrl_mice", in the order they are listed.
const struct {
	Uint8 mask;
	const char* name;
} mouse_buttons[] = {{1, "left"}, {4, "right"}, {2, "middle"}, {32, "x1"}, {64, "x2"}, {8, "up"}, {16, "down"}};

// Key codes 0 to 322 are the keys "ctrl_keys" reports.
const int last_key_code = 322;

} // namespace

playable_custom_object::playable_custom_object(zml::const_node_ptr node)
    : custom_object(node), player_info_(*this, node),
      difficulty_(node->has_attr("difficulty") ? std::atoi(node->attr("difficulty").str().c_str()) : 0),
      vertical_look_(0), underwater_ctrl_x_(0), underwater_ctrl_y_(0),
      underwater_controls_(node->attr("underwater_controls").str() == "yes" ||
                           node->attr("underwater_controls").str() == "true"),
      can_interact_(0), reverse_ab_(false)
{
}

playable_custom_object::playable_custom_object(const custom_object& obj)
    : custom_object(obj), player_info_(*this), difficulty_(0), vertical_look_(0), underwater_ctrl_x_(0),
      underwater_ctrl_y_(0), underwater_controls_(false), can_interact_(0), reverse_ab_(false)
{
}

// Difficulty and underwater controls come along: the save point is such a
// copy, and a player brought back after death would otherwise lose them.
playable_custom_object::playable_custom_object(const playable_custom_object& p)
    : custom_object(p), player_info_(p.player_info_), difficulty_(p.difficulty_), save_condition_(p.save_condition_),
      vertical_look_(0), underwater_ctrl_x_(0), underwater_ctrl_y_(0), underwater_controls_(p.underwater_controls_),
      can_interact_(0), reverse_ab_(false)
{
	player_info_.set_entity(*this);
}

playable_custom_object::~playable_custom_object() {}

entity_ptr playable_custom_object::clone() const { return entity_ptr(new playable_custom_object(*this)); }

entity_ptr playable_custom_object::backup() const { return entity_ptr(new playable_custom_object(*this)); }

void playable_custom_object::save_game()
{
	// A dying or dead player is no place to come back to: the last save point
	// stays, so that a death beside a save stone still brings the player back alive.
	if (hitpoints() <= 0) {
		return;
	}
	boost::intrusive_ptr<playable_custom_object> copy(new playable_custom_object(*this));
	// The copy is the new save point: holding the previous one would keep
	// every checkpoint of the game alive in a chain.
	copy->save_condition_.reset();
	save_condition_ = copy;
}

bool playable_custom_object::is_active(const rect& screen_area) const
{
	(void)screen_area;
	return true;
}

int playable_custom_object::vertical_control_input() const
{
	return int(control_status(CONTROL_DOWN)) - int(control_status(CONTROL_UP));
}

void playable_custom_object::process(level& lvl)
{
	if (lvl.id() != player_info_.current_level()) {
		player_info_.set_current_level(lvl.id());
	}
	if (can_interact_ > 0) {
		--can_interact_;
	}

	touch_controls::set_underwater_controls(underwater_controls_);
	touch_controls::set_can_interact(can_interact_ != 0);
	collision_info standing_info;
	const bool standing = is_standing(level::current(), &standing_info) != 0;
	touch_controls::set_on_platform(standing && standing_info.platform);
	touch_controls::set_standing(standing);

	float x = 0, y = 0;
	if (underwater_controls_ && touch_controls::underwater_direction(&x, &y)) {
		underwater_ctrl_x_ = static_cast<int>(x * 1000.0f);
		underwater_ctrl_y_ = static_cast<int>(y * 1000.0f);
	} else {
		underwater_ctrl_x_ = underwater_ctrl_y_ = 0;
	}

	reverse_ab_ = preferences::reverse_ab();

	bool before[NUM_CONTROLS];
	for (int n = 0; n < NUM_CONTROLS; ++n) {
		before[n] = control_status(static_cast<CONTROL_ITEM>(n));
		set_control_status(static_cast<CONTROL_ITEM>(n), false);
	}
	read_controls(lvl.cycle());
	for (int n = 0; n < NUM_CONTROLS; ++n) {
		const bool now = control_status(static_cast<CONTROL_ITEM>(n));
		if (now != before[n]) {
			handle_event(std::string(now ? "ctrl_" : "end_ctrl_") + control_names[n]);
		}
	}

	custom_object::process(lvl);
}

variant playable_custom_object::get_value(const std::string& key) const
{
	if (key == "difficulty") {
		return variant(difficulty_);
	} else if (key == "can_interact") {
		return variant(can_interact_);
	} else if (key == "underwater_controls") {
		return variant(underwater_controls_ ? 1 : 0);
	} else if (key == "ctrl_mod_key") {
		return variant(static_cast<int>(SDL_GetModState()));
	} else if (key == "ctrl_keys") {
		std::vector<variant> keys;
		int num_keys = 0;
		const Uint8* state = SDL_GetKeyState(&num_keys);
		for (int code = 0; code <= last_key_code && code < num_keys; ++code) {
			if (!state[code]) {
				continue;
			}
			if (code >= 32 && code <= 126) {
				keys.push_back(variant(std::string(1, static_cast<char>(code))));
			} else {
				keys.push_back(variant(code));
			}
		}
		return variant(&keys);
	} else if (key == "ctrl_mice") {
		int mx = 0, my = 0;
		const Uint8 buttons = SDL_GetMouseState(&mx, &my);
		touch_controls::translate_mouse_coords(&mx, &my);
		std::vector<variant> mouse;
		mouse.push_back(variant(mx));
		mouse.push_back(variant(my));
		for (const auto& b : mouse_buttons) {
			if (buttons & b.mask) {
				mouse.push_back(variant(b.name));
			}
		}
		std::vector<variant> mice(1, variant(&mouse));
		return variant(&mice);
	} else if (key == "ctrl_tilt") {
		return variant(-touch_controls::tilt());
	} else if (key == "ctrl_x") {
		return variant(underwater_ctrl_x_);
	} else if (key == "ctrl_y") {
		return variant(underwater_ctrl_y_);
	} else if (key == "ctrl_reverse_ab") {
		return variant(reverse_ab_ ? 1 : 0);
	} else if (key == "control_scheme") {
		return variant(preferences::control_scheme());
	}
	for (int n = 0; n < NUM_CONTROLS; ++n) {
		if (key == control_keys[n]) {
			return variant(control_status(static_cast<CONTROL_ITEM>(n)) ? 1 : 0);
		}
	}
	if (key == "player") {
		return variant(1);
	} else if (key == "vertical_look") {
		return variant(vertical_look_);
	}
	return custom_object::get_value(key);
}

void playable_custom_object::set_value(const std::string& key, const variant& value)
{
	if (key == "difficulty") {
		difficulty_ = value.as_int();
	} else if (key == "can_interact") {
		can_interact_ = value.as_int();
	} else if (key == "underwater_controls") {
		underwater_controls_ = value.as_bool();
	} else if (key == "vertical_look") {
		vertical_look_ = value.as_int();
	} else if (key == "control_lock") {
		set_control_lock(value);
	} else {
		custom_object::set_value(key, value);
	}
}

void playable_custom_object::set_control_lock(const variant& value)
{
	if (value.is_null()) {
		control_lock_.reset();
		return;
	}
	DATA_ASSERT_LOG(value.is_list(), "BAD VALUE WHEN SETTING control_lock KEY. A LIST OR NULL IS REQUIRED: "
	                                     << value.to_debug_string());
	unsigned char mask = 0;
	for (std::size_t n = 0; n != value.num_elements(); ++n) {
		const variant& item = value[n];
		DATA_ASSERT_LOG(item.is_string(), "MEMBER OF control_lock LIST NOT A STRING");
		const std::string& name = item.as_string();
		int bit = -1;
		for (int c = 0; c < NUM_CONTROLS; ++c) {
			if (name == control_keys[c]) {
				bit = c;
			}
		}
		DATA_ASSERT_LOG(bit >= 0, "ILLEGAL STRING SET FOR control_lock: '"
		                              << name << "' LEGAL KEYS ARE ctrl_(up|down|left|right|attack|jump)");
		mask |= static_cast<unsigned char>(1 << bit);
	}
	// The old lock goes first, so that the stack holds one mask for this object.
	control_lock_.reset();
	control_lock_.reset(new controls::local_controls_lock(mask));
}

zml::node_ptr playable_custom_object::write_to_zml() const
{
	zml::node_ptr node = custom_object::write_to_zml();
	node->set_attr("is_human", zml::value("true"));
	if (difficulty_ != 0) {
		node->set_attr("difficulty", zml::value(std::to_string(difficulty_)));
	}
	if (underwater_controls_) {
		node->set_attr("underwater_controls", zml::value("true"));
	}
	player_info_.write(node);
	return node;
}
