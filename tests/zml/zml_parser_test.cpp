// Tests of the markup parser: grammar, values, comments, lines, errors and directives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/regex.hpp>

#include "tests/zml/support/zml_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace {

using zml::const_node_ptr;
using zml::node_ptr;
using zml::parse_error;

// Parses and returns the error; fails the test when the text parses.
parse_error parse_failure(const std::string& text, bool must_have_root = true)
{
	try {
		zml::parse_zml(text, must_have_root);
	} catch (const parse_error& e) {
		return e;
	}
	ADD_FAILURE() << "parsed without error: " << text;
	return parse_error("");
}

TEST(zml_parser, unit_test_document_with_base_element)
{
	const node_ptr doc = zml::parse_zml(
	    "[doc]\nattr=blah\n  [base:test]\n  x=y\n  [/test]\n  [test]\n  a=b\n  [/test]\n[/doc]\n");
	ASSERT_TRUE(doc);
	EXPECT_EQ(doc->name(), "doc");
	EXPECT_EQ(doc->attr("attr").str(), "blah");
	GTEST_ASSERT_EQ(doc->children().size(), 1u);
	const node_ptr test = doc->get_child("test");
	ASSERT_TRUE(test);
	EXPECT_EQ(test->prefix(), "");
	EXPECT_EQ(test->attr("x").str(), "y");
	EXPECT_EQ(test->attr("a").str(), "b");
	const node_ptr base = doc->get_base_element("test");
	ASSERT_TRUE(base);
	EXPECT_EQ(base->prefix(), "base");
	EXPECT_NE(base, test);
	EXPECT_EQ(base->attr("a").str(), "");
}

TEST(zml_parser, base_defaults_apply_to_direct_children_only_and_may_be_overridden)
{
	const node_ptr p = zml::parse_zml("[p]\n[base:item]\na=1\nb=2\n[/item]\n[item]\nb=3\nb=4\n[/item]\n"
	                                  "[other]\n[item]\n[/item]\n[/other]\n[/p]\n");
	const node_ptr item = p->get_child("item");
	ASSERT_TRUE(item);
	EXPECT_EQ(item->attr("a").str(), "1");
	EXPECT_EQ(item->attr("b").str(), "4");
	const node_ptr grandchild = p->get_child("other")->get_child("item");
	ASSERT_TRUE(grandchild);
	EXPECT_FALSE(grandchild->has_attr("a"));
}

struct value_case {
	const char* line;
	const char* expected;
};

TEST(zml_parser, attribute_values)
{
	const value_case cases[] = {
	    {"x=a#b", "a"},
	    {"x=\"a#b\"", "a#b"},
	    {"x=\"  a  \"", "a"},
	    {"x=   ", "   "},
	    {"x=", ""},
	    {"x=\"a\" b \"c\"", "a b c"},
	    {"x=\"say \\\"hi\\\"\"", "say \"hi\""},
	    {"x=\"a\\\\b\"", "a\\b"},
	    {"x=\"a\\tb\"", "atb"},
	    {"x=\"a\\nb\"", "a\\nb"},
	    {"x=\"two\nlines\"", "two\nlines"},
	    {"x= 1, 2 ,3 ", "1, 2 ,3"},
	    {"  x_1 = v", "v"},
	    {"x=\"[a]\"", "[a]"},
	    // quoted text followed by blanks, by a comment, or by blanks only inside the quotes
	    {"x=\"a b\"   ", "a b"},
	    {"x=\"a\"# note", "a"},
	    {"x=\"   \"  ", "     "},
	    {"x=  \"a\"", "a"},
	    {"x=\"a\"b", "ab"},
	    {"x=\"\n  a\"", "a"},
	};
	for (const value_case& c : cases) {
		const node_ptr n = zml::parse_zml(std::string("[a]\n") + c.line + "\n[/a]\n");
		EXPECT_EQ(n->attr(n->attr_order().at(0)).str(), c.expected) << c.line;
	}
}

TEST(zml_parser, comment_after_value_goes_to_next_item)
{
	const node_ptr n = zml::parse_zml("[a]\nx=a#b\n[c]\n[/c]\n# for y\ny=1\n# dropped\n[/a]\n");
	EXPECT_EQ(n->get_child("c")->comment(), "#b");
	EXPECT_EQ(n->get_attr_comment("y"), "# for y");
	// A block of comment lines keeps its lines.
	EXPECT_EQ(zml::parse_zml("# one\n# two\n[a]\n[/a]\n")->comment(), "# one\n# two");
	EXPECT_EQ(zml::parse_zml("[a]\nx=1 # one\n\t# two #2\r\n\n# three\ny=2\n[/a]\n")->get_attr_comment("y"),
	          "# one\n# two #2\n# three");
}

TEST(zml_parser, value_lines_and_file_names)
{
	zml_test::scratch_dir dir;
	dir.write("data/lines.cfg", "[a]\nx=\"1\n2\"\ny=3\nz=\"\n\n  late\"\n[/a]\n");
	const node_ptr n = zml::parse_zml_from_file("data/lines.cfg");
	EXPECT_EQ(n->attr("x").line(), 2);
	EXPECT_EQ(n->attr("y").line(), 4);
	EXPECT_EQ(n->attr("z").str(), "late");
	EXPECT_EQ(n->attr("z").line(), 7);
	GTEST_ASSERT_NE(n->attr("x").filename(), nullptr);
	EXPECT_EQ(*n->attr("x").filename(), "data/lines.cfg");
	// One interned name per file, shared by every value and by later parses.
	EXPECT_EQ(n->attr("x").filename(), n->attr("y").filename());
	EXPECT_EQ(zml::parse_zml_from_file("data/lines.cfg")->attr("x").filename(), n->attr("x").filename());
}

TEST(zml_parser, empty_documents)
{
	EXPECT_FALSE(zml::parse_zml("   \n# only a comment\n", false));
	const parse_error e = parse_failure("   \n");
	EXPECT_EQ(e.message, " line 2: empty zml document for filename ''");
	EXPECT_EQ(e.location, zml::no_location());
}

struct error_case {
	std::string text;
	std::string message;
	// Offset of the error's location in the text; -1 for no location.
	long offset;
};

// Elements with many attributes: the duplicate check, the sorted array and
// the order hold beyond the handful a usual element has.
TEST(zml_parser, many_attributes_keep_name_order_document_order_and_duplicate_check)
{
	for (const int count : {5, 33, 300}) {
		std::string text = "[a]\n";
		std::vector<std::string> names;
		for (int n = count; n != 0; --n) {
			// Names sharing their first eight bytes, and an empty one set again later.
			names.push_back("attribute_" + std::to_string(n));
			text += names.back() + "=" + std::to_string(n) + "\n";
		}
		text += "later=\nz=last\nlater=set\n";
		names.push_back("later");
		names.push_back("z");
		names.push_back("later");
		const node_ptr a = zml::parse_zml(text + "[child]\n[/child]\nafter_child=1\n[/a]\n");
		names.push_back("after_child");
		EXPECT_EQ(a->attr_order(), names) << count;
		GTEST_ASSERT_EQ(a->attributes().size(), static_cast<std::size_t>(count) + 3) << count;
		EXPECT_EQ(a->attr("later").str(), "set") << count;
		EXPECT_EQ(a->attr("attribute_1").str(), "1") << count;
		EXPECT_EQ(a->attr("after_child").line(), count + 7) << count;
		std::string previous;
		for (zml::node::const_attr_iterator i = a->begin_attr(); i != a->end_attr(); ++i) {
			EXPECT_LT(previous, i->first) << count;
			previous = i->first;
		}

		// Set again with a text: refused at that line, at its first byte.
		const std::string twice = text + "attribute_" + std::to_string(count) + "=again\n[/a]\n";
		try {
			zml::parse_zml(twice);
			ADD_FAILURE() << "a repeated attribute parsed: " << count;
		} catch (const parse_error& e) {
			EXPECT_EQ(e.message, " line " + std::to_string(count + 5) + ": attribute appears multiple times") << count;
			EXPECT_EQ(e.location - twice.data(), static_cast<std::ptrdiff_t>(text.size())) << count;
		}
	}
}

