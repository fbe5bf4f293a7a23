// Pattern matching for tile layers (match cache, per-layer index, cell queries) and building placed tiles.
#include "level/tile_map.hpp"
#include "level/tile_map_internal.hpp"
#include "level/tile_tables_internal.hpp"

#include "core/asserts.hpp"
#include "formula/formula.hpp"

#include <boost/intrusive_ptr.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <set>

namespace
{

// What a filter formula sees of the cell being matched.
class filter_callable : public game_logic::formula_callable
{
  public:
	filter_callable(const tile_map& m, int x, int y) : map_(m), x_(x), y_(y) {}
	variant get_value(const std::string& key) const override
	{
		if (key == "tiles") {
			return variant(&map_);
		}
		// The filter sees grid coordinates, a column and a row, not pixels. They may be -1 or past
		// the grid, since build_tiles also queries the ring of cells around it.
		if (key == "x") {
			return variant(x_);
		}
		if (key == "y") {
			return variant(y_);
		}
		return variant();
	}

  private:
	const tile_map& map_;
	int x_, y_;
};

// The binary search needs matched_handles sorted, which rebuild_pattern_index ensures. A handle
// used by no relevant pattern is not listed and reads as no match.
bool has_handle(const tile_map::unique_tile& t, regex_handle h)
{
	return std::binary_search(t.matched_handles.begin(), t.matched_handles.end(), h);
}

} // namespace

int tile_map::position_hash(int a, int b, int c, int d)
{
	return tile_tables::hash_entry(1, a) + tile_tables::hash_entry(0, b) + tile_tables::hash_entry(2, c) +
	       tile_tables::hash_entry(3, d);
}

bool tile_map::tile_code_matches(const std::string& code, regex_handle handle)
{
	tile_tables::lock l;
	// Results are keyed by pool entry, so a handle and its negation share one. If the expression
	// matches and the handle is negated, matches() gives false, true is stored, and the return
	// below turns it back to false.
	std::map<const regex_pool_entry*, bool>& results = tile_map_internal::get().match_cache[code];
	const auto it = results.find(handle.entry());
	bool matched;
	if (it != results.end()) {
		matched = it->second;
	} else {
		// The cache keeps the expression's own answer; the handle's negation
		// is applied on top.
		matched = handle.matches(code) != handle.negated();
		results[handle.entry()] = matched;
	}
	return matched != handle.negated();
}

// Keeps the patterns that this layer's codes could satisfy, then notes for each code which of
// their handles it matches, so that cell queries compare handles instead of running expressions.
// It must run again whenever the code table or the loaded patterns change.
void tile_map::rebuild_pattern_index()
{
	tile_tables::lock l;
	tile_map_internal::tables& t = tile_map_internal::get();
	pattern_generation_ = t.generation;
	const Uint32 start = SDL_GetTicks();
	tile_tables::pace(start);
	// Taken after the pause, so that total_preparation_ms counts work and not waiting.
	const Uint32 work_start = SDL_GetTicks();

	relevant_patterns_.clear();
	relevant_multi_patterns_.clear();
	std::vector<regex_handle> handles;

	// True when each handle matches some code of the layer, wherever that code stands; one code
	// may serve several handles. This only rules patterns out: the positions are tested later,
	// cell by cell.
	const auto all_found = [this](const std::vector<regex_handle>& required) {
		for (regex_handle h : required) {
			bool found = false;
			for (const unique_tile& u : unique_tiles_) {
				if (tile_code_matches(u.text(), h)) {
					found = true;
					break;
				}
			}
			if (!found) {
				return false;
			}
		}
		return true;
	};

	std::vector<regex_handle> required;
	for (const tile_pattern& p : t.patterns) {
		required.clear();
		required.push_back(p.tile_regex);
		for (const tile_pattern::surrounding_tile& s : p.surrounding_tiles) {
			required.push_back(s.regex);
		}
		if (all_found(required)) {
			// The index points into the shared table, so it is good only until the tables are
			// reset; build_tiles checks for that before using it.
			relevant_patterns_.push_back(&p);
			handles.insert(handles.end(), required.begin(), required.end());
		}
	}
	for (const multi_tile_pattern& p : multi_tile_pattern::get_all()) {
		required.clear();
		for (int x = 0; x < p.width(); ++x) {
			for (int y = 0; y < p.height(); ++y) {
				required.push_back(p.tile_at(x, y).re);
			}
		}
		if (all_found(required)) {
			relevant_multi_patterns_.push_back(&p);
			handles.insert(handles.end(), required.begin(), required.end());
		}
	}
	// The handles are copied to the codes in this order, and has_handle's search depends on it.
	std::sort(handles.begin(), handles.end());
	handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
	for (unique_tile& u : unique_tiles_) {
		u.matched_handles.clear();
		for (regex_handle h : handles) {
			if (tile_code_matches(u.text(), h)) {
				u.matched_handles.push_back(h);
			}
		}
	}
	t.total_preparation_ms += int(SDL_GetTicks() - work_start);
	tile_tables::pace(SDL_GetTicks());
}

