// Formula views of markup nodes: attribute reads with and without a schema, child elements, writes.
#include <gtest/gtest.h>

#include <string>

#include "core/variant.hpp"
#include "zml/zml_formula_adapter.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using zml::node_ptr;

// A null result stands for a name the view does not know, so callers can compare it like any other
// value.
variant ask(const game_logic::formula_callable& c, const std::string& name) { return c.query_value(name); }

using test_support::text_of;

// The "name" attributes of a list of node views, or "null".
std::string names_of(const variant& v) {
	// Null is tested before the list part, so that "no such child" ("null") stays distinct from an
	// empty list ("[]").
	if(v.is_null()) {
		return "null";
	}
	// A single view gives its bare name while a list gives brackets, so "h1" and "[h1]" tell one
	// child from a list of one.
	if(v.is_callable()) {
		return ask(*v.as_callable(), "name").string_cast();
	}
	std::string s = "[";
	for(std::size_t i = 0; i != v.num_elements(); ++i) {
		s += (i ? "," : "") + names_of(v[i]);
	}
	return s + "]";
}

// The head stands between the two items, which lets the tests tell document order (i1,h1,i2) from
// grouping by name. The attribute "empty" is present but has no text, unlike "missing", which is
// not there at all.
const char* document =
    "[thing]\nx=5\nempty=\"\"\nname=top\nflag=yes\n"
    "[item]\nname=i1\n[/item]\n[head]\nname=h1\n[/head]\n[item]\nname=i2\n[/item]\n[/thing]\n";

TEST(zml_formula_adapter, without_a_schema_attributes_are_strings_and_children_lists) {
	const node_ptr doc = zml::parse_zml(document);
	const boost::intrusive_ptr<zml::node_callable> view(new zml::node_callable(doc));
	const struct {
		const char* name;
		const char* text;
	} cases[] = {
	    {"x", "'5'"},       {"empty", "null()"}, {"missing", "null()"}, {"flag", "'yes'"},
	    {"_type", "null()"}, {"item", "null()"},  {"_all", "null()"},
	};
	// With no schema a number stays the string '5', and an attribute with empty text reads as null
	// just as an absent one does. Child names such as "item" give null here because children are
	// reached through "elements".
	for(const auto& c : cases) {
		EXPECT_EQ(text_of(ask(*view, c.name)), c.text) << c.name;
	}
	// Both names return the view itself, compared by address, and not a second view of the same
	// node.
	EXPECT_EQ(ask(*view, "node").as_callable(), view.get());
	EXPECT_EQ(ask(*view, "self").as_callable(), view.get());

	const variant elements = ask(*view, "elements");
	ASSERT_TRUE(elements.is_callable());
	// Asking twice gives the same object, so the list of elements can be compared by identity.
	EXPECT_EQ(ask(*view, "elements").as_callable(), elements.as_callable());
	EXPECT_EQ(names_of(ask(*elements.as_callable(), "item")), "[i1,i2]");
	EXPECT_EQ(names_of(ask(*elements.as_callable(), "head")), "[h1]");
	EXPECT_EQ(names_of(ask(*elements.as_callable(), "tail")), "null");
	EXPECT_EQ(names_of(ask(*elements.as_callable(), "_all")), "[i1,h1,i2]");
}

TEST(zml_formula_adapter, a_schema_types_attributes_and_decides_between_one_child_and_many) {
	const node_ptr definition = zml::parse_zml(
	    "[thing]\nx=\"optional integer\"\nflag=\"optional boolean\"\nname=\"optional string\"\n"
	    "count=\"optional integer\"\n_item=\"repeated item\"\n_head=\"optional item\"\n[/thing]\n");
	const zml::schema s(definition);
	const node_ptr doc = zml::parse_zml(document);
	// The node is given the schema's address. The schema is declared before the node and the view,
	// so it is destroyed after both.
	doc->set_schema(&s);
	const boost::intrusive_ptr<zml::node_callable> view(new zml::node_callable(doc));
	const struct {
		const char* name;
		const char* text;
	} cases[] = {
	    {"x", "5"}, {"flag", "1"}, {"count", "0"}, {"name", "'top'"}, {"_type", "'thing'"}, {"tail", "[]"},
	};
	// The declared type decides the result: yes becomes 1, and "count", declared but absent from
	// the document, reads as 0. "tail" is neither declared nor a child and gives an empty list,
	// where a node without a schema gives null.
	for(const auto& c : cases) {
		EXPECT_EQ(text_of(ask(*view, c.name)), c.text) << c.name;
	}
	// Undeclared names fall to the children.
	EXPECT_EQ(names_of(ask(*view, "item")), "[i1,i2]");
	// The definition calls head an optional item, not a repeated one, so the answer is the child
	// itself and not a list of one.
	EXPECT_EQ(names_of(ask(*view, "head")), "h1");
	EXPECT_EQ(names_of(ask(*view, "_all")), "[i1,h1,i2]");
	const node_ptr empty(new zml::node("thing"));
	empty->set_schema(&s);
	const boost::intrusive_ptr<zml::node_callable> empty_view(new zml::node_callable(empty));
	EXPECT_EQ(text_of(ask(*empty_view, "_all")), "[]");
	// An absent optional child is null, while the list of all children of the same empty node is
	// an empty list.
	EXPECT_EQ(text_of(ask(*empty_view, "head")), "null()");
}

TEST(zml_formula_adapter, writes_store_plain_text_and_reach_the_document) {
	const node_ptr doc = zml::parse_zml(document);
	const boost::intrusive_ptr<zml::node_callable> view(new zml::node_callable(doc));
	view->set_value("x", variant(7));
	view->set_value("fresh", variant(std::string("it's")));
	EXPECT_EQ(doc->attr("x").str(), "7");
	// A value written through the view has no place in a source file, so its line is -1.
	EXPECT_EQ(doc->attr("x").line(), -1);
	EXPECT_EQ(doc->attr("fresh").str(), "it's");

	const variant items = ask(*ask(*view, "elements").as_callable(), "item");
	// Index 1 counts items alone and names i2, which is index 2 among the node's children because
	// the head lies between.
	items[1u].mutable_callable()->set_value("name", variant(std::string("changed")));
	EXPECT_EQ(doc->children()[2]->attr("name").str(), "changed");
}

TEST(zml_formula_adapter, a_view_keeps_its_node_alive) {
	variant child_view;
	{
		const node_ptr doc = zml::parse_zml(document);
		const boost::intrusive_ptr<zml::node_callable> view(new zml::node_callable(doc));
		// The variant outlives the block, while the document and its view are released at the
		// closing brace. The read below works only if the child's view itself holds a reference to
		// its node.
		child_view = ask(*ask(*view, "elements").as_callable(), "head")[0u];
	}
	EXPECT_EQ(ask(*child_view.as_callable(), "name").as_string(), "h1");
}

}  // namespace
