// The particles all particle systems hold together: each system takes its particles from one budget of the
// program and gives them back as they expire or as it goes, so that however many systems an object or a level
// holds, together they hold no more than the budget.
#pragma once

class particle_share
{
  public:
	// The most particles the systems of every object hold together, of every kind: some megabytes and a
	// few milliseconds of a cycle. A system made or spawning past it gets what is left, none when
	// nothing is.
	static constexpr int max_particles = 262144;
	// The particles every share holds now.
	static int held_by_all();

	particle_share() : held_(0) {}
	~particle_share() { give_back(held_); }
	particle_share(const particle_share&) = delete;
	particle_share& operator=(const particle_share&) = delete;

	// Takes up to n particles from the budget; answers how many it took, 0 when it is spent.
	int take(int n);
	// Gives back n of those taken.
	void give_back(int n);
	int held() const { return held_; }

  private:
	int held_;
};
