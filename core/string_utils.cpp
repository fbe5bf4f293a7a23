// Splitting, joining and trimming of byte strings; no state, safe on any thread.
#include "core/string_utils.hpp"

#include "core/unit_test.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

bool is_newline(int c) { return c == '\r' || c == '\n'; }

bool is_whitespace(int c)
{
	// Only the "C" locale's white space; bytes above 127 never count, whatever
	// sign char has on this platform.
	switch (c) {
	case ' ':
	case '\t':
	case '\n':
	case '\v':
	case '\f':
	case '\r':
		return true;
	default:
		return false;
	}
}

std::string& strip(std::string& s)
{
	std::string::size_type begin = 0;
	while (begin < s.size() && is_whitespace(static_cast<unsigned char>(s[begin]))) {
		++begin;
	}
	std::string::size_type end = s.size();
	while (end > begin && is_whitespace(static_cast<unsigned char>(s[end - 1]))) {
		--end;
	}
	s.erase(end);
	s.erase(0, begin);
	return s;
}

namespace {
void add_piece(std::vector<std::string>& res, std::string piece, int flags)
{
	if (flags & STRIP_PIECES) {
		strip(piece);
	}
	if ((flags & DROP_EMPTY_PIECES) && piece.empty()) {
		return;
	}
	res.push_back(std::move(piece));
}
} // namespace

void split_into(const std::string& s, std::vector<std::string>& res, char delim, int flags)
{
	std::string::size_type start = 0;
	std::string::size_type pos = 0;
	while (pos < s.size()) {
		if (s[pos] != delim) {
			++pos;
			continue;
		}
		add_piece(res, s.substr(start, pos - start), flags);
		++pos;
		if (flags & STRIP_PIECES) {
			while (pos < s.size() && s[pos] == ' ') {
				++pos;
			}
		}
		start = pos;
	}
	add_piece(res, s.substr(start), flags);
}

std::vector<std::string> split(const std::string& s, char delim, int flags)
{
	std::vector<std::string> res;
	split_into(s, res, delim, flags);
	return res;
}

std::vector<std::string> split_any_of(const std::string& s, const std::string& delims)
{
	std::vector<std::string> res;
	const auto is_delim = [&delims](char c) { return delims.find(c) != std::string::npos; };
	std::string::size_type start = 0;
	std::string::size_type pos = 0;
	while (pos < s.size()) {
		if (is_delim(s[pos])) {
			res.push_back(s.substr(start, pos - start));
			while (pos < s.size() && is_delim(s[pos])) {
				++pos;
			}
			start = pos;
			continue;
		}
		++pos;
	}
	if (start < s.size()) {
		res.push_back(s.substr(start));
	}
	return res;
}

const char* split_into_ints(const char* s, int* output, int* output_size)
{
	const int capacity = *output_size;
	int count = 0;
	const char* pos = s;
	for (;;) {
		char* end = nullptr;
		errno = 0;
		long value = std::strtol(pos, &end, 10);
		if (end == pos) {
			break;
		}
		if (value > INT_MAX) {
			value = INT_MAX;
		} else if (value < INT_MIN) {
			value = INT_MIN;
		}
		if (count < capacity) {
			output[count] = static_cast<int>(value);
		}
		++count;
		pos = end;
		if (*pos != ',') {
			break;
		}
		++pos;
	}
	*output_size = count;
	return pos;
}

std::string join(const std::vector<std::string>& pieces, char separator)
{
	std::string res;
	for (std::vector<std::string>::size_type i = 0; i != pieces.size(); ++i) {
		if (i != 0) {
			res += separator;
		}
		res += pieces[i];
	}
	return res;
}

std::string join_ints(const int* values, int size)
{
	std::string res;
	for (int i = 0; i < size; ++i) {
		if (i != 0) {
			res += ',';
		}
		res += std::to_string(values[i]);
	}
	return res;
}

bool string_starts_with(const std::string& target, const std::string& prefix)
{
	return target.size() >= prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
}

