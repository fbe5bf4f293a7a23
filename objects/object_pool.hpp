// The memory of the game's objects: blocks of a few megabytes, asked of the system as huge pages, from
// which objects of one size are handed out side by side and reused once freed.
#pragma once

#include <cstddef>

namespace object_pool
{

// A level's cycle walks every object several times, in orders that are not
// the order of their creation. Objects scattered over the heap among other
// blocks cost a translation of a fresh page at nearly every step once there
// are thousands; packed together, on huge pages where the system grants them,
// they stay in a few. Each starts a cache line. Thread-safe: loading threads
// make objects too.
// Sizes past a few kilobytes, and every size in an AddressSanitizer build
// (whose checks of the heap must see the objects), come from the ordinary
// heap.
void* allocate(std::size_t size);
// The size must be the one allocated.
void release(void* p, std::size_t size);

// Whether objects of that size come from the pool in this build.
bool pooled(std::size_t size);

} // namespace object_pool
