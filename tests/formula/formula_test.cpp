// The formula language end to end: grammar, operators, nodes, folding, and the formula object's errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "core/random.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"
#include "tests/core/support/variant_text.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using game_logic::formula;

namespace
{

using test_support::text_of;

struct language_case {
	const char* text;
	const char* expected;
};

void PrintTo(const language_case& c, std::ostream* os)
{
	*os << c.text;
}

// Every case runs against a callable with x = 7, s = 'abc', l = [1, 2, 3] and obj (strength 15,
// item a list of three objects whose value is their index).
class formula_language : public ::testing::TestWithParam<language_case>
{
  protected:
	void SetUp() override
	{
		scope_ = new game_logic::map_formula_callable;
		holder_ = variant(scope_);
		game_logic::map_formula_callable* obj = new game_logic::map_formula_callable;
		obj->add("strength", variant(15));
		std::vector<variant> items;
		for (int i = 0; i != 3; ++i) {
			game_logic::map_formula_callable* item = new game_logic::map_formula_callable;
			item->add("value", variant(i));
			items.push_back(variant(item));
		}
		obj->add("item", variant(&items));
		scope_->add("x", variant(7)).add("s", variant("abc")).add("obj", variant(obj));
		std::vector<variant> l{variant(1), variant(2), variant(3)};
		scope_->add("l", variant(&l));
	}
	game_logic::map_formula_callable* scope_;
	variant holder_;
};

TEST_P(formula_language, evaluates_to_the_expected_value)
{
	game_logic::function_symbol_table symbols;
	EXPECT_EQ(text_of(formula(zml::value(GetParam().text), &symbols).execute(*scope_)), GetParam().expected);
}

const language_case grammar_cases[] = {
    {"2+3^3", "29"},
    {"2*3^3+2", "56"},
    {"9^3", "729"},
    {"2 ^ 3 ^ 2", "64"},
    {"10 - 4 - 3", "3"},
    {"7 * 3 / 2", "7"},
    {"7 / 2 * 3", "9"},
    {"-5", "-5"},
    {"4 * (-1.1)", "-4.400"},
    {"not 1 = 2", "1"},
    {"x and (not 0)", "1"},
    {"x*5 where x=1", "5"},
    {"x*(a*b where a=2,b=1) where x=5", "10"},
    {"y where y = 1, y = 2", "2"},
    {"5 where", "5"},
    {"obj.strength", "15"},
    {"obj.item[n].value where n = 2", "2"},
    {"obj.item[1].value + obj.item[2].value", "3"},
    {"{'f' -> def(n) n + 1}.f(3)", "4"},
    {"f(2).size where f = def(n) [n, n]", "2"},
    {"l.size", "3"},
    {"[].empty", "1"},
    {"l.first + l.last", "4"},
    {"l.length", "null()"},
    {"l.self", "null()"},
    {"{'a' -> 1}.a", "1"},
    {"q.y where q = 5", "5"},
    {"l[1]", "2"},
    {"l[1.9]", "2"},
    {"{'a' -> 1}['b']", "null()"},
    {"l[1:]", "[2,3]"},
    {"l[:2]", "[1,2]"},
    {"l[2:2]", "[]"},
    {"l[2:1]", "null()"},
    {"l[0:10]", "[1,2]"},
    {"l[-1:]", "[]"},
    {"[1,2,3,4,5][-1:]", "[4,5]"},
    {"[][0:1]", "null()"},
    {"myList[1:4] where myList = [0,2,4,6,8,10,12,14]", "[2,4,6]"},
    {"[1,2,]", "[1,2]"},
    {"{}", "{}"},
    {"{'a' -> 1, 'a' -> 2}", "{'a'->2}"},
    {"{'a' -> ({'b' -> 2})} = {'a' -> {'b' -> 2}}", "1"},
    {"010", "8"},
    {"0x1F", "31"},
    {"99999999999", "2147483647"},
    // a minus and a literal are one negative number, down to the least int
    {"-2147483648", "-2147483648"},
    {"-2147483648 = -2147483647 - 1", "1"},
    {"str(-2147483648)", "'-2147483648'"},
    {"[-2147483648, - 2147483648][1]", "-2147483648"},
    {"-99999999999", "-2147483648"},
    {"-0x10", "-16"},
    {"-010", "-8"},
    {"-(2147483648)", "-2147483647"},
    {"0.0005", "0.000"},
    {"1.08", "1.080"},
    {"1.2345", "1.234"},
    {"010.5", "8.500"},
    // a decimal literal past the decimal range is held to its greatest value, as an int literal is
    {"2147483.647", "2147483.647"},
    {"2147483.648", "2147483.647"},
    {"3000000.5", "2147483.647"},
    {"99999999999.5", "2147483.647"},
    {"-3000000.5", "-2147483.647"},
    {"0.05", "0.050"},
    {"0.5", "0.500"},
    {"8.5 + 0.5", "9.000"},
    {"1.5 * 3", "4.500"},
    {"7 / 2.0", "3.500"},
    {"2.0005", "2.000"},
    {"'a{1+1}b{2+2}c'", "'a2b4c'"},
    {"'a{b'", "'a{b'"},
    {"'x is {x}'", "'x is 7'"},
    {"def f(x) x*2; def g(x) f(x)+1; g(3)", "7"},
    {"f(2) where f = def(n) n + x", "9"},
    {"f(2, 3) where f = def(n) n", "2"},
    // A call with constant arguments inside its own function's body is not
    // folded: the body it would run does not exist yet.
    {"def f(x) if(x <= 0, 5, f(0) + x); f(3)", "8"},
    {"g(3) where g = def(x) if(x <= 0, 5, recurse(0) + x)", "8"},
    {"def f(x) if(x <= 0, 5, f(0) + x); f(0) * 10", "50"},
    {"", "null()"},
    {"  ", "null()"},
    {"# only a comment #", "null()"},
};
INSTANTIATE_TEST_SUITE_P(grammar, formula_language, ::testing::ValuesIn(grammar_cases));

const language_case operator_cases[] = {
    {"5 in [4,5,6]", "1"},
    {"1 in [4,5,6]", "0"},
    {"1 in []", "0"},
    {"1 in {1 -> 2}", "null()"},
    {"'a' in 'abc'", "null()"},
    {"1 in [1.0]", "1"},
    {"2 and 1", "1"},
    {"2 and 0", "0"},
    {"2 or 0", "2"},
    {"3 and 4", "4"},
    {"'' or 'x'", "'x'"},
    {"[] or 5", "5"},
    {"z and z.y where z = 0", "0"},
    {"1 < 2", "1"},
    {"2 < 1", "0"},
    {"1 = 1.0", "1"},
    {"'abcd' = 'abcd'", "1"},
    {"'abcd' = 'acd'", "0"},
    {"s != 'abc'", "0"},
    {"x >= 7 and x <= 7", "1"},
    {"not 0", "1"},
    {"not 5", "0"},
    {"not 'x'", "0"},
    {"not []", "1"},
    {"-null()", "0"},
    {"-1.5", "-1.500"},
    {"7 / 0", "2147483647"},
    {"-7 / 0", "-2147483647"}, // a prefix minus binds loosest: -(7 / 0)
    {"(-7) / 0", "-2147483648"},
    {"0 / 0", "-2147483648"},
    {"0.5 / 0", "-2147483648"},
    {"1 / 0.5", "2147483647"},
    {"7 / null()", "2147483647"},
    {"x / 0", "2147483647"},
    {"0 d 6", "0"},
    {"3 d 0", "0"},
    {"(-2) d 6", "0"},
    {"null() d 6", "0"},
    // the integer fast paths, with a name on one side and an int constant on the other
    {"x + 1", "8"},
    {"1 + x", "8"},
    {"x - 1", "6"},
    {"1 - x", "-6"},
    {"x * 3", "21"},
    {"x / 2", "3"},
    {"(0 - x) / 2", "-3"},
    {"i + 1 where i = 2147483647", "-2147483648"},
    {"n + 5 where n = null()", "5"},
    // a list beside an int constant is repeated as the generic operator does, not read as an int
    {"l * 2", "[1,2,3,1,2,3]"},
    {"l * (0 - 1)", "[1,2,3]"},
    {"l * 0", "[]"},
    {"size([x] * 3)", "3"},
    {"s = 1", "0"},
    {"q / 2 where q = -7.0", "-3.500"},
    {"n = 0 where n = null()", "1"},
    {"h < 1 where h = 0.5", "1"},
    // a decimal exactly at the constant, on every comparison fast path
    {"h < 1 where h = 1.0", "0"},
    {"h <= 1 where h = 1.0", "1"},
    {"h > 1 where h = 1.0", "0"},
    {"h >= 1 where h = 1.0", "1"},
    {"h = 1 where h = 1.0", "1"},
    {"h != 1 where h = 1.0", "0"},
    // null counts as 0 on either side of the arithmetic
    {"null() - 7", "-7"},
    {"7 - null()", "7"},
    {"1.5 * null()", "0.000"},
    {"null() * 1.5", "0.000"},
    {"n - 7 where n = null()", "-7"},
    {"1.5 * n where n = null()", "0.000"},
    {"x = 7", "1"},
    {"x != 7", "0"},
    {"x > 7", "0"},
    {"x <= 6", "0"},
    {"x >= 6", "1"},
    {"(-2147483647 - 1) / (0 - 1)", "-2147483648"},
    {"m / (0 - 1) where m = -2147483647 - 1", "-2147483648"},
    // 32-bit overflow wraps around in every operator, generic or fast path
    {"-(-2147483647 - 1)", "-2147483648"},
    {"-m where m = -2147483647 - 1", "-2147483648"},
    {"(-2147483647 - 1) % (0 - 1)", "0"},
    {"m % (0 - 1) where m = -2147483647 - 1", "0"},
    {"2147483647 + 1", "-2147483648"},
    {"2147483647 * 2", "-2"},
    {"i * 2 where i = 2147483647", "-2"},
    {"2 * i where i = 2147483647", "-2"},
    {"i - 1 where i = -2147483647 - 1", "2147483647"},
    {"(0 - i) - 2 where i = 2147483647", "2147483647"},
};
INSTANTIATE_TEST_SUITE_P(operators, formula_language, ::testing::ValuesIn(operator_cases));

TEST(formula_dice, rolls_anew_at_every_execution_within_bounds)
{
	const formula dice(zml::value("3d6"));
	std::set<int> seen;
	for (int n = 0; n != 200; ++n) {
		const std::uint32_t seed = rng::get_seed();
		const int roll = dice.execute().as_int();
		EXPECT_NE(seed, rng::get_seed());
		EXPECT_GE(roll, 3);
		EXPECT_LE(roll, 18);
		seen.insert(roll);
	}
	EXPECT_GT(seen.size(), 5u);
	const formula big(zml::value("1 d 100000"));
	for (int n = 0; n != 200; ++n) {
		EXPECT_LE(big.execute().as_int(), 32768);
	}
}

TEST(formula_dice, the_number_of_dice_is_bounded_when_the_roll_runs)
{
	// Right at the bound every die still rolls.
	EXPECT_EQ(formula(zml::value("16777216 d 1")).execute(), variant(16777216));
	// Past it the formula still compiles: only running the roll is an error,
	// so a branch never taken does not refuse the formula.
	const formula too_many(zml::value("16777217 d 6"));
	EXPECT_STREQ(too_many.expression()->name(), "_op");
	game_logic::map_formula_callable_ptr scope(new game_logic::map_formula_callable);
	scope->add("x", variant(0));
	EXPECT_EQ(formula(zml::value("if(x, 99999999 d 6, 4)")).execute(*scope), variant(4));
	testing::internal::CaptureStderr();
	const std::uint32_t seed = rng::get_seed();
	EXPECT_THROW(too_many.execute(), game_logic::formula_error);
	EXPECT_EQ(seed, rng::get_seed()) << "dice were drawn before the count was refused";
	EXPECT_NE(testing::internal::GetCapturedStderr().find("dice roll of 16777217 dice"), std::string::npos);
}

// Right at the bound a joined list, a joined string, a text and a flattened list are still made; past it
// the formula compiles, and a branch never taken is no error.
TEST(formula_lists, joined_and_written_values_are_bounded_when_they_are_made)
{
	EXPECT_EQ(formula(zml::value("size(l + l) where l = [0] * 8388608")).execute(), variant(16777216));
	EXPECT_EQ(formula(zml::value("str(['ab'] * 3355443)")).execute().as_string().size(), 16777216u);
	EXPECT_EQ(
	    formula(zml::value("s + 'a' where s = str(['ab'] * 3355442) + 'abcd'")).execute().as_string().size(),
	    16777216u);
	EXPECT_EQ(formula(zml::value("size(flatten([range(4096)] * 4096))")).execute(), variant(16777216));
	EXPECT_EQ(formula(zml::value("size(flatten([[[]] * 4095] * 4096))")).execute(), variant(0));
	const formula too_long(zml::value("str([range(100000)] * 100000)"));
	EXPECT_STREQ(too_long.expression()->name(), "str");
	game_logic::map_formula_callable_ptr scope(new game_logic::map_formula_callable);
	scope->add("x", variant(0));
	EXPECT_EQ(formula(zml::value("if(x, s + s, 4) where s = str([range(100000)] * 1000)")).execute(*scope),
	          variant(4));
}

TEST(formula_lists, a_repeated_list_is_bounded_when_the_repetition_runs)
{
	// Nothing repeated is nothing, at once, however many times.
	EXPECT_EQ(formula(zml::value("size(slice([] * 1888888888888888888888888888888888888841, 0, 3))")).execute(),
	          variant(0));
	EXPECT_EQ(formula(zml::value("size([] * 2147483647)")).execute(), variant(0));
	// Past the bound the formula still compiles, and a branch never taken is no error.
	const formula too_long(zml::value("[1, 2] * 8388609"));
	game_logic::map_formula_callable_ptr scope(new game_logic::map_formula_callable);
	scope->add("x", variant(0));
	EXPECT_EQ(formula(zml::value("if(x, [1, 2] * 8388609, 4)")).execute(*scope), variant(4));
	testing::internal::CaptureStderr();
	EXPECT_THROW(too_long.execute(), game_logic::formula_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("repeated list of 16777218 elements"), std::string::npos);
}

// The kind names of the nodes the parser and the optimiser leave in place.
TEST(formula_folding, replaces_constants_and_specialises_operators)
{
	const struct {
		const char* text;
		const char* root;
	} cases[] = {
	    {"1 + 2", "_var"},      {"abs(-5)", "_var"},    {"[1, 2, 3]", "_var"},   {"{'a' -> 1}", "_var"},
	    {"0d6", "_var"},        {"3d6", "_op"},         {"x + 1", "_add"},       {"1 + x", "_add"},
	    {"1 - x", "_op"},       {"2 < x", "_op"},       {"x - 1", "_sub"},       {"x / 2", "_div"},
	    {"x / 0", "_op"},       {"x % 2", "_op"},       {"x ^ 2", "_op"},        {"x in [1]", "_op"},
	    {"x + 1.5", "_op"},     {"x = 'a'", "_op"},     {"a and b", "_and"},     {"a or b", "_or"},
	    {"1 and 0", "_var"},    {"{'a' -> x}", "_map"}, {"def(x) x*2", nullptr}, {"5 where x = y", "_var"},
	    {"if(1, x, y)", "_id"}, {"if(0, x)", "_var"},   {"if(0, x, y)", "_id"},  {"if(x, 1, 2)", "if"},
	    {"x * 2", "_mul"},      {"2 * x", "_mul"},      {"x != 1", "_ne"},       {"x >= 1", "_ge"},
	};
	for (const auto& c : cases) {
		const formula f(zml::value(c.text));
		const char* name = f.expression()->name();
		if (c.root == nullptr) {
			EXPECT_EQ(name, nullptr) << c.text;
		} else {
			GTEST_ASSERT_NE(name, nullptr) << c.text;
			EXPECT_STREQ(name, c.root) << c.text;
		}
	}
}

TEST(formula_folding, a_constant_condition_leaves_its_branch_node_itself)
{
	// The branch node takes the place (and the text) of the whole call: the
	// other branch is gone from the tree, so it is never read.
	const formula f(zml::value("if(1, y, z)"));
	EXPECT_STREQ(f.expression()->name(), "_id");
	std::string id;
	EXPECT_TRUE(f.expression()->is_identifier(&id));
	EXPECT_EQ(id, "y");
}

TEST(formula_folding, slot_reads_come_from_the_definition)
{
	const game_logic::formula_callable_definition_ptr def =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"a", "x"});
	const formula f(zml::value("x"), nullptr, def.get());
	EXPECT_STREQ(f.expression()->name(), "_id");
	// A callable that only answers by slot shows that the read is a slot read.
	struct slots_only : game_logic::formula_callable {
		variant get_value(const std::string&) const override { return variant(-1); }
		variant get_value_by_slot(int slot) const override { return variant(100 + slot); }
	};
	slots_only* c = new slots_only;
	const variant holder(c);
	EXPECT_EQ(f.execute(*c), variant(101));
	EXPECT_EQ(formula(zml::value("y"), nullptr, def.get()).execute(*c), variant(-1));
}

