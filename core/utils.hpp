// Small helpers that belong to no larger module.
#pragma once

#include <string>

// Clamps an integer into the range of an 8-bit colour channel, 0 to 255.
int truncate_to_char(int value);

// A sum or product computed in 64 bits, held to the range of int: where a
// result past int would be undefined, the nearest int stands for it.
int held_to_int(long long value);

// v / d rounded toward minus infinity (d > 0): the cell of a grid of d-wide
// cells that holds position v, negative positions included.
int floor_div(int v, int d);

// True the first time a message of this key is asked about in a run, false ever
// after (safe from any thread): for a fault that data repeats every cycle or at
// every reload, which is said once.
bool first_time_told(const std::string& key);
