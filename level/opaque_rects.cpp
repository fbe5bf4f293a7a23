// Taking the largest rectangles of opaque cells one after another, in time that follows the cells.
//
// Every cell is a possible top-left corner. Its best rectangle is found from the heights of the cells
// to its right (how many cells run down from each): the rectangle as wide as k keeps the least height
// of its k columns, so only the places where that least height drops need be looked at. The best of
// every corner waits in a heap; taking a rectangle changes only the corners whose row runs into it and
// those above it whose columns run down into it, and only those are looked at again.
#include "level/opaque_rects.hpp"

#include "core/unit_test.hpp"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <tuple>

namespace
{

// A rectangle must hold more cells than this (32,767 square pixels) to be taken.
const std::int64_t smallest_taken = 31;

int grid_offset(int v)
{
	return int(((std::int64_t(v) % 32) + 32) % 32);
}

// The cells of one grid (one offset from the 32-pixel grid), in (row, column) order, so that a row's
// run of cells lies together.
struct grid {
	int ox = 0, oy = 0;
	std::size_t first = 0, last = 0; // its range in the shared cell arrays
};

struct cell {
	int col, row; // (x - ox) / 32, (y - oy) / 32
	int x, y;
	int grid;
};

struct best_rect {
	std::int64_t cells = 0;
	int w = 0, h = 0; // in cells
};

struct candidate {
	std::int64_t cells;
	int x, y;
	std::uint32_t index, version;
};

// The heap's top is the most cells, then the least x, then the least y: the one a search of every
// corner in (x, y) order keeping only a strictly larger one would keep.
struct after {
	bool operator()(const candidate& a, const candidate& b) const
	{
		if (a.cells != b.cells) {
			return a.cells < b.cells;
		}
		return std::tie(a.x, a.y) > std::tie(b.x, b.y);
	}
};

class opaque_search
{
  public:
	explicit opaque_search(std::vector<point>& points);
	std::vector<rect> run();

  private:
	static constexpr std::uint32_t none = UINT32_MAX;

	std::uint32_t find(const grid& g, int col, int row) const;
	bool right_of(std::uint32_t i) const
	{
		return i + 1 < cells_.size() && present_[i + 1] && cells_[i + 1].grid == cells_[i].grid &&
		       cells_[i + 1].row == cells_[i].row && cells_[i + 1].col == cells_[i].col + 1;
	}
	bool left_of(std::uint32_t i) const
	{
		return i > 0 && present_[i - 1] && cells_[i - 1].grid == cells_[i].grid &&
		       cells_[i - 1].row == cells_[i].row && cells_[i - 1].col == cells_[i].col - 1;
	}
	void evaluate_run(std::uint32_t any);
	void take(const rect& r);

