// Keeping the window's aspect ratio through a resize, in integer arithmetic.
#include "game/window_resize.hpp"

bool resize_keeping_aspect(int configured_w, int configured_h, int& w, int& h)
{
	if (configured_w <= 0 || configured_h <= 0 || w <= 0 || h <= 0) {
		return false;
	}
	const long long aspect = static_cast<long long>(configured_w) * 1000 / configured_h;
	if (aspect <= 0) {
		return false;
	}
	long long nw = w, nh = h;
	const long long t = aspect * nh / 1000;
	if (nw * nh > static_cast<long long>(configured_w) * configured_h) {
		if (nw < t) {
			nw = t;
		} else if (nw > t) {
			nh = nw * 1000 / aspect;
		}
	} else {
		if (nw < t) {
			nh = nw * 1000 / aspect;
		} else if (nw > t) {
			nw = t;
		}
	}
	// Grow the width until the integer ratio matches exactly; each step
	// recomputes a height of at least 1.
	while (nh <= 0 || nw * 1000 / nh != aspect) {
		++nw;
		nh = nw * 1000 / aspect;
	}
	w = static_cast<int>(nw);
	h = static_cast<int>(nh);
	return true;
}
