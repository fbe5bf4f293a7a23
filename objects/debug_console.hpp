// The developer's console: a modal loop over the level in which formulas are typed and run against the
// object that opened it, with a history of the lines entered.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "gui/text_entry_widget.hpp"
#include "objects/custom_object_commands.hpp"

class debug_console_command : public entity_command_callable
{
  public:
	// The input line at (10, 300), 300 by 20, an empty history.
	debug_console_command();

	// Frames until one whose last key press was Escape. The level is not
	// processed meanwhile. The history starts empty each time.
	void execute(level& lvl, entity& ob) const override;

	// One frame of the loop: every pending event handled, the scene and the
	// input line drawn, the buffers swapped, 20 ms of sleep. True when the
	// frame's last key press was Escape.
	bool run_frame(level& lvl, entity& ob) const;
	// One event; leave is set or cleared by every key press (Escape sets it).
	void handle_event(const SDL_Event& event, entity& ob, bool* leave) const;

	const gui::text_entry_widget& entry() const { return entry_; }
	const std::vector<std::string>& history() const { return history_; }
	// 0 to the history's size, where the size stands for the empty line after
	// the newest entry.
	int history_pos() const { return history_pos_; }

  private:
	// The typed line compiled, run on the object and its value shown.
	void run_line(const std::string& text, entity& ob) const;
	void show_history_line() const;

	// The command is a value of the formula that made it, hence const; the
	// console's state changes as it runs.
	mutable gui::text_entry_widget entry_;
	mutable std::vector<std::string> history_;
	mutable int history_pos_;
};
