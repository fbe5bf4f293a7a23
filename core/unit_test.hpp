// Built-in unit tests, benchmarks and developer utilities: registries filled at
// static initialisation, the check macros used inside test bodies, and the runners.
#pragma once

#include <boost/function.hpp>

#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// Thrown (by value, default-constructed) by every failed check.
struct failure_exception {
};

typedef boost::function<void()> unit_test;
typedef boost::function<void(int)> benchmark_test;
typedef boost::function<void(int, const std::string&)> command_line_benchmark_test;
typedef boost::function<void(const std::vector<std::string>&)> utility_test;

typedef std::map<std::string, unit_test> test_map;
typedef std::map<std::string, benchmark_test> benchmark_map;
typedef std::map<std::string, command_line_benchmark_test> command_line_benchmark_map;
typedef std::map<std::string, utility_test> utility_map;

// Each registry is built on its accessor's first call, so registering from any
// source's static initialiser is safe whatever the initialisation order.
test_map& test_registry();
benchmark_map& benchmark_registry();
command_line_benchmark_map& command_line_benchmark_registry();
utility_map& utility_registry();

// The arguments a utility takes: at least least, at most most (-1: any number), and the words of its
// usage line after "--utility=NAME" ("LEVEL", "ID..."). With ignore_extra, words past the most are
// told on the standard error stream and left out, and the utility runs: scripts pass such words.
struct utility_arguments {
	int least = 0;
	int most = -1;
	std::string usage;
	bool ignore_extra = false;
};
// A utility that takes no arguments.
const utility_arguments no_arguments = {0, 0, ""};
// A utility that takes none and runs whatever it is given.
const utility_arguments ignored_arguments = {0, 0, "", true};

// Store a copy of the body under the name, replacing any earlier one; return 0.
int register_test(const std::string& name, const unit_test& fn);
int register_benchmark(const std::string& name, const benchmark_test& fn);
int register_command_line_benchmark(const std::string& name, const command_line_benchmark_test& fn);
int register_utility(const std::string& name, const utility_test& fn,
                     const utility_arguments& arguments = utility_arguments());
// The same for a utility that only reads and writes files: the program runs it without opening a
// window, so it runs where there is no display.
int register_windowless_utility(const std::string& name, const utility_test& fn,
                                const utility_arguments& arguments = utility_arguments());
bool utility_runs_without_window(const std::string& name);
// What is wrong with a utility's name or its arguments, told as the user gives them ("unknown utility
// ...", "usage: ..."), or empty when it can run. The program asks before it opens a window.
std::string utility_call_error(const std::string& name, const std::vector<std::string>& args);
// Marks the utility as one that does not run on compiled data (--compiled), with why, said after its
// name: one that writes the loose files the compilers read, where a compile would overwrite its work.
// Returns 0, for a static registration.
int refuse_utility_on_compiled_data(const std::string& name, const std::string& why);
// What stops the utility on compiled data, told as "NAME " and the reason it was marked with, or empty
// when it runs there. The program asks before it opens a window, when started with --compiled.
std::string utility_compiled_data_error(const std::string& name);
// The words a utility that ignores extra words is given past what it takes, told as "NAME takes no
// arguments: 'x' ignored", or empty when there are none.
std::string utility_ignored_words(const std::string& name, const std::vector<std::string>& args);

// Runs the named tests (all, in name order, when null); true when none failed.
bool run_tests(const std::vector<std::string>* tests = nullptr);
// Runs the named benchmarks ("name" or "name:argument"); all plain ones when
// null. An unknown name is reported and the rest still run; the result is
// false when any name was unknown.
bool run_benchmarks(const std::vector<std::string>* benchmarks = nullptr);
// Times one benchmark body and prints its "BENCH" line.
void run_benchmark(const std::string& name, const benchmark_test& fn);
// False, after reporting it, when no argument benchmark has the name.
bool run_command_line_benchmark(const std::string& benchmark_name, const std::string& arg);

// The environment variable that caps the iteration count of every timed pass.
// The test suite sets it so that each benchmark only shows it still runs;
// without it a benchmark runs until a pass takes five seconds.
extern const char* const benchmark_iterations_variable;
// Runs a utility; an unknown name or arguments it does not take end the program with a failure status,
// after utility_call_error's report.
void run_utility(const std::string& utility_name, const std::vector<std::string>& arg);

// Writes a failed check's line to standard error and throws failure_exception.
[[noreturn]] void report_failed_check(const std::string& line);

} // namespace test

