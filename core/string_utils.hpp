// Cutting text into pieces and gluing it back: split, join, strip and friends.
#pragma once

#include <string>
#include <vector>

// Flags of split and split_into.
enum {
	DROP_EMPTY_PIECES = 1, // leave empty pieces (after stripping) out
	STRIP_PIECES = 2,      // trim each piece and skip the blanks after each delimiter
};

std::vector<std::string> split(const std::string& s, char delim, int flags);
// Appends the pieces to res; what res already holds stays in front.
void split_into(const std::string& s, std::vector<std::string>& res, char delim, int flags);
// Splits at every byte of delims; a run of delimiters counts as one.
std::vector<std::string> split_any_of(const std::string& s, const std::string& delims);

// Reads a comma-separated list of ints into output. *output_size is read as the
// capacity and overwritten with the number of ints found (which may exceed the
// capacity: the extra ones are counted, not stored). Returns where reading stopped.
const char* split_into_ints(const char* s, int* output, int* output_size);

std::string join(const std::vector<std::string>& pieces, char separator);
std::string join_ints(const int* values, int size);

// Trims leading and trailing white space in place and returns s.
std::string& strip(std::string& s);

bool is_newline(int c);
bool is_whitespace(int c);

// The byte offset n, or the nearest before it where a UTF-8 character begins (at
// most three bytes back, the longest a character runs past its first byte; the
// text's size past its end): where a text may be cut.
std::size_t start_of_character(const std::string& text, std::size_t n);

// The byte offset past the first n UTF-8 characters of the text from begin, end at the most.
std::size_t past_characters(const std::string& text, std::size_t begin, std::size_t end, std::size_t n);

// A stretch of text quoted in a message: the bytes whole when they are few, else their start and
// "...", so that a long value does not bury the message (or fill a log); a line break is written
// "\n", so that the message stays one line, and any other control byte, or byte that is no UTF-8
// character, as "\x1b" and the like, so that binary quoted cannot drive the terminal.
std::string message_quote(const char* begin, const char* end);
inline std::string message_quote(const std::string& text)
{
	return message_quote(text.data(), text.data() + text.size());
}
// A file's name (or path) in a message: escaped as message_quote escapes, but whole, so that two long
// names are told apart and the part of a name that is wrong is seen; only a name longer than any path
// the system opens (4,096 bytes) is cut, to its start and "...".
std::string file_name_quote(const std::string& name);

bool string_starts_with(const std::string& target, const std::string& prefix);
// The text from the prefix's length on (the text need not begin with the prefix).
std::string string_after_prefix(const std::string& target, const std::string& prefix);
