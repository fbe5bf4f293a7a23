// The zml parser: one pass over the text into a node tree, with directives,
// base elements, templates, schema checks and the error reports of files.
#include "zml/zml_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <boost/make_shared.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preprocessor.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_node_builder_internal.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_template_internal.hpp"
#include "zml/zml_utils.hpp"

namespace zml {

namespace {

// Elements open at once. Real documents nest a handful of levels; a text that
// nests deeper than this is refused, because the tree would be too deep to
// write, copy or even free without exhausting the stack.
const std::size_t max_element_depth = 1000;

// Files read through one another by "@import" and "@include", the outermost
// counted. Each nested file costs a parse's frames of the stack, so a chain of
// thousands of files would exhaust it; real data nests two or three, and the
// preprocessor's own "@include" stops at the same number.
const std::size_t max_directive_depth = 64;

// Attributes of one element. Real elements hold a few dozen; each costs the
// parser and the tree a few hundred bytes while it is read (its pending entry,
// its name kept for the program's life, its place in the element's order), so
// an element holding more is refused rather than taking fifty times its text.
const std::size_t max_element_attributes = 65536;

const std::string& empty_string()
{
	static const std::string* s = new std::string;
	return *s;
}

// The parser's own byte classes: plain ASCII, whatever locale is in force.
enum byte_class : unsigned char {
	space_byte = 1,
	line_break_byte = 2,
	name_byte = 4,
	// Ends a run of plain value text: a line break, "#" or a double quote.
	value_stop_byte = 8,
	// Ends a run of quoted text: a double quote, a backslash or a line break.
	quoted_stop_byte = 16,
};

struct byte_classes {
	unsigned char of[256];
	constexpr byte_classes() : of()
	{
		for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
			of[static_cast<unsigned char>(c)] |= space_byte;
		}
		for (const char c : {'\r', '\n'}) {
			of[static_cast<unsigned char>(c)] |= line_break_byte | value_stop_byte | quoted_stop_byte;
		}
		for (int c = 0; c != 256; ++c) {
			if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
				of[c] |= name_byte;
			}
		}
		of[static_cast<unsigned char>('#')] |= value_stop_byte;
		of[static_cast<unsigned char>('"')] |= value_stop_byte | quoted_stop_byte;
		of[static_cast<unsigned char>('\\')] |= quoted_stop_byte;
	}
};

constexpr byte_classes classes;

inline unsigned char class_of(char c) { return classes.of[static_cast<unsigned char>(c)]; }

inline bool is_space(char c) { return (class_of(c) & space_byte) != 0; }

inline bool is_line_break(char c) { return (class_of(c) & line_break_byte) != 0; }

inline bool is_name_char(char c) { return (class_of(c) & name_byte) != 0; }

// The first byte at or after p that is not a name byte, or end.
inline const char* skip_name_bytes(const char* p, const char* end)
{
#if defined(__SSE2__)
	// Sixteen bytes at a time while that many remain: names are mostly a
	// few words long.
	const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
	while (end - p >= 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
		// (unsigned) byte - low < count, as a signed compare of flipped bytes.
		const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
		const __m128i letter = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(lower, _mm_set1_epi8('a')), flip),
		                                      _mm_set1_epi8(static_cast<char>(-128 + 26)));
		const __m128i digit = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), flip),
		                                     _mm_set1_epi8(static_cast<char>(-128 + 10)));
		const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
		const unsigned others =
		    ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore))) & 0xffff;
		if (others != 0) {
			return p + __builtin_ctz(others);
		}
		p += 16;
	}
#endif
	while (p != end && is_name_char(*p)) {
		++p;
	}
	return p;
}

// The first byte at or after p that is a double quote, a line break or the
// byte other, or end: the scalar loop stops on the bytes of stop_class, which
// are those same bytes.
template <char other, unsigned char stop_class> inline const char* skip_to_stop(const char* p, const char* end)
{
#if defined(__SSE2__)
	while (end - p >= 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
		const __m128i stops = _mm_or_si128(
		    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(other))),
		    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
		const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops));
		if (found != 0) {
			return p + __builtin_ctz(found);
		}
		p += 16;
	}
#endif
	while (p != end && !(class_of(*p) & stop_class)) {
		++p;
	}
	return p;
}

// The first byte at or after p that ends a run of quoted text (a double
// quote, a backslash or a line break), or end.
inline const char* skip_quoted_bytes(const char* p, const char* end)
{
	return skip_to_stop<'\\', quoted_stop_byte>(p, end);
}

// The first byte at or after p that ends a run of plain value text (a line
// break, "#" or a double quote), or end.
inline const char* skip_plain_bytes(const char* p, const char* end)
{
	return skip_to_stop<'#', value_stop_byte>(p, end);
}

// Interned file names: every value points at one shared, never freed copy.
typedef std::map<std::string, const std::string*> file_name_map;

file_name_map& source_file_names()
{
	static file_name_map* names = new file_name_map;
	return *names;
}

threading::mutex& source_file_names_mutex()
{
	static threading::mutex* m = new threading::mutex;
	return *m;
}

const int force_table_construction = (source_file_names(), source_file_names_mutex(), no_location(), 0);

const std::string* intern_file_name(const std::string& fname)
{
	{
		threading::lock lck(source_file_names_mutex());
		const file_name_map::const_iterator i = source_file_names().find(fname);
		if (i != source_file_names().end()) {
			return i->second;
		}
	}
	// Allocated without the lock held. When another thread stored the name in
	// between, its string is used and this one was never handed out.
	std::unique_ptr<const std::string> made(new std::string(fname));
	threading::lock lck(source_file_names_mutex());
	const std::pair<file_name_map::iterator, bool> entry =
	    source_file_names().insert(file_name_map::value_type(fname, made.get()));
	if (entry.second) {
		made.release();
	}
	return entry.first->second;
}

// The files this thread is reading right now through parse_zml_from_file,
// outermost first: a directive naming one of them would recurse without end.
thread_local std::vector<std::string> files_being_read;

// The elements the files further out on this thread hold open around the
// directive being read: an imported tree hangs below them, so the element
// bound counts them too, or a chain of files could build a tree as deep as
// the bound times the files.
thread_local std::size_t elements_open_outside = 0;

struct elements_held_open {
	explicit elements_held_open(std::size_t n) : n_(n) { elements_open_outside += n_; }
	~elements_held_open() { elements_open_outside -= n_; }
	elements_held_open(const elements_held_open&) = delete;
	elements_held_open& operator=(const elements_held_open&) = delete;
	const std::size_t n_;
};

struct file_being_read {
	explicit file_being_read(const std::string& fname) { files_being_read.push_back(fname); }
	~file_being_read() { files_being_read.pop_back(); }
	file_being_read(const file_being_read&) = delete;
	file_being_read& operator=(const file_being_read&) = delete;
};

// The stripped bounds of [begin, end).
void strip_bounds(const char*& begin, const char*& end)
{
	while (begin != end && is_space(*begin)) {
		++begin;
	}
	while (end != begin && is_space(*(end - 1))) {
		--end;
	}
}

const char* find_byte(const char* pos, const char* end, char c)
{
	const void* const found = std::memchr(pos, c, static_cast<std::size_t>(end - pos));
	return found ? static_cast<const char*>(found) : end;
}

// A text in place: in the parsed text or in a buffer of the parser.
struct text_range {
	const char* begin;
	const char* end;
	std::string str() const { return std::string(begin, end); }
};

// The stripped text of the tag at pos, which is advanced past its "]".
// The "]" that ends the tag whose text starts at p, or end; special tells
// whether a ":" or "(" (a prefix or a template call) comes before it.
const char* find_tag_end(const char* p, const char* end, bool& special)
{
	special = false;
#if defined(__SSE2__)
	while (end - p >= 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
		const unsigned closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']'))));
		const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(
		    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('(')))));
		if (closes != 0) {
			const int at = __builtin_ctz(closes);
			special = special || (marks & ((1u << at) - 1)) != 0;
			return p + at;
		}
		special = special || marks != 0;
		p += 16;
	}
