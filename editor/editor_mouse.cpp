// The editor's mouse handlers: where a press or release lands in the level and what each tool does with
// it, for tiles, objects, the level's edges, the position handles and the segments.
#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "core/asserts.hpp"
#include "core/utils.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "formula/formula.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_entity_info.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// The grid rectangle the drawing tool's preview last covered; a new preview is
// made only when the pointer leaves it.
rect last_preview_rect;

// The position handle being dragged and its value when the press took it.
const editor_variable_info* dragged_variable = nullptr;
int dragged_variable_value = 0;

bool modifier_held(int mods, int mask)
{
	return (mods & mask) != 0;
}

int cell_of(int n)
{
	return floor_div(n, 32);
}

const char* const segment_links_prefix = "segments_after_";

// One object operation run on each of the objects in order: the body of the
// object commands made here.
boost::function<void()> for_each_object(editor* e, void (editor::*op)(entity_ptr),
                                        const std::vector<entity_ptr>& objects)
{
	return [e, op, objects] {
		for (const entity_ptr& o : objects) {
			(e->*op)(o);
		}
	};
}

} // namespace

std::vector<point>& editor::pencil_stroke_points()
{
	static std::vector<point> points;
	return points;
}

const editor_variable_info* editor::dragged_editor_variable()
{
	return dragged_variable;
}

int editor::dragged_variable_start()
{
	return dragged_variable_value;
}

void editor::level_point(int* x, int* y, int* buttons) const
{
	int mx = 0, my = 0;
	const int held = get_mouse_state(&mx, &my);
	*x = xpos_ + mx * zoom_;
	*y = ypos_ + my * zoom_;
	if (buttons) {
		*buttons = held;
	}
}

void editor::handle_mouse_button_down(const SDL_MouseButtonEvent& event)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	const int mods = SDL_GetModState();
	const bool shift = modifier_held(mods, KMOD_LSHIFT | KMOD_RSHIFT);
	const bool ctrl = modifier_held(mods, KMOD_LCTRL | KMOD_RCTRL);
	const bool alt = modifier_held(mods, KMOD_LALT | KMOD_RALT);
	// Where the button went down, not where the pointer is by the time this
	// frame runs: pointer moves queued behind the press would start the drag
	// far from it. The pressed button counts as held even when it is up again.
	int buttons = 0;
	level_point(&anchorx_, &anchory_, &buttons);
	int gx = 0, gy = 0;
	window_to_game(event.x, event.y, &gx, &gy);
	anchorx_ = xpos_ + gx * zoom_;
	anchory_ = ypos_ + gy * zoom_;
	buttons |= SDL_BUTTON(event.button);
	if (event.button == SDL_BUTTON_MIDDLE && !alt) {
		// The loop pans the view with it.
		return;
	}
	// Only the layout tool grabs an edge: with every other tool a press near the
	// edge is that tool's work (a ground rectangle from the level's very edge),
	// never a drag that leaves the level one column wide.
	if (tool() == TOOL_EDIT_SEGMENTS && grab_edges_near(anchorx_, anchory_)) {
		return;
	}
	drawing_rect_ = false;
	dragging_ = false;
	const int t = tool();
	if (t == TOOL_EDIT_SEGMENTS) {
		press_segments(buttons);
	} else if (t == TOOL_EYEDROPPER) {
		if (lvl_->editor_highlight()) {
			pick_object_type();
		} else {
			pick_tile();
		}
		return;
	} else if (t <= TOOL_PENCIL) {
		if (!tile_selection_.empty() &&
		    tile_selection_.contains(point(cell_of(anchorx_), cell_of(anchory_)))) {
			// The selected tiles move with the pointer on release.
			dragging_ = true;
		} else if (t == TOOL_DRAW_RECT || t == TOOL_RECT_SELECT) {
			preview_command_.reset();
			drawing_rect_ = true;
			last_preview_rect = rect(0, 0, 0, 0);
		} else if (t == TOOL_PENCIL) {
			if (buttons & SDL_BUTTON_LMASK) {
				paint_tile_rect(anchorx_, anchory_, anchorx_, anchory_);
			} else {
				clear_tile_rect(anchorx_, anchory_, anchorx_, anchory_);
			}
			pencil_stroke_points().assign(1, point(anchorx_, anchory_));
		}
	} else {
		press_object_tool();
	}
	select_highlighted_object(shift);
	if (tool() == TOOL_ADD_OBJECT && event.button == SDL_BUTTON_LEFT && !lvl_->editor_highlight()) {
		place_object(anchorx_, anchory_, ctrl, shift);
	}
}

