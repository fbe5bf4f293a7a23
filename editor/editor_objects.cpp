// The editor's commands on the selected objects: duplicating, grouping and dragging them.
#include <SDL.h>

#include "core/asserts.hpp"
#include "editor/editor.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_entity_info.hpp"

namespace
{

// Set by the first recorded step of a drag; while set, later steps replace it.
bool drag_step_recorded = false;

// Where an object stands, to the hundredth of a pixel, with the position
// variables a move carries along.
struct object_place {
	entity_ptr obj;
	int centi_x, centi_y;
	std::vector<std::pair<std::string, variant>> position_vars;
};

object_place place_of(const entity_ptr& e)
{
	object_place p{e, e->centi_x(), e->centi_y(), {}};
	if (const const_editor_entity_info_ptr info = e->editor_info()) {
		for (const editor_variable_info& var : info->vars()) {
			if (var.type() == editor_variable_info::type_x || var.type() == editor_variable_info::type_y) {
				p.position_vars.push_back(
				    std::make_pair(var.variable_name(), e->query_value(var.variable_name())));
			}
		}
	}
	return p;
}

bool same_place(const object_place& a, const object_place& b)
{
	return a.centi_x == b.centi_x && a.centi_y == b.centi_y && a.position_vars == b.position_vars;
}

// Puts each object back exactly, without the search for a free spot that a
// move makes: the free spot found could differ once other things have moved.
void put_back(const std::vector<object_place>& places)
{
	for (const object_place& p : places) {
		p.obj->set_centi_pos(p.centi_x, p.centi_y);
		p.obj->recalculate_rects();
		for (const auto& var : p.position_vars) {
			if (p.obj->query_value(var.first) != var.second) {
				p.obj->handle_event("editor_changing_variable");
				p.obj->set_value(var.first, var.second);
				p.obj->handle_event("editor_changed_variable");
			}
		}
	}
}

} // namespace

bool editor::move_objects(const std::vector<entity_ptr>& objects, const std::vector<point>& targets, int kind,
                          boost::function<void()> undo)
{
	ASSERT_LOG(objects.size() == targets.size(), "one target for each object moved");
	std::vector<object_place> before, after;
	for (const entity_ptr& e : objects) {
		before.push_back(place_of(e));
	}
	for (std::size_t i = 0; i < objects.size(); ++i) {
		move_object(objects[i], targets[i].x, targets[i].y);
	}
	bool moved = false;
	for (std::size_t i = 0; i < objects.size(); ++i) {
		after.push_back(place_of(objects[i]));
		moved = moved || !same_place(before[i], after[i]);
	}
	if (!moved) {
		// Blocked, or back where it stood: nothing to undo, nothing to save.
		return false;
	}
	if (!undo) {
		undo = [before] { put_back(before); };
	}
	// The redo gives the places this move found, not a new search.
	execute_command([after] { put_back(after); }, undo, kind);
	return true;
}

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
	if (copies.empty()) {
		// Nothing selected, or no room found for any copy.
		return;
	}
	// A copy of a player joins as a further player, as a Shift placement does:
	// added as an object it would take the original's place among the players.
	execute_command(
	    [this, copies] {
		    for (const entity_ptr& d : copies) {
			    if (d->is_human()) {
				    add_multi_player_object(d);
			    } else {
				    add_object(d);
			    }
		    }
	    },
	    [this, copies] {
		    for (auto d = copies.rbegin(); d != copies.rend(); ++d) {
			    if ((*d)->is_human()) {
				    remove_multi_player_object(*d);
			    } else {
				    remove_object(*d);
			    }
		    }
	    });
}

void editor::delete_objects(const std::vector<entity_ptr>& objects, const boost::function<void()>& on_redo,
                            const boost::function<void()>& on_undo)
{
	level* const lvl = lvl_.get();
	// Every player leaves the players too, and comes back as a further one: put
	// back as an object it would take the place of the first player there is
	// then. The order put back makes the first player the player again.
	std::vector<bool> further;
	for (const entity_ptr& e : objects) {
		further.push_back(e->is_human() != nullptr);
	}
	// Put back where they stood among the others: the order is the file's.
	const std::vector<entity_ptr> order = lvl->get_chars();
	execute_command(
	    [this, objects, further, on_redo] {
		    if (on_redo) {
			    on_redo();
		    }
		    for (std::size_t i = 0; i < objects.size(); ++i) {
			    if (further[i]) {
				    remove_multi_player_object(objects[i]);
			    } else {
				    remove_object(objects[i]);
			    }
		    }
	    },
	    [this, lvl, objects, further, order, on_undo] {
		    for (std::size_t i = objects.size(); i-- > 0;) {
			    if (further[i]) {
				    add_multi_player_object(objects[i]);
			    } else {
				    add_object(objects[i]);
			    }
		    }
		    lvl->restore_character_order(order);
		    if (on_undo) {
			    on_undo();
		    }
	    });
}

void editor::group_selection()
{
	ASSERT_LOG(lvl_, "the editor has no level");
	level* const lvl = lvl_.get();
	const std::vector<entity_ptr> objects = lvl->editor_selection();
	if (objects.empty()) {
		return;
	}
	const int group = lvl->add_group();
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
	boost::function<void()> undo_fn;
	if (drag_step_recorded && !history_.undo_stack().empty() &&
	    history_.undo_stack().back().kind == COMMAND_OBJECT_DRAG) {
		// The drag's first step knows where the objects stood before the press;
		// the targets are taken from there, as a move of the whole drag. Taken off
		// the stack, not undone: a step that ends where the drag began leaves
		// nothing behind, on the redo stack neither.
		const executable_command step = history_.take_newest();
		undo_fn = step.undo_command;
		step.undo_command();
	}
	std::vector<point> targets;
	for (const entity_ptr& e : objects) {
		targets.push_back(point(e->x() + tx - h->x(), e->y() + ty - h->y()));
	}
	drag_step_recorded = move_objects(objects, targets, COMMAND_OBJECT_DRAG, undo_fn);
	for (const entity_ptr& e : ghost_objects_) {
		lvl_->remove_character(e);
	}
	ghost_objects_.clear();
}
