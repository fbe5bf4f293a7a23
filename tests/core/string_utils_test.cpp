// Splitting, joining, trimming and reading lists of integers.
#include <gtest/gtest.h>

#include "core/string_utils.hpp"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Pins down the small text helpers: splitting, joining, trimming, reading integers and quoting
// text for messages. The larger tests walk a table of inputs and expected results, and share no
// state with each other. The tables record the edge cases a caller can meet, such as empty pieces,
// overflowing numbers and bytes that are not UTF-8.
typedef std::vector<std::string> pieces;

TEST(string_utils, split_follows_its_flags)
{
	struct row {
		std::string text;
		char delim;
		int flags;
		pieces expected;
	};
	const int both = DROP_EMPTY_PIECES | STRIP_PIECES;
	// A run of the space delimiter collapses under STRIP_PIECES alone, since spaces after a
	// delimiter are skipped: "a   b" gives two pieces. Tabs are not skipped, so two tabs between a
	// and b leave an empty piece until DROP_EMPTY_PIECES is added.
	const row rows[] = {
	    {"a, b ,,c", ',', both, {"a", "b", "c"}},
	    {"a, b ,,c", ',', STRIP_PIECES, {"a", "b", "", "c"}},
	    {"a, b ,,c", ',', 0, {"a", " b ", "", "c"}},
	    {"a, b ,,c", ',', DROP_EMPTY_PIECES, {"a", " b ", "c"}},
	    {"", ',', 0, {""}},
	    {"", ',', DROP_EMPTY_PIECES, {}},
	    {"a,", ',', 0, {"a", ""}},
	    {",a", ',', 0, {"", "a"}},
	    {"a   b", ' ', STRIP_PIECES, {"a", "b"}},
	    {"a\t\tb", '\t', STRIP_PIECES, {"a", "", "b"}},
	    {"a\t\tb", '\t', both, {"a", "b"}},
	    // Only spaces are skipped after a delimiter; a tab ends up stripped.
	    {"a,\tb", ',', STRIP_PIECES, {"a", "b"}},
	    {"a,  ,b", ',', STRIP_PIECES, {"a", "", "b"}},
	    {" x \n", ',', both, {"x"}},
	    {"data/level/a.cfg", '/', both, {"data", "level", "a.cfg"}},
	};
	for (const row& r : rows) {
		EXPECT_EQ(split(r.text, r.delim, r.flags), r.expected) << "'" << r.text << "' flags " << r.flags;
	}
}

TEST(string_utils, split_into_appends)
{
	pieces res{"keep"};
	split_into("a,b", res, ',', 0);
	EXPECT_EQ(res, (pieces{"keep", "a", "b"}));
}

TEST(string_utils, split_any_of_merges_runs_of_delimiters)
{
	struct row {
		std::string text, delims;
		pieces expected;
	};
	// A run at the front leaves one empty piece and a run at the end leaves none: ",a" gives an
	// empty piece and a, but "a," only a. Empty text gives no piece, where split gives one unless
	// empty pieces are dropped.
	const row rows[] = {
	    {"a b\tc", " \t", {"a", "b", "c"}}, {"  a", " ", {"", "a"}}, {"a  ", " ", {"a"}},
	    {",,,", ",", {""}},                 {"", ",", {}},           {"a,,b", ",", {"a", "b"}},
	    {",a", ",", {"", "a"}},             {"a,", ",", {"a"}},      {"abc", "", {"abc"}},
	};
	for (const row& r : rows) {
		EXPECT_EQ(split_any_of(r.text, r.delims), r.expected) << "'" << r.text << "'";
	}
}

TEST(string_utils, split_into_ints_counts_past_capacity_and_reports_where_it_stopped)
{
	struct row {
		const char* text;
		int capacity;
		int count;
		std::vector<int> stored;
		int stop; // offset into text
	};
	// No more than capacity numbers are stored, yet counting goes on: with room for 1, four
	// numbers are counted and the stop is still the end at 10. A space may follow a comma but not
	// precede it, so "4 ,18" stops at 1. Numbers too large for an int become INT_MAX or INT_MIN.
	const row rows[] = {
	    {"4,18,7,245", 6, 4, {4, 18, 7, 245}, 10},
	    {"4,18,7,245", 1, 4, {4}, 10},
	    {"4, 18", 4, 2, {4, 18}, 5},
	    {"4 ,18", 4, 1, {4}, 1},
	    {"4,,5", 4, 1, {4}, 2},
	    {"", 4, 0, {}, 0},
	    {"x", 4, 0, {}, 0},
	    {"-3,+5", 4, 2, {-3, 5}, 5},
	    {"99999999999,-99999999999", 4, 2, {INT_MAX, INT_MIN}, 24},
	    {"7x", 4, 1, {7}, 1},
	};
	for (const row& r : rows) {
		// Eight slots exceed each capacity in the table, and 12345 occurs in no row, so a write
		// just past the allowed slots shows up below.
		int out[8];
		for (int& v : out) {
			v = 12345;
		}
		// Goes in as the capacity and comes back as the count of numbers found. That may be
		// larger, so it must not be taken for the number stored.
		int size = r.capacity;
		const char* stop = split_into_ints(r.text, out, &size);
		EXPECT_EQ(size, r.count) << r.text;
		EXPECT_EQ(stop - r.text, r.stop) << r.text;
		for (std::size_t i = 0; i != r.stored.size(); ++i) {
			EXPECT_EQ(out[i], r.stored[i]) << r.text << " [" << i << "]";
		}
		for (std::size_t i = r.stored.size(); i != 8; ++i) {
			EXPECT_EQ(out[i], 12345) << r.text << ": wrote past what it may store at " << i;
		}
	}
}