const std::vector<const tile_pattern*>& tile_map::relevant_patterns()
{
	tile_tables::lock l;
	if (pattern_generation_ != tile_map_internal::get().generation) {
		rebuild_pattern_index();
	}
	return relevant_patterns_;
}

bool tile_map::cell_matches(int col, int row, regex_handle h) const
{
	return has_handle(unique_at(col, row), h);
}

// The first candidate that fits wins, so the order of the loaded patterns is their priority. Each
// one is tried as written and then, if it allows it, mirrored.
tile_map::match tile_map::get_matching_pattern(int x, int y, candidate_cache& cache)
{
	tile_tables::lock l;
	match result;
	// Comparing addresses is enough, as unique_at gives entry 0 both for empty cells and outside
	// the grid. With a single code at (3, 5), its four direct neighbours are still tried, but the
	// diagonal (2, 4) is skipped.
	const auto empty_at = [this](int c, int r) { return &unique_at(c, r) == &unique_tiles_[0]; };
	if (empty_at(x, y) && empty_at(x, y - 1) && empty_at(x, y + 1) && empty_at(x - 1, y) &&
	    empty_at(x + 1, y)) {
		return result;
	}
	const boost::intrusive_ptr<filter_callable> callable(new filter_callable(*this, x, y));

	const std::string centre = unique_at(x, y).text();
	// Candidates depend only on the centre's text, so cells with the same code share them; filter
	// and surroundings are tested for each cell. The cache holds pattern pointers and must not
	// outlive a reset of the tables.
	auto it = cache.find(centre);
	if (it == cache.end()) {
		if (pattern_generation_ != tile_map_internal::get().generation) {
			rebuild_pattern_index();
		}
		std::vector<const tile_pattern*> candidates;
		for (const tile_pattern* p : relevant_patterns_) {
			if (tile_code_matches(centre, p->tile_regex)) {
				candidates.push_back(p);
			}
		}
		it = cache.insert(std::make_pair(centre, candidates)).first;
	}

	for (const tile_pattern* p : it->second) {
		// A false filter drops the pattern in both directions; it is not run again for the
		// mirrored trial.
		if (p->filter && !p->filter->execute(*callable).as_bool()) {
			continue;
		}
		bool direct = true;
		for (const tile_pattern::surrounding_tile& s : p->surrounding_tiles) {
			if (!cell_matches(x + s.x_offset, y + s.y_offset, s.regex)) {
				direct = false;
				break;
			}
		}
		if (direct) {
			// A matching empty pattern still ends the search, which keeps later patterns from
			// drawing on the cell.
			if (!p->empty) {
				result.pattern = p;
			}
			return result;
		}
		if (!p->reverse) {
			continue;
		}
		bool mirrored = true;
		for (const tile_pattern::surrounding_tile& s : p->surrounding_tiles) {
			// Only the columns are mirrored: a neighbour wanted at x_offset 1 is looked for at x -
			// 1, in the same row.
			if (!cell_matches(x - s.x_offset, y + s.y_offset, s.regex)) {
				mirrored = false;
				break;
			}
		}
		if (mirrored) {
			if (!p->empty) {
				result.pattern = p;
				result.mirrored = true;
			}
			return result;
		}
	}
	return result;
}

void tile_map::apply_multi_tile_pattern(int& x, int y, const multi_tile_pattern& p, claimed_grid& claimed,
                                        other_zorder_tiles& others) const
{
	tile_tables::lock l;
	if (p.chance() < 100) {
		// The hash stands in for a random number, so rebuilding gives the same result for the same
		// cell and zorder. It uses the low 8 bits, so columns 256 apart decide alike.
		const int h = position_hash(x, y, zorder_, 0);
		if (h % 100 > p.chance()) {
			return;
		}
	}
	for (const multi_tile_pattern::cell_check& c : p.check_order()) {
		const int cx = x + c.x;
		const int cy = y + c.y;
		const multi_tile_pattern::pattern_cell& cell = p.tile_at(c.x, c.y);
		if (!cell_matches(cx, cy, cell.re)) {
			// x is the loop counter of build_tiles, which adds its own step afterwards: a
			// run_length of 2 at column 4 makes 7 the next column tried.
			x += c.run_length;
			return;
		}
		// Only pattern cells that place tiles compete for a cell. Nothing has been recorded yet,
		// so a pattern turned away here leaves no part behind.
		if (!cell.tiles.empty() && claimed.count(std::make_pair(cx, cy))) {
			return;
		}
	}
	const multi_tile_pattern& chosen = p.choose_random_alternative(unsigned(position_hash(x, y, zorder_, 0)));
	for (int j = 0; j < chosen.width(); ++j) {
		for (int k = 0; k < chosen.height(); ++k) {
			for (const multi_tile_pattern::cell_tile& t : chosen.tile_at(j, k).tiles) {
				if (!t.tile) {
					continue;
				}
				// Tiles at another zorder do not claim the cell, so a single-cell pattern can
				// still draw there.
				if (t.zorder == layer_zorder || t.zorder == zorder_) {
					claimed[std::make_pair(x + j, y + k)] = t.tile;
				} else {
					others[std::make_tuple(x + j, y + k, t.zorder)] = t.tile;
				}
			}
		}
	}
}

