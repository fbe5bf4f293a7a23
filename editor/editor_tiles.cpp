// The editor's tile edits and tile selections, each one undoable command that restores what it overwrote.
#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "core/asserts.hpp"
#include "core/utils.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "level/tile_map.hpp"

namespace
{

void order_corners(int& x1, int& y1, int& x2, int& y2)
{
	if (x2 < x1) {
		std::swap(x1, x2);
	}
	if (y2 < y1) {
		std::swap(y1, y2);
	}
}

bool modifier_held(int mask)
{
	return (SDL_GetModState() & mask) != 0;
}

} // namespace

void editor::add_tile_rect(int zorder, const std::string& tile, int x1, int y1, int x2, int y2)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	order_corners(x1, y1, x2, y2);
	level* const lvl = lvl_.get();
	const std::vector<int> layers(1, zorder);
	// The whole layer as it was: painting may grow it, and add to its table of
	// codes, which the file holds as well; an undo that rewrote only the cells
	// would save a different layer. A layer this makes goes again with its undo,
	// and made again it scrolls as the palette's tileset of its zorder.
	const layer_snapshot before = snapshot_layers(layers);
	const auto speed = std::find_if(all_tilesets().begin(), all_tilesets().end(),
	                                [zorder](const tileset& t) { return t.zorder == zorder; });
	const bool set_speed = before.front().second == nullptr && speed != all_tilesets().end();
	const int x_speed = set_speed ? speed->x_speed : 100, y_speed = set_speed ? speed->y_speed : 100;
	execute_command(
	    [=] {
		    lvl->add_tile_rect(zorder, x1, y1, x2, y2, tile);
		    if (set_speed) {
			    lvl->set_tile_layer_speed(zorder, x_speed, y_speed);
		    }
		    lvl->start_rebuild_tiles_in_background(layers);
	    },
	    [=] {
		    restore_layers(before);
		    lvl->start_rebuild_tiles_in_background(layers);
	    });
	refresh_layers_dialog();
}

void editor::clear_tile_rect(int x1, int y1, int x2, int y2)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	// The pointer is over the layer as it scrolls, not over the level.
	const tileset& t = all_tilesets()[cur_tileset_];
	const int dx = (100 - t.x_speed) * xpos_ / 100;
	const int dy = (100 - t.y_speed) * ypos_ / 100;
	x1 += dx;
	x2 += dx;
	y1 += dy;
	y2 += dy;
	order_corners(x1, y1, x2, y2);
	level* const lvl = lvl_.get();
	// Every visible layer, as an erase touches each of them.
	std::set<int> hidden;
	lvl->get_tile_layers(nullptr, &hidden);
	std::vector<int> visible;
	for (const auto& layer : lvl->tile_maps()) {
		if (!hidden.count(layer.first)) {
			visible.push_back(layer.first);
		}
	}
	const layer_snapshot before = snapshot_layers(visible);
	const std::vector<int> every_layer;
	execute_command(
	    [=] {
		    lvl->clear_tile_rect(x1, y1, x2, y2);
		    lvl->start_rebuild_tiles_in_background(every_layer);
	    },
	    [=] {
		    restore_layers(before);
		    lvl->start_rebuild_tiles_in_background(every_layer);
	    });
}

boost::function<void()> editor::tile_layers_as_now() const
{
	std::vector<int> zorders;
	for (const auto& layer : lvl_->tile_maps()) {
		zorders.push_back(layer.first);
	}
	const layer_snapshot layers = snapshot_layers(zorders);
	return [this, layers] { restore_layers(layers); };
}

editor::layer_snapshot editor::snapshot_layers(const std::vector<int>& zorders) const
{
	layer_snapshot out;
	for (int z : zorders) {
		const auto m = lvl_->tile_maps().find(z);
		out.push_back(std::make_pair(z, m == lvl_->tile_maps().end()
		                                    ? std::shared_ptr<const tile_map>()
		                                    : std::make_shared<const tile_map>(m->second)));
	}
	return out;
}

void editor::restore_layers(const layer_snapshot& layers) const
{
	for (const auto& layer : layers) {
		if (layer.second) {
			lvl_->set_tile_layer(layer.first, *layer.second);
		} else {
			lvl_->remove_tile_layer(layer.first);
		}
	}
}

void editor::select_tile_rect(int x1, int y1, int x2, int y2)
{
	tile_selection new_selection;
	if (modifier_held(KMOD_LSHIFT | KMOD_RSHIFT)) {
		new_selection = tile_selection_;
	}
	order_corners(x1, y1, x2, y2);
	// A release within 8 pixels of the press is a click: it selects nothing.
	if (x2 - x1 > 8 || y2 - y1 > 8) {
		for (int col = floor_div(x1, 32); col <= floor_div(x2, 32); ++col) {
			for (int row = floor_div(y1, 32); row <= floor_div(y2, 32); ++row) {
				new_selection.tiles.push_back(point(col, row));
			}
		}
		std::sort(new_selection.tiles.begin(), new_selection.tiles.end());
	}
	const tile_selection old = tile_selection_;
	execute_command([=] { set_selection(new_selection); }, [=] { set_selection(old); }, COMMAND_SELECTION);
}

void editor::select_solid_region(int x, int y)
{
	tile_selection new_selection;
	if (modifier_held(KMOD_LCTRL | KMOD_RCTRL)) {
		new_selection = tile_selection_;
	}
	const std::vector<point> region = lvl_->get_solid_contiguous_region(x, y);
	new_selection.tiles.insert(new_selection.tiles.end(), region.begin(), region.end());
	const tile_selection old = tile_selection_;
	execute_command([=] { set_selection(new_selection); }, [=] { set_selection(old); }, COMMAND_SELECTION);
}

void editor::set_selection(const tile_selection& s)
{
	tile_selection_ = s;
}
