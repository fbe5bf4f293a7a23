// The program's entry point.
#include "game/program.hpp"

#include <csignal>

int main(int argc, char** argv)
{
	// A write past the file-size limit fails with its reason rather than killing the process; from the
	// start, since the first lines on standard error (a file, perhaps) may already pass it.
	std::signal(SIGXFSZ, SIG_IGN);
	return run_reporting_escaped_errors([argc, argv] { return run_program(argc, argv); });
}
