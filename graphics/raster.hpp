// Immediate drawing: per-frame projection, textured blits, rectangles, circles, the video mode.
#pragma once

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/texture.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <vector>

namespace graphics {

class raster_distortion;

// Between drawing calls: GL_TEXTURE_2D and GL_BLEND on (source alpha, one minus
// source alpha), vertex and texture-coordinate arrays on, modelview matrix mode.
// Every primitive that changes this restores it. Coordinates are game pixels,
// origin top left, y down. Blit positions are ANDed with the double-scale word.

// Per-frame projection and state reset; does nothing without a video surface.
void prepare_raster();
// How many frames prepare_raster has begun: what draws a bounded amount a frame, shared by many
// drawers, counts afresh when it changes.
unsigned frames_prepared();

// Changes the video mode and re-establishes the drawing state.
SDL_Surface* set_video_mode(int w, int h, int bitsperpixel, int flags);
// The same in OpenGL mode, resizable and full screen as the preferences say.
bool set_video_mode(int w, int h);

// Size of the visible area in game pixels: the view size times the zoom factor.
int screen_width();
int screen_height();
void zoom_in();
void zoom_out();
void reset_zoom();

// The whole image at its own size, top-left corner at (x, y), turned by rotate
// degrees clockwise about its centre.
void blit_texture(const texture& tex, int x = 0, int y = 0, GLfloat rotate = 0.0);
// The image fractions (x1, y1)-(x2, y2) into the rectangle at (x, y) of |w| by
// |h|; a negative size mirrors.
void blit_texture(const texture& tex, int x, int y, int w, int h, GLfloat rotate = 0.0, GLfloat x1 = 0.0,
                  GLfloat y1 = 0.0, GLfloat x2 = 1.0, GLfloat y2 = 1.0);

// alpha 0..255.
void draw_rect(const SDL_Rect& r, const SDL_Color& color, unsigned alpha = 255);
void draw_hollow_rect(const SDL_Rect& r, const SDL_Color& color, unsigned alpha = 255);
void draw_rect(const rect& r, const graphics::color& color);
// The outline of a rect anywhere in the level, as the SDL_Rect form draws one within 16 bits.
void draw_hollow_rect(const rect& r, const graphics::color& color);
// A filled disc in the current colour.
void draw_circle(int x, int y, int radius);

// Moves what is drawn by whole pixels, as glTranslatef does, and keeps the moves added up as ints: the
// blits, the queued quads, the rectangles and the level's tiles hand GL their vertices moved by them and
// the matrix from outside them, so that what lies millions of pixels out in a level is drawn where it
// is, not where a float rounds it. The scene, the editor, and the layers and objects that scroll with
// parallax open one around what they draw; they nest. Main thread only.
class level_translation
{
  public:
	level_translation(int dx, int dy);
	~level_translation();
	level_translation(const level_translation&) = delete;
	level_translation& operator=(const level_translation&) = delete;

  private:
	point move_;
};

// A level position moved by the open level translations (none: as it is), held to int.
int translated_x(int x);
int translated_y(int y);

// Inside a level translation, the matrix from outside it for as long as this lives, for vertices
// moved with translated_x and translated_y; outside one, nothing.
class untranslated_matrix
{
  public:
	untranslated_matrix();
	~untranslated_matrix();
	untranslated_matrix(const untranslated_matrix&) = delete;
	untranslated_matrix& operator=(const untranslated_matrix&) = delete;

  private:
	bool loaded_;
};

const SDL_Color& color_black();
const SDL_Color& color_white();
const SDL_Color& color_red();
const SDL_Color& color_green();
const SDL_Color& color_blue();
const SDL_Color& color_yellow();

// Distortion hooks: registration does nothing on this system, so no blit is
// ever drawn through a distortion.
void add_raster_distortion(raster_distortion* distortion);
void remove_raster_distortion(raster_distortion* distortion);
void clear_raster_distortions();

// Moves the areas of the active distortions while a layer is drawn with a
// translated origin, and back when it ends.
class distortion_translation
{
public:
	distortion_translation();
	~distortion_translation();
	distortion_translation(const distortion_translation&) = delete;
	distortion_translation& operator=(const distortion_translation&) = delete;
	void translate(int x, int y);

private:
	int x_, y_;
};

void clear_draw_detection_rects();

// Shared scratch arrays: clear, fill and hand to OpenGL within one draw.
std::vector<GLfloat>& global_vertex_array();
std::vector<GLfloat>& global_texcoords_array();
std::vector<GLubyte>& global_vertex_color_array();

} // namespace graphics
