// Helpers shared by the immediate and the queued blits.
#pragma once

#include <GL/gl.h>

#include <utility>

namespace graphics {
namespace raster_internal {

// A negative width or height draws the picture mirrored on that axis: the size
// becomes positive and the texture coordinates of that axis change places.
inline void mirror_negative_size(int& w, int& h, GLfloat& x1, GLfloat& y1, GLfloat& x2, GLfloat& y2)
{
	if (w < 0) {
		w = -w;
		std::swap(x1, x2);
	}
	if (h < 0) {
		h = -h;
		std::swap(y1, y2);
	}
}

} // namespace raster_internal
} // namespace graphics
