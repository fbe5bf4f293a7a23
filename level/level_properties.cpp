// The level as formulas see it: its properties by name and by slot, and what formulas may write.
#include <algorithm>
#include <iostream>
#include <string>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_algorithm.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"

namespace
{

// Gives formulas their view of the level. These slots number the built-in properties,
// get_value_by_slot answers them, and get_value maps names onto them before trying further names,
// labelled objects and level variables. set_value handles the writable names and stores other
// names as variables. The order here must match level_property_names, because the formula
// definition takes its slots from that table.
enum LEVEL_PROPERTY {
	LEVEL_CYCLE,
	LEVEL_PLAYER,
	LEVEL_IN_DIALOG,
	LEVEL_LOCAL_PLAYER,
	LEVEL_NUM_ACTIVE,
	LEVEL_ACTIVE_CHARS,
	LEVEL_CHARS,
	LEVEL_PLAYERS,
	LEVEL_IN_EDITOR,
	LEVEL_ZOOM,
	LEVEL_FOCUS,
	LEVEL_GUI,
	LEVEL_ID,
	LEVEL_DIMENSIONS,
	NUM_LEVEL_PROPERTIES
};

// The slot table: slot n is the property of that index.
const std::vector<std::string>& level_property_names()
{
	static const std::vector<std::string> names = {
	    "cycle",   "player",    "in_dialog", "local_player", "num_active", "active_chars", "chars",
	    "players", "in_editor", "zoom",      "focus",        "gui",        "id",           "dimensions"};
	return names;
}

// Keeps the order and length of the list, so an index in a formula is the index in the level's own
// vector.
variant object_list(const std::vector<entity_ptr>& objects)
{
	std::vector<variant> v;
	for (const entity_ptr& e : objects) {
		v.push_back(variant(e.get()));
	}
	return variant(&v);
}

// The objects of a list value (or of a single object), entities only.
std::vector<entity_ptr> entities_of(const variant& value)
{
	std::vector<entity_ptr> res;
	const int n = value.num_elements();
	for (int i = 0; i < n; ++i) {
		const variant item = value[i];
		if (item.is_callable()) {
			// Other callables fail the cast and are skipped like plain values, so the result can
			// be shorter than the list. Order and duplicates are kept.
			if (entity* e = dynamic_cast<entity*>(item.mutable_callable())) {
				res.push_back(entity_ptr(e));
			}
		}
	}
	return res;
}

} // namespace

game_logic::const_formula_callable_definition_ptr level::get_formula_definition()
{
	// Built on the first call and shared by all levels, since the slot names are the same for
	// each.
	static const game_logic::const_formula_callable_definition_ptr def =
	    game_logic::create_formula_callable_definition(level_property_names());
	return def;
}

variant level::get_value_by_slot(int slot) const
{
	switch (slot) {
	case LEVEL_CYCLE:
		return variant(cycle_);
	case LEVEL_PLAYER:
		return variant(last_touched_player_.get());
	case LEVEL_IN_DIALOG:
		// Flags reach formulas as the integers 1 and 0.
		return variant(in_dialog_ ? 1 : 0);
	case LEVEL_LOCAL_PLAYER:
		return variant(player_.get());
	case LEVEL_NUM_ACTIVE:
		return variant(int(active_chars_.size()));
	case LEVEL_ACTIVE_CHARS:
		return object_list(active_chars_);
	case LEVEL_CHARS:
		return object_list(chars_);
	case LEVEL_PLAYERS:
		return object_list(players_);
	case LEVEL_IN_EDITOR:
		return variant(editor_ ? 1 : 0);
	case LEVEL_ZOOM:
		return variant(zoom_level_);
	case LEVEL_FOCUS:
		return object_list(focus_override_);
	case LEVEL_GUI:
		// Without a gui algorithm, formulas get a null value.
		return gui_algorithm_ ? variant(gui_algorithm_->get_object().get()) : variant();
	case LEVEL_ID:
		return variant(id_);
	case LEVEL_DIMENSIONS: {
		// The four edges, left, top, right, bottom, and not a width and height. set_value takes
		// "dimensions" in the same order.
		std::vector<variant> v = {variant(boundaries_.x()), variant(boundaries_.y()),
		                          variant(boundaries_.x2()), variant(boundaries_.y2())};
		return variant(&v);
	}
	default:
		// A slot outside the table means the enum and the names have drifted apart, or that a
		// caller made up a number.
		ASSERT_LOG(false, "BAD SLOT IN GET_VALUE FROM LEVEL " << slot);
	}
	return variant();
}

