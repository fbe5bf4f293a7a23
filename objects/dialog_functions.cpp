// Conversations: the modal speech dialog runner with its pages and answers, the transient dialogs shown
// while play goes on, and the markers of a skippable storyline sequence.
#include <algorithm>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <boost/shared_ptr.hpp>

#include "core/asserts.hpp"
#include "game/controls.hpp"
#include "game/draw_scene.hpp"
#include "game/level_runner.hpp"
#include "game/pause_scope.hpp"
#include "game/screen_position.hpp"
#include "game/sound.hpp"
#include "gui/pause_game_dialog.hpp"
#include "gui/speech_dialog.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/dialog_functions.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/object_functions_internal.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

// Game thread only. The modal runs in progress, nested ones included; each
// run takes its 1 off once, before its first answer's commands or at its end.
int speech_dialogs_running = 0;
// Between an executed begin_skip_dialog_sequence and the next end: skipping,
// once started, outlasts the conversation.
bool skip_sequence_active = false;

const Uint32 modal_frame_delay_ms = 20;

std::function<void(level&, int)>& frame_hook()
{
	static std::function<void(level&, int)> hook;
	return hook;
}

typedef boost::shared_ptr<speech_dialog> speech_dialog_ptr;

class speech_dialog_command : public custom_object_command_callable
{
  public:
	speech_dialog_command(std::vector<variant>& items, bool paused) : paused_(paused) { items_.swap(items); }
	void execute(level& lvl, custom_object& obj) const override;
	bool paused() const { return paused_; }

  private:
	std::vector<variant> items_;
	bool paused_;
};

class transient_speech_dialog_command : public custom_object_command_callable
{
  public:
	transient_speech_dialog_command(const entity_ptr& speaker, const std::vector<std::string>& text,
	                                int duration)
	    : speaker_(speaker), text_(text), duration_(duration)
	{
	}
	void execute(level& lvl, custom_object& obj) const override
	{
		const speech_dialog_ptr d(new speech_dialog);
		d->set_speaker(speaker_ ? speaker_ : entity_ptr(&obj), false);
		d->set_text(text_);
		// A dialog without expiry waits for input, which a transient one never
		// takes: a duration of 0 or less would keep it on screen for good.
		d->set_expiration(std::max(1, duration_));
		lvl.add_speech_dialog(d);
	}

  private:
	entity_ptr speaker_;
	std::vector<std::string> text_;
	int duration_;
};

class skip_sequence_command : public custom_object_command_callable
{
  public:
	explicit skip_sequence_command(bool begin) : begin_(begin) {}
	void execute(level&, custom_object&) const override
	{
		skip_sequence_active = begin_;
		if (!begin_) {
			stop_skipping_dialogs();
		}
	}

  private:
	bool begin_;
};

// Takes box off the level's dialog stack wherever it lies: a dialog pushed
// above it while the conversation ran (a transient one an object showed)
// stays, and is not taken instead of it.
void remove_dialog(level& lvl, const speech_dialog_ptr& box)
{
	std::vector<speech_dialog_ptr> above;
	while (lvl.num_speech_dialogs() > 0) {
		const speech_dialog_ptr top = lvl.current_speech_dialog();
		lvl.remove_speech_dialog();
		if (top == box) {
			break;
		}
		above.push_back(top);
	}
	for (std::vector<speech_dialog_ptr>::reverse_iterator i = above.rbegin(); i != above.rend(); ++i) {
		lvl.add_speech_dialog(*i);
	}
}

// One modal run's hold on the running count and on the level's dialog stack,
// given back on every way out.
class dialog_run
{
  public:
	explicit dialog_run(level& lvl) : lvl_(lvl), box_(new speech_dialog), counted_(true)
	{
		++speech_dialogs_running;
		lvl_.add_speech_dialog(box_);
	}
	~dialog_run()
	{
		remove_dialog(lvl_, box_);
		uncount();
	}
	dialog_run(const dialog_run&) = delete;
	dialog_run& operator=(const dialog_run&) = delete;

