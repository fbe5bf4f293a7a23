// Makes labels of one colour and size.
#pragma once

#include "gui/widget.hpp"

#include <SDL.h>

#include <string>

namespace gui
{

class label_factory
{
  public:
	label_factory(const SDL_Color& color, int size) : color_(color), size_(size) {}
	widget_ptr create(const std::string& text) const;
	widget_ptr create(const std::string& text, const std::string& tooltip) const;

  private:
	SDL_Color color_;
	int size_;
};

} // namespace gui
