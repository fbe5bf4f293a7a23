// One attribute value of a markup element: its text and where it was read from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace zml
{

namespace detail
{
// A value names its source file by a number (0: none) in 4 bytes where a
// pointer takes 8 and its padding 4 more: the attribute entry is the bulk of
// a document's tree. The number of a name lasts until exit; the same pointer
// always gets the same number (zml_value.cpp).
std::uint32_t file_number(const std::string* name);
const std::string* file_name(std::uint32_t number) noexcept;
} // namespace detail

class value
{
  public:
	// A source file's number as detail::file_number gave it, for a reader that
	// makes many values of one file.
	struct numbered_file {
		std::uint32_t number;
	};

	value() : file_(0), line_(-1) {}
	value(const std::string& text) : text_(text), file_(0), line_(-1) {}
	value(const char* text) : text_(text), file_(0), line_(-1) {}
	value(const std::string& text, const std::string* filename, int line)
	    : text_(text), file_(number_of(filename)), line_(line)
	{
	}
	value(std::string&& text, const std::string* filename, int line)
	    : text_(std::move(text)), file_(number_of(filename)), line_(line)
	{
	}
	// The text of the bytes [begin, end).
	value(const char* begin, const char* end, const std::string* filename, int line)
	    : text_(begin, end), file_(number_of(filename)), line_(line)
	{
	}
	value(const char* begin, const char* end, numbered_file file, int line)
	    : text_(begin, end), file_(file.number), line_(line)
	{
	}

	const std::string& str() const { return text_; }
	const std::string& val() const { return text_; }
	// The interned name of the source file (lives until exit); null when made by code.
	const std::string* filename() const { return file_ == 0 ? nullptr : detail::file_name(file_); }
	// -1 when the value has no source position.
	int line() const { return line_; }

  private:
	static std::uint32_t number_of(const std::string* filename)
	{
		return filename == nullptr ? 0 : detail::file_number(filename);
	}

	std::string text_;
	std::uint32_t file_;
	std::int32_t line_;
};

// The one value every lookup of an absent attribute returns: empty text, no
// file, line -1. Nothing may change it.
const value& empty_value();

} // namespace zml
