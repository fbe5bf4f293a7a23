// The level's sparse solidity grid: 32 by 32 pixel cells that exist only where something is solid.
#pragma once

#include <bitset>
#include <vector>

#include "core/geometry.hpp"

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

// Cells by cell coordinate (floor of the pixel coordinate / 32), growing in
// every direction: the level does the pixel arithmetic, the grid stores cells.
class level_solid_map
{
  public:
	level_solid_map() {}
	// Cells are never shared or copied: a copy starts empty and is rebuilt.
	level_solid_map(const level_solid_map&) {}
	level_solid_map& operator=(const level_solid_map&) = delete;
	~level_solid_map();

	// Never allocates; null when there is no cell.
	const tile_solid_info* find(const point& p) const
	{
		const std::vector<row>& rows = p.y >= 0 ? positive_rows_ : negative_rows_;
		const std::size_t row_index = p.y >= 0 ? p.y : -(p.y + 1);
		if (row_index >= rows.size()) {
			return nullptr;
		}
		const row& r = rows[row_index];
		const std::vector<tile_solid_info*>& cells = p.x >= 0 ? r.positive_cells : r.negative_cells;
		const std::size_t cell_index = p.x >= 0 ? p.x : -(p.x + 1);
		return cell_index < cells.size() ? cells[cell_index] : nullptr;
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

  private:
	struct row {
		std::vector<tile_solid_info*> positive_cells;
		std::vector<tile_solid_info*> negative_cells;
	};

	tile_solid_info*& slot(const point& p);
	tile_solid_info& merge_into(const point& p, const tile_solid_info* src);

	std::vector<row> positive_rows_;
	std::vector<row> negative_rows_;
};