TEST(zml_parser, errors_with_exact_messages_and_locations)
{
	const error_case cases[] = {
	    {"[a]\n", " line 2: unexpected end of zml document", -1},
	    {"[a]\n[/b]\n", " line 2: mismatch between open and close elements: 'a' vs 'b'", 4},
	    {"[a]\n[/a]\n[b]\n[/b]\n", " line 3: multiple root elements found", 9},
	    {"[a]\n[/a]\nx=1\n", " line 3: attributes found at root", 9},
	    {"[/a]\n", " line 1: close element found when there are no elements", 0},
	    {"[]", "empty element", 0},
	    {"[a]\n[   ]\n[/a]\n", "empty element", 4},
	    {"[a", "unexpected end of zml document while parsing element", 0},
	    {"[a]\n  b c=1\n[/a]\n", "illegal character in zml attribute name", 7},
	    {"[a]\nx-y=1\n[/a]\n", "illegal character in zml attribute name", 5},
	    {"[a]\nfoo\n", "unexpected end of zml document while parsing name", 4},
	    {"[a]\nx=1", "unexpected end of zml document while parsing value '1'", 6},
	    {"[a]\nx=\"1\n[/a]\n", "unexpected end of zml document while parsing value '\"1\\n[/a]\\n'", 6},
	    {"[a]\nx=1\nx=2\n[/a]\n", " line 3: attribute appears multiple times", 8},
	    {"[a]\n[nosuch_template(1)]\n[/a]\n", " line 2: unrecognized template call: 'nosuch_template'\n", 24},
	    {"[a]\n[x:y]\n[/a]\n", " line 2: unrecognized element prefix", 9},
	    {"[a]\n@foo bar\n[/a]\n", " line 2: unrecognized @ instruction: 'foo'", 8},
	    {"[a]\n@import", " line 2: unexpected document end while importing", 11},
	    {"@import x.cfg\n[a]\n[/a]\n", " line 1: @import statement at top level", 13},
	    {"[a]\n$\n[/a]\n", " line 2: unexpected characters in zml document: '$'", 4},
	    {"[template:unit]\n[/unit]\n", " line 1: no template name found for template 'unit'", 15},
	    {"[template:unit goblin]\n[/unit]\n", " line 1: no arg list found for template 'unit goblin'", 22},
	    {"[template:unit goblin(]\n[/unit]\n", " line 1: no arg list found for template 'unit goblin('", 23},
	    {"[a]\r\n[/b]\r\n", " line 3: mismatch between open and close elements: 'a' vs 'b'", 5},
	    {"[base:item]\nx=1\n[/item]\n", " line 1: base element found at root", 0},
	    {"[template:unit self_caller(x)]\nx={x}\n[self_caller(1)]\n[/unit]\n",
	     " line 3: template 'self_caller' called inside its own definition", 37},
	    {"[template:unit self_nester(x)]\n[inner]\n[self_nester(1)]\n[/inner]\n[/unit]\n",
	     " line 3: template 'self_nester' called inside its own definition", 39},
	};
	for (const error_case& c : cases) {
		testing::internal::CaptureStderr();
		const parse_error e = parse_failure(c.text);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(e.message, c.message) << c.text;
		EXPECT_FALSE(e.file_report);
		if (c.offset < 0) {
			EXPECT_EQ(e.location, zml::no_location()) << c.text;
		} else {
			EXPECT_EQ(e.location - c.text.data(), c.offset) << c.text;
		}
	}
}

// A name of size bytes made of every kind of name byte.
std::string name_of(std::size_t size)
{
	static const std::string bytes = "aZ9_zA0m";
	std::string name;
	for (std::size_t n = 0; n != size; ++n) {
		name += bytes[n % bytes.size()];
	}
	return name;
}

// Names, values and tags are read many bytes at a time where enough of the
// text follows: each length and each position of a byte that ends the run,
// on both sides of sixteen bytes and at the very end of the text.
TEST(zml_parser, names_values_and_tags_read_alike_whatever_their_length)
{
	for (std::size_t size = 1; size <= 40; ++size) {
		const std::string name = name_of(size);
		const std::string text(size, 'v');
		const node_ptr e = zml::parse_zml("[e]\n" + name + "=\"" + text + "\"\n" + name + "_2=" + text + "\n[/e]");
		EXPECT_EQ(e->attr(name).str(), text) << size;
		EXPECT_EQ(e->attr(name + "_2").str(), text) << size;
		EXPECT_EQ(e->attr(name + "_2").line(), 3) << size;

		for (std::size_t at = 1; at != size; ++at) {
			for (const char bad : {'-', '@', '[', '`', '{', '/', '.', '\x80', '\xc1', '\xff'}) {
				std::string bad_name = name;
				bad_name[at] = bad;
				for (const char* value : {"=1\n", "=\"1\"\n"}) {
					const std::string doc = "[e]\n" + bad_name + value + "[/e]\n";
					const parse_error err = parse_failure(doc);
					EXPECT_EQ(err.message, "illegal character in zml attribute name") << size << " " << at << " " << bad;
					EXPECT_EQ(err.location - doc.data(), static_cast<std::ptrdiff_t>(4 + at)) << size << " " << at;
				}
			}
		}

		for (std::size_t at = 0; at != size; ++at) {
			// An escaped quote, a line break and a backslash before n inside the quotes.
			std::string quoted = text;
			quoted.insert(at, "\\\"");
			std::string expected = text;
			expected.insert(at, "\"");
			const node_ptr q = zml::parse_zml("[e]\nq=\"" + quoted + "\"\nnext=1\n[/e]\n");
			EXPECT_EQ(q->attr("q").str(), expected) << size << " " << at;
			std::string broken = text;
			broken.insert(at, "\n");
			const node_ptr b = zml::parse_zml("[e]\nb=\"" + broken + "\"\nnext=1\n[/e]\n");
			EXPECT_EQ(b->attr("b").str(), at == 0 ? text : broken) << size << " " << at;
			EXPECT_EQ(b->attr("b").line(), at == 0 ? 3 : 2) << size << " " << at;
			EXPECT_EQ(b->attr("next").line(), 4) << size << " " << at;
			std::string escaped_n = text;
			escaped_n.insert(at, "\\n");
			EXPECT_EQ(zml::parse_zml("[e]\nn=\"" + escaped_n + "\"\n[/e]\n")->attr("n").str(), escaped_n)
			    << size << " " << at;
		}
		// Blanks inside the quotes are trimmed, and a comment may follow.
		EXPECT_EQ(zml::parse_zml("[e]\nt=\"  " + text + " \"  # c\n[/e]\n")->attr("t").str(), text) << size;
		EXPECT_EQ(zml::parse_zml("[e]\nt=\"" + text + "\"\t# c\n[/e]\n")->attr("t").str(), text) << size;
		EXPECT_EQ(zml::parse_zml("[e]\nt=\"" + text + "\" and \"" + text + "\"\n[/e]\n")->attr("t").str(),
		          text + " and " + text)
		    << size;

		// Tags: a bare name, a prefix and a template call after any number of bytes.
		const node_ptr tagged = zml::parse_zml("[e]\n[" + name + "]\n[/" + name + "]\n[/e]\n");
		ASSERT_TRUE(tagged->get_child(name)) << size;
		EXPECT_EQ(parse_failure("[e]\n[" + name + ":x]\n[/x]\n[/e]\n").message,
		          " line 2: unrecognized element prefix")
		    << size;
		testing::internal::CaptureStderr();
		EXPECT_EQ(parse_failure("[e]\n[" + name + "(1)]\n[/e]\n").message,
		          " line 2: unrecognized template call: '" + name + "'\n")
		    << size;
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(parse_failure("[e]\n[/" + name + "]\n").message,
		          " line 2: mismatch between open and close elements: 'e' vs '" + name + "'")
		    << size;
	}
}

