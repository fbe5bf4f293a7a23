// Round trips of parser and writer over a table of documents and over random
// trees, and a randomised check that malformed text never crashes the parser.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/zml/support/zml_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace {

using zml::node;
using zml::node_ptr;

const char* const documents[] = {
    "[a]\n[/a]\n",
    "[doc]\nattr=blah\n  [base:test]\n  x=y\n  [/test]\n  [test]\n  a=b\n  [/test]\n[/doc]\n",
    "# lead\n[doc]\n# about x\nx=\"quoted \\\"text\\\" # not a comment\"\ny=a#trailing\nz=\"multi\nline\"\n"
    "w=\"back\\\\slash\" and \"\\n\"\n[kid]\nk=1\n[/kid]\n[kid]\n[/kid]\n[/doc]\n",
    "[p]\n[base:item]\na=1\nb=2\n[sub]\ns=1\n[/sub]\n[/item]\n[item]\nb=3\n[/item]\n[item]\nc=\n[own]\n[/own]\n[/item]\n"
    "[base:lonely]\nq=1\n[/lonely]\n[other]\n[item]\n[/item]\n[/other]\n[/p]\n",
    "[template:unit rt_goblin(x,y)]\nx={x}\ny={y}\n[gear]\nkind={x}\n[/gear]\n[/unit]\n"
    "[army]\n[rt_goblin(1,2)]\n[rt_goblin(3,4)]\n[unit:rt_goblin(5,6)]\nz=7\n[/unit]\n[/army]\n",
    "[w]\nblank=   \nempty=\nbraces=\"{x} [y] =\"\nhigh=\"\xc3\xa9\xff\"\n[/w]\n",
    "[ spaced ]\n  x_1 = \"  padded  \"  \n[/spaced]\n",
    "[crlf]\r\nx=1\r\n[in]\r\ny=\"a\r\nb\"\r\n[/in]\r\n[/crlf]\r\n",
};

void expect_round_trip(const node_ptr& parsed, const std::string& label)
{
	const std::string written = zml::output(parsed);
	node_ptr reread;
	try {
		reread = zml::parse_zml(written);
	} catch (const zml::parse_error& e) {
		FAIL() << label << ": written text does not parse: " << e.message << "\n" << written;
	}
	EXPECT_EQ(zml_test::canonical(reread), zml_test::canonical(parsed)) << label << "\n" << written;
	// Writing what was read back gives the same text again.
	EXPECT_EQ(zml::output(reread), written) << label;
}

TEST(zml_round_trip, table_of_documents)
{
	for (const char* doc : documents) {
		expect_round_trip(zml::parse_zml(doc), doc);
	}
}

// Comments are written back line by line as they were read, each block of lines before what it stands
// before: a file read and written keeps its text.
TEST(zml_round_trip, comment_lines_are_written_back_as_they_were_read)
{
	const std::string text = "# A creature.\n# It walks, not\n# as the walker's creatures do.\n[creature]\n"
	                         "# Its speed, #1:\n# in hundredths.\nspeed=\"3\"\n\t# A part.\n\t# Two lines.\n"
	                         "\t[part]\n\t[/part]\n\n[/creature]\n\n";
	EXPECT_EQ(zml::output(zml::parse_zml(text)), text);
}

// Comment lines that stand before no attribute or element (the last lines inside an element, before its
// close tag, and the file's last lines, after its element) are written back where they were, not dropped
// nor moved into the next element.
TEST(zml_round_trip, comment_lines_before_a_close_tag_or_at_the_end_are_written_back)
{
	const std::string text = "[creature]\nspeed=\"3\"\n\t[part]\n\tsize=\"1\"\n\t\t# The part's last word.\n\t[/part]\n\n"
	                         "\t# Between two parts.\n\t[part]\n\t[/part]\n\n\t# The creature's last word,\n"
	                         "\t# in two lines.\n[/creature]\n# After the creature.\n\n";
	EXPECT_EQ(zml::output(zml::parse_zml(text)), text);
	const zml::node_ptr copy = zml::deep_copy(zml::parse_zml(text));
	EXPECT_EQ(zml::output(copy), text);
}

