// Tests of the program's command line: its own options, the hand-off to the settings, the usage text.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/string_utils.hpp"
#include "game/command_line.hpp"
#include "game/preferences.hpp"

namespace {

// Each test hands a list of arguments to parse, which runs parse_command_line on them and gathers
// the result, the options and both output texts into one value to compare. Some options land in
// startup_options, others (window size, fullscreen, compiled) in the process-wide preferences, so
// the fixture puts those back to defaults around each test and the table tests do so again before
// each row. The two tables cover accepted arguments and refused ones with their exact messages.
// The last tests hold the usage text to its layout, line by line.
struct parse_outcome {
	command_line_result result;
	startup_options options;
	std::string out;
	std::string err;
};

parse_outcome parse(std::vector<std::string> args)
{
	// The program name goes in as argv[0], so parse({"--tests"}) passes an argc of 2. It must go
	// in before the pointers are taken below, since the insertion moves the strings.
	args.insert(args.begin(), "quillby");
	std::vector<char*> argv;
	for (std::string& a : args) {
		// The pointers lead into args, which stays unchanged and alive until the call has
		// returned. An empty argument works too: &a[0] then points at its terminator.
		argv.push_back(&a[0]);
	}
	parse_outcome o;
	std::ostringstream out, err;
	o.result = parse_command_line(static_cast<int>(argv.size()), argv.data(), o.options, out, err);
	o.out = out.str();
	o.err = err.str();
	return o;
}

class command_line_test : public ::testing::Test
{
protected:
	// Preferences outlive a test, so a width or a compiled flag set by one would otherwise reach
	// the next.
	void SetUp() override { preferences::reset_to_defaults(); }
	void TearDown() override { preferences::reset_to_defaults(); }
};

TEST_F(command_line_test, defaults)
{
	const parse_outcome o = parse({});
	EXPECT_EQ(o.result, COMMAND_LINE_CONTINUE);
	EXPECT_EQ(o.options.level_cfg, "titlescreen.cfg");
	EXPECT_EQ(o.options.start_level_cfg, "titlescreen.cfg");
	EXPECT_FALSE(o.options.server_host.empty());
	EXPECT_FALSE(o.options.run_benchmarks || o.options.unit_tests_only || o.options.skip_unit_tests);
	EXPECT_TRUE(o.options.utility_name.empty());
	EXPECT_FALSE(o.options.run_utility);
	// Joining the two texts checks with one comparison that a plain start prints nothing on either
	// stream.
	EXPECT_EQ(o.out + o.err, "");
}

TEST_F(command_line_test, options_and_their_effects)
{
	struct option_case {
		std::vector<std::string> args;
		// Rows about preferences ignore the parameter and read the global settings instead, so
		// holds has to run before the next row resets them.
		std::function<bool(const startup_options&)> holds;
		const char* what;
	};
	const std::vector<option_case> cases = {
	    {{"--tests"}, [](const startup_options& o) { return o.unit_tests_only && !o.skip_unit_tests; }, "tests"},
	    {{"--tests", "--no-tests"}, [](const startup_options& o) { return o.unit_tests_only && o.skip_unit_tests; },
	     "both"},
	    {{"--benchmarks"},
	     [](const startup_options& o) { return o.run_benchmarks && o.benchmark_names.empty(); }, "all benchmarks"},
	    {{"--benchmarks="},
	     [](const startup_options& o) { return o.run_benchmarks && o.benchmark_names.empty(); }, "empty list"},
	    {{"--benchmarks= a ,, b"},
	     [](const startup_options& o) {
		     // The value splits at its commas into " a ", "" and " b"; stripping the spaces and
		     // dropping the empty piece leaves a and b.
		     return o.run_benchmarks && o.benchmark_names == std::vector<std::string>{"a", "b"};
	     },
	     "names stripped"},
	    {{"--utility=tool", "x", "--tests"},
	     [](const startup_options& o) {
		     // Whatever follows the utility option belongs to the utility, even a word that is an
		     // option of the program: "--tests" ends up in utility_args and unit_tests_only stays
		     // false.
		     return o.run_utility && o.utility_name == "tool" &&
		            o.utility_args == std::vector<std::string>{"x", "--tests"} && !o.unit_tests_only;
	     },
	     "utility takes the rest"},
	    // Asked for, though no utility has the empty name: start-up refuses it
	    // like any unknown utility instead of starting the game.
	    {{"--utility=", "x"},
	     [](const startup_options& o) {
		     return o.run_utility && o.utility_name.empty() && o.utility_args == std::vector<std::string>{"x"};
	     },
	     "empty utility name"},
	    {{"--level", "--odd.cfg"},
	     [](const startup_options& o) { return o.level_override == "--odd.cfg" && o.level_cfg == "titlescreen.cfg"; },
	     "level taken unchanged, applied later"},
	    {{"--level", ""}, [](const startup_options& o) { return o.level_override.empty(); }, "empty level"},
	    {{"--host", "a", "--host", "b"}, [](const startup_options& o) { return o.server_host == "b"; },
	     "last host wins"},
	    {{"--profile"}, [](const startup_options& o) { return o.profile_name.empty(); }, "profile alone"},
	    {{"--profile=fast"}, [](const startup_options& o) { return o.profile_name == "fast"; }, "profile value"},
	    {{"--width", "1024", "--height", "700"},
	     [](const startup_options&) {
		     return preferences::window_width() == 1024 && preferences::window_height() == 700;
	     },
	     "window size"},
	    {{"--level=pond.cfg", "--tests"},
	     [](const startup_options& o) { return o.level_override == "pond.cfg" && o.unit_tests_only; },
	     "level joined with an equals sign"},
	    {{"--level=a=b.cfg"},
	     [](const startup_options& o) { return o.level_override == "a=b.cfg"; },
	     "only the first equals sign joins"},
	    {{"--compiled", "--no-compiled"}, [](const startup_options&) { return !preferences::load_compiled(); },
	     "later compiled option wins"},
	    {{"--no-compiled", "--compiled"}, [](const startup_options&) { return preferences::load_compiled(); },
	     "compiled"},
	    {{"--fullscreen"}, [](const startup_options&) { return preferences::fullscreen(); }, "settings parser"},
	};
	for (const option_case& c : cases) {
		// Without this reset a row could pass on what an earlier one left behind, for instance a
		// load_compiled value that its own arguments never set.
		preferences::reset_to_defaults();
		const parse_outcome o = parse(c.args);
		// The parser's error text is added to the failure message, since a refused argument
		// explains itself there.
		EXPECT_EQ(o.result, COMMAND_LINE_CONTINUE) << c.what << ": " << o.err;
		EXPECT_TRUE(c.holds(o.options)) << c.what;
	}
}

TEST_F(command_line_test, unrecognised_and_bad_arguments_stop_reading)
{
	struct error_case {
		std::vector<std::string> args;
		// The whole text expected on the error stream, closing line break included; it is compared
		// for equality, so a second message would fail the row as well.
		const char* message;
	};
	const error_case cases[] = {
	    {{"--bogus", "--tests"}, "unrecognized arg: '--bogus'\n"},
	    // Joined with "=" or without a following number: not the window size option.
	    {{"--width=640"}, "unrecognized arg: '--width=640'\n"},
	    {{"--width"}, "option --width needs a whole number of pixels after it\n"},
	    {{"--level"}, "option --level needs a level file (--level pond.cfg or --level=pond.cfg) after it\n"},
	    {{"--level="}, "option --level needs a level file (--level pond.cfg or --level=pond.cfg) after it\n"},
	    {{"--host"}, "option --host needs a host name after it\n"},
	    {{"--utility"}, "unrecognized arg: '--utility'\n"},
	    {{"--tests=1"}, "unrecognized arg: '--tests=1'\n"},
	    {{"--width", "wide"}, "invalid window size for --width: 'wide' (a whole number of pixels, at least 1)\n"},
	    {{"--height", "0"}, "invalid window size for --height: '0' (a whole number of pixels, at least 1)\n"},
	    {{"--height", "-600"}, "invalid window size for --height: '-600' (a whole number of pixels, at least 1)\n"},
	    {{"--width", "99999999999"},
	     "invalid window size for --width: '99999999999' (a whole number of pixels, at least 1)\n"},
	    {{"--set-fps=fast"},
	     "invalid frame rate for --set-fps: 'fast' (a whole number of frames per second from 1 to 1000)\n"},
	    {{"--set-fps=0"},
	     "invalid frame rate for --set-fps: '0' (a whole number of frames per second from 1 to 1000)\n"},
	    {{"--set-fps=abc"},
	     "invalid frame rate for --set-fps: 'abc' (a whole number of frames per second from 1 to 1000)\n"},
	    {{"--set-fps=1001"},
	     "invalid frame rate for --set-fps: '1001' (a whole number of frames per second from 1 to 1000)\n"},
	    {{"--set-fps="},
	     "invalid frame rate for --set-fps: '' (a whole number of frames per second from 1 to 1000)\n"},
	};
	for (const error_case& c : cases) {
		preferences::reset_to_defaults();
		// parse takes its vector by value, so the program name is inserted into a copy and
		// c.args[0] below is still the row's own first argument.
		const parse_outcome o = parse(c.args);
		EXPECT_EQ(o.result, COMMAND_LINE_EXIT_ERROR) << c.args[0];
		EXPECT_EQ(o.err, c.message);
		EXPECT_EQ(o.out, "");
		// The first row puts "--tests" after the unknown argument; the flag staying false shows
		// that reading stopped at the error.
		EXPECT_FALSE(o.options.unit_tests_only) << "read past the bad argument";
		// 600 is the default height, so the refused "0" and "-600" must not have reached the
		// preferences.
		EXPECT_EQ(preferences::window_height(), 600);
	}
}

TEST_F(command_line_test, help_prints_the_usage_and_stops)
{
	for (const char* flag : {"--help", "-h"}) {
		// The bad argument after the flag would give an error if it were read; the empty error
		// text shows that help ends the reading first.
		const parse_outcome o = parse({flag, "--bogus"});
		EXPECT_EQ(o.result, COMMAND_LINE_EXIT_OK);
		EXPECT_EQ(o.out, usage_text("quillby"));
		EXPECT_EQ(o.err, "");
	}
}

TEST_F(command_line_test, usage_layout)
{
	const std::string text = usage_text("./prog");
	const std::vector<std::string> lines = split(text, '\n', 0);
	// 58 pieces are 57 lines of text and the empty piece at the end. This is an ASSERT because the
	// checks below index into lines.
	ASSERT_EQ(lines.size(), 58u); // the split leaves an empty piece after the last line break
	EXPECT_EQ(lines[0], "Usage: ./prog [OPTIONS]");
	EXPECT_EQ(lines[1], "");
	EXPECT_EQ(lines[2], "User options:");
	EXPECT_EQ(text.back(), '\n');
	// Together with the check above, this makes the text end in exactly one line break.
	EXPECT_NE(text.substr(text.size() - 2), "\n\n");
	int headings = 0, blanks = 0;
	// Starts at the first heading, so the blank line at index 1 is not among the blanks counted
	// here.
	for (size_t n = 2; n < lines.size(); ++n) {
		const std::string& line = lines[n];
		// Empty lines have to be sorted out first, because the later branches look at the first
		// and last character.
		if (line.empty()) {
			++blanks;
		} else if (line[0] != ' ') {
			++headings;
			EXPECT_EQ(line.back(), ':') << line;
		} else if (line.find('\t') != std::string::npos) {
			// The one line padded with tabs cannot meet the column rule, so it is compared whole.
			// Its branch stands before the option branch, which would match it too, as it also
			// starts with six spaces and a dash.
			EXPECT_EQ(line, "      --native\t\t\t        one pixel in-game equals one pixel on monitor.");
		} else if (line.compare(0, 7, "      -") == 0) {
			// The description starts at column 31.
			EXPECT_GE(line.size(), 32u) << line;
			// Option and padding fill indices 0 to 30. For "--tests" that is 6 spaces, 7
			// characters and 18 spaces, with the description beginning at index 31.
			EXPECT_EQ(line[30], ' ') << line;
			EXPECT_NE(line[31], ' ') << line;
		} else {
			// Continuation lines are indented two columns further than the descriptions they carry
			// on.
			EXPECT_EQ(line.find_first_not_of(' '), 33u) << line;
		}
	}
	EXPECT_EQ(headings, 3);
	EXPECT_EQ(blanks, 3); // after the first line, between the sections, and the split's last piece
	EXPECT_NE(text.find("\nDiagnostic options:\n"), std::string::npos);
	EXPECT_NE(text.find("      --tests                  runs the game's unit tests and exits\n"), std::string::npos);
	EXPECT_NE(text.find("      --benchmarks             runs all the engine's benchmarks (intended to\n"
	                    "                                 measure the speed of certain low-level\n"),
	          std::string::npos);
}

} // namespace
