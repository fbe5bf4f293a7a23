// The engine's registered self-tests, benchmarks and utilities, run from the command line.
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "game/preferences.hpp"
#include "game/program.hpp"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The utilities this runner runs: those the program runs without a window. The others draw in the
// program's window, which this runner never opens.
std::string windowless_utility_names()
{
	std::string names;
	for (const auto& entry : test::utility_registry()) {
		if (test::utility_runs_without_window(entry.first)) {
			names += (names.empty() ? "" : "|") + entry.first;
		}
	}
	return names;
}

std::string usage()
{
	return "usage: quillby_selftests [--failing-tests] [--benchmarks[=NAME,...] | --utility=" +
	       windowless_utility_names() + " [ARGS...]]\n";
}

} // namespace

int main(int argc, char** argv)
{
	// The benchmark runner reads SDL's millisecond clock.
	if (SDL_Init(0) != 0) {
		std::fprintf(stderr, "quillby_selftests: could not init SDL: %s\n", SDL_GetError());
		return 1;
	}

	bool run_benchmarks = false;
	bool have_benchmark_names = false;
	std::vector<std::string> benchmark_names;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		if (arg == "--failing-tests") {
			preferences::set_run_failing_tests(true);
		} else if (arg == "--benchmarks") {
			run_benchmarks = true;
		} else if (string_starts_with(arg, "--benchmarks=")) {
			run_benchmarks = true;
			have_benchmark_names = true;
			split_into(string_after_prefix(arg, "--benchmarks="), benchmark_names, ',',
			           DROP_EMPTY_PIECES | STRIP_PIECES);
		} else if (string_starts_with(arg, "--utility=")) {
			const std::string name = string_after_prefix(arg, "--utility=");
			if (!test::utility_runs_without_window(name)) {
				std::fprintf(stderr, "quillby_selftests: no utility '%s' runs here: run it as quillby --utility=%s\n%s",
				             name.c_str(), name.c_str(), usage().c_str());
				SDL_Quit();
				return 1;
			}
			// Everything after the utility's name belongs to the utility.
			const std::vector<std::string> utility_args(argv + i + 1, argv + argc);
			const int status = run_without_window([&name, &utility_args] {
				test::run_utility(name, utility_args);
				return 0;
			});
			SDL_Quit();
			return status;
		} else {
			std::fprintf(stderr, "quillby_selftests: unknown option '%s'\n%s", arg.c_str(), usage().c_str());
			SDL_Quit();
			return 1;
		}
	}

	int status = 0;
	if (run_benchmarks) {
		// The level and object benchmarks read the game's data as the program does.
		status = run_without_window([&] {
			return test::run_benchmarks(have_benchmark_names ? &benchmark_names : nullptr) ? 0 : 1;
		});
	} else {
		status = test::run_tests() ? 0 : 1;
	}
	SDL_Quit();
	return status;
}
