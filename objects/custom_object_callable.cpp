// The slot table of custom object properties and its name index.
#include "objects/custom_object_callable.hpp"

#include <map>

#include "core/asserts.hpp"

namespace
{

// In slot order; the position of a name is its slot number.
const char* const slot_names[] = {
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

static_assert(sizeof(slot_names) / sizeof(*slot_names) == custom_object_callable::NUM_CUSTOM_OBJECT_PROPERTIES,
              "one name per slot");

// Built by the first construction and only read afterwards.
struct shared_tables {
	std::vector<std::string> names;
	std::vector<game_logic::formula_callable_definition::entry> prototype;
	std::map<std::string, int> slots;

	shared_tables()
	{
		for (const char* name : slot_names) {
			names.push_back(name);
			prototype.push_back(game_logic::formula_callable_definition::entry(name));
		}
		for (std::size_t i = 0; i < prototype.size(); ++i) {
			slots[prototype[i].id] = static_cast<int>(i);
		}
	}
};

const shared_tables& tables()
{
	static const shared_tables t;
	return t;
}

} // namespace

custom_object_callable::custom_object_callable() : entries_(tables().prototype) {}

int custom_object_callable::lookup_slot(const std::string& name)
{
	const std::map<std::string, int>& slots = tables().slots;
	const auto it = slots.find(name);
	return it == slots.end() ? -1 : it->second;
}

const std::string& custom_object_callable::slot_name(int slot)
{
	ASSERT_INDEX_INTO_VECTOR(slot, tables().names);
	return tables().names[slot];
}

int custom_object_callable::get_slot(const std::string& name) const
{
	return lookup_slot(name);
}

const game_logic::formula_callable_definition::entry* custom_object_callable::get_entry(int slot) const
{
	if (slot < 0 || slot >= static_cast<int>(entries_.size())) {
		return nullptr;
	}
	return &entries_[slot];
}

game_logic::formula_callable_definition::entry* custom_object_callable::get_modifiable_entry(int slot)
{
	if (slot < 0 || slot >= static_cast<int>(entries_.size())) {
		return nullptr;
	}
	return &entries_[slot];
}

int custom_object_callable::num_slots() const
{
	return NUM_CUSTOM_OBJECT_PROPERTIES;
}
