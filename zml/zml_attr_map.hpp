// An element's attributes: one array of (name, value) sorted by name, in one
// pooled block reached through one pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "zml/zml_attr_name.hpp"
#include "zml/zml_store.hpp"
#include "zml/zml_value.hpp"

namespace zml {

namespace detail {
// Blocks for the parts of elements (zml_node.cpp): up to a few hundred bytes
// from pools of blocks of one size, which cost a few instructions where the
// heap takes a hundred and more; larger ones from the heap.
void* take_block(std::size_t bytes);
void give_block(void* p, std::size_t bytes) noexcept;
} // namespace detail

// Byte-wise name order, as std::less<std::string> gives it (unsigned bytes,
// shorter first on a common prefix), without a library call for the usual
// short names that differ early. Names may be given as std::string (an
// attr_name reads as one) or as a C string, so that a lookup makes no copy.
struct name_less {
	typedef void is_transparent;

	static bool bytes_before(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
	{
		const std::size_t size = a_size < b_size ? a_size : b_size;
		const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
		const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
		for (std::size_t n = 0; n != size; ++n) {
			if (x[n] != y[n]) {
				return x[n] < y[n];
			}
		}
		return a_size < b_size;
	}
	bool operator()(const std::string& a, const std::string& b) const
	{
		return bytes_before(a.data(), a.size(), b.data(), b.size());
	}
	bool operator()(const std::string& a, const char* b) const
	{
		return bytes_before(a.data(), a.size(), b, std::strlen(b));
	}
	bool operator()(const char* a, const std::string& b) const
	{
		return bytes_before(a, std::strlen(a), b.data(), b.size());
	}
};

// Read far more often than changed, and a handful an element: a sorted
// array, searched by halves. Adding or removing an entry moves the later
// ones, so an iterator or reference lasts only until the map changes.
class attr_map {
public:
	typedef attr_name key_type;
	typedef zml::value mapped_type;
	typedef std::pair<attr_name, zml::value> value_type;
	typedef value_type* iterator;
	typedef const value_type* const_iterator;
	typedef std::size_t size_type;

