// The test, benchmark and utility registries, the check macros and the runners' exact output.
#include <gtest/gtest.h>

#include "core/geometry.hpp"
#include "core/unit_test.hpp"
#include "core/unit_test_internal.hpp"
#include "game/preferences.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Exercises the registries that the UNIT_TEST, UTILITY and BENCHMARK macros fill, the CHECK
// macros, and the runners that report on stderr. Tests written with plain TEST see the real
// registries, filled during static initialisation; those on registry_test swap in empty ones
// first, so a run sees just the entries the test registered. Output is checked by capturing stderr
// and comparing its text. Where a benchmark's passes and times must be exact, the runner is given
// a fake clock that the benchmark body moves forward.
std::vector<std::string> utility_probe_args;
std::vector<std::string> arg_benchmark_args;

} // namespace

UNIT_TEST(gtest_registered_probe)
{
	CHECK_EQ(1 + 1, 2);
}

UTILITY(gtest_probe_utility)
{
	utility_probe_args = args;
}

BENCHMARK_ARG(gtest_arg_benchmark, const std::string& arg)
{
	// Joins the iteration count and the argument, so one string such as 7:x shows both values that
	// the body received.
	arg_benchmark_args.push_back(std::to_string(benchmark_iterations) + ":" + arg);
}
// Registers a plain benchmark named "gtest_arg_benchmark easy_lookup", whose argument is fixed to
// x.
BENCHMARK_ARG_CALL(gtest_arg_benchmark, easy_lookup, "x");
// Registers the same body under its bare name in the command line registry, where the caller
// supplies the argument.
BENCHMARK_ARG_CALL_COMMAND_LINE(gtest_arg_benchmark);

namespace {

// Runs each test with empty registries of its own and puts the real ones back.
class registry_test : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The members start out empty, so one swap both clears the registry and keeps the real
		// entries in the fixture.
		tests_.swap(test::test_registry());
		benchmarks_.swap(test::benchmark_registry());
		arg_benchmarks_.swap(test::command_line_benchmark_registry());
		utilities_.swap(test::utility_registry());
		// The preference outlives a single test, so it is reset on both sides: a test that turns
		// it on cannot change what later ones run.
		preferences::set_run_failing_tests(false);
	}
	void TearDown() override
	{
		// The second swap restores the real entries; what the test registered ends up in the
		// members and goes away with the fixture.
		tests_.swap(test::test_registry());
		benchmarks_.swap(test::benchmark_registry());
		arg_benchmarks_.swap(test::command_line_benchmark_registry());
		utilities_.swap(test::utility_registry());
		preferences::set_run_failing_tests(false);
	}

	// Null names ask for every registered test, and result receives what run_tests returned. An
	// exception would skip the closing call and leave the capture open, so a test that expects one
	// captures stderr itself.
	static std::string run_capturing(const std::vector<std::string>* names, bool* result)
	{
		::testing::internal::CaptureStderr();
		*result = test::run_tests(names);
		return ::testing::internal::GetCapturedStderr();
	}

private:
	test::test_map tests_;
	test::benchmark_map benchmarks_;
	test::command_line_benchmark_map arg_benchmarks_;
	test::utility_map utilities_;
};

void passing_body() {}
// Fails through CHECK, so the runner gets a failure_exception and the printed line ends in "false:
// always fails".
void failing_body() { CHECK(false, "always fails"); }

} // namespace

TEST(unit_test_macros, definitions_register_at_static_initialisation)
{
	// count looks a name up without adding it, where operator[] would insert an empty entry into
	// the real registry.
	EXPECT_EQ(test::test_registry().count("gtest_registered_probe"), 1u);
	EXPECT_EQ(test::utility_registry().count("gtest_probe_utility"), 1u);
	EXPECT_EQ(test::benchmark_registry().count("gtest_arg_benchmark easy_lookup"), 1u);
	EXPECT_EQ(test::command_line_benchmark_registry().count("gtest_arg_benchmark"), 1u);
	// An argument body is not a plain benchmark of its own.
	EXPECT_EQ(test::benchmark_registry().count("gtest_arg_benchmark"), 0u);
	// The engine's own self-tests are there too.
	for (const char* name : {"rect", "rect_intersect", "rect_difference", "test_split_into_ints"}) {
		EXPECT_EQ(test::test_registry().count(name), 1u) << name;
	}
	EXPECT_EQ(test::benchmark_registry().count("benchmark_rect_str"), 1u);
}

