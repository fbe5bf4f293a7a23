// Where fatal assertion reports are written and the program is ended.
#include "core/asserts.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace assert_internal {

namespace {
void write_report(const std::string& line)
{
	// Flush whatever ordinary output is pending first, so the report is the
	// last thing seen even when both streams go to one terminal.
	std::cout.flush();
	std::cerr << line;
	std::cerr.flush();
	std::fflush(stderr);
}
} // namespace

void abort_with_report(const std::string& line)
{
	write_report(line);
	std::abort();
}

void exit_with_report(const std::string& line)
{
	write_report(line);
	std::exit(EXIT_FAILURE);
}

} // namespace assert_internal
