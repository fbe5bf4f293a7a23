// The document store's chunks.
#include "zml/zml_store.hpp"

#include <new>

#include "core/thread.hpp"
#include "zml/zml_value.hpp"

#ifdef QUILLBY_ZML_STORE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace zml
{
namespace detail
{

namespace
{
// A small document's parts fit in its first chunk; a large one's chunks grow
// to this, so that what the last one leaves unused stays small beside the rest.
const std::size_t smallest_chunk = 512;
const std::size_t largest_chunk = 1024 * 1024;

#ifndef QUILLBY_ZML_STORE_POISON
// Chunks of the largest size that freed documents left, for the next ones,
// as the block pools keep theirs: given back to the heap, a large
// document's chunks go back to the system and the next parse faults every
// page in afresh (thousands of faults for a level), which costs more than
// carving the whole tree. Under AddressSanitizer every chunk goes back, so
// that a read of a freed document is reported.
struct spare_chunks {
	struct spare {
		spare* next;
	};
	threading::mutex m;
	spare* first = nullptr;
	std::size_t count = 0;
};
const std::size_t most_spare_chunks = 64;

// Never destroyed: documents may be freed during exit.
spare_chunks& spares()
{
	static spare_chunks* const s = new spare_chunks;
	return *s;
}

void* take_spare_chunk()
{
	spare_chunks& s = spares();
	threading::lock lck(s.m);
	spare_chunks::spare* const c = s.first;
	if (c != nullptr) {
		s.first = c->next;
		--s.count;
	}
	return c;
}

// False when enough are kept already.
bool keep_spare_chunk(void* p)
{
	spare_chunks& s = spares();
	threading::lock lck(s.m);
	if (s.count == most_spare_chunks) {
		return false;
	}
	spare_chunks::spare* const c = static_cast<spare_chunks::spare*>(p);
	c->next = s.first;
	s.first = c;
	++s.count;
	return true;
}
#endif
} // namespace

store* store::make(std::size_t expected_bytes)
{
	store* const s = new store;
	s->takes_texts_ = value::kept_texts_usable();
	s->next_chunk_ = expected_bytes < smallest_chunk  ? smallest_chunk
	                 : expected_bytes > largest_chunk ? largest_chunk
	                                                  : expected_bytes;
	return s;
}

void store::new_chunk(std::size_t at_least)
{
	const std::size_t header = (sizeof(chunk) + (alignment - 1)) & ~(alignment - 1);
	std::size_t bytes = next_chunk_;
	if (bytes < header + at_least) {
		bytes = header + at_least;
	}
	void* made = nullptr;
#ifndef QUILLBY_ZML_STORE_POISON
	if (bytes == largest_chunk) {
		made = take_spare_chunk();
	}
#endif
	chunk* const c = static_cast<chunk*>(made != nullptr ? made : ::operator new(bytes));
	c->next = chunks_;
	c->bytes = bytes;
	chunks_ = c;
	next_ = reinterpret_cast<char*>(c) + header;
	end_ = reinterpret_cast<char*>(c) + bytes;
	if (next_chunk_ < largest_chunk) {
		next_chunk_ = next_chunk_ * 2 > largest_chunk ? largest_chunk : next_chunk_ * 2;
	}
}

#ifdef QUILLBY_ZML_STORE_POISON
void store::poison(void* p, std::size_t bytes) noexcept
{
	ASAN_POISON_MEMORY_REGION(p, bytes);
}
#endif

void store::destroy() noexcept
{
	for (chunk* c = chunks_; c != nullptr;) {
		chunk* const next = c->next;
		const std::size_t bytes = c->bytes;
#ifdef QUILLBY_ZML_STORE_POISON
		ASAN_UNPOISON_MEMORY_REGION(c, bytes);
#endif
#ifndef QUILLBY_ZML_STORE_POISON
		if (bytes == largest_chunk && keep_spare_chunk(c)) {
			c = next;
			continue;
		}
#endif
		::operator delete(c, bytes);
		c = next;
	}
	delete this;
}

} // namespace detail
} // namespace zml