	std::vector<cell> cells_;
	std::vector<grid> grids_;
	std::vector<std::uint32_t> down_, up_;
	std::vector<int> height_; // cells running down from each, itself included
	std::vector<best_rect> best_;
	std::vector<char> present_;
	std::vector<std::uint32_t> version_;
	std::vector<std::uint32_t> run_stamp_;
	std::uint32_t stamp_ = 0;
	std::vector<std::uint32_t> smaller_; // scratch: the next cell to the right of a lesser height
	std::vector<std::uint32_t> stack_;   // scratch: the cells whose next lesser one is not yet found
	std::priority_queue<candidate, std::vector<candidate>, after> heap_;
};

opaque_search::opaque_search(std::vector<point>& points)
{
	for (const point& p : points) {
		cells_.push_back(cell{0, 0, p.x, p.y, 0});
	}
	std::sort(cells_.begin(), cells_.end(), [](const cell& a, const cell& b) {
		const int ga = grid_offset(a.x) * 32 + grid_offset(a.y),
		          gb = grid_offset(b.x) * 32 + grid_offset(b.y);
		return std::tie(ga, a.y, a.x) < std::tie(gb, b.y, b.x);
	});
	cells_.erase(std::unique(cells_.begin(), cells_.end(),
	                         [](const cell& a, const cell& b) { return a.x == b.x && a.y == b.y; }),
	             cells_.end());
	for (std::size_t i = 0; i < cells_.size(); ++i) {
		cell& c = cells_[i];
		const int ox = grid_offset(c.x), oy = grid_offset(c.y);
		if (grids_.empty() || grids_.back().ox != ox || grids_.back().oy != oy) {
			grids_.push_back(grid{ox, oy, i, i});
		}
		grids_.back().last = i + 1;
		c.grid = int(grids_.size()) - 1;
		c.col = int((std::int64_t(c.x) - ox) / 32);
		c.row = int((std::int64_t(c.y) - oy) / 32);
	}
	const std::size_t n = cells_.size();
	down_.assign(n, none);
	up_.assign(n, none);
	height_.assign(n, 1);
	present_.assign(n, 1);
	version_.assign(n, 0);
	run_stamp_.assign(n, 0);
	smaller_.assign(n, none);
	for (std::uint32_t i = 0; i < n; ++i) {
		const std::uint32_t d = find(grids_[cells_[i].grid], cells_[i].col, cells_[i].row + 1);
		down_[i] = d;
		if (d != none) {
			up_[d] = i;
		}
	}
	for (std::uint32_t i = std::uint32_t(n); i-- > 0;) {
		if (down_[i] != none) {
			height_[i] = height_[down_[i]] + 1;
		}
	}
}

std::uint32_t opaque_search::find(const grid& g, int col, int row) const
{
	const auto begin = cells_.begin() + std::ptrdiff_t(g.first),
	           end = cells_.begin() + std::ptrdiff_t(g.last);
	const auto it =
	    std::lower_bound(begin, end, std::make_pair(row, col), [](const cell& c, std::pair<int, int> p) {
		    return std::tie(c.row, c.col) < std::tie(p.first, p.second);
	    });
	if (it == end || it->row != row || it->col != col) {
		return none;
	}
	return std::uint32_t(it - cells_.begin());
}

// Finds again the best rectangle of every corner of the row run that holds cell any.
void opaque_search::evaluate_run(std::uint32_t any)
{
	if (run_stamp_[any] == stamp_) {
		return; // the whole run has been looked at
	}
	std::uint32_t begin = any, end = any;
	while (left_of(begin)) {
		--begin;
	}
	while (right_of(end)) {
		++end;
	}
	++end;
	std::fill(run_stamp_.begin() + begin, run_stamp_.begin() + end, stamp_);
	// The next cell to the right whose height is less, or end.
	stack_.clear();
	for (std::uint32_t i = end; i-- > begin;) {
		while (!stack_.empty() && height_[stack_.back()] >= height_[i]) {
			stack_.pop_back();
		}
		smaller_[i] = stack_.empty() ? end : stack_.back();
		stack_.push_back(i);
	}
	for (std::uint32_t i = begin; i < end; ++i) {
		best_rect best;
		for (std::uint32_t j = i; j < end; j = smaller_[j]) {
			const std::int64_t h = height_[j];
			if (h * (end - i) <= best.cells) {
				break; // no wider one of a lesser height can pass it
			}
			const std::uint32_t w = smaller_[j] - i;
			if (w >= 2 && h * w > best.cells) {
				best = best_rect{h * w, int(w), int(h)};
			}
		}
		if (best.cells == best_[i].cells && best.w == best_[i].w) {
			continue; // what waits in the heap for it is still so
		}
		++version_[i];
		if (best.cells > smallest_taken) {
			heap_.push(candidate{best.cells, cells_[i].x, cells_[i].y, i, version_[i]});
		}
		best_[i] = best;
	}
}

// Every cell, of every grid, whose corner lies in r is gone; the corners that could reach one of them
// are looked at again.
void opaque_search::take(const rect& r)
{
	++stamp_;
	std::vector<std::uint32_t> gone;
	for (const grid& g : grids_) {
		// The first column (row) whose corner is at or past v.
		const auto first_at = [](std::int64_t v) { return v >= 0 ? (v + 31) / 32 : -((-v) / 32); };
		const std::int64_t col_begin = first_at(std::int64_t(r.x()) - g.ox);
		const std::int64_t col_end = first_at(std::int64_t(r.x2()) - g.ox);
		const std::int64_t row_begin = first_at(std::int64_t(r.y()) - g.oy);
		const std::int64_t row_end = first_at(std::int64_t(r.y2()) - g.oy);
		if (col_begin >= col_end || row_begin >= row_end) {
			continue;
		}
		const auto begin = cells_.begin() + std::ptrdiff_t(g.first),
		           end = cells_.begin() + std::ptrdiff_t(g.last);
		if (cells_[g.first].row >= row_end || cells_[g.last - 1].row < row_begin) {
			continue;
		}
		for (std::int64_t row = row_begin; row < row_end; ++row) {
			auto it =
			    std::lower_bound(begin, end, std::make_pair(row, col_begin),
			                     [](const cell& c, std::pair<std::int64_t, std::int64_t> p) {
				                     return std::make_pair(std::int64_t(c.row), std::int64_t(c.col)) < p;
			                     });
			for (; it != end && it->row == row && it->col < col_end; ++it) {
				const std::uint32_t i = std::uint32_t(it - cells_.begin());
				if (present_[i]) {
					present_[i] = 0;
					gone.push_back(i);
				}
			}
		}
	}
	for (const std::uint32_t i : gone) {
		int h = 1;
		for (std::uint32_t j = up_[i]; j != none && present_[j]; j = up_[j], ++h) {
			height_[j] = h;
		}
	}
	for (const std::uint32_t i : gone) {
		if (left_of(i)) {
			evaluate_run(i - 1);
		}
		for (std::uint32_t j = up_[i]; j != none && present_[j]; j = up_[j]) {
			evaluate_run(j);
		}
	}
}

std::vector<rect> opaque_search::run()
{
	best_.assign(cells_.size(), best_rect());
	++stamp_;
	for (std::uint32_t i = 0; i < cells_.size(); ++i) {
		evaluate_run(i);
	}
	std::vector<rect> result;
	while (!heap_.empty()) {
		const candidate c = heap_.top();
		heap_.pop();
		if (!present_[c.index] || version_[c.index] != c.version) {
			continue;
		}
		const best_rect& b = best_[c.index];
		const rect taken(c.x, c.y, 32 * b.w, 32 * b.h);
		result.push_back(taken);
		take(taken);
	}
	return result;
}

} // namespace

std::vector<rect> find_opaque_rects(std::vector<point> cells)
{
	return opaque_search(cells).run();
}

namespace
{

// A field of side by side cells with a scattering of holes, as a painted level has, so that many
// rectangles are taken from it.
std::vector<point> benchmark_field(int side)
{
	std::vector<point> cells;
	for (int r = 0; r < side; ++r) {
		for (int c = 0; c < side; ++c) {
			if ((c * 7 + r * 13) % 61 != 0) {
				cells.push_back(point(32 * c, 32 * r));
			}
		}
	}
	return cells;
}

// Where the benchmark leaves its results, so that the compiler cannot drop the work.
volatile std::size_t opaque_rects_sink;

} // namespace

BENCHMARK_ARG(opaque_rects, int side)
{
	const std::vector<point> cells = benchmark_field(side);
	for (int i = 0; i < benchmark_iterations; ++i) {
		opaque_rects_sink = find_opaque_rects(cells).size();
	}
}
BENCHMARK_ARG_CALL(opaque_rects, field_64, 64);
BENCHMARK_ARG_CALL(opaque_rects, field_256, 256);
