// Fuzz target: a document read as a level file of the level directory, finished and written, then read back
// and written again: both texts agree.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzz::prepare_level_game(fuzz::level_form::source);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	fuzz::level_round_trip(data, size, fuzz::level_form::source);
	return 0;
}
