// The grid of a level's solid objects: filing, refiling moved objects and the queries.
#include "objects/solid_object_grid.hpp"

#include <algorithm>
#include <climits>

namespace
{

// Most objects are a cell or two across; one covering more than this many
// cells is kept aside and looked at by every query.
const long long max_cells_per_object = 16;
// A query over more cells than this goes through the whole list instead.
const long long max_cells_per_query = 256;
// The grid's size: cells of 32 pixels, larger when the objects spread so far
// that there would be more cells than this.
const int first_shift = 5;
const long long max_cells = 1 << 16;

// Both rectangles, or the one that is not empty; an empty rectangle meets nothing.
rect bounds(const rect& a, const rect& b)
{
	const bool has_a = a.w() != 0 && a.h() != 0;
	const bool has_b = b.w() != 0 && b.h() != 0;
	if (!has_a) {
		return has_b ? b : rect();
	}
	if (!has_b) {
		return a;
	}
	return rect::from_coordinates(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x2(), b.x2()) - 1,
	                              std::max(a.y2(), b.y2()) - 1);
}

} // namespace

bool solid_object_grid::listen()
{
	if (listener_ && listener_ != this) {
		return false;
	}
	listener_ = this;
	return true;
}

void solid_object_grid::stop_listening()
{
	if (listener_ == this) {
		listener_ = nullptr;
	}
	built_ = false;
}

void solid_object_grid::clear()
{
	built_ = false;
}

solid_object_grid::cells solid_object_grid::span(const rect& r) const
{
	if (r.w() == 0 || r.h() == 0) {
		return cells{cells::none, 0, 0, 0, 0};
	}
	// Shifts round towards minus infinity, as cells do.
	return cells{cells::grid, std::clamp((r.x() >> shift_) - origin_x_, 0, columns_ - 1),
	             std::clamp((r.y() >> shift_) - origin_y_, 0, rows_ - 1),
	             std::clamp(((r.x2() - 1) >> shift_) - origin_x_, 0, columns_ - 1),
	             std::clamp(((r.y2() - 1) >> shift_) - origin_y_, 0, rows_ - 1)};
}

solid_object_grid::cells solid_object_grid::cells_of(const rect& r) const
{
	cells c = span(r);
	if (c.kind == cells::grid && c.count() > max_cells_per_object) {
		c.kind = cells::large;
	}
	return c;
}

solid_object_grid::cells solid_object_grid::cells_of(const rect& solid, const rect& platform) const
{
	return cells_of(bounds(solid, platform));
}

void solid_object_grid::file(const entry& e, const cells& c)
{
	if (c.kind == cells::none) {
		unplaced_.push_back(e);
	} else if (c.kind == cells::large) {
		large_.push_back(e);
	} else {
		for (int y = c.y1; y <= c.y2; ++y) {
			for (int x = c.x1; x <= c.x2; ++x) {
				cell(x, y).push_back(e);
			}
		}
	}
}

bool solid_object_grid::unfile(int slot, const cells& c)
{
	const auto take = [slot](std::vector<entry>& list) {
		for (std::size_t i = 0; i != list.size(); ++i) {
			if (list[i].slot == slot) {
				list[i] = list.back();
				list.pop_back();
				return true;
			}
		}
		return false;
	};
	if (c.kind == cells::none) {
		return take(unplaced_);
	}
	if (c.kind == cells::large) {
		return take(large_);
	}
	bool found = false;
	for (int y = c.y1; y <= c.y2; ++y) {
		for (int x = c.x1; x <= c.x2; ++x) {
			found |= take(cell(x, y));
		}
	}
	return found;
}

