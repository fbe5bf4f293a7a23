// The one lock of the tile tables, the pacing pause that leaves it, and the position hash table.
#pragma once

#include <SDL.h>

namespace tile_tables
{

// Tile files load, tile layers build and compiled tiles resolve on level loader
// threads as well as on the main thread, and all of them read and grow the
// same process-wide tables (pattern lists, regex pool, match cache, palette
// registry, compile records, compiled cache). One mutex covers them all. The
// lock counts its depth per thread, so an entry point may call another.
class lock
{
  public:
	lock();
	~lock();
	lock(const lock&) = delete;
	lock& operator=(const lock&) = delete;
};

// Sleeps until 8 milliseconds have passed since start (SDL ticks), when fewer
// have; the tile lock is let go for the sleep, so other threads use the tables
// while this one waits.
void pace(Uint32 start);

// Entry (row, the low 8 bits of index) of a table of 4 rows of 256 fixed values
// from 0 to 99; rows 0 and 2 are equal.
int hash_entry(int row, int index);

} // namespace tile_tables
