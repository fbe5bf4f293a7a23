// Reading zml markup text into node trees: the file and text entries and their error.
#pragma once

#include <string>

#include "zml/zml_fwd.hpp"

namespace zml {

// The end of a process-wide empty string: a location that lies in no parsed text.
const char* no_location();

struct parse_error {
	explicit parse_error(const std::string& msg);
	parse_error(const std::string& msg, const char* loc);

	std::string message;
	// Where in the parsed text the error lies, or no_location().
	const char* location;
	// True when message is already the complete report of a file that failed to
	// parse (the caret lines and the final line): outer parses pass it on as it is.
	bool file_report;
};

// A file that could not be read ("Could not read file: ...") is named where it was asked for
// ("data/level/a.cfg line 3"): the place goes in front of the report's text. Any other report, or an
// empty place, is left as it is.
void name_where_asked(parse_error& e, const std::string& place);

// Reads, preprocesses and parses a file. Every failure (unreadable file, bad
// markup, schema failure, cycles of @import or @include) throws parse_error
// with file_report set and the full report in message; only the program's top
// level prints it and exits (report_parse_error_and_exit).
node_ptr parse_zml_from_file(const std::string& fname, const schema* s = nullptr, bool must_have_root = true);

// Parses a text held in memory (file name ""); throws parse_error.
node_ptr parse_zml(const std::string& text, bool must_have_root = true, const schema* s = nullptr);

// Parses the text read (and preprocessed) from the file fname; every parse_error it throws has a
// message that begins with the file name and the line: "data/level/a.cfg line 62: ...".
node_ptr parse_zml_of_file(const std::string& fname, const std::string& text, bool must_have_root = true);

// For the program's top level: writes the error's report to standard error
// and ends the program with a failure status.
[[noreturn]] void report_parse_error_and_exit(const parse_error& e);

} // namespace zml
