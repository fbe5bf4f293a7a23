// Start-up hand-over of the tile definitions document.
#include "level/tile_map.hpp"

#include <boost/shared_ptr.hpp>

namespace {

zml::const_node_ptr& tiles_document()
{
	static zml::const_node_ptr doc;
	return doc;
}

} // namespace

void tile_map::init(const zml::const_node_ptr& doc) { tiles_document() = doc; }

zml::const_node_ptr tile_map::definitions() { return tiles_document(); }