// An int operator over a slot read reads the slot itself, without the read's
// node: for every operator, both orders and operands of each kind, it gives
// what the same formula reading the name gives, with the same call stack while
// the operand is read.
TEST(formula_folding, int_operators_over_a_slot_read_give_what_the_read_by_name_gives)
{
	const game_logic::formula_callable_definition_ptr def =
	    game_logic::create_formula_callable_definition(std::vector<std::string>{"a", "x"});
	// x by slot (1) and by name alike; each read keeps the call stack it saw.
	struct one_value : game_logic::formula_callable {
		variant value;
		mutable std::vector<std::string> stacks;
		variant get_value(const std::string& key) const override
		{
			stacks.push_back(get_call_stack());
			return key == "x" ? value : variant();
		}
		variant get_value_by_slot(int slot) const override
		{
			stacks.push_back(get_call_stack());
			return slot == 1 ? value : variant();
		}
	};
	one_value* c = new one_value;
	const variant holder(c);
	const variant operands[] = {variant(7), variant(), variant(-2147483647 - 1), variant(2147483647),
	                            variant(decimal::from_raw_value(2500))};
	const char* const texts[] = {"x + 1",          "1 + x",  "x - 3",       "x * 3",      "3 * x",  "x / 2",
	                             "x = 7",          "x != 7", "x < 8",       "x > 7",      "x <= 7", "x >= 8",
	                             "x + 2147483647", "x * 0",  "x / (0 - 1)", "x * (0 - 1)"};
	for (const char* text : texts) {
		const formula by_slot(zml::value(text), nullptr, def.get());
		const formula by_name{zml::value(text)};
		ASSERT_STREQ(by_slot.expression()->name(), by_name.expression()->name()) << text;
		GTEST_ASSERT_NE(std::string(by_slot.expression()->name()), "_op") << text;
		for (const variant& operand : operands) {
			c->value = operand;
			c->stacks.clear();
			const variant slot_result = by_slot.execute(*c);
			const variant name_result = by_name.execute(*c);
			EXPECT_EQ(slot_result, name_result) << text << " with " << operand.to_debug_string();
			EXPECT_EQ(slot_result.type(), name_result.type())
			    << text << " with " << operand.to_debug_string();
			GTEST_ASSERT_EQ(c->stacks.size(), 2u) << text;
			EXPECT_EQ(c->stacks[0], c->stacks[1]) << text;
			// The operand's own frame is the innermost one.
			EXPECT_NE(c->stacks[0].find(": x\n"), std::string::npos) << c->stacks[0];
		}
	}
	EXPECT_EQ(get_call_stack(), "");
}

