// Image widgets: the whole texture or its area, with exact texture coordinates.
#include "gui/image_widget.hpp"

#include "graphics/raster.hpp"

namespace gui
{

// Draws a texture, or an area of it, stretched to the widget. Both constructors store the texture
// before init_size, which reads its size for a negative width or height.
image_widget::image_widget(const graphics::texture& tex, int w, int h) : texture_(tex)
{
	init_size(w, h);
}

image_widget::image_widget(const std::string& path, int w, int h) : texture_(graphics::texture::get(path))
{
	init_size(w, h);
}

void image_widget::init_size(int w, int h)
{
	set_dim(w < 0 ? texture_.width() : w, h < 0 ? texture_.height() : h);
}

void image_widget::handle_draw() const
{
	if (area_.w() == 0) {
		graphics::blit_texture(texture_, x(), y(), width(), height(), rotate_, 0, 0, 1, 1);
		return;
	}
	const GLfloat tw = GLfloat(texture_.width()), th = GLfloat(texture_.height());
	// Pixel edges become fractions of the texture: an area from 16 to 32 in a texture 64 wide
	// spans 0.25 to 0.5.
	graphics::blit_texture(texture_, x(), y(), width(), height(), rotate_, GLfloat(area_.x()) / tw,
	                       GLfloat(area_.y()) / th, GLfloat(area_.x2()) / tw, GLfloat(area_.y2()) / th);
}

} // namespace gui
