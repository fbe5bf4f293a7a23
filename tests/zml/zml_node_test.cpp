// Tests of the markup node model: lookups, attribute order, child indexes, strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace {

using zml::node;
using zml::node_ptr;

// Walks the stored attributes, which come in name order. attr_order() is a separate list, and
// several tests compare the two.
std::vector<std::string> attr_names(const node& n)
{
	std::vector<std::string> names;
	for (node::const_attr_iterator i = n.begin_attr(); i != n.end_attr(); ++i) {
		names.push_back(i->first);
	}
	return names;
}

// Uses children(), so the names come in the order of insertion and not sorted.
std::vector<std::string> child_names(const node& n)
{
	std::vector<std::string> names;
	for (const node_ptr& c : n.children()) {
		names.push_back(c->name());
	}
	return names;
}

TEST(zml_node, absent_attribute_reads_as_shared_empty_value_without_inserting)
{
	node n("a");
	n.set_attr("x", zml::value("1"));
	// Both ways of reading return a reference to one shared empty value, compared here by address.
	// Reading an absent name must not create it, or a mere lookup would add an attribute to the
	// element.
	const zml::value& missing = n.attr("nope");
	EXPECT_EQ(&missing, &zml::empty_value());
	EXPECT_EQ(&n["nope"], &zml::empty_value());
	EXPECT_EQ(missing.str(), "");
	EXPECT_EQ(missing.filename(), nullptr);
	EXPECT_EQ(missing.line(), -1);
	EXPECT_EQ(attr_names(n), std::vector<std::string>{"x"});
}

TEST(zml_node, empty_attribute_exists_but_has_attr_is_false)
{
	node n("a");
	n.set_attr("e", zml::value(""));
	// has_attr() asks for a value with text, not for presence: "e" is stored and is still walked
	// over, yet the answer is false until it gets a text.
	EXPECT_FALSE(n.has_attr("e"));
	EXPECT_FALSE(n.has_attr("missing"));
	EXPECT_EQ(attr_names(n), std::vector<std::string>{"e"});
	n.set_attr("e", zml::value("v"));
	EXPECT_TRUE(n.has_attr("e"));
}

TEST(zml_node, set_attr_replaces_value_and_keeps_comment_and_order)
{
	const node_ptr n = zml::parse_zml("[a]\n# about b\nb=1\na=2\n[/a]\n");
	const std::string file("elsewhere.cfg");
	// The file name is held by pointer, and the check below compares addresses, not texts.
	n->set_attr("b", zml::value("9", &file, 42));
	EXPECT_EQ(n->attr("b").str(), "9");
	EXPECT_EQ(n->attr("b").filename(), &file);
	EXPECT_EQ(n->attr("b").line(), 42);
	// The comment and the place in the order belong to the attribute's name and not to its value,
	// so replacing the value with one from another file leaves both alone.
	EXPECT_EQ(n->get_attr_comment("b"), "# about b");
	EXPECT_EQ(n->attr_order(), (std::vector<std::string>{"b", "a"}));
}

TEST(zml_node, attribute_order_through_set_and_erase)
{
	const node_ptr n = zml::parse_zml("[a]\nb=1\na=2\n[/a]\n");
	// An attribute set in code does not join the order list, which holds the names as they were
	// read. Erasing it again therefore leaves the list as it is.
	n->set_attr("c", zml::value("3"));
	EXPECT_EQ(n->attr_order(), (std::vector<std::string>{"b", "a"}));
	n->erase_attr("c");
	EXPECT_EQ(n->attr_order(), (std::vector<std::string>{"b", "a"}));
	// Erasing a name that was read takes it out of both the attributes and the order.
	n->erase_attr("b");
	EXPECT_EQ(n->attr_order(), std::vector<std::string>{"a"});
	EXPECT_EQ(attr_names(*n), std::vector<std::string>{"a"});
	n->clear_attrs();
	EXPECT_TRUE(attr_names(*n).empty());
	// Clearing removes the attributes but not the order list, so the list may name attributes that
	// no longer exist. Code that walks it must allow for that.
	EXPECT_EQ(n->attr_order(), std::vector<std::string>{"a"});
}

