// A text drawn with a bitmap font, untranslated (callers translate it first): the in-game menus' labels.
#pragma once

#include "gui/graphical_font.hpp"
#include "gui/widget.hpp"

#include <string>

namespace gui
{

class graphical_font_label : public widget
{
  public:
	// An unknown font stops the program with "UNKNOWN FONT: " and the id.
	graphical_font_label(const std::string& text, const std::string& font, int size = 2);
	// Resizes to the new text; the position stays.
	void set_text(const std::string& text);
	const std::string& text() const { return text_; }
	void handle_draw() const override;

  private:
	void resize();

	std::string text_;
	const_graphical_font_ptr font_;
	int size_;
};

typedef boost::shared_ptr<graphical_font_label> graphical_font_label_ptr;

} // namespace gui
