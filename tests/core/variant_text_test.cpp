// Reading values back from their formula-syntax text: the stored-value form and its exact round trip.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "core/variant.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using test_support::text_of;

// Formula-syntax texts pass through read into a variant and come back out through text_of, so the
// tests can compare type, value and rewritten text with fixed tables. Values built in code go the
// other way first: written, read, then written again. The remaining tests watch what reading does
// besides: the set behind swap_variants_loading, a list that another variant still holds, and
// nesting too deep to parse.
variant read(const std::string& text) {
	variant v;
	v.serialize_from_string(text);
	return v;
}

variant list_of(std::vector<variant> items) { return variant(&items); }

struct read_case {
	const char* text;
	variant::TYPE type;
	const char* written;  // the value's own formula-syntax text afterwards
};

TEST(stored_value_text, stored_forms_read_back_to_their_values) {
	// The two texts differ where the input is not in the writer's own form: 1.5 is filled up to
	// three decimals, spaces go, and map entries come out in key order. Digits past the third are
	// cut, not rounded, so 2.0005 gives 2.000. With a repeated key the last entry wins.
	const read_case cases[] = {
	    {"null()", variant::TYPE_NULL, "null()"},
	    {"0", variant::TYPE_INT, "0"},
	    {"-7", variant::TYPE_INT, "-7"},
	    {"2147483647", variant::TYPE_INT, "2147483647"},
	    {"-2147483648", variant::TYPE_INT, "-2147483648"},
	    {"1.500", variant::TYPE_DECIMAL, "1.500"},
	    {"1.5", variant::TYPE_DECIMAL, "1.500"},
	    {"-0.500", variant::TYPE_DECIMAL, "-0.500"},
	    {"-0.250", variant::TYPE_DECIMAL, "-0.250"},
	    {"0.001", variant::TYPE_DECIMAL, "0.001"},
	    {"2.0005", variant::TYPE_DECIMAL, "2.000"},
	    {"1.2345", variant::TYPE_DECIMAL, "1.234"},
	    {"-2147483.648", variant::TYPE_DECIMAL, "-2147483.648"},
	    {"'abc'", variant::TYPE_STRING, "'abc'"},
	    {"''", variant::TYPE_STRING, "''"},
	    {"~it's~", variant::TYPE_STRING, "~it's~"},
	    {"~x~", variant::TYPE_STRING, "~x~"},
	    {"[1,'a',null()]", variant::TYPE_LIST, "[1,'a',null()]"},
	    {"[]", variant::TYPE_LIST, "[]"},
	    {"[ 1 , [2, []] ]", variant::TYPE_LIST, "[1,[2,[]]]"},
	    {"{'k'->2}", variant::TYPE_MAP, "{'k'->2}"},
	    {"{}", variant::TYPE_MAP, "{}"},
	    {"{'b'->[1],'a'->{2->3}}", variant::TYPE_MAP, "{'a'->{2->3},'b'->[1]}"},
	    {"{1->2,1->3}", variant::TYPE_MAP, "{1->3}"},
	};
	for(const read_case& c : cases) {
		const variant v = read(c.text);
		EXPECT_EQ(v.type(), c.type) << c.text;
		EXPECT_EQ(text_of(v), c.written) << c.text;
	}
}

// Tildes are dropped as delimiters around a text that holds a single quote, as in ~it's {x}~, but
// ~Hello~ has no quote inside and keeps them as part of its value. Joined pieces make one string:
// '~it' + ~'~ + 's~' is ~it, a quote and s~, giving ~it's~.
TEST(stored_value_text, stored_strings_keep_their_text_exactly) {
	// No escapes, no substitutions, no tab removal, no translation.
	const struct {
		const char* text;
		const char* value;
	} cases[] = {
	    {"'a{1+1}b'", "a{1+1}b"},
	    {"'line\\nbreak'", "line\\nbreak"},
	    {"'tab\there'", "tab\there"},
	    {"~it's {x}~", "it's {x}"},
	    {"~Hello~", "~Hello~"},
	    {"'back\\'", "back\\"},
	    {"'it'+~'~+'s ~fine~'", "it's ~fine~"},
	    {"'~it' + ~'~ + 's~'", "~it's~"},
	    {"~''~+'{x}'", "''{x}"},
	};
	for(const auto& c : cases) {
		const variant v = read(c.text);
		ASSERT_TRUE(v.is_string()) << c.text;
		EXPECT_EQ(v.as_string(), c.value) << c.text;
	}
}

