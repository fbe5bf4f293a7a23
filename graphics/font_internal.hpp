// Internals of the TrueType text module that its tests drive directly.
#pragma once

#include "graphics/surface.hpp"

#include <SDL_ttf.h>

#include <string>

namespace font {
namespace font_internal {

// The face file: "FreeMono.ttf" in the current directory, else Debian's copy.
std::string font_path();
// Replaces the face file (tests only); the empty path restores the default.
void set_font_path_for_testing(const std::string& path);

// The opened font of a size; ends the program with a failure status when the
// face cannot be opened.
TTF_Font* get_font(int size);

// The text as one surface: a single line rendered as it is, several lines
// stacked left-aligned. Null when a single line cannot be rendered; throws
// font::error when one of several lines cannot be.
surface render_surface(const std::string& text, const SDL_Color& color, int size);

// How many times a font was opened, for tests of the font cache.
int fonts_opened();

} // namespace font_internal
} // namespace font