struct error_case {
	const char* text;
	const char* message;
};

TEST(formula_errors, are_reported_and_thrown_as_formula_error)
{
	const error_case cases[] = {
	    {"(1+2", "UNMATCHED BRACKET: (\n"},
	    {"f([1,2)", "UNMATCHED BRACKET: [\n"},
	    {"1+2)", "UNEXPECTED TOKEN: )\n"},
	    {"(]", "UNMATCHED BRACKET: (\n"},
	    {"'abc", "Unterminated string or comment\n"},
	    {"()", "empty expression\n"},
	    {"a +", "empty expression\n"},
	    {"a[]", "empty expression\n"},
	    {"f(1,,2)", "empty expression\n"},
	    {"a * -b", "empty expression\n"},
	    {"a and not b", "empty expression\n"},
	    // A sign is read only at the start of an operand: after one, a second is a subtraction
	    // whose left side is a sign with nothing to act on.
	    {"--1", "empty expression\n"},
	    {"f(- -x)", "empty expression\n"},
	    {"where x = 1", "illegal unary operator: 'where'\n"},
	    {"f(a) b", "unexpected tokens after function call: 'b'\n"},
	    {"a b", "could not parse expression: 'a b'\n"},
	    {"(f)(x)", "could not parse expression"},
	    {"xs[1:2:3]", "more than one colon inside a slice [:]: '[1:2:3]'\n"},
	    {"xs[abs(1:2)]", "mismatching brackets or parentheses inside [ ]: '[abs(1:2)]'\n"},
	    {"n[0:1] where n = null()", "illegal usage of operator [:]'\n"},
	    {"{1 -> 2 -> 3}", "Too many '->' operators\n"},
	    {"def f x", "Invalid function definition\n"},
	    {"x where 1 = 2",
	     "There is 'where <expression>=<expression>'; 'where name=<expression>' was needed.\n"},
	    {"x where = 2", "There is 'where =<expression'; 'where name=<expression>' was needed.\n"},
	    {"x where y, z = 1", "There is 'where <expression>,; 'where name=<expression>,' was needed.\n"},
	    {"x where y z = 1", "There is 'where name <expression>=<expression>'; "},
	    {"x where y = z = 1", "There is 'where name=name=<expression>'; "},
	    {"x where y", "There is 'where <expression>'; 'where name=<expression> was needed.\n"},
	    {"def f(no_such_type b) b", "TYPE NOT FOUND: no_such_type\n"},
	    // "not" between two operands is no operator, and certainly no dice roll
	    {"9999999999 not 1", "illegal binary operator: 'not'\n"},
	    {"x not y", "illegal binary operator: 'not'\n"},
	    // more dice than range() makes elements
	    {"16777217 d 1", "ERROR: dice roll of 16777217 dice is more than the 16777216 one roll may throw\n"},
	    {"2147483647 d 6",
	     "ERROR: dice roll of 2147483647 dice is more than the 16777216 one roll may throw\n"},
	    // a list repeated past what range() makes, however it is written
	    {"size([1, 2, 3] * 2147483647)",
	     "ERROR: repeated list of 6442450941 elements is more than the 16777216 a list may get from it\n"},
	    {"l * 100000000 where l = [1, 2, 3]",
	     "ERROR: repeated list of 300000000 elements is more than the 16777216 a list may get from it\n"},
	    {"[0] * (0 - 16777217)", "ERROR: repeated list of 16777217 elements"},
	    {"size(l * n) where l = range(4096), n = 4097", "ERROR: repeated list of 16781312 elements"},
	    // lists and strings joined past the same bound, doubling or not, and the texts of values (a list
	    // holding one long list many times over has a text far larger than its memory)
	    {"l + l where l = [0] * 8388609",
	     "ERROR: joined list of 16777218 elements is more than the 16777216 a list may get from it\n"},
	    {"sum([l, l], []) where l = [0] * 8388609", "ERROR: joined list of 16777218 elements"},
	    {"s + s where s = str(['ab'] * 3355443)",
	     "ERROR: joined string of 33554432 characters is more than the 16777216 a string may get from it\n"},
	    {"s + 1 where s = str(['ab'] * 3355443)",
	     "ERROR: a joined string holds more than the 16777216 characters a string may get from it\n"},
	    {"'x' + [range(100000)] * 100000", "ERROR: a joined string holds more than the 16777216 characters"},
	    {"{1 -> [range(100000)] * 100000} + 'x'",
	     "ERROR: a joined string holds more than the 16777216 characters"},
	    {"'{s}{s}' where s = str(['ab'] * 3355443)", "ERROR: a string with substitutions holds more than the "
	                                                 "16777216 characters a string may get from it\n"},
	    {"str(['ab'] * 3355444)",
	     "ERROR: str() writes more than the 16777216 characters a string may get from it\n"},
	    {"str([range(100000)] * 100000)", "ERROR: str() writes more than the 16777216 characters"},
	    {"str({1 -> [range(100000)] * 100000})", "ERROR: str() writes more than the 16777216 characters"},
	    {"flatten([range(100000)] * 100000)",
	     "ERROR: flatten() gives more than the 16777216 elements a list may get from it\n"},
	    {"flatten([[[]] * 100000] * 100000)",
	     "ERROR: flatten() goes into more than the 16777216 lists one call may go into\n"},
	    // the literal was folded, so the node has no text of its own
	    {"'abc'[0]", "illegal usage of operator []: called on 'abc' value: '\n"},
	};
	for (const error_case& c : cases) {
		game_logic::function_symbol_table symbols;
		testing::internal::CaptureStderr();
		bool thrown = false;
		try {
			formula(zml::value(c.text), &symbols).execute();
		} catch (game_logic::formula_error&) {
			thrown = true;
		}
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(thrown) << c.text;
		EXPECT_NE(err.find(c.message), std::string::npos) << c.text << "\n" << err;
	}
}