#endif
	for (; p != end && *p != ']'; ++p) {
		if (*p == ':' || *p == '(') {
			special = true;
		}
	}
	return p;
}

// The stripped text of the tag at pos, which is advanced past its "]";
// special as find_tag_end gives it.
text_range parse_element(const char*& pos, const char* end, bool& special)
{
	const char* const open = pos;
	const char* const close = find_tag_end(open + 1, end, special);
	if (close == end) {
		throw parse_error("unexpected end of zml document while parsing element", open);
	}
	const char* first = open + 1;
	const char* last = close;
	strip_bounds(first, last);
	pos = close + 1;
	if (first == last) {
		throw parse_error("empty element", open);
	}
	return text_range{first, last};
}

// Out of line, as is parse_value: the usual attribute needs neither.
__attribute__((noinline)) text_range parse_name(const char*& pos, const char* end)
{
	const char* const start = pos;
	// The usual name: name bytes right up to the "=".
	const char* p = start;
	while (p != end && is_name_char(*p)) {
		++p;
	}
	if (p != end && *p == '=') {
		pos = p;
		return text_range{start, p};
	}
	const char* const eq = find_byte(start, end, '=');
	if (eq == end) {
		throw parse_error("unexpected end of zml document while parsing name", start);
	}
	pos = eq;
	const char* first = start;
	const char* last = eq;
	strip_bounds(first, last);
	for (const char* c = first; c != last; ++c) {
		if (!is_name_char(*c)) {
			throw parse_error("illegal character in zml attribute name", start + (c - first));
		}
	}
	return text_range{first, last};
}

// The assembled text [begin, end), trimmed unless it is all white space; the
// line feeds trimming removes from the front move the value's line.
text_range trimmed_value(const char* begin, const char* end, int& value_line)
{
	const char* first = begin;
	int line_feeds = 0;
	while (first != end && is_space(*first)) {
		if (*first == '\n') {
			++line_feeds;
		}
		++first;
	}
	if (first == end) {
		return text_range{begin, end};
	}
	const char* last = end;
	while (is_space(*(last - 1))) {
		--last;
	}
	value_line += line_feeds;
	return text_range{first, last};
}

// A value that is its input's bytes as they stand, the usual case: plain text
// up to the line end, or one quoted part without escapes, then at most blanks.
// Returns false, changing nothing, for any other value.
bool parse_simple_value(const char*& pos, const char* end, int& line, int& value_line, text_range& text)
{
	const char* p = pos;
	while (p != end && !(class_of(*p) & value_stop_byte)) {
		++p;
	}
	if (p == end) {
		return false;
	}
	if (*p != '"') {
		text = trimmed_value(pos, p, value_line);
		pos = p;
		return true;
	}
	if (p != pos) {
		return false;
	}
	const char* const inner = p + 1;
	const char* q = inner;
	int breaks = 0;
	for (; q != end; ++q) {
		const unsigned char c = class_of(*q);
		if (c & quoted_stop_byte) {
			if (!(c & line_break_byte)) {
				break;
			}
			++breaks;
		}
	}
	if (q == end || *q != '"') {
		return false;
	}
	const char* r = q + 1;
	while (r != end && is_space(*r) && !is_line_break(*r)) {
		++r;
	}
	if (r == end || (!is_line_break(*r) && *r != '#')) {
		return false;
	}
	const char* first = inner;
	while (first != q && is_space(*first)) {
		++first;
	}
	if (first == q) {
		// All white space: kept whole with the blanks after the quote.
		return false;
	}
	text = trimmed_value(inner, q, value_line);
	line += breaks;
	pos = r;
	return true;
}

// The value's text, in the parsed text when it stands there as it is, else
// assembled in scratch (a buffer the caller keeps, so that this seldom
// allocates); assembled tells which.
__attribute__((noinline)) text_range parse_value(const char*& pos, const char* end, int& line, int& value_line,
                                                std::string& scratch, bool& assembled)
{
	value_line = line;
	text_range text{pos, pos};
	assembled = false;
	if (parse_simple_value(pos, end, line, value_line, text)) {
		return text;
	}
	assembled = true;
	scratch.clear();
	const char* const value_start = pos;
	while (pos != end) {
		const char c = *pos;
		if (is_line_break(c) || c == '#') {
			break;
		}
		if (c != '"') {
			scratch += c;
			++pos;
			continue;
		}
		++pos;
		for (;;) {
			if (pos == end) {
				break;
			}
			if (*pos == '"') {
				++pos;
				break;
			}
			if (*pos == '\\' && pos + 1 != end) {
				++pos;
				// A backslash before n stays: the line-feed escape reaches later consumers.
				if (*pos == 'n') {
					scratch += '\\';
				}
			}
			if (is_line_break(*pos)) {
				++line;
			}
			scratch += *pos;
			++pos;
		}
	}
	if (pos == end) {
		throw parse_error(
		    "unexpected end of zml document while parsing value '" + quoted_prefix(value_start, end) + "'",
		    value_start);
	}
	return trimmed_value(scratch.data(), scratch.data() + scratch.size(), value_line);
}

bool same_text(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

struct open_element {
	node_ptr el;
	// The base elements defined in this element, for its children; made by
	// the first definition (most elements have none).
	std::unique_ptr<std::map<std::string, node_ptr>> scope_bases;
	bool from_base;
	// The template this element defines, when it is a definition: a call of it
	// inside its own definition would make the element a descendant of itself.
	zml_template* defines;
	// Where this element's attributes start in the parser's pending list and
	// its assembled values in the parser's buffer: they are put into the
	// element whole when it closes.
	std::size_t first_attr;
	std::size_t first_assembled;
	// Where its children start in the parser's list of children: they too are
	// put into it whole, in one block, when it closes.
	std::size_t first_child;
	// The names read so far with a text, once the element has too many to
	// search one by one.
	std::unique_ptr<std::unordered_set<std::string>> many_names;
	// One bit (name_bit) for each name read so far with a text: a clear bit
	// shows a name new without a search.
	std::uint64_t name_bits = 0;
	// The recent attribute order whose first names are, one for one, the
	// names read into the element so far (its place among the parser's
	// recent orders), or -1; and the count of orders made when it was made,
	// since a later order may take its place while the element is open.
	// Elements read like an earlier one then match their lines against its
	// names instead of scanning them, and need no search for their order.
	int predicted = -1;
	std::uint64_t predicted_made = 0;
};

// The open elements, innermost last. A closed element's entry is kept and
// filled again by the next element opened at that depth: documents nest a
// few levels and open thousands of elements.
class element_stack {
public:
	bool empty() const { return size_ == 0; }
	std::size_t size() const { return size_; }
	open_element& back() { return slots_[size_ - 1]; }
	const open_element* begin() const { return slots_.data(); }
	const open_element* end() const { return slots_.data() + size_; }

	void push(const node_ptr& el, bool from_base, zml_template* defines, std::size_t first_attr,
	          std::size_t first_assembled, std::size_t first_child)
	{
		if (size_ == slots_.size()) {
			slots_.emplace_back();
		}
		open_element& e = slots_[size_++];
		e.el = el;
		e.from_base = from_base;
		e.defines = defines;
		e.first_attr = first_attr;
		e.first_assembled = first_assembled;
		e.first_child = first_child;
		e.name_bits = 0;
		e.predicted = -1;
	}

	void pop()
	{
		open_element& e = slots_[--size_];
		e.el.reset();
		e.scope_bases.reset();
		e.many_names.reset();
	}

private:
	std::vector<open_element> slots_;
	std::size_t size_ = 0;
};

// The name's first eight bytes as one number that orders as the bytes do
// (a shorter name padded with zero bytes, which names never hold). The
// bytes up to text_end may be read.
std::uint64_t name_key(const char* name, std::size_t name_size, const char* text_end)
{
	if (name_size == 0) {
		return 0;
	}
	std::uint64_t key = 0;
	if (text_end - name >= 8) {
		std::memcpy(&key, name, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
		key = __builtin_bswap64(key);
#endif
		if (name_size < 8) {
			key &= ~std::uint64_t(0) << (8 * (8 - name_size));
		}
		return key;
	}
	const std::size_t size = name_size < 8 ? name_size : 8;
	for (std::size_t n = 0; n != size; ++n) {
		key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[n])) << (56 - 8 * n);
	}
	return key;
}

