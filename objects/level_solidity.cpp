// Filling a level's solid and standable grids (from rectangles, tiles and sub-levels) and answering pixel,
// rectangle, object-outline and connected-region queries.
#include "objects/level_interface.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/utils.hpp"
#include "level/level_object.hpp"
#include "objects/frame.hpp"

namespace
{

const int cell_size = 32;

point cell_of(int x, int y)
{
	return point(floor_div(x, cell_size), floor_div(y, cell_size));
}

int bit_of(int x, int y, const point& cell)
{
	return (x - cell.x * cell_size) + (y - cell.y * cell_size) * cell_size;
}

void apply_damage(tile_solid_info& cell, int damage)
{
	// The smallest damage ever written stays, except that a negative one is
	// always replaced by the next write.
	if (cell.damage < 0 || cell.damage > damage) {
		cell.damage = damage;
	}
}

bool cell_test(const tile_solid_info* cell, int bit, int* friction, int* traction, int* damage)
{
	if (!cell || (!cell->all_solid && !cell->bitmap.test(bit))) {
		return false;
	}
	if (friction) {
		*friction = cell->friction;
	}
	if (traction) {
		*traction = cell->traction;
	}
	if (damage) {
		*damage = cell->damage;
	}
	return true;
}

bool grid_test(const level_solid_map& grid, int x, int y, int* friction, int* traction, int* damage)
{
	const point cell = cell_of(x, y);
	return cell_test(grid.find(cell), bit_of(x, y, cell), friction, traction, damage);
}

} // namespace

void level::set_solid(level_solid_map& grid, int x, int y, int friction, int traction, int damage, bool value)
{
	const point cell_pos = cell_of(x, y);
	tile_solid_info& cell = grid.insert_or_find(cell_pos);
	const int bit = bit_of(x, y, cell_pos);
	apply_damage(cell, damage);
	if (value) {
		cell.friction = friction;
		cell.traction = traction;
		cell.bitmap.set(bit);
	} else {
		if (cell.all_solid) {
			cell.all_solid = false;
			cell.bitmap.set();
		}
		cell.bitmap.reset(bit);
	}
}

void level::set_solid_area(const rect& area, bool value)
{
	// Only what lies in the level and the margin around it can be stood on: the rest is left as it is
	// (no cell is made there). Cells the area covers whole are written at once, the others pixel by
	// pixel, each as setting its pixels one by one would leave it.
	const rect r = held_to_level(area);
	if (r.w() <= 0 || r.h() <= 0) {
		return;
	}
	const point first = cell_of(r.x(), r.y()), last = cell_of(r.x2() - 1, r.y2() - 1);
	for (int row = first.y; row <= last.y; ++row) {
		const int top = row * cell_size;
		const int y1 = std::max(r.y(), top), y2 = std::min(r.y2(), top + cell_size);
		for (int col = first.x; col <= last.x; ++col) {
			const int left = col * cell_size;
			const int x1 = std::max(r.x(), left), x2 = std::min(r.x2(), left + cell_size);
			tile_solid_info& cell = solid_.insert_or_find(point(col, row));
			apply_damage(cell, 0);
			if (value) {
				cell.friction = 0;
				cell.traction = 0;
			} else if (cell.all_solid) {
				cell.all_solid = false;
				cell.bitmap.set();
			}
			if (x2 - x1 == cell_size && y2 - y1 == cell_size) {
				if (value) {
					cell.bitmap.set();
				} else {
					cell.bitmap.reset();
				}
				continue;
			}
			for (int y = y1; y < y2; ++y) {
				for (int x = x1; x < x2; ++x) {
					cell.bitmap.set(std::size_t(x - left + (y - top) * cell_size), value);
				}
			}
		}
	}
}

