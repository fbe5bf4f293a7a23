// Tests of interned attribute names: equal bytes give one object on every
// thread, whatever the per-thread cache holds, and it outlives the elements.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zml/zml_attr_name.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

using zml::attr_name;

// More names than the per-thread cache has slots, so that names evict each
// other there and are found again in the shared table; some share long
// prefixes, one differs only in a byte past the first sixteen.
std::vector<std::string> many_names()
{
	std::vector<std::string> names;
	for (int n = 0; n != 700; ++n) {
		names.push_back("name_" + std::to_string(n));
	}
	names.push_back("a_long_attribute_name_one");
	names.push_back("a_long_attribute_name_two");
	names.push_back(std::string("nul\0byte", 8));
	names.push_back("nul");
	names.push_back("\xc3\xa9t\xc3\xa9");
	return names;
}

TEST(zml_attr_name, equal_bytes_are_one_name_across_threads)
{
	const std::vector<std::string> names = many_names();
	const std::size_t thread_count = 4;
	std::vector<std::vector<const std::string*>> seen(thread_count, std::vector<const std::string*>(names.size()));
	std::vector<std::thread> threads;
	for (std::size_t t = 0; t != thread_count; ++t) {
		threads.emplace_back([&names, &seen, t]() {
			// Each thread starts elsewhere and asks for every name three
			// ways, twice over, so that both the cache and the table answer.
			for (int round = 0; round != 2; ++round) {
				for (std::size_t m = 0; m != names.size(); ++m) {
					const std::size_t n = (m + t * 97) % names.size();
					const attr_name from_string(names[n]);
					const attr_name from_bytes(names[n].data(), names[n].size());
					const std::string* const p = &from_string.str();
					if (&from_bytes.str() != p || (round == 1 && seen[t][n] != p)) {
						seen[t][n] = nullptr;
						continue;
					}
					if (names[n].find('\0') == std::string::npos && &attr_name(names[n].c_str()).str() != p) {
						seen[t][n] = nullptr;
						continue;
					}
					seen[t][n] = p;
				}
			}
		});
	}
	for (std::thread& th : threads) {
		th.join();
	}
	std::set<const std::string*> distinct;
	for (std::size_t n = 0; n != names.size(); ++n) {
		const std::string* const p = seen[0][n];
		ASSERT_NE(p, nullptr) << names[n];
		EXPECT_EQ(*p, names[n]);
		for (std::size_t t = 1; t != thread_count; ++t) {
			EXPECT_EQ(seen[t][n], p) << names[n] << " on thread " << t;
		}
		distinct.insert(p);
	}
	EXPECT_EQ(distinct.size(), names.size());
	EXPECT_EQ(&attr_name().str(), &attr_name("").str());
	EXPECT_TRUE(attr_name().empty());
}

TEST(zml_attr_name, reads_and_compares_as_its_string)
{
	const attr_name a("beta");
	const std::string& as_string = a;
	EXPECT_EQ(as_string, "beta");
	EXPECT_EQ(a.size(), 4u);
	EXPECT_STREQ(a.c_str(), "beta");
	EXPECT_EQ(a.substr(1, 2), "et");
	EXPECT_EQ(a.find('t'), 2u);
	EXPECT_EQ("x_" + a, "x_beta");
	std::ostringstream out;
	out << a;
	EXPECT_EQ(out.str(), "beta");
	// Byte order, unsigned, shorter first on a common prefix.
	const struct {
		const char* lesser;
		const char* greater;
	} orders[] = {{"alpha", "beta"}, {"bet", "beta"}, {"Z", "a"}, {"z", "\xc3\xa9"}, {"", "a"}};
	for (const auto& o : orders) {
		EXPECT_TRUE(attr_name(o.lesser) < attr_name(o.greater)) << o.lesser << " < " << o.greater;
		EXPECT_FALSE(attr_name(o.greater) < attr_name(o.lesser)) << o.greater << " < " << o.lesser;
		EXPECT_TRUE(attr_name(o.lesser) < std::string(o.greater));
		EXPECT_TRUE(o.lesser < attr_name(o.greater));
		EXPECT_TRUE(attr_name(o.lesser) != attr_name(o.greater));
	}
	EXPECT_TRUE(a == "beta");
	EXPECT_TRUE(std::string("beta") == a);
	EXPECT_FALSE(a < a);
}

TEST(zml_attr_name, a_name_read_from_an_element_outlives_it)
{
	const std::string* name;
	{
		const zml::node_ptr doc = zml::parse_zml("[a]\nfreshly_read_name=1\n[/a]\n");
		name = &doc->begin_attr()->first.str();
	}
	// The element and its document are gone; the name is not.
	EXPECT_EQ(*name, "freshly_read_name");
	EXPECT_EQ(name, &attr_name("freshly_read_name").str());
}

TEST(zml_attr_name, a_child_kept_alone_keeps_its_names_and_values)
{
	// Long and short texts, names shared with the dropped siblings.
	zml::node_ptr kept;
	{
		const zml::node_ptr doc = zml::parse_zml("[a]\n[b]\nx=\"1\"\nlabel=\"a text longer than sixteen bytes\"\n[/b]\n"
		                                         "[b]\nx=\"2\"\nlabel=\"short\"\n[/b]\n[/a]\n");
		kept = doc->children()[1];
	}
	std::vector<std::string> read;
	for (zml::node::const_attr_iterator i = kept->begin_attr(); i != kept->end_attr(); ++i) {
		read.push_back(i->first + "=" + i->second.str());
	}
	EXPECT_EQ(read, (std::vector<std::string>{"label=short", "x=2"}));
	EXPECT_EQ(kept->attr_order(), (std::vector<std::string>{"x", "label"}));
}

} // namespace