editor::grabbed_edge_flags editor::edges_near(int x, int y) const
{
	const rect& b = lvl_->boundaries();
	const int t = 6 * zoom_;
	const auto within = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
	const bool across_y = within(y, b.y() - t, b.y2() + t);
	const bool across_x = within(x, b.x() - t, b.x2() + t);
	return grabbed_edge_flags{
	    across_y && within(x, b.x() - t, b.x() + t), across_y && within(x, b.x2() - t, b.x2() + t),
	    across_x && within(y, b.y() - t, b.y() + t), across_x && within(y, b.y2() - t, b.y2() + t)};
}

bool editor::grab_edges_near(int ax, int ay)
{
	const grabbed_edge_flags near = edges_near(ax, ay);
	grab_edges(near.left, near.right, near.top, near.bottom);
	return near.left || near.right || near.top || near.bottom;
}

void editor::pick_tile()
{
	std::map<int, std::vector<std::string>> codes;
	lvl_->get_all_tile_rect(anchorx_, anchory_, anchorx_, anchory_, codes);
	std::string picked;
	bool found = false;
	for (auto layer = codes.rbegin(); layer != codes.rend() && !found; ++layer) {
		if (!layer->second.empty()) {
			picked = layer->second.back();
			found = true;
		}
	}
	if (!found) {
		return;
	}
	std::cerr << "picking tile: '" << picked << "'\n";
	const std::vector<tileset>& tilesets = all_tilesets();
	for (std::size_t i = 0; i < tilesets.size(); ++i) {
		if (tilesets[i].type != picked) {
			continue;
		}
		if (!tileset_dialog_) {
			// Reached with Alt from the placing tool before any tile tool was chosen.
			tileset_dialog_.reset(new editor_dialogs::tileset_editor_dialog(*this));
		}
		tileset_dialog_->select_category(tilesets[i].category);
		tileset_dialog_->select_tileset(int(i));
		std::cerr << "pick tile " << i << "\n";
		if (tool_ == TOOL_ADD_OBJECT) {
			change_tool(TOOL_DRAW_RECT);
		}
		return;
	}
}

void editor::pick_object_type()
{
	const entity_ptr h = lvl_->editor_highlight();
	change_tool(TOOL_ADD_OBJECT);
	const std::string type = h->write_to_zml()->attr("type").str();
	const std::vector<enemy_type>& types = all_characters();
	for (std::size_t i = 0; i < types.size(); ++i) {
		if (types[i].node->attr("type").str() == type) {
			character_dialog_->set_category(types[i].category);
			character_dialog_->set_character(int(i));
			return;
		}
	}
}

void editor::press_segments(int buttons)
{
	const rect& b = lvl_->boundaries();
	const int sw = lvl_->segment_width(), sh = lvl_->segment_height();
	if (!point_in_rect(point(anchorx_, anchory_), b)) {
		selected_segment_ = -1;
		if (segment_dialog_) {
			segment_dialog_->set_segment(-1);
		}
		return;
	}
	if (sw == 0 && sh == 0) {
		// An unsegmented level has no segment to choose.
		return;
	}
	const int n = sw != 0 ? (anchorx_ - b.x()) / sw : (anchory_ - b.y()) / sh;
	if (selected_segment_ == -1) {
		selected_segment_ = n;
		if (segment_dialog_) {
			segment_dialog_->set_segment(n);
		}
		return;
	}
	if ((buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK)) && n != selected_segment_ &&
	    selected_segment_ >= 0) {
		toggle_segment_link(selected_segment_, n);
	}
}

void editor::toggle_segment_link(int from, int to)
{
	const std::string key = segment_links_prefix + std::to_string(from);
	std::vector<variant> links;
	const auto old = lvl_->vars().find(key);
	if (old != lvl_->vars().end() && old->second.is_list()) {
		links = old->second.as_list();
	}
	const auto same = std::find_if(links.begin(), links.end(),
	                               [to](const variant& v) { return v.is_int() && v.as_int() == to; });
	if (same != links.end()) {
		links.erase(same);
	} else {
		links.push_back(variant(to));
	}
	set_level_var(key, variant(&links));
}

