// A texture, or a rectangle of one, stretched over the widget.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"

#include <string>

namespace gui
{

class image_widget : public widget
{
  public:
	// A negative width or height takes the texture's.
	image_widget(const graphics::texture& tex, int w = -1, int h = -1);
	image_widget(const std::string& path, int w = -1, int h = -1);
	// In texture pixels; an area of width 0 shows the whole texture.
	void set_area(const rect& area) { area_ = area; }
	void set_rotation(float degrees) { rotate_ = degrees; }
	void handle_draw() const override;

  private:
	void init_size(int w, int h);

	graphics::texture texture_;
	float rotate_ = 0;
	rect area_;
};

} // namespace gui
