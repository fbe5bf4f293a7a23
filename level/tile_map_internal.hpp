// The process-wide tables of the tile layers: tile index, loaded files, tile patterns, generation, match
// cache.
#pragma once

#include "level/tile_map.hpp"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tile_map_internal
{

struct tables {
	std::map<std::string, std::vector<std::string>> index;
	// File name -> where the index first names it ("data/tiles.cfg line 4"), for a file that cannot be read.
	std::map<std::string, std::string> named_at;
	std::set<std::string> loaded_files;
	// A deque, so that appending never moves the records tile layers point at.
	std::deque<tile_pattern> patterns;
	int generation = 0;
	// The generation at the last reset, which destroys the records: layers
	// older than it rebuild before they read anything of their index.
	int reset_generation = 0;
	// Code text -> (pool entry -> whether the entry's own expression matches).
	std::map<std::string, std::map<const regex_pool_entry*, bool>> match_cache;
	// Milliseconds spent in pattern index rebuilds.
	int total_preparation_ms = 0;
};

// Under the tile lock.
tables& get();

} // namespace tile_map_internal
