// Pieces of the benchmark runner exposed so tests can drive them without real time.
#pragma once

#include "core/unit_test.hpp"

#include <cstdint>
#include <string>

namespace test {
namespace internal {

// The largest iteration count a timed pass may use: the body takes an int.
constexpr std::int64_t max_benchmark_iterations = 2147483647;

// A millisecond counter, SDL_GetTicks by default.
typedef std::uint32_t (*tick_source)();

// Runs the benchmark timing loop reading time from ticks; no pass runs more
// than max_iterations, except the first pass of ten.
void run_benchmark_with_ticks(const std::string& name, const benchmark_test& fn, tick_source ticks,
                              std::int64_t max_iterations = max_benchmark_iterations);

// The cap a value of benchmark_iterations_variable sets: a whole number from 1
// to max_benchmark_iterations; anything else (or no value) leaves the full run.
std::int64_t benchmark_iteration_cap(const char* text);

// Value and unit ("ns", "us", "ms", "s") for a count of nanoseconds.
std::string format_nanoseconds(std::int64_t ns);

// The "BENCH ..." report line (with its line feed) for the last timed pass.
std::string benchmark_report(const std::string& name, std::int64_t iterations, std::uint32_t elapsed_ms);

} // namespace internal
} // namespace test
