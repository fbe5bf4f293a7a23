// The game-wide registry: one instance, values by name, replaced whole from markup.
#include <gtest/gtest.h>

#include <string>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/game_registry.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using test_support::text_of;

// Both tests work on the single process-wide registry, so what one stores is still there for the
// next unless the contents are replaced. Values go in by name, are read back directly or by
// formulas, and are written to a markup node as attributes and loaded from it again. Names with a
// registry_test_ prefix keep apart from other entries.
TEST(game_registry, one_instance_holds_values_by_name) {
	game_registry& r = game_registry::instance();
	EXPECT_EQ(&r, &game_registry::instance());
	EXPECT_TRUE(r.get_value("registry_test_unset").is_null());
	r.set_value("registry_test_x", variant(5));
	EXPECT_EQ(text_of(game_registry::instance().get_value("registry_test_x")), "5");
	EXPECT_TRUE(r.get_value("registry_test_y").is_null());
	// "self" through the query rule is the registry; through get_value a plain name.
	EXPECT_EQ(r.query_value("self").as_callable(), &r);
	EXPECT_TRUE(r.get_value("self").is_null());
	// Formulas read and assign through it.
	EXPECT_EQ(text_of(game_logic::formula(zml::value("registry_test_x + 1")).execute(r)), "6");
}

TEST(game_registry, contents_round_trip_and_replace_everything) {
	game_registry& r = game_registry::instance();
	r.set_value("registry_test_list", game_logic::formula(zml::value("[1, 'a', {'k' -> 2.5}]")).execute());
	r.set_value("achievements", variant(std::string("a,b")));
	const zml::node_ptr node(new zml::node("registry"));
	r.write_contents(node);
	// Attributes hold formula text: strings are quoted, and 2.5 comes out with three decimals as
	// 2.500.
	EXPECT_EQ(node->attr("registry_test_list").str(), "[1,'a',{'k'->2.500}]");
	EXPECT_EQ(node->attr("achievements").str(), "'a,b'");

	const std::string before = text_of(r.get_value("registry_test_list"));
	r.set_contents(node);
	EXPECT_EQ(text_of(r.get_value("registry_test_list")), before);

	// Loading does not merge: names the new document lacks, such as registry_test_list, read as
	// null afterwards.
	r.set_contents(zml::parse_zml("[registry]\nonly=1\n[/registry]\n"));
	EXPECT_EQ(text_of(r.get_value("only")), "1");
	EXPECT_TRUE(r.get_value("registry_test_list").is_null());
	EXPECT_TRUE(r.get_value("achievements").is_null());
}

}  // namespace