void level::add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage)
{
	if (x1 >= x2 || y1 >= y2) {
		return;
	}
	// Cells the rectangle covers whole are filled at once, the cells its
	// edges cut pixel by pixel: the time grows with the edges, not the area.
	// A rectangle on the grid marks its cells all solid; any other leaves each
	// cell as setting its pixels one by one would (a whole one with every bit
	// set). The pixel bounds of a cell are 64-bit: the last cell may end past
	// INT_MAX.
	const bool aligned =
	    x1 % cell_size == 0 && y1 % cell_size == 0 && x2 % cell_size == 0 && y2 % cell_size == 0;
	const int first_col = floor_div(x1, cell_size), last_col = floor_div(x2 - 1, cell_size);
	const int first_row = floor_div(y1, cell_size), last_row = floor_div(y2 - 1, cell_size);
	for (int row = first_row; row <= last_row; ++row) {
		const std::int64_t top = std::int64_t(row) * cell_size;
		const int py1 = int(std::max<std::int64_t>(y1, top));
		const int py2 = int(std::min<std::int64_t>(y2, top + cell_size));
		for (int col = first_col; col <= last_col; ++col) {
			const std::int64_t left = std::int64_t(col) * cell_size;
			const int px1 = int(std::max<std::int64_t>(x1, left));
			const int px2 = int(std::min<std::int64_t>(x2, left + cell_size));
			tile_solid_info& cell = solid_.insert_or_find(point(col, row));
			cell.friction = friction;
			cell.traction = traction;
			apply_damage(cell, damage);
			if (aligned) {
				cell.all_solid = true;
				continue;
			}
			if (px2 - px1 == cell_size && py2 - py1 == cell_size) {
				cell.bitmap.set();
				continue;
			}
			for (int y = py1; y < py2; ++y) {
				for (int x = px1; x < px2; ++x) {
					cell.bitmap.set(std::size_t(x - left + (y - top) * cell_size));
				}
			}
		}
	}
}

bool level::solid(int x, int y, int* friction, int* traction, int* damage) const
{
	return grid_test(solid_, x, y, friction, traction, damage);
}

bool level::standable(int x, int y, int* friction, int* traction, int* damage) const
{
	return grid_test(solid_, x, y, friction, traction, damage) ||
	       grid_test(standable_, x, y, friction, traction, damage);
}

namespace
{

// Whether any pixel of r is set in the grid, the outputs those of a cell holding one: the cells held
// under r are looked at, however large r is.
bool grid_in_rect(const level_solid_map& grid, const rect& r, int* friction, int* traction, int* damage)
{
	if (r.w() <= 0 || r.h() <= 0) {
		return false;
	}
	const point first = cell_of(r.x(), r.y()), last = cell_of(r.x2() - 1, r.y2() - 1);
	return grid.any_cell_in(first, last, [&](const point& at, const tile_solid_info& cell) {
		// The part of r in the cell, in the cell's pixels; a cell's edges are 64-bit, the last one may
		// end past INT_MAX.
		const std::int64_t left = std::int64_t(at.x) * cell_size, top = std::int64_t(at.y) * cell_size;
		const int x1 = int(std::max<std::int64_t>(r.x(), left) - left);
		const int y1 = int(std::max<std::int64_t>(r.y(), top) - top);
		const int x2 = int(std::min<std::int64_t>(r.x2(), left + cell_size) - left);
		const int y2 = int(std::min<std::int64_t>(r.y2(), top + cell_size) - top);
		bool hit = cell.all_solid;
		for (int y = y1; !hit && y < y2; ++y) {
			for (int x = x1; !hit && x < x2; ++x) {
				hit = cell.bitmap.test(std::size_t(x + y * cell_size));
			}
		}
		if (hit) {
			if (friction) {
				*friction = cell.friction;
			}
			if (traction) {
				*traction = cell.traction;
			}
			if (damage) {
				*damage = cell.damage;
			}
		}
		return hit;
	});
}

} // namespace

bool level::solid_in_rect(const rect& r, int* friction, int* traction, int* damage) const
{
	return grid_in_rect(solid_, r, friction, traction, damage);
}

bool level::standable_in_rect(const rect& r, int* friction, int* traction, int* damage) const
{
	return grid_in_rect(solid_, r, friction, traction, damage) ||
	       grid_in_rect(standable_, r, friction, traction, damage);
}

bool level::may_be_solid_in_rect(const rect& r) const
{
	const point first = cell_of(r.x(), r.y());
	const int rx = r.x() - first.x * cell_size;
	const int ry = r.y() - first.y * cell_size;
	const int columns = (r.w() + rx) / cell_size + ((r.w() + rx) % cell_size != 0 ? 1 : 0);
	const int rows = (r.h() + ry) / cell_size + ((r.h() + ry) % cell_size != 0 ? 1 : 0);
	for (int row = 0; row < rows; ++row) {
		for (int column = 0; column < columns; ++column) {
			if (solid_.find(point(first.x + column, first.y + row))) {
				return true;
			}
		}
	}
	return false;
}

