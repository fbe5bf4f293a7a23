// The attribute array's growth, copy and removal.
#include "zml/zml_attr_map.hpp"

#include <stdexcept>

namespace zml {

attr_map::attr_map(const attr_map& other) : block_(nullptr)
{
	if (other.empty()) {
		return;
	}
	reserve(other.size());
	// The reserve above gives room for all entries, so each is built straight into the next raw
	// slot.
	for (const value_type& e : other) {
		value_type* const made = new (entries() + block_->size) value_type(e);
		// Taken from the copied values, so a copy can end with the flag at 0 although its source
		// has 1.
		block_->owning |= made->second.holds_heap_block() ? 1 : 0;
		++block_->size;
	}
}

attr_map& attr_map::operator=(const attr_map& other)
{
	if (this != &other) {
		// The copy is made in full first: if it throws, this map still has its old entries.
		attr_map copy(other);
		*this = std::move(copy);
	}
	return *this;
}

void attr_map::grow(size_type n)
{
	if (n > largest_room) {
		throw std::length_error("too many attributes in one element");
	}
	header* const made =
	    static_cast<header*>(detail::take_block(block_bytes(n)));
	*made = header{0, static_cast<std::uint32_t>(n), 0, 0};
	value_type* const to = reinterpret_cast<value_type*>(made + 1);
	if (block_ != nullptr) {
		value_type* const from = entries();
		for (std::uint32_t m = 0; m != block_->size; ++m) {
			// Each entry is destroyed right after its move, because give_back returns the bytes
			// without running destructors.
			new (to + m) value_type(std::move(from[m]));
			from[m].~value_type();
		}
		made->size = block_->size;
		made->owning = block_->owning;
		give_back();
	}
	block_ = made;
}

attr_map::iterator attr_map::insert_at(const_iterator i, attr_name name, const zml::value& v)
{
	// Kept as an index, since growing moves the entries and leaves the iterator dangling.
	const size_type at = static_cast<size_type>(i - begin());
	// Made first: v may be an entry of this very map.
	value_type made(name, v);
	if (block_ == nullptr || block_->size == block_->room) {
		// A full map of 0 to 2 entries gets room for 4, one of 3 gets 6, one of 4 gets 8.
		reserve(size() + 1 < 4 ? 4 : size() * 2);
	}
	block_->owning = 1;
	value_type* const e = entries();
	const size_type n = block_->size;
	if (at == n) {
		new (e + n) value_type(std::move(made));
	} else {
		// The slot past the end is raw memory and needs construction; the others are assigned,
		// from the back. With n = 3 and at = 1: e[3] from e[2], e[2] from e[1], then e[1] is the
		// new entry.
		new (e + n) value_type(std::move(e[n - 1]));
		for (size_type m = n - 1; m != at; --m) {
			e[m] = std::move(e[m - 1]);
		}
		e[at] = std::move(made);
	}
	++block_->size;
	return e + at;
}

void attr_map::erase(const_iterator i)
{
	value_type* const e = entries();
	const size_type n = block_->size;
	for (size_type m = static_cast<size_type>(i - e); m + 1 < n; ++m) {
		e[m] = std::move(e[m + 1]);
	}
	e[n - 1].~value_type();
	--block_->size;
}

void attr_map::clear() noexcept
{
	if (block_ == nullptr) {
		return;
	}
	// Through locals: the entries' destructors could otherwise be taken to
	// change the count.
	value_type* e = entries();
	value_type* const last = e + block_->size;
	const bool owning = block_->owning != 0;
	block_->size = 0;
	block_->owning = 0;
	// With the flag at 0 no value holds a heap block, so the destructors are skipped.
	if (owning) {
		for (; e != last; ++e) {
			e->~value_type();
		}
	}
}

void attr_map::give_back() noexcept
{
	const std::size_t bytes = block_bytes(block_->room);
	if (block_->stored) {
		detail::store::abandon(block_, bytes);
	} else {
		detail::give_block(block_, bytes);
	}
}

void attr_map::release() noexcept
{
	if (block_ == nullptr) {
		return;
	}
	clear();
	give_back();
	block_ = nullptr;
}

} // namespace zml
