// Render to texture: never available on this system; callers test unsupported() and skip.
#pragma once

namespace graphics {
namespace texture_frame_buffer {

// Stores the size and marks the facility unsupported; called once at start-up.
void init(int width, int height);
bool unsupported();
int width();
int height();

// Would switch drawing to the buffer and back; makes no OpenGL call.
class render_scope
{
public:
	render_scope();
	~render_scope();
	render_scope(const render_scope&) = delete;
	render_scope& operator=(const render_scope&) = delete;
};

// Binds nothing (the texture name 0).
void set_as_current_texture();

} // namespace texture_frame_buffer
} // namespace graphics
