// Turning points and rectangles about a centre in integer coordinates.
#pragma once

#include "core/geometry.hpp"

#include <GL/gl.h>

namespace graphics {

// Angles in radians unless said otherwise, positive from +x toward +y (clockwise
// on the screen); results truncate toward zero.
point rotate_point(int x, int y, float angle);
point rotate_point(int x, int y, int cx, int cy, float angle);

// The corners of r (top-left, top-right, bottom-right, bottom-left) turned about
// its centre, as x, y pairs.
void rotate_rect(const rect& r, float angle, GLint* output);

// The four points of v turned in place about (cx, cy) by whole degrees.
void rotate_rect(GLint cx, GLint cy, GLshort angle, GLint* v);

} // namespace graphics