void tile_map::build_tiles(std::vector<level_tile>& tiles, const rect* r)
{
	// Every build begins with a pause that leaves the processor to other
	// threads building levels; it is taken before the tile lock.
	tile_tables::pace(SDL_GetTicks());

	tile_tables::lock l;
	if (pattern_generation_ < tile_map_internal::get().reset_generation) {
		// The tables were reset since this layer's index was made: what it
		// points at is gone.
		rebuild_pattern_index();
	}
	const int width = int(columns());
	const int rows = int(map_.size());

	claimed_grid claimed;
	other_zorder_tiles others;
	candidate_cache cache;

	// A copy: the cell queries below may rebuild the index.
	const std::vector<const multi_tile_pattern*> multis = relevant_multi_patterns_;
	// Multi-tile patterns go first, because the cell pass below must know every claimed cell.
	// Among themselves, earlier ones take the cells.
	for (const multi_tile_pattern* p : multis) {
		const int pw = p->width();
		const int ph = p->height();
		// Patterns may overhang the grid: with 10 rows and a height of 2, y runs from -2 to 11.
		for (int y = -ph; y <= rows + ph - 1; ++y) {
			if (r) {
				const int py = y_ + 32 * y;
				if (py < r->y() || py > r->y2()) {
					continue;
				}
			}
			for (int x = -pw; x < width + pw; ++x) {
				apply_multi_tile_pattern(x, y, *p, claimed, others);
			}
		}
	}

	for (const auto& entry : others) {
		level_tile t;
		t.x = x_ + 32 * std::get<0>(entry.first);
		t.y = y_ + 32 * std::get<1>(entry.first);
		t.layer_from = zorder_;
		t.zorder = std::get<2>(entry.first);
		t.object = entry.second;
		tiles.push_back(t);
	}

	// One ring around the grid is enough: further out, a cell and its four neighbours are all
	// empty and get_matching_pattern finds nothing.
	for (int y = -1; y <= rows; ++y) {
		const int py = y_ + 32 * y;
		if (r && (py < r->y() || py > r->y2())) {
			continue;
		}
		for (int x = -1; x <= width; ++x) {
			const int px = x_ + 32 * x;
			level_tile t;
			t.x = px;
			t.y = py;
			t.layer_from = zorder_;
			t.zorder = zorder_;
			const auto c = claimed.find(std::make_pair(x, y));
			if (c != claimed.end()) {
				t.object = c->second;
				tiles.push_back(t);
				continue;
			}
			const match m = get_matching_pattern(x, y, cache);
			if (!m.pattern) {
				continue;
			}
			if (r && (px < r->x() || px > r->x2())) {
				continue;
			}
			int v = get_variation(x, y);
			// A stored variation may exceed what the matching pattern offers: 3 with two
			// variations falls back to 0, the pattern's main tile. The stored number stays as it
			// is.
			if (v < 0 || std::size_t(v) >= m.pattern->variations.size()) {
				v = 0;
			}
			ASSERT_LOG(std::size_t(v) < m.pattern->variations.size() && m.pattern->variations[std::size_t(v)],
			           "p->variations[variation_num]");
			t.object = m.pattern->variations[std::size_t(v)];
			// Mirroring and a flipped object cancel out: face_right is true when exactly one of
			// them holds.
			t.face_right = m.mirrored != t.object->flipped();
			tiles.push_back(t);
			// Added tiles share the cell's position and mirroring but do not depend on the chosen
			// variation.
			for (const tile_pattern::added_tile& a : m.pattern->added_tiles) {
				level_tile extra;
				extra.x = px;
				extra.y = py;
				extra.layer_from = zorder_;
				extra.zorder = a.zorder != 0 ? a.zorder : zorder_;
				extra.object = a.tile;
				extra.face_right = m.mirrored != a.tile->flipped();
				tiles.push_back(extra);
			}
		}
	}
}