void editor::press_object_tool()
{
	const entity_ptr shown = property_dialog_ ? property_dialog_->get_entity() : entity_ptr();
	if (shown) {
		if (const editor_variable_info* v = variable_handle_at(shown, anchorx_, anchory_, zoom_)) {
			dragged_variable = v;
			dragged_variable_value = shown->query_value(v->variable_name()).as_int();
			return;
		}
	}
	if (tool() == TOOL_SELECT_OBJECT && !lvl_->editor_highlight()) {
		// A rectangle of objects is chosen on release.
		drawing_rect_ = true;
		return;
	}
	if (property_dialog_) {
		property_dialog_->set_entity(lvl_->editor_highlight());
	}
}

void editor::select_highlighted_object(bool shift)
{
	const entity_ptr h = lvl_->editor_highlight();
	if (!h) {
		lvl_->editor_clear_selection();
		return;
	}
	const std::vector<entity_ptr>& selection = lvl_->editor_selection();
	if (std::find(selection.begin(), selection.end(), h) == selection.end()) {
		if (!shift) {
			lvl_->editor_clear_selection();
		}
		lvl_->editor_select_object(h);
		group_property_dialog_->set_group(lvl_->editor_selection());
		if (!lvl_->editor_selection().empty() && tool() == TOOL_ADD_OBJECT) {
			change_tool(TOOL_SELECT_OBJECT);
		}
		if (lvl_->editor_selection().size() >= 2) {
			current_dialog_ = group_property_dialog_.get();
		} else if (lvl_->editor_selection().size() == 1) {
			current_dialog_ = property_dialog_.get();
		}
	}
	// A press on a selected object keeps the whole selection, to drag it together.
	start_drag(anchorx_, anchory_);
}

void editor::place_object(int x, int y, bool ctrl, bool shift)
{
	if (!has_objects_to_place()) {
		return;
	}
	const zml::node_ptr node = zml::deep_copy(all_characters()[cur_object_].node);
	node->set_attr("x", std::to_string(ctrl ? x : tile_grid_floor(x)));
	node->set_attr("y", std::to_string(ctrl ? y : tile_grid_floor(y)));
	node->set_attr("face_right", face_right_ ? "yes" : "no");
	const entity_ptr obj = entity::build(node);
	if (const const_editor_entity_info_ptr info = obj->editor_info()) {
		game_logic::formula_callable* const vars = obj->query_value("vars").mutable_callable();
		std::map<std::string, variant> defaults;
		for (const editor_variable_info& var : info->vars()) {
			if (var.value()) {
				defaults[var.variable_name()] = var.value()->execute(*obj);
			} else if (vars &&
			           (var.type() == editor_variable_info::type_x || var.type() == editor_variable_info::type_y) &&
			           vars->query_value(var.variable_name()).is_null()) {
				// A position with no value would have neither a handle to drag nor a field in the
				// panel: it starts where the object was placed.
				defaults[var.variable_name()] =
				    variant(var.type() == editor_variable_info::type_x ? obj->x() : obj->y());
			}
		}
		for (const auto& d : defaults) {
			obj->query_value("vars").mutable_callable()->set_value(d.first, d.second);
		}
	}
	if (!place_entity_in_level(*lvl_, *obj)) {
		return;
	}
	const entity_ptr player = lvl_->player();
	if (obj->is_human() && player && player->is_human()) {
		if (!shift) {
			// The new player takes the old one's place, there among the objects
			// and so among the players; Undo gives it back there.
			level* const lvl = lvl_.get();
			const std::vector<entity_ptr> before = lvl->get_chars();
			std::vector<entity_ptr> after = before;
			std::replace(after.begin(), after.end(), player, obj);
			execute_command(
			    [this, lvl, player, obj, after] {
				    remove_object(player);
				    add_multi_player_object(obj);
				    lvl->restore_character_order(after);
			    },
			    [this, lvl, player, obj, before] {
				    remove_object(obj);
				    add_multi_player_object(player);
				    lvl->restore_character_order(before);
			    });
		} else {
			execute_command(for_each_object(this, &editor::add_multi_player_object, {obj}),
			                for_each_object(this, &editor::remove_multi_player_object, {obj}));
		}
		return;
	}
	// The first player of a level without one is its player.
	execute_command(for_each_object(this, &editor::add_object, {obj}),
	                for_each_object(this, &editor::remove_object, {obj}));
}

