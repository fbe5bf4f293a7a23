// The part of an editor label's line that the view shows, found by counting: the editor draws its labels
// in a monospaced face, and a label may be longer than any texture is wide.
#pragma once

#include "core/geometry.hpp"

#include <cstddef>
#include <string>

struct label_span {
	std::size_t begin = 0, end = 0; // the bytes of the line rendered; begin == end: none
	int x = 0;                      // where the first of them is drawn
};

// The characters of the line text[from, to), drawn from x with that advance (more than 0) per character,
// that fall inside visible's columns: from the one under its left edge to the one under its right edge,
// none wholly left or right of it.
label_span visible_label_span(const std::string& text, std::size_t from, std::size_t to, int x, int advance,
                              const rect& visible);
