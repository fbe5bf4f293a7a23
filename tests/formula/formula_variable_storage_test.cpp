// Object variables: slots in order of first addition, name-ordered walks, markup round trip.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using game_logic::formula_variable_storage;
typedef boost::intrusive_ptr<formula_variable_storage> storage_ptr;

using test_support::text_of;

// Returns the names in the order get_inputs reports them, without sorting, so callers can check
// that order. On the way it expects each input to be both readable and writable.
std::vector<std::string> input_names(const formula_variable_storage& s) {
	std::vector<game_logic::formula_input> inputs;
	s.get_inputs(&inputs);
	std::vector<std::string> names;
	for(const auto& i : inputs) {
		EXPECT_EQ(i.access, game_logic::FORMULA_READ_WRITE);
		names.push_back(i.name);
	}
	return names;
}

TEST(formula_variable_storage, slots_follow_first_addition_and_walks_follow_names) {
	const storage_ptr s(new formula_variable_storage);
	s->add("b", variant(1));
	s->add("a", variant(2));
	// Adding a name again replaces its value and keeps its slot: "b" stays at 0 and now holds 3,
	// and the count stays at 2.
	s->add("b", variant(3));
	EXPECT_EQ(s->num_slots(), 2);
	EXPECT_EQ(s->get_slot("b"), 0);
	EXPECT_EQ(s->get_slot("a"), 1);
	EXPECT_EQ(s->get_slot("c"), -1);
	EXPECT_EQ(text_of(s->get_value_by_slot(0)), "3");
	// Slot order is b, a, but the inputs come out by name.
	EXPECT_EQ(input_names(*s), (std::vector<std::string>{"a", "b"}));
	// Reading an unknown name gives null and must not create the variable, which the next check
	// confirms.
	EXPECT_TRUE(s->get_value("never").is_null());
	EXPECT_EQ(s->get_slot("never"), -1);

	s->set_value_by_slot(1, variant(20));
	EXPECT_EQ(text_of(s->get_value("a")), "20");
	// Out-of-range slots are refused without touching anything.
	s->set_value_by_slot(5, variant(9));
	s->set_value_by_slot(-1, variant(9));
	// Reading past the last slot gives null, just as reading an unknown name does.
	EXPECT_TRUE(s->get_value_by_slot(7).is_null());
	EXPECT_EQ(s->num_slots(), 2);
}

TEST(formula_variable_storage, only_the_newest_variable_can_be_taken_away) {
	const storage_ptr s(new formula_variable_storage);
	s->add("b", variant(1));
	s->add("a", variant(2));
	EXPECT_FALSE(s->remove_newest("b")) << "a later slot would move";
	EXPECT_FALSE(s->remove_newest("c"));
	EXPECT_EQ(s->num_slots(), 2);
	// "a" holds the highest slot, so taking it away leaves the slot of "b" valid.
	EXPECT_TRUE(s->remove_newest("a"));
	EXPECT_EQ(s->num_slots(), 1);
	EXPECT_EQ(s->get_slot("a"), -1);
	EXPECT_TRUE(s->equal_to({{"b", variant(1)}}));
	// The number freed by "a" is handed out again: slots stay contiguous, so whoever remembered
	// slot 1 for "a" would now reach "c".
	s->add("c", variant(5));
	EXPECT_EQ(s->get_slot("c"), 1);
}

TEST(formula_variable_storage, formulas_read_and_assign_members_through_it) {
	const storage_ptr s(new formula_variable_storage);
	s->add("x", variant(4));
	const variant holder(s.get());
	EXPECT_EQ(text_of(game_logic::formula(zml::value("x * 10")).execute(*s)), "40");
	// Pointers are compared here: self must be the very object the formula runs on, not an equal
	// copy.
	EXPECT_EQ(game_logic::formula(zml::value("self")).execute(*s).as_callable(), s.get());
	// Assigning an unknown name adds it in the next free slot, 1, after "x" in slot 0.
	s->set_value("fresh", variant(std::string("new")));
	EXPECT_EQ(s->get_slot("fresh"), 1);
}