void editor::handle_mouse_button_up(const SDL_MouseButtonEvent& event)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	int cx = 0, cy = 0;
	level_point(&cx, &cy, nullptr);
	if (dragged_variable) {
		finish_variable_drag();
		return;
	}
	const grabbed_edge_flags edges = grabbed_edges();
	if (edges.left || edges.right || edges.top || edges.bottom) {
		finish_edge_drag(cx, cy);
		return;
	}
	if (tool_ == TOOL_ADD_OBJECT || tool_ == TOOL_SELECT_OBJECT) {
		release_object_tool(event, cx, cy);
	} else if (dragging_) {
		move_tile_selection(cx, cy);
	} else if (drawing_rect_) {
		if (event.button == SDL_BUTTON_LEFT) {
			if (tool() == TOOL_DRAW_RECT) {
				finish_tile_rect(true, cx, cy);
			} else if (tool() == TOOL_RECT_SELECT) {
				select_tile_rect(anchorx_, anchory_, cx, cy);
			}
		} else if (event.button == SDL_BUTTON_RIGHT) {
			// Erases with the selection tool too.
			finish_tile_rect(false, cx, cy);
		}
	} else if (event.button == SDL_BUTTON_LEFT && tool() == TOOL_WAND) {
		select_solid_region(anchorx_, anchory_);
	}
	drawing_rect_ = false;
	dragging_ = false;
}

void editor::finish_variable_drag()
{
	const entity_ptr o = property_dialog_ ? property_dialog_->get_entity() : entity_ptr();
	if (o) {
		const std::string name = dragged_variable->variable_name();
		const variant now = o->query_value(name);
		const variant before(dragged_variable_value);
		execute_command([this, o, name, now] { change_editor_variable(o, name, now); },
		                [this, o, name, before] { change_editor_variable(o, name, before); });
		property_dialog_->init();
	}
	dragged_variable = nullptr;
}

void editor::finish_edge_drag(int cx, int cy)
{
	const rect old = lvl_->boundaries();
	const rect moved = dragged_boundaries(old, cx, cy);
	grab_edges(false, false, false, false);
	if (moved != old) {
		level* const lvl = lvl_.get();
		execute_command([lvl, moved] { lvl->set_boundaries(moved); },
		                [lvl, old] { lvl->set_boundaries(old); });
		report_players_left_outside(old, moved);
	}
}

void editor::report_players_left_outside(const rect& before, const rect& after) const
{
	const auto inside = [](const rect& r, const rect& b) {
		return r.x() >= b.x() && r.x2() <= b.x2() && r.y() >= b.y() && r.y2() <= b.y2();
	};
	for (const entity_ptr& p : lvl_->players()) {
		const rect body = p->body_rect();
		const rect r = body.w() > 0 && body.h() > 0 ? body : rect(p->x(), p->y(), 1, 1);
		if (inside(r, before) && !inside(r, after)) {
			editor_error("The player at " + std::to_string(p->x()) + "," + std::to_string(p->y()) +
			             " is outside the level's edges now (" + after.to_string() + ")");
		}
	}
}

void editor::release_object_tool(const SDL_MouseButtonEvent& event, int cx, int cy)
{
	const rect r = rect::from_coordinates(anchorx_, anchory_, cx, cy);
	if (event.button == SDL_BUTTON_RIGHT) {
		delete_objects(lvl_->get_characters_in_rect(r));
		return;
	}
	if (tool() != TOOL_SELECT_OBJECT || !drawing_rect_) {
		return;
	}
	for (const entity_ptr& e : lvl_->get_characters_in_rect(r)) {
		lvl_->editor_select_object(e);
	}
	const std::vector<entity_ptr>& selection = lvl_->editor_selection();
	group_property_dialog_->set_group(selection);
	if (selection.size() == 1) {
		current_dialog_ = property_dialog_.get();
		property_dialog_->set_entity(selection.front());
	} else {
		current_dialog_ = group_property_dialog_.get();
	}
	if (selection.empty()) {
		change_tool(TOOL_ADD_OBJECT);
	}
}

void editor::finish_tile_rect(bool paint, int cx, int cy)
{
	lvl_->enable_background_tile_rebuilds();
	if (preview_command_) {
		preview_command_->undo_command();
		preview_command_.reset();
	}
	if (paint) {
		paint_tile_rect(anchorx_, anchory_, cx, cy);
	} else {
		clear_tile_rect(anchorx_, anchory_, cx, cy);
	}
	lvl_->finish_background_tile_rebuilds();
}