// Elements read with the same names share what the names decide (their
// order, which attributes are kept); each keeps its own texts and lines.
TEST(zml_parser, elements_read_with_the_same_names_keep_their_own_values)
{
	std::string text = "[p]\n[base:b]\ny=base\n[/b]\n";
	for (int n = 0; n != 4; ++n) {
		const std::string i = std::to_string(n);
		text += "[e]\ny=y" + i + "\nx=x" + i + "\nlater=\nz=\"z" + i + "\"\nlater=l" + i + "\n[/e]\n";
	}
	text += "[b]\ny=y9\nx=x9\nlater=\nz=\"z9\"\nlater=l9\n[/b]\n[/p]\n";
	const node_ptr p = zml::parse_zml(text);
	std::vector<node_ptr> elements;
	for (zml::node::const_child_iterator i = p->child_lower_bound("e"); i != p->child_upper_bound("e"); ++i) {
		elements.push_back(i->second);
	}
	GTEST_ASSERT_EQ(elements.size(), 4u);
	for (int n = 0; n != 4; ++n) {
		const zml::node& e = *elements[n];
		const std::string i = std::to_string(n);
		EXPECT_EQ(e.attributes().size(), 4u) << n;
		EXPECT_EQ(e.attr("x").str(), "x" + i);
		EXPECT_EQ(e.attr("y").str(), "y" + i);
		EXPECT_EQ(e.attr("z").str(), "z" + i);
		EXPECT_EQ(e.attr("later").str(), "l" + i);
		EXPECT_EQ(e.attr("y").line(), 6 + 7 * n);
		EXPECT_EQ(e.attr("later").line(), 10 + 7 * n);
		EXPECT_EQ(e.attr_order(), (std::vector<std::string>{"y", "x", "later", "z", "later"})) << n;
	}
	const node_ptr from_base = p->get_child("b");
	ASSERT_TRUE(from_base);
	EXPECT_EQ(from_base->attr("y").str(), "y9");
	EXPECT_EQ(from_base->attr("later").str(), "l9");
	EXPECT_EQ(from_base->attr_order(), (std::vector<std::string>{"y", "y", "x", "later", "z", "later"}));
}

// An element read under a base element starts with the base's order; an order
// made earlier is shared only when it begins with that order and goes on with
// the names read, never when its first names are other names (the element's
// own names must not be compared with what lies before them, such as the
// parent's attributes still being read).
TEST(zml_parser, base_element_orders_are_shared_only_when_they_match_whole)
{
	typedef std::vector<std::string> order;
	struct child_case {
		const char* what;
		std::string text;
		// Each child's attribute order, children in document order; every
		// attribute's text is its name followed by the child's position.
		std::vector<order> orders;
	};
	const auto el = [](const std::string& name, const std::string& names, int at) {
		std::string text = "[" + name + "]\n";
		for (const char c : names) {
			text += std::string(1, c) + "=" + c + std::to_string(at) + "\n";
		}
		return text + "[/" + name + "]\n";
	};
	const std::string base_a = "[base:item]\na=base\n[/item]\n";
	const std::string base_ab = "[base:item]\na=base\nb=base\n[/item]\n";
	const std::vector<child_case> cases = {
	    {"an earlier order of other names, as long as the base's and the element's",
	     "[doc]\n" + base_a + el("x", "bc", 0) + el("item", "z", 1) + "[/doc]\n", {{"b", "c"}, {"a", "z"}}},
	    {"the parent's last attribute is the earlier order's first name",
	     "[doc]\nb=b\n" + base_a + el("x", "bc", 0) + el("item", "c", 1) + "[/doc]\n", {{"b", "c"}, {"a", "c"}}},
	    {"the earlier order begins with the base's name, then differs",
	     "[doc]\nc=c\n" + base_ab + el("x", "acz", 0) + el("item", "z", 1) + "[/doc]\n",
	     {{"a", "c", "z"}, {"a", "b", "z"}}},
	    {"an earlier order that is the base's and the element's is shared",
	     "[doc]\n" + base_a + el("x", "az", 0) + el("item", "z", 1) + el("x", "az", 2) + "[/doc]\n",
	     {{"a", "z"}, {"a", "z"}, {"a", "z"}}},
	    {"names before and after the base's, shared by two elements",
	     "[doc]\n[base:item]\nm=base\n[/item]\n" + el("item", "az", 0) + el("item", "az", 1) + el("x", "maz", 2) +
	         "[/doc]\n",
	     {{"m", "a", "z"}, {"m", "a", "z"}, {"m", "a", "z"}}},
	    {"orders shared without a base element",
	     "[doc]\n" + el("x", "bc", 0) + el("y", "bc", 1) + el("y", "cb", 2) + "[/doc]\n",
	     {{"b", "c"}, {"b", "c"}, {"c", "b"}}},
	};
	for (const child_case& c : cases) {
		const node_ptr doc = zml::parse_zml(c.text);
		GTEST_ASSERT_EQ(doc->children().size(), c.orders.size()) << c.what;
		for (std::size_t n = 0; n != c.orders.size(); ++n) {
			const zml::node& child = *doc->children()[n];
			EXPECT_EQ(child.attr_order(), c.orders[n]) << c.what << ", child " << n;
			for (const std::string& name : c.orders[n]) {
				const std::string text = child.attr(name).str();
				EXPECT_TRUE(text == name + std::to_string(n) || text == "base")
				    << c.what << ", child " << n << ", " << name << "=" << text;
			}
		}
	}
	// The document this was first seen with, byte for byte.
	const node_ptr doc =
	    zml::parse_zml("[doc]\n[base:item]\na=1\n[/item]\n[x]\nb=1\nc=2\n[/x]\n[item]\nz=1\n[/item]\n[/doc]\n");
	GTEST_ASSERT_EQ(doc->children().size(), 2u);
	const zml::node& item = *doc->children()[1];
	EXPECT_EQ(item.attr_order(), (order{"a", "z"}));
	EXPECT_EQ(item.attr("a").str(), "1");
	EXPECT_EQ(item.attr("z").str(), "1");
	EXPECT_EQ(item.attributes().size(), 2u);
}

