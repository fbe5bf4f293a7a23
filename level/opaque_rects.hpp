// The large areas of a compiled level that opaque tiles cover, so that the background need not be drawn
// there.
#pragma once

#include "core/geometry.hpp"

#include <vector>

// The rectangles taken, largest first, from the 32-pixel cells whose top-left corners are the points
// (duplicates count once): each time the one of the most cells, at least 2 wide and 32 cells in all,
// the first by its corner's x and then y where several are as large, and as wide as the least of those;
// what it covers (of any grid) is then no longer there. Time and memory grow about as the points.
std::vector<rect> find_opaque_rects(std::vector<point> cells);
