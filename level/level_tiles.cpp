// Editing a level's tile codes over rectangles and rebuilding its placed tiles and solidity from them: in
// full, over a rectangle, and on one background thread whose result the main thread takes over.
#include <algorithm>
#include <memory>

#include <boost/bind/bind.hpp>

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "core/utils.hpp"
#include "level/level.hpp"

namespace
{

// The one background rebuild of the program. Everything but result_ready is
// touched by the main thread only, or by the rebuild thread while the main
// thread waits for result_ready before reading it.
struct rebuild_state {
	bool in_progress = false;
	bool rerun_requested = false;
	std::vector<int> pending_layers;
	std::vector<int> working_layers;
	// A level held by level pointers is held here too, so that it is never
	// mistaken for a later level made at the same address; a level nobody
	// counts (a local object) is only pointed at.
	level* target_level = nullptr;
	level_ptr target_ref;
	bool result_ready = false;
	std::vector<level_tile> result_tiles;
	std::unique_ptr<threading::thread> rebuild_thread;
};

// Never destroyed: the state may hold a level and a thread until the program ends.
rebuild_state& rebuild()
{
	static rebuild_state* s = new rebuild_state;
	return *s;
}

threading::mutex& rebuild_mutex()
{
	static threading::mutex m;
	return m;
}

} // namespace

level::tile_span level::tile_span_of(int x1, int y1, int x2, int y2)
{
	if (x2 < x1) {
		std::swap(x1, x2);
	}
	if (y2 < y1) {
		std::swap(y1, y2);
	}
	return {floor_div(x1, 32) * 32, floor_div(x2 + 32, 32) * 32, floor_div(y1, 32) * 32, floor_div(y2 + 32, 32) * 32};
}

std::size_t level::tile_edit_log::bytes() const
{
	std::size_t n = edits_.capacity() * sizeof(layer_edit);
	for (const layer_edit& e : edits_) {
		n += e.cells.bytes();
	}
	return n;
}

bool level::add_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2,
                                 const std::vector<std::string>& tiles, tile_edit_log* log)
{
	if (tiles.empty()) {
		return false;
	}
	const tile_span span = tile_span_of(x1, y1, x2, y2);
	const bool made = !tile_maps_.count(zorder);
	tile_map& m = tile_maps_[zorder];
	m.set_zorder(zorder);
	// A layer the edit makes goes again with its undo: its cells need no note.
	tile_map::edit_log* cells = nullptr;
	if (log) {
		log->edits_.push_back(tile_edit_log::layer_edit{zorder, made, tile_map::edit_log()});
		cells = made ? nullptr : &log->edits_.back().cells;
	}
	bool changed = false;
	std::size_t i = 0;
	for (int x = span.xbegin; x < span.xend; x += 32) {
		for (int y = span.ybegin; y < span.yend; y += 32) {
			changed = m.set_tile(x, y, tiles[i], cells) || changed;
			if (i + 1 < tiles.size()) {
				++i;
			}
		}
	}
	if (log) {
		if (!made && log->edits_.back().cells.empty()) {
			log->edits_.pop_back();
		} else {
			log->edits_.back().cells.shrink();
		}
	}
	return changed;
}

bool level::add_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string& tile,
                          tile_edit_log* log)
{
	return add_tile_rect_vector(zorder, x1, y1, x2, y2, std::vector<std::string>(1, tile), log);
}

void level::clear_tile_rect(int x1, int y1, int x2, int y2, tile_edit_log* log)
{
	// The tile layers themselves: a layer painted since the last rebuild has
	// no placed tiles yet, and object zorders are no tile layers.
	for (auto& layer : tile_maps_) {
		if (!hidden_layers_.count(layer.first)) {
			add_tile_rect(layer.first, x1, y1, x2, y2, "", log);
		}
	}
}

void level::undo_tile_edits(const tile_edit_log& log)
{
	for (auto e = log.edits_.rbegin(); e != log.edits_.rend(); ++e) {
		if (e->made) {
			tile_maps_.erase(e->zorder);
		} else {
			const auto m = tile_maps_.find(e->zorder);
			ASSERT_LOG(m != tile_maps_.end(), "undo_tile_edits: the layer " << e->zorder << " has gone");
			m->second.undo_edits(e->cells);
		}
	}
}

void level::set_tile_layer_speed(int zorder, int x_speed, int y_speed)
{
	tile_map& m = tile_maps_[zorder];
	m.set_speed(x_speed, y_speed);
	m.set_zorder(zorder);
}

void level::flip_variations(int xtile, int ytile, int delta)
{
	for (auto& entry : tile_maps_) {
		if (entry.second.get_variations(xtile, ytile) > 1) {
			entry.second.flip_variation(xtile, ytile, delta);
		}
	}
	rebuild_tiles_rect(rect(xtile * 32, ytile * 32, 32, 32));
}

void level::add_tile(const level_tile& t)
{
	const auto pos = std::lower_bound(tiles_.begin(), tiles_.end(), t.zorder,
	                                  [](const level_tile& a, int z) { return a.zorder < z; });
	tiles_.insert(pos, t);
	add_tile_solid(t);
	layers_.insert(t.zorder);
	prepare_tiles_for_drawing();
}

void level::remove_tiles_at(int x, int y)
{
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(),
	                            [x, y](const level_tile& t) {
		                            return t.x <= x && x < t.x + 32 && t.y <= y && y < t.y + 32;
	                            }),
	             tiles_.end());
	prepare_tiles_for_drawing();
}

