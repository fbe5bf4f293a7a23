// The pending batch of queued blits and blit queues.
#include "graphics/blit_queue.hpp"

#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "graphics/raster_internal.hpp"
#include "graphics/rotate.hpp"

namespace graphics {

namespace {

// Collects textured quads and draws many of them with one OpenGL call. Queued quads gather in a
// single shared batch for one texture; queuing with another texture, or calling
// flush_blit_texture, draws the batch and empties it. A blit_queue instead keeps its own arrays
// and can be drawn again and again. Both paths move the vertices by the open level translations at
// draw time and send them under an untranslated matrix. Whoever queues last must flush, or those
// quads stay undrawn.
struct pending_batch
{
	const texture* tex = nullptr;
	std::vector<GLint> vertices;
	std::vector<GLfloat> uvs;
};

pending_batch& batch()
{
	static pending_batch b;
	return b;
}

// Steps 1 to 5 of a queued blit; the rounded position and positive size come
// back through x, y, w and h.
void queue_quad(const texture& tex, int& x, int& y, int& w, int& h, GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2)
{
	x &= prefs::double_scale_flag();
	y &= prefs::double_scale_flag();
	pending_batch& b = batch();
	// Textures are compared by address and only the pointer is kept, so a queued texture must stay
	// alive until the flush.
	if (b.tex != &tex) {
		// The flush has to come before the new pointer is stored: it draws with the old texture
		// and then resets the pointer to null.
		flush_blit_texture();
		b.tex = &tex;
	}
	x1 = tex.translate_coord_x(x1);
	x2 = tex.translate_coord_x(x2);
	y1 = tex.translate_coord_y(y1);
	y2 = tex.translate_coord_y(y2);
	raster_internal::mirror_negative_size(w, h, x1, y1, x2, y2);
	// Corners go left to right, top row then bottom row, the order a triangle strip needs; the
	// vertices below follow the same order.
	const GLfloat uvs[] = {x1, y1, x2, y1, x1, y2, x2, y2};
	const GLint vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h};
	b.uvs.insert(b.uvs.end(), uvs, uvs + 8);
	b.vertices.insert(b.vertices.end(), vertices, vertices + 8);
}

} // namespace

void queue_blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2)
{
	queue_quad(tex, x, y, w, h, x1, y1, x2, y2);
}

void queue_blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat rotate, GLfloat x1, GLfloat y1,
                        GLfloat x2, GLfloat y2)
{
	queue_quad(tex, x, y, w, h, x1, y1, x2, y2);
	std::vector<GLint>& v = batch().vertices;
	// queue_quad has just appended this quad, so its four corners are the last 8 ints. It also
	// updated x, y, w and h, so the centre is that of the quad as stored.
	rotate_rect(x + w / 2, y + h / 2, GLshort(rotate), &v[v.size() - 8]);
}

// The vertices moved by the open level translations, for the matrix from outside them.
static const GLint* translated(const std::vector<GLint>& vertices)
{
	// Kept between calls because glVertexPointer stores only the address. The result holds until
	// the next call, so each draw must finish before another begins.
	static std::vector<GLint> moved;
	moved.resize(vertices.size());
	for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
		moved[i] = translated_x(vertices[i]);
		moved[i + 1] = translated_y(vertices[i + 1]);
	}
	return moved.data();
}

void flush_blit_texture()
{
	pending_batch& b = batch();
	// A null texture marks an empty batch, which makes a flush harmless at any time.
	if (!b.tex) {
		return;
	}
	b.tex->set_as_current_texture();
	const untranslated_matrix matrix;
	glVertexPointer(2, GL_INT, 0, translated(b.vertices));
	glTexCoordPointer(2, GL_FLOAT, 0, b.uvs.data());
	// Each quad has 8 floats, that is 4 vertices: two quads give 16 / 2 = 8.
	glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(b.uvs.size() / 2));
	b.tex = nullptr;
	b.vertices.clear();
	b.uvs.clear();
}

void blit_queue::clear()
{
	// Only forgets the texture name; the OpenGL texture itself stays with its owner.
	texture_ = 0;
	vertices_.clear();
	uvs_.clear();
}

// Leaves the queue filled for the next frame. The vertex count comes from uvs_, so the user must
// keep both arrays equally long. Quads waiting in the pending batch are not flushed here.
void blit_queue::do_blit() const
{
	if (vertices_.empty()) {
		return;
	}
	texture::set_current_texture(texture_);
	const untranslated_matrix matrix;
	glVertexPointer(2, GL_INT, 0, translated(vertices_));
	glTexCoordPointer(2, GL_FLOAT, 0, uvs_.data());
	glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(uvs_.size() / 2));
}

namespace blit_internal {

const std::vector<GLint>& pending_vertices()
{
	return batch().vertices;
}

const std::vector<GLfloat>& pending_uvs()
{
	return batch().uvs;
}

} // namespace blit_internal

} // namespace graphics
