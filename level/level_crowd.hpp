// A crowded level, for the benchmark of a cycle in which most objects are active and meet, and for the
// tests that play it: of every ten objects six black ants, two bees, a grasshopper and a crate, spread
// evenly over the long meadow's 1,920 pixels of ground (the whole level, its segments not cut, without
// its own objects), facing alternately, with the player out of their way. Needs the sample game's data
// in the working directory.
#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "level/level.hpp"

struct crowd {
	boost::intrusive_ptr<level> lvl;
	// In the order they were placed.
	std::vector<entity_ptr> members;
};

crowd make_crowd(int count);
// Puts every member back to its first place and facing.
void reset_crowd(const crowd& c);
