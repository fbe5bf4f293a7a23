// The editor's commands on the selected objects: duplicating, grouping and dragging them.
#include <SDL.h>

#include "core/asserts.hpp"
#include "editor/editor.hpp"
#include "objects/collision_utils.hpp"

namespace
{

// Set by the first recorded step of a drag; while set, later steps replace it.
bool drag_step_recorded = false;

} // namespace

void editor::duplicate_selection()
{
	ASSERT_LOG(lvl_, "the editor has no level");
	std::vector<entity_ptr> copies;
	for (const entity_ptr& c : lvl_->editor_selection()) {
		const entity_ptr d = c->clone();
		if (d && place_entity_in_level_with_large_displacement(*lvl_, *d)) {
			copies.push_back(d);
		}
	}
	execute_command(
	    [this, copies] {
		    for (const entity_ptr& d : copies) {
			    add_object(d);
		    }
	    },
	    [this, copies] {
		    for (const entity_ptr& d : copies) {
			    remove_object(d);
		    }
	    });
}

void editor::group_selection()
{
	ASSERT_LOG(lvl_, "the editor has no level");
	level* const lvl = lvl_.get();
	const int group = lvl->add_group();
	const std::vector<entity_ptr> objects = lvl->editor_selection();
	std::vector<int> old_groups;
	for (const entity_ptr& e : objects) {
		old_groups.push_back(e->group());
	}
	execute_command(
	    [lvl, objects, group] {
		    for (const entity_ptr& e : objects) {
			    lvl->set_character_group(e, group);
		    }
	    },
	    [lvl, objects, old_groups] {
		    for (std::size_t i = 0; i < objects.size(); ++i) {
			    lvl->set_character_group(objects[i], old_groups[i]);
		    }
	    });
}

void editor::start_drag(int anchor_x, int anchor_y)
{
	anchorx_ = anchor_x;
	anchory_ = anchor_y;
	if (lvl_->editor_highlight()) {
		drag_origin_x_ = lvl_->editor_highlight()->x();
		drag_origin_y_ = lvl_->editor_highlight()->y();
	}
	drag_step_recorded = false;
}

void editor::drag_selection(int mousex, int mousey)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	const int dx = xpos_ + mousex * zoom_ - anchorx_;
	const int dy = ypos_ + mousey * zoom_ - anchory_;
	int tx = drag_origin_x_ + dx, ty = drag_origin_y_ + dy;
	if (!(SDL_GetModState() & (KMOD_LCTRL | KMOD_RCTRL))) {
		// Truncating toward zero, as the placing code snaps.
		tx = (tx / 32) * 32;
		ty = (ty / 32) * 32;
	}
	const entity_ptr h = lvl_->editor_highlight();
	ASSERT_LOG(h, "dragging without a highlighted object");
	if (h->x() == drag_origin_x_ && h->y() == drag_origin_y_ && dx >= -4 && dx <= 4 && dy >= -4 && dy <= 4) {
		return;
	}
	if (h->x() == tx && h->y() == ty) {
		return;
	}
	const std::vector<entity_ptr> objects = lvl_->editor_selection();
	std::vector<point> targets, origins;
	for (const entity_ptr& e : objects) {
		targets.push_back(point(e->x() + tx - h->x(), e->y() + ty - h->y()));
		origins.push_back(point(e->x(), e->y()));
	}
	const auto move_to = [this, objects](const std::vector<point>& where) {
		for (std::size_t i = 0; i < objects.size(); ++i) {
			move_object(objects[i], where[i].x, where[i].y);
		}
	};
	boost::function<void()> undo_fn = [move_to, origins] { move_to(origins); };
	if (drag_step_recorded && !history_.undo_stack().empty() &&
	    history_.undo_stack().back().kind == COMMAND_OBJECT_DRAG) {
		// The drag's first step knows where the objects stood before the press.
		undo_fn = history_.undo_stack().back().undo_command;
		undo();
	}
	execute_command([move_to, targets] { move_to(targets); }, undo_fn, COMMAND_OBJECT_DRAG);
	drag_step_recorded = true;
	for (const entity_ptr& e : ghost_objects_) {
		lvl_->remove_character(e);
	}
	ghost_objects_.clear();
}
