// The program's command line: its own options, the hand-off to the settings parser, the usage text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// What the command line chooses for start-up.
struct startup_options {
	startup_options();

	std::string level_cfg;
	std::string start_level_cfg;
	// The file given with "--level"; start-up takes it once the user data
	// directory exists.
	std::string level_override;
	std::string server_host;
	std::string utility_name;
	std::vector<std::string> utility_args;
	std::vector<std::string> benchmark_names;
	bool run_benchmarks;
	// "--utility=" was given, even with an empty name (which no utility has).
	bool run_utility;
	bool unit_tests_only;
	bool skip_unit_tests;
	// Accepted and kept; nothing reads it.
	std::string profile_name;
};

enum command_line_result {
	COMMAND_LINE_CONTINUE,
	// "--help": the usage text was written; exit with 0.
	COMMAND_LINE_EXIT_OK,
	// An argument nobody knows (or a bad window size): exit with -1.
	COMMAND_LINE_EXIT_ERROR
};

// Reads argv[1..argc-1] once. Arguments this parser does not know go to
// preferences::parse_arg one at a time.
command_line_result parse_command_line(int argc, char** argv, startup_options& options, std::ostream& out,
                                       std::ostream& err);

// The usage text for a program started under that name.
std::string usage_text(const std::string& program_name);
