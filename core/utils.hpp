// Small helpers that belong to no larger module.
#pragma once

// Clamps an integer into the range of an 8-bit colour channel, 0 to 255.
int truncate_to_char(int value);
