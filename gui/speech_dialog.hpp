// The conversation box: a speaker's portrait on one side, paragraphs revealed letter by letter, and the
// answers the player picks from with the arrow keys.
#pragma once

#include "objects/entity.hpp"

#include <SDL.h>

#include <string>
#include <vector>

class speech_dialog
{
  public:
	// No speaker, no text, answer 0 selected, no expiration.
	speech_dialog();
	virtual ~speech_dialog();
	speech_dialog(const speech_dialog&) = delete;
	speech_dialog& operator=(const speech_dialog&) = delete;

	// One frame: the reveal moves on and the lifetime counts down. True once
	// the dialog has expired, and at once while dialogs are being skipped.
	virtual bool process();
	// A key, click or mouse event. True once the player has finished the page:
	// read it to the end, or confirmed the selected answer.
	bool key_press(const SDL_Event& event);
	// In screen coordinates, over the bottom of the view.
	virtual void draw() const;

	// The speaker of the next text, on the side opposite to the last one.
	void set_speaker_and_flip_side(const entity_ptr& speaker);
	void set_speaker(const entity_ptr& speaker, bool left_side);
	// Word-wraps the paragraphs and starts the reveal again.
	void set_text(const std::vector<std::string>& paragraphs);
	// An empty list removes the answers; selects answer 0.
	void set_options(const std::vector<std::string>& options);

	int option_selected() const { return option_selected_; }
	void set_option_selected(int n) { option_selected_ = n; }
	// In cycles; -1 (or any value up to 0) keeps the dialog until input ends it.
	int expiration() const { return expiration_; }
	void set_expiration(int cycles) { expiration_ = cycles; }

	const entity_ptr& speaker() const { return speaker_; }
	bool left_side_speaking() const { return left_side_speaking_; }
	// The wrapped lines of the current text, and how much of it is shown.
	const std::vector<std::string>& lines() const { return lines_; }
	const std::vector<std::string>& options() const { return options_; }
	bool text_complete() const;
	int cycle() const { return cycle_; }

	// Characters a wrapped line holds.
	static constexpr int line_capacity = 44;

  private:
	// The number of characters of all lines shown so far.
	std::size_t shown_chars() const { return shown_chars_; }
	std::size_t total_chars() const;

	entity_ptr speaker_;
	bool left_side_speaking_;
	std::vector<std::string> lines_;
	std::vector<std::string> options_;
	std::size_t shown_chars_;
	int option_selected_;
	int expiration_;
	int cycle_;
};