TEST(formula_errors, a_bracket_error_names_the_line_and_puts_a_caret_under_it)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula(zml::value("1 +\n  2 +\n    3)", nullptr, 10)), game_logic::formula_error);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR WHILE PARSING FORMULA AT UNKNOWN:12 UNEXPECTED TOKEN: )\n3)\n ^\n"),
	          std::string::npos)
	    << err;
}

TEST(formula_errors, a_token_error_is_reported_by_the_tokenizer_alone)
{
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula(zml::value("1 + 'abc", nullptr, 3)), game_logic::formula_error);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unterminated string or comment\n");
}

TEST(formula_errors, a_syntax_error_names_the_formula)
{
	const std::string file = "data/objects/enemies/grasshopper.cfg";
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula(zml::value("a b", &file, 7)), game_logic::formula_error);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR WHILE PARSING AT data/objects/enemies/grasshopper.cfg:7::\na b\n"),
	          std::string::npos)
	    << err;
}

TEST(formula_errors, a_fold_that_divides_by_zero_is_a_type_error)
{
	EXPECT_EXIT(formula(zml::value("if(1, 1, 5 % 0)")), ::testing::ExitedWithCode(1), "divide by zero error");
}

void run_in_scope(const char* text)
{
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	std::map<variant, variant> m{{variant(1), variant(2)}};
	std::vector<variant> l{variant(1)};
	scope->add("s", variant("x")).add("m", variant(&m)).add("l", variant(&l));
	formula(zml::value(text)).execute(*scope);
}

