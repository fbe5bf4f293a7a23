// Palettes: named colour-replacement tables read from images, and mapping through them.
#pragma once

#include "graphics/color_utils.hpp"
#include "graphics/surface.hpp"

#include <SDL.h>

#include <string>

// The id of the named palette, reading "palette/<name>.png" below the image
// directory on the first request; ids count from 0 in order of first request;
// -1 for the empty name.
int get_palette_id(const std::string& name);

// The palette's name; empty for an id that names no palette.
const std::string& get_palette_name(int id);

// s with its colours replaced through the palette; s itself when the id names no
// palette or the palette is empty. The result is in the engine layout.
surface map_palette(surface s, int palette);

// c replaced through the palette (matched on all of 0xRRGGBBAA), or a copy of c.
graphics::color map_palette(const graphics::color& c, int palette);

// (c.r, c.g, c.b, 255) mapped as above; the fourth byte of the result is 255.
SDL_Color map_palette(const SDL_Color& c, int palette);
