// Reading the program's command line and its usage text.
#include "game/command_line.hpp"

#include "core/string_utils.hpp"
#include "game/preferences.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <ostream>

namespace {

// The game server the multiplayer entry points would talk to.
const char* const default_server_host = "localhost";

// Turns argv into start-up choices and lays out the usage text. The parser walks the arguments
// once, fills startup_options or sets preferences directly, and offers what it does not handle
// itself to preferences::parse_arg. A bad argument writes one line to err and ends the walk, while
// the effects of the arguments before it stay. The usage text is built from tables that the parser
// does not look at, so a new option needs an entry there as well as a branch in the parser.
struct usage_line {
	const char* option;
	// Lines of the description, separated by '\n'.
	const char* description;
};

struct usage_section {
	const char* heading;
	const usage_line* lines;
	// The number of entries behind lines, as the pointer alone does not tell where the table ends.
	int count;
};

const usage_line user_options[] = {
    {"--config-path=PATH", "sets the path to the user config dir"},
    {"--fullscreen", "starts in fullscreen mode"},
    {"--height NUM", "sets the game window height to which contents\nare scaled"},
    {"--host", "set the game server host address"},
    {"--[no-]joystick", "enables/disables joystick support"},
    {"--level LEVEL_FILE", "starts the game using the specified level file,\nrelative to the level path"},
    {"--level-path=PATH", "sets the path to the game level files"},
    {"--native", "one pixel in-game equals one pixel on monitor."},
    {"--[no-]music", "enables/disables game music"},
    {"--relay", "use the server as a relay in multiplayer rather\nthan trying to initiate direct connections"},
    {"--[no-]resizable", "allows/disallows to resize the game window"},
    {"--scale", "enables an experimental pixel art interpolation\nalgorithm for scaling the game graphics (some\n"
                "issues with this still have to be solved)"},
    {"--[no-]send-stats", "enables/disables sending game statistics over the\nnetwork"},
    {"--[no-]sound", "enables/disables sound and music support"},
    {"--widescreen", "sets widescreen mode, increasing the game view\narea for wide screen displays"},
    {"--width NUM", "sets the game window width to which contents are\nscaled"},
    {"--windowed", "starts in windowed mode"},
    {"--wvga", "sets the display size to 800x480"},
};

const usage_line diagnostic_options[] = {
    {"--[no-]debug", "enables/disables debug mode"},
    {"--[no-]fps", "enables/disables framerate display"},
    {"--set-fps=FPS", "sets the framerate to FPS"},
    {"--potonly", "use power of two-sized textures only"},
    {"--textures16", "use 16 bpp textures only (default on iPhone)"},
    {"--textures32", "use 32 bpp textures (default on PC/Mac)"},
};

const usage_line developer_options[] = {
    {"--benchmarks", "runs all the engine's benchmarks (intended to\nmeasure the speed of certain low-level\n"
                     "functions), only useful if you're actually\nhacking on the engine to optimize the speed\nof these"},
    {"--benchmarks=NAME", "runs a single named benchmark code"},
    {"--[no-]compiled", "enable or disable precompiled game data"},
    {"--show-hitboxes", "turns on the display of object hitboxes"},
    {"--show-controls", "turns on the display of iPhone control hitboxes"},
    {"--simipad", "changes various options to emulate an iPad\nenvironment"},
    {"--simiphone", "changes various options to emulate an iPhone\nenvironment"},
    {"--tests", "runs the game's unit tests and exits"},
    {"--no-tests", "skips the execution of unit tests on startup"},
    {"--utility=NAME", "runs the specified UTILITY( NAME ) code block,\nsuch as compile_levels or object_compiler,\n"
                       "with the specified arguments"},
};

// The size must be taken here, where the argument still names an array; from the pointer kept in
// usage_section the division would not give the number of entries.
#define USAGE_SECTION(heading, lines) {heading, lines, static_cast<int>(sizeof(lines) / sizeof(lines[0]))}
const usage_section usage_sections[] = {
    USAGE_SECTION("User options:", user_options),
    USAGE_SECTION("Diagnostic options:", diagnostic_options),
    USAGE_SECTION("Developer options:", developer_options),
};
#undef USAGE_SECTION

const size_t description_column = 31;
const char* const continuation_indent = "                                 "; // 33 spaces

void append_option(std::string& out, const usage_line& line)
{
	const std::string option = line.option;
	if (option == "--native") {
		// This one line has always been laid out with tabs.
		out += "      --native\t\t\t        ";
		out += line.description;
		out += "\n";
		return;
	}
	std::string field = "      " + option;
	if (field.size() < description_column) {
		// "      --wvga" has 12 characters and is filled up to 31. A field already that long is
		// left as it is, so the description would follow it without a gap.
		field.resize(description_column, ' ');
	}
	const std::vector<std::string> description = split(line.description, '\n', 0);
	out += field + description.front() + "\n";
	// The first piece already stands beside the option; each further one gets an indented line of
	// its own.
	for (size_t n = 1; n < description.size(); ++n) {
		out += continuation_indent + description[n] + "\n";
	}
}

// A whole decimal number of at least 1, for the window size options.
bool parse_size(const std::string& text, int& value)
{
	if (text.empty()) {
		return false;
	}
	// strtol reports a number out of range through errno but does not clear it on success, so an
	// error left by an earlier call would make a good size look bad.
	errno = 0;
	char* end = nullptr;
	const long n = std::strtol(text.c_str(), &end, 10);
	// "12px" fails because end stops at 'p', "0" and "-5" fail the lower bound, and a number too
	// large for long or int fails by errno or INT_MAX. The caller's value is written only after
	// all of these pass.
	if (errno != 0 || *end != '\0' || n < 1 || n > INT_MAX) {
		return false;
	}
	value = static_cast<int>(n);
	return true;
}

// What follows an option that takes its value as the next argument, for the line that says it is missing.
struct valued_option {
	const char* name;
	const char* value;
};

// Used only for the message about a missing value. Taking the value is the work of separate
// branches in parse_command_line, so an entry here does not make an option accept one.
const valued_option valued_options[] = {
    {"--level", "a level file (--level pond.cfg or --level=pond.cfg)"},
    {"--width", "a whole number of pixels"},
    {"--height", "a whole number of pixels"},
    {"--host", "a host name"},
};

// The option named without its value: "--level" as the last argument, or "--level=" with nothing
// after the sign; else the empty text.
std::string without_value(const std::string& arg, const std::string& name, const std::string& value)
{
	// An argument without '=' comes back whole, whatever it is, and the table decides whether it
	// is one of these options. "--width=800" gives the empty text, which matches no entry, so the
	// parser goes on to its later branches.
	if (arg.find('=') == std::string::npos) {
		return arg;
	}
	return value.empty() ? name : std::string();
}

const valued_option* find_valued_option(const std::string& name)
{
	for (const valued_option& o : valued_options) {
		if (name == o.name) {
			return &o;
		}
	}
	// Null makes the parser's condition false and lets the argument reach the branches below it.
	return nullptr;
}

} // namespace

