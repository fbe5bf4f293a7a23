// Markup modifiers: rules that add and remove children and set attributes from formulas.
#include <gtest/gtest.h>

#include <string>

#include "zml/zml_modifier.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

using zml::node_ptr;

// name(attr=value,...)[children...] with attributes in name order.
std::string dump(const zml::const_node_ptr& n) {
	// A node without attributes or children gives its bare name, which keeps the expected texts
	// short: r[c,a] is r with two empty children.
	std::string s = n->name();
	if(!n->attributes().empty()) {
		s += "(";
		bool first = true;
		// The attributes come in name order whatever order they were written in, so one tree has
		// one text.
		for(const auto& a : n->attributes()) {
			s += (first ? "" : ",") + a.first + "=" + a.second.str();
			first = false;
		}
		s += ")";
	}
	if(!n->children().empty()) {
		s += "[";
		bool first = true;
		// Children keep document order, which lets a case check where a rule has put a new one.
		for(const node_ptr& child : n->children()) {
			s += (first ? "" : ",") + dump(child);
			first = false;
		}
		s += "]";
	}
	return s;
}

// Reads the rules and the document anew for each case, so no case sees the changes of another. The
// tree is changed in place and then written as text.
std::string modified(const std::string& rules, const std::string& doc) {
	const zml::modifier m(zml::parse_zml("[modifier]\n" + rules + "[/modifier]\n"));
	const node_ptr root = zml::parse_zml(doc);
	m.modify(root);
	return dump(root);
}

// One table for the kinds of rule, their targets and the order they run in. A rule without a
// _target, or whose target gives no views, leaves the tree alone.
TEST(zml_modifier, rules_change_the_tree_as_written) {
	const struct {
		const char* what;
		const char* rules;
		const char* doc;
		const char* expected;
	} cases[] = {
	    {"no rules", "", "[r]\na=1\n[/r]\n", "r(a=1)"},
	    {"no target", "[children]\nadd=x\n[/children]\n", "[r]\n[/r]\n", "r"},
	    {"add in order after existing children", "[children]\n_target=self\nadd=\"a, b ,a\"\n[/children]\n",
	     "[r]\n[c]\n[/c]\n[/r]\n", "r[c,a,b,a]"},
	    {"add once when absent", "[children]\n_target=self\nadd_if_not_present=\"a,a\"\n[/children]\n",
	     "[r]\n[/r]\n", "r[a]"},
	    {"add once when present", "[children]\n_target=self\nadd_if_not_present=a\n[/children]\n",
	     "[r]\n[a]\nk=1\n[/a]\n[/r]\n", "r[a(k=1)]"},
	    {"remove takes every child of the name, also ones just added",
	     "[children]\n_target=self\nadd=x\nremove=\"x , y\"\n[/children]\n",
	     "[r]\n[x]\n[/x]\n[z]\n[/z]\n[y]\n[/y]\n[x]\n[/x]\n[/r]\n", "r[z]"},
	    {"a view listed twice is changed twice",
	     "[children]\n_target=\"[self, self]\"\nadd=y\nadd_if_not_present=z\n[/children]\n", "[r]\n[/r]\n",
	     "r[y,z,y]"},
	    {"lists of lists reach every view",
	     "[children]\n_target=\"[[elements.item], [[self]]]\"\nadd=n\n[/children]\n",
	     "[r]\n[item]\n[/item]\n[item]\n[/item]\n[/r]\n", "r[item[n],item[n],n]"},
	    {"values that are no views change nothing", "[children]\n_target=\"[1, 'a', null()]\"\nadd=n\n[/children]\n",
	     "[r]\n[/r]\n", "r"},
	    {"set writes plain texts", "[set]\n_target=self\nn=\"3+4\"\ns=\"'hello'\"\nd=\"1.5\"\n[/set]\n",
	     "[r]\nn=0\n[/r]\n", "r(d=1.500,n=7,s=hello)"},
	    {"set sees earlier names of the same rule",
	     "[set]\n_target=self\nv=\"w + 'v'\"\nw=\"v + 'w'\"\n[/set]\n", "[r]\nv=1\nw=2\n[/r]\n", "r(v=2v,w=2vw)"},
	    {"set on every element of a list, reading each one's own attributes",
	     "[set]\n_target=elements.item\nlabel=\"name + '!'\"\n[/set]\n",
	     "[r]\nname=root\n[item]\nname=a\n[/item]\n[item]\nname=b\n[/item]\n[/r]\n",
	     "r(name=root)[item(label=a!,name=a),item(label=b!,name=b)]"},
	    {"set_str substitutes", "[set_str]\n_target=elements.item\ngreeting=\"Hi {name}\"\n[/set_str]\n",
	     "[r]\n[item]\nname=i1\n[/item]\n[/r]\n", "r[item(greeting=Hi i1,name=i1)]"},
	    {"children rules run first whatever the order of the elements",
	     "[set]\n_target=elements.extra\nk=1\n[/set]\n[children]\n_target=self\nadd=extra\n[/children]\n",
	     "[r]\n[/r]\n", "r[extra(k=1)]"},
	};
	// Two cases worth tracing: with v=1 and w=2, v becomes "2v" first and w then reads that new v,
	// giving "2vw". With [self, self] the first pass adds y and z, and the second adds y again but
	// finds z present, giving y,z,y.
	for(const auto& c : cases) {
		EXPECT_EQ(modified(c.rules, c.doc), c.expected) << c.what;
	}
}

TEST(zml_modifier, one_modifier_changes_any_number_of_trees_alike) {
	// The root of the rules is called m here and modifier above; both work, so its name carries no
	// meaning.
	const zml::modifier m(
	    zml::parse_zml("[m]\n[children]\n_target=self\nadd=c\n[/children]\n[set]\n_target=self\nx=\"2*3\"\n[/set]\n[/m]\n"));
	const node_ptr a = zml::parse_zml("[r]\n[/r]\n");
	const node_ptr b = zml::parse_zml("[r]\ny=1\n[/r]\n");
	m.modify(a);
	m.modify(b);
	// The second run on b adds another c, because add does not look for existing children, while x
	// is simply set to 6 again. Applying a modifier is therefore not the same once as twice.
	m.modify(b);
	EXPECT_EQ(dump(a), "r(x=6)[c]");
	EXPECT_EQ(dump(b), "r(x=6,y=1)[c,c]");
	// A value made by a rule comes from no line of a file.
	EXPECT_EQ(a->attr("x").line(), -1);
}

}  // namespace
