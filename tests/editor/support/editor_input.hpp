// The editor under real input: the program's 800 by 600 window with the GUI art, a scratch copy of the
// sample game, XTest input, and one frame of the edit loop's pointer work (the ghost objects left out)
// run between inputs, so that the mouse handlers read the pointer and the modifiers as a user makes them.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>

#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "game/preferences.hpp"
#include "graphics/graphics_prefs.hpp"
#include "objects/editor_entity_info.hpp"
#include "tests/editor/support/xtest_fixture.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace editor_test
{

class input_fixture : public xtest_fixture
{
  protected:
	void SetUp() override
	{
		xtest_fixture::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		editor::pencil_stroke_points().clear();
		editor::grab_edges(false, false, false, false);
	}
	void TearDown() override
	{
		park_pointer();
		SDL_SetModState(KMOD_NONE);
		editor::grab_edges(false, false, false, false);
		fixture::TearDown();
	}

	// One frame of the edit loop as far as the pointer goes: the end of a
	// rectangle drag, object dragging or the rectangle preview, the highlight,
	// the pencil, then the events (the palette and the side dialog first).
	// Answers how many events it took.
	int frame(editor& e)
	{
		int mx = 0, my = 0;
		const int buttons = e.get_mouse_state(&mx, &my);
		if (!buttons) {
			e.end_drawing_rect();
		}
		level& lvl = e.get_level();
		const int t = e.tool();
		const bool object_mode = t == TOOL_ADD_OBJECT || t == TOOL_SELECT_OBJECT;
		const int lx = mx * e.zoom() + e.xpos(), ly = my * e.zoom() + e.ypos();
		if (const editor_variable_info* v = editor::dragged_editor_variable()) {
			// The handle follows the pointer from where the press took it.
			const entity_ptr o = e.property_dialog() ? e.property_dialog()->get_entity() : entity_ptr();
			if (o) {
				const int moved = v->type() == editor_variable_info::type_x   ? lx - press_x_
				                  : v->type() == editor_variable_info::type_y ? ly - press_y_
				                                                              : 0;
				e.change_editor_variable(o, v->variable_name(),
				                         variant(moved + editor::dragged_variable_start()));
			}
		} else if (object_mode && !buttons) {
			lvl.set_editor_highlight(lvl.get_next_character_at_point(lx, ly, e.xpos(), e.ypos()));
		} else if (object_mode && lvl.editor_highlight()) {
			if (mx < e.mode_dialog()->x()) {
				e.drag_selection(mx, my);
			}
		} else if (e.drawing_rect()) {
			e.handle_drawing_rect(mx, my);
		}
		if (!object_mode) {
			lvl.set_editor_highlight(t == TOOL_EYEDROPPER
			                             ? lvl.get_next_character_at_point(lx, ly, e.xpos(), e.ypos())
			                             : entity_ptr());
		}
		if (t == TOOL_PENCIL && buttons && mx < e.mode_dialog()->x()) {
			std::vector<point>& stroke = editor::pencil_stroke_points();
			const point p(lx, ly);
			if (std::find(stroke.begin(), stroke.end(), p) == stroke.end()) {
				stroke.push_back(p);
				if (buttons & SDL_BUTTON_LMASK) {
					e.paint_tile_rect(lx, ly, lx, ly);
				} else {
					e.clear_tile_rect(lx, ly, lx, ly);
				}
			}
		}
		int taken = 0;
		SDL_PumpEvents();
		SDL_Event ev;
		while (SDL_PollEvent(&ev)) {
			++taken;
			if (e.mode_dialog()->process_event(ev, false)) {
				continue;
			}
			if (e.current_dialog() && e.current_dialog()->process_event(ev, false)) {
				continue;
			}
			if (ev.type == SDL_MOUSEBUTTONDOWN) {
				press_x_ = lx;
				press_y_ = ly;
				e.handle_mouse_button_down(ev.button);
			} else if (ev.type == SDL_MOUSEBUTTONUP) {
				e.handle_mouse_button_up(ev.button);
			}
		}
		lvl.complete_rebuild_tiles_in_background();
		return taken;
	}

	// Frames until the input sent has arrived and a few quiet frames followed.
	void settle(editor& e)
	{
		const auto start = std::chrono::steady_clock::now();
		auto last = start;
		bool any = false;
		for (;;) {
			if (frame(e) > 0) {
				any = true;
				last = std::chrono::steady_clock::now();
			}
			const auto now = std::chrono::steady_clock::now();
			if (any ? now - last > std::chrono::milliseconds(50)
			        : now - start > std::chrono::milliseconds(400)) {
				// Once more, so the frame sees the state the last event left.
				frame(e);
				return;
			}
			SDL_Delay(5);
		}
	}

	void move(editor& e, int x, int y)
	{
		input_->move(x, y);
		settle(e);
	}
	void press(editor& e, int button = 1)
	{
		input_->press(button);
		settle(e);
	}
	void release(editor& e, int button = 1)
	{
		input_->release(button);
		settle(e);
	}
	void click(editor& e, int x, int y, int button = 1)
	{
		move(e, x, y);
		press(e, button);
		release(e, button);
	}
	// A press at the first point, moves through the others, the release at the last.
	void drag(editor& e, const std::vector<point>& path, int button = 1)
	{
		move(e, path.front().x, path.front().y);
		press(e, button);
		for (std::size_t i = 1; i < path.size(); ++i) {
			move(e, path[i].x, path[i].y);
		}
		release(e, button);
	}
	gui_test::xtest_input& input() { return *input_; }

	// The level point of the last press the frames handed on.
	int press_x_ = 0, press_y_ = 0;
};

// An empty level of air, w by h pixels, with the given extra attributes and objects.
inline std::string air_level(const std::string& id, int w, int h, const std::string& extra = std::string())
{
	return "[level]\nid=\"" + id + "\"\ndimensions=\"0,0," + std::to_string(w - 1) + "," +
	       std::to_string(h - 1) + "\"\n" + extra + "[/level]\n";
}

} // namespace editor_test
