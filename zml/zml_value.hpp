// One attribute value of a markup element: its text and where it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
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
	// Marks the text given to a value as kept by the document's store (see
	// kept()).
	struct kept_text {
	};
	// Marks a short text written into the value's own string (see below).
	struct short_text_tag {
	};

	value() : file_(0), line_(-1) { new (&text_) std::string(); }
	value(const std::string& text) : file_(0), line_(-1) { new (&text_) std::string(text); }
	value(const char* text) : file_(0), line_(-1) { new (&text_) std::string(text); }
	value(const std::string& text, const std::string* filename, int line)
	    : file_(number_of(filename)), line_(line)
	{
		new (&text_) std::string(text);
	}
	value(std::string&& text, const std::string* filename, int line) : file_(number_of(filename)), line_(line)
	{
		new (&text_) std::string(std::move(text));
	}
	// The text of the bytes [begin, end).
	value(const char* begin, const char* end, const std::string* filename, int line)
	    : file_(number_of(filename)), line_(line)
	{
		new (&text_) std::string(begin, end);
	}
	value(const char* begin, const char* end, numbered_file file, int line) : file_(file.number), line_(line)
	{
		new (&text_) std::string(begin, end);
	}
	// The text [text, text + size), followed by a zero byte, lives as long
	// as the element this value is put in and is never changed: the value
	// reads it where it is. Only for the reader that fills an element from
	// its document's store, and only when kept_texts_usable().
	value(kept_text, const char* text, std::size_t size, numbered_file file, int line)
	    : file_(file.number | kept_bit), line_(line)
	{
		const image i{text, size, size, 0};
		std::memcpy(static_cast<void*>(&text_), &i, sizeof i);
	}

	// The short text [text, text + size) (at most short_text bytes) in the
	// value's own string, written as the library's string lays it out,
	// without a library call: a reader makes values by the hundred thousand.
	// Only when kept_texts_usable().
	value(short_text_tag, const char* text, std::size_t size, numbered_file file, int line)
	    : file_(file.number), line_(line)
	{
		char* const local = reinterpret_cast<char*>(&text_) + 2 * sizeof(std::size_t);
		copy_short(local, text, size);
		local[size] = 0;
		const struct {
			const char* text;
			std::size_t size;
		} head = {local, size};
		std::memcpy(static_cast<void*>(&text_), &head, sizeof head);
	}
	static const std::size_t short_text = 15;

	// A copy always holds its own text, so that it outlives the element it
	// was read from. A move keeps a kept text where it is: only the
	// attribute array moves values that may hold one, inside one element.
	value(const value& other) : file_(other.file_ & ~kept_bit), line_(other.line_)
	{
		new (&text_) std::string(other.str());
	}
	value(value&& other) noexcept : file_(other.file_), line_(other.line_)
	{
		if (other.kept()) {
			std::memcpy(static_cast<void*>(&text_), static_cast<const void*>(&other.text_), sizeof text_);
		} else {
			new (&text_) std::string(std::move(other.text_));
		}
	}
	value& operator=(const value& other)
	{
		if (this != &other) {
			if (kept()) {
				new (&text_) std::string(other.str());
			} else {
				text_ = other.str();
			}
			file_ = other.file_ & ~kept_bit;
			line_ = other.line_;
		}
		return *this;
	}
	value& operator=(value&& other) noexcept
	{
		if (this != &other) {
			if (!kept()) {
				text_.~basic_string();
			}
			if (other.kept()) {
				std::memcpy(static_cast<void*>(&text_), static_cast<const void*>(&other.text_), sizeof text_);
			} else {
				new (&text_) std::string(std::move(other.text_));
			}
			file_ = other.file_;
			line_ = other.line_;
		}
		return *this;
	}
	~value()
	{
		if (!kept()) {
			text_.~basic_string();
		}
	}

	const std::string& str() const { return text_; }
	const std::string& val() const { return text_; }
	// The interned name of the source file (lives until exit); null when made by code.
	const std::string* filename() const
	{
		return (file_ & ~kept_bit) == 0 ? nullptr : detail::file_name(file_ & ~kept_bit);
	}
	// -1 when the value has no source position.
	int line() const { return line_; }

	// Whether the text is the document's, read where it is.
	bool kept() const { return (file_ & kept_bit) != 0; }
	// Whether the value has a heap block of its own (a text too long to sit
	// inside the string): what its destructor frees.
	bool holds_heap_block() const
	{
		const char* const d = text_.data();
		return !kept() && (d < reinterpret_cast<const char*>(this) ||
		                   d >= reinterpret_cast<const char*>(this) + sizeof(*this));
	}
	// Whether kept texts work with this build's strings (checked once, when
	// the program starts): when not, readers give every value its own text.
	static bool kept_texts_usable() noexcept;

  private:
	static std::uint32_t number_of(const std::string* filename)
	{
		return filename == nullptr ? 0 : detail::file_number(filename);
	}

	// Up to short_text bytes, in a few loads and stores that may overlap.
	static void copy_short(char* to, const char* from, std::size_t size)
	{
		if (size >= 8) {
			std::uint64_t first, last;
			std::memcpy(&first, from, 8);
			std::memcpy(&last, from + size - 8, 8);
			std::memcpy(to, &first, 8);
			std::memcpy(to + size - 8, &last, 8);
		} else if (size >= 4) {
			std::uint32_t first, last;
			std::memcpy(&first, from, 4);
			std::memcpy(&last, from + size - 4, 4);
			std::memcpy(to, &first, 4);
			std::memcpy(to + size - 4, &last, 4);
		} else if (size != 0) {
			to[0] = from[0];
			to[size / 2] = from[size / 2];
			to[size - 1] = from[size - 1];
		}
	}

	// What a std::string holding a text elsewhere consists of: the text, its
	// size and its room, then room for a short text of its own (unused).
	struct image {
		const char* text;
		std::size_t size;
		std::size_t room;
		std::size_t unused;
	};
	static_assert(sizeof(image) == sizeof(std::string), "a kept text is read through a string's own layout");
	// File numbers stay far below it (zml_value.cpp).
	static const std::uint32_t kept_bit = 0x80000000u;

	// A string of the value's own, or (kept) the image of one whose text the
	// document keeps: only the text is ever read from it, and it is never
	// destroyed.
	union {
		std::string text_;
	};
	std::uint32_t file_;
	std::int32_t line_;
};

// The one value every lookup of an absent attribute returns: empty text, no
// file, line -1. Nothing may change it.
const value& empty_value();

} // namespace zml