// name_key and second_key of a name of at least one byte at p, with sixteen
// bytes readable from p: two loads and a mask each, no byte loop.
inline void name_keys(const char* p, std::size_t size, std::uint64_t& key, std::uint64_t& key2)
{
	std::uint64_t first;
	std::uint64_t second;
	std::memcpy(&first, p, 8);
	std::memcpy(&second, p + 8, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	first = __builtin_bswap64(first);
	second = __builtin_bswap64(second);
#endif
	key = size < 8 ? first & (~std::uint64_t(0) << (8 * (8 - size))) : first;
	key2 = size <= 8 ? 0 : size < 16 ? second & (~std::uint64_t(0) << (8 * (16 - size))) : second;
}

// A name's place in a set of 64 (open_element::name_bits), from its first
// eight bytes and its size.
inline unsigned name_slot(std::uint64_t key, std::size_t size)
{
	return static_cast<unsigned>(((key ^ size) * UINT64_C(0x9e3779b97f4a7c15)) >> 58);
}

// A name's bit in open_element::name_bits.
inline std::uint64_t name_bit(std::uint64_t key, std::size_t size)
{
	return std::uint64_t(1) << name_slot(key, size);
}

// A name's second eight bytes as name_key gives them (zero for a short name).
inline std::uint64_t second_key(const char* name, std::size_t name_size, const char* text_end)
{
	return name_size > 8 ? name_key(name + 8, name_size - 8, text_end) : 0;
}

// Whether two names of equal size and equal first sixteen bytes are equal.
inline bool same_tail(const char* a, const char* b, std::size_t size)
{
	return size <= 16 || std::memcmp(a + 16, b + 16, size - 16) == 0;
}

// An attribute read into an open element: bounds only, so that its strings
// are made once, in the element, when the element closes.
struct pending_attr {
	// Left unset: the reader fills every field of an entry it adds in place.
	pending_attr() {}
	std::uint64_t key;
	std::uint64_t key2;
	const char* name;
	std::size_t name_size;
	// In the parsed text, or (when assembled) at text_offset in the parser's buffer.
	const char* text;
	std::size_t text_offset;
	std::size_t text_size;
	bool assembled;
	int line;
};
static_assert(std::is_trivially_copyable<pending_attr>::value, "pending entries are moved as bytes");

// The pending attributes of the open elements, innermost last: a vector
// whose run of attribute lines writes its entries in place, with the room
// made before the run, so that the run calls nothing.
class pending_list {
public:
	std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
	const pending_attr* data() const { return begin_; }
	const pending_attr& operator[](std::size_t n) const { return begin_[n]; }
	// Whether count more entries fit without grow.
	bool has_room(std::size_t count) const { return static_cast<std::size_t>(room_end_ - end_) >= count; }
	// Adds an entry where has_room(1).
	void push_back(const pending_attr& a) { *end_++ = a; }
	// Drops the entries from n on.
	void shrink(std::size_t n) { end_ = begin_ + n; }
	// Where has_room(count): [end(), room_end()) may be filled, then taken
	// with set_end.
	pending_attr* end() { return end_; }
	pending_attr* room_end() { return room_end_; }
	void set_end(pending_attr* end) { end_ = end; }
	// Room for count more entries: doubled, but to no more than most entries
	// in all unless count needs more.
	__attribute__((noinline)) void grow(std::size_t count, std::size_t most)
	{
		const std::size_t size = this->size();
		const std::size_t room = static_cast<std::size_t>(room_end_ - begin_);
		std::size_t grown = room < 64 ? 64 : room * 2;
		if (grown > most) {
			grown = most;
		}
		if (grown < size + count) {
			grown = size + count;
		}
		std::unique_ptr<pending_attr[]> made(new pending_attr[grown]);
		if (size != 0) {
			std::memcpy(static_cast<void*>(made.get()), begin_, size * sizeof(pending_attr));
		}
		entries_ = std::move(made);
		begin_ = entries_.get();
		end_ = begin_ + size;
		room_end_ = begin_ + grown;
	}

private:
	std::unique_ptr<pending_attr[]> entries_;
	pending_attr* begin_ = nullptr;
	pending_attr* end_ = nullptr;
	pending_attr* room_end_ = nullptr;
};

// The most attribute lines one call of the run reads.
const std::size_t attribute_run_room = 64;

// Beyond this many attributes an element's duplicate check uses a hash set.
const std::size_t linear_name_search = 32;

class parser {
public:
	parser(const std::string& fname, const std::string& text, bool must_have_root, const schema* s)
	    : fname_(fname), begin_(text.data()), end_(text.data() + text.size()), pos_(begin_),
	      must_have_root_(must_have_root), root_schema_(s), line_(1), token_(begin_),
	      store_(expected_tree_bytes(text.size()))
	{
		schemas_.push_back(nullptr);
		fname_number_ = value::numbered_file{detail::file_number(intern_file_name(fname))};
		std::memset(first_name_orders_, -1, sizeof first_name_orders_);
	}

	node_ptr run()
	{
		for (;;) {
			skip_space();
			if (pos_ == end_) {
				if (must_have_root_ && !result_) {
					fail("empty zml document for filename '" + fname_ + "'");
				}
				if (!stack_.empty()) {
					fail("unexpected end of zml document");
				}
				// The file's last comment lines, after its element, are written back after it.
				if (result_ && !pending_comment_.empty()) {
					result_->set_tail_comment(pending_comment_);
					pending_comment_.clear();
				}
				return result_;
			}
			token_ = pos_;
			try {
				switch (*pos_) {
				case '[':
					element_tag();
					break;
				case '@':
					directive();
					break;
				case '#':
					comment();
					break;
				default:
					if (is_name_char(*pos_)) {
						attribute();
					} else {
						unexpected();
					}
				}
			} catch (const schema_error& e) {
				fail(e.message);
			}
		}
	}

private:
	[[noreturn]] void fail(const std::string& text, const char* loc = no_location())
	{
		std::ostringstream msg;
		msg << fname_ << " line " << line_ << ": " << text;
		throw parse_error(msg.str(), loc);
	}

	void skip_space()
	{
		// In locals: the bytes read could alias the members. The text's
		// closing zero byte ends every loop here.
		const char* p = pos_;
		int line = line_;
		// The usual run: a line feed and the next line's tabs.
		if (*p == '\n') {
			++line;
			++p;
			while (*p == '\t') {
				++p;
			}
		}
		for (unsigned char c; (c = class_of(*p)) & space_byte; ++p) {
			line += (c & line_break_byte) ? 1 : 0;
		}
		pos_ = p;
		line_ = line;
	}

	void element_tag()
	{
		bool special = false;
		const text_range tag = parse_element(pos_, end_, special);
		if (*tag.begin == '/') {
			close_tag(tag.begin + 1, static_cast<std::size_t>(tag.end - tag.begin - 1));
		} else {
			open_tag(tag, !special);
		}
	}

	void close_tag(const char* close_name, std::size_t close_size)
	{
		if (stack_.empty()) {
			fail("close element found when there are no elements", token_);
		}
		open_element& top = stack_.back();
		const std::string& open_name = top.el->name();
		if (open_name.size() != close_size || std::memcmp(open_name.data(), close_name, close_size) != 0) {
			fail("mismatch between open and close elements: '" + top.el->name() + "' vs '" +
			         std::string(close_name, close_size) + "'",
			     token_);
		}
		node_builder::adopt_children(*top.el, children_, top.first_child);
		finish_attributes(top);
		// Comment lines before the close tag are the element's last lines, not the next element's first.
		if (!pending_comment_.empty()) {
			top.el->set_end_comment(pending_comment_);
			pending_comment_.clear();
		}
		if (schemas_.back()) {
			schemas_.back()->validate_node(top.el);
		}
		schemas_.pop_back();
		stack_.pop();
	}

	// Makes the element's pending attributes: one sorted array, the later of
	// two equal names winning as set_attr would, and the order they were read in.
	void finish_attributes(open_element& e)
	{
		node& el = *e.el;
		const std::size_t count = attrs_.size() - e.first_attr;
		if (count == 0) {
			return;
		}
		const std::size_t before_size = node_builder::attr_order(el) ? node_builder::attr_order(el)->size() : 0;
		// The order the names were matched against while read is the only
		// recent order they can match whole (no two recent orders are alike).
		recent_order* recent = nullptr;
		if (e.predicted >= 0 && before_size == 0) {
			recent_order& predicted = recent_orders_[static_cast<std::size_t>(e.predicted)];
			if (predicted.made == e.predicted_made && predicted.size() == count) {
				recent = &predicted;
			}
		}
		if (!recent) {
			recent = find_recent_order(el, e.first_attr);
		}
		node::attr_map& attributes = node_builder::attributes(el);
		bool sorted_here = false;
		if (attributes.empty()) {
			// The names alone decide which attributes are taken in which
			// order, so an element read with the same names reuses it.
			const std::vector<std::uint32_t>* take = &sorted_;
			if (recent && before_size == 0 && !recent->take.empty()) {
				take = &recent->take;
			} else {
				// Names taken in an order made before were counted when it
				// was made: only new ones are counted (by sort_names).
				sort_names(e.first_attr);
				sorted_here = true;
				if (recent && before_size == 0) {
					recent->take = sorted_;
				}
			}
			node_builder::reserve_attributes(el, take->size());
			// In locals: making an attribute stores to memory the compiler
			// cannot tell from the parser's members.
			const pending_attr* const read = attrs_.data() + e.first_attr;
			const char* const assembled = assembled_.data();
			const value::numbered_file file = fname_number_;
			// A recent order holds the names already made: the element's
			// earlier names, then the ones read into it.
			const attr_name* const names = recent ? recent->names.data() + before_size : nullptr;
			for (const std::uint32_t n : *take) {
				const pending_attr& a = read[n];
				const attr_name name = names ? names[n] : attr_name(a.name, a.name_size);
				const char* const text = a.assembled ? assembled + a.text_offset : a.text;
				node_builder::append_sorted_attribute(el, name, text, a.text_size, file, a.line);
			}
		} else {
			check_attribute_count(e.first_attr);
			for (std::size_t n = e.first_attr; n != attrs_.size(); ++n) {
				const pending_attr& a = attrs_[n];
				node_builder::add_attribute(el, a.name, a.name_size, text_of(a), a.text_size, fname_number_, a.line);
			}
		}
		if (recent) {
			node_builder::set_kept_attr_order(el, *store_, recent->order);
		} else {
			recent = &make_attr_order(el, e.first_attr, sorted_here && before_size == 0);
		}
		// The next element whose first name is this order's first is read
		// against this order.
		const recent_order::name_entry& first = recent->keys.front();
		first_name_orders_[name_slot(first.key, first.size)] =
		    static_cast<signed char>(recent - recent_orders_.data());
		attrs_.shrink(e.first_attr);
		assembled_.resize(e.first_assembled);
	}

	// Leaves in sorted_ the positions (from first_attr) of the pending
	// attributes to keep, in name order: the last of each name.
	void sort_names(std::size_t first_attr)
	{
		const std::size_t count = attrs_.size() - first_attr;
		if (count > max_element_attributes) {
			refuse_attributes(first_attr);
		}
		sorted_.resize(count);
		for (std::size_t n = 0; n != count; ++n) {
			sorted_[n] = static_cast<std::uint32_t>(n);
		}
		const pending_attr* const base = attrs_.data() + first_attr;
		// Stable, so equal names keep their document order. Names are told
		// apart by their first eight bytes nearly always.
		const auto before = [base](std::uint32_t a, std::uint32_t b) { return name_before(base[a], base[b]); };
		if (count <= linear_name_search) {
			// An element has a handful of attributes: insertion sort, which needs no buffer.
			for (std::size_t n = 1; n < count; ++n) {
				const std::uint32_t moving = sorted_[n];
				std::size_t m = n;
				for (; m != 0 && before(moving, sorted_[m - 1]); --m) {
					sorted_[m] = sorted_[m - 1];
				}
				sorted_[m] = moving;
			}
		} else {
			std::stable_sort(sorted_.begin(), sorted_.end(), before);
		}
		std::size_t kept = 0;
		for (std::size_t n = 0; n != count; ++n) {
			if (n + 1 != count && same_name(base[sorted_[n]], base[sorted_[n + 1]])) {
				continue;
			}
			sorted_[kept++] = sorted_[n];
		}
		sorted_.resize(kept);
	}

	const char* text_of(const pending_attr& a) const { return a.assembled ? assembled_.data() + a.text_offset : a.text; }

	static bool same_name(const pending_attr& a, const pending_attr& b)
	{
		return a.key == b.key && a.name_size == b.name_size && a.key2 == b.key2 &&
		       same_tail(a.name, b.name, a.name_size);
	}

	static bool name_before(const pending_attr& a, const pending_attr& b)
	{
		if (a.key != b.key) {
			return a.key < b.key;
		}
		const std::size_t size = a.name_size < b.name_size ? a.name_size : b.name_size;
		const int c = std::memcmp(a.name, b.name, size);
		return c != 0 ? c < 0 : a.name_size < b.name_size;
	}

	// An attribute order made lately, which elements read later with the
	// same names share.
	struct recent_order {
		node_builder::shared_order order;
		// Each name's first eight bytes (name_key), the next eight and its
		// size, side by side for the compare of every element read.
		// After the last name's entry comes one that no line matches (its
		// reach is more than any text's size).
		struct name_entry {
			// The name's first sixteen bytes as two plain loads give them, and
			// masks of the bytes that are the name's: a line is matched
			// against them without a scan for the end of its name.
			std::uint64_t bytes[2];
			std::uint64_t mask[2];
			// The bytes that must lie between the line's start and the end of
			// the text for a match: sixteen (two loads), and at least the
			// name, "=" and two bytes of text (a quote and one byte, or two
			// bytes of bare text or its line end).
			std::size_t reach;
			std::size_t size;
			std::uint64_t key;
			std::uint64_t key2;
			// name_bit of the name.
			std::uint64_t bit;
			// The bit too when the name comes earlier in the order, else 0:
			// a line matched against the order can repeat a name read into
			// the element only then.
			std::uint64_t repeat_bit;
			const char* name;
		};
		std::size_t size() const { return names.size(); }
		std::vector<name_entry> keys;
		// Which attributes of an element read with just these names are
		// kept, in name order (as sort_names leaves them); empty until known.
		std::vector<std::uint32_t> take;
		// The order's names as the elements' attributes hold them.
		std::vector<attr_name> names;
		// The count of orders the parser had made when it made this one.
		std::uint64_t made = 0;
	};

	// Whether the line at p, with e.reach bytes readable, starts with e's
	// name and "=" (and then two more bytes are readable).
	static bool starts_with_name(const recent_order::name_entry& e, const char* p)
	{
		std::uint64_t first;
		std::uint64_t second;
		std::memcpy(&first, p, 8);
		std::memcpy(&second, p + 8, 8);
		if ((((first ^ e.bytes[0]) & e.mask[0]) | ((second ^ e.bytes[1]) & e.mask[1])) != 0 || p[e.size] != '=') {
			return false;
		}
		return e.size <= 16 || same_bytes(p + 16, e.name + 16, e.size - 16);
	}

	// memcmp's equality without a call: the run of attribute lines calls
	// nothing, so that it keeps its constants in registers.
	static bool same_bytes(const char* a, const char* b, std::size_t size)
	{
		for (std::size_t n = 0; n != size; ++n) {
			if (a[n] != b[n]) {
				return false;
			}
		}
		return true;
	}

	// The recent order whose first name is the name of size bytes at p with
	// these keys (the last one read or made of those with that first name),
	// or null.
	const recent_order* order_starting_with(std::uint64_t key, std::uint64_t key2, std::size_t size,
	                                        const char* p) const
	{
		const int at = first_name_orders_[name_slot(key, size)];
		if (at < 0) {
			return nullptr;
		}
		const recent_order& order = recent_orders_[static_cast<std::size_t>(at)];
		const recent_order::name_entry& e = order.keys.front();
		if (e.key != key || e.size != size || e.key2 != key2 ||
		    (size > 16 && !same_bytes(p + 16, e.name + 16, size - 16))) {
			return nullptr;
		}
		return &order;
	}

	// The recent order that is the element's order before plus the names
	// read into it, or null.
	recent_order* find_recent_order(const node& el, std::size_t first_attr)
	{
		const node_builder::shared_order& before = node_builder::attr_order(el);
		const std::size_t before_size = before ? before->size() : 0;
		const std::size_t size = before_size + attrs_.size() - first_attr;
		for (recent_order& candidate : recent_orders_) {
			if (candidate.size() != size) {
				continue;
			}
			const std::vector<std::string>& names = *candidate.order;
			std::size_t n = 0;
			while (n != before_size && same_text(names[n], (*before)[n])) {
				++n;
			}
			// An order that does not begin with the element's own order is no
			// match; the names read into the element start only after it.
			if (n != before_size) {
				continue;
			}
			const pending_attr* a = attrs_.data() + first_attr;
			for (const recent_order::name_entry* k = candidate.keys.data() + n; n != size; ++n, ++k, ++a) {
				if (k->key != a->key || k->size != a->name_size || k->key2 != a->key2 ||
				    (a->name_size > 16 && !same_tail(names[n].data(), a->name, a->name_size))) {
					break;
				}
			}
			if (n == size) {
				return &candidate;
			}
		}
		return nullptr;
	}

	// Gives the element the order it had before plus the names read into
	// it, and keeps it for later elements (the slot it is kept in is
	// returned); with_take when sorted_ holds what sort_names made of just
	// those names.
	recent_order& make_attr_order(node& el, std::size_t first_attr, bool with_take)
	{
		const node_builder::shared_order& before = node_builder::attr_order(el);
		const std::size_t before_size = before ? before->size() : 0;
		const std::size_t size = before_size + attrs_.size() - first_attr;
		const std::shared_ptr<std::vector<std::string>> made = std::make_shared<std::vector<std::string>>();
		made->reserve(size);
		if (before) {
			made->insert(made->end(), before->begin(), before->end());
		}
		for (std::size_t n = first_attr; n != attrs_.size(); ++n) {
			made->emplace_back(attrs_[n].name, attrs_[n].name_size);
		}
		(*store_).keep(made);
		node_builder::set_kept_attr_order(el, *store_, made);
		recent_order* slot;
		if (recent_orders_.size() < recent_order_count) {
			recent_orders_.emplace_back();
			slot = &recent_orders_.back();
		} else {
			slot = &recent_orders_[next_recent_order_];
			next_recent_order_ = (next_recent_order_ + 1) % recent_order_count;
		}
		slot->order = made;
		slot->made = ++orders_made_;
		slot->keys.resize(size + 1);
		slot->names.resize(size);
		// The names met so far, by their one interned copy, once there are
		// too many to compare one by one.
		std::unordered_set<const char*> met;
		for (std::size_t n = 0; n != size; ++n) {
			const std::string& name = (*made)[n];
			slot->names[n] = attr_name(name);
			recent_order::name_entry& e = slot->keys[n];
			e.key = name_key(name.data(), name.size(), name.data() + name.size());
			e.key2 = second_key(name.data(), name.size(), name.data() + name.size());
			e.size = name.size();
			e.reach = e.size + 3 > 16 ? e.size + 3 : 16;
			e.bit = name_bit(e.key, e.size);
			e.name = slot->names[n].data();
			bool repeated = false;
			if (size <= linear_name_search) {
				for (std::size_t m = 0; m != n && !repeated; ++m) {
					repeated = slot->names[m] == slot->names[n];
				}
			} else {
				repeated = !met.insert(e.name).second;
			}
			e.repeat_bit = repeated ? e.bit : 0;
			unsigned char bytes[16] = {};
			unsigned char mask[16] = {};
			const std::size_t head = name.size() < 16 ? name.size() : 16;
			std::memcpy(bytes, name.data(), head);
			std::memset(mask, 0xff, head);
			std::memcpy(e.bytes, bytes, 16);
			std::memcpy(e.mask, mask, 16);
		}
		recent_order::name_entry& last = slot->keys[size];
		last = recent_order::name_entry();
		last.reach = SIZE_MAX;
		slot->take.clear();
		if (with_take) {
			slot->take = sorted_;
		}
		return *slot;
	}

	// Whether the last attribute's name has a non-empty text among the
	// attributes read into the element before it.
	bool earlier_name_has_text(open_element& e)
	{
		const std::size_t last = attrs_.size() - 1;
		const pending_attr& a = attrs_[last];
		if (last - e.first_attr < linear_name_search) {
			for (std::size_t n = e.first_attr; n != last; ++n) {
				if (attrs_[n].text_size != 0 && same_name(attrs_[n], a)) {
					return true;
				}
			}
			return false;
		}
		if (!e.many_names) {
			e.many_names.reset(new std::unordered_set<std::string>);
			for (std::size_t n = e.first_attr; n != last; ++n) {
				if (attrs_[n].text_size != 0) {
					e.many_names->emplace(attrs_[n].name, attrs_[n].name_size);
				}
			}
		}
		return e.many_names->count(std::string(a.name, a.name_size)) != 0;
	}

	// plain when the tag is a bare name, as most are: no prefix, no template call.
	void open_tag(const text_range& tag, bool plain)
	{
		// The usual element: a bare name inside another element, with no
		// schema, no base element in scope and no comment before it.
		if (plain && !stack_.empty() && !schemas_.back() && !stack_.back().scope_bases &&
		    pending_comment_.empty()) {
			if (stack_.size() + elements_open_outside >= max_element_depth) {
				fail("elements nested too deeply", token_);
			}
			schemas_.push_back(nullptr);
			children_.push_back(node_builder::make(tag.begin, tag.end, *store_));
			stack_.push(children_.back(), false, nullptr, attrs_.size(), assembled_.size(), children_.size());
			return;
		}
		std::string text = tag.str();
		const char* const after_tag = pos_;
		if (stack_.empty()) {
			if (result_) {
				fail("multiple root elements found", token_);
			}
			schemas_.push_back(root_schema_);
		} else {
			if (stack_.size() + elements_open_outside >= max_element_depth) {
				fail("elements nested too deeply", token_);
			}
			schemas_.push_back(schemas_.back() ? schemas_.back()->get_element_schema(text) : nullptr);
		}
		const schema* const element_schema = schemas_.back();

		std::string prefix;
		std::string name;
		const std::string::size_type colon = plain ? std::string::npos : text.find(':');
		if (colon != std::string::npos) {
			prefix = text.substr(0, colon);
			name = text.substr(colon + 1);
		} else {
			name = std::move(text);
		}

		const bool template_prefix = !prefix.empty() && prefix == "template";
		const bool base_prefix = !prefix.empty() && prefix == "base";
		node_ptr template_base;
		const std::string::size_type paren = template_prefix || plain ? std::string::npos : name.find('(');
		if (paren != std::string::npos) {
			const std::string::size_type close = name.find(')', paren + 1);
			const std::string args = name.substr(
			    paren + 1, close == std::string::npos ? std::string::npos : close - paren - 1);
			name.erase(paren);
			const std::vector<std::string> arg_values = split(args, ',', DROP_EMPTY_PIECES | STRIP_PIECES);

			const zml_template_ptr t = find_template(name);
			if (!t) {
				fail("unrecognized template call: '" + name + "'\n", after_tag);
			}
			for (const open_element& e : stack_) {
				if (e.defines == t.get()) {
					fail("template '" + name + "' called inside its own definition", token_);
				}
			}
			node_ptr el = call_template(*t, arg_values);
			ASSERT_LOG(el, "el");
			if (prefix.empty()) {
				if (stack_.empty()) {
					result_ = el;
				} else {
					children_.push_back(el);
				}
				schemas_.pop_back();
				return;
			}
			template_base = el;
			name = prefix;
			prefix.clear();
		}

		node_ptr el;
		bool from_base = false;
		if (!stack_.empty() && stack_.back().scope_bases) {
			const std::map<std::string, node_ptr>::const_iterator base = stack_.back().scope_bases->find(name);
			if (base != stack_.back().scope_bases->end()) {
				el = deep_copy(base->second);
				from_base = true;
			}
		}
		if (!el) {
			el = node_builder::make(name.data(), name.data() + name.size(), *store_);
		}
		el->set_schema(element_schema);
		if (template_base) {
			merge_over(template_base, el);
		}
		if (!pending_comment_.empty()) {
			el->set_comment(pending_comment_);
			pending_comment_.clear();
		}

		zml_template* defines = nullptr;
		if (template_prefix) {
			el = template_definition(name, after_tag, defines);
			from_base = false;
		} else if (base_prefix && !template_base) {
			if (stack_.empty()) {
				fail("base element found at root", token_);
			}
			el->set_prefix("base");
			std::unique_ptr<std::map<std::string, node_ptr>>& bases = stack_.back().scope_bases;
			if (!bases) {
				bases.reset(new std::map<std::string, node_ptr>);
			}
			(*bases)[name] = el;
			stack_.back().el->set_base_element(name, el);
		} else if (prefix.empty()) {
			if (stack_.empty()) {
				result_ = el;
			} else {
				children_.push_back(el);
			}
		} else {
			fail("unrecognized element prefix", after_tag);
		}
		stack_.push(el, from_base, defines, attrs_.size(), assembled_.size(), children_.size());
	}

	node_ptr template_definition(const std::string& name, const char* after_tag, zml_template*& defines)
	{
		const std::string::size_type blank = name.find(' ');
		if (blank == std::string::npos) {
			fail("no template name found for template '" + name + "'", after_tag);
		}
		const std::string element = name.substr(0, blank);
		std::string::size_type start = blank + 1;
		while (start != name.size() && is_space(name[start])) {
			++start;
		}
		const std::string::size_type open = name.find('(', start);
		const std::string::size_type close = open == std::string::npos ? open : name.find(')', open + 1);
		if (close == std::string::npos) {
			fail("no arg list found for template '" + name + "'", after_tag);
		}
		zml_template_ptr t(new zml_template);
		t->node.reset(new node(element));
		const std::string args = name.substr(open + 1, close - open - 1);
		if (!args.empty()) {
			for (const std::string& arg : split(args, ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
				t->arg_names.push_back("{" + arg + "}");
			}
		}
		std::string template_name = name.substr(start, open - start);
		strip(template_name);
		store_template(template_name, t);
		defines = t.get();
		// Keep the definition alive while it is open, whatever later
		// definitions of the same name do to the registry.
		definitions_.push_back(t);
		return t->node;
	}

	void attribute()
	{
		if (stack_.empty()) {
			fail("attributes found at root", token_);
		}
		if (attribute_run()) {
			return;
		}
		text_range name;
		text_range text;
		int value_line = line_;
		bool assembled = false;
		if (!quoted_attribute(name, text)) {
			name = parse_name(pos_, end_);
			++pos_;
			text = parse_value(pos_, end_, line_, value_line, value_scratch_, assembled);
		}
		if (schemas_.back()) {
			schemas_.back()->validate_attribute(name.str(), text.str());
		}
		open_element& top = stack_.back();
		pending_attr a;
		a.name = name.begin;
		a.name_size = static_cast<std::size_t>(name.end - name.begin);
		a.key = name_key(a.name, a.name_size, end_);
		a.key2 = second_key(a.name, a.name_size, end_);
		a.text_size = static_cast<std::size_t>(text.end - text.begin);
		a.assembled = assembled;
		a.text = text.begin;
		a.text_offset = assembled_.size();
		if (a.assembled) {
			// Kept as an offset: the buffer may move as it grows.
			a.text = nullptr;
			assembled_.append(text.begin, text.end);
		}
		a.line = value_line;
		if (!attrs_.has_room(1)) {
			make_attribute_room(1);
		}
		attrs_.push_back(a);
		// Read here, not matched against an order.
		top.predicted = -1;
		const std::uint64_t bit = name_bit(a.key, a.name_size);
		if (!top.from_base && ((!top.el->attributes().empty() && top.el->has_attr(name.str())) ||
		                       ((top.name_bits & bit) != 0 && earlier_name_has_text(top)))) {
			fail("attribute appears multiple times", token_);
		}
		if (a.text_size != 0) {
			top.name_bits |= bit;
		}
		if (!pending_comment_.empty()) {
			top.el->set_attr_comment(name.str(), pending_comment_);
			pending_comment_.clear();
		}
		if (top.many_names && a.text_size != 0) {
			top.many_names->insert(name.str());
		}
	}

	// Refuses the element, which holds more than max_element_attributes
	// pending attributes, at the line of the first one past the bound.
	// Refuses the element whose pending attributes start at first_attr
	// when it holds more than max_element_attributes. Out of line: a parse
	// of the usual elements keeps its registers for them.
	__attribute__((noinline)) void check_attribute_count(std::size_t first_attr)
	{
		if (attrs_.size() - first_attr > max_element_attributes) {
			refuse_attributes(first_attr);
		}
	}

	[[noreturn]] __attribute__((noinline, cold)) void refuse_attributes(std::size_t first_attr)
	{
		const pending_attr& past = attrs_[first_attr + max_element_attributes];
		line_ = past.line;
		fail("more than " + std::to_string(max_element_attributes) + " attributes in one element", past.name);
	}

	// Room for count more pending attributes. The bound is checked here, as
	// the list grows, for every open element, and when an element closes:
	// never for the usual line. The room stops a run's length past the
	// innermost element's bound, so that an element past it grows the list
	// again (or closes) before it holds much more.
	__attribute__((noinline)) void make_attribute_room(std::size_t count)
	{
		for (const open_element* e = stack_.begin(); e != stack_.end(); ++e) {
			const std::size_t last = e + 1 != stack_.end() ? e[1].first_attr : attrs_.size();
			if (last - e->first_attr > max_element_attributes) {
				refuse_attributes(e->first_attr);
			}
		}
		const open_element& top = stack_.back();
		attrs_.grow(count, top.first_attr + max_element_attributes + attribute_run_room + 1);
	}

	// Reads the usual attributes (as quoted_attribute takes them, or with
	// bare text as parse_simple_value takes it) one line after another, as
	// long as nothing else needs doing for them: the element is a plain one,
	// nothing is pending and no name comes again. Stops before anything else,
	// leaving it to the general path; false when it read none.
	// The text ends in a zero byte (it is a std::string's), which no loop here
	// passes: the blanks between lines are skipped without a bounds test.
	__attribute__((noinline)) bool attribute_run()
	{
		open_element& top = stack_.back();
		if (schemas_.back() || top.from_base || top.many_names || !pending_comment_.empty() ||
		    !top.el->attributes().empty()) {
			return false;
		}
		const char* const end = end_;
		const char* p = pos_;
		int line = line_;
		std::uint64_t name_bits = top.name_bits;
		// The order whose first names the names read into the element so far
		// are, one for one, if any, and its entry for the next name.
		const recent_order* expected = nullptr;
		const recent_order::name_entry* next = nullptr;
		if (top.predicted >= 0) {
			const recent_order& order = recent_orders_[static_cast<std::size_t>(top.predicted)];
			if (order.made == top.predicted_made) {
				expected = &order;
				next = order.keys.data() + (attrs_.size() - top.first_attr);
			}
		}
		const bool element_first = attrs_.size() == top.first_attr;
		if (!attrs_.has_room(attribute_run_room)) {
			make_attribute_room(attribute_run_room);
		}
		pending_attr* out = attrs_.end();
		pending_attr* const room_end = attrs_.room_end();
		for (;;) {
			if (out == room_end) {
				// The caller comes back for the rest.
				break;
			}
			const char* eq;
			if (next && static_cast<std::size_t>(end - p) >= next->reach && starts_with_name(*next, p)) {
				// Name bytes, as the order's are, then "=".
				eq = p + next->size;
			} else {
				expected = nullptr;
				next = nullptr;
				eq = skip_name_bytes(p, end);
				if (end - eq < 3 || eq[0] != '=') {
					break;
				}
			}
			const char* text_begin;
			const char* text_end;
			const char* r;
			if (__builtin_expect(eq[1] == '"', 1)) {
				text_begin = eq + 2;
				text_end = skip_quoted_bytes(text_begin, end);
				if (text_end == end || *text_end != '"' || text_end == text_begin || is_space(*text_begin) ||
				    is_space(*(text_end - 1))) {
					break;
				}
				r = text_end + 1;
				if (*r != '\n') {
					while ((class_of(*r) & (space_byte | line_break_byte)) == space_byte) {
						++r;
					}
					if (r == end || !(is_line_break(*r) || *r == '#')) {
						break;
					}
				}
			} else {
				// Bare text up to the line end or a comment, blanks trimmed; a
				// quote inside it, or nothing but blanks, is the general path's.
				text_begin = eq + 1;
				while ((class_of(*text_begin) & (space_byte | line_break_byte)) == space_byte) {
					++text_begin;
				}
				r = skip_plain_bytes(text_begin, end);
				if (r == end || *r == '"' || r == text_begin) {
					break;
				}
				text_end = r;
				while (is_space(*(text_end - 1))) {
					--text_end;
				}
			}
			const std::size_t name_size = static_cast<std::size_t>(eq - p);
			std::uint64_t key;
			std::uint64_t key2;
			std::uint64_t bit;
			if (next) {
				// The names read so far are the order's first ones: this one
				// repeats none of them unless the order repeats it.
				if ((name_bits & next->repeat_bit) != 0) {
					break;
				}
				key = next->key;
				key2 = next->key2;
				bit = next->bit;
			} else {
				if (end - p >= 16) {
					name_keys(p, name_size, key, key2);
				} else {
					key = name_key(p, name_size, end);
					key2 = second_key(p, name_size, end);
				}
				bit = name_bit(key, name_size);
				if ((name_bits & bit) != 0) {
					// Perhaps the same name again: the general path tells.
					break;
				}
			}
			name_bits |= bit;
			if (next) {
				++next;
			} else if (element_first && out == attrs_.end()) {
				expected = order_starting_with(key, key2, name_size, p);
				next = expected ? expected->keys.data() + 1 : nullptr;
			}
			pending_attr& a = *out++;
			a.key = key;
			a.key2 = key2;
			a.name = p;
			a.name_size = name_size;
			a.text = text_begin;
			a.text_offset = 0;
			a.text_size = static_cast<std::size_t>(text_end - text_begin);
			a.assembled = false;
			a.line = line;
			// The usual line end: a line feed and the next line's tabs.
			if (*r == '\n') {
				++line;
				++r;
				while (*r == '\t') {
					++r;
				}
			} else if (*r == '#') {
				p = r;
				break;
			}
			unsigned char c;
			while ((c = class_of(*r)) & space_byte) {
				line += (c & line_break_byte) ? 1 : 0;
				++r;
			}
			p = r;
			if (!(c & name_byte)) {
				break;
			}
		}
		const bool read = out != attrs_.end();
		attrs_.set_end(out);
		top.name_bits = name_bits;
		top.predicted = expected ? static_cast<int>(expected - recent_orders_.data()) : -1;
		top.predicted_made = expected ? expected->made : 0;
		pos_ = p;
		line_ = line;
		return read;
	}

	// The usual attribute, name="text" with name bytes only, text with no
	// escape, quote, line break or white space at either end, then at most
	// blanks before the line end or a comment: read in one pass (in locals,
	// which the bytes read cannot alias). False, changing nothing, otherwise.
	bool quoted_attribute(text_range& name, text_range& text)
	{
		const char* const end = end_;
		const char* const p = skip_name_bytes(pos_, end);
		if (end - p < 3 || p[0] != '=' || p[1] != '"') {
			return false;
		}
		const char* const inner = p + 2;
		const char* const q = skip_quoted_bytes(inner, end);
		if (q == end || *q != '"' || q == inner || is_space(*inner) || is_space(*(q - 1))) {
			return false;
		}
		const char* r = q + 1;
		while (r != end && (class_of(*r) & (space_byte | line_break_byte)) == space_byte) {
			++r;
		}
		if (r == end || !(is_line_break(*r) || *r == '#')) {
			return false;
		}
		name = text_range{pos_, p};
		text = text_range{inner, q};
		pos_ = r;
		return true;
	}

	void directive()
	{
		++pos_;
		const char* const word_start = pos_;
		while (pos_ != end_ && !is_space(*pos_)) {
			++pos_;
		}
		const std::string word(word_start, pos_);
		if (word != "import" && word != "include") {
			fail("unrecognized @ instruction: '" + word + "'", pos_);
		}
		if (pos_ == end_) {
			fail("unexpected document end while importing", end_);
		}
		++pos_;
		const char* const file_start = pos_;
		while (pos_ != end_ && !is_space(*pos_)) {
			++pos_;
		}
		const std::string file(file_start, pos_);
		const bool is_import = word == "import";
		if (stack_.empty() && is_import) {
			fail("@import statement at top level", pos_);
		}
		const std::string path = "data/" + file;
		for (const std::string& reading : files_being_read) {
			if (reading == path) {
				std::string chain;
				for (const std::string& f : files_being_read) {
					chain += f + " -> ";
				}
				fail("@" + word + " cycle: '" + path + "' is already being read (" + chain + path + ")", token_);
			}
		}
		if (files_being_read.size() >= max_directive_depth) {
			fail("@" + word + " of '" + path + "' nests files more than " +
			         std::to_string(max_directive_depth) + " deep",
			     token_);
		}
		const elements_held_open outside(stack_.size());
		const node_ptr child = parse_zml_from_file(path, nullptr, is_import);
		if (child) {
			if (stack_.empty()) {
				fail("@include of an element at top level: '" + path + "'", token_);
			}
			children_.push_back(child);
		}
	}

	void comment()
	{
		while (pos_ != end_ && !is_line_break(*pos_)) {
			++pos_;
		}
		// A block of comment lines stays a block of lines, so that a file written back keeps each
		// as it was.
		if (!pending_comment_.empty()) {
			pending_comment_ += '\n';
		}
		pending_comment_.append(token_, pos_);
	}

	void unexpected()
	{
		// The characters are quoted in the message, once, by their start on their line: the file may
		// be binary, and a saved game is read more than once.
		const char* line_end = pos_;
		while (line_end != end_ && *line_end != '\n') {
			++line_end;
		}
		fail("unexpected characters in zml document: '" + message_quote(pos_, line_end) + "'", pos_);
	}

	const std::string& fname_;
	value::numbered_file fname_number_;
	const char* const begin_;
	const char* const end_;
	const char* pos_;
	const bool must_have_root_;
	const schema* const root_schema_;
	int line_;
	const char* token_;
	// What the document's elements are carved from, closed when the reader
	// is done.
	detail::store_ref store_;
	// A text's elements take about three times its bytes (one name and text
	// and a short line an attribute): the first chunk holds most documents whole.
	static std::size_t expected_tree_bytes(std::size_t text_bytes) { return text_bytes * 3; }
	std::string pending_comment_;
	node_ptr result_;
	element_stack stack_;
	std::vector<const schema*> schemas_;
	std::vector<zml_template_ptr> definitions_;
	// The attributes and order names of the open elements, innermost last.
	pending_list attrs_;
	// The children of the open elements, innermost last.
	std::vector<node_ptr> children_;
	// The values of open elements' attributes that were assembled from parts.
	std::string assembled_;
	std::vector<std::uint32_t> sorted_;
	std::string value_scratch_;
	// The last attribute orders made, which elements read later may share.
	static const std::size_t recent_order_count = 8;
	static_assert(recent_order_count <= 127, "first_name_orders_ holds places in a signed char");
	std::vector<recent_order> recent_orders_;
	std::size_t next_recent_order_ = 0;
	std::uint64_t orders_made_ = 0;
	// For each name_slot, the recent order (its place in recent_orders_)
	// whose first name was last seen with that slot, or -1.
	signed char first_name_orders_[64];
};

node_ptr parse_zml_internal(const std::string& fname, const std::string& text, bool must_have_root,
                            const schema* s)
{
	parser p(fname, text, must_have_root, s);
	return p.run();
}

// The caret report of an error located inside a file's text.
std::string located_report(const std::string& fname, const std::string& text, const char* loc)
{
	const char* const begin = text.data();
	const char* const end = begin + text.size();
	const char* line_start = loc;
	if (loc != begin && *loc != '\n') {
		line_start = loc;
		while (line_start != begin && *(line_start - 1) != '\n') {
			--line_start;
		}
		if (line_start != begin) {
			--line_start;
		}
		while (line_start < loc && is_space(*line_start)) {
			++line_start;
		}
	}
	const char* line_end = loc;
	while (line_end != end && *line_end != '\n') {
		++line_end;
	}
	int line = 1;
	for (const char* p = begin; p != line_start; ++p) {
		if (*p == '\n') {
			++line;
		}
	}
	// The line is quoted by its start, from a little before the error when it lies far into it, so
	// that a long line (a file of binary has one) neither buries the report nor reaches the terminal
	// raw; the caret stands under the quoted error.
	const std::ptrdiff_t lead_in = 20;
	const bool cut_before = loc - line_start > 2 * lead_in;
	const char* const shown = cut_before ? loc - lead_in : line_start;
	const std::string before = (cut_before ? "..." : "") + message_quote(shown, loc);
	const std::ptrdiff_t continuation_bytes = std::count_if(
	    before.begin(), before.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; });
	std::ostringstream out;
	out << "ERROR PARSING ZML IN " << fname << " on line " << line << ":\n"
	    << (cut_before ? "..." : "") << message_quote(shown, line_end) << "\n"
	    << std::string(before.size() - continuation_bytes, ' ') << "^\n";
	return out.str();
}

// The final line of a file's report, in the form of the program's data errors.
#define QUILLBY_ZML_FILE_REPORT_(text_expr)                                                                    \
	[&]() {                                                                                                    \
		std::ostringstream report_;                                                                            \
		report_ << QUILLBY_DATA_ERROR_PREFIX << text_expr << "\n";                                            \
		return report_.str();                                                                                  \
	}()

parse_error file_failure(const std::string& report)
{
	parse_error e(report);
	e.file_report = true;
	return e;
}

} // namespace