// Elements read with the same names in the same order share one order list:
// erasing an attribute of one (here a copy, as the tile compiler makes) must
// change its own order only, wherever the erased name stands.
TEST(zml_node, erasing_from_a_shared_attribute_order_changes_only_that_element)
{
	// Erases the first, the middle and the last name in turn, with a fresh document for each.
	for (const char* erased : {"x", "y", "z"}) {
		const node_ptr doc = zml::parse_zml("[r]\n[e]\nx=1\ny=2\nz=3\n[/e]\n[e]\nx=4\ny=5\nz=6\n[/e]\n[/r]\n");
		const node_ptr first = doc->children()[0];
		const node_ptr copy = zml::deep_copy(doc->children()[1]);
		// The copy comes from the second element. Both the element it was copied from and the
		// first one must keep x, y, z.
		copy->erase_attr(erased);
		std::vector<std::string> expected{"x", "y", "z"};
		EXPECT_EQ(first->attr_order(), expected) << erased;
		EXPECT_EQ(doc->children()[1]->attr_order(), expected) << erased;
		expected.erase(std::find(expected.begin(), expected.end(), std::string(erased)));
		EXPECT_EQ(copy->attr_order(), expected) << erased;
	}
}

TEST(zml_node, names_iterate_in_byte_order)
{
	node n("a");
	// Names are compared as unsigned bytes: capitals come before small letters, "a" before the
	// longer "ab", and \xe9 last. Compared as signed characters it would come first.
	for (const char* name : {"b", "ab", "B", "a", "\xe9", "Z_"}) {
		n.set_attr(name, zml::value("x"));
	}
	EXPECT_EQ(attr_names(n), (std::vector<std::string>{"B", "Z_", "a", "ab", "b", "\xe9"}));
}

TEST(zml_node, children_by_name_keep_insertion_order)
{
	node n("p");
	// The odd one out is added between the two items and sorts before them, so order by name and
	// order of insertion differ.
	const node_ptr x(new node("item")), y(new node("item")), other(new node("aaa"));
	n.add_child(x);
	n.add_child(other);
	n.add_child(y);
	// Of several children with one name, the one added first is returned.
	EXPECT_EQ(n.get_child("item"), x);
	EXPECT_EQ(n.get_child("none"), node_ptr());
	std::vector<node_ptr> in_range;
	// The bounds enclose just the children called "item", in the order they were added, although
	// another child stands between them in the element.
	for (node::child_iterator i = n.child_lower_bound("item"); i != n.child_upper_bound("item"); ++i) {
		in_range.push_back(i->second);
	}
	EXPECT_EQ(in_range, (std::vector<node_ptr>{x, y}));
	EXPECT_EQ(child_names(n), (std::vector<std::string>{"item", "aaa", "item"}));
	const node& cn = n;
	EXPECT_EQ(cn.get_child("item"), x);
}

TEST(zml_node, same_child_twice_and_erase_one_occurrence)
{
	node n("p");
	const node_ptr x(new node("item")), y(new node("item")), stranger(new node("item"));
	n.add_child(x);
	n.add_child(y);
	n.add_child(x);
	// Removes the first occurrence alone: x, y, x becomes y, x. The list of children and the index
	// by name must agree on which one went.
	n.erase_child(x);
	EXPECT_EQ(n.children(), (node::child_list{y, x}));
	std::vector<node_ptr> in_range;
	for (node::child_iterator i = n.child_lower_bound("item"); i != n.child_upper_bound("item"); ++i) {
		in_range.push_back(i->second);
	}
	EXPECT_EQ(in_range, (std::vector<node_ptr>{y, x}));
	// Children are matched by identity, not by name. This one is also called "item" but was never
	// added, so nothing is removed.
	n.erase_child(stranger);
	EXPECT_EQ(n.children().size(), 2u);
}

