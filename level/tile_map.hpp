// Tile layers of a level; for now only the start-up entry that takes the tile definitions.
#pragma once

#include "zml/zml_fwd.hpp"

class tile_map
{
public:
	// Sets up the tile pattern tables from the parsed "data/tiles.cfg". The
	// tables are not built yet: the document is kept for them.
	static void init(const zml::const_node_ptr& doc);
	static zml::const_node_ptr definitions();
};
