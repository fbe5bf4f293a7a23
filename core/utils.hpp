// Small helpers that belong to no larger module.
#pragma once

// Clamps an integer into the range of an 8-bit colour channel, 0 to 255.
int truncate_to_char(int value);

// v / d rounded toward minus infinity (d > 0): the cell of a grid of d-wide
// cells that holds position v, negative positions included.
int floor_div(int v, int d);
