// The conversation box: what a speaking object says, two lines at a time in a framed box across the bottom
// of the view (near its top for a speaker standing high), revealed a character a cycle, with an arrow
// toward the speaker and, once the text is shown, the answers with a cursor at the chosen one.
#pragma once

#include "core/geometry.hpp"
#include "objects/entity.hpp"

#include <SDL.h>

#include <string>
#include <vector>

class speech_dialog
{
  public:
	// What process reads of the joysticks: the directions and the buttons
	// held, bit n for button n (buttons 0 to 15).
	struct pad_state {
		bool up = false;
		bool down = false;
		unsigned buttons = 0;
		bool button(int n) const { return (buttons >> n) & 1u; }
	};
	// Refreshes the joysticks and reads them.
	static pad_state read_pad();

	// No speaker, no text, answer 0 selected, no expiration.
	speech_dialog();
	~speech_dialog();
	speech_dialog(const speech_dialog&) = delete;
	speech_dialog& operator=(const speech_dialog&) = delete;

	// One game cycle, with the joysticks as they are. True when the dialog is
	// finished: at once while dialogs are being skipped, on the cycle that
	// reaches the expiration, and on a new press of joystick button 0 or 10
	// while the dialog has no expiration.
	bool process();
	bool process(const pad_state& pad);
	// A key or mouse event. True once the player has finished: dismissed the
	// last lines, or confirmed an answer.
	bool key_press(const SDL_Event& event);
	// Chooses the answer under the point (view units); true when the point
	// lies in the answer area, and otherwise no answer is chosen (-1).
	bool handle_mouse_move(int x, int y);
	// The box, the arrow toward the speaker, the text, the scroll arrow and the
	// answers, in screen coordinates. Places the box at the first draw after
	// a speaker change.
	void draw();

	// The speaker of the next text, on the side opposite to the last one.
	void set_speaker_and_flip_side(const entity_ptr& speaker);
	// Stores the speaker for one side without changing which side speaks.
	void set_speaker(const entity_ptr& speaker, bool left_side);
	void set_side(bool left_side) { left_side_speaking_ = left_side; }
	// Every string cut at its newlines, empty pieces dropped; no other
	// wrapping. The reveal starts again.
	void set_text(const std::vector<std::string>& text);
	// An empty list removes the answers; selects answer 0 and measures the
	// room the answers take.
	void set_options(const std::vector<std::string>& options);

	// Bytes of the first two lines, the part of the text that shows.
	int text_length() const;
	// The choice moves with wrap-around.
	void move_up();
	void move_down();

	// May lie outside the answers (-1 for none, or a default the runner wrote);
	// whoever acts on it checks the range.
	int option_selected() const { return option_selected_; }
	void set_option_selected(int n) { option_selected_ = n; }
	// The cycle on which the dialog ends by itself; 0 or less: never.
	int expiration() const { return expiration_; }
	void set_expiration(int cycle) { expiration_ = cycle; }

	// The current speaker (it may be empty).
	const entity_ptr& speaker() const { return left_side_speaking_ ? left_ : right_; }
	bool left_side_speaking() const { return left_side_speaking_; }
	// The lines still to show; the first two are visible.
	const std::vector<std::string>& lines() const { return text_; }
	const std::vector<std::string>& options() const { return options_; }
	// Bytes of the visible lines revealed so far.
	int text_char() const { return text_char_; }
	bool text_complete() const { return text_char_ >= text_length(); }
	int cycle() const { return cycle_; }
	int option_width() const { return option_width_; }
	// The box's inner rectangle in view units; empty until placed by draw.
	const rect& pane_area() const { return pane_area_; }

  private:
	int cycle_;
	entity_ptr left_;
	entity_ptr right_;
	bool left_side_speaking_;
	std::vector<std::string> text_;
	int text_char_;
	std::vector<std::string> options_;
	int option_selected_;
	int option_width_;
	bool joystick_button_pressed_;
	bool joystick_up_pressed_;
	bool joystick_down_pressed_;
	int expiration_;
	rect pane_area_;
};
