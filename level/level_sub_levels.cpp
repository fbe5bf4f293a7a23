// Switching sub-levels on and off, shifting the whole level, and moving one object with collision resolution.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>

#include "core/string_utils.hpp"
#include "formula/map_formula_callable.hpp"
#include "game/screen_position.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/entity.hpp"
#include "objects/object_events.hpp"

namespace
{
// Rounds towards negative infinity where plain division rounds towards zero: -1 and -100 give -1,
// -101 gives -2. Adding 1 before negating keeps INT_MIN from overflowing.
int floor_div100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}
} // namespace

// Switches a sub-level on with its base point at x, y, or moves one already on. With add_objects
// it also puts copies of the sub-level's objects into this level; false leaves the objects as they
// are.
bool level::add_sub_level(const std::string& name, int x, int y, bool add_objects)
{
	auto it = sub_levels_.find(name);
	if (it == sub_levels_.end()) {
		std::cerr << "SUB LEVEL NOT FOUND: " << file_name_quote(name) << "\n";
		return false;
	}
	// The copies from the last activation go first, or they would stay beside the new ones.
	if (it->second.active && add_objects) {
		remove_sub_level(name);
	}
	sub_level_data& data = it->second;
	const int old_xoffset = data.xoffset, old_yoffset = data.yoffset;
	data.active = true;
	// The offset is relative to the base: x 640 with xbase 128 gives 512. Adding the base back, as
	// adjust_level_offset does, recovers x.
	data.xoffset = x - data.xbase;
	data.yoffset = y - data.ybase;
	// The plain-colour rectangles are drawn in the sub-level's own
	// coordinates, like its tiles, under the drawing's translation.
	(void)old_xoffset, (void)old_yoffset;

	if (add_objects) {
		const int difficulty = player_difficulty();
		for (const entity_ptr& c : data.lvl->chars_) {
			if (c->is_human()) {
				continue;
			}
			// The sub-level keeps its own objects as the pattern, so it can be switched on again
			// with fresh copies.
			const entity_ptr copy = c->clone();
			if (!copy) {
				continue;
			}
			relocate_object(copy, floor_div100(copy->centi_x()) + data.xoffset,
			                floor_div100(copy->centi_y()) + data.yoffset);
			if (copy->appears_at_difficulty(difficulty)) {
				add_character(copy);
				copy->handle_event(OBJECT_EVENT_START_LEVEL);
				// Noted so that remove_sub_level can find the copies this activation added.
				data.objects.push_back(copy);
			}
		}
	}
	// Must come after the active flag and the offsets are set, since the solidity is built from
	// the sub-levels switched on.
	build_solid_from_sub_levels();
	return true;
}

bool level::remove_sub_level(const std::string& name)
{
	auto it = sub_levels_.find(name);
	if (it == sub_levels_.end()) {
		std::cerr << "SUB LEVEL NOT FOUND: " << file_name_quote(name) << "\n";
		return false;
	}
	sub_level_data& data = it->second;
	if (data.active) {
		for (const entity_ptr& c : data.objects) {
			// An object may have left the active list since it was added, so membership is checked
			// before removing it.
			if (std::find(active_chars_.begin(), active_chars_.end(), c) != active_chars_.end()) {
				remove_character(c);
			}
		}
		data.objects.clear();
	}
	data.active = false;
	return true;
}

// Shifts objects, boundaries, active sub-levels and the camera by the same pixels, so that their
// relative places hold.
void level::adjust_level_offset(int dx, int dy)
{
	// A shift across more than the positions objects may stand at moves nothing farther: held, the
	// level's edges and the camera stay inside int.
	const int reach = 2 * entity::max_position;
	dx = std::clamp(dx, -reach, reach);
	dy = std::clamp(dy, -reach, reach);
	game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
	arg->add("xshift", variant(dx));
	arg->add("yshift", variant(dy));
	// Iterates over a copy, because an event handler may add or remove objects and so change
	// chars_ during the loop.
	const std::vector<entity_ptr> chars = chars_;
	for (const entity_ptr& c : chars) {
		c->shift_position(dx, dy);
		c->handle_event(OBJECT_EVENT_COSMIC_SHIFT, arg.get());
	}
	boundaries_ = rect(boundaries_.x() + dx, boundaries_.y() + dy, boundaries_.w(), boundaries_.h());
	for (auto& entry : sub_levels_) {
		sub_level_data& data = entry.second;
		if (data.active) {
			// Passes false because the sub-level's copies are in the level's own objects and were
			// shifted above. An offset of 512 with base 128 and dx 32 passes 672, which becomes
			// offset 544.
			add_sub_level(entry.first, data.xoffset + data.xbase + dx, data.yoffset + data.ybase + dy, false);
		}
	}
	screen_position& pos = last_draw_position();
	// The camera position is in hundredths of a pixel, the focus in whole pixels. The sum is made
	// in 64 bits and held to 2127483600 either way, about 20 million short of the int limit.
	const std::int64_t far = std::int64_t(INT_MAX / 100 - 200000) * 100;
	pos.x = static_cast<int>(std::clamp(pos.x + std::int64_t(dx) * 100, -far, far));
	pos.y = static_cast<int>(std::clamp(pos.y + std::int64_t(dy) * 100, -far, far));
	pos.focus_x += dx;
	pos.focus_y += dy;
}

// Takes whole pixels. If no place is found the object goes back to its old pixel position and the
// result is false, with its variables unchanged.
bool level::relocate_object(const entity_ptr& e, int x, int y)
{
	const int old_x = floor_div100(e->centi_x());
	const int old_y = floor_div100(e->centi_y());
	e->set_centi_pos(x * 100, y * 100);
	e->recalculate_rects();
	if (!place_entity_in_level(*this, *e)) {
		e->set_centi_pos(old_x * 100, old_y * 100);
		e->recalculate_rects();
		return false;
	}
	if (const const_editor_entity_info_ptr info = e->editor_info()) {
		for (const editor_variable_info& var : info->vars()) {
			const bool is_x = var.type() == editor_variable_info::type_x;
			const bool is_y = var.type() == editor_variable_info::type_y;
			if (!is_x && !is_y) {
				continue;
			}
			const variant value = e->query_value(var.variable_name());
			if (!value.is_int()) {
				continue;
			}
			e->handle_event("editor_changing_variable");
			// Variables that hold level coordinates move by the requested distance: an object sent
			// from x 100 to 164 takes an x variable of 150 to 214. The two events around the
			// change let the object respond before and after it.
			e->set_value(var.variable_name(), variant(value.as_int() + (is_x ? x - old_x : y - old_y)));
			e->handle_event("editor_changed_variable");
		}
	}
	return true;
}
