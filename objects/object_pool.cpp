// The pool the game's objects are allocated from (see object_pool.hpp).
#include "objects/object_pool.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace object_pool
{

namespace
{

// AddressSanitizer must see every object's memory to catch a use after it
// is freed; ThreadSanitizer checks the pool like any other code.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLBY_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QUILLBY_OBJECT_POOL 0
#endif
#endif
#ifndef QUILLBY_OBJECT_POOL
#define QUILLBY_OBJECT_POOL 1
#endif

// Sizes are kept in steps of a cache line, so that every object starts a
// line: the groups of members the level's passes read of every object then
// take whole lines, the fewest (see entity's members). The largest pooled size
// is well above that of any object class.
const std::size_t step = 64;
const std::size_t largest = 4096;
// One huge page of the x86-64 system, which is also the alignment that lets
// the system back a block with one.
const std::size_t block_bytes = std::size_t(2) << 20;

class pool
{
  public:
	void* allocate(std::size_t size)
	{
		const std::size_t n = (size + step - 1) / step;
		std::lock_guard<std::mutex> lock(mutex_);
		if (void* p = free_[n]) {
			free_[n] = *static_cast<void**>(p);
			return p;
		}
		const std::size_t bytes = n * step;
		if (left_ < bytes) {
			new_block();
		}
		void* p = next_;
		next_ += bytes;
		left_ -= bytes;
		return p;
	}

	void release(void* p, std::size_t size)
	{
		const std::size_t n = (size + step - 1) / step;
		std::lock_guard<std::mutex> lock(mutex_);
		*static_cast<void**>(p) = free_[n];
		free_[n] = p;
	}

  private:
	// The rest of the last block, less than one object, is left unused.
	void new_block()
	{
		// Twice the size, so that an aligned block lies inside; the ends are
		// given back.
		void* raw =
		    mmap(nullptr, 2 * block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (raw == MAP_FAILED) {
			throw std::bad_alloc();
		}
		const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
		const std::uintptr_t aligned = (start + block_bytes - 1) & ~std::uintptr_t(block_bytes - 1);
		if (aligned != start) {
			munmap(raw, aligned - start);
		}
		const std::uintptr_t end = start + 2 * block_bytes;
		if (end != aligned + block_bytes) {
			munmap(reinterpret_cast<void*>(aligned + block_bytes), end - aligned - block_bytes);
		}
		// A hint: where the system grants no huge pages, the objects are still
		// side by side.
		madvise(reinterpret_cast<void*>(aligned), block_bytes, MADV_HUGEPAGE);
		next_ = reinterpret_cast<char*>(aligned);
		left_ = block_bytes;
	}

	std::mutex mutex_;
	void* free_[largest / step + 1] = {};
	char* next_ = nullptr;
	std::size_t left_ = 0;
};

// Never destroyed: objects held by other static state are freed at exit,
// after this file's statics would be gone.
pool& the_pool()
{
	static pool* const p = new pool;
	return *p;
}

} // namespace

bool pooled(std::size_t size)
{
	return QUILLBY_OBJECT_POOL && size <= largest;
}

void* allocate(std::size_t size)
{
	return pooled(size) ? the_pool().allocate(size) : ::operator new(size);
}

void release(void* p, std::size_t size)
{
	if (!p) {
		return;
	}
	if (pooled(size)) {
		the_pool().release(p, size);
	} else {
		::operator delete(p);
	}
}

} // namespace object_pool
