// Pixel-art doubling: each source pixel becomes a 2x2 block shaped by its neighbours.
#pragma once

#include "graphics/surface.hpp"

// A new surface of twice the width and height (made with graphics::create_surface)
// holding the source's pixel words unchanged in byte order. The source must hold
// 4 bytes per pixel with rows of exactly 4 times its width bytes.
surface scale_surface(surface source);
