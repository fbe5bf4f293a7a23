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

bool editor::execute_tile_command(const std::function<void(level::tile_edit_log*)>& edit,
                                  const std::function<void()>& after, const std::function<void()>& after_undo,
                                  bool moves_selection)
{
	level* const lvl = lvl_.get();
	// Filled afresh by every run of the edit: the undo takes back what this run changed.
	const auto log = std::make_shared<level::tile_edit_log>();
	const std::function<void()> undone = after_undo ? after_undo : after;
	const int unchanged = moves_selection ? COMMAND_SELECTION : COMMAND_NONE;
	return history_.execute_command_as_done(
	    [log, edit, after] {
		    *log = level::tile_edit_log();
		    edit(log.get());
		    if (after) {
			    after();
		    }
	    },
	    [lvl, log, undone] {
		    lvl->undo_tile_edits(*log);
		    if (undone) {
			    undone();
		    }
	    },
	    [log, unchanged] { return log->empty() ? unchanged : int(COMMAND_PLAIN); },
	    [log] { return sizeof(*log) + log->bytes(); });
}

void editor::add_tile_rect(int zorder, const std::string& tile, int x1, int y1, int x2, int y2)
{
	ASSERT_LOG(lvl_, "the editor has no level");
	order_corners(x1, y1, x2, y2);
	level* const lvl = lvl_.get();
	const std::vector<int> layers(1, zorder);
	// A layer this makes goes again with its undo, and made again it scrolls
	// as the palette's tileset of its zorder.
	const auto speed = std::find_if(all_tilesets().begin(), all_tilesets().end(),
	                                [zorder](const tileset& t) { return t.zorder == zorder; });
	const bool set_speed = !lvl->tile_maps().count(zorder) && speed != all_tilesets().end();
	const int x_speed = set_speed ? speed->x_speed : 100, y_speed = set_speed ? speed->y_speed : 100;
	execute_tile_command(
	    [=](level::tile_edit_log* log) {
		    lvl->add_tile_rect(zorder, x1, y1, x2, y2, tile, log);
		    if (set_speed) {
			    lvl->set_tile_layer_speed(zorder, x_speed, y_speed);
		    }
	    },
	    [lvl, layers] { lvl->start_rebuild_tiles_in_background(layers); });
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
	execute_tile_command([=](level::tile_edit_log* log) { lvl->clear_tile_rect(x1, y1, x2, y2, log); },
	                     [lvl] { lvl->start_rebuild_tiles_in_background(std::vector<int>()); });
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
