// Tests of the object pool: blocks of every size apart from each other and aligned, freed blocks reused,
// the large ones from the heap, and several threads at once.
#include "objects/object_pool.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "objects/custom_object.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

struct block {
	unsigned char* p;
	std::size_t size;
	unsigned char fill;
};

// Fills each block with its own byte, then checks that every block still
// holds only its own: blocks that overlapped would have overwritten each other.
void fill(const std::vector<block>& blocks)
{
	for (const block& b : blocks) {
		for (std::size_t i = 0; i != b.size; ++i) {
			b.p[i] = b.fill;
		}
	}
}

bool intact(const std::vector<block>& blocks)
{
	for (const block& b : blocks) {
		for (std::size_t i = 0; i != b.size; ++i) {
			if (b.p[i] != b.fill) {
				return false;
			}
		}
	}
	return true;
}

block take(std::size_t size, unsigned char fill)
{
	return block{static_cast<unsigned char*>(object_pool::allocate(size)), size, fill};
}

// Sizes of every kind: the smallest, odd ones, object-sized, past the pool's
// largest.
const std::size_t sizes[] = {8, 16, 24, 200, 1000, 1001, 1008, 4096, 4097, 20000};

TEST(object_pool, blocks_of_every_size_lie_apart_aligned_and_freed_ones_serve_again)
{
	std::vector<block> blocks;
	for (int round = 0; round < 30; ++round) {
		for (const std::size_t size : sizes) {
			blocks.push_back(take(size, static_cast<unsigned char>(blocks.size() % 251 + 1)));
		}
	}
	for (const block& b : blocks) {
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % alignof(std::max_align_t), 0u) << b.size;
		// Pooled objects start a cache line, which their member layout counts on.
		if (object_pool::pooled(b.size)) {
			EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % 64, 0u) << b.size;
		}
	}
	fill(blocks);
	ASSERT_TRUE(intact(blocks));

	// Every other block freed and taken again, in other sizes than before
	// where the size's list allows: the new ones overlap no live one.
	std::vector<block> kept;
	for (std::size_t i = 0; i != blocks.size(); ++i) {
		if (i % 2) {
			object_pool::release(blocks[i].p, blocks[i].size);
		} else {
			kept.push_back(blocks[i]);
		}
	}
	ASSERT_TRUE(intact(kept));
	for (std::size_t i = 0; i != blocks.size() / 2; ++i) {
		kept.push_back(take(sizes[(i * 7) % (sizeof(sizes) / sizeof(sizes[0]))], 252));
	}
	fill(kept);
	EXPECT_TRUE(intact(kept));
	for (const block& b : kept) {
		object_pool::release(b.p, b.size);
	}
	object_pool::release(nullptr, 1000);

	// Taken and freed over and over, one size keeps to the same few blocks
	// rather than growing.
	if (object_pool::pooled(1000)) {
		std::set<void*> seen;
		for (int i = 0; i < 10000; ++i) {
			void* p = object_pool::allocate(1000);
			seen.insert(p);
			object_pool::release(p, 1000);
		}
		EXPECT_EQ(seen.size(), 1u);
	}
	EXPECT_FALSE(object_pool::pooled(20000));
}

TEST(object_pool, threads_taking_and_freeing_at_once_get_blocks_apart)
{
	std::vector<std::vector<block>> live(4);
	// One whole value per thread: a vector of bool packs them into shared words.
	std::vector<int> ok(4, 0);
	std::vector<std::thread> threads;
	for (std::size_t t = 0; t != live.size(); ++t) {
		threads.emplace_back([t, &live, &ok] {
			std::vector<block>& mine = live[t];
			bool good = true;
			for (int round = 0; round < 300; ++round) {
				const std::size_t size = sizes[(round + t) % 8];
				mine.push_back(take(size, static_cast<unsigned char>(t + 1)));
				fill({mine.back()});
				if (round % 3 == 2) {
					good = good && intact(mine);
					object_pool::release(mine.front().p, mine.front().size);
					mine.erase(mine.begin());
				}
			}
			ok[t] = good && intact(mine);
		});
	}
	for (std::thread& t : threads) {
		t.join();
	}
	for (std::size_t t = 0; t != live.size(); ++t) {
		EXPECT_TRUE(ok[t]) << t;
		// After every thread is done, each one's blocks hold its own bytes still.
		EXPECT_TRUE(intact(live[t])) << t;
		for (const block& b : live[t]) {
			object_pool::release(b.p, b.size);
		}
	}
}

class object_pool_objects : public objects_test::object_type_fixture
{
  protected:
	// Out of line: seeing the pool's allocation and the counted base's
	// release in one function, the compiler would take the base's own
	// deleting destructor, which no object here ever runs, for a mismatch.
	[[gnu::noinline]] static entity_ptr box(int x)
	{
		return entity_ptr(new custom_object("box", x, x, true));
	}
};

TEST_F(object_pool_objects, an_object_freed_through_its_counted_base_gives_back_its_own_size)
{
	object("box", "");
	// Freed through the reference count's base, each object gives back the
	// size of its class, so its block serves the next object of that class.
	for (int round = 0; round < 3; ++round) {
		std::vector<entity_ptr> objects;
		for (int i = 0; i < 50; ++i) {
			objects.push_back(box(i));
		}
		const entity* last = objects.back().get();
		objects.clear();
		const entity_ptr again = box(0);
		if (object_pool::pooled(sizeof(custom_object))) {
			EXPECT_EQ(again.get(), last) << round;
		}
	}
}

} // namespace