// Failure lines: "file:line: TEST CHECK FAILED: (a) == (b): a: 1; b: 2".
// The values are evaluated a second time when the check has failed.
#define QUILLBY_CHECK_CMP_(a, b, op)                                                                           \
	do {                                                                                                       \
		if (!((a)op(b))) {                                                                                     \
			std::ostringstream check_stream_;                                                                  \
			check_stream_ << __FILE__ << ":" << __LINE__ << ": TEST CHECK FAILED: (" #a ") " #op " (" #b "): " #a \
			                 ": " << (a) << "; " #b ": " << (b) << "\n";                                       \
			test::report_failed_check(check_stream_.str());                                                    \
		}                                                                                                      \
	} while (0)

#define CHECK_EQ(a, b) QUILLBY_CHECK_CMP_(a, b, ==)
#define CHECK_NE(a, b) QUILLBY_CHECK_CMP_(a, b, !=)
#define CHECK_LE(a, b) QUILLBY_CHECK_CMP_(a, b, <=)
#define CHECK_GE(a, b) QUILLBY_CHECK_CMP_(a, b, >=)
#define CHECK_LT(a, b) QUILLBY_CHECK_CMP_(a, b, <)
#define CHECK_GT(a, b) QUILLBY_CHECK_CMP_(a, b, >)

// The message may be a chain of values: CHECK(ok, "got " << n).
#define CHECK(cond, message)                                                                                   \
	do {                                                                                                       \
		if (!(cond)) {                                                                                         \
			std::ostringstream check_stream_;                                                                  \
			check_stream_ << __FILE__ << ":" << __LINE__ << ": TEST CHECK FAILED: " #cond ": " << message       \
			              << "\n";                                                                             \
			test::report_failed_check(check_stream_.str());                                                    \
		}                                                                                                      \
	} while (0)

// UNIT_TEST(name) { ...body... }
#define UNIT_TEST(name)                                                                                        \
	static void quillby_test_##name();                                                                         \
	[[maybe_unused]] static int quillby_test_registration_##name = test::register_test(#name, quillby_test_##name);             \
	static void quillby_test_##name()

// BENCHMARK(name) { ...loop benchmark_iterations times... }
#define BENCHMARK(name)                                                                                        \
	static void quillby_benchmark_##name(int benchmark_iterations);                                            \
	[[maybe_unused]] static int quillby_benchmark_registration_##name =                                                         \
	    test::register_benchmark(#name, quillby_benchmark_##name);                                             \
	static void quillby_benchmark_##name(int benchmark_iterations)

// BENCHMARK_ARG(name, const std::string& arg) { ... }: a body taking an
// iteration count (benchmark_iterations) and one argument; registers nothing.
#define BENCHMARK_ARG(name, arg) static void quillby_benchmark_##name(int benchmark_iterations, arg)

// Registers "name label" as a plain benchmark running name's body with value.
#define BENCHMARK_ARG_CALL(name, label, value)                                                                 \
	[[maybe_unused]] static int quillby_benchmark_registration_##name##_##label = test::register_benchmark(                    \
	    #name " " #label, [](int iterations) { quillby_benchmark_##name(iterations, value); })

// Registers name's two-argument body as an argument benchmark ("--benchmarks=name:arg").
#define BENCHMARK_ARG_CALL_COMMAND_LINE(name)                                                                  \
	[[maybe_unused]] static int quillby_benchmark_command_line_registration_##name =                                            \
	    test::register_command_line_benchmark(#name, quillby_benchmark_##name)

// UTILITY(name) { ...uses args, the rest of the command line... }
#define UTILITY(name)                                                                                          \
	static void quillby_utility_##name(const std::vector<std::string>& args);                                  \
	[[maybe_unused]] static int quillby_utility_registration_##name = test::register_utility(#name, quillby_utility_##name);    \
	static void quillby_utility_##name(const std::vector<std::string>& args)

// The same with the arguments it takes (test::utility_arguments), which the program checks first.
#define UTILITY_TAKING(name, arguments)                                                                        \
	static void quillby_utility_##name(const std::vector<std::string>& args);                                  \
	[[maybe_unused]] static int quillby_utility_registration_##name =                                          \
	    test::register_utility(#name, quillby_utility_##name, arguments);                                      \
	static void quillby_utility_##name(const std::vector<std::string>& args)

// A utility that needs no window (see register_windowless_utility), with the arguments it takes.
#define WINDOWLESS_UTILITY(name, arguments)                                                                    \
	static void quillby_utility_##name(const std::vector<std::string>& args);                                  \
	[[maybe_unused]] static int quillby_utility_registration_##name =                                          \
	    test::register_windowless_utility(#name, quillby_utility_##name, arguments);                           \
	static void quillby_utility_##name(const std::vector<std::string>& args)
