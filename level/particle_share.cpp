// The budget of particles every particle system takes from.
#include "level/particle_share.hpp"

#include <algorithm>
#include <atomic>

#include "core/asserts.hpp"

namespace
{
// Systems are made with their objects, and a level's objects may be made on its loader thread while the
// main thread's systems spawn: the count is shared by both.
std::atomic<int> all_held(0);
} // namespace

int particle_share::held_by_all()
{
	return all_held.load();
}

int particle_share::take(int n)
{
	if (n <= 0) {
		return 0;
	}
	int now = all_held.load();
	int granted = 0;
	do {
		granted = std::min(n, max_particles - now);
		if (granted <= 0) {
			return 0;
		}
	} while (!all_held.compare_exchange_weak(now, now + granted));
	held_ += granted;
	return granted;
}

void particle_share::give_back(int n)
{
	ASSERT_LOG(n >= 0 && n <= held_,
	           "a particle system gives back " << n << " of the " << held_ << " particles it holds");
	held_ -= n;
	all_held -= n;
}