// Assigning a member never reports an error, whatever its name; writing leaves out a name the markup
// cannot read back as an attribute name and tells it once for its owner.
TEST(formula_variable_storage, any_name_is_assigned_and_writing_leaves_out_those_markup_cannot_hold)
{
	const storage_ptr s(new formula_variable_storage);
	const char* const names[] = {"a b", "a-b", "", "caf\xc3\xa9", "ok_9"};
	for (const char* name : names) {
		testing::internal::CaptureStderr();
		s->set_value(name, variant(7));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
		EXPECT_EQ(text_of(s->get_value(name)), "7") << name;
	}
	// The second argument of write names the owner in the messages. With an empty owner the same
	// variables are left out, but nothing is printed.
	for (const char* told : {"told", ""}) {
		const zml::node_ptr node(new zml::node("vars"));
		testing::internal::CaptureStderr();
		s->write(node, "the owl");
		const std::string err = testing::internal::GetCapturedStderr();
		std::string expected;
		// The messages follow name order, not the order of assignment; "a b" comes before "a-b"
		// because a space sorts below a hyphen.
		for (const char* name : {"", "a b", "a-b", "caf\xc3\xa9"}) {
			expected += std::string("ERROR: the owl: the variable name '") + name +
			            "' is not one a save can hold (letters, digits and '_' only): it is left out\n";
		}
		EXPECT_EQ(err, *told ? expected : std::string());
		EXPECT_EQ(node->attributes().size(), 1u);
		EXPECT_EQ(node->attr("ok_9").str(), "7");
	}
}

TEST(formula_variable_storage, equal_to_needs_the_same_names_and_values) {
	std::map<std::string, variant> m;
	m["x"] = variant(1);
	m["y"] = variant(2);
	// Built from a map, the storage numbers its slots in the map's key order.
	const storage_ptr s(new formula_variable_storage(m));
	EXPECT_EQ(s->get_slot("x"), 0);
	EXPECT_EQ(s->get_slot("y"), 1);
	EXPECT_TRUE(s->equal_to(m));

	std::map<std::string, variant> decimal_same = m;
	// An integer 2 and a decimal 2 count as the same value, so a change of numeric type alone does
	// not make the storages differ.
	decimal_same["y"] = variant(decimal::from_int(2));
	EXPECT_TRUE(s->equal_to(decimal_same));

	std::map<std::string, variant> changed = m;
	changed["y"] = variant(3);
	EXPECT_FALSE(s->equal_to(changed));

	// The size and the value of "x" still match here, so only the differing name can make the
	// comparison fail.
	std::map<std::string, variant> renamed;
	renamed["x"] = variant(1);
	renamed["z"] = variant(2);
	EXPECT_FALSE(s->equal_to(renamed));

	// A variable holding null still counts as present: the storage has three names against the
	// map's two.
	s->add("z", variant());
	EXPECT_FALSE(s->equal_to(m));
}

TEST(formula_variable_storage, write_then_read_gives_equal_values) {
	const storage_ptr s(new formula_variable_storage);
	std::vector<variant> list = {variant(1), variant(std::string("two"))};
	std::map<variant, variant> map;
	map[variant(std::string("k"))] = variant(decimal::from_raw_value(-250));
	s->add("i", variant(-5));
	s->add("d", variant(decimal::from_raw_value(1500)));
	// The quote and the braces mean something inside a formula string, so this value comes back
	// intact only if writing escapes what reading would interpret.
	s->add("s", variant(std::string("it's {not} a formula")));
	s->add("l", variant(&list));
	s->add("m", variant(&map));
	s->add("n", variant());

	const zml::node_ptr node(new zml::node("vars"));
	// write must leave attributes already on the node alone. This one is also picked up by the
	// read further down.
	node->set_attr("other", zml::value("kept"));
	s->write(node);
	EXPECT_EQ(node->attr("other").str(), "kept");
	EXPECT_EQ(node->attr("l").str(), "[1,'two']");
	// A written attribute comes from no source line, which shows as -1.
	EXPECT_EQ(node->attr("l").line(), -1);

	const storage_ptr back(new formula_variable_storage);
	back->read(node);
	for(const char* name : {"i", "d", "s", "l", "m", "n"}) {
		EXPECT_EQ(text_of(back->get_value(name)), text_of(s->get_value(name))) << name;
		EXPECT_TRUE(back->get_value(name) == s->get_value(name)) << name;
	}
	// A null node is accepted and changes nothing. The seven slots are the six variables written
	// plus "other", which was on the node before.
	back->read(zml::const_node_ptr());
	EXPECT_EQ(back->num_slots(), 7);
}

