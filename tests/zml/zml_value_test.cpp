// Tests of a markup value's source position: the file a value names is the
// very string it was given, however many files and threads there are.
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "zml/zml_value.hpp"

namespace
{

TEST(zml_value, source_file_and_line_come_back_across_many_files_and_threads)
{
	// More names than one chunk of the numbering holds, so that numbers
	// cross chunk boundaries while other threads read earlier ones.
	const std::size_t file_count = 2500;
	std::deque<std::string> files;
	for (std::size_t n = 0; n != file_count; ++n) {
		files.push_back("data/file" + std::to_string(n) + ".cfg");
	}
	const std::size_t thread_count = 4;
	std::vector<std::vector<zml::value>> made(thread_count);
	std::vector<std::thread> threads;
	for (std::size_t t = 0; t != thread_count; ++t) {
		threads.emplace_back([&files, &made, t, file_count]() {
			// Each thread walks the names from its own start, each name twice
			// in a row and once more later.
			for (std::size_t m = 0; m != file_count; ++m) {
				const std::size_t n = (m + t * 611) % file_count;
				made[t].push_back(zml::value("v", &files[n], static_cast<int>(n)));
				made[t].push_back(zml::value(std::string("w"), &files[n], static_cast<int>(n) + 1));
				made[t].push_back(zml::value("x", &files[(n * 7) % file_count], -1));
			}
		});
	}
	for (std::thread& th : threads) {
		th.join();
	}
	for (std::size_t t = 0; t != thread_count; ++t) {
		ASSERT_EQ(made[t].size(), 3 * file_count);
		for (std::size_t m = 0; m != file_count; ++m) {
			const std::size_t n = (m + t * 611) % file_count;
			const zml::value& a = made[t][3 * m];
			const zml::value copy = made[t][3 * m + 1];
			ASSERT_EQ(a.filename(), &files[n]) << "thread " << t << " file " << n;
			EXPECT_EQ(a.line(), static_cast<int>(n));
			EXPECT_EQ(a.str(), "v");
			EXPECT_EQ(copy.filename(), &files[n]);
			EXPECT_EQ(copy.line(), static_cast<int>(n) + 1);
			EXPECT_EQ(made[t][3 * m + 2].filename(), &files[(n * 7) % file_count]);
			EXPECT_EQ(made[t][3 * m + 2].line(), -1);
		}
	}
	const std::string elsewhere("elsewhere.cfg");
	const zml::value none("t", nullptr, 5);
	EXPECT_EQ(none.filename(), nullptr);
	EXPECT_EQ(none.line(), 5);
	EXPECT_EQ(zml::value("t").filename(), nullptr);
	EXPECT_EQ(zml::value("t", &elsewhere, 3).filename(), &elsewhere);
	// The name is the same string object, not an equal one.
	const std::string twin("data/file0.cfg");
	EXPECT_EQ(zml::value("t", &twin, 1).filename(), &twin);
	EXPECT_EQ(zml::value("t", &files[0], 1).filename(), &files[0]);
}

} // namespace
