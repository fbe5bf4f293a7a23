// Tests of the node utilities: child ranges, search, copies, merges and int lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace {

using zml::node;
using zml::node_ptr;

TEST(zml_utils, child_ranges_and_vectors)
{
	// The two a elements are separated by a b, so the range has to skip other names and still keep
	// document order.
	const node_ptr n = zml::parse_zml("[p]\n[a]\nk=1\n[/a]\n[b]\n[/b]\n[a]\nk=2\n[/a]\n[/p]\n");
	// A name that no child has gives an empty range, which is safe to test but has no first
	// element to read.
	zml::child_range none = zml::get_child_range(n, "zzz");
	EXPECT_TRUE(zml::child_range_empty(none));
	std::vector<std::string> seen;
	// The emptiness test comes before each read, because r.first may be dereferenced only while
	// the range still holds a child.
	for (zml::child_range r = zml::get_child_range(n, "a"); !zml::child_range_empty(r); zml::child_range_advance(r)) {
		seen.push_back(r.first->second->attr("k").str());
	}
	EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
	const zml::const_node_ptr cn = n;
	const std::vector<zml::const_node_ptr> as = zml::get_children(cn, "a");
	// This ends the test on a wrong size before as[1] is read.
	GTEST_ASSERT_EQ(as.size(), 2u);
	EXPECT_EQ(as[1]->attr("k").str(), "2");
	EXPECT_TRUE(zml::get_children(n, "zzz").empty());
}

TEST(zml_utils, find_child_with_attr)
{
	// The [other] element also has id=stand and comes before the matching animation, so a search
	// that ignored the element name would return the wrong node.
	const node_ptr n = zml::parse_zml("[o]\n[animation]\nid=walk\n[/animation]\n[other]\nid=stand\n[/other]\n"
	                                  "[animation]\nid=stand\n[/animation]\n[animation]\n[/animation]\n[/o]\n");
	const std::vector<node_ptr> anims = zml::get_children(n, "animation");
	EXPECT_EQ(zml::find_child_with_attr(n, "animation", "id", "stand"), anims[1]);
	EXPECT_EQ(zml::find_child_with_attr(n, "animation", "id", "walk"), anims[0]);
	// The last animation has no id at all. A missing attribute compares as empty text, so
	// searching for "" finds it.
	EXPECT_EQ(zml::find_child_with_attr(n, "animation", "id", ""), anims[2]);
	// The whole value has to match: "wal" is only the start of "walk", and a search without a
	// match returns a null pointer.
	EXPECT_EQ(zml::find_child_with_attr(n, "animation", "id", "wal"), node_ptr());
}

TEST(zml_utils, deep_copy_is_independent_drops_prefix_and_shares_bases)
{
	// b stands before a, so the comparison of outputs below also covers attribute order. The base
	// element and the child share the name item but are reached by different calls.
	const node_ptr p = zml::parse_zml("[p]\n[base:item]\nx=1\n[/item]\nb=2\na=1\n[item]\n[leaf]\nv=1\n[/leaf]\n[/item]\n[/p]\n");
	const node_ptr base = p->get_base_element("item");
	const node_ptr base_copy = zml::deep_copy(base);
	EXPECT_EQ(base_copy->prefix(), "");
	EXPECT_EQ(base_copy->attr("x").str(), "1");

	const node_ptr copy = zml::deep_copy(p);
	// The pointers are equal: the copy refers to the same base element as the original, so a
	// change to that base would show in both.
	EXPECT_EQ(copy->get_base_element("item"), base);
	EXPECT_EQ(zml::output(copy), zml::output(p));
	EXPECT_EQ(copy->attr("a").line(), p->attr("a").line());
	EXPECT_EQ(copy->attr("a").filename(), p->attr("a").filename());
	// These changes are made at the top and two levels down, to show that no attribute or
	// descendant is shared with the original.
	copy->set_attr("a", zml::value("changed"));
	copy->get_child("item")->get_child("leaf")->set_attr("v", zml::value("changed"));
	EXPECT_EQ(p->attr("a").str(), "1");
	EXPECT_EQ(p->get_child("item")->get_child("leaf")->attr("v").str(), "1");
	EXPECT_NE(copy->get_child("item"), p->get_child("item"));
}

// The destination keeps its name, comment and the attributes the source lacks. Shared attributes
// take the source's value. Children of the same name are not merged, so the old kid stays first
// and the source's follows it.
TEST(zml_utils, merge_over_source_wins_and_children_are_appended)
{
	const node_ptr src = zml::parse_zml("[s]\nx=1\ny=2\n[kid]\n[/kid]\n[/s]\n");
	const node_ptr dst = zml::parse_zml("# keep me\n[d]\nx=0\nz=3\n[kid]\nold=1\n[/kid]\n[/d]\n");
	zml::merge_over(src, dst);
	EXPECT_EQ(dst->name(), "d");
	EXPECT_EQ(dst->attr("x").str(), "1");
	EXPECT_EQ(dst->attr("y").str(), "2");
	EXPECT_EQ(dst->attr("z").str(), "3");
	EXPECT_EQ(dst->comment(), "# keep me");
	// y came from the merge and is not in the recorded order, so the output below writes it after
	// x and z.
	EXPECT_EQ(dst->attr_order(), (std::vector<std::string>{"x", "z"}));
	EXPECT_EQ(zml::output(dst), "# keep me\n[d]\nx=\"1\"\nz=\"3\"\ny=\"2\"\n\t[kid]\n\told=\"1\"\n\t[/kid]\n\n"
	                            "\t[kid]\n\t[/kid]\n\n[/d]\n\n");
	// Merging again doesn't detect earlier merges: one original kid plus one from each call makes
	// three.
	zml::merge_over(src, dst);
	EXPECT_EQ(zml::get_children(dst, "kid").size(), 3u);
	// The appended child is a copy, so later changes to the destination don't reach the source.
	EXPECT_NE(zml::get_children(dst, "kid")[1], src->get_child("kid"));
}

