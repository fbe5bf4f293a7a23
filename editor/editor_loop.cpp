// The editor's entry and frame loop: one editor per level file for the rest of the run, the window in the
// editor's size while a loop runs, and per frame the tool palette, the ghost object, scrolling and
// panning, pencil strokes, the events offered to the dialogs first, the drawing and 20 ms pacing. Also
// the developer's way in: the "editor" utility.
#include <SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <exception>
#include <iostream>

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "formula/formula.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

int editor_window_w = 0, editor_window_h = 0;
int active_edit_loops = 0;
// Set when the window was closed and the developer agreed to leave: no other
// level is edited after this one.
bool window_closed = false;

int video_flags(bool resizable)
{
	return SDL_OPENGL | (resizable ? SDL_RESIZABLE : 0) | (preferences::fullscreen() ? SDL_FULLSCREEN : 0);
}

// A size change the program made itself comes back from the window system as a
// resize: left queued it would undo the next change.
void drop_queued_resizes()
{
	SDL_PumpEvents();
	SDL_Event e;
	while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0) {
	}
}

// The window in the editor's size while any edit loop runs, and the game's again
// when the last one ends, however it ends.
class editor_window_scope
{
  public:
	editor_window_scope() : game_w_(preferences::window_width()), game_h_(preferences::window_height())
	{
		if (editor_window_w == 0) {
			editor_window_w = game_w_ + 260;
			editor_window_h = game_h_ + 40;
		}
		if (++active_edit_loops == 1) {
			if (graphics::set_video_mode(editor_window_w, editor_window_h, 0, video_flags(true))) {
				preferences::set_window_width(editor_window_w);
				preferences::set_window_height(editor_window_h);
				drop_queued_resizes();
			} else {
				std::cerr << "could not set the editor's video mode " << editor_window_w << "x"
				          << editor_window_h << ": " << SDL_GetError() << "\n";
				editor_window_w = game_w_;
				editor_window_h = game_h_;
			}
		}
	}
	~editor_window_scope()
	{
		if (--active_edit_loops == 0) {
			preferences::set_window_width(game_w_);
			preferences::set_window_height(game_h_);
			graphics::set_video_mode(game_w_, game_h_, 0, video_flags(preferences::resizable()));
			drop_queued_resizes();
		}
	}
	editor_window_scope(const editor_window_scope&) = delete;
	editor_window_scope& operator=(const editor_window_scope&) = delete;

  private:
	int game_w_, game_h_;
};

// The editor of a level file, opened when there is none yet. When the file
// cannot be opened and another level is being edited, the failure is told
// (naming the file and the line at fault) and the answer is null, so that the
// edited level stays open; the first level of a run has nothing to go back to,
// and its failure ends the program as any bad data does.
editor* open_editor(const std::string& name, bool can_go_back)
{
	const auto found = editor::cache().find(name);
	if (found != editor::cache().end() && found->second) {
		return found->second;
	}
	if (!can_go_back) {
		editor* const e = new editor(name);
		editor::cache()[name] = e;
		return e;
	}
	std::string error;
	try {
		const data_errors_unwind_scope unwind;
		// Parsed first: a file that does not parse is told by its line.
		if (reload_level_zml(name, &error)) {
			editor* const e = new editor(name);
			editor::cache()[name] = e;
			return e;
		}
	} catch (const std::exception& failure) {
		error = failure.what();
		// Reading the level's objects had it on; nothing else in the editor does.
		game_logic::set_string_literal_mode(false);
	}
	editor_error("could not open the level " + name + ": " + error);
	return nullptr;
}

// A data error met by a frame's work (a file a menu or a dialog reads, an
// object's handler run by the ghost object) is told and the editor goes on:
// ending would lose the unsaved work of every open level. False for what is no
// data error, which goes on to the caller.
bool told_data_failure(const std::exception_ptr& failure)
{
	try {
		std::rethrow_exception(failure);
	} catch (const zml::parse_error& e) {
		std::cerr << e.message;
		editor_error(data_report_line(e.message));
	} catch (const zml::schema_error& e) {
		editor_error("schema error: " + e.message);
	} catch (const custom_object_type::load_error& e) {
		editor_error(e.message);
	} catch (const game_logic::formula_error&) {
		// Its report, with the formula's place, is written already.
		editor_error("a formula failed: " + game_logic::last_executed_formula_place());
	} catch (const data_error& e) {
		// A type error's first line has no place; the formula that ran has.
		const std::string place = game_logic::last_executed_formula_place();
		const std::string type_error = "type error";
		const std::string what = data_report_line(e.what());
		editor_error(what.compare(0, type_error.size(), type_error) == 0 && !place.empty()
		                 ? place + ": " + what
		                 : what);
	} catch (const level_load_error& e) {
		editor_error(data_report_line(e.what()));
	} catch (const editor::load_error& e) {
		editor_error(e.what());
	} catch (...) {
		return false;
	}
	// An object being read had it on when the error came.
	game_logic::set_string_literal_mode(false);
	return true;
}

} // namespace