	attr_map() noexcept : block_(nullptr) {}
	attr_map(const attr_map& other);
	attr_map(attr_map&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
	attr_map& operator=(const attr_map& other);
	attr_map& operator=(attr_map&& other) noexcept
	{
		if (this != &other) {
			release();
			block_ = other.block_;
			other.block_ = nullptr;
		}
		return *this;
	}
	~attr_map()
	{
		// A parsed element's array holds no heap block and is the store's:
		// nothing to do.
		if (block_ != nullptr) {
			if (block_->owning == 0 && block_->stored != 0) {
				detail::store::abandon(block_, block_bytes(block_->room));
			} else {
				release();
			}
		}
	}

	size_type size() const noexcept { return block_ == nullptr ? 0 : block_->size; }
	bool empty() const noexcept { return size() == 0; }
	// Changing access: the entries may then hold texts of their own.
	iterator begin() noexcept { return changing(); }
	iterator end() noexcept { return changing() + size(); }
	const_iterator begin() const noexcept { return entries(); }
	const_iterator end() const noexcept { return entries() + size(); }
	const_iterator cbegin() const noexcept { return begin(); }
	const_iterator cend() const noexcept { return end(); }
	value_type& back() { return changing()[size() - 1]; }
	const value_type& back() const { return entries()[size() - 1]; }

	// The first entry not before the name.
	template <typename Name>
	iterator lower_bound(const Name& name)
	{
		return changing() + lower_index(name);
	}
	template <typename Name>
	const_iterator lower_bound(const Name& name) const
	{
		return begin() + lower_index(name);
	}
	iterator find(const std::string& name) { return changing() + find_index(name.data(), name.size()); }
	const_iterator find(const std::string& name) const { return begin() + find_index(name.data(), name.size()); }
	iterator find(const char* name) { return changing() + find_index(name, std::strlen(name)); }
	const_iterator find(const char* name) const { return begin() + find_index(name, std::strlen(name)); }
	template <typename Name>
	size_type count(const Name& name) const
	{
		return find(name) == end() ? 0 : 1;
	}

	// Room for n entries in all, for a reader that knows how many come.
	void reserve(size_type n)
	{
		if (block_ == nullptr && n != 0 && n <= largest_room) {
			// The usual case, a new element's first attributes: nothing to move.
			block_ = static_cast<header*>(detail::take_block(block_bytes(n)));
			*block_ = header{0, static_cast<std::uint32_t>(n), 0, 0};
		} else if (n > (block_ == nullptr ? 0 : block_->room)) {
			grow(n);
		}
	}
	// The same for an empty array, carved from the document's store.
	void reserve_in(detail::store& s, size_type n)
	{
		if (block_ == nullptr && n != 0 && n <= largest_room) {
			block_ = static_cast<header*>(s.carve(block_bytes(n)));
			*block_ = header{0, static_cast<std::uint32_t>(n), 1, 0};
		} else {
			reserve(n);
		}
	}
	// Appends the text [text, text + size) after every other entry (its
	// name after theirs). With a store that takes texts (see
	// store::takes_texts) a long text is kept there and a short one sits in
	// the value itself, so that the entry holds no heap block either way.
	void append_text(attr_name name, const char* text, std::size_t text_size, zml::value::numbered_file file,
	                 int line, detail::store* s)
	{
		if (block_ == nullptr || block_->size == block_->room) {
			reserve(size() + 1 < 4 ? 4 : size() * 2);
		}
		value_type* const e = entries() + block_->size;
		if (s != nullptr && text_size > short_text) {
			new (e) value_type(std::piecewise_construct, std::forward_as_tuple(name),
			                   std::forward_as_tuple(zml::value::kept_text(), s->copy(text, text_size), text_size,
			                                         file, line));
		} else if (s != nullptr) {
			new (e) value_type(std::piecewise_construct, std::forward_as_tuple(name),
			                   std::forward_as_tuple(zml::value::short_text_tag(), text, text_size, file, line));
		} else {
			new (e) value_type(std::piecewise_construct, std::forward_as_tuple(name),
			                   std::forward_as_tuple(text, text + text_size, file, line));
			block_->owning = 1;
		}
		++block_->size;
	}
	// Adds an entry at i, where its name keeps the order (lower_bound gives it).
	iterator insert_at(const_iterator i, attr_name name, const zml::value& v);
	// Adds an entry after every other, its value made in place from args;
	// its name must come after theirs.
	template <typename... Args>
	void emplace_back(attr_name name, Args&&... args)
	{
		if (block_ == nullptr || block_->size == block_->room) {
			reserve(size() + 1 < 4 ? 4 : size() * 2);
		}
		new (entries() + block_->size)
		    value_type(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple(args...));
		block_->owning = 1;
		++block_->size;
	}
	void erase(const_iterator i);
	void clear() noexcept;

private:
	struct header {
		std::uint32_t size;
		std::uint32_t room : 30;
		// Carved from a document's store: never given back on its own.
		std::uint32_t stored : 1;
		// Some entry may hold a heap block (of its text) to free: without it
		// the entries are let go without their destructors, which would
		// free nothing.
		std::uint32_t owning : 1;
	};
	static const size_type largest_room = (size_type(1) << 30) - 1;
	// The bytes of a block with room for `room` entries.
	static std::size_t block_bytes(size_type room) noexcept { return sizeof(header) + room * sizeof(value_type); }
	static const std::size_t short_text = zml::value::short_text;
	value_type* changing() noexcept
	{
		if (block_ != nullptr) {
			block_->owning = 1;
		}
		return entries();
	}
	static_assert(sizeof(header) % alignof(value_type) == 0, "entries follow the header aligned");
	value_type* entries() const noexcept
	{
		return block_ == nullptr ? nullptr : reinterpret_cast<value_type*>(block_ + 1);
	}
	template <typename Name>
	size_type lower_index(const Name& name) const
	{
		const value_type* const e = entries();
		size_type first = 0;
		size_type count = size();
		while (count != 0) {
			const size_type half = count / 2;
			if (name_less()(e[first + half].first.str(), name)) {
				first += half + 1;
				count -= half + 1;
			} else {
				count = half;
			}
		}
		return first;
	}
	// The entry of that name, or size().
	size_type find_index(const char* name, std::size_t name_size) const
	{
		const size_type n = size();
		const value_type* const e = entries();
		if (n <= linear_search) {
			// Names of one element mostly differ in size: most entries
			// are passed over by one comparison.
			for (size_type m = 0; m != n; ++m) {
				const std::string& s = e[m].first.str();
				if (s.size() == name_size && same_bytes(s.data(), name, name_size)) {
					return m;
				}
			}
			return n;
		}
		size_type first = 0;
		size_type count = n;
		while (count != 0) {
			const size_type half = count / 2;
			const std::string& s = e[first + half].first.str();
			if (name_less::bytes_before(s.data(), s.size(), name, name_size)) {
				first += half + 1;
				count -= half + 1;
			} else {
				count = half;
			}
		}
		if (first != n) {
			const std::string& s = e[first].first.str();
			if (s.size() == name_size && same_bytes(s.data(), name, name_size)) {
				return first;
			}
		}
		return n;
	}
	static bool same_bytes(const char* a, const char* b, std::size_t size)
	{
		for (std::size_t n = 0; n != size; ++n) {
			if (a[n] != b[n]) {
				return false;
			}
		}
		return true;
	}
	// Up to this many entries a lookup walks them all.
	static const size_type linear_search = 8;
	void grow(size_type n);
	// The block, to the store or the pool it came from; entries already gone.
	void give_back() noexcept;
	void release() noexcept;

	header* block_;
};

} // namespace zml