TEST(unit_test_macros, argument_call_passes_its_fixed_value)
{
	// The vector belongs to the file and grows with each call of the benchmark body, so entries
	// from an earlier run must go first.
	arg_benchmark_args.clear();
	test::benchmark_registry()["gtest_arg_benchmark easy_lookup"](7);
	// The entry is called directly, so nothing splits y:z at its colon and the body records 3:y:z.
	test::command_line_benchmark_registry()["gtest_arg_benchmark"](3, "y:z");
	EXPECT_EQ(arg_benchmark_args, (std::vector<std::string>{"7:x", "3:y:z"}));
}

TEST(unit_test_checks, failed_comparisons_print_both_texts_and_values)
{
	// The arguments are position and size, but the text shows the two corners: 1 + 3 = 4 and 2 + 4
	// = 6 give rect(1, 2, 4, 6). The extra unit of height in r2 turns the last number into 7.
	const rect r(1, 2, 3, 4);
	const rect r2(1, 2, 3, 5);
	std::string expected;
	::testing::internal::CaptureStderr();
	bool thrown = false;
	try {
		// __LINE__ + 1 is the line of the CHECK_EQ, so the two statements must stay on adjacent
		// lines.
		expected = std::string(__FILE__) + ":" + std::to_string(__LINE__ + 1) + ": TEST CHECK FAILED: ";
		CHECK_EQ(r, r2);
	} catch (test::failure_exception&) {
		thrown = true;
	}
	const std::string out = ::testing::internal::GetCapturedStderr();
	EXPECT_TRUE(thrown);
	EXPECT_EQ(out, expected + "(r) == (r2): r: rect(1, 2, 4, 6); r2: rect(1, 2, 4, 7)\n");
}

TEST(unit_test_checks, each_form_fails_exactly_when_its_relation_is_false)
{
	struct row {
		const char* what;
		// A plain function pointer is enough, because the lambdas in the table capture nothing.
		void (*check)();
		bool fails;
		const char* text; // the part after "TEST CHECK FAILED: "
	};
	// The rows where <= and >= hold use equal operands, which tells them apart from strict
	// comparisons. A failure text gives the expression first, then each operand as written with
	// its value; for literals the two look alike, except for bools, where true prints as 1.
	static const row rows[] = {
	    {"eq holds", [] { CHECK_EQ(2, 2); }, false, ""},
	    {"eq fails", [] { CHECK_EQ(2, 3); }, true, "(2) == (3): 2: 2; 3: 3\n"},
	    {"ne holds", [] { CHECK_NE(2, 3); }, false, ""},
	    {"ne fails", [] { CHECK_NE(2, 2); }, true, "(2) != (2): 2: 2; 2: 2\n"},
	    {"le holds on equal", [] { CHECK_LE(3, 3); }, false, ""},
	    {"le fails", [] { CHECK_LE(4, 3); }, true, "(4) <= (3): 4: 4; 3: 3\n"},
	    {"ge holds on equal", [] { CHECK_GE(3, 3); }, false, ""},
	    {"ge fails", [] { CHECK_GE(2, 3); }, true, "(2) >= (3): 2: 2; 3: 3\n"},
	    {"bools print as digits", [] { CHECK_EQ(true, false); }, true, "(true) == (false): true: 1; false: 0\n"},
	    {"plain check holds", [] { CHECK(1 < 2, "never"); }, false, ""},
	    {"plain check joins its message", [] { CHECK(2 < 1, "value " << 5 << " bad"); }, true,
	     "2 < 1: value 5 bad\n"},
	};
	for (const row& r : rows) {
		::testing::internal::CaptureStderr();
		bool thrown = false;
		try {
			r.check();
		} catch (test::failure_exception&) {
			thrown = true;
		}
		const std::string out = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(thrown, r.fails) << r.what;
		if (r.fails) {
			// The text before the marker holds the line number, which differs from row to row, so
			// only the file name and the part after the marker are compared.
			const std::string marker = ": TEST CHECK FAILED: ";
			const std::string::size_type at = out.find(marker);
			GTEST_ASSERT_NE(at, std::string::npos) << r.what << ": " << out;
			// Takes everything up to the first colon as the file name, which works as long as
			// __FILE__ has no colon in it.
			EXPECT_EQ(out.substr(0, out.find(':')), __FILE__) << r.what;
			EXPECT_EQ(out.substr(at + marker.size()), r.text) << r.what;
		} else {
			EXPECT_EQ(out, "") << r.what;
		}
	}
}