TEST(formula_errors, kind_mismatches_in_builtins_are_type_errors)
{
	const char* const cases[] = {"integer(s)",     "size(s)",        "flatten(5)",     "head([])",
	                             "head(null())",   "keys([1])",      "query(5, 'a')",  "query(mapping(), 5)",
	                             "dir(5)",         "strstr(5, 'a')", "strstr('a', 5)", "list_str(1)",
	                             "deserialize(1)", "mapping(5, 1)",  "filter(m, 1)",   "map(l, 5, 1)",
	                             "rgb(s, 1, 1)"};
	for (const char* text : cases) {
		EXPECT_EXIT(run_in_scope(text), ::testing::ExitedWithCode(1), "ERROR: (type error|invalid index)")
		    << text;
	}
}

TEST(formula_object, optional_formulas_are_null_only_for_empty_text)
{
	EXPECT_FALSE(formula::create_optional_formula(zml::value("")));
	const game_logic::formula_ptr blanks = formula::create_optional_formula(zml::value("   "));
	ASSERT_TRUE(blanks);
	EXPECT_TRUE(blanks->execute().is_null());
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula::create_optional_formula(zml::value("(")), game_logic::formula_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR parsing optional formula: '('\n"),
	          std::string::npos);
}

TEST(formula_object, string_formulas_substitute_and_respect_literal_mode)
{
	EXPECT_EQ(formula::create_string_formula("a{1+1}b")->execute(), variant("a2b"));
	game_logic::set_string_literal_mode(true);
	const game_logic::formula_ptr raw = formula::create_string_formula("a{1+1}b");
	const variant tilde = formula(zml::value("~hi {x}~")).execute();
	game_logic::set_string_literal_mode(false);
	EXPECT_EQ(raw->execute(), variant("a{1+1}b"));
	EXPECT_EQ(tilde, variant("~hi {x}~"));
}

TEST(formula_object, records_the_last_executed_formula)
{
	testing::internal::CaptureStderr();
	{
		const formula nested(zml::value("1 + x"));
		nested.execute();
		game_logic::print_last_executed_formula();
	}
	game_logic::print_last_executed_formula();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "FORMULA: 1 + x\n");
}

