// Batched blits: the pending batch of queued quads, and blit queues filled once and drawn often.
#pragma once

#include "graphics/texture.hpp"

#include <GL/gl.h>

#include <vector>

namespace graphics {

// Appends a quad to the pending batch (flushing it first when it holds another
// texture). Arguments as for blit_texture; vertices are kept as ints, wherever the level reaches.
void queue_blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat x1, GLfloat y1, GLfloat x2,
                        GLfloat y2);
// The same, turned about the quad's centre by rotate truncated to whole degrees.
void queue_blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat rotate, GLfloat x1, GLfloat y1,
                        GLfloat x2, GLfloat y2);
// Draws and empties the pending batch.
void flush_blit_texture();

// A triangle strip of quads for one OpenGL texture name, owned by its user, who
// appends the vertices and texture coordinates (already scaled by the ratios).
class blit_queue
{
public:
	blit_queue() : texture_(0) {}

	void clear();
	void do_blit() const;

	GLuint texture_name() const { return texture_; }
	void set_texture_name(GLuint name) { texture_ = name; }
	std::vector<GLint>& vertices() { return vertices_; }
	std::vector<GLfloat>& uvs() { return uvs_; }
	const std::vector<GLint>& vertices() const { return vertices_; }
	const std::vector<GLfloat>& uvs() const { return uvs_; }

private:
	GLuint texture_;
	std::vector<GLint> vertices_;
	std::vector<GLfloat> uvs_;
};

namespace blit_internal {
// The pending batch, for tests.
const std::vector<GLint>& pending_vertices();
const std::vector<GLfloat>& pending_uvs();
} // namespace blit_internal

} // namespace graphics
