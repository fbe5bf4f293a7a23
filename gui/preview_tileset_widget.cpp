// Tileset previews: the map's origin at the widget's corner, the tiles scaled uniformly to fit.
#include "gui/preview_tileset_widget.hpp"

#include "graphics/blit_queue.hpp"
#include "level/tile_map.hpp"

#include <GL/gl.h>

#include <algorithm>

namespace gui
{

preview_tileset_widget::preview_tileset_widget(const tile_map& map)
{
	// Building matches the map's patterns through its caches, so it runs on a copy.
	tile_map copy(map);
	copy.build_tiles(tiles_);
	for (const level_tile& t : tiles_) {
		width_ = std::max(width_, t.x + t.object->width());
		height_ = std::max(height_, t.y + t.object->height());
	}
	widget::set_dim(width_, height_);
}

void preview_tileset_widget::handle_draw() const
{
	if (width_ == 0 || height_ == 0) {
		return;
	}
	const GLfloat sx = GLfloat(width()) / GLfloat(width_);
	const GLfloat sy = GLfloat(height()) / GLfloat(height_);
	const GLfloat scale = sy < sx ? sy : sx;
	glPushMatrix();
	glTranslatef(GLfloat(x()), GLfloat(y()), 0);
	glScalef(scale, scale, 0);
	for (const level_tile& t : tiles_) {
		graphics::blit_queue queue;
		level_object::draw(queue, t);
		queue.do_blit();
	}
	glPopMatrix();
}

} // namespace gui

bool is_hidden_name(const std::string& name)
{
	return name.empty() || name[0] == '_';
}