void solid_object_grid::build(const std::vector<entity_ptr>& list)
{
	slots_ = int(list.size());
	int lo_x = INT_MAX, lo_y = INT_MAX, hi_x = INT_MIN, hi_y = INT_MIN;
	for (const entity_ptr& e : list) {
		const rect r = bounds(e->solid_rect(), e->platform_rect());
		if (r.w() != 0 && r.h() != 0) {
			lo_x = std::min(lo_x, r.x());
			lo_y = std::min(lo_y, r.y());
			hi_x = std::max(hi_x, r.x2() - 1);
			hi_y = std::max(hi_y, r.y2() - 1);
		}
	}
	shift_ = first_shift;
	if (lo_x > hi_x) {
		origin_x_ = origin_y_ = 0;
		columns_ = rows_ = 1;
	} else {
		for (;;) {
			origin_x_ = lo_x >> shift_;
			origin_y_ = lo_y >> shift_;
			columns_ = (hi_x >> shift_) - origin_x_ + 1;
			rows_ = (hi_y >> shift_) - origin_y_ + 1;
			if (static_cast<long long>(columns_) * rows_ <= max_cells) {
				break;
			}
			++shift_;
		}
	}
	// The cells keep their room from one filing to the next.
	const std::size_t count = std::size_t(columns_) * rows_;
	if (cells_.size() < count) {
		cells_.resize(count);
	}
	for (std::size_t i = 0; i != std::max(count, used_cells_); ++i) {
		cells_[i].clear();
	}
	used_cells_ = count;
	large_.clear();
	unplaced_.clear();
	for (int slot = 0; slot != slots_; ++slot) {
		const entity& e = *list[slot];
		file(entry{slot, &e}, cells_of(e.solid_rect(), e.platform_rect()));
	}
	marks_.assign((std::size_t(slots_) + 63) / 64, 0);
	built_ = true;
}

void solid_object_grid::add(const entity& e, int slot)
{
	if (!built_) {
		return;
	}
	if (slot != slots_) {
		// Not the next place: filed afresh when next asked.
		built_ = false;
		return;
	}
	slots_ = slot + 1;
	marks_.resize((std::size_t(slots_) + 63) / 64, 0);
	file(entry{slot, &e}, cells_of(e.solid_rect(), e.platform_rect()));
}

void solid_object_grid::moved(const entity& e, const rect& old_solid, const rect& old_platform)
{
	if (!built_) {
		return;
	}
	const cells before = cells_of(old_solid, old_platform);
	const cells after = cells_of(e.solid_rect(), e.platform_rect());
	if (before == after) {
		return;
	}
	// Its places in the list, from where it was filed (an object listed
	// twice has two); none when it is not in the list.
	const std::vector<entry>& where = before.kind == cells::none    ? unplaced_
	                                  : before.kind == cells::large ? large_
	                                                                : cell(before.x1, before.y1);
	int slots[4];
	int count = 0;
	bool more = false;
	for (const entry& f : where) {
		if (f.object == &e) {
			if (count == 4) {
				more = true;
				break;
			}
			slots[count++] = f.slot;
		}
	}
	if (more) {
		built_ = false;
		return;
	}
	for (int i = 0; i != count; ++i) {
		unfile(slots[i], before);
		file(entry{slots[i], &e}, after);
	}
}

const std::vector<int>* solid_object_grid::near_filed(const std::vector<entity_ptr>& list, const rect& r)
{
	if (!built_ || std::size_t(slots_) != list.size()) {
		build(list);
	}
	found_.clear();
	if (r.w() == 0 || r.h() == 0) {
		return &found_;
	}
	const cells c = span(r);
	if (c.count() > max_cells_per_query) {
		return nullptr;
	}
	std::size_t lo = marks_.size(), hi = 0;
	const auto mark = [&](const entry& e) {
		const std::size_t word = std::size_t(e.slot) >> 6;
		marks_[word] |= std::uint64_t(1) << (e.slot & 63);
		lo = std::min(lo, word);
		hi = std::max(hi, word + 1);
	};
	for (int y = c.y1; y <= c.y2; ++y) {
		for (int x = c.x1; x <= c.x2; ++x) {
			for (const entry& e : cell(x, y)) {
				mark(e);
			}
		}
	}
	for (const entry& e : large_) {
		mark(e);
	}
	for (std::size_t word = lo; word < hi; ++word) {
		std::uint64_t bits = marks_[word];
		marks_[word] = 0;
		while (bits != 0) {
			found_.push_back(int(word * 64 + __builtin_ctzll(bits)));
			bits &= bits - 1;
		}
	}
	return &found_;
}