TEST(unit_test_checks, values_are_evaluated_again_after_a_failure)
{
	int calls = 0;
	const auto next = [&calls] { return ++calls; };
	::testing::internal::CaptureStderr();
	// The comparison calls next() and gets 1, which is not 0; building the message calls it again
	// and gets 2. The report therefore shows 2, a value that was never compared, so a checked
	// expression should not have side effects.
	EXPECT_THROW(CHECK_EQ(next(), 0), test::failure_exception);
	const std::string out = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(calls, 2);
	EXPECT_NE(out.find("next(): 2; 0: 0\n"), std::string::npos) << out;
}

TEST_F(registry_test, empty_run_passes_with_zero)
{
	bool result = false;
	// Null selects the whole registry, which is empty here, and an empty list selects nothing:
	// both count as a pass.
	EXPECT_EQ(run_capturing(nullptr, &result), "ALL 0 TESTS PASSED\n");
	EXPECT_TRUE(result);
	const std::vector<std::string> none;
	EXPECT_EQ(run_capturing(&none, &result), "ALL 0 TESTS PASSED\n");
	EXPECT_TRUE(result);
}

TEST_F(registry_test, a_failing_test_is_reported_in_name_order_and_the_run_goes_on)
{
	// Registered out of order on purpose: the run follows the names, so the failure falls between
	// two passes and shows that the run continues after it.
	test::register_test("b_fails", failing_body);
	test::register_test("a_passes", passing_body);
	test::register_test("c_passes", passing_body);
	bool result = true;
	const std::string out = run_capturing(nullptr, &result);
	EXPECT_FALSE(result);
	const std::string::size_type check_line = out.find(": TEST CHECK FAILED: false: always fails\n");
	GTEST_ASSERT_NE(check_line, std::string::npos) << out;
	// The check line starts with a file and line number, so the output is cut around it. rfind
	// gives the newline that ends the line before; if there were none, npos + 1 wraps to 0 and the
	// piece is empty.
	const std::string before = out.substr(0, out.rfind('\n', check_line) + 1);
	EXPECT_EQ(before, "TEST a_passes PASSED\n");
	const std::string after = out.substr(out.find('\n', check_line) + 1);
	EXPECT_EQ(after, "TEST b_fails FAILED!!\nTEST c_passes PASSED\n2 TESTS PASSED, 1 TESTS FAILED\n");
}

TEST_F(registry_test, byte_order_runs_upper_case_first)
{
	test::register_test("b", passing_body);
	test::register_test("B", passing_body);
	test::register_test("a b", passing_body);
	test::register_test("a_b", passing_body);
	bool result = false;
	// Names compare byte by byte: B (0x42) comes before a (0x61), and the space in "a b" (0x20)
	// before the underscore in "a_b" (0x5f).
	EXPECT_EQ(run_capturing(nullptr, &result),
	          "TEST B PASSED\nTEST a b PASSED\nTEST a_b PASSED\nTEST b PASSED\nALL 4 TESTS PASSED\n");
	EXPECT_TRUE(result);
}