// Runs of the usual attribute lines are read in one loop that leaves the
// line at the first byte it does not expect: every way a line can end or
// differ from the usual form keeps the values, lines, comments and errors.
TEST(zml_parser, attribute_lines_read_in_a_run_keep_values_lines_and_errors)
{
	struct attr {
		std::string name;
		std::string text;
		int line;
	};
	struct run_case {
		const char* what;
		std::string text;
		std::vector<attr> attrs;
		// The attribute comment of c or b, when one is expected.
		std::string comment_of;
		std::string comment;
	};
	const run_case cases[] = {
	    {"carriage return and line feed, each a line", "[e]\r\na=\"1\"\r\nb=\"2\"\r\n[/e]\r\n",
	     {{"a", "1", 3}, {"b", "2", 5}}, "", ""},
	    {"carriage returns alone", "[e]\ra=\"1\"\rb=\"2\"\r[/e]\r", {{"a", "1", 2}, {"b", "2", 3}}, "", ""},
	    {"a comment right after the closing quote", "[e]\n\ta=\"1\"# note\n\tb=\"2\"\n[/e]\n",
	     {{"a", "1", 2}, {"b", "2", 3}}, "b", "# note"},
	    {"blanks and a comment after the quote", "[e]\n\ta=\"1\"  \t\n\tb=\"two words\"\t# c\n\tc=\"3\"\n[/e]\n",
	     {{"a", "1", 2}, {"b", "two words", 3}, {"c", "3", 4}}, "c", "# c"},
	    {"a zero byte inside the quotes", std::string("[e]\n\ta=\"x\0y\"\n\tb=\"2\"\n[/e]\n", 25),
	     {{"a", std::string("x\0y", 3), 2}, {"b", "2", 3}}, "", ""},
	    {"blank lines, blanks, vertical tab and form feed between lines",
	     "[e]\n\ta=\"1\"\n\n \t\n\t\tb=\"2\"\v\f\n  c=\"3\"\n[/e]\n",
	     {{"a", "1", 2}, {"b", "2", 5}, {"c", "3", 6}}, "", ""},
	    {"a line of another form between usual ones", "[e]\n\ta=\"1\"\n\tb = 2\n\tc=\"3\"\n[/e]\n",
	     {{"a", "1", 2}, {"b", "2", 3}, {"c", "3", 4}}, "", ""},
	    {"a value over two lines between usual ones", "[e]\n\ta=\"1\"\n\tb=\"2\n3\"\n\tc=\"4\"\n[/e]\n",
	     {{"a", "1", 2}, {"b", "2\n3", 3}, {"c", "4", 5}}, "", ""},
	    {"escapes, one at the end of the value", "[e]\n\ta=\"1\\\"2\"\n\tb=\"3\\\\\"\n\tc=\"4\"\n[/e]\n",
	     {{"a", "1\"2", 2}, {"b", "3\\", 3}, {"c", "4", 4}}, "", ""},
	    {"text after the closing quote", "[e]\n\ta=\"1\" x\n\tb=\"2\"\n[/e]\n", {{"a", "1 x", 2}, {"b", "2", 3}}, "",
	     ""},
	    {"a name set again after an empty text", "[e]\n\ta=\n\tb=\"2\"\n\ta=\"3\"\n[/e]\n",
	     {{"a", "3", 4}, {"b", "2", 3}}, "", ""},
	    {"the close tag on the last line, no line break after it", "[e]\n\ta=\"1\"\n[/e]", {{"a", "1", 2}}, "", ""},
	    {"bare values, trimmed, between quoted ones", "[e]\n\ta=1\n\tb=\"2\"\n\tc=  three words \t\n\td=4\n[/e]\n",
	     {{"a", "1", 2}, {"b", "2", 3}, {"c", "three words", 4}, {"d", "4", 5}}, "", ""},
	    {"bare values before a comment and a carriage return", "[e]\r\n\ta=1# one\r\n\tb=2 \r\n[/e]\r\n",
	     {{"a", "1", 3}, {"b", "2", 5}}, "b", "# one"},
	    {"a bare value with a quote in it", "[e]\n\ta=x\"y z\"\n\tb=2\n[/e]\n", {{"a", "xy z", 2}, {"b", "2", 3}}, "",
	     ""},
	    {"bare values empty or blank", "[e]\n\ta=\n\tb=  \n\tc=# c\n\td=4\n[/e]\n",
	     {{"a", "", 2}, {"b", "  ", 3}, {"c", "", 4}, {"d", "4", 5}}, "d", "# c"},
	};
	for (const run_case& c : cases) {
		const node_ptr e = zml::parse_zml(c.text);
		GTEST_ASSERT_EQ(e->attributes().size(), c.attrs.size()) << c.what;
		for (const attr& a : c.attrs) {
			EXPECT_EQ(e->attr(a.name).str(), a.text) << c.what << ", " << a.name;
			EXPECT_EQ(e->attr(a.name).line(), a.line) << c.what << ", " << a.name;
		}
		if (!c.comment_of.empty()) {
			EXPECT_EQ(e->get_attr_comment(c.comment_of), c.comment) << c.what;
		}
	}

	const error_case errors[] = {
	    {std::string("[e]\n\ta=\"1\"\n\0b=\"2\"\n[/e]\n", 23),
	     " line 3: unexpected characters in zml document: '\\x00b=\"2\"'", 11},
	    {"[e]\n\ta=\"1\"\n\t$\n[/e]\n", " line 3: unexpected characters in zml document: '$'", 12},
	    {"[e]\na=\"1\"", "unexpected end of zml document while parsing value '\"1\"'", 6},
	    {"[e]\n\ta=\"1\"\n\tb=\"2\"", "unexpected end of zml document while parsing value '\"2\"'", 14},
	    {"[e]\na=\"1\"\n", " line 3: unexpected end of zml document", -1},
	    {"[e]\n\ta=\"1\"\n\tb=\"2\"\n\ta=\"3\"\n[/e]\n", " line 4: attribute appears multiple times", 19},
	    {"[e]\n\ta=\"1\"\n\tb-c=\"2\"\n[/e]\n", "illegal character in zml attribute name", 13},
	    {"[e]\n\ta=1\n\tb=2\n\ta=3\n[/e]\n", " line 4: attribute appears multiple times", 15},
	    {"[e]\n\ta=1\n\tb=\"2\"\n\ta=\"3\"\n[/e]\n", " line 4: attribute appears multiple times", 17},
	};
	for (const error_case& c : errors) {
		testing::internal::CaptureStderr();
		const parse_error e = parse_failure(c.text);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(e.message, c.message) << c.text;
		if (c.offset < 0) {
			EXPECT_EQ(e.location, zml::no_location()) << c.text;
		} else {
			EXPECT_EQ(e.location - c.text.data(), c.offset) << c.text;
		}
	}
}

// What the parser keeps for an open element (its names so far, its base
// elements, its set of many names) is its own: a sibling read next at the
// same depth starts afresh.
TEST(zml_parser, siblings_start_with_nothing_of_the_element_before)
{
	std::string many;
	for (int n = 0; n != 40; ++n) {
		many += "attribute_" + std::to_string(n) + "=\"" + std::to_string(n) + "\"\n";
	}
	const node_ptr p = zml::parse_zml("[p]\n[x]\n[base:item]\nk=1\n[/item]\n[item]\n[/item]\n" + many +
	                                  "[/x]\n[y]\n[item]\n[/item]\n" + many + "[/y]\n[/p]\n");
	const node_ptr x = p->get_child("x");
	const node_ptr y = p->get_child("y");
	ASSERT_TRUE(x);
	ASSERT_TRUE(y);
	EXPECT_EQ(x->get_child("item")->attr("k").str(), "1");
	EXPECT_FALSE(y->get_child("item")->has_attr("k"));
	EXPECT_EQ(y->attributes().size(), 40u);
	EXPECT_EQ(y->attr("attribute_39").str(), "39");
	// A name repeated in the second element is still refused there.
	EXPECT_EQ(parse_failure("[p]\n[x]\n" + many + "[/x]\n[y]\n" + many + "attribute_7=\"again\"\n[/y]\n[/p]\n").message,
	          " line 85: attribute appears multiple times");
}

// Children are ordered by name as unsigned bytes, shorter first: names that
// differ in their first byte, share it, or begin with a byte past 0x7f.
TEST(zml_parser, children_by_name_order_bytes_as_unsigned)
{
	const node_ptr p =
	    zml::parse_zml("[p]\n[\xc3x]\n[/\xc3x]\n[ab]\n[/ab]\n[b]\n[/b]\n[aa]\n[/aa]\n[a]\n[/a]\n[ab]\n[/ab]\n[/p]\n");
	std::vector<std::string> names;
	std::vector<const zml::node*> abs;
	for (zml::node::const_child_iterator i = p->child_lower_bound(""); i != p->child_upper_bound("\xff"); ++i) {
		names.push_back(i->first);
		if (i->first == "ab") {
			abs.push_back(i->second.get());
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{"a", "aa", "ab", "ab", "b", "\xc3x"}));
	// Equal names stay in document order.
	GTEST_ASSERT_EQ(abs.size(), 2u);
	EXPECT_EQ(abs[0], p->children()[1].get());
	EXPECT_EQ(abs[1], p->children()[5].get());
}

