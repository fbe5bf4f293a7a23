// A rectangle read through its formula view.
#include <gtest/gtest.h>

#include "core/rect_callable.hpp"
#include "core/variant.hpp"

TEST(rect_callable, edges_and_size_by_name)
{
	// The receiver takes the first reference and frees the view with it.
	const variant v(rect(3, 4, 5, 6).callable());
	const game_logic::formula_callable* c = v.as_callable();
	GTEST_ASSERT_NE(c, nullptr);
	struct row {
		const char* key;
		int value;
	};
	static const row rows[] = {{"x", 3}, {"y", 4}, {"x2", 8}, {"y2", 10}, {"w", 5}, {"h", 6}};
	for (const row& r : rows) {
		const variant got = c->query_value(r.key);
		EXPECT_TRUE(got.is_int()) << r.key;
		EXPECT_EQ(got.as_int(), r.value) << r.key;
	}
	EXPECT_TRUE(c->query_value("width").is_null());
	EXPECT_TRUE(c->query_value("X").is_null());
	// It has a self: "self" is the same object.
	EXPECT_EQ(c->query_value("self").as_callable(), c);
}