	void uncount()
	{
		if (counted_) {
			counted_ = false;
			--speech_dialogs_running;
		}
	}
	speech_dialog& box() { return *box_; }

  private:
	level& lvl_;
	speech_dialog_ptr box_;
	bool counted_;
};

bool is_user_event(Uint8 type)
{
	return type >= SDL_USEREVENT && type < SDL_NUMEVENTS;
}

// The frames of one page until the player has finished it.
void run_page_frames(const speech_dialog_command& cmd, level& lvl, speech_dialog& box, int default_answer)
{
	bool finished = false;
	for (int frame = 0; !finished; ++frame) {
		if (frame_hook()) {
			frame_hook()(lvl, frame);
		}
		if (!cmd.paused()) {
			lvl.process();
			lvl.fire_draw_event();
		}
		bool done = false;
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
			// The level runner reads no keys while a conversation runs: its hot
			// keys are read here, and none of them is an answer. The modifiers are
			// those held when the key went down (a quick Ctrl+S lets go first).
			if (event.type == SDL_KEYDOWN && conversation_hot_key(lvl, event.key.keysym, event.key.keysym.mod)) {
				continue;
			}
			if ((event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
			    is_user_event(event.type)) {
				start_skipping_dialogs();
				if (default_answer >= 0) {
					box.set_option_selected(default_answer);
				}
				continue;
			}
			if (event.type == SDL_KEYDOWN && is_modifier_key(event.key.keysym.sym)) {
				continue;
			}
			switch (event.type) {
			case SDL_KEYDOWN:
			case SDL_MOUSEMOTION:
			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP:
				if (!done) {
					done = box.key_press(event);
				}
				break;
			case SDL_QUIT:
				throw interrupt_game_exception(PAUSE_GAME_QUIT);
			default:
				break;
			}
		}
		if (cmd.paused()) {
			finished = done || box.process();
		} else {
			finished = !lvl.current_speech_dialog() || done;
		}
		const entity_ptr& player = lvl.player();
		draw_scene(lvl, last_draw_position(), player.get(), true);
		glFlush();
		SDL_GL_SwapBuffers();
		sound::process();
		SDL_Delay(modal_frame_delay_ms);
	}
}

void run_speech_dialog(const speech_dialog_command& cmd, level& lvl, custom_object& obj,
                       const std::vector<variant>& items);

// One page: paragraphs, answers with their commands, the default answer.
void run_page(const speech_dialog_command& cmd, level& lvl, custom_object& obj, dialog_run& run,
              const variant& page)
{
	std::vector<std::string> paragraphs;
	std::vector<std::string> answers;
	std::vector<variant> answer_commands;
	int default_answer = -1;
	bool default_mark = false;
	const std::vector<variant>& elements = page.as_list();
	for (const variant& e : elements) {
		if (e.is_string() && e.as_string() == "default_skip") {
			default_mark = true;
		} else if (e.is_list() && !paragraphs.empty()) {
			answers.push_back(paragraphs.back());
			paragraphs.pop_back();
			answer_commands.push_back(e);
			if (default_mark) {
				default_answer = static_cast<int>(answers.size()) - 1;
			}
			default_mark = false;
		} else {
			paragraphs.push_back(e.as_string());
		}
	}
	speech_dialog& box = run.box();
	box.set_text(paragraphs);
	box.set_options(answers);
	run_page_frames(cmd, lvl, box, default_answer);
	if (!answers.empty()) {
		const int selected = box.option_selected();
		if (selected >= 0 && selected < static_cast<int>(answers.size())) {
			run.uncount();
			obj.execute_command(answer_commands[selected]);
		}
	}
	box.set_options(std::vector<std::string>());
}