// Names alike in their first eight or sixteen bytes are still told apart,
// and each one set twice is refused.
TEST(zml_parser, names_alike_in_their_first_bytes_are_told_apart)
{
	const std::vector<std::string> names = {"abcdefgh",          "abcdefgh_1",         "abcdefgh_2",
	                                        "abcdefghijklmnop",  "abcdefghijklmnop_1", "abcdefghijklmnop_2",
	                                        "abcdefghijklmnopq", "abcdefg",            "abcdefgh_12345678_x"};
	std::string text = "[e]\n";
	for (std::size_t n = 0; n != names.size(); ++n) {
		text += names[n] + "=" + std::to_string(n) + "\n";
	}
	for (int copy = 0; copy != 2; ++copy) {
		// A second element with the same names reads them as the first did.
		const node_ptr e = zml::parse_zml("[p]\n" + text + "[/e]\n" + text + "[/e]\n[/p]\n")->children()[copy];
		EXPECT_EQ(e->attributes().size(), names.size());
		for (std::size_t n = 0; n != names.size(); ++n) {
			EXPECT_EQ(e->attr(names[n]).str(), std::to_string(n)) << names[n];
		}
	}
	for (const std::string& twice : names) {
		EXPECT_EQ(parse_failure(text + twice + "=again\n[/e]\n").message,
		          " line " + std::to_string(names.size() + 2) + ": attribute appears multiple times")
		    << twice;
	}
}

// Elements read with names an earlier element had, in part or whole, or
// with other names after the same first ones: each gets its own names, in
// the order read, and its own texts and lines, whatever orders the parser
// made before and while it was open.
namespace read_like_earlier {

// An element to write: its names before its children, the children, then
// its names after them. A name given twice is written with an empty text
// the first time; a name starting with "=" is written without quotes.
struct element {
	std::string tag;
	std::vector<std::string> names;
	std::vector<element> children;
	std::vector<std::string> after;
};

struct expected_attr {
	std::string text;
	int line;
};

// What the element written must read as: its order and its attributes.
struct expected {
	std::vector<std::string> order;
	std::map<std::string, expected_attr> attrs;
	std::vector<expected> children;
};

class writer {
public:
	expected write(const element& e, int depth)
	{
		expected x;
		const std::string indent(depth, '\t');
		line("\n", indent + "[" + e.tag + "]");
		for (const std::string& name : e.names) {
			attribute(e, name, indent, x);
		}
		for (const element& child : e.children) {
			x.children.push_back(write(child, depth + 1));
		}
		for (const std::string& name : e.after) {
			attribute(e, name, indent, x);
		}
		line("\n", indent + "[/" + e.tag + "]");
		return x;
	}
	std::string text;

private:
	void line(const std::string& end, const std::string& content)
	{
		text += content + end;
		++line_;
	}
	void attribute(const element& e, const std::string& entry, const std::string& indent, expected& x)
	{
		const bool plain = entry[0] == '=';
		const std::string name = plain ? entry.substr(1) : entry;
		const std::size_t times = std::count(e.names.begin(), e.names.end(), entry) +
		                          std::count(e.after.begin(), e.after.end(), entry);
		const bool last = ++seen_[&e][name] == times;
		const std::string value = last ? "v" + std::to_string(++values_) : "";
		x.order.push_back(name);
		x.attrs[name] = expected_attr{value, line_};
		line("\n", indent + "\t" + name + "=" + (plain ? value : "\"" + value + "\""));
	}
	int line_ = 1;
	int values_ = 0;
	std::map<const element*, std::map<std::string, std::size_t>> seen_;
};

std::vector<std::string> names_of(const std::string& prefix, int count)
{
	std::vector<std::string> names;
	for (int n = 0; n != count; ++n) {
		names.push_back(prefix + std::to_string(n));
	}
	return names;
}

void check(const zml::node& el, const expected& x, const std::string& where)
{
	EXPECT_EQ(el.attr_order(), x.order) << where;
	EXPECT_EQ(el.attributes().size(), x.attrs.size()) << where;
	for (const auto& a : x.attrs) {
		EXPECT_EQ(el.attr(a.first).str(), a.second.text) << where << ", " << a.first;
		EXPECT_EQ(el.attr(a.first).line(), a.second.line) << where << ", " << a.first;
	}
	GTEST_ASSERT_EQ(el.children().size(), x.children.size()) << where;
	for (std::size_t n = 0; n != x.children.size(); ++n) {
		check(*el.children()[n], x.children[n], where + "/" + std::to_string(n));
	}
}

void check_document(const std::vector<element>& elements, const std::string& what)
{
	writer w;
	const expected x = w.write(element{"doc", {}, elements, {}}, 0);
	const node_ptr doc = zml::parse_zml(w.text);
	check(*doc, x, what);
}

} // namespace read_like_earlier

TEST(zml_parser, elements_read_like_earlier_ones_keep_their_own_names)
{
	using read_like_earlier::element;
	typedef std::vector<std::string> names;
	std::vector<element> evicting;
	std::vector<element> evicting_shorter;
	for (int n = 0; n != 10; ++n) {
		evicting.push_back(element{"q", {"q" + std::to_string(n), "r" + std::to_string(n)}, {}, {}});
		evicting_shorter.push_back(element{"q", {"q" + std::to_string(n)}, {}, {}});
	}
	const element hundred{"e", read_like_earlier::names_of("name_", 100), {}, {}};
	const struct {
		const char* what;
		std::vector<element> elements;
	} cases[] = {
	    {"the same names again",
	     {{"e", {"a", "b", "c"}, {}, {}}, {"e", {"a", "b", "c"}, {}, {}}, {"x", {"a", "b", "c"}, {}, {}}}},
	    {"fewer names than before",
	     {{"e", {"a", "b", "c"}, {}, {}},
	      {"e", {"a", "b"}, {}, {}},
	      {"e", {"a"}, {}, {}},
	      {"e", {"a", "b", "c"}, {}, {}}}},
	    {"more names than before",
	     {{"e", {"a", "b"}, {}, {}}, {"e", {"a", "b", "c"}, {}, {}}, {"e", {"a", "b"}, {}, {}}}},
	    {"the same first name, then others",
	     {{"e", {"a", "b", "c"}, {}, {}}, {"e", {"a", "x", "c"}, {}, {}}, {"e", {"a", "b", "c"}, {}, {}}}},
	    {"names alike up to their eighth or sixteenth byte",
	     {{"e", {"abcdefghijklmnopq1", "abcdefgh1"}, {}, {}},
	      {"e", {"abcdefghijklmnopq1", "abcdefgh2"}, {}, {}},
	      {"e", {"abcdefghijklmnopq2", "abcdefgh2"}, {}, {}},
	      {"e", {"abcdefghijklmnopq1", "abcdefgh1"}, {}, {}}}},
	    {"a name that begins another",
	     {{"e", {"ab", "c"}, {}, {}},
	      {"e", {"a", "c"}, {}, {}},
	      {"e", {"abc", "c"}, {}, {}},
	      {"e", {"ab", "cd"}, {}, {}}}},
	    {"a line of another form among the names",
	     {{"e", {"a", "b", "c"}, {}, {}}, {"e", {"a", "=b", "c"}, {}, {}}, {"e", {"a", "b", "c"}, {}, {}}}},
	    {"bare values in an order read before quoted",
	     {{"e", {"a", "b", "c"}, {}, {}}, {"e", {"=a", "=b", "=c"}, {}, {}}, {"e", {"=a", "b", "=c"}, {}, {}}}},
	    {"a name given twice",
	     {{"e", {"a", "a", "b"}, {}, {}}, {"e", {"a", "a", "b"}, {}, {}}, {"e", {"a", "b"}, {}, {}}}},
	    {"names read after the children",
	     {{"p", {"a", "b"}, {{"e", {"x"}, {}, {}}}, {"c"}},
	      {"p", {"a", "b"}, {{"e", {"x"}, {}, {}}}, {"c"}},
	      {"p", {"a", "b", "c"}, {}, {}}}},
	    // The order the element's names matched is replaced by the
	    // children's orders before the element ends.
	    {"the order an element matched made over while it is open",
	     {{"p", {"a", "b"}, {}, {}}, {"p", {"a", "b"}, evicting, {}}, {"p", {"a", "b"}, evicting, {"c"}}}},
	    {"the order made over by a shorter one, names read after the children",
	     {{"p", {"a", "b", "c"}, {}, {}}, {"p", {"a", "b", "c"}, evicting_shorter, {"d", "e"}}}},
	    {"more names than one run of lines reads", {hundred, hundred, {"e", {"name_0", "name_1"}, {}, {}}}},
	};
	for (const auto& c : cases) {
		read_like_earlier::check_document(c.elements, c.what);
	}

	// Elements of a few kinds, cut short, lengthened and nested at random:
	// the same checks over many orders made and replaced.
	std::mt19937 random(7);
	const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
	const std::vector<names> kinds = {{"type", "x", "y", "label", "current_frame", "velocity_x"},
	                                  {"hits", "name"},
	                                  {"kind", "range"},
	                                  {"x", "y"},
	                                  {"a_name_longer_than_sixteen_bytes", "y", "x"},
	                                  {"type", "y", "x"}};
	std::vector<element> elements;
	for (int n = 0; n != 300; ++n) {
		element e{"e", kinds[pick(kinds.size())], {}, {}};
		if (pick(4) == 0) {
			e.names.resize(pick(e.names.size() + 1));
		}
		if (pick(4) == 0) {
			e.names.push_back("extra_" + std::to_string(pick(12)));
		}
		if (pick(5) == 0) {
			e.children.push_back(
			    element{"c", kinds[pick(kinds.size())], {}, {"after_" + std::to_string(pick(12))}});
			e.after.push_back("last");
		}
		// Some values bare, as hand-written levels have them, among quoted ones.
		for (std::string& name : e.names) {
			if (pick(3) == 0) {
				name = "=" + name;
			}
		}
		elements.push_back(e);
	}
	read_like_earlier::check_document(elements, "elements at random");

	// A name read twice with a text is refused though an earlier element
	// had the same names (the first time with an empty text).
	EXPECT_EQ(parse_failure(
	              "[d]\n[e]\na=\"\"\nb=\"1\"\na=\"2\"\n[/e]\n[e]\na=\"1\"\nb=\"2\"\na=\"3\"\n[/e]\n[/d]\n")
	              .message,
	          " line 10: attribute appears multiple times");
}