const char* no_location()
{
	static const std::string* nothing = new std::string;
	return nothing->data() + nothing->size();
}

parse_error::parse_error(const std::string& msg) : message(msg), location(no_location()), file_report(false) {}

parse_error::parse_error(const std::string& msg, const char* loc) : message(msg), location(loc), file_report(false)
{
}

void name_where_asked(parse_error& e, const std::string& place)
{
	const std::string unread = QUILLBY_DATA_ERROR_PREFIX "Could not read file: ";
	if (!place.empty() && e.file_report && e.message.compare(0, unread.size(), unread) == 0) {
		e.message.insert(std::strlen(QUILLBY_DATA_ERROR_PREFIX), place + ": ");
	}
}

node_ptr parse_zml_from_file(const std::string& fname, const schema* s, bool must_have_root)
{
	const file_being_read guard(fname);
	const std::string text = preprocess(read_file(fname));
	if (text.empty()) {
		throw file_failure(QUILLBY_ZML_FILE_REPORT_("Could not read file: " << file_name_quote(fname)));
	}
	try {
		return parse_zml_internal(fname, text, must_have_root, s);
	} catch (const parse_error& e) {
		if (e.file_report) {
			throw;
		}
		const char* const begin = text.data();
		const char* const end = begin + text.size();
		if (e.location >= begin && e.location < end) {
			throw file_failure(located_report(fname, text, e.location) +
			                   QUILLBY_ZML_FILE_REPORT_(e.message));
		}
		throw file_failure(QUILLBY_ZML_FILE_REPORT_("Error parsing ZML in " << fname << ": " << e.message));
	} catch (...) {
		throw file_failure(QUILLBY_ZML_FILE_REPORT_("Unknown error loading ZML in " << fname));
	}
}

