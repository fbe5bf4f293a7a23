// Callable definitions: slots by name, entries, and the registry of definitions by type name.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"

using game_logic::formula_callable_definition;

namespace
{

TEST(formula_callable_definition, gives_slots_in_name_order_with_first_names_winning)
{
	// The repeated "a" takes up a slot of its own, so the four names fill slots 0 to 3, but a
	// lookup by name stops at the first match: "a" gives 0 and slot 3 can be reached by number
	// only.
	const std::vector<std::string> names{"a", "b", "c", "a"};
	const game_logic::formula_callable_definition_ptr def =
	    game_logic::create_formula_callable_definition(names);
	EXPECT_EQ(def->num_slots(), 4);
	EXPECT_EQ(def->get_slot("b"), 1);
	EXPECT_EQ(def->get_slot("a"), 0);
	EXPECT_EQ(def->get_slot("d"), -1);
	// Valid slots run from 0 to num_slots() - 1, so 4 is the first one past the end. Since -1 is
	// also what get_slot gives for an unknown name, a failed lookup can be passed on to get_entry
	// and comes out as null.
	EXPECT_EQ(def->get_entry(4), nullptr);
	EXPECT_EQ(def->get_entry(-1), nullptr);
	const formula_callable_definition::entry* e = def->get_entry(0);
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->id, "a");
	EXPECT_EQ(e->type_definition, nullptr);
	EXPECT_FALSE(e->type_definition_holder);
	EXPECT_EQ(game_logic::create_formula_callable_definition(std::vector<std::string>())->num_slots(), 0);
}

TEST(formula_callable_definition, registry_keeps_the_latest_definition_per_name)
{
	const game_logic::formula_callable_definition_ptr first =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"x"});
	const game_logic::formula_callable_definition_ptr second =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"y"});
	// Only the step between the two results is checked, because other registrations in the same
	// process may already have raised the count. Registering a name again still advances the
	// number by one, even though it replaces the definition.
	const int n = game_logic::register_formula_callable_definition("definition_test_type", first.get());
	EXPECT_EQ(game_logic::register_formula_callable_definition("definition_test_type", second.get()), n + 1);
	EXPECT_EQ(game_logic::get_formula_callable_definition("definition_test_type"), second.get());
	EXPECT_EQ(game_logic::get_formula_callable_definition("never_registered_type"), nullptr);
}

// A typed def argument parses member access on it against the type's slots.
TEST(formula_callable_definition, typed_arguments_resolve_members_to_slots)
{
	const game_logic::formula_callable_definition_ptr point =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"px", "py"});
	game_logic::register_formula_callable_definition("point_type", point.get());
	// The two getters disagree so that the result shows which path was taken: -1 means a read by
	// name, 42 a read of slot 1 ("py"), and 0 a read of some other slot.
	struct slot_point : game_logic::formula_callable {
		variant get_value(const std::string&) const override { return variant(-1); }
		variant get_value_by_slot(int slot) const override { return variant(slot == 1 ? 42 : 0); }
	};
	slot_point* p = new slot_point;
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	scope->add("p", variant(p));
	game_logic::function_symbol_table symbols;
	// "point_type" has to be registered before this text is parsed, since the parser finds the
	// definition by that name. "py" is the second name in it, so q.py becomes a read of slot 1.
	EXPECT_EQ(game_logic::formula(zml::value("def f(point_type q) q.py; f(p)"), &symbols).execute(*scope),
	          variant(42));
	// Without the type the member is read by name.
	EXPECT_EQ(game_logic::formula(zml::value("def g(q) q.py; g(p)"), &symbols).execute(*scope), variant(-1));
}

} // namespace
