// A one-line text field: the text in the "default" bitmap font with a bar for the cursor, edited byte by
// byte.
#pragma once

#include "gui/graphical_font.hpp"
#include "gui/widget.hpp"

#include <string>

namespace gui
{

// No focus, frame or length limit: its owner reads the text when it needs it.
// Printable characters are claimed; the editing keys (Backspace, Delete, Left,
// Right) and every other key are left to the other listeners.
class text_entry_widget : public widget
{
  public:
	// Switches SDL's Unicode translation of key events on, for good.
	text_entry_widget();

	const std::string& text() const { return text_; }
	// Puts the cursor at the start.
	void set_text(const std::string& text);
	// A byte index, 0 to the text's length.
	std::size_t cursor() const { return std::size_t(cursor_); }

	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	std::string text_;
	int cursor_ = 0;
	mutable const_graphical_font_ptr font_;
};

} // namespace gui
