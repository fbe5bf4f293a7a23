// Tests of an element's attribute array against a std::map: whatever order
// names are set, replaced and erased in, lookups and the name order agree,
// on both sides of the size where lookups stop walking every entry.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "zml/zml_node.hpp"
#include "zml/zml_node_builder_internal.hpp"

namespace {

using zml::node;

void expect_same(const node& n, const std::map<std::string, std::string>& model, const std::string& where)
{
	ASSERT_EQ(n.attributes().size(), model.size()) << where;
	std::map<std::string, std::string>::const_iterator m = model.begin();
	for (node::const_attr_iterator i = n.begin_attr(); i != n.end_attr(); ++i, ++m) {
		EXPECT_EQ(i->first, m->first) << where;
		EXPECT_EQ(i->second.str(), m->second) << where;
	}
}

TEST(zml_attr_map, lookups_and_name_order_match_a_map_whatever_the_changes)
{
	// Names that share prefixes, differ only in length, sort by unsigned
	// bytes, or are empty.
	const std::vector<std::string> names = {"",      "a",   "ab",  "abc", "b",     "ba",  "x",    "xy",
	                                        "\xc3\xa9", "Z",   "z1",  "z10", "z2",    "long_name_here_1",
	                                        "long_name_here_2", "m",   "mm",  "mmm",   "q",   "r"};
	std::mt19937 random(12345);
	for (const std::size_t used : {3u, 8u, 9u, 20u}) {
		node n("e");
		std::map<std::string, std::string> model;
		for (int step = 0; step != 400; ++step) {
			const std::string& name = names[random() % used];
			const std::string where = "names " + std::to_string(used) + ", step " + std::to_string(step);
			switch (random() % 4) {
			case 0:
			case 1: {
				const std::string text = "v" + std::to_string(step);
				n.set_attr(name, zml::value(text));
				model[name] = text;
				break;
			}
			case 2:
				n.erase_attr(name);
				model.erase(name);
				break;
			default: {
				// A reader's adding: after the last name it appends, else it
				// replaces or inserts as set_attr does.
				const std::string text = "r" + std::to_string(step);
				zml::node_builder::add_attribute(n, name.data(), name.size(), text.data(), text.size(),
				                                 zml::value::numbered_file{0}, step);
				model[name] = text;
				EXPECT_EQ(n.attr(name).line(), step) << where;
				break;
			}
			}
			expect_same(n, model, where);
			for (const std::string& probe : names) {
				const std::map<std::string, std::string>::const_iterator m = model.find(probe);
				const std::string expected = m == model.end() ? "" : m->second;
				EXPECT_EQ(n.attr(probe).str(), expected) << where << ", probe '" << probe << "'";
				EXPECT_EQ(n.attributes().count(probe), model.count(probe)) << where;
				EXPECT_EQ(n.attributes().count(probe.c_str()), model.count(probe)) << where;
			}
		}
		// Copies are whole and apart from their source.
		node copy("c");
		zml::node_builder::attributes(copy) = n.attributes();
		n.clear_attrs();
		expect_same(copy, model, "the copy");
		EXPECT_TRUE(n.attributes().empty());
	}
}

TEST(zml_attr_map, a_value_set_from_the_same_element_survives_the_array_growing)
{
	// Setting a new name from one of the element's own values: the array
	// may move while the value is read.
	node n("e");
	n.set_attr("b", zml::value("the text of b"));
	for (int k = 0; k != 40; ++k) {
		const std::string name = "a" + std::to_string(k);
		n.set_attr(name, n.attr("b"));
		ASSERT_EQ(n.attr(name).str(), "the text of b") << name;
	}
	EXPECT_EQ(n.attributes().size(), 41u);
}

} // namespace