// Unexpected characters are quoted in the error, once, by their start on their line, control bytes
// escaped: a file of binary neither fills the terminal nor drives it. Nothing else is written.
TEST(zml_parser, unexpected_characters_are_quoted_in_the_error_alone)
{
	const struct {
		std::string text, message;
	} cases[] = {
	    {"[a]\n$ rest\n[/a]\n", " line 2: unexpected characters in zml document: '$ rest'"},
	    {"[a]\n\x1b[2J\x9b" + std::string(9000, '\x07'),
	     " line 2: unexpected characters in zml document: '\\x1b[2J\\x9b" +
	         [] {
		         std::string bells;
		         for (int i = 0; i < 35; ++i) {
			         bells += "\\x07";
		         }
		         return bells;
	         }() +
	         "...'"},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(parse_failure(c.text).message, c.message);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
}

TEST(zml_parser, nesting_is_bounded_instead_of_exhausting_the_stack)
{
	std::string deep;
	for (int n = 0; n != 1000; ++n) {
		deep += "[a]\n";
	}
	for (int n = 0; n != 1000; ++n) {
		deep += "[/a]\n";
	}
	EXPECT_TRUE(zml::parse_zml(deep));
	std::string deeper;
	for (int n = 0; n != 200000; ++n) {
		deeper += "[a]";
	}
	const parse_error e = parse_failure(deeper);
	EXPECT_EQ(e.message, " line 1: elements nested too deeply");
	EXPECT_EQ(e.location - deeper.data(), 3000);
}

// An element holds at most 65536 attributes: one more is refused at its own line, whether the lines are
// read in the usual run (name="text"), in the general way (blanks around "="), or after a comment.
TEST(zml_parser, attributes_of_one_element_are_bounded)
{
	const struct {
		const char* name;
		const char* format;
	} cases[] = {
	    {"usual lines", "a%06d=\"1\"\n"},
	    {"bare texts", "a%06d=1\n"},
	    {"blanks around the sign", "a%06d = \"1\"\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string doc = "[e]\n";
		char line[32];
		for (int n = 0; n != 65536; ++n) {
			std::snprintf(line, sizeof line, c.format, n);
			doc += line;
		}
		const node_ptr full = zml::parse_zml(doc + "[/e]\n");
		ASSERT_TRUE(full);
		EXPECT_EQ(full->attributes().size(), 65536u);
		EXPECT_EQ(full->attr("a065535").str(), "1");
		std::snprintf(line, sizeof line, c.format, 65536);
		const std::string past = line;
		const std::string over = doc + past + "b=\"2\"\n[/e]\n";
		const parse_error e = parse_failure(over);
		EXPECT_EQ(e.message, " line 65538: more than 65536 attributes in one element");
		EXPECT_EQ(e.location - over.data(), static_cast<std::ptrdiff_t>(doc.size()));
	}
	// A comment before an attribute takes it out of the run: still counted.
	std::string doc = "[e]\n";
	for (int n = 0; n != 65537; ++n) {
		doc += "# c\na" + std::to_string(n) + "=1\n";
	}
	EXPECT_EQ(parse_failure(doc + "[/e]\n").message, " line 131075: more than 65536 attributes in one element");
	// Attributes on both sides of a child of many attributes of its own are the element's together.
	std::string parent = "[e]\n";
	for (int n = 0; n != 40000; ++n) {
		parent += "a" + std::to_string(n) + "=1\n";
	}
	parent += "[c]\n";
	for (int n = 0; n != 60000; ++n) {
		parent += "c" + std::to_string(n) + "=1\n";
	}
	parent += "[/c]\n";
	for (int n = 40000; n != 80000; ++n) {
		parent += "a" + std::to_string(n) + "=1\n";
	}
	// a65536, the element's first attribute past the bound, is on line 1 + 40000 + 60002 + 25537.
	EXPECT_EQ(parse_failure(parent + "[/e]\n").message, " line 125540: more than 65536 attributes in one element");
}

TEST(zml_parser, tags_strip_blanks_and_may_span_lines)
{
	const node_ptr n = zml::parse_zml("[ a ]\n[\nb\n]\nx=1\n[/b]\n[/a]\n");
	EXPECT_EQ(n->name(), "a");
	ASSERT_TRUE(n->get_child("b"));
	// A line break inside a tag is not counted.
	EXPECT_EQ(n->get_child("b")->attr("x").line(), 3);
}

TEST(zml_parser, templates_expand_with_arguments)
{
	const node_ptr u = zml::parse_zml("[template:unit goblin(x,y)]\nx={x}\ny={y}\nk=fixed\n[/unit]\n[goblin(10,4)]\n");
	ASSERT_TRUE(u);
	EXPECT_EQ(u->name(), "unit");
	EXPECT_EQ(u->attr("x").str(), "10");
	EXPECT_EQ(u->attr("y").str(), "4");
	EXPECT_EQ(u->attr("k").str(), "fixed");
	EXPECT_EQ(u->attr("x").filename(), nullptr);
	EXPECT_EQ(u->attr("x").line(), -1);
	EXPECT_EQ(u->attr("k").line(), 4);

	// Still callable from a later document; an empty piece is no argument.
	const node_ptr later = zml::parse_zml("[goblin(10,,4)]");
	EXPECT_EQ(later->attr("y").str(), "4");
	EXPECT_EQ(parse_failure("[goblin(10)]").message, "incorrect number of arguments when calling 'unit'\n");

	const node_ptr p = zml::parse_zml("[p]\n[item:goblin(1,2)]\nz=3\n[/item]\n[/p]\n");
	const node_ptr item = p->get_child("item");
	ASSERT_TRUE(item);
	EXPECT_EQ(item->attr("x").str(), "1");
	EXPECT_EQ(item->attr("y").str(), "2");
	EXPECT_EQ(item->attr("z").str(), "3");
	EXPECT_EQ(parse_failure("[p]\n[item:goblin(1,2)]\nx=5\n[/item]\n[/p]\n").message,
	          " line 3: attribute appears multiple times");
}

TEST(zml_parser, templates_share_unchanged_parts_and_may_be_redefined)
{
	const node_ptr p = zml::parse_zml("[p]\n[template:box plain_box()]\nw=1\n[inner]\nq=2\n[/inner]\n[/box]\n"
	                                  "[template:box arg_box(v)]\nw={v}\n[inner]\nq=2\n[/inner]\n[/box]\n"
	                                  "[plain_box()]\n[plain_box()]\n[arg_box(7)]\n[/p]\n");
	const std::vector<node_ptr> boxes = zml::get_children(p, "box");
	GTEST_ASSERT_EQ(boxes.size(), 3u);
	EXPECT_EQ(boxes[0], boxes[1]);
	EXPECT_EQ(boxes[2]->attr("w").str(), "7");
	EXPECT_EQ(boxes[2]->get_child("inner")->attr("q").str(), "2");
	EXPECT_EQ(boxes[0]->attr("w").str(), "1");

	zml::parse_zml("[template:box plain_box()]\nw=redefined\n[/box]\n[box]\n[/box]\n");
	EXPECT_EQ(zml::parse_zml("[plain_box()]")->attr("w").str(), "redefined");
	// An element expanded earlier keeps what it was given.
	EXPECT_EQ(boxes[0]->attr("w").str(), "1");
}

TEST(zml_parser, argument_holding_its_own_placeholder_terminates)
{
	const node_ptr n = zml::parse_zml("[template:t echo(a,b)]\nv={a}-{b}\n[/t]\n[echo({a}{a},{a})]\n");
	EXPECT_EQ(n->attr("v").str(), "{a}{a}-{a}");
}

TEST(zml_parser, parses_on_several_threads_at_once)
{
	zml::parse_zml("[template:unit threaded_unit(n)]\nn={n}\n[/unit]\n[unit]\n[/unit]\n");
	std::vector<std::thread> threads;
	std::vector<int> ok(8, 0);
	for (int t = 0; t != 8; ++t) {
		threads.emplace_back([t, &ok]() {
			for (int n = 0; n != 200; ++n) {
				const std::string arg = std::to_string(t * 1000 + n);
				const node_ptr doc = zml::parse_zml("[d]\n[threaded_unit(" + arg + ")]\n[template:x per_thread_" +
				                                    std::to_string(t) + "()]\n[/x]\n[/d]\n");
				if (doc->get_child("unit")->attr("n").str() != arg) {
					return;
				}
			}
			ok[t] = 1;
		});
	}
	for (std::thread& t : threads) {
		t.join();
	}
	EXPECT_EQ(ok, std::vector<int>(8, 1));
}

// Trees made on some threads and freed on others while more are made.
TEST(zml_parser, trees_made_on_some_threads_are_freed_on_others)
{
	const int thread_count = 4;
	// Each thread frees one list of the round before and fills its own.
	std::vector<std::vector<node_ptr>> before(thread_count), after(thread_count);
	std::vector<int> ok(thread_count, 0);
	for (int round = 0; round != 3; ++round) {
		std::vector<std::thread> threads;
		for (int t = 0; t != thread_count; ++t) {
			threads.emplace_back([t, round, &before, &after, &ok]() {
				std::vector<node_ptr> theirs;
				theirs.swap(before[(t + 1) % thread_count]);
				theirs.clear();
				std::vector<node_ptr> fresh;
				for (int n = 0; n != 100; ++n) {
					const std::string id = std::to_string(round * 1000 + t * 100 + n);
					fresh.push_back(zml::parse_zml("[d]\nid=" + id + "\n[item]\nv=\"" + id + "\"\n[/item]\n[/d]\n"));
				}
				bool intact = true;
				for (int n = 0; n != 100; ++n) {
					const std::string id = std::to_string(round * 1000 + t * 100 + n);
					intact = intact && fresh[n]->attr("id").str() == id &&
					         fresh[n]->get_child("item")->attr("v").str() == id;
				}
				ok[t] += intact ? 1 : 0;
				after[t].swap(fresh);
			});
		}
		for (std::thread& th : threads) {
			th.join();
		}
		before.swap(after);
	}
	EXPECT_EQ(ok, std::vector<int>(thread_count, 3));
}

class zml_directives : public testing::Test {
protected:
	// Returns the full report of a file that fails to parse.
	std::string file_failure(const std::string& fname)
	{
		try {
			zml::parse_zml_from_file(fname);
		} catch (const parse_error& e) {
			EXPECT_TRUE(e.file_report);
			return e.message;
		}
		ADD_FAILURE() << fname << " parsed without error";
		return std::string();
	}

	zml_test::scratch_dir dir_;
};

TEST_F(zml_directives, import_and_include_add_the_root_of_another_file)
{
	dir_.write("data/part.cfg", "[part]\nn=1\n[/part]\n");
	dir_.write("data/nothing.cfg", "  # only a comment\n");
	const node_ptr n = zml::parse_zml("[a]\n@import part.cfg\n@include part.cfg\n@include nothing.cfg\n[/a]\n");
	GTEST_ASSERT_EQ(n->children().size(), 2u);
	EXPECT_EQ(n->children()[0]->attr("n").str(), "1");
	EXPECT_EQ(*n->children()[0]->attr("n").filename(), "data/part.cfg");
}

TEST_F(zml_directives, import_of_empty_or_missing_file_fails)
{
	dir_.write("data/nothing.cfg", "  # only a comment\n");
	dir_.write("data/imports_nothing.cfg", "[a]\n@import nothing.cfg\n[/a]\n");
	EXPECT_NE(file_failure("data/imports_nothing.cfg")
	              .find("Error parsing ZML in data/nothing.cfg: data/nothing.cfg line 2: empty zml document for "
	                    "filename 'data/nothing.cfg'\n"),
	          std::string::npos);
	// The nested file's report reaches the caller of the text entry unchanged.
	try {
		zml::parse_zml("[a]\n@include missing.cfg\n[/a]\n");
		ADD_FAILURE() << "included a missing file";
	} catch (const parse_error& e) {
		EXPECT_TRUE(e.file_report);
		EXPECT_EQ(e.message, "DATA ERROR: Could not read file: data/missing.cfg\n");
		EXPECT_EQ(e.message.find("line 2"), std::string::npos) << e.message;
	}
}

TEST_F(zml_directives, report_of_a_located_error_shows_the_line_and_a_caret)
{
	dir_.write("data/bad.cfg", "[a]\n  b c=1\n[/a]\n");
	const std::string report = file_failure("data/bad.cfg");
	const std::string head = "ERROR PARSING ZML IN data/bad.cfg on line 2:\nb c=1\n ^\n";
	EXPECT_EQ(report.substr(0, head.size()), head);
	const std::string tail = "\nDATA ERROR: illegal character in zml attribute name\n";
	GTEST_ASSERT_GE(report.size(), tail.size());
	EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

// A long line (a file of binary has one) is quoted by its start, or by a little before the error when
// it lies far in, its control bytes escaped; the caret stands under the quoted error.
TEST_F(zml_directives, report_of_a_located_error_quotes_a_long_line)
{
	const struct {
		std::string text, head;
	} cases[] = {
	    {"[a]\n  b\x1b c=1\n[/a]\n", "ERROR PARSING ZML IN data/bad.cfg on line 2:\nb\\x1b c=1\n ^\n"},
	    {"[a]\nb" + std::string(10 << 20, 'c') + "\n[/a]\n",
	     "ERROR PARSING ZML IN data/bad.cfg on line 2:\nb" + std::string(39, 'c') + "...\n"},
	    {"[a]\nb" + std::string(100, 'x') + "\x1b[2J\x1b]0;\x07 y=1\n",
	     "ERROR PARSING ZML IN data/bad.cfg on line 2:\n..." + std::string(20, 'x') +
	         "\\x1b[2J\\x1b]0;\\x07 y=1\n" + std::string(23, ' ') + "^\n"},
	};
	for (const auto& c : cases) {
		dir_.write("data/bad.cfg", c.text);
		const std::string report = file_failure("data/bad.cfg");
		EXPECT_EQ(report.substr(0, c.head.size()), c.head) << report.substr(0, 400);
		EXPECT_LT(report.size(), 1000u);
		EXPECT_EQ(report.find('\x1b'), std::string::npos);
	}
}

TEST_F(zml_directives, report_counts_line_feeds_only)
{
	dir_.write("data/crlf.cfg", "[a]\r\nx=1\r\n[/b]\r\n");
	const std::string report = file_failure("data/crlf.cfg");
	EXPECT_EQ(report.substr(0, 44), "ERROR PARSING ZML IN data/crlf.cfg on line 3");
	EXPECT_NE(report.find("data/crlf.cfg line 5: mismatch"), std::string::npos);
}

TEST_F(zml_directives, errors_without_location_name_the_file)
{
	dir_.write("data/open.cfg", "[a]\n");
	EXPECT_NE(file_failure("data/open.cfg")
	              .find("DATA ERROR: Error parsing ZML in data/open.cfg: data/open.cfg line 2: unexpected end "
	                    "of zml document\n"),
	          std::string::npos);
	EXPECT_NE(file_failure("data/none.cfg").find("Could not read file: data/none.cfg"), std::string::npos);
}

TEST_F(zml_directives, an_error_at_the_very_end_of_a_file_without_a_final_line_break)
{
	// Located on the last byte the error still gets the line and the caret;
	// located at the end itself (past the last byte) it gets the file name only.
	const struct {
		const char* text;
		const char* report;
	} cases[] = {
	    {"[a]\n@import",
	     "^DATA ERROR: Error parsing ZML in data/end\\.cfg: data/end\\.cfg line 2: "
	     "unexpected document end while importing\n$"},
	    {"[a]\n[/b]",
	     "^ERROR PARSING ZML IN data/end\\.cfg on line 2:\n\\[/b\\]\n\\^\n"
	     "DATA ERROR: data/end\\.cfg line 2: mismatch between open and close "
	     "elements: 'a' vs 'b'\n$"},
	    {"[a]\nx=1",
	     "^ERROR PARSING ZML IN data/end\\.cfg on line 2:\nx=1\n  \\^\n"
	     "DATA ERROR: unexpected end of zml document while parsing value '1'\n$"},
	    // A long value is quoted by its start only.
	    {"[a]\nx=123456789012345678901234567890123456789012345678901234567890",
	     "^ERROR PARSING ZML IN data/end\\.cfg on line 2:\n.*\n  \\^\n"
	     "DATA ERROR: unexpected end of zml document while parsing value "
	     "'1234567890123456789012345678901234567890\\.\\.\\.'\n$"},
	};
	for (const auto& c : cases) {
		dir_.write("data/end.cfg", c.text);
		const std::string report = file_failure("data/end.cfg");
		EXPECT_TRUE(boost::regex_match(report, boost::regex(c.report))) << c.text << "\n" << report;
	}
}

TEST_F(zml_directives, import_cycles_fail_naming_the_files)
{
	dir_.write("data/self.cfg", "[a]\n@import self.cfg\n[/a]\n");
	dir_.write("data/ping.cfg", "[ping]\n@import pong.cfg\n[/ping]\n");
	dir_.write("data/pong.cfg", "[pong]\n@import ping.cfg\n[/pong]\n");
	const std::string self = file_failure("data/self.cfg");
	EXPECT_NE(self.find("ERROR PARSING ZML IN data/self.cfg on line 2:\n@import self.cfg\n^\n"), std::string::npos);
	EXPECT_NE(self.find("@import cycle: 'data/self.cfg' is already being read (data/self.cfg -> data/self.cfg)"),
	          std::string::npos);
	const std::string ping = file_failure("data/ping.cfg");
	EXPECT_NE(ping.find("'data/ping.cfg' is already being read (data/ping.cfg -> data/pong.cfg -> data/ping.cfg)"),
	          std::string::npos);
	// Reading a file twice side by side is no cycle.
	dir_.write("data/leaf.cfg", "[leaf]\n[/leaf]\n");
	dir_.write("data/twice.cfg", "[t]\n@import leaf.cfg\n@import leaf.cfg\n[/t]\n");
	EXPECT_EQ(zml::parse_zml_from_file("data/twice.cfg")->children().size(), 2u);
}

// A chain of files read through one another stops at 64, told at the directive that would read the 65th
// (a chain of thousands once ran the stack out); an imported tree counts the elements open around it
// towards the element bound.
TEST_F(zml_directives, chains_of_files_and_their_elements_are_bounded)
{
	const int files = 200;
	for (int n = 0; n != files; ++n) {
		dir_.write("data/c" + std::to_string(n) + ".cfg",
		           "[c]\n@import c" + std::to_string(n + 1) + ".cfg\n[/c]\n");
	}
	dir_.write("data/c" + std::to_string(files) + ".cfg", "[c]\n[/c]\n");
	const std::string deep = file_failure("data/c0.cfg");
	EXPECT_NE(deep.find("ERROR PARSING ZML IN data/c63.cfg on line 2:\n@import c64.cfg\n^\n"),
	          std::string::npos)
	    << deep.substr(0, 400);
	EXPECT_NE(
	    deep.find(
	        "DATA ERROR: data/c63.cfg line 2: @import of 'data/c64.cfg' nests files more than 64 deep\n"),
	    std::string::npos)
	    << deep.substr(0, 400);
	// 64 files read through one another, the outermost counted, are read whole; @include counts the same.
	EXPECT_TRUE(zml::parse_zml_from_file("data/c" + std::to_string(files - 63) + ".cfg"));
	dir_.write("data/i0.cfg", "[i]\n@include i1.cfg\n[/i]\n");
	for (int n = 1; n != 70; ++n) {
		dir_.write("data/i" + std::to_string(n) + ".cfg", "@include i" + std::to_string(n + 1) + ".cfg\n");
	}
	EXPECT_NE(file_failure("data/i0.cfg").find("@include of 'data/i64.cfg' nests files more than 64 deep"),
	          std::string::npos);

	std::string open, close;
	for (int n = 0; n != 600; ++n) {
		open += "[a]\n";
		close += "[/a]\n";
	}
	dir_.write("data/outer.cfg", open + "@import inner.cfg\n" + close);
	dir_.write("data/inner.cfg", open + close);
	const std::string nested = file_failure("data/outer.cfg");
	EXPECT_NE(nested.find("DATA ERROR: data/inner.cfg line 401: elements nested too deeply\n"),
	          std::string::npos)
	    << nested.substr(0, 400);
	dir_.write("data/inner.cfg", "[a]\n[/a]\n");
	EXPECT_TRUE(zml::parse_zml_from_file("data/outer.cfg"));
}

TEST_F(zml_directives, include_at_top_level)
{
	dir_.write("data/templates_only.cfg", "[template:w top_level_widget(c)]\ncolour={c}\n[/w]\n");
	dir_.write("data/element.cfg", "[e]\n[/e]\n");
	const node_ptr w = zml::parse_zml("@include templates_only.cfg\n[top_level_widget(red)]\n");
	EXPECT_EQ(w->attr("colour").str(), "red");
	const std::string text = "[template:w unused_here()]\n[/w]\n@include element.cfg\n[a]\n[/a]\n";
	const parse_error e = parse_failure(text);
	EXPECT_EQ(e.message, " line 3: @include of an element at top level: 'data/element.cfg'");
	EXPECT_EQ(e.location - text.data(), 32);
}

TEST_F(zml_directives, preprocessor_includes_are_expanded_in_files)
{
	dir_.write("data/attrs.inc", "x=1\n");
	dir_.write("data/pre.cfg", "[a]\n@include \"data/attrs.inc\"\ny=2\n[/a]\n");
	const node_ptr n = zml::parse_zml_from_file("data/pre.cfg");
	EXPECT_EQ(n->attr("x").str(), "1");
	EXPECT_EQ(n->attr("y").str(), "2");
}

TEST(zml_parser_death, top_level_prints_the_report_and_exits)
{
	parse_error e("REPORT LINE\n");
	e.file_report = true;
	EXPECT_EXIT(zml::report_parse_error_and_exit(e), testing::ExitedWithCode(1), "^REPORT LINE\n$");
}

} // namespace
