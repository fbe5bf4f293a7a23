// The developer's console loop: typed formulas run on the object, history with Up and Down, Escape leaves.
#include "objects/debug_console.hpp"

#include <GL/gl.h>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "game/draw_scene.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"

namespace
{

const int console_x = 10;
const int console_y = 300;
const int console_w = 300;
const int console_h = 20;
// As the speech dialog's loop: the console is a modal pause of the game.
const int frame_delay_ms = 20;

} // namespace

debug_console_command::debug_console_command() : history_pos_(0)
{
	entry_.set_loc(console_x, console_y);
	entry_.set_dim(console_w, console_h);
}

void debug_console_command::execute(level& lvl, entity& ob) const
{
	history_.clear();
	history_pos_ = 0;
	// Held: a typed line may remove the object from the level.
	const entity_ptr keep(&ob);
	while (!run_frame(lvl, ob)) {
	}
}

bool debug_console_command::run_frame(level& lvl, entity& ob) const
{
	bool leave = false;
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		handle_event(event, ob, &leave);
	}
	draw_scene(lvl, last_draw_position(), lvl.player().get(), true);
	entry_.draw();
	glFlush();
	SDL_GL_SwapBuffers();
	SDL_Delay(frame_delay_ms);
	return leave;
}

void debug_console_command::handle_event(const SDL_Event& event, entity& ob, bool* leave) const
{
	if (event.type == SDL_KEYDOWN) {
		*leave = event.key.keysym.sym == SDLK_ESCAPE;
		switch (event.key.keysym.sym) {
		case SDLK_RETURN: {
			const std::string text = entry_.text();
			history_.push_back(text);
			history_pos_ = static_cast<int>(history_.size());
			entry_.set_text("");
			run_line(text, ob);
			break;
		}
		case SDLK_UP:
			if (history_pos_ > 0) {
				--history_pos_;
				show_history_line();
			}
			break;
		case SDLK_DOWN:
			// Signed: with an empty history the last index is -1, and the
			// position goes to the empty line after the newest entry.
			if (history_pos_ < static_cast<int>(history_.size()) - 1) {
				++history_pos_;
				show_history_line();
			} else {
				history_pos_ = static_cast<int>(history_.size());
				entry_.set_text("");
			}
			break;
		default:
			break;
		}
	}
	entry_.process_event(event, false);
}

void debug_console_command::show_history_line() const
{
	ASSERT_LT(history_pos_, static_cast<int>(history_.size()));
	entry_.set_text(history_[history_pos_]);
}

void debug_console_command::run_line(const std::string& text, entity& ob) const
{
	try {
		const game_logic::formula f(zml::value(text), get_custom_object_functions_symbol_table());
		const variant result = f.execute(ob);
		ob.execute_command(result);
		add_debug_message(result.to_debug_string());
	} catch (const game_logic::formula_error&) {
		add_debug_message("error parsing formula");
	} catch (...) {
		add_debug_message("unknown error parsing formula");
	}
}

variant debug_console_function::execute(const game_logic::formula_callable&) const
{
	return variant(new debug_console_command);
}
