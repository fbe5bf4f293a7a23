// Cell storage and merging of the level's solidity grid.
#include "objects/level_solid_map.hpp"

#include <algorithm>

level_solid_map::~level_solid_map()
{
	clear();
}

tile_solid_info& level_solid_map::insert_or_find(const point& p)
{
	tile_solid_info*& s = cells_.at(p.x, p.y);
	if (!s) {
		s = new tile_solid_info;
	}
	return *s;
}

void level_solid_map::erase(const point& p)
{
	// Where no block of cells was made there is nothing to erase, and none is made.
	if (!cells_.get(p.x, p.y)) {
		return;
	}
	tile_solid_info*& s = cells_.at(p.x, p.y);
	delete s;
	s = nullptr;
}

void level_solid_map::clear()
{
	cells_.for_each_cell([](int, int, tile_solid_info* cell) { delete cell; });
	cells_.clear();
}

void level_solid_map::merge(const level_solid_map& other, int xoffset, int yoffset)
{
	// Only the cells the other grid holds are folded in: its empty places cost
	// nothing here either, however far out they lie.
	other.cells_.for_each_cell([this, xoffset, yoffset](int x, int y, const tile_solid_info* src) {
		if (!src) {
			return;
		}
		tile_solid_info& dst = insert_or_find(point(x + xoffset, y + yoffset));
		dst.all_solid = dst.all_solid || src->all_solid;
		dst.friction = std::max(dst.friction, src->friction);
		dst.traction = std::max(dst.traction, src->traction);
		dst.damage = std::max(dst.damage, src->damage);
		if (!dst.all_solid) {
			dst.bitmap |= src->bitmap;
		}
	});
}

void level_solid_map::debug_check(const level_solid_map&, const level_solid_map&) {}

int level_solid_map::num_cells() const
{
	int n = 0;
	cells_.for_each_cell([&n](int, int, const tile_solid_info* cell) { n += cell ? 1 : 0; });
	return n;
}
