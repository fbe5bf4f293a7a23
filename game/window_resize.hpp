// The window size a resize request becomes when the configured aspect ratio is kept.
#pragma once

// Given the configured window size and a requested new size, adjusts the
// request to the configured aspect ratio: a growing window follows its larger
// side, a shrinking one its smaller side. Returns false, leaving w and h
// alone, when a size is not positive (the ratio would divide by zero).
bool resize_keeping_aspect(int configured_w, int configured_h, int& w, int& h);
