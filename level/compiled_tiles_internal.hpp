// The process-wide compile records and compiled cache shared by the tile definitions and the compiler.
#pragma once

#include "level/level_object.hpp"
#include "zml/zml_fwd.hpp"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace compiled_tiles_internal
{

struct records {
	// The compiled copies of definition nodes, one per definition and palette,
	// and beside each the node it was copied from.
	std::vector<zml::node_ptr> nodes;
	std::vector<zml::const_node_ptr> sources;
	// (image path, palette id or -1, sheet cell) -> compiled tile number from 1.
	std::map<std::tuple<std::string, int, int>, int> ids;
	// Compiled copy -> the zorder it is drawn at.
	std::map<zml::node_ptr, int> copy_zorders;
	// (source node, zorder) -> the definition made for that zorder.
	std::map<std::pair<zml::const_node_ptr, int>, level_object_ptr> zorder_copies;
	// Loaded compiled definitions by compiled index; empty entries are not loaded.
	std::vector<const_level_object_ptr> cache;
};

// Under the tile lock.
records& get();

// Empties every record, for tests that compile more than once in one process.
void reset();

} // namespace compiled_tiles_internal
