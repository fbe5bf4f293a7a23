// The immediate drawing layer: projection, blits, untextured shapes and the video mode.
#include "graphics/raster.hpp"

#include "graphics/graphics_prefs.hpp"
#include "graphics/raster_distortion.hpp"
#include "graphics/raster_internal.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

namespace graphics {

namespace {

// Draws textured quads and plain shapes through OpenGL client arrays, in game pixels with the
// origin at the top left. set_video_mode establishes the resting state (texturing, blending and
// both arrays on), and prepare_raster sets the projection for a frame. Shapes switch texturing off
// and back on, so blits can rely on it. A level translation is held both as integer sums and on
// the GL matrix; blits and shapes add the sums themselves and draw on the untranslated matrix, so
// the shift counts once.
int zoom = 1;

std::vector<raster_distortion*>& active_distortions()
{
	static std::vector<raster_distortion*> list;
	return list;
}

// The draw-detection list: nothing fills it on this system.
struct draw_detection_rect
{
	rect area;
};

std::vector<draw_detection_rect>& draw_detection_rects()
{
	static std::vector<draw_detection_rect> list;
	return list;
}

// The word is used as a bit mask: -1 leaves v alone, -2 clears the lowest bit, so 7 becomes 6 and
// -7 becomes -8.
int on_pixel_grid(int v)
{
	return v & prefs::double_scale_flag();
}

void draw_textured_quad(const GLfloat* vertices, const GLfloat* uvs)
{
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glTexCoordPointer(2, GL_FLOAT, 0, uvs);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The texture coordinate array must be off here, or glDrawArrays would also read the pointer left
// by an earlier blit. White is put back afterwards because blits set no colour of their own and
// would be tinted. count is in vertices, two floats each.
void draw_untextured(const GLfloat* vertices, GLenum mode, int count)
{
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glDrawArrays(mode, 0, count);
	glColor4f(1.0, 1.0, 1.0, 1.0);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

void set_color_bytes(unsigned r, unsigned g, unsigned b, unsigned a)
{
	const float f = 1.0f / 255.0f;
	glColor4f(r * f, g * f, b * f, a * f);
}

} // namespace

namespace
{
// Main thread only, as all drawing.
unsigned frames_begun = 0;

// The open level translations: how many, their sum, and the modelview matrix the first was opened on.
struct translations {
	int depth = 0;
	long long x = 0, y = 0;
	// Meaningful only while depth is above 0; untranslated_matrix checks that before loading it.
	GLfloat outside[16];
};

translations& open_translations()
{
	static translations t;
	return t;
}

// Clamps instead of wrapping, so a far-off sum stays on its own side of the screen.
int held_to_int(long long v)
{
	return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}
} // namespace

// Translations nest: opening (10, 0) and then (5, 0) gives a sum of 15, while the saved matrix
// stays the one from before the first. The push acts on the current matrix mode, which must be the
// modelview, as prepare_raster leaves it.
level_translation::level_translation(int dx, int dy)
{
	translations& t = open_translations();
	if (t.depth++ == 0) {
		glGetFloatv(GL_MODELVIEW_MATRIX, t.outside);
	}
	t.x += dx;
	t.y += dy;
	move_ = point(dx, dy);
	// What hands GL its vertices as they are (the effects, text) is moved by the matrix.
	glPushMatrix();
	glTranslatef(GLfloat(dx), GLfloat(dy), 0.0f);
}

// The pop takes whatever is on top, so translations must end in reverse order and pushes made in
// between must already be popped.
level_translation::~level_translation()
{
	translations& t = open_translations();
	glPopMatrix();
	t.x -= move_.x;
	t.y -= move_.y;
	--t.depth;
}

// Adding in integers keeps pixels exact where floats would not: 20000001 moved by -20000000 gives
// 1, though a GLfloat cannot hold 20000001.
int translated_x(int x)
{
	return held_to_int(x + open_translations().x);
}

int translated_y(int y)
{
	return held_to_int(y + open_translations().y);
}

// Brings back the matrix from before the outermost translation, which also drops any other
// transform applied since. Without an open translation the current matrix stays in use. loaded_
// remembers whether a push was made, so the destructor pops only its own.
untranslated_matrix::untranslated_matrix() : loaded_(open_translations().depth > 0)
{
	if (loaded_) {
		glPushMatrix();
		glLoadMatrixf(open_translations().outside);
	}
}

untranslated_matrix::~untranslated_matrix()
{
	if (loaded_) {
		glPopMatrix();
	}
}

unsigned frames_prepared()
{
	return frames_begun;
}

void prepare_raster()
{
	// Counted before the check below, so a call without a frame buffer still advances
	// frames_prepared().
	++frames_begun;
	if (SDL_GetVideoSurface() == nullptr) {
		std::cerr << "Framebuffer was null in prepare_raster\n";
		return;
	}
	glViewport(0, 0, prefs::window_width(), prefs::window_height());
	glShadeModel(GL_SMOOTH);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// The rotated projection swaps the axes: (x, y) lands on (height - y, x). With an 800 by 600
	// drawing size, (100, 50) goes to (550, 100) in a space 600 wide and 800 high.
	if (prefs::screen_rotated()) {
		glOrtho(0, screen_height(), screen_width(), 0, -1.0, 1.0);
		glTranslatef(GLfloat(screen_height()), 0.0f, 0.0f);
		glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
	} else {
		glOrtho(0, screen_width(), screen_height(), 0, -1.0, 1.0);
	}
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_LIGHTING);
	glDisable(GL_LIGHT0);
	glColor4f(1.0, 1.0, 1.0, 1.0);
}

// A mode change can destroy the GL context along with its textures and state, hence the unbuilding
// before it, and the rebuilding and the repeated glEnable calls after it. These steps run even
// when SDL returns null. The surface belongs to SDL and must not be freed by the caller.
SDL_Surface* set_video_mode(int w, int h, int bitsperpixel, int flags)
{
	texture::unbuild_all();
	SDL_Surface* result = SDL_SetVideoMode(w, h, bitsperpixel, flags);
	texture::rebuild_all();
	glShadeModel(GL_SMOOTH);
	glEnable(GL_BLEND);
	glEnable(GL_TEXTURE_2D);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	return result;
}

bool set_video_mode(int w, int h)
{
	int flags = SDL_OPENGL;
	if (prefs::resizable()) {
		flags |= SDL_RESIZABLE;
	}
	if (prefs::fullscreen()) {
		flags |= SDL_FULLSCREEN;
	}
	// A depth of 0 asks SDL for the display's current one.
	return set_video_mode(w, h, 0, flags) != nullptr;
}

// At zoom 2 a view 800 wide gives 1600 units across the same window, so each unit covers half as
// much of it.
int screen_width()
{
	return prefs::view_width() * zoom;
}

int screen_height()
{
	return prefs::view_height() * zoom;
}

void zoom_in()
{
	if (zoom < 5) {
		++zoom;
	}
}

void zoom_out()
{
	if (zoom > 1) {
		--zoom;
	}
}

void reset_zoom()
{
	zoom = 1;
}

// Rotates about the centre. For odd sizes the halves differ but the edges stay exact: a width of 5
// gives hw 2 and corners at -2 and 3, so the left edge is still at x. Snapping comes before the
// translation is added, so the translation itself is not snapped.
void blit_texture(const texture& tex, int x, int y, GLfloat rotate)
{
	if (!tex.valid()) {
		return;
	}
	x = on_pixel_grid(x);
	y = on_pixel_grid(y);
	const int w = tex.width();
	const int h = tex.height();
	const int hw = w / 2;
	const int hh = h / 2;
	// Declared before glPushMatrix so that its destructor pops last, after the glPopMatrix below.
	const untranslated_matrix matrix;
	glPushMatrix();
	glTranslatef(GLfloat(translated_x(x + hw)), GLfloat(translated_y(y + hh)), 0.0f);
	glRotatef(rotate, 0.0f, 0.0f, 1.0f);
	tex.set_as_current_texture();
	const GLfloat vertices[] = {GLfloat(-hw), GLfloat(-hh), GLfloat(-hw), GLfloat(h - hh),
	                            GLfloat(w - hw), GLfloat(-hh), GLfloat(w - hw), GLfloat(h - hh)};
	const GLfloat uvs[] = {texture::get_coord_x(0.0), texture::get_coord_y(0.0), texture::get_coord_x(0.0),
	                       texture::get_coord_y(1.0), texture::get_coord_x(1.0), texture::get_coord_y(0.0),
	                       texture::get_coord_x(1.0), texture::get_coord_y(1.0)};
	draw_textured_quad(vertices, uvs);
	glPopMatrix();
}

void blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat rotate, GLfloat x1, GLfloat y1, GLfloat x2,
                  GLfloat y2)
{
	x = on_pixel_grid(x);
	y = on_pixel_grid(y);
	raster_internal::mirror_negative_size(w, h, x1, y1, x2, y2);
	if (!tex.valid()) {
		return;
	}
	const int hw = w / 2;
	const int hh = h / 2;
	const untranslated_matrix matrix;
	glPushMatrix();
	tex.set_as_current_texture();
	glTranslatef(GLfloat(translated_x(x + hw)), GLfloat(translated_y(y + hh)), 0.0f);
	glRotatef(rotate, 0.0f, 0.0f, 1.0f);
	const GLfloat vertices[] = {GLfloat(-hw), GLfloat(-hh), GLfloat(-hw), GLfloat(h - hh),
	                            GLfloat(w - hw), GLfloat(-hh), GLfloat(w - hw), GLfloat(h - hh)};
	// Same corner order as the vertices: top left, bottom left, top right, bottom right.
	const GLfloat uvs[] = {texture::get_coord_x(x1), texture::get_coord_y(y1), texture::get_coord_x(x1),
	                       texture::get_coord_y(y2), texture::get_coord_x(x2), texture::get_coord_y(y1),
	                       texture::get_coord_x(x2), texture::get_coord_y(y2)};
	draw_textured_quad(vertices, uvs);
	glPopMatrix();
}

// Opacity comes from alpha alone, not from the colour's fourth byte; the colour constructor clamps
// it, so 300 draws as 255.
void draw_rect(const SDL_Rect& r, const SDL_Color& color, unsigned alpha)
{
	draw_rect(rect(r.x, r.y, r.w, r.h), graphics::color(color.r, color.g, color.b, alpha));
}

void draw_hollow_rect(const SDL_Rect& r, const SDL_Color& color, unsigned alpha)
{
	draw_hollow_rect(rect(r.x, r.y, r.w, r.h), graphics::color(color.r, color.g, color.b, alpha));
}

void draw_hollow_rect(const rect& r, const graphics::color& color)
{
	set_color_bytes(color.r(), color.g(), color.b(), color.a());
	const GLfloat x = GLfloat(translated_x(r.x())), y = GLfloat(translated_y(r.y())),
	              x2 = GLfloat(translated_x(r.x2())), y2 = GLfloat(translated_y(r.y2()));
	// A loop walks round the corners, whereas the strip in draw_rect needs them in zigzag order.
	const GLfloat vertices[] = {x, y, x2, y, x2, y2, x, y2};
	const untranslated_matrix matrix;
	draw_untextured(vertices, GL_LINE_LOOP, 4);
}

void draw_rect(const rect& r, const graphics::color& color)
{
	set_color_bytes(color.r(), color.g(), color.b(), color.a());
	const GLfloat x = GLfloat(translated_x(r.x())), y = GLfloat(translated_y(r.y())),
	              x2 = GLfloat(translated_x(r.x2())), y2 = GLfloat(translated_y(r.y2()));
	const GLfloat vertices[] = {x, y, x2, y, x, y2, x2, y2};
	const untranslated_matrix matrix;
	draw_untextured(vertices, GL_TRIANGLE_STRIP, 4);
}

// Draws in the current GL colour and leaves it set, unlike the rectangles. The static buffer keeps
// its capacity between calls.
void draw_circle(int x, int y, int radius)
{
	static std::vector<GLfloat> varray;
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	varray.clear();
	x = translated_x(x);
	y = translated_y(y);
	varray.push_back(GLfloat(x));
	varray.push_back(GLfloat(y));
	// 63 rim points, the angle accumulated in steps of 0.1 radians: 0 to 6.2.
	double angle = 0;
	for (int i = 0; i < 63; ++i, angle += 0.1) {
		varray.push_back(GLfloat(x + radius * std::cos(angle)));
		varray.push_back(GLfloat(y + radius * std::sin(angle)));
	}
	// Repeats the first rim point to close the gap between 6.2 radians and a full turn, making 65
	// vertices with the centre.
	varray.push_back(varray[2]);
	varray.push_back(varray[3]);
	const untranslated_matrix matrix;
	glVertexPointer(2, GL_FLOAT, 0, varray.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(varray.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

#define NAMED_COLOR(name, r, g, b)                                                                                     \
	const SDL_Color& name()                                                                                           \
	{                                                                                                                  \
		static const SDL_Color c = {r, g, b, 0};                                                                       \
		return c;                                                                                                      \
	}
NAMED_COLOR(color_black, 0, 0, 0)
NAMED_COLOR(color_white, 255, 255, 255)
NAMED_COLOR(color_red, 255, 0, 0)
NAMED_COLOR(color_green, 0, 255, 0)
NAMED_COLOR(color_blue, 0, 0, 255)
NAMED_COLOR(color_yellow, 255, 255, 0)
#undef NAMED_COLOR

void add_raster_distortion(raster_distortion*) {}

void remove_raster_distortion(raster_distortion*) {}

void clear_raster_distortions()
{
	active_distortions().clear();
}

distortion_translation::distortion_translation() : x_(0), y_(0) {}

distortion_translation::~distortion_translation()
{
	if (x_ || y_) {
		for (raster_distortion* d : active_distortions()) {
			const rect& a = d->area();
			d->set_area(rect(a.x() + x_, a.y() + y_, a.w(), a.h()));
		}
	}
}

// Adds up the shifts so that the destructor can undo several calls in one step.
void distortion_translation::translate(int x, int y)
{
	x_ += x;
	y_ += y;
	for (raster_distortion* d : active_distortions()) {
		const rect& a = d->area();
		d->set_area(rect(a.x() - x, a.y() - y, a.w(), a.h()));
	}
}

void clear_draw_detection_rects()
{
	draw_detection_rects().clear();
}

// One buffer for the whole program, handed out by reference; its contents stay until a caller
// clears them.
std::vector<GLfloat>& global_vertex_array()
{
	static std::vector<GLfloat> v;
	return v;
}

std::vector<GLfloat>& global_texcoords_array()
{
	static std::vector<GLfloat> v;
	return v;
}

std::vector<GLubyte>& global_vertex_color_array()
{
	static std::vector<GLubyte> v;
	return v;
}

} // namespace graphics
