// A button showing a key's name that captures the next key pressed after a click; and the keys' display
// names.
#pragma once

#include "gui/button.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"

#include <SDL.h>

#include <string>

namespace gui
{

// The short display name of a key: seventeen fixed names (arrows as arrow
// characters), otherwise SDL's name in capitals with the first word cut to its
// first letter ("left shift" is LSHIFT). The formula key constants use it.
std::string get_key_name(SDLKey key);

// Always the regular frame set; its owner reads the chosen key with get_key.
// Return and Escape are never captured: they stay the dialog's keys.
class key_button : public widget
{
  public:
	key_button(SDLKey key, BUTTON_RESOLUTION resolution = BUTTON_RESOLUTION_NORMAL);

	SDLKey get_key() const { return key_; }
	bool capturing() const { return capturing_; }
	// Strictly inside: the edge lines are outside.
	bool in_button(int x, int y) const;
	// The name shown now ("..." while capturing).
	const std::string& shown_name() const;
	const const_framed_gui_element_ptr& current_frame() const { return current_frame_; }

	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	void set_label_text(const std::string& text);

	BUTTON_RESOLUTION resolution_;
	widget_ptr label_;
	SDLKey key_;
	bool capturing_ = false;
	const_framed_gui_element_ptr normal_frame_;
	const_framed_gui_element_ptr pressed_frame_;
	const_framed_gui_element_ptr focus_frame_;
	const_framed_gui_element_ptr current_frame_;
};

typedef boost::shared_ptr<key_button> key_button_ptr;

} // namespace gui