namespace
{

// The length of the UTF-8 sequence of a printable character at p (before stop), or 0 when the bytes
// there are no such sequence: a stray byte, a cut or overlong one, or a C1 control, which terminals
// read as escapes as they do the C0 ones.
std::ptrdiff_t printable_utf8_length(const char* p, const char* stop)
{
	const unsigned char lead = static_cast<unsigned char>(*p);
	std::ptrdiff_t length = 0;
	unsigned int code = 0;
	if (lead >= 0xc2 && lead <= 0xdf) {
		length = 2;
		code = lead & 0x1f;
	} else if (lead >= 0xe0 && lead <= 0xef) {
		length = 3;
		code = lead & 0x0f;
	} else if (lead >= 0xf0 && lead <= 0xf4) {
		length = 4;
		code = lead & 0x07;
	} else {
		return 0;
	}
	if (stop - p < length) {
		return 0;
	}
	for (std::ptrdiff_t i = 1; i < length; ++i) {
		const unsigned char c = static_cast<unsigned char>(p[i]);
		if ((c & 0xc0) != 0x80) {
			return 0;
		}
		code = code << 6 | (c & 0x3f);
	}
	const unsigned int least[] = {0, 0, 0x80, 0x800, 0x10000};
	if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code <= 0x9f) {
		return 0;
	}
	return length;
}

} // namespace

namespace
{

// The same within the bytes from begin, at a byte before their end.
const char* character_start(const char* begin, const char* at)
{
	for (int back = 0; back != 3 && at != begin && (static_cast<unsigned char>(*at) & 0xC0) == 0x80; ++back) {
		--at;
	}
	return at;
}

} // namespace

std::size_t start_of_character(const std::string& text, std::size_t n)
{
	if (n >= text.size()) {
		return text.size();
	}
	return std::size_t(character_start(text.data(), text.data() + n) - text.data());
}

std::size_t past_characters(const std::string& text, std::size_t begin, std::size_t end, std::size_t n)
{
	std::size_t at = begin;
	for (; at < end && n > 0; --n) {
		do {
			++at;
		} while (at < end && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
	}
	return at;
}

namespace
{

// The bytes from begin to stop escaped for a message.
std::string escaped_for_message(const char* begin, const char* stop)
{
	std::string out;
	for (const char* p = begin; p != stop;) {
		const unsigned char c = static_cast<unsigned char>(*p);
		if ((c >= 0x20 && c < 0x7f) || c == '\t') {
			out += *p++;
			continue;
		}
		// Line breaks written as "\n" keep the message on one line; other control bytes and bytes
		// that are no character are written as "\x1b" and the like, so that a file of binary quoted
		// in a message cannot drive the terminal it is read on.
		if (c == '\n') {
			out += "\\n";
			++p;
			continue;
		}
		const std::ptrdiff_t length = c >= 0x80 ? printable_utf8_length(p, stop) : 0;
		if (length > 0) {
			out.append(p, p + length);
			p += length;
			continue;
		}
		static const char digits[] = "0123456789abcdef";
		out += "\\x";
		out += digits[c >> 4];
		out += digits[c & 0xf];
		++p;
	}
	return out;
}

} // namespace

std::string message_quote(const char* begin, const char* end)
{
	const std::ptrdiff_t shown = 40;
	// A cut inside a character would write its first bytes as "\xe2\x86": it falls before it.
	const char* const stop = end - begin <= shown ? end : character_start(begin, begin + shown);
	const std::string out = escaped_for_message(begin, stop);
	return stop == end ? out : out + "...";
}

std::string file_name_quote(const std::string& name)
{
	// The longest path the system opens (PATH_MAX): a longer name reaches no file, and a name read from
	// data (a portal's level, say) may run to megabytes, which no message line should carry.
	const std::size_t longest = 4096;
	const char* const begin = name.data();
	if (name.size() <= longest) {
		return escaped_for_message(begin, begin + name.size());
	}
	return escaped_for_message(begin, character_start(begin, begin + longest)) + "...";
}

std::string string_after_prefix(const std::string& target, const std::string& prefix)
{
	if (target.size() < prefix.size()) {
		return std::string();
	}
	return target.substr(prefix.size());
}

UNIT_TEST(test_split_into_ints)
{
	const char* buf = "4,18,7,245";
	const char* const buf_end = buf + std::strlen(buf);
	int values[6];
	int size = 6;
	const char* res = split_into_ints(buf, values, &size);
	CHECK_EQ(size, 4);
	CHECK_EQ(res, buf_end);
	CHECK_EQ(values[0], 4);
	CHECK_EQ(values[1], 18);
	CHECK_EQ(values[2], 7);
	CHECK_EQ(values[3], 245);

	values[1] = 0;
	size = 1;
	res = split_into_ints(buf, values, &size);
	CHECK_EQ(size, 4);
	CHECK_EQ(res, buf_end);
	CHECK_EQ(values[0], 4);
	CHECK_EQ(values[1], 0);
}