TEST(zml_node, clear_children_of_one_name_keeps_others_in_order)
{
	node n("p");
	for (const char* name : {"item", "other", "item", "last"}) {
		n.add_child(node_ptr(new node(name)));
	}
	// Both the ordered list and the lookup by name must drop the items, while the rest keep their
	// order.
	n.clear_children("item");
	EXPECT_EQ(child_names(n), (std::vector<std::string>{"other", "last"}));
	EXPECT_EQ(n.get_child("item"), node_ptr());
	n.clear_all_children();
	EXPECT_TRUE(n.children().empty());
	EXPECT_EQ(n.get_child("other"), node_ptr());
}

// The children of n walked by name as a multimap from name to child would
// hold them, the children being told apart by the attribute "id".
std::vector<std::string> by_name_walk(const node& n)
{
	std::vector<std::string> walk;
	// The bounds are chosen to enclose the names used here: the empty string sorts before them and
	// \x7f after any that begin with a letter.
	for (node::const_child_iterator i = n.child_lower_bound(""); i != n.child_upper_bound("\x7f"); ++i) {
		walk.push_back(i->first + "/" + i->second->attr("id").str());
	}
	return walk;
}

std::vector<std::string> multimap_walk(const std::multimap<std::string, std::string>& m)
{
	std::vector<std::string> walk;
	// A multimap keeps equal keys in the order they were inserted, which is the rule the node's
	// walk by name is held to.
	for (const auto& entry : m) {
		walk.push_back(entry.first + "/" + entry.second);
	}
	return walk;
}

// Every lookup by name on n against the multimap, for the names in names.
void expect_lookups(const node& n, const std::multimap<std::string, std::string>& m,
                    const std::vector<std::string>& names, const std::string& what)
{
	// The whole walk is compared first and the single names after it, since a range can be right
	// for each name that is asked for while the full order is not.
	EXPECT_EQ(by_name_walk(n), multimap_walk(m)) << what;
	for (const std::string& name : names) {
		std::vector<std::string> found;
		const auto range = n.child_equal_range(name);
		for (node::const_child_iterator i = range.first; i != range.second; ++i) {
			found.push_back(i->second->attr("id").str());
		}
		std::vector<std::string> expected;
		const auto mrange = m.equal_range(name);
		for (auto i = mrange.first; i != mrange.second; ++i) {
			expected.push_back(i->second);
		}
		EXPECT_EQ(found, expected) << what << ": " << name;
		// A lookup of one child must agree with the front of the range, and give null where the
		// range is empty.
		const zml::const_node_ptr first = n.get_child(name);
		EXPECT_EQ(first ? first->attr("id").str() : "none", expected.empty() ? "none" : expected.front())
		    << what << ": " << name;
	}
}

