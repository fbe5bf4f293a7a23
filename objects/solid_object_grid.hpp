// The level's solid objects filed by place, so that a collision query finds the few that may touch a
// rectangle without going through every one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.hpp"
#include "objects/entity.hpp"

// A grid of square cells over the list of a level's solid and platform objects (the level's solid
// list), each object filed in the cells its solid and platform rectangles cover. A query gives the
// places in the list of the objects filed where it looks, in list order, so that the queries go through
// them as they would through the whole list and find the same first one.
//
// The grid answers only while it listens, on one thread, from listen() to stop_listening(): then every
// object whose rectangles change tells it (entity::recalculate_rects calls moved()), and it files the
// object again. A level listens while its objects go through their cycle; at any other time the queries
// go through the whole list. Only one grid listens on a thread at a time.
class solid_object_grid
{
  public:
	solid_object_grid() = default;
	// A copy (of a level) starts empty and deaf.
	solid_object_grid(const solid_object_grid&) {}
	solid_object_grid& operator=(const solid_object_grid&) = delete;
	~solid_object_grid() { stop_listening(); }

	// False, and nothing changes, while another grid listens on the thread.
	bool listen();
	void stop_listening();
	bool listening() const { return listener_ == this; }

	// The list changed other than by additions at its end: filed afresh at
	// the next query.
	void clear();
	// The list gained e at its end (place `slot`).
	void add(const entity& e, int slot);

	// The places in `list` (the level's solid list, which the grid was filed
	// from) of the objects whose solid or platform rectangle may meet r,
	// ascending; every object whose rectangle does meet r is among them. Null
	// when the grid is not listening, or the list is so short or r covers so
	// much that going through the whole list costs no more.
	const std::vector<int>* near(const std::vector<entity_ptr>& list, const rect& r)
	{
		return listening() && list.size() >= min_filed ? near_filed(list, r) : nullptr;
	}

	// The listening grid, if any: what entity::recalculate_rects tells.
	static solid_object_grid* listener() { return listener_; }
	// e's rectangles were old_solid and old_platform before the change.
	void moved(const entity& e, const rect& old_solid, const rect& old_platform);

  private:
	struct entry {
		int slot;
		const entity* object;
	};
	// The cells an object covers, clamped to the grid (an object outside it
	// is filed in the edge cells), or where else it is kept.
	struct cells {
		enum kind_type { none, grid, large } kind;
		int x1, y1, x2, y2;
		bool operator==(const cells& o) const
		{
			return kind == o.kind && (kind != grid || (x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2));
		}
		long long count() const { return kind == none ? 0 : (x2 - x1 + 1LL) * (y2 - y1 + 1LL); }
	};

	// Every query while the list is shorter goes through the whole list:
	// filing it would cost more.
	static const std::size_t min_filed = 24;

	const std::vector<int>* near_filed(const std::vector<entity_ptr>& list, const rect& r);
	void build(const std::vector<entity_ptr>& list);
	// The cells under r, clamped; none for an empty r.
	cells span(const rect& r) const;
	// Where an object covering r is filed.
	cells cells_of(const rect& r) const;
	cells cells_of(const rect& solid, const rect& platform) const;
	void file(const entry& e, const cells& c);
	// Takes the entry of slot out of the cells c; false when it was not there.
	bool unfile(int slot, const cells& c);
	std::vector<entry>& cell(int x, int y) { return cells_[std::size_t(y) * columns_ + x]; }

	static inline thread_local solid_object_grid* listener_ = nullptr;

	bool built_ = false;
	int slots_ = 0;
	// Cells of 1 << shift_ pixels; (origin_x_, origin_y_) is the top left
	// cell, in cell units.
	int shift_ = 5;
	int origin_x_ = 0, origin_y_ = 0;
	int columns_ = 0, rows_ = 0;
	std::vector<std::vector<entry>> cells_;
	std::size_t used_cells_ = 0;
	// Objects that cover too many cells to file in each, and those with no
	// rectangle (kept for when they get one).
	std::vector<entry> large_, unplaced_;
	// A bit per place in the list, for a query's answer without repeats.
	std::vector<std::uint64_t> marks_;
	std::vector<int> found_;
};
