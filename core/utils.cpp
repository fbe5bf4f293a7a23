// Small helpers that belong to no larger module.
#include "core/utils.hpp"

int floor_div(int v, int d)
{
	return v >= 0 ? v / d : -((-(v + 1)) / d) - 1;
}

int truncate_to_char(int value)
{
	if (value < 0) {
		return 0;
	}
	if (value > 255) {
		return 255;
	}
	return value;
}
