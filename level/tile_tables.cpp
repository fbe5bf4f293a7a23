// The tile tables' lock with its per-thread depth, the pacing pause and the position hash table.
#include "level/tile_tables_internal.hpp"

#include "core/thread.hpp"

#include <array>

namespace tile_tables
{

namespace
{

threading::mutex& table_mutex()
{
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// How many tile locks this thread holds; the mutex is taken on the first.
thread_local int lock_depth = 0;

typedef std::array<std::array<int, 256>, 4> hash_rows;

// The first eight values of each row are fixed; the rest come from a fixed
// generator, so every build of the program has the same table.
hash_rows make_hash_table()
{
	static const int first[4][8] = {{91, 80, 42, 50, 40, 7, 82, 67},
	                                {31, 29, 62, 59, 14, 2, 64, 50},
	                                {91, 80, 42, 50, 40, 7, 82, 67},
	                                {28, 61, 82, 84, 31, 6, 65, 20}};
	hash_rows rows;
	for (int r = 0; r < 4; ++r) {
		unsigned state = 2463534242u + 977u * unsigned(r == 2 ? 0 : r);
		for (int i = 0; i < 256; ++i) {
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			rows[r][i] = i < 8 ? first[r][i] : int(state % 100);
		}
	}
	return rows;
}

} // namespace

lock::lock()
{
	if (lock_depth++ == 0) {
		SDL_mutexP(table_mutex().sdl_mutex());
	}
}

lock::~lock()
{
	if (--lock_depth == 0) {
		SDL_mutexV(table_mutex().sdl_mutex());
	}
}

void pace(Uint32 start)
{
	if (SDL_GetTicks() - start > 7) {
		return;
	}
	const Uint32 spent = SDL_GetTicks() - start;
	if (spent >= 8) {
		return;
	}
	const int held = lock_depth;
	if (held > 0) {
		lock_depth = 0;
		SDL_mutexV(table_mutex().sdl_mutex());
	}
	SDL_Delay(8 - spent);
	if (held > 0) {
		SDL_mutexP(table_mutex().sdl_mutex());
		lock_depth = held;
	}
}

int hash_entry(int row, int index)
{
	static const hash_rows table = make_hash_table();
	return table[row][unsigned(index) & 0xff];
}

} // namespace tile_tables