void editor::move_tile_selection(int cx, int cy)
{
	const int dx = (cx - anchorx_) / 32, dy = (cy - anchory_) / 32;
	std::cerr << "MAKE DIFF: " << dx << "," << dy << "\n";
	level* const lvl = lvl_.get();
	// The cells' writes, in order, with the codes read now.
	struct cell_write {
		int zorder;
		point at;
		std::vector<std::string> codes;
	};
	std::vector<cell_write> writes;
	const auto corner = [](const point& cell) { return point(cell.x * 32, cell.y * 32); };
	const auto destination = [dx, dy](const point& cell) { return point(cell.x + dx, cell.y + dy); };
	const auto cell_codes = [lvl](const point& c) {
		std::map<int, std::vector<std::string>> codes;
		lvl->get_all_tile_rect(c.x, c.y, c.x, c.y, codes);
		return codes;
	};
	const std::vector<std::string> erased(1, std::string());
	for (const point& s : tile_selection_.tiles) {
		for (const point& c : {corner(s), corner(destination(s))}) {
			for (const auto& layer : cell_codes(c)) {
				writes.push_back(cell_write{layer.first, c, erased});
			}
		}
	}
	for (const point& s : tile_selection_.tiles) {
		for (const auto& layer : cell_codes(corner(s))) {
			writes.push_back(cell_write{layer.first, corner(destination(s)), layer.second});
		}
	}
	const bool rebuild = !tile_selection_.empty();
	tile_selection moved;
	for (const point& s : tile_selection_.tiles) {
		moved.tiles.push_back(destination(s));
	}
	const tile_selection old = tile_selection_;
	// The move may grow the layers: the log notes that too.
	execute_tile_command(
	    [lvl, writes](level::tile_edit_log* log) {
		    for (const cell_write& w : writes) {
			    lvl->add_tile_rect_vector(w.zorder, w.at.x, w.at.y, w.at.x, w.at.y, w.codes, log);
		    }
	    },
	    [this, lvl, rebuild, moved] {
		    if (rebuild) {
			    lvl->start_rebuild_tiles_in_background(std::vector<int>());
		    }
		    set_selection(moved);
	    },
	    [this, lvl, rebuild, old] {
		    if (rebuild) {
			    lvl->start_rebuild_tiles_in_background(std::vector<int>());
		    }
		    set_selection(old);
	    },
	    true);
}

void editor::handle_drawing_rect(int, int)
{
	int cx = 0, cy = 0, buttons = 0;
	level_point(&cx, &cy, &buttons);
	const int left = tile_grid_floor(std::min(anchorx_, cx));
	const int right = tile_grid_floor(std::max(anchorx_, cx) + 32);
	const int top = tile_grid_floor(std::min(anchory_, cy));
	const int bottom = tile_grid_floor(std::max(anchory_, cy) + 32);
	const rect cells(left, top, right - left, bottom - top);
	if (cells == last_preview_rect) {
		return;
	}
	if (tool() == TOOL_DRAW_RECT) {
		lvl_->enable_background_tile_rebuilds();
		if (preview_command_) {
			preview_command_->undo_command();
		}
		const std::size_t entries = history_.undo_stack().size();
		if (buttons == SDL_BUTTON_LMASK) {
			paint_tile_rect(anchorx_, anchory_, cx, cy);
		} else {
			clear_tile_rect(anchorx_, anchory_, cx, cy);
		}
		// The preview stays off the undo stack until the release makes it final; a rectangle that
		// changes nothing made no entry to take.
		preview_command_.reset(history_.undo_stack().size() > entries
		                           ? new executable_command(history_.take_newest())
		                           : nullptr);
		lvl_->finish_background_tile_rebuilds();
	}
	last_preview_rect = cells;
}

void editor::paint_tile_rect(int x1, int y1, int x2, int y2)
{
	const tileset& t = all_tilesets()[cur_tileset_];
	// A layer scrolling at its own speed shows this level point under the pointer.
	const int dx = (100 - t.x_speed) * xpos_ / 100;
	const int dy = (100 - t.y_speed) * ypos_ / 100;
	add_tile_rect(t.zorder, t.type, x1 + dx, y1 + dy, x2 + dx, y2 + dy);
	lvl_->set_tile_layer_speed(t.zorder, t.x_speed, t.y_speed);
}

void editor::end_drawing_rect()
{
	if (drawing_rect_ && preview_command_) {
		// The release went to a dialog: the rectangle on screen is the drag's result.
		history_.record_applied(*preview_command_);
		preview_command_.reset();
	}
	drawing_rect_ = false;
}