// A formula error names the formula it was raised in, at its file and line,
// once: the formulas it leaves on its way out add nothing, and the next error
// is named again.
TEST(formula_object, a_formula_error_names_the_innermost_formula_it_leaves_once)
{
	const zml::node_ptr doc = zml::parse_zml_of_file(
	    "data/objects/thing.cfg", "[thing]\nouter=\"x + 1\"\nalone=\"size(range(20000000))\"\n"
	                              "inner=\"range(20000000)\"\n[/thing]\n");
	const formula inner(doc->attr("inner"));
	// Its x is the inner formula's value.
	struct running_inner : game_logic::formula_callable {
		const formula* inner = nullptr;
		variant get_value(const std::string&) const override { return inner->execute(*this); }
	};
	running_inner* c = new running_inner;
	c->inner = &inner;
	const variant holder(c);
	const std::string refused =
	    "ERROR: range() of 20000000 elements is more than the 16777216 a list may get from it\n";
	const struct {
		const char* key;
		std::string named;
	} cases[] = {
	    {"outer", "FORMULA: data/objects/thing.cfg 4: range(20000000)\n"},
	    {"alone", "FORMULA: data/objects/thing.cfg 3: size(range(20000000))\n"},
	    {"outer", "FORMULA: data/objects/thing.cfg 4: range(20000000)\n"},
	};
	for (const auto& c_ : cases) {
		const formula f(doc->attr(c_.key));
		testing::internal::CaptureStderr();
		EXPECT_THROW(f.execute(*c), game_logic::formula_error) << c_.key;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), refused + c_.named) << c_.key;
	}
}

TEST(formula_object, the_call_stack_is_balanced_after_an_error)
{
	const std::string before = get_call_stack();
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula(zml::value("[1, 'abc'[0]]")).execute(), game_logic::formula_error);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(get_call_stack(), before);
}

// A part evaluated for its formula has the formula's frame and its own on the
// call stack, above whatever was there, however deep that is (the first frames
// are kept apart from the deeper ones), and leaves the stack as it found it,
// also when the part fails.
TEST(formula_object, a_part_runs_with_the_formula_and_its_own_frame_at_any_depth)
{
	struct recording : game_logic::formula_callable {
		mutable std::string stack;
		bool fail = false;
		variant get_value(const std::string&) const override
		{
			stack = get_call_stack();
			if (fail) {
				throw game_logic::formula_error();
			}
			return variant(4);
		}
	};
	recording* c = new recording;
	const variant holder(c);
	const formula whole(zml::value("x + 1"));
	const formula of_part(zml::value("y"));
	const game_logic::formula_expression& part = *of_part.expression();
	static const char* const below = "below";
	for (const int depth : {0, 1, 253, 254, 255, 256, 257, 300}) {
		for (int i = 0; i < depth; ++i) {
			push_call_stack(below);
		}
		const std::string before = get_call_stack();
		push_call_stack("x + 1");
		push_call_stack("y");
		const std::string expected = get_call_stack();
		pop_call_stack();
		pop_call_stack();
		GTEST_ASSERT_EQ(get_call_stack(), before) << depth;

		c->fail = false;
		EXPECT_EQ(whole.execute_part(part, *c), variant(4)) << depth;
		EXPECT_EQ(c->stack, expected) << depth;
		EXPECT_EQ(get_call_stack(), before) << depth;
		c->fail = true;
		c->stack.clear();
		EXPECT_THROW(whole.execute_part(part, *c), game_logic::formula_error) << depth;
		EXPECT_EQ(c->stack, expected) << depth;
		EXPECT_EQ(get_call_stack(), before) << depth;
		for (int i = 0; i < depth; ++i) {
			pop_call_stack();
		}
	}
	EXPECT_EQ(get_call_stack(), "");
}

TEST(formula_object, functions_lists_builtins_then_the_table_own_names)
{
	game_logic::function_symbol_table symbols;
	const variant names = formula(zml::value("def zeta(x) x; def alpha(x) x; functions"), &symbols).execute();
	const size_t n = names.num_elements();
	GTEST_ASSERT_EQ(n, 57u);
	EXPECT_EQ(names[0], variant("abs"));
	EXPECT_EQ(names[54], variant("wave"));
	EXPECT_EQ(names[55], variant("alpha"));
	EXPECT_EQ(names[56], variant("zeta"));
}

TEST(formula_object, calling_a_value_that_is_no_function_is_reported)
{
	EXPECT_EXIT(formula(zml::value("v(1) where v = 5")).execute(), ::testing::ExitedWithCode(1),
	            "ERROR: v IS NOT A VALID FUNCTION");
}

} // namespace

namespace
{

// n terms of the text joined by op: "a + a + a" for ("a", " + ", 3).
std::string run_of(const std::string& term, const std::string& op, int n)
{
	std::string text = term;
	for (int i = 1; i < n; ++i) {
		text += op + term;
	}
	return text;
}

TEST(formula_errors, nesting_beyond_any_real_formula_fails_cleanly)
{
	const std::string deep_list = std::string(200000, '[') + std::string(200000, ']');
	// Brackets are nesting, and so is a short run's tree of operators.
	const std::string deep_sums = std::string(500, '(') + "1" + run_of("", "+1)", 501);
	for (const std::string& text : {deep_list, deep_sums}) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(formula(zml::value(text)), game_logic::formula_error);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(err.find("formula nested more than 1000 levels deep\n"), 0u) << err.substr(0, 200);
		EXPECT_LT(err.size(), 200u);
	}
	// what real formulas need still parses
	EXPECT_EQ(text_of(formula(zml::value(std::string(100, '[') + std::string(100, ']'))).execute()).size(),
	          200u);
	EXPECT_EQ(formula(zml::value(std::string(300, '(') + "1" + run_of("", "+1)", 301))).execute(),
	          variant(301));
}

TEST(formula_errors, a_flat_run_of_operators_is_read_and_evaluated_as_one_level)
{
	const struct {
		std::string text;
		variant expected;
	} cases[] = {
	    {run_of("1", "+", 200000), variant(200000)},
	    {run_of("a", " + ", 2000) + " where a = 1", variant(2000)},
	    {"100000" + run_of("", " - a", 1001) + " where a = 2", variant(98000)},
	    // left to right, as a tree of operators: "x" + 1 + 2 is "x12", 1 + 2 + "x" is "3x"
	    {run_of("1", " + ", 20) + " + 'x' + 7", variant("20x7")},
	    {"'x'" + run_of("", " + n", 21) + " where n = 1", variant("x" + std::string(20, '1'))},
	    {run_of("a", " * ", 20) + " where a = 2", variant(1048576)},
	    {run_of("a", " = ", 20) + " where a = 1", variant(1)},
	    // "and" and "or" give the operand that settled them
	    {run_of("a", " and ", 30) + " and 0 and 7 where a = 3", variant(0)},
	    {run_of("a", " or ", 30) + " or 9 where a = 0", variant(9)},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		const variant value = formula(zml::value(c.text)).execute();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text.substr(0, 80);
		EXPECT_EQ(value, c.expected) << c.text.substr(0, 80);
	}
}

