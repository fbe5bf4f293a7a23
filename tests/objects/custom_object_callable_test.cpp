// Tests of the custom object slot table: numbering, name lookup, entries and per-instance copies.
#include "objects/custom_object_callable.hpp"

#include <gtest/gtest.h>

TEST(custom_object_callable, slot_numbers_by_name)
{
	const custom_object_callable def;
	const struct {
		const char* name;
		int slot;
	} cases[] = {
	    {"consts", 0},
	    {"type", 1},
	    {"x", 12},
	    {"z", 15},
	    {"zorder", 20},
	    {"group", 51},
	    {"me", 53},
	    {"self", 54},
	    {"platform_area", 103},
	    {"ctrl_up", 104},
	    {"ctrl_tongue", 110},
	    {"X", -1},
	    {"", -1},
	    {"xscale", -1},
	    {"Self", -1},
	    {"ctrl_tongue ", -1},
	};
	for (const auto& c : cases) {
		// The member and the static lookup must give the same number for a name, misses included.
		EXPECT_EQ(def.get_slot(c.name), c.slot) << c.name;
		EXPECT_EQ(custom_object_callable::lookup_slot(c.name), c.slot) << c.name;
	}
	EXPECT_EQ(def.num_slots(), 111);
	// Every slot's name maps back to its number: the names are distinct.
	for (int i = 0; i < def.num_slots(); ++i) {
		const game_logic::formula_callable_definition::entry* e = def.get_entry(i);
		// Stops the test here on null, because the lines below dereference e.
		ASSERT_NE(e, nullptr);
		EXPECT_EQ(def.get_slot(e->id), i) << e->id;
		EXPECT_EQ(custom_object_callable::slot_names()[i], e->id);
		EXPECT_EQ(e->type_definition, nullptr);
	}
}

TEST(custom_object_callable, entries_outside_the_table_are_null)
{
	custom_object_callable def;
	// 111 is the first number past the last slot, 110. The lowest int is written as a subtraction
	// because 2147483648 does not fit in an int.
	const int outside[] = {-1, 111, 1000, -2147483647 - 1};
	for (int slot : outside) {
		EXPECT_EQ(def.get_entry(slot), nullptr) << slot;
		EXPECT_EQ(def.get_modifiable_entry(slot), nullptr) << slot;
	}
	EXPECT_EQ(def.get_entry(110)->id, "ctrl_tongue");
}

TEST(custom_object_callable, instances_own_their_entries)
{
	custom_object_callable first;
	const game_logic::formula_callable_definition_ptr vars_def =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"a", "b"});
	game_logic::formula_callable_definition::entry* e = first.get_modifiable_entry(49);
	ASSERT_NE(e, nullptr);
	// type_definition takes a bare pointer, so the holder set next to it keeps the definition
	// alive for as long as the entry does.
	e->type_definition = vars_def.get();
	e->type_definition_holder = vars_def;

	// Built after the edit on purpose: if instances shared entries, or the edit reached the
	// defaults, slot 49 would not be null here.
	const custom_object_callable later;
	EXPECT_EQ(later.get_entry(49)->type_definition, nullptr);
	// The edit must still read back through get_entry, which shows that get_modifiable_entry gave
	// access to the stored entry and not to a temporary copy.
	EXPECT_EQ(first.get_entry(49)->type_definition, vars_def.get());
	EXPECT_EQ(later.num_slots(), first.num_slots());
}
