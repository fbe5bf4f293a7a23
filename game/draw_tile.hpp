// The status bar's odometer digits and the functions that work on 16x16 cells of tile sheets.
#pragma once

#include "core/geometry.hpp"
#include "graphics/blit_queue.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/texture.hpp"

#include <GL/gl.h>

struct level_tile;

// One corner of a drawn tile: screen position and texture coordinates.
struct tile_corner {
	GLint x, y;
	GLfloat u, v;
};

// Draws value (in hundredths) with `digits` digits of "statusbar.png", the first
// at (x, y); digits that change towards the next whole number roll by the
// fraction. The queue's texture becomes the digit strip's.
void draw_number(graphics::blit_queue& queue, int value, int digits, int x, int y);
// One 18x14 digit quad; roll > 0 cuts off its lower part and moves it down,
// roll < 0 cuts off its upper part.
void blit_digits(graphics::blit_queue& queue, const graphics::texture& strip, char digit, int x, int y,
                 double roll);
// The same odometer drawn at once, digit by digit, 16 pixels wide.
void draw_rolling_number(int value, int digits, int x, int y);

// Sheet cells: cell n lies in column n mod T and row n / T, T being the sheet's
// larger side divided by 16. A sheet under 16 texels, or a cell whose texels lie
// past the picture, has no quad, is not opaque, has an empty area and no colour.

// Writes the quad of the cell's drawn area at twice its size, its top left at
// (x, y) (mirrored within the 32-pixel square when reverse), and returns 4; or
// returns 0 and writes nothing.
int get_tile_corners(tile_corner* corners, const graphics::texture& sheet, const rect& area, int cell, int x,
                     int y, bool reverse);
// The same quad appended to the queue, whose texture becomes the sheet's (the
// only one of these functions that touches OpenGL: the name is taken through
// the texture, which queues the upload when called off the main thread).
void queue_tile_quad(graphics::blit_queue& queue, const graphics::texture& sheet, const rect& area, int cell,
                     int x, int y, bool reverse);
// No pixel of the cell is transparent.
bool is_tile_opaque(const graphics::texture& sheet, int cell);
// The bounding box, in cell pixels 0..16, of the cell's non-transparent pixels;
// the empty rect when there is none.
rect get_tile_non_alpha_area(const graphics::texture& sheet, int cell);
// Every pixel of the cell is opaque and of one colour, which is stored into
// colour (pixel by pixel, so a false answer leaves the last matching one).
bool is_tile_solid_color(const graphics::texture& sheet, int cell, graphics::color& colour);

// Draws one placed tile at once.
void draw_tile(const level_tile& t);
