// Surface formulas: recolouring an image once per distinct colour with a formula over r, g, b and a.
#pragma once

#include "graphics/surface.hpp"

#include <string>
#include <vector>

// The recoloured copy of input (engine layout), shared through a process-wide
// cache keyed by (surface identity, formula text); the empty formula returns input
// itself; a null input gives null.
surface run_formula(const surface& input, const std::string& formula);

// Recolours s in place. s must hold 4 bytes per pixel with rows of exactly 4 times
// its width bytes. Pixels of the key colour (111, 109, 81), whatever their alpha,
// are left alone. A formula that does not compile throws game_logic::formula_error
// and leaves s unchanged.
void run_formula_in_place(surface s, const std::string& formula);

// Shader programs are not supported: always 0, meaning draw with the fixed pipeline.
unsigned get_gl_shader_program(const std::vector<std::string>& fragment_shaders,
                               const std::vector<std::string>& vertex_shaders);