void editor::edit(const char* level_cfg, int x, int y)
{
	preferences::editor_screen_size_scope screen_size;
	// Held over every level edited here, so that a switch of level keeps the
	// editor's window instead of giving it back to the game in between.
	const editor_window_scope window;
	window_closed = false;
	std::string name = level_cfg;
	bool first = true;
	editor* e = nullptr;
	// One level after another, never one inside another: a designer switching
	// levels all evening must not pile up loops and window modes.
	for (;;) {
		// A copy, not a reference into the cache: "Save As..." moves the entry.
		editor* const next = open_editor(name, e != nullptr);
		if (next) {
			e = next;
		} else {
			// Back to the level edited before, its unsaved work as it was.
			name = e->filename();
		}
		if (first && x != -1) {
			e->set_pos(x, y);
		}
		first = false;
		e->edit_loop();
		// After "Save As..." the editor's name is the requested one: leaving means leaving.
		if (window_closed || requested_level() == name || requested_level() == e->filename()) {
			break;
		}
		name = requested_level();
	}
	clear_level_zml_cache();
}

void editor::edit_loop()
{
	const editor_window_scope window;

	stats::flush();
	try {
		load_stats();
	} catch (...) {
		add_debug_message("Error parsing stats");
		std::cerr << "ERROR LOADING STATS\n";
	}
	lvl_->set_as_current_level();
	for (const entity_ptr& e : std::vector<entity_ptr>(lvl_->get_chars())) {
		if (entity_collides_with_level(*lvl_, *e, MOVE_NONE)) {
			if (place_entity_in_level(*lvl_, *e)) {
				add_debug_message("Adjusted position of " + e->type_id() + " to fit in the level");
			} else {
				add_debug_message(e->type_id() + " is in an illegal position and can't be auto-corrected");
			}
		}
	}
	report_missing_neighbours();
	report_segments_past_the_bound();
	requested_level() = filename_;

	tileset_dialog_.reset(new editor_dialogs::tileset_editor_dialog(*this));
	layers_dialog_.reset(new editor_dialogs::editor_layers_dialog(*this));
	current_dialog_ = tileset_dialog_.get();

	glEnable(GL_BLEND);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	change_tool(tool_);
	done_ = false;
	int prev_mx = -1, prev_my = -1;

	while (!done_) {
		const Uint32 t0 = SDL_GetTicks();
		try {
			const data_errors_unwind_scope unwind;
			if (!run_frame(prev_mx, prev_my)) {
				return;
			}
		} catch (...) {
			if (!told_data_failure(std::current_exception())) {
				throw;
			}
		}
		const int left = int(t0) + 20 - int(SDL_GetTicks());
		SDL_Delay(Uint32(std::max(1, left)));
	}
}

bool editor::run_frame(int& prev_mx, int& prev_my)
{
	if (editor_mode_dialog_) {
		editor_mode_dialog_->refresh_selection();
	}
	process_ghost_objects();
	handle_scrolling();

	int mx = 0, my = 0;
	const int buttons = get_mouse_state(&mx, &my);
	if (!buttons) {
		end_drawing_rect();
	}
	if (prev_mx != -1 && prev_my != -1 && (buttons & SDL_BUTTON_MMASK)) {
		xpos_ -= (mx - prev_mx) * zoom_;
		ypos_ -= (my - prev_my) * zoom_;
	}
	prev_mx = mx;
	prev_my = my;

	const bool object_mode = tool() == TOOL_ADD_OBJECT || tool() == TOOL_SELECT_OBJECT;
	const int px = mx * zoom_ + xpos_, py = my * zoom_ + ypos_;
	const int palette_x = editor_mode_dialog_ ? editor_mode_dialog_->x() : graphics::screen_width();
	if (property_dialog_ && dragged_editor_variable()) {
		drag_variable(mx, my);
	} else if (object_mode && !buttons) {
		update_ghost_object(px, py);
	} else if (object_mode && buttons && lvl_->editor_highlight()) {
		if (mx < palette_x) {
			drag_selection(mx, my);
		}
	} else if (drawing_rect_) {
		handle_drawing_rect(mx, my);
	}

	if (!object_mode) {
		lvl_->set_editor_highlight(tool() == TOOL_EYEDROPPER
		                               ? lvl_->get_next_character_at_point(px, py, xpos_, ypos_)
		                               : entity_ptr());
		remove_ghost_objects();
		ghost_objects_.clear();
	}

	const int menu_height = editor_menu_dialog_ ? editor_menu_dialog_->height() : 0;
	if (tool() == TOOL_PENCIL && buttons && my > menu_height && mx < palette_x) {
		std::vector<point>& stroke = pencil_stroke_points();
		const point p(px, py);
		// By cell: a pointer wandering inside a cell it has painted adds no more undo entries.
		const auto same_cell = [&p](const point& q) {
			return tile_grid_floor(q.x) == tile_grid_floor(p.x) &&
			       tile_grid_floor(q.y) == tile_grid_floor(p.y);
		};
		if (std::none_of(stroke.begin(), stroke.end(), same_cell)) {
			stroke.push_back(p);
			if (buttons & SDL_BUTTON_LMASK) {
				paint_tile_rect(px, py, px, py);
			} else {
				clear_tile_rect(px, py, px, py);
			}
		}
	}

	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		if (offer_to_dialogs(event)) {
			continue;
		}
		switch (event.type) {
		case SDL_KEYDOWN:
			if (event.key.keysym.sym == SDLK_ESCAPE && confirm_quit()) {
				return false;
			}
			handle_key_press(event.key);
			break;
		case SDL_MOUSEBUTTONDOWN:
			handle_mouse_button_down(event.button);
			break;
		case SDL_MOUSEBUTTONUP:
			handle_mouse_button_up(event.button);
			break;
		case SDL_QUIT:
			// Closing the window is leaving: the unsaved changes are asked about as on Escape.
			if (confirm_quit()) {
				window_closed = true;
				done_ = true;
			}
			break;
		case SDL_VIDEORESIZE:
			resize_window(event.resize.w, event.resize.h);
			break;
		default:
			break;
		}
	}

	lvl_->complete_rebuild_tiles_in_background();
	draw();
	return true;
}

