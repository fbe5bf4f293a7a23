// The document store's chunks.
#include "zml/zml_store.hpp"

#include <new>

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
	chunk* const c = static_cast<chunk*>(::operator new(bytes));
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
		::operator delete(c, bytes);
		c = next;
	}
	delete this;
}

} // namespace detail
} // namespace zml