TEST(formula_variable_storage, read_parses_attribute_texts_as_values) {
	const storage_ptr s(new formula_variable_storage);
	s->add("name", variant(std::string("old")));
	// The outer quotes belong to the markup; the inner ones make 'abc' a formula string. "1 + 2"
	// is evaluated as it is read, so "sum" holds 3 and not the text.
	s->read(zml::parse_zml("[vars]\ncount=3\nname=\"'abc'\"\nsum=\"1 + 2\"\n[/vars]\n"));
	EXPECT_EQ(text_of(s->get_value("count")), "3");
	EXPECT_EQ(text_of(s->get_value("name")), "'abc'");
	EXPECT_EQ(text_of(s->get_value("sum")), "3");
	// A defaulted name keeps its slot; new names follow in name order.
	EXPECT_EQ(s->get_slot("name"), 0);
	EXPECT_EQ(s->get_slot("count"), 1);
	EXPECT_EQ(s->get_slot("sum"), 2);
}

// A list as deep as a value may nest is read whole and silently; one deeper, which no save writes, is
// told once with the file and line it was read from (not by the formula parser, which knows neither),
// and kept as its text.
TEST(formula_variable_storage, a_value_nested_deeper_than_a_save_writes_is_told_with_its_place) {
	// Builds a list of the given depth, closing each level with a number of its own: depth 2 gives
	// "[[1,0],1]".
	const auto nested = [](int depth) {
		std::string text(depth, '[');
		text += "1";
		for(int i = 0; i < depth; ++i) {
			text += "," + std::to_string(i) + "]";
		}
		return text;
	};
	// The two cases sit on either side of the limit. The message spells out 1000 while the depth
	// comes from max_value_depth, so changing that constant means changing this text as well. The
	// line number is 3 because "h" follows "[vars]" and "n=1".
	const struct {
		int depth;
		std::string said;
	} cases[] = {
		{max_value_depth, ""},
		{max_value_depth + 1, "userdata/save.cfg line 3: the value of 'h' nests lists or maps more than 1000 deep: "
		                      "kept as its text\n"},
	};
	for(const auto& c : cases) {
		const std::string text = nested(c.depth);
		const storage_ptr s(new formula_variable_storage);
		// Capturing covers both the parsing of the markup and the read, so an extra message from
		// either would fail the comparison.
		testing::internal::CaptureStderr();
		s->read(zml::parse_zml_of_file("userdata/save.cfg", "[vars]\nn=1\nh=\"" + text + "\"\n[/vars]\n"));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.depth;
		const variant h = s->get_value("h");
		if(c.said.empty()) {
			// ASSERT ends the test at a wrong type, before the value is used as a list or, below,
			// as a string.
			ASSERT_TRUE(h.is_list()) << c.depth;
			EXPECT_EQ(h.depth(), c.depth);
		} else {
			ASSERT_TRUE(h.is_string());
			EXPECT_EQ(h.as_string(), text);
		}
		// The variable beside the deep one must be read normally in both cases.
		EXPECT_EQ(text_of(s->get_value("n")), "1");
	}
}

TEST(formula_variable_storage, adding_another_storage_keeps_slots_and_takes_values) {
	const storage_ptr mine(new formula_variable_storage);
	mine->add("a", variant(1));
	mine->add("z", variant(2));
	const storage_ptr other(new formula_variable_storage);
	other->add("q", variant(30));
	other->add("a", variant(10));
	other->add("c", variant(20));
	// The other storage numbers its slots q, a, c, but those numbers are not carried over. "a"
	// exists already, so it keeps slot 0 and takes the value 10; "c" and "q" are new and go behind
	// "z" in slots 2 and 3.
	mine->add(*other);
	EXPECT_EQ(mine->get_slot("a"), 0);
	EXPECT_EQ(text_of(mine->get_value("a")), "10");
	// Names the storage lacked are appended in the other's name order.
	EXPECT_EQ(mine->get_slot("c"), 2);
	EXPECT_EQ(mine->get_slot("q"), 3);
	// Adding a storage to itself must be harmless: each name is already there, so the count stays
	// at four.
	mine->add(*mine);
	EXPECT_EQ(mine->num_slots(), 4);
}

}  // namespace
