// Values by cell over the whole plane of int coordinates, kept in square chunks made on the first write into
// them: memory follows the cells a grid was given, not how far from 0,0 they lie.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

// Chunks are 2^Shift by 2^Shift cells, found by their chunk coordinate. A cell never written reads as the
// empty value given at construction. The last chunk looked up (or found missing) is remembered: lookups come
// in runs close together, and such a run costs a compare instead of a hash look-up per cell.
template <typename T, int Shift> class sparse_grid
{
  public:
	static constexpr int chunk_side = 1 << Shift;
	static constexpr int chunk_cells = chunk_side * chunk_side;

	explicit sparse_grid(const T& empty = T()) : empty_(empty) { forget_cache(); }
	sparse_grid(const sparse_grid& o) : empty_(o.empty_)
	{
		for (const auto& entry : o.chunks_) {
			chunks_.emplace(entry.first, std::unique_ptr<chunk>(new chunk(*entry.second)));
		}
		forget_cache();
	}
	sparse_grid(sparse_grid&& o) noexcept : empty_(o.empty_), chunks_(std::move(o.chunks_))
	{
		forget_cache();
		o.chunks_.clear();
		o.forget_cache();
	}
	sparse_grid& operator=(sparse_grid o) noexcept
	{
		std::swap(empty_, o.empty_);
		chunks_.swap(o.chunks_);
		forget_cache();
		o.forget_cache();
		return *this;
	}

	// The cell's value, or the empty value; allocates nothing.
	const T& get(int x, int y) const
	{
		const chunk* c = find_chunk(x >> Shift, y >> Shift);
		return c ? c->cells[index(x, y)] : empty_;
	}

	// The cell, its chunk made (every cell empty) when there was none.
	T& at(int x, int y)
	{
		const int cx = x >> Shift, cy = y >> Shift;
		chunk* c = const_cast<chunk*>(find_chunk(cx, cy));
		if (!c) {
			std::unique_ptr<chunk> made(new chunk(empty_));
			c = made.get();
			chunks_.emplace(key(cx, cy), std::move(made));
			cached_key_ = key(cx, cy);
			cached_ = c;
		}
		return c->cells[index(x, y)];
	}

	void clear()
	{
		chunks_.clear();
		forget_cache();
	}

	std::size_t num_chunks() const { return chunks_.size(); }

	// f(x, y, value) for every cell of every chunk, written or not, in no particular order.
	template <typename F> void for_each_cell(F f) const
	{
		for (const auto& entry : chunks_) {
			const int x0 = int(std::uint32_t(entry.first)) * chunk_side;
			const int y0 = int(std::uint32_t(entry.first >> 32)) * chunk_side;
			for (int n = 0; n < chunk_cells; ++n) {
				f(x0 + (n & (chunk_side - 1)), y0 + (n >> Shift), entry.second->cells[n]);
			}
		}
	}

	// f(x, y, value) for the cells x1..x2, y1..y2 (inclusive) of the chunks held, chunk by chunk, until f
	// returns true (then true). Chunks never made cost nothing: the walk visits at most the chunks held
	// or the chunks under the rectangle, whichever are fewer, however wide it is.
	template <typename F> bool any_cell_in(int x1, int y1, int x2, int y2, F f) const
	{
		if (x1 > x2 || y1 > y2) {
			return false;
		}
		const int cx1 = x1 >> Shift, cy1 = y1 >> Shift, cx2 = x2 >> Shift, cy2 = y2 >> Shift;
		const auto in_chunk = [&](int cx, int cy, const chunk& c) {
			const int x0 = int(std::int64_t(cx) * chunk_side), y0 = int(std::int64_t(cy) * chunk_side);
			const int from_x = std::max(x1, x0),
			          to_x = int(std::min<std::int64_t>(x2, x0 + chunk_side - 1LL));
			const int from_y = std::max(y1, y0),
			          to_y = int(std::min<std::int64_t>(y2, y0 + chunk_side - 1LL));
			for (int y = from_y; y <= to_y; ++y) {
				for (int x = from_x; x <= to_x; ++x) {
					if (f(x, y, c.cells[index(x, y)])) {
						return true;
					}
				}
			}
			return false;
		};
		const std::uint64_t under =
		    (std::uint64_t(std::int64_t(cx2) - cx1) + 1) * (std::uint64_t(std::int64_t(cy2) - cy1) + 1);
		if (under > chunks_.size()) {
			for (const auto& entry : chunks_) {
				const int cx = int(std::uint32_t(entry.first)), cy = int(std::uint32_t(entry.first >> 32));
				if (cx >= cx1 && cx <= cx2 && cy >= cy1 && cy <= cy2 && in_chunk(cx, cy, *entry.second)) {
					return true;
				}
			}
			return false;
		}
		for (int cy = cy1;; ++cy) {
			for (int cx = cx1;; ++cx) {
				if (const chunk* c = find_chunk(cx, cy)) {
					if (in_chunk(cx, cy, *c)) {
						return true;
					}
				}
				if (cx == cx2) {
					break;
				}
			}
			if (cy == cy2) {
				break;
			}
		}
		return false;
	}

  private:
	struct chunk {
		explicit chunk(const T& empty)
		{
			for (T& cell : cells) {
				cell = empty;
			}
		}
		T cells[chunk_cells];
	};
	struct key_hash {
		std::size_t operator()(std::uint64_t k) const
		{
			return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 29);
		}
	};

	static std::uint64_t key(int cx, int cy)
	{
		return (std::uint64_t(std::uint32_t(cy)) << 32) | std::uint32_t(cx);
	}
	static int index(int x, int y) { return ((y & (chunk_side - 1)) << Shift) | (x & (chunk_side - 1)); }

	const chunk* find_chunk(int cx, int cy) const
	{
		const std::uint64_t k = key(cx, cy);
		if (k != cached_key_) {
			const auto it = chunks_.find(k);
			cached_key_ = k;
			cached_ = it == chunks_.end() ? nullptr : it->second.get();
		}
		return cached_;
	}

	// After the chunks were replaced: what is remembered is true of the chunks now held.
	void forget_cache()
	{
		const auto it = chunks_.find(0);
		cached_key_ = 0;
		cached_ = it == chunks_.end() ? nullptr : it->second.get();
	}

	T empty_;
	std::unordered_map<std::uint64_t, std::unique_ptr<chunk>, key_hash> chunks_;
	mutable std::uint64_t cached_key_;
	mutable const chunk* cached_;
};
