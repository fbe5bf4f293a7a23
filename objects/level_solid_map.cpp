// Cell storage, growth and merging of the level's solidity grid.
#include "objects/level_solid_map.hpp"

#include <algorithm>

level_solid_map::~level_solid_map()
{
	clear();
}

tile_solid_info*& level_solid_map::slot(const point& p)
{
	std::vector<row>& rows = p.y >= 0 ? positive_rows_ : negative_rows_;
	const std::size_t row_index = p.y >= 0 ? p.y : -(p.y + 1);
	if (row_index >= rows.size()) {
		rows.resize(row_index + 1);
	}
	row& r = rows[row_index];
	std::vector<tile_solid_info*>& cells = p.x >= 0 ? r.positive_cells : r.negative_cells;
	const std::size_t cell_index = p.x >= 0 ? p.x : -(p.x + 1);
	if (cell_index >= cells.size()) {
		cells.resize(cell_index + 1, nullptr);
	}
	return cells[cell_index];
}

tile_solid_info& level_solid_map::insert_or_find(const point& p)
{
	tile_solid_info*& s = slot(p);
	if (!s) {
		s = new tile_solid_info;
	}
	return *s;
}

void level_solid_map::erase(const point& p)
{
	tile_solid_info*& s = slot(p);
	delete s;
	s = nullptr;
}

void level_solid_map::clear()
{
	for (std::vector<row>* rows : {&positive_rows_, &negative_rows_}) {
		for (row& r : *rows) {
			for (tile_solid_info* cell : r.positive_cells) {
				delete cell;
			}
			for (tile_solid_info* cell : r.negative_cells) {
				delete cell;
			}
		}
		rows->clear();
	}
}

tile_solid_info& level_solid_map::merge_into(const point& p, const tile_solid_info* src)
{
	tile_solid_info& dst = insert_or_find(p);
	if (src) {
		dst.all_solid = dst.all_solid || src->all_solid;
		dst.friction = std::max(dst.friction, src->friction);
		dst.traction = std::max(dst.traction, src->traction);
		dst.damage = std::max(dst.damage, src->damage);
		if (!dst.all_solid) {
			dst.bitmap |= src->bitmap;
		}
	}
	return dst;
}

void level_solid_map::merge(const level_solid_map& other, int xoffset, int yoffset)
{
	// In the rows above the origin, and left of it in the rows below, a
	// destination cell is made for every source slot, empty or not: sub-levels
	// rely on those cells existing.
	for (std::size_t i = 0; i < other.negative_rows_.size(); ++i) {
		const int y = -static_cast<int>(i) - 1;
		const row& r = other.negative_rows_[i];
		for (std::size_t j = 0; j < r.negative_cells.size(); ++j) {
			merge_into(point(-static_cast<int>(j) - 1 + xoffset, y + yoffset), r.negative_cells[j]);
		}
		for (std::size_t j = 0; j < r.positive_cells.size(); ++j) {
			merge_into(point(static_cast<int>(j) + xoffset, y + yoffset), r.positive_cells[j]);
		}
	}
	for (std::size_t i = 0; i < other.positive_rows_.size(); ++i) {
		const int y = static_cast<int>(i);
		const row& r = other.positive_rows_[i];
		for (std::size_t j = 0; j < r.negative_cells.size(); ++j) {
			merge_into(point(-static_cast<int>(j) - 1 + xoffset, y + yoffset), r.negative_cells[j]);
		}
		for (std::size_t j = 0; j < r.positive_cells.size(); ++j) {
			if (r.positive_cells[j]) {
				merge_into(point(static_cast<int>(j) + xoffset, y + yoffset), r.positive_cells[j]);
			}
		}
	}
}

void level_solid_map::debug_check(const level_solid_map&, const level_solid_map&) {}

int level_solid_map::num_cells() const
{
	int n = 0;
	for (const std::vector<row>* rows : {&positive_rows_, &negative_rows_}) {
		for (const row& r : *rows) {
			n += static_cast<int>(std::count_if(r.positive_cells.begin(), r.positive_cells.end(),
			                                    [](const tile_solid_info* c) { return c != nullptr; }));
			n += static_cast<int>(std::count_if(r.negative_cells.begin(), r.negative_cells.end(),
			                                    [](const tile_solid_info* c) { return c != nullptr; }));
		}
	}
	return n;
}
