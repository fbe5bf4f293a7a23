// The program's entry point.
#include "game/program.hpp"

int main(int argc, char** argv)
{
	return run_reporting_escaped_errors([argc, argv] { return run_program(argc, argv); });
}