// Random trees built by code, written, and read back: every name the parser
// allows and every byte a value may hold.
class random_trees {
public:
	explicit random_trees(unsigned seed) : rng_(seed) {}

	node_ptr tree(int depth)
	{
		node_ptr n(new node(name()));
		const int nattrs = pick(4);
		for (int i = 0; i != nattrs; ++i) {
			n->set_attr(name(), zml::value(text()));
		}
		if (pick(3) == 0) {
			n->set_comment("# " + name());
		}
		const int nchildren = depth > 0 ? pick(4) : 0;
		for (int i = 0; i != nchildren; ++i) {
			n->add_child(tree(depth - 1));
		}
		return n;
	}

	// Bytes the parser treats specially, in random order.
	std::string text()
	{
		static const char bytes[] = {'a', 'n', 'x', '"', '\\', '#', '\n', '\r', '\t', ' ', '{', '}', '[', ']', '=',
		                             ',', '@', '\xff', '\xc3'};
		std::string s;
		const int len = pick(10);
		for (int i = 0; i != len; ++i) {
			s += bytes[pick(sizeof(bytes))];
		}
		// The parser trims a value that is not all white space; keep such ends off.
		const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
		if (s.find_first_not_of(" \t\n\r") != std::string::npos) {
			while (is_space(s.front())) {
				s.erase(0, 1);
			}
			while (is_space(s.back())) {
				s.pop_back();
			}
		}
		return s;
	}

	std::string name()
	{
		static const char chars[] = "abcXYZ09_";
		std::string s;
		const int len = 1 + pick(3);
		for (int i = 0; i != len; ++i) {
			s += chars[pick(sizeof(chars) - 1)];
		}
		return s;
	}

	int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
	std::mt19937 rng_;
};

TEST(zml_round_trip, random_trees_read_back_exactly)
{
	random_trees gen(20261231);
	for (int i = 0; i != 400; ++i) {
		const node_ptr original = gen.tree(3);
		const std::string written = zml::output(original);
		node_ptr parsed;
		try {
			parsed = zml::parse_zml(written);
		} catch (const zml::parse_error& e) {
			FAIL() << "tree " << i << " written as unparsable text: " << e.message << "\n" << written;
		}
		GTEST_ASSERT_EQ(zml_test::canonical(parsed), zml_test::canonical(original)) << written;
		expect_round_trip(parsed, written);
	}
}

TEST(zml_round_trip, mutated_documents_fail_cleanly)
{
	std::mt19937 rng(7);
	std::vector<std::string> seeds(std::begin(documents), std::end(documents));
	random_trees gen(99);
	for (int i = 0; i != 20; ++i) {
		seeds.push_back(zml::output(gen.tree(3)));
	}
	static const char bytes[] = {'[', ']', '/', '"', '\\', '#', '\n', '=', ':', '(', ')', ',', '@', 'a', ' ', '\0'};
	int failures = 0, successes = 0;
	testing::internal::CaptureStderr();
	for (int i = 0; i != 4000; ++i) {
		std::string text = seeds[i % seeds.size()];
		const int edits = 1 + static_cast<int>(rng() % 4);
		for (int e = 0; e != edits && !text.empty(); ++e) {
			const std::size_t at = rng() % text.size();
			switch (rng() % 3) {
			case 0:
				text.erase(at, 1 + rng() % 3);
				break;
			case 1:
				text.insert(at, 1, bytes[rng() % sizeof(bytes)]);
				break;
			default:
				text[at] = bytes[rng() % sizeof(bytes)];
			}
		}
		try {
			zml::parse_zml(text, i % 2 == 0);
			++successes;
		} catch (const zml::parse_error& e) {
			++failures;
			const bool located = e.location == zml::no_location() ||
			                     (e.location >= text.data() && e.location <= text.data() + text.size());
			if (!located || e.message.empty()) {
				testing::internal::GetCapturedStderr();
				FAIL() << "bad error for: " << text;
			}
		}
	}
	testing::internal::GetCapturedStderr();
	// Both outcomes occur, so the mutations neither always break nor never break.
	EXPECT_GT(failures, 100);
	EXPECT_GT(successes, 100);
}

} // namespace