// start_level_cfg is copied from level_cfg, which therefore has to stay declared before it:
// members are initialised in the order of their declaration.
startup_options::startup_options()
    : level_cfg("titlescreen.cfg"), start_level_cfg(level_cfg), server_host(default_server_host),
      run_benchmarks(false), run_utility(false), unit_tests_only(false), skip_unit_tests(false)
{
}

std::string usage_text(const std::string& program_name)
{
	std::string out = "Usage: " + program_name + " [OPTIONS]\n\n";
	bool first = true;
	for (const usage_section& section : usage_sections) {
		if (!first) {
			out += "\n";
		}
		first = false;
		out += section.heading;
		out += "\n";
		for (int n = 0; n != section.count; ++n) {
			append_option(out, section.lines[n]);
		}
	}
	return out;
}

command_line_result parse_command_line(int argc, char** argv, startup_options& options, std::ostream& out,
                                       std::ostream& err)
{
	for (int n = 1; n < argc; ++n) {
		const std::string arg = argv[n];
		// Only the first '=' splits: "--level=a=b" gives the name "--level" and the value "a=b".
		// Without a sign both texts stay empty, so a test on name matches just the form with '=',
		// and a test on arg the bare word.
		const size_t equals = arg.find('=');
		const std::string name = equals == std::string::npos ? std::string() : arg.substr(0, equals);
		const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
		const bool has_next = n + 1 < argc;

		if (name == "--profile" || arg == "--profile") {
			// A bare "--profile" stores an empty name, as value is empty without the sign.
			options.profile_name = value;
		} else if (name == "--utility") {
			options.run_utility = true;
			options.utility_name = value;
			// Everything after this argument belongs to the utility, so the walk stops here and
			// the rest is not parsed as options. "--utility=x a --tests" gives the arguments "a"
			// and "--tests" and does not ask for unit tests.
			options.utility_args.assign(argv + n + 1, argv + argc);
			break;
		} else if (arg == "--benchmarks") {
			options.run_benchmarks = true;
		} else if (name == "--benchmarks") {
			// "--benchmarks=a, b" gives "a" and "b". With nothing after the sign the list is
			// empty, yet run_benchmarks is still set.
			options.benchmark_names = split(value, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
			options.run_benchmarks = true;
		} else if (arg == "--tests") {
			options.unit_tests_only = true;
		} else if (arg == "--no-tests") {
			options.skip_unit_tests = true;
		} else if ((arg == "--width" || arg == "--height") && has_next) {
			int size = 0;
			// Checked before any preference is touched, so a bad size leaves the width and height
			// as they were.
			if (!parse_size(argv[n + 1], size)) {
				err << "invalid window size for " << arg << ": '" << argv[n + 1] << "' (a whole number of pixels, at least 1)\n";
				return COMMAND_LINE_EXIT_ERROR;
			}
			if (arg == "--width") {
				preferences::set_window_width(size);
			} else {
				preferences::set_window_height(size);
			}
			// The size has been used; without this step it would be parsed again as an option of
			// its own.
			++n;
		} else if (arg == "--level" && has_next) {
			// The next argument is taken whatever it looks like, even when it starts with dashes.
			options.level_override = argv[++n];
		} else if (name == "--level" && !value.empty()) {
			options.level_override = value;
		} else if (arg == "--host" && has_next) {
			options.server_host = argv[++n];
		} else if (const valued_option* missing = find_valued_option(without_value(arg, name, value))) {
			// The branches that take a value come first, so this is reached when they found none:
			// "--host" as the last argument, or "--host=" with nothing after the sign.
			err << "option " << missing->name << " needs " << missing->value << " after it\n";
			return COMMAND_LINE_EXIT_ERROR;
		} else if (arg == "--compiled") {
			preferences::set_load_compiled(true);
		} else if (arg == "--no-compiled") {
			preferences::set_load_compiled(false);
		} else if (arg == "--help" || arg == "-h") {
			// Help ends the walk at once: arguments before it have taken effect, later ones are
			// not looked at.
			out << usage_text(argv[0]);
			return COMMAND_LINE_EXIT_OK;
		} else {
			bool recognised = false;
			try {
				recognised = preferences::parse_arg(argv[n]);
			} catch (const std::exception&) {
				// Such as "--set-fps=" with a value that is no number.
				err << "invalid value in argument: '" << arg << "'\n";
				return COMMAND_LINE_EXIT_ERROR;
			}
			// parse_arg can also turn a frame rate down by returning false. This test has to come
			// before the general one, or the user would be told that the option itself is unknown.
			if (!recognised && name == "--set-fps") {
				err << "invalid frame rate for --set-fps: '" << value
				    << "' (a whole number of frames per second from 1 to 1000)\n";
				return COMMAND_LINE_EXIT_ERROR;
			}
			if (!recognised) {
				err << "unrecognized arg: '" << arg << "'\n";
				return COMMAND_LINE_EXIT_ERROR;
			}
		}
	}
	// Reached when the arguments are used up or "--utility=" has ended the walk.
	return COMMAND_LINE_CONTINUE;
}