TEST(formula_errors, a_refused_formula_is_quoted_by_its_start)
{
	const std::string file = "data/objects/enemies/bee.cfg";
	const struct {
		std::string text, err;
	} cases[] = {
	    {run_of("1", "+", 200000) + "+",
	     "empty expression\nERROR WHILE PARSING AT data/objects/enemies/bee.cfg:4::\n" + run_of("1", "+", 20) +
	         "+...\n"},
	    {run_of("a", " + ", 100) + " + b c",
	     "could not parse expression: 'b c'\nERROR WHILE PARSING AT data/objects/enemies/bee.cfg:4::\n" +
	         run_of("a", " + ", 10) + " + ...\n"},
	    // the line of a bracket error around the bracket
	    {"f(" + run_of("a", ",", 100000) + "]", ""},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(formula(zml::value(c.text, &file, 4)), game_logic::formula_error);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_LT(err.size(), 600u) << err.substr(0, 600);
		if (!c.err.empty()) {
			EXPECT_EQ(err, c.err);
		}
	}
}

} // namespace

namespace
{

// A scope that tells when it is destroyed.
class tracked_scope : public game_logic::map_formula_callable
{
  public:
	explicit tracked_scope(bool* destroyed) : destroyed_(destroyed) {}
	~tracked_scope() override { *destroyed_ = true; }

  private:
	bool* destroyed_;
};

// Function values returned out of the evaluation that made them, then called
// after every other holder of the caller's scope has let go of it.
TEST(formula_closures, function_values_keep_the_scopes_they_close_over_alive)
{
	const struct {
		const char* text;
		int arg;
		int expected;
	} cases[] = {
	    // closes over the scope of a where, which reads y from the caller
	    {"(def(b) b + k + y) where k = 10", 1, 111},
	    // closes over the call scope of a function value, which reads y from its closure
	    {"mk(1) where mk = def(a) def(b) a + b + y", 10, 111},
	    // closes over the caller itself
	    {"f where f = def(b) b + y", 11, 111},
	    // closes over the element scope of a built-in, which reads y from the caller
	    {"map([5], def(b) b + self + y)[0]", 6, 111},
	    {"filter(map([5], def(b) b + self + y), 1)[0]", 6, 111},
	};
	for (const auto& c : cases) {
		bool destroyed = false;
		variant fn;
		{
			tracked_scope* scope = new tracked_scope(&destroyed);
			const variant holder(scope);
			scope->add("y", variant(100));
			fn = formula(zml::value(c.text)).execute(*scope);
		}
		ASSERT_TRUE(fn.is_function()) << c.text;
		ASSERT_FALSE(destroyed) << c.text;
		EXPECT_EQ(fn(std::vector<variant>{variant(c.arg)}), variant(c.expected)) << c.text;
		fn = variant();
		EXPECT_TRUE(destroyed) << c.text << ": the scope must go with the last function value";
	}
}

// Where bodies that only read values use a scope on the stack; the others a
// counted one. Both read their bindings once and fall back to the caller.
TEST(formula_closures, where_scopes_on_the_stack_and_counted_give_the_same_values)
{
	const struct {
		const char* text;
		const char* expected;
	} cases[] = {
	    {"x where x = 5", "5"},
	    {"x + x * y where x = 2", "202"},
	    {"[a, b][1] - a where a = 1, b = y + 1", "100"},
	    {"(p where p = 3) + (q where q = 4)", "7"},
	    {"'{x}{y}' where x = 7", "7100"},
	    {"f(x) where f = def(b) b + y, x = 2", "102"},
	    {"size(map([x, x], def(e) e + y)) where x = 1", "2"},
	};
	for (const auto& c : cases) {
		bool destroyed = false;
		{
			tracked_scope* scope = new tracked_scope(&destroyed);
			const variant holder(scope);
			scope->add("y", variant(100));
			const formula f(zml::value(c.text));
			for (int n = 0; n != 3; ++n) {
				EXPECT_EQ(f.execute(*scope).string_cast(), c.expected) << c.text;
			}
		}
		EXPECT_TRUE(destroyed) << c.text << ": nothing may keep the caller's scope";
	}
}

TEST(formula_recursion, unbounded_recursion_fails_cleanly_and_leaves_the_thread_usable)
{
	// Names from the scope keep the calls from being folded at parse time;
	// the last failing case is folded, so it fails while it is parsed.
	const struct {
		const char* text;
		const char* expected; // null: fails
	} cases[] = {
	    {"def f(n) if(n <= 0, 0, 1 + f(n - 1)); f(small)", "500"},
	    {"g(small) where g = def(n) if(n <= 0, 0, 1 + recurse(n - 1))", "500"},
	    {"def f(n) if(n <= 0, 0, 1 + f(n - 1)); f(big)", nullptr},
	    {"g(big) where g = def(n) if(n <= 0, 0, 1 + recurse(n - 1))", nullptr},
	    {"def f(n) f(n + 1); f(small)", nullptr},
	    {"def f(n) if(n <= 0, 0, 1 + f(n - 1)); f(100000)", nullptr},
	    // after the failures, as deep as before
	    {"def f(n) if(n <= 0, 0, 1 + f(n - 1)); f(small + 490)", "990"},
	};
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	scope->add("small", variant(500)).add("big", variant(100000));
	const std::string stack_before = get_call_stack();
	for (const auto& c : cases) {
		game_logic::function_symbol_table symbols;
		if (c.expected != nullptr) {
			EXPECT_EQ(text_of(formula(zml::value(c.text), &symbols).execute(*scope)), c.expected) << c.text;
			continue;
		}
		testing::internal::CaptureStderr();
		EXPECT_THROW(formula(zml::value(c.text), &symbols).execute(*scope), game_logic::formula_error) << c.text;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("formula executions nested more than 1000 levels deep"), std::string::npos)
		    << c.text << "\n"
		    << err.substr(0, 500);
		EXPECT_EQ(get_call_stack(), stack_before) << c.text;
	}
}