TEST_F(registry_test, names_ending_in_fails_run_only_when_asked)
{
	test::register_test("FAILS", failing_body);
	test::register_test("map_FAILS", failing_body);
	bool result = true;
	// "FAILS" alone is not a suffix after a name: it always runs.
	std::string out = run_capturing(nullptr, &result);
	// The skipped test counts neither as passed nor as failed, so the totals below add up to 1.
	EXPECT_EQ(out.find("map_FAILS"), std::string::npos) << out;
	EXPECT_NE(out.find("TEST FAILS FAILED!!\n"), std::string::npos) << out;
	EXPECT_NE(out.find("0 TESTS PASSED, 1 TESTS FAILED\n"), std::string::npos) << out;

	// With the preference on, the same registry gives two failures, since both bodies fail.
	preferences::set_run_failing_tests(true);
	out = run_capturing(nullptr, &result);
	EXPECT_NE(out.find("TEST map_FAILS FAILED!!\n"), std::string::npos) << out;
	EXPECT_NE(out.find("0 TESTS PASSED, 2 TESTS FAILED\n"), std::string::npos) << out;
	EXPECT_FALSE(result);
}

TEST_F(registry_test, explicit_list_keeps_its_order_and_duplicates)
{
	test::register_test("one", passing_body);
	test::register_test("two", passing_body);
	// The list is followed as written: "two" runs twice and counts twice, giving 3 passes from 2
	// registered tests.
	const std::vector<std::string> names{"two", "one", "two"};
	bool result = false;
	EXPECT_EQ(run_capturing(&names, &result),
	          "TEST two PASSED\nTEST one PASSED\nTEST two PASSED\nALL 3 TESTS PASSED\n");
	EXPECT_TRUE(result);
}

TEST_F(registry_test, an_unregistered_name_in_a_list_is_a_failure)
{
	const std::vector<std::string> names{"missing"};
	bool result = true;
	// No body runs, yet the name counts as one failure, so a mistyped test name cannot pass
	// unnoticed.
	EXPECT_EQ(run_capturing(&names, &result), "TEST missing NOT FOUND\n0 TESTS PASSED, 1 TESTS FAILED\n");
	EXPECT_FALSE(result);
}

TEST_F(registry_test, second_registration_replaces_the_first)
{
	test::register_test("twice", failing_body);
	// The failing body is gone after this: the run counts one test, and it passes.
	EXPECT_EQ(test::register_test("twice", passing_body), 0);
	bool result = false;
	EXPECT_EQ(run_capturing(nullptr, &result), "TEST twice PASSED\nALL 1 TESTS PASSED\n");
	EXPECT_TRUE(result);
}

