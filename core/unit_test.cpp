// The registries of tests, benchmarks and utilities, and the runners that use them.
#include "core/unit_test.hpp"
#include "core/unit_test_internal.hpp"

#include "game/preferences.hpp"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

namespace test {

test_map& test_registry()
{
	// A std::map keeps the names sorted, so run_tests goes by name order when it is given no list,
	// whatever order the sources registered in.
	static test_map registry;
	return registry;
}

benchmark_map& benchmark_registry()
{
	static benchmark_map registry;
	return registry;
}

command_line_benchmark_map& command_line_benchmark_registry()
{
	static command_line_benchmark_map registry;
	return registry;
}

utility_map& utility_registry()
{
	static utility_map registry;
	return registry;
}

int register_test(const std::string& name, const unit_test& fn)
{
	test_registry()[name] = fn;
	return 0;
}

int register_benchmark(const std::string& name, const benchmark_test& fn)
{
	benchmark_registry()[name] = fn;
	return 0;
}

int register_command_line_benchmark(const std::string& name, const command_line_benchmark_test& fn)
{
	command_line_benchmark_registry()[name] = fn;
	return 0;
}

namespace
{

std::map<std::string, utility_arguments>& utility_argument_registry()
{
	// The map is allocated once and never deleted, so no static destructor ends it while something
	// still looks up a utility's arguments.
	static std::map<std::string, utility_arguments>* const arguments =
	    new std::map<std::string, utility_arguments>;
	return *arguments;
}

// Quotes the words from index from on: {"a", "b", "c"} with from 1 gives 'b' 'c'. A from at or
// past the end gives an empty text.
std::string quoted_words(const std::vector<std::string>& words, std::size_t from)
{
	std::string text;
	for (std::size_t i = from; i < words.size(); ++i) {
		text += (i == from ? "'" : " '") + words[i] + "'";
	}
	return text;
}

// " takes no arguments", " takes at most 2 arguments".
std::string what_it_takes(const utility_arguments& takes)
{
	// A negative most means any number and has no wording here, so both callers rule it out before
	// they ask.
	if (takes.most == 0) {
		return " takes no arguments";
	}
	return " takes at most " + std::to_string(takes.most) + (takes.most == 1 ? " argument" : " arguments");
}

} // namespace

int register_utility(const std::string& name, const utility_test& fn, const utility_arguments& arguments)
{
	// The body and its limits sit in two maps under one name. Registering a name again replaces
	// both, so that a new body is not checked against old limits.
	utility_registry()[name] = fn;
	utility_argument_registry()[name] = arguments;
	return 0;
}

std::string utility_ignored_words(const std::string& name, const std::vector<std::string>& args)
{
	const auto found = utility_argument_registry().find(name);
	// The order matters: the end test comes before found is read, and a negative most must be
	// turned away before it is cast to std::size_t below. With most 1 and the words 3, x and y,
	// the result ends in "takes at most 1 argument: 'x' 'y' ignored".
	if (found == utility_argument_registry().end() || !found->second.ignore_extra || found->second.most < 0 ||
	    int(args.size()) <= found->second.most) {
		return std::string();
	}
	const std::string words = quoted_words(args, std::size_t(found->second.most));
	return name + what_it_takes(found->second) + ": " + words + " ignored";
}

namespace
{
// Filled at static initialisation, like the utilities themselves: never destroyed.
std::map<std::string, std::string>& compiled_data_refusals()
{
	static std::map<std::string, std::string>* const refusals = new std::map<std::string, std::string>;
	return *refusals;
}
} // namespace

namespace
{
// Every name of a registry, in its order, separated by commas: told with a name that is not there.
template <typename Registry> std::string registered_names(const Registry& registry)
{
	std::string names;
	for (const auto& entry : registry) {
		names += (names.empty() ? "" : ", ") + entry.first;
	}
	return names;
}
} // namespace

int refuse_utility_on_compiled_data(const std::string& name, const std::string& why)
{
	// The name is not looked up among the utilities, so the mark may be made before or after the
	// utility itself registers; static initialisers in different sources have no fixed order.
	compiled_data_refusals()[name] = why;
	return 0;
}

std::string utility_compiled_data_error(const std::string& name)
{
	const auto found = compiled_data_refusals().find(name);
	return found == compiled_data_refusals().end() ? std::string() : name + " " + found->second;
}

std::string utility_call_error(const std::string& name, const std::vector<std::string>& args)
{
	const auto found = utility_registry().find(name);
	// A name registered with an empty body counts as unknown, because calling an empty
	// boost::function throws.
	if (found == utility_registry().end() || found->second.empty()) {
		return "unknown utility '" + name + "' (the utilities are: " + registered_names(utility_registry()) + ")";
	}
	// A body put straight into utility_registry() has no entry here; the subscript then adds the
	// default one, which accepts any number of arguments.
	const utility_arguments& takes = utility_argument_registry()[name];
	const int given = int(args.size());
	std::string problem;
	// Extra words are an error only when there is a limit and ignore_extra is off; otherwise the
	// call passes here and run_utility drops the extra words. With most 1 and the words a and b,
	// the problem reads "takes at most 1 argument, not 'b'".
	if (given < takes.least) {
		problem = name + " needs " +
		          (takes.least == 1 ? "an argument" : std::to_string(takes.least) + " arguments");
	} else if (takes.most >= 0 && given > takes.most && !takes.ignore_extra) {
		problem = name + what_it_takes(takes) + ", not " + quoted_words(args, std::size_t(takes.most));
	}
	if (problem.empty()) {
		return std::string();
	}
	return problem + "\nusage: --utility=" + name + (takes.usage.empty() ? "" : " " + takes.usage);
}

namespace {

std::set<std::string>& windowless_utilities()
{
	static std::set<std::string>* const names = new std::set<std::string>;
	return *names;
}

} // namespace

int register_windowless_utility(const std::string& name, const utility_test& fn,
                                const utility_arguments& arguments)
{
	windowless_utilities().insert(name);
	return register_utility(name, fn, arguments);
}

bool utility_runs_without_window(const std::string& name)
{
	return windowless_utilities().count(name) != 0 && utility_registry().count(name) != 0;
}

void report_failed_check(const std::string& line)
{
	// The line is written before the throw because failure_exception carries no text: run_tests
	// can then say only that the test failed, not why.
	std::cerr << line;
	std::cerr.flush();
	throw failure_exception();
}

namespace {

const std::string failing_suffix = "FAILS";

bool is_expected_to_fail(const std::string& name)
{
	// The name must be longer than the suffix, which also keeps the subtraction from wrapping
	// round. "parseFAILS" matches, its last five characters being compared from offset 5; "FAILS"
	// alone does not.
	return name.size() > failing_suffix.size() &&
	       name.compare(name.size() - failing_suffix.size(), failing_suffix.size(), failing_suffix) == 0;
}

std::uint32_t sdl_ticks() { return SDL_GetTicks(); }

} // namespace

bool run_tests(const std::vector<std::string>* tests)
{
	std::vector<std::string> all_tests;
	if (tests == nullptr) {
		for (const auto& entry : test_registry()) {
			all_tests.push_back(entry.first);
		}
		// The pointer now refers to the local list, which lives until the function returns, so one
		// loop serves both kinds of call.
		tests = &all_tests;
	}

	int npass = 0;
	int nfail = 0;
	for (const std::string& name : *tests) {
		// A skipped test counts neither as passed nor as failed, even when it was asked for by
		// name.
		if (!preferences::run_failing_tests() && is_expected_to_fail(name)) {
			continue;
		}

		const auto found = test_registry().find(name);
		if (found == test_registry().end() || found->second.empty()) {
			// Asking for a test that does not exist is a failure, not a pass.
			std::cerr << "TEST " << name << " NOT FOUND\n";
			++nfail;
			continue;
		}

		// Only a failed check is caught; any other exception leaves run_tests and ends the run
		// without a summary. A check that fails on a threading::thread started by the body does
		// not arrive here either: thread_entry handles only std::exception, which
		// failure_exception is not.
		try {
			found->second();
			std::cerr << "TEST " << name << " PASSED\n";
			++npass;
		} catch (failure_exception&) {
			std::cerr << "TEST " << name << " FAILED!!\n";
			++nfail;
		}
	}

	if (nfail == 0) {
		std::cerr << "ALL " << npass << " TESTS PASSED\n";
		return true;
	}
	std::cerr << npass << " TESTS PASSED, " << nfail << " TESTS FAILED\n";
	return false;
}

const char* const benchmark_iterations_variable = "QUILLBY_BENCHMARK_ITERATIONS";

namespace {

// A name asked for that is in neither registry, told with the names there are, as an unknown utility is.
void report_unknown_benchmark(const std::string& name)
{
	std::cerr << "BENCHMARK " << name << " NOT FOUND\n"
	          << "the benchmarks are: " << registered_names(benchmark_registry()) << "\n"
	          << "and, each given an argument as NAME:ARGUMENT: "
	          << registered_names(command_line_benchmark_registry()) << "\n";
}

template <typename Registry> bool is_registered(const std::string& name, const Registry& registry)
{
	// Uses find, since a subscript would add an empty entry that registered_names would then list.
	const auto found = registry.find(name);
	return found != registry.end() && !found->second.empty();
}

// A name not found among those asked for, with an argument or without: when it is among the others, it
// is told how to ask for it.
void report_benchmark_not_found(const std::string& name, bool given_an_argument)
{
	if (given_an_argument && is_registered(name, benchmark_registry())) {
		std::cerr << "BENCHMARK " << name << " TAKES NO ARGUMENT: --benchmarks=" << name << "\n";
	} else if (!given_an_argument && is_registered(name, command_line_benchmark_registry())) {
		std::cerr << "BENCHMARK " << name << " NEEDS AN ARGUMENT: --benchmarks=" << name << ":ARGUMENT\n";
	} else {
		report_unknown_benchmark(name);
	}
}

} // namespace

bool run_benchmarks(const std::vector<std::string>* benchmarks)
{
	std::vector<std::string> all_benchmarks;
	if (benchmarks == nullptr) {
		for (const auto& entry : benchmark_registry()) {
			all_benchmarks.push_back(entry.first);
		}
		benchmarks = &all_benchmarks;
	}

	bool all_found = true;
	for (const std::string& entry : *benchmarks) {
		// The first colon divides the entry, so "load:a:b" asks for load with the argument "a:b",
		// and "load:" passes an empty argument.
		const std::string::size_type colon = entry.find(':');
		if (colon != std::string::npos) {
			// The call stands left of && so that it is made even after an earlier name was not
			// found; the other way round, one unknown name would skip the argument benchmarks
			// after it.
			all_found =
			    run_command_line_benchmark(entry.substr(0, colon), entry.substr(colon + 1)) && all_found;
			continue;
		}

		if (!is_registered(entry, benchmark_registry())) {
			report_benchmark_not_found(entry, false);
			all_found = false;
			continue;
		}
		run_benchmark(entry, benchmark_registry()[entry]);
	}
	return all_found;
}

bool run_command_line_benchmark(const std::string& benchmark_name, const std::string& arg)
{
	if (!is_registered(benchmark_name, command_line_benchmark_registry())) {
		report_benchmark_not_found(benchmark_name, true);
		return false;
	}
	const command_line_benchmark_test body = command_line_benchmark_registry()[benchmark_name];
	// Binds the argument so that the body fits the one-int signature run_benchmark times. Both
	// captures are copies, so the closure does not depend on the registry entry or the caller's
	// string.
	run_benchmark(benchmark_name, [body, arg](int iterations) { body(iterations, arg); });
	return true;
}

void run_benchmark(const std::string& name, const benchmark_test& fn)
{
	// getenv gives null when the variable is not set, which benchmark_iteration_cap takes as no
	// cap of its own.
	internal::run_benchmark_with_ticks(
	    name, fn, sdl_ticks, internal::benchmark_iteration_cap(std::getenv(benchmark_iterations_variable)));
}

void run_utility(const std::string& utility_name, const std::vector<std::string>& arg)
{
	const std::string error = utility_call_error(utility_name, arg);
	if (error.empty()) {
		// Words it ignores are not passed on: it runs as it would without them.
		const utility_arguments& takes = utility_argument_registry()[utility_name];
		// The body sees just the first most words: with most 0 it gets an empty list, however many
		// were given.
		if (takes.ignore_extra && takes.most >= 0 && int(arg.size()) > takes.most) {
			utility_registry()[utility_name](std::vector<std::string>(arg.begin(), arg.begin() + takes.most));
			return;
		}
		utility_registry()[utility_name](arg);
		return;
	}
	std::cerr << error << "\n";
	std::cerr.flush();
	std::exit(EXIT_FAILURE);
}

namespace internal {

// Reads the cap from text. Anything but a whole decimal number from 1 to max_benchmark_iterations
// gives that maximum, so "100" gives 100, while "12x", "abc", "0" and "-5" lift the cap rather
// than stop the run.
std::int64_t benchmark_iteration_cap(const char* text)
{
	if (text == nullptr || *text == '\0') {
		return max_benchmark_iterations;
	}
	char* end = nullptr;
	// strtoll sets errno on overflow but does not clear it on success, so a value left by an
	// earlier call would pass for an error.
	errno = 0;
	const long long n = std::strtoll(text, &end, 10);
	if (errno != 0 || *end != '\0' || n < 1 || n > max_benchmark_iterations) {
		return max_benchmark_iterations;
	}
	return n;
}

void run_benchmark_with_ticks(const std::string& name, const benchmark_test& fn, tick_source ticks,
                              std::int64_t max_iterations)
{
	// Untimed warm-up, so first-use costs (caches, lazy tables) stay out of the figure.
	fn(1);

	std::cerr << "RUNNING BENCHMARK " << name << "...\n";

	const int max_passes = 10;
	// Each pass runs ten times as many iterations as the last until one takes at least 5000 ms. A
	// body of 1 ms runs 10, 100, 1000 and then 10000 times, and stops there after about ten
	// seconds.
	std::int64_t iterations = 10;
	int passes = 0;
	std::uint32_t elapsed = 0;
	for (;;) {
		const std::uint32_t start = ticks();
		fn(static_cast<int>(iterations));
		// Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10
		// gives 16.
		elapsed = ticks() - start;

		if (elapsed > 4999) {
			break;
		}
		if (++passes >= max_passes) {
			break;
		}
		// The tenth pass would need ten billion iterations, which the body's
		// int cannot hold: end with the last pass that fits instead.
		if (iterations * 10 > std::min(max_iterations, max_benchmark_iterations)) {
			break;
		}
		// Reached only when another pass follows, so iterations and elapsed describe the same pass
		// in the report. The first pass is made whatever the cap: a cap of 50 still runs 10
		// iterations and ends there, and a cap of 100 ends after the pass of 100.
		iterations *= 10;
	}

	std::cerr << benchmark_report(name, iterations, elapsed);
}

std::string format_nanoseconds(std::int64_t ns)
{
	static const char* const units[] = {"ns", "us", "ms", "s"};
	int unit = 0;
	// Moves to a larger unit only above 10000, so that the truncating division leaves at least two
	// digits: 10000 stays "10000ns", 10001 becomes "10us", and 25000000 becomes "25ms". The bound
	// on unit keeps the index inside units, so seconds may grow to any size.
	while (ns > 10000 && unit < 3) {
		ns /= 1000;
		++unit;
	}
	std::ostringstream s;
	s << ns << units[unit];
	return s.str();
}

std::string benchmark_report(const std::string& name, std::int64_t iterations, std::uint32_t elapsed_ms)
{
	// Widened before multiplying, because 5000 ms is already 5000000000 ns, more than 32 bits
	// hold. Over 10000 iterations that is 500000 ns each, reported as "500us/iteration; total,
	// 5000ms".
	const std::int64_t total_ns = static_cast<std::int64_t>(elapsed_ms) * 1000000;
	const std::int64_t per_iteration_ns = iterations > 0 ? total_ns / iterations : 0;
	std::ostringstream s;
	s << "BENCH " << name << ": " << iterations << " iterations, " << format_nanoseconds(per_iteration_ns)
	  << "/iteration; total, " << format_nanoseconds(total_ns) << "\n";
	return s.str();
}

} // namespace internal

} // namespace test