TEST(zml_node, children_by_name_match_a_multimap_however_they_were_added)
{
	// The orders include no children, names already sorted, names reversed, and repeated names
	// both together and apart, as an index by name may treat these differently.
	const std::vector<std::vector<std::string>> orders = {
	    {},
	    {"a"},
	    {"a", "b", "c"},
	    {"c", "b", "a"},
	    {"b", "b", "a", "b", "c", "a"},
	    {"vars", "tag", "vars", "tag"},
	    {"x", "x", "x", "w"},
	};
	// "none" occurs in no order, so an absent name is looked up in each round too.
	const std::vector<std::string> names = {"a", "b", "c", "tag", "vars", "w", "x", "none"};
	for (const std::vector<std::string>& order : orders) {
		// Added one at a time, and read by the parser (which adds them whole at the close).
		node added("p");
		std::string text = "[p]\n";
		std::multimap<std::string, std::string> m;
		std::vector<node_ptr> made;
		for (std::size_t n = 0; n != order.size(); ++n) {
			// The id is the child's position, which tells children of the same name apart and lets
			// one be found again after it was erased.
			const std::string id = std::to_string(n);
			made.push_back(node_ptr(new node(order[n])));
			made.back()->set_attr("id", zml::value(id));
			added.add_child(made.back());
			text += "[" + order[n] + "]\nid=" + id + "\n[/" + order[n] + "]\n";
			// The model is filled in step with the node and the text, so all three describe the
			// same children in the same order.
			m.emplace(order[n], id);
		}
		const std::string what = "order of " + std::to_string(order.size()) + ": " + text;
		expect_lookups(added, m, names, what);
		const node_ptr parsed = zml::parse_zml(text + "[/p]\n");
		expect_lookups(*parsed, m, names, what + " parsed");
		// The copy must answer lookups by name as the parsed original does.
		const node_ptr copied = zml::deep_copy(parsed);
		expect_lookups(*copied, m, names, what + " copied");
		// The steps below erase a child and use the first name, so they need at least one.
		if (order.empty()) {
			continue;
		}

		// Then one child erased, another added before every name, one name cleared.
		for (node* n : {&added, parsed.get()}) {
			// Works on a copy, because the same starting state is needed again for the second
			// node.
			std::multimap<std::string, std::string> changed = m;
			// Takes the child in the middle. With six children that is index 3, whose id is "3",
			// so the model can find the same one by its id.
			n->erase_child(n->children()[order.size() / 2]);
			changed.erase(std::find_if(changed.begin(), changed.end(), [&](const auto& e) {
				return e.second == std::to_string(order.size() / 2);
			}));
			expect_lookups(*n, changed, names, what + " erased one");
			// The name "a" sorts before the others, but the child is added last. It must come
			// first in the walk by name, or after the children already called "a".
			const node_ptr early(new node("a"));
			early->set_attr("id", zml::value("early"));
			n->add_child(early);
			changed.emplace("a", "early");
			expect_lookups(*n, changed, names, what + " added one");
			// Where the first name is itself "a", this also removes the child just added, in the
			// node as in the model.
			n->clear_children(order.front());
			changed.erase(order.front());
			expect_lookups(*n, changed, names, what + " cleared " + order.front());
			// Compares the counts as well, so that a child left in the list but gone from the
			// index by name would be noticed.
			EXPECT_EQ(n->children().size(), changed.size()) << what;

			// Emptied, then filled again out of name order: nothing of the
			// earlier name order may linger.
			n->clear_all_children();
			std::multimap<std::string, std::string> refilled;
			for (const char* name : {"x", "b", "x", "a"}) {
				const node_ptr child(new node(name));
				// The size is taken before the entry is added, so the ids run from again0 to
				// again3.
				const std::string id = "again" + std::to_string(refilled.size());
				child->set_attr("id", zml::value(id));
				n->add_child(child);
				refilled.emplace(name, id);
			}
			expect_lookups(*n, refilled, names, what + " refilled");
		}
	}
}

TEST(zml_node, strip_removes_comments_order_and_bases_everywhere)
{
	// The item gets x from the base element and has a y of its own, so it has comments, an order
	// and a base for strip() to remove.
	const node_ptr doc = zml::parse_zml("# top\n[doc]\n# ca\na=1\n[base:item]\nx=1\n[/item]\n"
	                                    "# child\n[item]\n# cy\ny=2\n[/item]\n[/doc]\n");
	const node_ptr item = doc->get_child("item");
	// The checks that follow ask for empty results, so the test first makes sure there was
	// something to remove.
	ASSERT_TRUE(item);
	ASSERT_FALSE(doc->comment().empty());
	ASSERT_FALSE(item->comment().empty());
	doc->strip();
	// The item is a child, so this shows that strip() goes down the tree and does not stop at the
	// root.
	for (const node* n : {doc.get(), item.get()}) {
		EXPECT_EQ(n->comment(), "");
		EXPECT_TRUE(n->attr_comments().empty());
		EXPECT_TRUE(n->attr_order().empty());
		EXPECT_TRUE(n->base_elements().empty());
	}
	EXPECT_EQ(doc->attr("a").str(), "1");
	// The inherited attribute is still there though the base elements are gone: its value was
	// stored in the item itself when the document was read.
	EXPECT_EQ(item->attr("x").str(), "1");
	EXPECT_EQ(item->attr("y").str(), "2");
}

} // namespace
