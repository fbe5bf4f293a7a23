// The level's sparse solidity grid: 32 by 32 pixel cells that exist only where something is solid.
#pragma once

#include <bitset>
#include <cstddef>

#include "core/geometry.hpp"
#include "core/sparse_grid.hpp"

// One cell: a bit per pixel (bit x + 32 y) and values shared by its solid pixels.
struct tile_solid_info {
	tile_solid_info() : all_solid(false), friction(0), traction(0), damage(-1) {}

	std::bitset<1024> bitmap;
	// Every pixel counts as solid, whatever the bitmap holds.
	bool all_solid;
	int friction;
	int traction;
	// -1: the cell does no damage.
	int damage;
};

// Cells by cell coordinate (floor of the pixel coordinate / 32), in every
// direction: the level does the pixel arithmetic, the grid stores cells. Its
// memory follows the cells it holds, wherever they lie.
class level_solid_map
{
  public:
	level_solid_map() : cells_(nullptr) {}
	// Cells are never shared or copied: a copy starts empty and is rebuilt.
	level_solid_map(const level_solid_map&) : cells_(nullptr) {}
	level_solid_map& operator=(const level_solid_map&) = delete;
	~level_solid_map();

	// Never allocates; null when there is no cell.
	const tile_solid_info* find(const point& p) const { return cells_.get(p.x, p.y); }

	// f(position, cell) for the cells held from first to last (inclusive, cell coordinates) until f
	// returns true (then true); the cost follows the cells held there, not the rectangle's size.
	template <typename F> bool any_cell_in(const point& first, const point& last, F f) const
	{
		return cells_.any_cell_in(
		    first.x, first.y, last.x, last.y,
		    [&f](int x, int y, const tile_solid_info* cell) { return cell && f(point(x, y), *cell); });
	}

	// The cell at p, made empty (nothing solid, damage -1) when there was none.
	tile_solid_info& insert_or_find(const point& p);
	void erase(const point& p);
	void clear();

	// Folds the other grid's cells in, each at its own coordinate plus the
	// offset: flags and bitmaps are ORed, friction, traction and damage take
	// the larger value.
	void merge(const level_solid_map& other, int xoffset, int yoffset);

	// The level calls it before rebuilding; it checks nothing.
	static void debug_check(const level_solid_map& a, const level_solid_map& b);

	// The number of cells (for tests and statistics).
	int num_cells() const;
	// The number of blocks of 16 by 16 cells that hold them: what the grid
	// costs beside its cells.
	std::size_t num_chunks() const { return cells_.num_chunks(); }

  private:
	// The grid owns the cells its slots point to.
	sparse_grid<tile_solid_info*, 4> cells_;
};