// A script function that keeps the variables it ran against, as a command
// object that holds its caller does.
std::vector<game_logic::const_formula_callable_ptr> kept_callables;

class keep_function : public game_logic::function_expression
{
  public:
	explicit keep_function(const args_list& args) : function_expression("keep", args, 0, 0) {}
	variant execute(const game_logic::formula_callable& variables) const override
	{
		kept_callables.push_back(&variables);
		return variant(0);
	}
};

// A script function whose every call must run, as one that creates an object.
int fresh_calls = 0;

class fresh_function : public game_logic::function_expression
{
  public:
	explicit fresh_function(const args_list& args) : function_expression("fresh", args, 1, 1) {}
	variant execute(const game_logic::formula_callable& variables) const override
	{
		game_logic::check_non_static();
		++fresh_calls;
		return args()[0]->evaluate(variables);
	}
};

class keeping_symbols : public game_logic::function_symbol_table
{
  public:
	game_logic::expression_ptr create_function(const std::string& fn,
	                                           const std::vector<game_logic::expression_ptr>& args,
	                                           const game_logic::formula_callable_definition* def) const override
	{
		if (fn == "keep") {
			return game_logic::expression_ptr(new keep_function(args));
		}
		if (fn == "fresh") {
			return game_logic::expression_ptr(new fresh_function(args));
		}
		return function_symbol_table::create_function(fn, args, def);
	}
};

TEST(formula_folding, a_fold_refused_because_its_variables_were_kept_ends_like_any_other)
{
	keeping_symbols symbols;
	const formula kept(zml::value("keep()"), &symbols);
	ASSERT_EQ(kept_callables.size(), 1u);
	// the fold was refused: the call stays and runs again
	EXPECT_STRNE(kept.expression()->name(), "_var");
	EXPECT_EQ(kept.execute(), variant(0));
	EXPECT_EQ(kept_callables.size(), 2u);
	// the fold that kept its variables is over: later folds happen as usual
	EXPECT_STREQ(formula(zml::value("1 + 2")).expression()->name(), "_var");
	kept_callables.clear();
}

TEST(formula_folding, a_function_that_checks_for_folding_is_never_replaced_by_its_value)
{
	keeping_symbols symbols;
	fresh_calls = 0;
	const formula f(zml::value("fresh(2) + 1"), &symbols);
	// the fold was refused before the call counted; the fast path still applies
	EXPECT_EQ(fresh_calls, 0);
	EXPECT_STREQ(f.expression()->name(), "_add");
	EXPECT_EQ(f.execute(), variant(3));
	EXPECT_EQ(f.execute(), variant(3));
	EXPECT_EQ(fresh_calls, 2);
	// a neighbour without the check folds as usual
	EXPECT_STREQ(formula(zml::value("[fresh(1), abs(-1)][1]"), &symbols).expression()->name(), "_sqbr");
	EXPECT_STREQ(formula(zml::value("[abs(-1)][0]"), &symbols).expression()->name(), "_var");
}

} // namespace

namespace
{

// The most memory the process held at once while the work ran, above what it held before: the kernel's
// high-water mark is reset to what is resident now, then read when the work is done.
long peak_kilobytes_of(const std::function<void()>& work)
{
	auto status_kb = [](const char* key) {
		std::ifstream status("/proc/self/status");
		std::string line;
		while (std::getline(status, line)) {
			if (line.compare(0, std::strlen(key), key) == 0) {
				return std::atol(line.c_str() + std::strlen(key));
			}
		}
		ADD_FAILURE() << "no " << key << " in /proc/self/status";
		return 0L;
	};
	std::ofstream("/proc/self/clear_refs") << "5";
	const long before = status_kb("VmRSS:");
	work();
	return status_kb("VmHWM:") - before;
}

TEST(formula_errors, a_long_chain_of_one_operator_is_refused_in_memory_of_its_text)
{
	// A hundred thousand operators, each read as one more level, are refused at the nesting bound (or,
	// minus signs, as a run whose first operand is empty); the parser gets there holding what the text
	// holds, not each level's own list of the operators after it.
	const struct {
		const char *head, *link, *tail;
	} chains[] = {
	    {"", "not ", "1"}, {"", "-", "1"}, {"", "not not -", "1"}, {"a", " where a = 1", ""}, {"a", ".self", ""},
	};
	for (const auto& chain : chains) {
		std::string text = chain.head;
		for (int n = 0; n != 100000; ++n) {
			text += chain.link;
		}
		text += chain.tail;
		std::string err;
		const long kb = peak_kilobytes_of([&] {
			testing::internal::CaptureStderr();
			EXPECT_THROW(formula(zml::value(text)), game_logic::formula_error) << chain.link;
			err = testing::internal::GetCapturedStderr();
		});
		EXPECT_TRUE(err.find("formula nested more than 1000 levels deep\n") == 0 ||
		            err.find("empty expression\n") == 0)
		    << chain.link << err.substr(0, 200);
		EXPECT_LT(err.size(), 200u) << chain.link;
		EXPECT_LT(kb, 96 * 1024) << chain.link;
	}
	// what a person writes still means what it says
	EXPECT_EQ(formula(zml::value("not (not (not 0))")).execute(), variant(1));
	EXPECT_EQ(formula(zml::value("a where a = b where b = 2")).execute(), variant(2));
	EXPECT_EQ(formula(zml::value("[1, 2, 3][1] + 1 - 1 + 1")).execute(), variant(3));
}

} // namespace