node_ptr parse_zml(const std::string& text, bool must_have_root, const schema* s)
{
	return parse_zml_internal(empty_string(), text, must_have_root, s);
}

node_ptr parse_zml_of_file(const std::string& fname, const std::string& text, bool must_have_root)
{
	try {
		return parse_zml_internal(fname, text, must_have_root, nullptr);
	} catch (const parse_error& e) {
		const std::string named = fname + " line ";
		if (e.message.compare(0, named.size(), named) == 0) {
			throw;
		}
		// Errors met below the parser know only where they lie in the text.
		const char* const begin = text.data();
		const char* const end = begin + text.size();
		const char* const at = e.location >= begin && e.location <= end ? e.location : end;
		const long line = 1 + std::count(begin, at, '\n');
		throw parse_error(named + std::to_string(line) + ": " + e.message, e.location);
	}
}

void report_parse_error_and_exit(const parse_error& e)
{
	std::cout.flush();
	std::cerr << e.message;
	if (e.message.empty() || e.message.back() != '\n') {
		std::cerr << "\n";
	}
	std::cerr.flush();
	std::exit(EXIT_FAILURE);
}

UNIT_TEST(zml_parser_test)
{
	const_node_ptr node = parse_zml(
	    "[doc]\nattr=blah\n  [base:test]\n  x=y\n  [/test]\n  [test]\n  a=b\n  [/test]\n[/doc]\n");
	CHECK_EQ(node->name(), "doc");
	CHECK_EQ(node->attr("attr").str(), "blah");
	const_node_ptr test_node = node->get_child("test");
	CHECK(test_node != const_node_ptr(), "no child 'test'");
	CHECK_EQ(test_node->attr("x").str(), "y");
	CHECK_EQ(test_node->attr("a").str(), "b");
}

} // namespace zml
