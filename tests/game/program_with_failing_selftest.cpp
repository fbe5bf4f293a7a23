// The real program's start-up with one more self-test, one that always fails:
// how the program ends when a start-up self-test fails.
#include "core/unit_test.hpp"
#include "game/program.hpp"

UNIT_TEST(always_fails_at_start_up)
{
	CHECK_EQ(1 + 1, 3);
}

int main(int argc, char** argv)
{
	return run_reporting_escaped_errors([argc, argv] { return run_program(argc, argv); });
}
