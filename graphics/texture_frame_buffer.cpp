// The inert render-to-texture module.
#include "graphics/texture_frame_buffer.hpp"

#include "graphics/texture.hpp"

namespace graphics {
namespace texture_frame_buffer {

namespace {
// Keeps a size and a support flag that starts true; init and both ends of a render_scope clear it
// and nothing sets it again, so unsupported() answers true from the first of those calls on.
int buffer_width = 128;
int buffer_height = 128;
bool supported = true;
} // namespace

void init(int w, int h)
{
	buffer_width = w;
	buffer_height = h;
	supported = false;
}

bool unsupported()
{
	return !supported;
}

int width()
{
	return buffer_width;
}

int height()
{
	return buffer_height;
}

render_scope::render_scope()
{
	supported = false;
}

render_scope::~render_scope()
{
	supported = false;
}

void set_as_current_texture()
{
	texture::set_current_texture(0);
}

} // namespace texture_frame_buffer
} // namespace graphics
