// Linked into a second build of the real program (its own main included) for
// the program-level tests: a start-up self-test that always fails, and a
// utility that reads a data file with no handler of its own, the way a later
// caller might.
#include "core/unit_test.hpp"
#include "zml/zml_parser.hpp"

UNIT_TEST(always_fails_at_start_up)
{
	CHECK_EQ(1 + 1, 3);
}

UTILITY(read_data_file_without_handler)
{
	for (const std::string& file : args) {
		zml::parse_zml_from_file(file);
	}
}