void run_speech_dialog(const speech_dialog_command& cmd, level& lvl, custom_object& obj,
                       const std::vector<variant>& items)
{
	dialog_run run(lvl);
	for (const variant& item : items) {
		if (item.is_callable()) {
			const formula_callable* c = item.as_callable();
			if (const entity* e = dynamic_cast<const entity*>(c)) {
				run.box().set_speaker_and_flip_side(entity_ptr(const_cast<entity*>(e)));
			} else if (const entity_command_callable* ec = dynamic_cast<const entity_command_callable*>(c)) {
				ec->execute(lvl, obj);
			} else if (const custom_object_command_callable* cc =
			               dynamic_cast<const custom_object_command_callable*>(c)) {
				cc->execute(lvl, obj);
			}
		} else if (item.is_list()) {
			if (item.num_elements() > 0 && item[0].is_callable()) {
				run_speech_dialog(cmd, lvl, obj, item.as_list());
			} else {
				run_page(cmd, lvl, obj, run, item);
			}
		}
	}
}

// What the outermost conversation changes, given back on every way out.
class conversation_scope
{
  public:
	explicit conversation_scope(level& lvl) : lvl_(lvl), was_in_dialog_(lvl.in_dialog())
	{
		lvl_.set_value("in_dialog", variant(1));
	}
	~conversation_scope()
	{
		lvl_.set_value("in_dialog", variant(was_in_dialog_ ? 1 : 0));
		if (!was_in_dialog_ && !skip_sequence_active) {
			stop_skipping_dialogs();
		}
	}
	conversation_scope(const conversation_scope&) = delete;
	conversation_scope& operator=(const conversation_scope&) = delete;

  private:
	level& lvl_;
	bool was_in_dialog_;
};

void speech_dialog_command::execute(level& lvl, custom_object& obj) const
{
	if (speech_dialogs_running == 0) {
		// Held: a handler may change the level's list.
		const std::vector<entity_ptr> chars = lvl.get_chars();
		for (const entity_ptr& c : chars) {
			c->handle_event(OBJECT_EVENT_BEGIN_DIALOG);
		}
	}
	// The lock is made after the flag's scope, so it is released first.
	conversation_scope scope(lvl);
	controls::local_controls_lock lock(0);
	// Held: an answer may drop the last reference to this command.
	const boost::intrusive_ptr<const speech_dialog_command> self(this);
	run_speech_dialog(*this, lvl, obj, items_);
}

variant make_speech_dialog(const game_logic::function_expression::args_list& args,
                           const formula_callable& variables, bool paused)
{
	std::vector<variant> items;
	items.reserve(args.size());
	for (const game_logic::expression_ptr& a : args) {
		items.push_back(eval(a, variables));
	}
	return variant(new speech_dialog_command(items, paused));
}

} // namespace

void set_speech_dialog_frame_hook(const std::function<void(level&, int)>& hook)
{
	frame_hook() = hook;
}

bool is_in_speech_dialog()
{
	return speech_dialogs_running > 0;
}

variant speech_dialog_function::execute(const formula_callable& variables) const
{
	return make_speech_dialog(args(), variables, false);
}

variant paused_speech_dialog_function::execute(const formula_callable& variables) const
{
	return make_speech_dialog(args(), variables, true);
}

variant begin_skip_dialog_sequence_function::execute(const formula_callable&) const
{
	return variant(new skip_sequence_command(true));
}

variant end_skip_dialog_sequence_function::execute(const formula_callable&) const
{
	return variant(new skip_sequence_command(false));
}

variant transient_speech_dialog_function::execute(const formula_callable& variables) const
{
	entity_ptr speaker;
	int duration = 100;
	std::vector<variant> commands;
	for (const game_logic::expression_ptr& a : args()) {
		const variant v = eval(a, variables);
		const entity_ptr e = object_functions::entity_or_null(v);
		if (e) {
			speaker = e;
		} else if (v.is_int()) {
			duration = v.as_int();
		} else if (v.is_list()) {
			std::vector<std::string> text;
			for (std::size_t i = 0; i < v.num_elements(); ++i) {
				text.push_back(v[i].as_string());
			}
			commands.push_back(variant(new transient_speech_dialog_command(speaker, text, duration)));
		} else {
			ASSERT_LOG(false, "UNRECOGNIZED ARGUMENT to transient_speech_dialog: " << v.to_debug_string());
		}
	}
	// The first list's dialog is pushed last, so it is on top and shows first.
	std::reverse(commands.begin(), commands.end());
	return variant(&commands);
}
