// One attribute value of a markup element: its text and where it was read from.
#pragma once

#include <string>
#include <utility>

namespace zml {

class value {
public:
	value() : filename_(nullptr), line_(-1) {}
	value(const std::string& text) : text_(text), filename_(nullptr), line_(-1) {}
	value(const char* text) : text_(text), filename_(nullptr), line_(-1) {}
	value(const std::string& text, const std::string* filename, int line)
	    : text_(text), filename_(filename), line_(line) {}
	value(std::string&& text, const std::string* filename, int line)
	    : text_(std::move(text)), filename_(filename), line_(line) {}
	// The text of the bytes [begin, end).
	value(const char* begin, const char* end, const std::string* filename, int line)
	    : text_(begin, end), filename_(filename), line_(line) {}

	const std::string& str() const { return text_; }
	const std::string& val() const { return text_; }
	// The interned name of the source file (lives until exit); null when made by code.
	const std::string* filename() const { return filename_; }
	// -1 when the value has no source position.
	int line() const { return line_; }

private:
	std::string text_;
	const std::string* filename_;
	int line_;
};

// The one value every lookup of an absent attribute returns: empty text, no
// file, line -1. Nothing may change it.
const value& empty_value();

} // namespace zml
