// What a parsed document's elements are carved from: their blocks, their
// attribute arrays and their long attribute texts, in a few large chunks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLBY_ZML_STORE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLBY_ZML_STORE_POISON 1
#endif
#endif

namespace zml
{
namespace detail
{

// A document is read once and then mostly only read: carving its parts from
// large chunks costs a few instructions a part, and freeing the document
// gives the chunks back whole instead of each part on its own. Every element
// carved here holds the store (through its allocator), so that the texts of
// an element kept alone stay valid as long as it does; the chunks go when the
// last element and the reader are gone.
//
// Only the reader that made the store carves from it, while it is open; once
// it closes, elements of the document that change take their new parts from
// the pools and the heap, as elements made by code do, so that no two threads
// ever carve at once.
class store
{
  public:
	// Open, held by the caller. expected_bytes is what the reader guesses the
	// parts will take (the first chunk's size).
	static store* make(std::size_t expected_bytes);

	void hold() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
	void drop() noexcept
	{
		if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			destroy();
		}
	}

	bool open() const noexcept { return open_; }
	void close() noexcept { open_ = takes_texts_ = false; }
	// Whether the values of an element carved here may read their long
	// texts where the store keeps them (see value::kept_text): while open,
	// and when this build's strings allow it.
	bool takes_texts() const noexcept { return takes_texts_; }

	// bytes (a multiple of the alignment is not needed) aligned for any part;
	// only while open.
	void* carve(std::size_t bytes)
	{
		const std::size_t rounded = (bytes + (alignment - 1)) & ~(alignment - 1);
		if (static_cast<std::size_t>(end_ - next_) < rounded) {
			new_chunk(rounded);
		}
		char* const p = next_;
		next_ += rounded;
		return p;
	}
	// A copy of [text, text + size) followed by a zero byte.
	const char* copy(const char* text, std::size_t size)
	{
		char* const p = static_cast<char*>(carve(size + 1));
		std::memcpy(p, text, size);
		p[size] = 0;
		return p;
	}
	// Keeps an object until the store goes, for parts that read it where
	// it is.
	void keep(std::shared_ptr<const void> object) { kept_.push_back(std::move(object)); }
	// A part given up while its element lives on (an attribute array that
	// grew out of its block): it stays in the chunk until the store goes.
	static void abandon(void* p, std::size_t bytes) noexcept
	{
#ifdef QUILLBY_ZML_STORE_POISON
		poison(p, bytes);
#else
		(void)p;
		(void)bytes;
#endif
	}
	// A carved element's block, when the element is freed.
	static void release(void* p, std::size_t bytes) noexcept
	{
		abandon(p, bytes);
	}

	static const std::size_t alignment = 8;

  private:
	store() noexcept
	    : count_(1), next_(nullptr), end_(nullptr), chunks_(nullptr), next_chunk_(0), open_(true),
	      takes_texts_(false)
	{
	}
	store(const store&) = delete;
	store& operator=(const store&) = delete;
	void new_chunk(std::size_t at_least);
#ifdef QUILLBY_ZML_STORE_POISON
	// A part given up is never read again: reading it is reported as a use
	// after free would be for a heap block.
	static void poison(void* p, std::size_t bytes) noexcept;
#endif
	void destroy() noexcept;

	struct chunk {
		chunk* next;
		std::size_t bytes;
	};
	std::atomic<std::size_t> count_;
	char* next_;
	char* end_;
	chunk* chunks_;
	std::size_t next_chunk_;
	bool open_;
	bool takes_texts_;
	std::vector<std::shared_ptr<const void>> kept_;
};

// Allocates an element (and its count) from a store, holding the store until
// the block is given back.
template <typename T> struct stored_allocator {
	typedef T value_type;
	explicit stored_allocator(store* s) noexcept : s_(s) {}
	template <typename U> stored_allocator(const stored_allocator<U>& other) noexcept : s_(other.s_) {}
	T* allocate(std::size_t n)
	{
		T* const p = static_cast<T*>(s_->carve(n * sizeof(T)));
		s_->hold();
		return p;
	}
	void deallocate(T* p, std::size_t n) noexcept
	{
		store::release(p, n * sizeof(T));
		s_->drop();
	}
	template <typename U> bool operator==(const stored_allocator<U>& other) const { return s_ == other.s_; }
	template <typename U> bool operator!=(const stored_allocator<U>& other) const { return s_ != other.s_; }

	store* s_;
};

// The reader's hold on the store it fills: closes and drops it at the end.
class store_ref
{
  public:
	explicit store_ref(std::size_t expected_bytes) : s_(store::make(expected_bytes)) {}
	store_ref(const store_ref&) = delete;
	store_ref& operator=(const store_ref&) = delete;
	~store_ref()
	{
		s_->close();
		s_->drop();
	}
	store& operator*() const noexcept { return *s_; }
	store* get() const noexcept { return s_; }

  private:
	store* s_;
};

} // namespace detail
} // namespace zml
