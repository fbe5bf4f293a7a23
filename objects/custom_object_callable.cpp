// The table of custom object property slots.
#include "objects/custom_object_callable.hpp"

#include <map>

namespace {

// Turns property names into slot numbers and slot numbers into definition entries. A name's
// position in this array is its slot, and one shared table built from the array serves name
// lookups for every instance. Each instance answers entry requests from its own copy of the
// entries, so inserting or moving a name renumbers all the slots after it.
const char* const names_table[] = {
    "consts", "type", "active", "time_in_animation", "time_in_animation_delta", "level", "animation",
    "available_animations", "hitpoints", "max_hitpoints", "mass", "label", "x", "y", "xy", "z", "relative_x",
    "relative_y", "parent", "pivot", "zorder", "zsub_order", "previous_y", "x1", "x2", "y1", "y2", "w", "h",
    "midpoint_x", "midpoint_y", "solid_rect", "img_w", "img_h", "front", "back", "cycle", "facing",
    "upside_down", "up", "down", "velocity_x", "velocity_y", "accel_x", "accel_y", "gravity_shift",
    "platform_motion_x", "registry", "globals", "vars", "tmp", "group", "rotate", "me", "self", "red", "green",
    "blue", "alpha", "text_alpha", "damage", "hit_by", "distortion", "is_standing", "near_cliff_edge",
    "distance_to_cliff", "slope_standing_on", "underwater", "water_bounds", "water_object", "driver",
    "is_human", "invincible", "sound_volume", "destroyed", "is_standing_on_platform", "standing_on",
    "fragment_shaders", "vertex_shaders", "shader", "variations", "attached_objects", "call_stack", "lights",
    "solid_dimensions_in", "solid_dimensions_not_in", "collide_dimensions_in", "collide_dimensions_not_in",
    "brightness", "current_generator", "tags", "draw_area", "scale", "activation_area", "clip_area",
    "always_active", "activation_border", "fall_through_platforms", "has_feet", "x_schedule", "y_schedule",
    "rotation_schedule", "schedule_speed", "platform_area", "ctrl_up", "ctrl_down", "ctrl_left", "ctrl_right",
    "ctrl_attack", "ctrl_jump", "ctrl_tongue",
};

// Catches a name added without raising NUM_SLOTS, and also a lost comma, which would silently join
// two neighbouring strings into one. It checks the count only, not order or duplicates.
static_assert(sizeof(names_table) / sizeof(names_table[0]) == custom_object_callable::NUM_SLOTS,
              "one name per slot");

// Built once (function-local statics), read only afterwards, so loader
// threads may compile against the table too.
struct shared_table {
	shared_table()
	{
		for (const char* name : names_table) {
			names.push_back(name);
			prototype.push_back(game_logic::formula_callable_definition::entry(name));
		}
		for (std::size_t n = 0; n != prototype.size(); ++n) {
			// Inverts the list: "consts" gets 0, "type" 1, "x" 12. Were a name listed twice, the
			// later position would win here.
			slots[prototype[n].id] = static_cast<int>(n);
		}
	}
	std::vector<std::string> names;
	std::vector<game_logic::formula_callable_definition::entry> prototype;
	std::map<std::string, int> slots;
};

const shared_table& table()
{
	// Initialisation of a local static is thread-safe, so concurrent first callers wait for one
	// finished table.
	static const shared_table t;
	return t;
}

} // namespace

// Copies the prototype, so replacing an entry in one instance leaves the shared table and other
// instances as they were.
custom_object_callable::custom_object_callable() : entries_(table().prototype) {}

int custom_object_callable::lookup_slot(const std::string& name)
{
	const auto& slots = table().slots;
	const auto it = slots.find(name);
	// "xxxx" gives -1, which get_entry answers with null.
	return it == slots.end() ? -1 : it->second;
}

const std::vector<std::string>& custom_object_callable::slot_names() { return table().names; }

int custom_object_callable::get_slot(const std::string& name) const { return lookup_slot(name); }

const game_logic::formula_callable_definition::entry* custom_object_callable::get_entry(int slot) const
{
	if (slot < 0 || static_cast<std::size_t>(slot) >= entries_.size()) {
		return nullptr;
	}
	return &entries_[slot];
}

game_logic::formula_callable_definition::entry* custom_object_callable::get_modifiable_entry(int slot)
{
	// Valid slots are 0 to 110. The vector is never resized after construction, so a returned
	// pointer lasts as long as this instance.
	if (slot < 0 || static_cast<std::size_t>(slot) >= entries_.size()) {
		return nullptr;
	}
	return &entries_[slot];
}

int custom_object_callable::num_slots() const { return NUM_SLOTS; }