void editor::drag_variable(int mx, int my)
{
	const editor_variable_info* var = dragged_editor_variable();
	int v = 0;
	if (var->type() == editor_variable_info::type_x) {
		v = mx * zoom_ - anchorx_ + xpos_;
	} else if (var->type() == editor_variable_info::type_y) {
		v = my * zoom_ - anchory_ + ypos_;
	}
	const entity_ptr obj = property_dialog_->get_entity();
	if (obj) {
		v += dragged_variable_start();
		if (SDL_GetModState() & (KMOD_LCTRL | KMOD_RCTRL)) {
			v = (v + 16) / 32 * 32;
		}
		change_editor_variable(obj, var->variable_name(), variant(v));
	}
}

bool editor::offer_to_dialogs(const SDL_Event& event)
{
	gui::dialog* const dialogs[] = {editor_menu_dialog_.get(), editor_mode_dialog_.get(), current_dialog_,
	                                layers_dialog_.get()};
	for (gui::dialog* d : dialogs) {
		if (d && d->process_event(event, false)) {
			return true;
		}
	}
	return false;
}

void editor::resize_window(int w, int h)
{
	if (!graphics::set_video_mode(w, h, 0, video_flags(true))) {
		return;
	}
	editor_window_w = w;
	editor_window_h = h;
	preferences::set_window_width(w);
	preferences::set_window_height(h);
	layout_side_dialog();
}

void editor::update_ghost_object(int px, int py)
{
	remove_ghost_objects();
	const entity_ptr found = lvl_->get_next_character_at_point(px, py, xpos_, ypos_);
	for (const entity_ptr& g : ghost_objects_) {
		lvl_->add_character(g);
	}
	lvl_->set_editor_highlight(found);
	if (ghost_objects_.empty() && found && !found->is_human()) {
		const entity_ptr copy = found->clone();
		if (copy && !entity_collides_with_level(*lvl_, *copy, MOVE_NONE)) {
			ghost_objects_.push_back(copy);
			lvl_->add_character(copy);
			// Its "start_level" runs with the ghost alone in the level, as the
			// object's first cycle in a game would see itself.
			// Swapped back however the event ends: a type error in its handler
			// must not leave the level holding the ghost alone, to be saved so.
			struct swapped_chars {
				level& lvl;
				std::vector<entity_ptr>& chars;
				swapped_chars(level& l, std::vector<entity_ptr>& c) : lvl(l), chars(c)
				{
					lvl.swap_chars(chars);
				}
				~swapped_chars() { lvl.swap_chars(chars); }
			} alone(*lvl_, ghost_objects_);
			copy->handle_event(OBJECT_EVENT_START_LEVEL);
		}
	} else if (!ghost_objects_.empty() && !found) {
		remove_ghost_objects();
		ghost_objects_.clear();
	}
}

// The level designer's way into the editor, outside the game:
// `quillby --utility=editor LEVEL` (`make edit LEVEL=...` in the sample's directory). Not on compiled
// data: a level opened and saved there is the compiled copy, which the next compile writes again from
// the loose level, and the work would be in no file.
[[maybe_unused]] const int editor_refuses_compiled_data = test::refuse_utility_on_compiled_data(
    "editor",
    "edits the loose levels of the level directory, which the compilers read, not the compiled data: "
    "start it without --compiled");
UTILITY_TAKING(editor, (test::utility_arguments{
                           1, 1, "LEVEL (a file of the level directory, such as to-the-cottage.cfg)"}))
{
	editor::edit(args.front().c_str(), -1, -1);
}
