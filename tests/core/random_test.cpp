// The seeded generator: known sequences, reproducibility and its range.
#include <gtest/gtest.h>

#include "core/random.hpp"

#include <cstdint>
#include <vector>

namespace {

// Checks the seeded generator against fixed sequences, for repeatability and for its range of 0 to
// 32767. The generator's state is shared by the whole process, so draw sets the seed before it
// takes numbers, and swallows the line that set_seed writes to stderr.
std::vector<int> draw(std::uint32_t seed, int n)
{
	::testing::internal::CaptureStderr();
	rng::set_seed(seed);
	::testing::internal::GetCapturedStderr();
	std::vector<int> res;
	for (int i = 0; i < n; ++i) {
		res.push_back(rng::generate());
	}
	return res;
}

} // namespace

TEST(random, known_sequences)
{
	struct row {
		std::uint32_t seed;
		std::vector<int> first;
		std::uint32_t seed_after_first;
	};
	// From seed 1 the state becomes 1103527590, and the first number is that divided by 65536,
	// 16838.
	const row rows[] = {
	    {1, {16838, 5758, 10113}, 1103527590u},
	    {0, {0, 21468, 9988}, 12345u},
	};
	for (const row& r : rows) {
		EXPECT_EQ(draw(r.seed, 3), r.first) << r.seed;
		// The draw above moved the state on by three numbers, so the seed is set again to see it
		// after one.
		draw(r.seed, 1);
		EXPECT_EQ(rng::get_seed(), r.seed_after_first) << r.seed;
	}
}

TEST(random, the_same_seed_gives_the_same_numbers_in_range)
{
	for (const std::uint32_t seed : {42u, 7u, 4294967295u, 2147483648u}) {
		const std::vector<int> a = draw(seed, 2000);
		const std::vector<int> b = draw(seed, 2000);
		EXPECT_EQ(a, b) << seed;
		bool varied = false;
		for (const int v : a) {
			EXPECT_GE(v, 0);
			EXPECT_LE(v, 32767);
			varied = varied || v != a.front();
		}
		EXPECT_TRUE(varied) << seed;
	}
	EXPECT_NE(draw(42, 10), draw(43, 10));
}

TEST(random, set_seed_reports_unsigned)
{
	::testing::internal::CaptureStderr();
	rng::set_seed(4294967295u);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "RANDOM SEED: 4294967295\n");
	EXPECT_EQ(rng::get_seed(), 4294967295u);
}