// The first match wins, in the order slots, computed names, labels, variables. An object labelled
// "door" therefore hides a variable of that name, and neither can hide a built-in property.
variant level::get_value(const std::string& key) const
{
	// "players" is read by slot only: by name it is a label or a variable.
	static const std::map<std::string, int> slots = {{"cycle", LEVEL_CYCLE},
	                                                 {"player", LEVEL_PLAYER},
	                                                 {"in_dialog", LEVEL_IN_DIALOG},
	                                                 {"local_player", LEVEL_LOCAL_PLAYER},
	                                                 {"num_active", LEVEL_NUM_ACTIVE},
	                                                 {"active_chars", LEVEL_ACTIVE_CHARS},
	                                                 {"chars", LEVEL_CHARS},
	                                                 {"in_editor", LEVEL_IN_EDITOR},
	                                                 {"zoom", LEVEL_ZOOM},
	                                                 {"focus", LEVEL_FOCUS},
	                                                 {"gui", LEVEL_GUI},
	                                                 {"id", LEVEL_ID},
	                                                 {"dimensions", LEVEL_DIMENSIONS}};
	const auto slot = slots.find(key);
	if (slot != slots.end()) {
		return get_value_by_slot(slot->second);
	}
	if (key == "time_freeze") {
		return variant(time_freeze_);
	}
	if (key == "chars_immune_from_freeze") {
		return object_list(chars_immune_from_freeze_);
	}
	// What a status layer shows the player: the level's title, not its file name, as much of it as is
	// ever shown.
	if (key == "title") {
		// Computed on the first read and kept. A later change of title_ shows only once
		// shown_title_ stops being a string.
		if (!shown_title_.is_string()) {
			shown_title_ = variant(scene_overlays::shown_title(title_));
		}
		return shown_title_;
	}
	if (key == "segment_width") {
		return variant(segment_width_);
	}
	if (key == "segment_height") {
		return variant(segment_height_);
	}
	if (key == "num_segments") {
		return variant(int(sub_levels_.size()));
	}
	if (key == "camera_position") {
		const screen_position& pos = last_draw_position();
		// Positions are kept in hundredths, so a stored x of 12345 reads as 123. The screen's
		// width and height follow, which makes four values where set_value takes two.
		std::vector<variant> v = {variant(pos.x / 100), variant(pos.y / 100),
		                          variant(graphics::screen_width()), variant(graphics::screen_height())};
		return variant(&v);
	}
	const auto labelled = chars_by_label_.find(key);
	if (labelled != chars_by_label_.end()) {
		return variant(labelled->second.get());
	}
	const auto var = vars_.find(key);
	if (var != vars_.end()) {
		return var->second;
	}
	// An unknown name is no error: it reads as null, as a variable never set does.
	return variant();
}

// Once for each level: a formula that sets the dimensions may set them every
// cycle.
void level::tell_held_dimensions(const variant& value, const int* edges) const
{
	// The id is part of the key, so each level gets its own single message.
	if (!first_time_told("dimensions set by a formula\n" + id_)) {
		return;
	}
	const std::string max = std::to_string(tile_map::max_coordinate);
	std::cerr << "level " + file_name_quote(id_) + ": dimensions=" + value.to_debug_string() +
	                 " set by a formula lies outside -" + max + " to " + max +
	                 ", the coordinates a level holds: set as " + join_ints(edges, 4) + "\n";
}

// A refused value prints a line and leaves the property as it was. Names with no branch here end
// up in vars_, and one that get_value answers itself, such as "cycle", still reads as the built-in
// value.
void level::set_value(const std::string& key, const variant& value)
{
	if (key == "lock_screen") {
		// A list locks the screen at its first two elements; any value that is not a list releases
		// the lock.
		if (value.is_list()) {
			const int x = value[0].as_int();
			const int y = value[1].as_int();
			lock_screen_.reset(new point(x, y));
		} else {
			lock_screen_.reset();
		}
	} else if (key == "zoom") {
		// The scene drawing divides by the zoom: below 1 is refused.
		const int zoom = value.as_int();
		// 0 and negative values keep the current zoom.
		if (zoom < 1) {
			std::cerr << "LEVEL ZOOM MUST BE AT LEAST 1, NOT " << zoom << "\n";
			return;
		}
		zoom_level_ = zoom;
	} else if (key == "focus") {
		focus_override_.clear();
		// A value holding no entities empties the list, which is how a formula ends the override.
		focus_override_ = entities_of(value);
	} else if (key == "in_dialog") {
		in_dialog_ = value.as_bool();
	} else if (key == "time_freeze") {
		time_freeze_ = value.as_int();
	} else if (key == "chars_immune_from_freeze") {
		chars_immune_from_freeze_.clear();
		chars_immune_from_freeze_ = entities_of(value);
	} else if (key == "dimensions") {
		// Exactly four elements are needed, since the loop below reads indices 0 to 3.
		if (!value.is_list() || value.num_elements() != 4) {
			std::cerr << "LEVEL DIMENSIONS MUST BE A LIST OF FOUR INTEGERS\n";
			return;
		}
		// Held to the coordinates a level holds, as a level file's are, so
		// that the width and the sums made with the edges stay within int.
		int edges[4];
		bool held = false;
		for (int i = 0; i < 4; ++i) {
			const int v = value[i].as_int();
			edges[i] = std::clamp(v, -tile_map::max_coordinate, tile_map::max_coordinate);
			// Becomes true once any edge was moved by the clamp and stays true for the rest, so
			// one message covers all four.
			held = held || edges[i] != v;
		}
		if (held) {
			tell_held_dimensions(value, edges);
		}
		// rect takes a width and height, so the edges are subtracted: 100, 50, 740, 530 becomes a
		// 640 by 480 rect at (100, 50). Both ends are clamped first, which bounds the differences.
		boundaries_ = rect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
	} else if (key == "camera_position") {
		if (!value.is_list() || value.num_elements() != 2) {
			std::cerr << "LEVEL CAMERA POSITION MUST BE A LIST OF TWO INTEGERS\n";
			return;
		}
		const int x = value[0].as_int(), y = value[1].as_int();
		// Stored undivided, in hundredths of what get_value returns: writing 12300 reads back as
		// 123.
		last_draw_position().x = x;
		last_draw_position().y = y;
	} else {
		// Creates the variable or replaces it, whatever the type of the value.
		vars_[key] = value;
	}
}
