// The formula self-test: it passes through the registry, and a formula error makes it fail instead of pass.
#include <gtest/gtest.h>

#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "tools/formula_checks.hpp"

namespace
{

TEST(formula_self_test, passes_through_the_registry)
{
	// Passing this list limits the run to the two named tests, so a failure elsewhere in the
	// registry cannot decide the outcome here.
	const std::vector<std::string> names{"formula", "zml_parser"};
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	const bool passed = test::run_tests(&names);
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(passed) << out << err;
	// The result alone would miss a parse error that is printed but fails no test, so the captured
	// text is searched as well.
	EXPECT_EQ(err.find("parse error"), std::string::npos) << err;
}

TEST(formula_self_test, a_formula_that_does_not_parse_fails_the_checks)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula_checks::run([] { game_logic::formula f{zml::value("1 +")}; }),
	             test::failure_exception);
	// The stream is still captured after the throw. The newline in the searched text pins the
	// message to the end of its line.
	EXPECT_NE(testing::internal::GetCapturedStderr().find("parse error\n"), std::string::npos);
}

TEST(formula_self_test, checks_that_pass_stay_quiet)
{
	testing::internal::CaptureStderr();
	EXPECT_NO_THROW(formula_checks::run([] { game_logic::formula f{zml::value("1 + 2")}; }));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The language's tests and benchmarks are chosen by these names on the command line.
TEST(formula_self_test, every_test_and_benchmark_is_registered_by_its_name)
{
	for (const char* name : {"formula", "zml_parser", "short_circuit", "dot_precedence", "formula_decimal",
	                         "map_to_maps_FAILS", "array_index", "formula_fn", "formula_in", "formula_slice",
	                         "tokenizer_test", "min_max_decimal", "modulo_operation", "flatten_function"}) {
		// An unregistered name counts 0; EXPECT lets the loop go on and report each missing name.
		EXPECT_EQ(test::test_registry().count(name), 1u) << name;
	}
	for (const char* name :
	     {"formula_if", "formula_add", "tokenizer_bench", "map_function", "construct_int_variant",
	      "formula integer", "formula where", "formula add", "formula arithmetic", "formula read_input",
	      "formula read_input_sub", "formula array", "formula array_str", "formula string",
	      "formula null_function", "formula if_function"}) {
		const auto found = test::benchmark_registry().find(name);
		// This has to stop the test: found is dereferenced below, which the end iterator does not
		// allow.
		GTEST_ASSERT_NE(found, test::benchmark_registry().end()) << name;
		// A few short runs, as the runner's warm-up does: they must neither
		// fail nor write anything.
		testing::internal::CaptureStderr();
		// With 0 iterations the benchmark's loop body never runs, so its setup has to cope with
		// that too.
		for (int iterations : {0, 1, 10}) {
			found->second(iterations);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
	}
}

TEST(formula_self_test, a_test_named_to_fail_runs_only_when_asked_for)
{
	const std::vector<std::string> names{"map_to_maps_FAILS"};
	// The preference outlives this test and the loop leaves it true, so the old value is kept for
	// the last line.
	const bool before = preferences::run_failing_tests();
	for (bool asked : {false, true}) {
		preferences::set_run_failing_tests(asked);
		testing::internal::CaptureStderr();
		// Both rounds return true, since a skipped test is no failure; only the PASSED line on
		// stderr shows whether it ran.
		EXPECT_TRUE(test::run_tests(&names));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(err.find("TEST map_to_maps_FAILS PASSED") != std::string::npos, asked) << err;
	}
	preferences::set_run_failing_tests(before);
}

} // namespace