TEST_F(registry_test, other_exceptions_leave_the_run)
{
	test::register_test("throws", [] { throw std::runtime_error("not a check"); });
	::testing::internal::CaptureStderr();
	// Only a failed check counts as a test failure. Another exception passes through run_tests to
	// the caller, with no line for the test and no totals.
	EXPECT_THROW(test::run_tests(), std::runtime_error);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(registry_test, utility_gets_the_argument_list)
{
	std::vector<std::string> seen;
	test::register_utility("u", [&seen](const std::vector<std::string>& args) { seen = args; });
	test::run_utility("u", {"a", "--b", "c d"});
	EXPECT_EQ(seen, (std::vector<std::string>{"a", "--b", "c d"}));
}

TEST_F(registry_test, unknown_utility_lists_the_known_ones_and_exits_with_failure)
{
	test::register_utility("zeta", [](const std::vector<std::string>&) {});
	test::register_utility("alpha", [](const std::vector<std::string>&) {});
	// run_utility ends the process here, so it runs in a child process. The known names come out
	// sorted although zeta was registered first, and the brackets are escaped because the text is
	// a regular expression.
	EXPECT_EXIT(test::run_utility("nope", {}), ::testing::ExitedWithCode(1),
	            "^unknown utility 'nope' \\(the utilities are: alpha, zeta\\)\n$");
	// The error text is returned without the closing newline that run_utility prints after it.
	EXPECT_EQ(test::utility_call_error("", {}), "unknown utility '' (the utilities are: alpha, zeta)");
}

TEST_F(registry_test, a_utility_is_told_of_the_arguments_it_does_not_take)
{
	// Registered without limits, a utility accepts any number of arguments.
	test::register_utility("any", [](const std::vector<std::string>&) {});
	test::register_utility(
	    "bare", [](const std::vector<std::string>&) {}, test::no_arguments);
	// The two numbers are the fewest and the most arguments accepted, and the text is what the
	// usage line shows after the name. A maximum of -1 means no upper limit, as for "show" below.
	test::register_utility(
	    "edit", [](const std::vector<std::string>&) {}, test::utility_arguments{1, 1, "LEVEL"});
	test::register_utility(
	    "show", [](const std::vector<std::string>&) {}, test::utility_arguments{1, -1, "ID..."});
	test::register_utility(
	    "maybe", [](const std::vector<std::string>&) {}, test::utility_arguments{0, 1, "[OBJECT]"});
	const struct {
		const char* name;
		std::vector<std::string> args;
		const char* error;
	} cases[] = {
	    {"any", {}, ""},
	    {"any", {"a", "b"}, ""},
	    {"bare", {}, ""},
	    {"bare", {"--compiled"}, "bare takes no arguments, not '--compiled'\nusage: --utility=bare"},
	    {"bare", {"x", "y z"}, "bare takes no arguments, not 'x' 'y z'\nusage: --utility=bare"},
	    {"edit", {}, "edit needs an argument\nusage: --utility=edit LEVEL"},
	    {"edit", {"a.cfg"}, ""},
	    {"edit",
	     {"a.cfg", "b.cfg"},
	     "edit takes at most 1 argument, not 'b.cfg'\nusage: --utility=edit LEVEL"},
	    {"show", {}, "show needs an argument\nusage: --utility=show ID..."},
	    {"show", {"a", "b", "c"}, ""},
	    {"maybe", {}, ""},
	    {"maybe",
	     {"bob", "extra"},
	     "maybe takes at most 1 argument, not 'extra'\nusage: --utility=maybe [OBJECT]"},
	};
	for (const auto& c : cases) {
		// An empty text means that the call is accepted. For too many arguments the message quotes
		// just the surplus: edit with a.cfg and b.cfg names only b.cfg.
		EXPECT_EQ(test::utility_call_error(c.name, c.args), c.error) << c.name;
	}
	bool ran = false;
	test::register_utility(
	    "ran", [&ran](const std::vector<std::string>&) { ran = true; }, test::no_arguments);
	// The child process has its own copy of ran, so the flag here can only be set by the accepted
	// call that follows.
	EXPECT_EXIT(test::run_utility("ran", {"x"}), ::testing::ExitedWithCode(1),
	            "^ran takes no arguments, not 'x'\nusage: --utility=ran\n$");
	test::run_utility("ran", {});
	EXPECT_TRUE(ran);
}

TEST_F(registry_test, a_utility_that_ignores_extra_words_runs_without_them_and_tells_them)
{
	std::vector<std::string> seen;
	const auto record = [&seen](const std::vector<std::string>& args) { seen = args; };
	test::register_utility("compile", record, test::ignored_arguments);
	// The last field makes surplus words ignored instead of refused: with a maximum of 1, goblin
	// extra runs with goblin alone.
	test::register_utility("edit", record, test::utility_arguments{0, 1, "[OBJECT]", true});
	test::register_utility("strict", record, test::no_arguments);
	const struct {
		const char* name;
		std::vector<std::string> args;
		std::vector<std::string> runs_with;
		const char* told;
	} cases[] = {
	    {"compile", {}, {}, ""},
	    {"compile", {"extra"}, {}, "compile takes no arguments: 'extra' ignored"},
	    {"compile", {"x", "y z"}, {}, "compile takes no arguments: 'x' 'y z' ignored"},
	    {"edit", {}, {}, ""},
	    {"edit", {"goblin"}, {"goblin"}, ""},
	    {"edit", {"goblin", "extra"}, {"goblin"}, "edit takes at most 1 argument: 'extra' ignored"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(test::utility_call_error(c.name, c.args), "") << c.name;
		EXPECT_EQ(test::utility_ignored_words(c.name, c.args), c.told) << c.name;
		// The marker tells a utility that never ran from one that ran with an empty list.
		seen = {"not run"};
		test::run_utility(c.name, c.args);
		EXPECT_EQ(seen, c.runs_with) << c.name;
	}
	// A utility that takes no words is still told of them, and has nothing ignored.
	EXPECT_EQ(test::utility_ignored_words("strict", {"x"}), "");
	// "strict" refuses the word, so the call has an error and nothing to ignore; for a given call
	// the two functions never both speak.
	EXPECT_NE(test::utility_call_error("strict", {"x"}), "");
	// An unknown name has no ignored words either; it is reported through utility_call_error.
	EXPECT_EQ(test::utility_ignored_words("no_such_utility", {"x"}), "");
}

namespace {

// A fake millisecond clock: the benchmark body moves it forward.
std::uint32_t fake_now = 0;
// The clock is not reset between tests, so expected times rest on differences between two
// readings.
std::uint32_t fake_ticks() { return fake_now; }

} // namespace

TEST(benchmark_runner, report_units_scale_by_thousands_above_ten_thousand)
{
	struct row {
		std::int64_t ns;
		const char* text;
	};
	// While the number is above 10000 it is divided by 1000, dropping the remainder, and moves up
	// a unit. So 10000 stays in ns and 10001 becomes 10us; 10001000000 passes through 10001000us
	// and 10001ms to 10s. Seconds are the last unit, so 10000000s stays as it is.
	static const row rows[] = {
	    {0, "0ns"},           {10000, "10000ns"},         {10001, "10us"},
	    {5230000, "5230us"},  {5230000000LL, "5230ms"},   {10000000000LL, "10000ms"},
	    {10001000000LL, "10s"}, {10000000000000000LL, "10000000s"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(test::internal::format_nanoseconds(r.ns), r.text) << r.ns;
	}
}

TEST(benchmark_runner, report_line_of_a_slow_last_pass)
{
	// The last argument is the elapsed time in milliseconds: 5230 ms over 1000000 iterations is
	// 5230 ns for each one.
	EXPECT_EQ(test::internal::benchmark_report("b", 1000000, 5230),
	          "BENCH b: 1000000 iterations, 5230ns/iteration; total, 5230ms\n");
	EXPECT_EQ(test::internal::benchmark_report("b", 10, 0), "BENCH b: 10 iterations, 0ns/iteration; total, 0ns\n");
}

TEST(benchmark_runner, stops_at_the_first_pass_of_five_seconds)
{
	std::vector<int> counts;
	const auto body = [&counts](int n) {
		counts.push_back(n);
		// The body writes to the captured stream too, so the output shows the order: the call with
		// 1 comes before the RUNNING line, and the report after the last pass.
		std::cerr << "[body " << n << "]";
		// 4999 ms is not enough; 5230 ms at a million iterations is.
		fake_now += n == 100000 ? 4999 : n == 1000000 ? 5230 : 3;
	};
	::testing::internal::CaptureStderr();
	test::internal::run_benchmark_with_ticks("slow", body, fake_ticks);
	const std::string out = ::testing::internal::GetCapturedStderr();
	// The pass of 100000 takes 4999 ms and so leads to one more; at 1000000 the 5230 ms reach the
	// limit and the run stops.
	EXPECT_EQ(counts, (std::vector<int>{1, 10, 100, 1000, 10000, 100000, 1000000}));
	EXPECT_EQ(out, "[body 1]RUNNING BENCHMARK slow...\n[body 10][body 100][body 1000][body 10000][body 100000]"
	               "[body 1000000]BENCH slow: 1000000 iterations, 5230ns/iteration; total, 5230ms\n");
}

TEST(benchmark_runner, a_fast_body_never_gets_a_count_beyond_int)
{
	std::vector<std::int64_t> counts;
	// The body leaves the fake clock alone, so the elapsed time stays 0 and only the bound on the
	// count can end the run. The next count after 1000000000 would be 10000000000, which does not
	// fit an int.
	const auto body = [&counts](int n) { counts.push_back(n); };
	::testing::internal::CaptureStderr();
	test::internal::run_benchmark_with_ticks("fast", body, fake_ticks);
	const std::string out = ::testing::internal::GetCapturedStderr();
	const std::vector<std::int64_t> expected{1,      10,      100,      1000,      10000,
	                                         100000, 1000000, 10000000, 100000000, 1000000000};
	EXPECT_EQ(counts, expected);
	EXPECT_EQ(out, "RUNNING BENCHMARK fast...\nBENCH fast: 1000000000 iterations, 0ns/iteration; total, 0ns\n");
}

TEST(benchmark_runner, a_cap_ends_the_run_at_the_last_pass_within_it)
{
	// Counts grow tenfold, so a cap of 999 stops after 100, because the next pass would be 1000. A
	// cap that is itself a power of ten is still run.
	const struct {
		std::int64_t cap;
		std::vector<std::int64_t> counts;
		const char* report;
	} cases[] = {
	    {1000, {1, 10, 100, 1000}, "BENCH capped: 1000 iterations, 0ns/iteration; total, 0ns\n"},
	    {999, {1, 10, 100}, "BENCH capped: 100 iterations, 0ns/iteration; total, 0ns\n"},
	    // The first timed pass always runs.
	    {1, {1, 10}, "BENCH capped: 10 iterations, 0ns/iteration; total, 0ns\n"},
	};
	for (const auto& c : cases) {
		std::vector<std::int64_t> counts;
		const auto body = [&counts](int n) { counts.push_back(n); };
		::testing::internal::CaptureStderr();
		test::internal::run_benchmark_with_ticks("capped", body, fake_ticks, c.cap);
		const std::string out = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(counts, c.counts) << c.cap;
		EXPECT_EQ(out, std::string("RUNNING BENCHMARK capped...\n") + c.report) << c.cap;
	}
}

TEST(benchmark_runner, the_cap_is_a_whole_number_of_iterations_or_none)
{
	// The whole text must be a number from 1 to 2147483647. Anything else, such as 10k or a number
	// one too large, gives the default and is not cut down to something usable.
	const struct {
		const char* text;
		std::int64_t cap;
	} cases[] = {
	    {nullptr, test::internal::max_benchmark_iterations},
	    {"", test::internal::max_benchmark_iterations},
	    {"1000", 1000},
	    {"1", 1},
	    {"2147483647", 2147483647},
	    {"2147483648", test::internal::max_benchmark_iterations},
	    {"0", test::internal::max_benchmark_iterations},
	    {"-5", test::internal::max_benchmark_iterations},
	    {"10k", test::internal::max_benchmark_iterations},
	    {"many", test::internal::max_benchmark_iterations},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(test::internal::benchmark_iteration_cap(c.text), c.cap) << (c.text ? c.text : "(none)");
	}
}

TEST_F(registry_test, the_environment_caps_every_benchmark_run_by_name)
{
	std::vector<int> counts;
	test::register_benchmark("counted", [&counts](int n) { counts.push_back(n); });
	const std::vector<std::string> names{"counted"};
	::setenv(test::benchmark_iterations_variable, "100", 1);
	::testing::internal::CaptureStderr();
	// The variable is read during this call and belongs to the whole process, so it is unset
	// straight afterwards; left in place it would cap the benchmarks of later tests.
	const bool found = test::run_benchmarks(&names);
	::testing::internal::GetCapturedStderr();
	::unsetenv(test::benchmark_iterations_variable);
	EXPECT_TRUE(found);
	// The warm-up call, then passes of 10 and 100: none of a thousand.
	EXPECT_EQ(counts, (std::vector<int>{1, 10, 100}));
}

TEST_F(registry_test, benchmark_list_entries_with_a_colon_pass_the_rest_as_argument)
{
	std::vector<std::string> args;
	test::register_command_line_benchmark("arg_bench",
	                                      [&args](int, const std::string& arg) { args.push_back(arg); });
	int plain_calls = 0;
	test::register_benchmark("plain", [&plain_calls](int) { ++plain_calls; });
	// The entry is split at its first colon: the name is arg_bench and the argument a:b, with its
	// own colon kept.
	const std::vector<std::string> names{"arg_bench:a:b", "missing", "plain"};
	::testing::internal::CaptureStderr();
	// An unknown name is reported and fails the run; the names after it still run.
	EXPECT_FALSE(test::run_benchmarks(&names));
	const std::string out = ::testing::internal::GetCapturedStderr();
	// Without this the loop below would pass with nothing to look at if the benchmark had never
	// run.
	GTEST_ASSERT_FALSE(args.empty());
	for (const std::string& arg : args) {
		EXPECT_EQ(arg, "a:b");
	}
	// At least the warm-up call and one timed pass.
	EXPECT_GT(plain_calls, 1);
	EXPECT_NE(out.find("RUNNING BENCHMARK arg_bench...\n"), std::string::npos) << out;
	EXPECT_NE(out.find("BENCH arg_bench: "), std::string::npos) << out;
	EXPECT_NE(out.find("BENCH plain: "), std::string::npos) << out;
	EXPECT_NE(out.find("BENCHMARK missing NOT FOUND\n"), std::string::npos) << out;

	// So does an argument benchmark nobody registered.
	const std::vector<std::string> unknown_with_argument{"plain", "nope:x"};
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(test::run_benchmarks(&unknown_with_argument));
	EXPECT_NE(::testing::internal::GetCapturedStderr().find("BENCHMARK nope NOT FOUND\n"), std::string::npos);
}

// A name that is registered, asked for with an argument it does not take or without one it needs, is
// told as that; a name in neither registry is told with every name there is. Nothing runs.
TEST_F(registry_test, a_benchmark_asked_for_wrongly_is_told_how_to_ask)
{
	int calls = 0;
	test::register_benchmark("plain", [&calls](int) { ++calls; });
	test::register_benchmark("formula add", [&calls](int) { ++calls; });
	test::register_command_line_benchmark("with_arg", [&calls](int, const std::string&) { ++calls; });
	// An entry with a colon is looked up as an argument benchmark, one without as a plain one, and
	// the advice depends on whether the other registry knows the name.
	struct {
		const char* entry;
		const char* told;
	} const cases[] = {
	    {"plain:5", "BENCHMARK plain TAKES NO ARGUMENT: --benchmarks=plain\n"},
	    {"with_arg", "BENCHMARK with_arg NEEDS AN ARGUMENT: --benchmarks=with_arg:ARGUMENT\n"},
	    {"nope", "BENCHMARK nope NOT FOUND\nthe benchmarks are: formula add, plain\n"
	             "and, each given an argument as NAME:ARGUMENT: with_arg\n"},
	    {"nope:1", "BENCHMARK nope NOT FOUND\nthe benchmarks are: formula add, plain\n"
	               "and, each given an argument as NAME:ARGUMENT: with_arg\n"},
	};
	for (const auto& c : cases) {
		const std::vector<std::string> names{c.entry};
		::testing::internal::CaptureStderr();
		EXPECT_FALSE(test::run_benchmarks(&names)) << c.entry;
		EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told) << c.entry;
	}
	// Not even a warm-up call was made.
	EXPECT_EQ(calls, 0);
}

TEST_F(registry_test, all_benchmarks_means_the_plain_ones_only)
{
	int arg_calls = 0;
	test::register_command_line_benchmark("arg_bench", [&arg_calls](int, const std::string&) { ++arg_calls; });
	std::vector<std::string> ran;
	test::register_benchmark("b2", [&ran](int n) {
		// Only the warm-up call has a count of 1, so each name is noted once however many passes
		// follow.
		if (n == 1) {
			ran.push_back("b2");
		}
	});
	test::register_benchmark("b1", [&ran](int n) {
		if (n == 1) {
			ran.push_back("b1");
		}
	});
	::testing::internal::CaptureStderr();
	EXPECT_TRUE(test::run_benchmarks());
	::testing::internal::GetCapturedStderr();
	// The order is that of the names, not of registration, where b2 came first.
	EXPECT_EQ(ran, (std::vector<std::string>{"b1", "b2"}));
	EXPECT_EQ(arg_calls, 0);
}
