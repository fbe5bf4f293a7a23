// TrueType text: one face at any point size, rendered into textures, with a small render cache.
#pragma once

#include "graphics/texture.hpp"

#include <SDL.h>

#include <cstddef>
#include <string>

namespace font {

// Starts SDL_ttf for the program's lifetime; ends the program with a failure
// status when it cannot start.
class manager
{
public:
	manager();
	~manager();
	manager(const manager&) = delete;
	manager& operator=(const manager&) = delete;
};

// Thrown when a line of a text of several lines cannot be rendered.
struct error
{
};

// The UTF-8 text rendered anti-aliased in one colour; lines are stacked and
// left-aligned, empty lines dropped. A line is cut where it would grow wider than
// 8192 pixels, and the lines end where they would stack higher: no screen shows
// more, and no texture holds much more. One of the four most recent renders
// answers a repeated request. A font that cannot be opened ends the program with
// a failure status.
graphics::texture render_text(const std::string& text, const SDL_Color& color, int size);

// Height of "A" at the size.
int char_height(int size);
// Average advance of a character at the size: the width of "ABCDEFABCDEF" / 12.
int char_width(int size);

} // namespace font
