// The editor's statistics overlay: movement lines, death and quit points drawn from client-side vertex arrays.
#include <GL/gl.h>

#include "game/stats.hpp"

namespace stats {

namespace {

// Two floats per vertex; cleared, never freed, so their capacity is kept.
std::vector<float> move_lines_;
// Filled by die_record::prepare_draw and drawn in red by draw_stats.
std::vector<float> die_points_;
std::vector<float> quit_points_;

// Adding both coordinates together keeps each array's length even, which the size() / 2 vertex
// counts rely on.
void append_point(std::vector<float>& v, const point& p)
{
	v.push_back(static_cast<float>(p.x));
	v.push_back(static_cast<float>(p.y));
}

// Here n counts vertices, not floats. GL_VERTEX_ARRAY must already be enabled, since only the
// texture coordinate array is switched here. The point size stays at 5 afterwards.
void draw_point_array(GLfloat r, GLfloat g, GLfloat b, const float* vertices, GLsizei n)
{
	glPointSize(5.0f);
	glDisable(GL_TEXTURE_2D);
	// No texture coordinates are supplied. Left enabled, this array would make glDrawArrays read
	// from whatever pointer was set last, perhaps past its end.
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glColor4f(r, g, b, 1.0f);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glDrawArrays(GL_POINTS, 0, n);
	// Texturing and its array are switched on whatever their state was before the call, and the
	// colour goes back to white so that later drawing is not tinted.
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_line_array(const float* vertices, GLsizei n)
{
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	// Blue at about half opacity (128 / 255 is roughly 0.5); the alpha shows only while blending
	// is enabled.
	glColor4f(0.0f, 0.0f, 1.0f, 128.0f / 255.0f);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	// GL_LINES takes the vertices in pairs, so moves stay separate segments: three moves are 12
	// floats, n is 6, and three lines appear.
	glDrawArrays(GL_LINES, 0, n);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_single_point(GLfloat r, GLfloat g, GLfloat b, const point& p)
{
	// A local array is enough, because glDrawArrays has read it before the function returns.
	const float vertex[2] = {static_cast<float>(p.x), static_cast<float>(p.y)};
	draw_point_array(r, g, b, vertex, 1);
}

} // namespace

// Appends without clearing, so a second call would add the same point twice; the free prepare_draw
// empties the arrays first.
void die_record::prepare_draw() const { append_point(die_points_, pos_); }
void die_record::draw() const { draw_single_point(1.0f, 0.0f, 0.0f, pos_); }

void quit_record::prepare_draw() const { append_point(quit_points_, pos_); }
void quit_record::draw() const { draw_single_point(1.0f, 1.0f, 0.0f, pos_); }

void player_move_record::prepare_draw() const
{
	// Source and destination must go in next to each other, as they form one GL_LINES pair.
	append_point(move_lines_, src_);
	append_point(move_lines_, dst_);
}

// Drawn alone, without touching the overlay's arrays, however often it is called.
void player_move_record::draw() const
{
	const float vertices[4] = {static_cast<float>(src_.x), static_cast<float>(src_.y), static_cast<float>(dst_.x),
	                           static_cast<float>(dst_.y)};
	draw_line_array(vertices, 2);
}

// Must run again whenever the set of records changes, since draw_stats sees only the arrays. No
// entry may be an empty pointer.
void prepare_draw(const std::vector<record_ptr>& records)
{
	move_lines_.clear();
	die_points_.clear();
	quit_points_.clear();
	for (const record_ptr& r : records) {
		r->prepare_draw();
	}
}

// Lines go first so that the death and quit points are drawn over them.
void draw_stats()
{
	if (!move_lines_.empty()) {
		draw_line_array(move_lines_.data(), static_cast<GLsizei>(move_lines_.size() / 2));
	}
	draw_points(255, 0, 0, die_points_);
	draw_points(255, 255, 0, quit_points_);
}

void draw_points(unsigned char r, unsigned char g, unsigned char b, const std::vector<float>& points)
{
	if (points.empty()) {
		return;
	}
	// Maps a byte to the range OpenGL expects: 0 gives 0.0 and 255 gives 1.0.
	const GLfloat scale = 1.0f / 255.0f;
	draw_point_array(r * scale, g * scale, b * scale, points.data(), static_cast<GLsizei>(points.size() / 2));
}

// The reference is to the live array, so the next prepare_draw changes what its holder sees.
const std::vector<float>& move_lines() { return move_lines_; }
const std::vector<float>& die_points() { return die_points_; }
const std::vector<float>& quit_points() { return quit_points_; }

} // namespace stats
