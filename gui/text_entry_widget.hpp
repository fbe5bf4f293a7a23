// A one-line text entry: the text, a cursor, key editing and drawing in the "default" bitmap font. It stands
// in for the toolkit's full entry widget with the same calls (text, set_text, process_event, draw).
#pragma once

#include <SDL.h>

#include <string>

namespace gui
{

class text_entry_widget
{
  public:
	text_entry_widget() = default;

	void set_loc(int x, int y)
	{
		x_ = x;
		y_ = y;
	}
	void set_dim(int w, int h)
	{
		w_ = w;
		h_ = h;
	}
	int x() const { return x_; }
	int y() const { return y_; }
	int width() const { return w_; }
	int height() const { return h_; }

	bool visible() const { return visible_; }
	void set_visible(bool value) { visible_ = value; }

	const std::string& text() const { return text_; }
	// Replaces the text and puts the cursor before its first character.
	void set_text(const std::string& text);
	// The cursor as a byte offset into text(), always at a character boundary.
	std::size_t cursor() const { return cursor_; }

	// Edits the text from a key press: a printable character (SDL's unicode
	// field, stored as UTF-8) goes in at the cursor; Backspace, Delete, Left,
	// Right, Home and End act on the text. Returns whether the event was used;
	// a claimed event, or any other event, is left alone.
	bool process_event(const SDL_Event& event, bool claimed);

	// A dark box with the text and the cursor, when visible.
	void draw() const;

  private:
	std::size_t previous_boundary(std::size_t pos) const;
	std::size_t next_boundary(std::size_t pos) const;

	int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
	bool visible_ = true;
	std::string text_;
	std::size_t cursor_ = 0;
};

} // namespace gui
