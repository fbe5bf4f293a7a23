// Small helpers that belong to no larger module.
#include "core/utils.hpp"

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

int held_to_int(long long value)
{
	return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int floor_div(int v, int d)
{
	// Adding 1 before negating keeps INT_MIN from overflowing and exact multiples in their own
	// cell: with d = 3, -6 gives -(5 / 3) - 1 = -2, and -7 gives -3.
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

bool first_time_told(const std::string& key)
{
	static std::mutex told_mutex;
	static std::set<std::string> told;
	const std::lock_guard<std::mutex> lock(told_mutex);
	// Insertion tests and records the key in one step under the lock, so two threads asking
	// together cannot both get true.
	return told.insert(key).second;
}
