// Tests of the markup writer's exact text form.
#include <gtest/gtest.h>

#include <string>

#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace {

using zml::node;
using zml::node_ptr;

// A node built here has no order from a parse, so its attributes are written in name order, unlike
// those of a node from parse_zml.
node_ptr make(const std::string& name) { return node_ptr(new node(name)); }

TEST(zml_writer, example_document)
{
	const node_ptr doc = make("doc");
	doc->set_attr("a", zml::value("1"));
	const node_ptr item = make("item");
	item->set_attr("x", zml::value("2"));
	doc->add_child(item);
	EXPECT_EQ(zml::output(doc), "[doc]\na=\"1\"\n\t[item]\n\tx=\"2\"\n\t[/item]\n\n[/doc]\n\n");
}

TEST(zml_writer, empty_element_and_appending)
{
	const node_ptr a = make("a");
	std::string out = "before\n";
	zml::write(a, out);
	zml::write(make("b"), out);
	EXPECT_EQ(out, "before\n[a]\n[/a]\n\n[b]\n[/b]\n\n");
}

TEST(zml_writer, parsed_order_first_then_new_attributes_in_name_order)
{
	const node_ptr n = zml::parse_zml("[e]\nzeta=1\nalpha=2\n[/e]\n");
	n->set_attr("mid", zml::value("3"));
	// Set after mid yet written before it: names the parse did not see follow the parsed ones,
	// sorted.
	n->set_attr("beta", zml::value("4"));
	EXPECT_EQ(zml::output(n), "[e]\nzeta=\"1\"\nalpha=\"2\"\nbeta=\"4\"\nmid=\"3\"\n[/e]\n\n");
	const node_ptr built = make("e");
	built->set_attr("z", zml::value("1"));
	built->set_attr("a", zml::value("2"));
	EXPECT_EQ(zml::output(built), "[e]\na=\"2\"\nz=\"1\"\n[/e]\n\n");
}

TEST(zml_writer, cleared_attributes_left_in_the_order_are_not_written)
{
	const node_ptr n = zml::parse_zml("[e]\nold=1\nkept=2\n[/e]\n");
	n->clear_attrs();
	n->set_attr("kept", zml::value("3"));
	// Clearing drops the values but leaves the names in the order. This confirms that old is still
	// listed without a value, which is the case the writer has to skip.
	GTEST_ASSERT_EQ(n->attr_order(), (std::vector<std::string>{"old", "kept"}));
	EXPECT_EQ(zml::output(n), "[e]\nkept=\"3\"\n[/e]\n\n");
}

TEST(zml_writer, name_twice_in_order_is_written_once_at_first_place)
{
	const node_ptr p = zml::parse_zml("[p]\n[base:item]\nb=1\na=1\n[/item]\n[item]\na=2\nb=5\n[/item]\n[/p]\n");
	const node_ptr item = p->get_child("item");
	// The base's b, a comes first and the item's own a, b is appended, while the values are the
	// item's. So b="5" and a="2" are written at their first places and the repeats are passed
	// over.
	GTEST_ASSERT_EQ(item->attr_order(), (std::vector<std::string>{"b", "a", "a", "b"}));
	std::string out, indent;
	zml::write(item, out, indent, zml::const_node_ptr());
	EXPECT_EQ(out, "[item]\nb=\"5\"\na=\"2\"\n[/item]\n\n");
}

TEST(zml_writer, base_element_once_before_first_child_and_defaults_left_out)
{
	const node_ptr p = zml::parse_zml("[p]\n[base:item]\nx=1\ny=2\n[/item]\n[other]\n[/other]\n"
	                                  "[item]\ny=3\n[/item]\n[item]\n[/item]\n[base:unused]\nq=1\n[/unused]\n[/p]\n");
	// The empty value gives no line for e in the expected text. This first item also omits x,
	// which equals the base's, and keeps y=3, which differs; the second item inherits both and
	// comes out bare.
	p->get_child("item")->set_attr("e", zml::value(""));
	EXPECT_EQ(zml::output(p), "[p]\n"
	                          "\t[other]\n\t[/other]\n\n"
	                          "\t[base:item]\n\tx=\"1\"\n\ty=\"2\"\n\t[/item]\n\n"
	                          "\t[item]\n\ty=\"3\"\n\t[/item]\n\n"
	                          "\t[item]\n\t[/item]\n\n"
	                          "[/p]\n\n");
}

TEST(zml_writer, values_are_escaped_for_the_parser)
{
	struct {
		const char* text;
		// What escape_value makes of text. A backslash before n stays single and other backslashes
		// are doubled, so two backslashes and an n become three and an n: the first is doubled,
		// the second kept.
		const char* written;
	} const cases[] = {
	    {"say \"hi\"", "say \\\"hi\\\""},
	    {"a\\nb", "a\\nb"},
	    {"two\nlines", "two\nlines"},
	    {"tab\there", "tab\there"},
	    {"{x} \xc3\xa9", "{x} \xc3\xa9"},
	    {"ends in \\", "ends in \\\\"},
	    {"a\\b", "a\\\\b"},
	    {"\\\\n", "\\\\\\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zml::escape_value(c.text), c.written) << c.text;
		const node_ptr n = make("v");
		n->set_attr("x", zml::value(c.text));
		EXPECT_EQ(zml::parse_zml(zml::output(n))->attr("x").str(), c.text) << c.text;
	}
}

TEST(zml_writer, comments_are_written_stripped_line_by_line)
{
	const node_ptr n = make("c");
	// The blank line disappears and the spaces around the second comment are trimmed.
	n->set_comment("# first\n\n   # second   ");
	n->set_attr("x", zml::value("1"));
	n->set_attr_comment("x", "# about x");
	const node_ptr child = make("k");
	child->set_comment("# kid");
	n->add_child(child);
	EXPECT_EQ(zml::output(n), "# first\n# second\n[c]\n# about x\nx=\"1\"\n\t# kid\n\t[k]\n\t[/k]\n\n[/c]\n\n");
}

TEST(zml_writer, base_element_children_are_not_duplicated)
{
	const std::string text = "[p]\n[base:item]\nx=1\n[part]\nq=1\n[/part]\n[/item]\n[item]\n[own]\n[/own]\n[/item]\n[/p]\n";
	const node_ptr p = zml::parse_zml(text);
	GTEST_ASSERT_EQ(p->get_child("item")->children().size(), 2u);
	const node_ptr again = zml::parse_zml(zml::output(p));
	// The parser already copies part from the base into the item. Had the writer put it inside the
	// item as well, this second parse would count three children.
	GTEST_ASSERT_EQ(again->get_child("item")->children().size(), 2u);
	EXPECT_EQ(again->get_child("item")->children()[0]->name(), "part");
	EXPECT_EQ(again->get_child("item")->children()[1]->name(), "own");
	EXPECT_EQ(zml::output(again), zml::output(p));
}

} // namespace