bool level::solid_for_object(const entity& e, const std::vector<point>& points, int* friction, int* traction,
                             int* damage) const
{
	const frame& f = e.current_frame();
	const int px = e.x();
	const int py = e.y();
	const bool facing_right = e.face_right();
	const int mirror = f.width() * f.scale() - 1;

	// Consecutive outline points mostly stay in one cell: look a cell up only
	// when a point leaves the previous one.
	point cell_pos;
	const tile_solid_info* cell = nullptr;
	bool have_cell = false;
	for (const point& p : points) {
		const int x = facing_right ? px + p.x : px + mirror - p.x;
		const int y = py + p.y;
		const point pos = cell_of(x, y);
		if (!have_cell || pos != cell_pos) {
			cell_pos = pos;
			cell = solid_.find(pos);
			have_cell = true;
		}
		if (cell_test(cell, bit_of(x, y, cell_pos), friction, traction, damage)) {
			return true;
		}
	}
	return false;
}

void level::add_tile_solid(const level_tile& t)
{
	// Foreground layers give no solidity.
	if (t.zorder > 999 || !t.object) {
		return;
	}
	const level_object& obj = *t.object;
	widest_tile_ = std::max(widest_tile_, obj.width());
	highest_tile_ = std::max(highest_tile_, obj.height());
	if (obj.all_solid()) {
		add_solid_rect(t.x, t.y, t.x + obj.width(), t.y + obj.height(), obj.friction(), obj.traction(),
		               obj.damage());
		return;
	}
	if (obj.solid().empty()) {
		return;
	}
	level_solid_map& grid = obj.is_passthrough() ? standable_ : solid_;
	for (int y = 0; y < obj.height(); ++y) {
		for (int x = 0; x < obj.width(); ++x) {
			// The mask is read mirrored for a tile that does not face right.
			const int column = t.face_right ? x : obj.width() - 1 - x;
			if (obj.is_solid(column, y)) {
				set_solid(grid, t.x + x, t.y + y, obj.friction(), obj.traction(), obj.damage(), true);
			}
		}
	}
}

std::vector<point> level::get_solid_contiguous_region(int x, int y) const
{
	const auto has_solid = [this](const point& p) {
		const tile_solid_info* cell = solid_.find(p);
		return cell && (cell->all_solid || cell->bitmap.any());
	};
	const point start = cell_of(x, y);
	if (!has_solid(start)) {
		return std::vector<point>();
	}
	std::set<point> region;
	region.insert(start);
	std::size_t size = 0;
	while (region.size() != size) {
		size = region.size();
		std::vector<point> neighbours;
		for (const point& p : region) {
			neighbours.push_back(point(p.x - 1, p.y));
			neighbours.push_back(point(p.x + 1, p.y));
			neighbours.push_back(point(p.x, p.y - 1));
			neighbours.push_back(point(p.x, p.y + 1));
		}
		for (const point& p : neighbours) {
			if (!region.count(p) && has_solid(p)) {
				region.insert(p);
			}
		}
	}
	return std::vector<point>(region.begin(), region.end());
}

void level::build_solid_from_sub_levels()
{
	// The level's own ground stays under what its sub-levels add: a cellar switched on beside the path
	// must not take the path away. A segmented level holds no tiles of its own, only its segments.
	solid_.clear();
	standable_.clear();
	for (const level_tile& t : tiles_) {
		add_tile_solid(t);
	}
	for (const solid_rect& r : solid_rects_) {
		add_solid_rect(r.area.x(), r.area.y(), r.area.x2(), r.area.y2(), r.friction, r.traction, r.damage);
	}
	for (const auto& entry : sub_levels_) {
		const sub_level_data& sub = entry.second;
		if (sub.active && sub.lvl) {
			solid_.merge(sub.lvl->solid_, sub.xoffset / cell_size, sub.yoffset / cell_size);
			standable_.merge(sub.lvl->standable_, sub.xoffset / cell_size, sub.yoffset / cell_size);
		}
	}
}