void level::rebuild_tiles()
{
	if (tile_rebuild_freeze_count_) {
		return;
	}
	tiles_.clear();
	for (auto& entry : tile_maps_) {
		entry.second.build_tiles(tiles_);
	}
	complete_tiles_refresh();
}

void level::complete_tiles_refresh()
{
	// The solidity is made anew from all it comes from, not only the tiles: the level file's solid
	// rectangles and the sub-levels switched on stay solid through a rebuild.
	build_solid_from_sub_levels();
	for (const level_tile& t : tiles_) {
		layers_.insert(t.zorder);
	}
	sort_level_tiles(tiles_);
	prepare_tiles_for_drawing();
}

void level::rebuild_tiles_rect(const rect& r)
{
	if (tile_rebuild_freeze_count_) {
		return;
	}
	for (int x = r.x(); x < r.x2(); x += 32) {
		for (int y = r.y(); y < r.y2(); y += 32) {
			solid_.erase(point(x / 32, y / 32));
			standable_.erase(point(x / 32, y / 32));
		}
	}
	tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(),
	                            [&r](const level_tile& t) { return point_in_rect(point(t.x, t.y), r); }),
	             tiles_.end());
	std::vector<level_tile> fresh;
	for (auto& entry : tile_maps_) {
		entry.second.build_tiles(fresh, &r);
	}
	for (const level_tile& t : fresh) {
		// The layers build the rectangle's far edges too, whose tiles were kept
		// above: taking them again would double them with every edit.
		if (!point_in_rect(point(t.x, t.y), r)) {
			continue;
		}
		add_tile_solid(t);
		tiles_.push_back(t);
		layers_.insert(t.zorder);
	}
	sort_level_tiles(tiles_);
	prepare_tiles_for_drawing();
}

void level::refresh_tile_rect(int x1, int y1, int x2, int y2)
{
	rebuild_tiles_rect(rect(x1 - 128, y1 - 128, x2 - x1 + 256, y2 - y1 + 256));
}

void level::freeze_tile_rebuilds(bool value)
{
	if (value) {
		++tile_rebuild_freeze_count_;
	} else if (--tile_rebuild_freeze_count_ == 0) {
		rebuild_tiles();
	}
}

void level::enable_background_tile_rebuilds()
{
	rebuild().in_progress = true;
}

void level::build_tiles_in_background(const std::map<int, tile_map>& source)
{
	rebuild_state& s = rebuild();
	std::map<int, tile_map> maps = source;
	s.result_tiles.clear();
	if (s.working_layers.empty()) {
		for (auto& entry : maps) {
			entry.second.build_tiles(s.result_tiles);
		}
	} else {
		for (int z : s.working_layers) {
			const auto it = maps.find(z);
			if (it != maps.end()) {
				it->second.build_tiles(s.result_tiles);
			}
		}
	}
	threading::lock l(rebuild_mutex());
	s.result_ready = true;
}

void level::start_rebuild_tiles_in_background(const std::vector<int>& layers)
{
	rebuild_state& s = rebuild();
	if (layers.empty()) {
		s.pending_layers.clear();
	} else if (!(s.rerun_requested && s.pending_layers.empty())) {
		s.pending_layers.insert(s.pending_layers.end(), layers.begin(), layers.end());
		std::sort(s.pending_layers.begin(), s.pending_layers.end());
		s.pending_layers.erase(std::unique(s.pending_layers.begin(), s.pending_layers.end()),
		                       s.pending_layers.end());
	}
	if (s.in_progress) {
		s.rerun_requested = true;
		return;
	}
	s.in_progress = true;
	s.target_level = this;
	s.target_ref = refcount() > 0 ? level_ptr(this) : level_ptr();
	{
		threading::lock l(rebuild_mutex());
		s.result_ready = false;
	}
	s.working_layers = s.pending_layers;
	s.pending_layers.clear();
	const std::map<int, tile_map> maps = tile_maps_;
	s.rebuild_thread.reset(new threading::thread(boost::bind(&level::build_tiles_in_background, maps)));
}

void level::finish_background_tile_rebuilds()
{
	rebuild_state& s = rebuild();
	if (s.rebuild_thread) {
		return;
	}
	s.in_progress = false;
	const std::vector<int> layers = s.pending_layers;
	start_rebuild_tiles_in_background(layers);
}

void level::complete_rebuild_tiles_in_background()
{
	rebuild_state& s = rebuild();
	if (!s.in_progress) {
		return;
	}
	{
		threading::lock l(rebuild_mutex());
		if (!s.result_ready) {
			return;
		}
	}
	s.rebuild_thread.reset();
	if (s.target_level == this) {
		if (s.working_layers.empty()) {
			tiles_.clear();
		} else {
			for (int z : s.working_layers) {
				tiles_.erase(std::remove_if(tiles_.begin(), tiles_.end(),
				                            [z](const level_tile& t) { return t.layer_from == z; }),
				             tiles_.end());
			}
		}
		tiles_.insert(tiles_.end(), s.result_tiles.begin(), s.result_tiles.end());
		s.result_tiles.clear();
		complete_tiles_refresh();
	}
	{
		threading::lock l(rebuild_mutex());
		s.result_ready = false;
	}
	s.working_layers.clear();
	s.in_progress = false;
	if (s.rerun_requested) {
		s.rerun_requested = false;
		const std::vector<int> layers = s.pending_layers;
		start_rebuild_tiles_in_background(layers);
	}
}

bool level::background_rebuild_in_progress()
{
	return rebuild().in_progress;
}
