// A button with an on/off state: a tick image beside a bitmap-font text, flipped by every click.
#pragma once

#include "gui/button.hpp"

#include <boost/function.hpp>

#include <string>

namespace gui
{

// Keeps its size across clicks; the handler hears the new state after each.
// The text is shown untranslated.
class checkbox : public button
{
  public:
	checkbox(const std::string& text, bool ticked, boost::function<void(bool)> onclick,
	         BUTTON_RESOLUTION resolution = BUTTON_RESOLUTION_NORMAL);
	bool ticked() const { return ticked_; }
	// The label: a two-column grid of the tick image and the text.
	static widget_ptr create_checkbox_widget(const std::string& text, bool ticked);

  private:
	void on_click();

	std::string label_text_;
	boost::function<void(bool)> onclick_;
	bool ticked_;
};

} // namespace gui
