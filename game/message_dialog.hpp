// The message box over the game: text revealed like a typewriter, optional options chosen with the arrows.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"

#include <string>
#include <vector>

// At most one is current; while one is, the level runner hands it the frames
// instead of processing the level. The dialog keeps no result: a caller that
// needs the chosen option reads it before the closing key is processed.
class message_dialog
{
  public:
	// Null when no dialog is shown.
	static message_dialog* current();
	// Replaces the current dialog by a new one, three lines high and 650
	// wide, centred on the screen; returns at once.
	static void show_modal(const std::string& text, const std::vector<std::string>* options = nullptr);
	// Destroys the current dialog.
	static void clear();

	message_dialog(const std::string& text, const rect& area,
	               const std::vector<std::string>* options = nullptr);
	message_dialog(const message_dialog&) = delete;
	message_dialog& operator=(const message_dialog&) = delete;

	// Takes every pending event (only key presses count; the rest, a quit
	// request included, are dropped) and reveals the text one step. A key
	// once all text is shown destroys the dialog through clear(); the caller
	// must not touch it after that. A hot key (F11, Ctrl+M do what they do in
	// play, the rest nothing) or a modifier on its own is no such key.
	void process();
	void draw() const;

	// The greedy word wrap, lines of fewer than `capacity` characters from
	// each line's start; a longer word stands alone, a newline always ends a
	// line and a line's leading blanks are removed.
	static std::vector<std::string> wrap(const std::string& text, int capacity);

	// One key press (an SDL key symbol); false when it closed the dialog,
	// which is then destroyed.
	bool handle_key(int key);
	// One frame of the reveal: a character every 3 frames, every frame while
	// a key is held.
	void advance_reveal(bool key_held);

	bool complete() const { return text_line_ >= static_cast<int>(lines_.size()); }
	int text_line() const { return text_line_; }
	int text_char() const { return text_char_; }
	int num_lines() const { return static_cast<int>(lines_.size()); }
	const std::string& line_text(int i) const { return line_texts_[i]; }
	// How many characters line i reveals before the next line begins.
	int line_chars(int i) const;
	int selected_option() const { return selected_option_; }
	const rect& area() const { return area_; }

  private:
	rect area_;
	int line_height_;
	int text_line_;
	int text_char_;
	int frame_;
	std::vector<graphics::texture> lines_;
	std::vector<std::string> line_texts_;
	std::vector<graphics::texture> options_;
	int selected_option_;
};