TEST(string_utils, strip_trims_ascii_white_space_only)
{
	struct row {
		std::string in, out;
	};
	const row rows[] = {
	    {" \t\r\n", ""}, {"a b", "a b"}, {"\v\fa\t", "a"}, {"\xa0x\xa0", "\xa0x\xa0"}, {"", ""},
	};
	for (const row& r : rows) {
		std::string s = r.in;
		// The string is trimmed in place and returned by reference, hence the copy of the row's
		// input.
		EXPECT_EQ(&strip(s), &s);
		EXPECT_EQ(s, r.out);
	}
}

TEST(string_utils, character_classes)
{
	for (int c = 0; c < 256; ++c) {
		const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
		EXPECT_EQ(is_whitespace(c), space) << c;
		EXPECT_EQ(is_newline(c), c == '\n' || c == '\r') << c;
	}
	// A char holding a byte above 127 is negative here; it is still no space.
	EXPECT_FALSE(is_whitespace(static_cast<char>(0xa0)));
}

TEST(string_utils, join_and_prefixes)
{
	EXPECT_EQ(join(pieces{"a", "", "b"}, ','), "a,,b");
	EXPECT_EQ(join(pieces{}, ','), "");
	EXPECT_EQ(join(pieces{"x"}, '|'), "x");
	const int values[] = {-1, 0, 12};
	EXPECT_EQ(join_ints(values, 3), "-1,0,12");
	EXPECT_EQ(join_ints(values, 0), "");

	EXPECT_TRUE(string_starts_with("abc", "ab"));
	EXPECT_TRUE(string_starts_with("ab", "ab"));
	EXPECT_FALSE(string_starts_with("a", "ab"));
	EXPECT_FALSE(string_starts_with("xbc", "ab"));
	EXPECT_EQ(string_after_prefix("abc", "ab"), "c");
	// The prefix is not compared, only its length is skipped, so a caller who needs a match must
	// test string_starts_with first. Text shorter than the prefix gives an empty string.
	EXPECT_EQ(string_after_prefix("xyz", "ab"), "z");
	EXPECT_EQ(string_after_prefix("a", "ab"), "");
}

// A file's name is escaped as a quoted text is, but not cut: two long names stay two.
TEST(string_utils, file_name_quote_escapes_the_name_whole)
{
	// The long names pass the 40 bytes at which message_quote cuts; here the cut comes only after
	// 4096.
	const struct {
		std::string name, quoted;
	} cases[] = {
	    {"pond.cfg", "pond.cfg"},
	    {std::string(41, 'a') + ".cfg", std::string(41, 'a') + ".cfg"},
	    {std::string(4096, 'b'), std::string(4096, 'b')},
	    // Longer than any path the system opens: no file's name, and cut as a quoted text is.
	    {std::string(10 << 20, 'c'), std::string(4096, 'c') + "..."},
	    {"two\nlines\x1b[2J.cfg", "two\\nlines\\x1b[2J.cfg"},
	    {std::string(39, 'a') + "\xf0\x9f\x90\xbe\xff", std::string(39, 'a') + "\xf0\x9f\x90\xbe\\xff"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(file_name_quote(c.name), c.quoted);
	}
}

TEST(string_utils, message_quote_shows_the_start_on_one_line_that_drives_no_terminal)
{
	// For the last case: the cut at 40 backs up three bytes over stray ones and leaves 37, each
	// written as four characters.
	std::string stray_37;
	for (int i = 0; i != 37; ++i) {
		stray_37 += "\\x80";
	}
	// Some literals are split after \x9b because the hex escape would otherwise take in the digits
	// 31 as well. The text with a NUL is given its length of 8, or it would end at nul.
	const struct {
		std::string text, quoted;
	} cases[] = {
	    {"short", "short"},
	    {std::string(40, 'a'), std::string(40, 'a')},
	    {std::string(41, 'a'), std::string(40, 'a') + "..."},
	    {std::string(10 << 20, 'b'), std::string(40, 'b') + "..."},
	    {"two\nlines", "two\\nlines"},
	    {"a\ttab", "a\ttab"},
	    {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
	    {std::string("nul\0byte", 8), "nul\\x00byte"},
	    {"del\x7f", "del\\x7f"},
	    // UTF-8 characters are kept; stray, cut and overlong bytes and C1 controls are escaped.
	    {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
	    {"\x9b"
	     "31m",
	     "\\x9b31m"},
	    {"\xc2\x9b"
	     "31m",
	     "\\xc2\\x9b31m"},
	    {"\xc0\xaf", "\\xc0\\xaf"},
	    {"\xff\xfe", "\\xff\\xfe"},
	    {"cut \xe2\x82", "cut \\xe2\\x82"},
	    // The cut after 40 bytes falls before a character that runs past them, never inside it.
	    {std::string(38, 'a') + "\xe2\x86\x92", std::string(38, 'a') + "..."},
	    {std::string(39, 'a') + "\xf0\x9f\x90\xbe", std::string(39, 'a') + "..."},
	    {std::string(37, 'a') + "\xe2\x86\x92!", std::string(37, 'a') + "\xe2\x86\x92..."},
	    // Stray continuation bytes move the cut three bytes back at the most.
	    {std::string(41, '\x80') + "x", stray_37 + "..."},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(message_quote(c.text), c.quoted);
	}
	// Only the first 40 bytes are read, whatever they hold.
	const std::string binary(9000, '\x1b');
	const std::string quoted = message_quote(binary);
	// Each of the 40 bytes becomes four characters and the dots add three, 163 in all.
	EXPECT_EQ(quoted.size(), 40 * 4 + 3);
	EXPECT_EQ(quoted.find('\x1b'), std::string::npos);
}