TEST(stored_value_text, written_values_read_back_equal_and_with_the_same_text) {
	std::vector<variant> values = {
	    variant(),
	    variant(0),
	    variant(INT_MIN),
	    variant(INT_MAX),
	    variant(decimal::from_raw_value(INT_MIN)),
	    variant(decimal::from_raw_value(-1)),
	    variant(decimal::from_raw_value(1500)),
	    variant(std::string("abc")),
	    variant(std::string("")),
	    variant(std::string("it's")),
	    variant(std::string("~x~")),
	    variant(std::string("a{1+1}b\\n")),
	    variant(std::string("multi\nline\twith tab")),
	    variant(std::string("trailing backslash\\")),
	    variant(std::string("~it's~")),
	    variant(std::string("it's ~fine~")),
	    variant(std::string("''~")),
	    variant(std::string("~")),
	    variant(std::string("~'")),
	    // tildes inside a text that also begins and ends with one
	    variant(std::string("~a~+~b~")),
	    variant(std::string("~x~ or ~y~")),
	    variant(std::string("~a~b~")),
	    list_of({variant(1), list_of({variant(std::string("x")), variant()})}),
	};
	std::map<variant, variant> m;
	m[variant(std::string("key"))] = list_of({variant(2), variant(decimal::from_raw_value(-250))});
	m[variant(3)] = variant(std::string("three"));
	values.push_back(variant(&m));

	for(const variant& v : values) {
		const std::string text = text_of(v);
		const variant back = read(text);
		// Comparing the type separately keeps the check independent of how == treats values of
		// different types.
		EXPECT_EQ(back.type(), v.type()) << text;
		EXPECT_TRUE(back == v) << text << " read back as " << text_of(back);
		EXPECT_EQ(text_of(back), text);
	}
}

TEST(stored_value_text, a_reference_becomes_a_placeholder_with_the_whole_address) {
	std::set<variant*> before;
	// Parks whatever was already pending, so that the counts below concern this test's value
	// alone.
	swap_variants_loading(before);
	{
		const variant v = read("deserialize('0x7ffd12345678')");
		ASSERT_TRUE(v.is_object_loading());
		// Ids are addresses; cutting them to 32 bits would let two objects share one.
		EXPECT_EQ(v.as_object_loading_id(), 0x7ffd12345678LL);
		std::set<variant*> pending;
		swap_variants_loading(pending);
		EXPECT_EQ(pending.size(), 1u);
		EXPECT_EQ(pending.count(const_cast<variant*>(&v)), 1u);
		// Puts the set back before v is destroyed. Its entry can then be removed by the
		// destructor, which is what the check for an empty set after the block relies on.
		swap_variants_loading(pending);
	}
	std::set<variant*> after;
	swap_variants_loading(after);
	EXPECT_TRUE(after.empty());
	swap_variants_loading(before);
}

TEST(stored_value_text, reading_replaces_a_shared_list_without_touching_the_other_holder) {
	variant a = list_of({variant(1), variant(2)});
	variant b = a;
	// Shows that the copy shares the list; with two separate lists the checks below would prove
	// nothing.
	EXPECT_EQ(a.refcount(), 2);
	a.serialize_from_string("[9]");
	EXPECT_EQ(b.refcount(), 1);
	EXPECT_EQ(text_of(b), "[1,2]");
	EXPECT_EQ(text_of(a), "[9]");
}

TEST(stored_value_text, deep_nesting_reads_as_a_list_within_reason_and_never_overflows) {
	const int depth = 200;
	const variant v = read(std::string(depth, '[') + std::string(depth, ']'));
	const variant* level = &v;
	int seen = 0;
	// The innermost list is empty and ends the walk, so the steps are one fewer than the brackets:
	// [[[]]] has depth 3 and takes 2.
	while(level->is_list() && level->num_elements() == 1) {
		level = &(*level)[0u];
		++seen;
	}
	EXPECT_TRUE(level->is_list());
	EXPECT_EQ(seen, depth - 1);

	// Far deeper than any stored value: the formula language refuses such
	// nesting cleanly, so the text stays a string holding exactly the text.
	const std::string huge = std::string(200000, '[') + std::string(200000, ']');
	const variant deep = read(huge);
	GTEST_ASSERT_TRUE(deep.is_string());
	// Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 400,000
	// characters.
	EXPECT_TRUE(deep.as_string() == huge) << "read as a string of " << deep.as_string().size() << " bytes";
}

}  // namespace
