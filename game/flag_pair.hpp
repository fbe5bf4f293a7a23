// Two booleans cleared together: the state of an on-screen button (the second is "held down").
#pragma once

struct flag_pair {
	flag_pair() { reset(); }
	void reset() { first = second = false; }
	bool first;
	bool second;
};