TEST(zml_utils, copy_attributes_carries_comments_only_when_present)
{
	const node_ptr src = zml::parse_zml("[s]\n# new x\nx=1\ny=2\n[/s]\n");
	const node_ptr dst = zml::parse_zml("[d]\n# old x\nx=0\n# old y\ny=0\nz=3\n[/d]\n");
	zml::copy_attributes(src, dst);
	EXPECT_EQ(dst->attr("x").str(), "1");
	EXPECT_EQ(dst->attr("x").line(), 3);
	EXPECT_EQ(dst->get_attr_comment("x"), "# new x");
	// The source's y has no comment, so the destination keeps its own, while the value is still
	// copied.
	EXPECT_EQ(dst->get_attr_comment("y"), "# old y");
	EXPECT_EQ(dst->attr("z").str(), "3");
	// Overwriting an attribute neither moves it nor lists it twice.
	EXPECT_EQ(dst->attr_order(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(zml_utils, merge_over_itself_doubles_children_once)
{
	const node_ptr n = zml::parse_zml("[s]\n[kid]\n[/kid]\n[/s]\n");
	// With the same node on both sides, the list being read is also the one that grows. Only the
	// children present at the start are copied, so one kid becomes two and the call ends.
	zml::merge_over(n, n);
	EXPECT_EQ(n->children().size(), 2u);
}

TEST(zml_utils, replace_contents)
{
	const node_ptr src = zml::parse_zml("[s]\nx=1\n[kid]\n[/kid]\n[/s]\n");
	const node_ptr dst = zml::parse_zml("[d]\nold=1\n[gone]\n[/gone]\n[/d]\n");
	zml::replace_contents(src, dst);
	EXPECT_EQ(dst->name(), "d");
	EXPECT_FALSE(dst->has_attr("old"));
	EXPECT_EQ(dst->attr("x").str(), "1");
	EXPECT_EQ(dst->get_child("gone"), node_ptr());
	GTEST_ASSERT_EQ(dst->children().size(), 1u);
	EXPECT_EQ(dst->children()[0]->name(), "kid");

	// The source may live only inside the destination.
	node_ptr outer = zml::parse_zml("[o]\nq=1\n[inner]\nw=2\n[leaf]\n[/leaf]\n[/inner]\n[/o]\n");
	// A raw pointer is used so that the test doesn't keep inner alive itself. It is only compared
	// by address below and never dereferenced, since the node may be gone by then.
	const zml::node* const inner = outer->get_child("inner").get();
	zml::replace_contents(outer->children()[0], outer);
	EXPECT_EQ(outer->attr("w").str(), "2");
	EXPECT_FALSE(outer->has_attr("q"));
	GTEST_ASSERT_EQ(outer->children().size(), 1u);
	EXPECT_EQ(outer->children()[0]->name(), "leaf");
	EXPECT_NE(outer->children()[0].get(), inner);

	// Replacing a node with itself leaves it as it was. Clearing the destination first would lose
	// the source's contents too.
	zml::replace_contents(src, src);
	EXPECT_EQ(src->attr("x").str(), "1");
	EXPECT_EQ(src->children().size(), 1u);
}

TEST(zml_utils, get_int_list)
{
	// Empty items are skipped, so "4, 18,,7" gives three numbers. An item without leading digits
	// isn't skipped but becomes 0, and "12abc" gives 12. Spaces around an item don't matter.
	struct {
		const char* text;
		std::vector<int> expected;
	} const cases[] = {
	    {"4, 18,,7", {4, 18, 7}},
	    {"", {}},
	    {"-3,x,12abc", {-3, 0, 12}},
	    {" 5 ", {5}},
	};
	for (const auto& c : cases) {
		const node_ptr n(new node("n"));
		n->set_attr("v", zml::value(c.text));
		EXPECT_EQ(zml::get_int_list(n, "v"), c.expected) << c.text;
	}
	// An absent attribute gives the same empty list as an empty one, so callers can't tell them
	// apart by the result.
	const node_ptr n(new node("n"));
	EXPECT_TRUE(zml::get_int_list(n, "absent").empty());
}

TEST(zml_utils, builtin_test_and_benchmark_are_registered)
{
	EXPECT_EQ(test::test_registry().count("zml_parser_test"), 1u);
	// The next line calls the entry straight away, so a missing benchmark has to end the test
	// here.
	GTEST_ASSERT_EQ(test::benchmark_registry().count("zml_get_int"), 1u);
	test::benchmark_registry()["zml_get_int"](1000);
	// Passing a list of names limits the run to this one test. The others in the registry are left
	// out.
	const std::vector<std::string> names{"zml_parser_test"};
	testing::internal::CaptureStderr();
	const bool ok = test::run_tests(&names);
	// The capture ends before the expectations, so that the collected text can be searched and
	// also shown when one of them fails.
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(ok) << out;
	EXPECT_NE(out.find("TEST zml_parser_test PASSED"), std::string::npos) << out;
}

} // namespace
