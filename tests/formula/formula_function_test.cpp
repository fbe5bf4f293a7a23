// User-defined functions, symbol tables and their chaining, and the scopes of formula_callable_utils.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_callable_utils.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"
#include "tests/core/support/variant_text.hpp"

using game_logic::formula;
using game_logic::function_symbol_table;
using game_logic::map_formula_callable;

namespace
{

using test_support::text_of;

// Parses the text against the given table, runs it with no callable and returns the result as
// text_of writes it, with strings in quotes. Functions the text defines stay in the table, so a
// second call with the same table can use them.
std::string eval_with(function_symbol_table& symbols, const std::string& text)
{
	return text_of(formula(zml::value(text), &symbols).execute());
}

struct def_case {
	const char* text;
	const char* expected;
};

// Each text defines its functions and then calls them in one formula. In the first, g is a
// function value, so g(5) + 1 is 5*5 + 1 = 26. In the recurse case the function value has no name
// of its own to call, and f(4) adds 4 + 3 + 2 + 1 + 0 = 10. A second def of f replaces the first,
// and a def of abs wins over the built-in.
TEST(user_functions, evaluate_over_a_table_of_definitions)
{
	const def_case cases[] = {
	    {"def f(g) g(5) + 1; f(def(n) n*n)", "26"},
	    {"def fact(n) if(n <= 1, 1, n * fact(n - 1)); fact(5)", "120"},
	    {"def fib(n) if(n < 2, n, fib(n - 1) + fib(n - 2)); fib(15)", "610"},
	    {"def f(x) x*2; def g(x) f(x)+1; g(3)", "7"},
	    {"f(4) where f = def(n) if(n = 0, 0, n + recurse(n - 1))", "10"},
	    {"def f(x) x; def f(x) x + 100; f(1)", "101"},
	    {"def abs(x) 'shadowed'; abs(-5)", "'shadowed'"},
	    {"def pair(a, b) [b, a]; pair(1, 2)", "[2,1]"},
	    {"def twice(f, x) f(f(x)); twice(def(n) n * 3, 2)", "18"},
	    // the same call site reached from many activations at once
	    {"def depth(n) if(n = 0, [], [n] + depth(n - 1)); depth(4)", "[4,3,2,1]"},
	};
	for (const def_case& c : cases) {
		// A new table for each case: several cases define f differently, and a definition of abs
		// left behind would hide the built-in from later cases.
		function_symbol_table symbols;
		EXPECT_EQ(eval_with(symbols, c.text), c.expected) << c.text;
	}
}

TEST(user_functions, stay_registered_and_listed_in_name_order)
{
	function_symbol_table symbols;
	// The formula is a temporary that is gone at the end of the statement. That b(3) still works
	// below shows that the definition lives on in the table.
	formula(zml::value("def b(x) x"), &symbols);
	formula(zml::value("def a(x) x"), &symbols);
	formula(zml::value("def ab(x) x"), &symbols);
	EXPECT_EQ(symbols.function_names(), (std::vector<std::string>{"a", "ab", "b"}));
	EXPECT_EQ(eval_with(symbols, "b(3)"), "3");

	function_symbol_table outer;
	formula(zml::value("def only_outer(x) x"), &outer);
	// The backup is asked for functions the table lacks, but its names are not listed as the
	// table's own, so function_names() gives the same three as before.
	symbols.set_backup(&outer);
	EXPECT_EQ(eval_with(symbols, "only_outer(9)"), "9");
	EXPECT_EQ(symbols.function_names(), (std::vector<std::string>{"a", "ab", "b"}));
}

TEST(user_functions, an_empty_table_answers_nothing)
{
	function_symbol_table symbols;
	// A name that is not known gives an empty pointer, not an exception.
	EXPECT_FALSE(symbols.create_function("anything", {}, nullptr));
	EXPECT_TRUE(symbols.function_names().empty());
}

TEST(user_functions, a_wrong_argument_count_fails_the_parse)
{
	function_symbol_table symbols;
	formula(zml::value("def f(a, b) a + b"), &symbols);
	testing::internal::CaptureStderr();
	// Nothing is executed here: the constructor alone throws. The [2,2] in the message is the
	// least and greatest argument count, both 2 because f takes exactly a and b.
	EXPECT_THROW(formula(zml::value("f(1, 2, 3)"), &symbols), game_logic::formula_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(
	              "ERROR: incorrect number of arguments to function 'f': expected [2,2], found 3\n"),
	          std::string::npos);
}

TEST(user_functions, a_star_argument_lends_its_members_to_the_body)
{
	function_symbol_table symbols;
	map_formula_callable* obj = new map_formula_callable;
	// The variant holds a reference to the counted object, which keeps it alive for the whole
	// test.
	const variant holder(obj);
	obj->add("hp", variant(30)).add("max_hp", variant(50));
	map_formula_callable* caller = new map_formula_callable;
	const variant caller_holder(caller);
	caller->add("me", holder);
	// The body names max_hp and hp without going through o, and gets them from the object passed
	// as me: 50 - 30 = 20.
	EXPECT_EQ(
	    text_of(formula(zml::value("def missing(o*) max_hp - hp; missing(me)"), &symbols).execute(*caller)),
	    "20");
}

TEST(user_functions, a_star_argument_must_be_an_object)
{
	// This mismatch ends the process with code 1 and throws nothing, so it has to run in the child
	// process of a death test. The table is built inside the block as well, so all the work
	// happens there.
	EXPECT_EXIT(
	    {
		    function_symbol_table symbols;
		    formula(zml::value("def f(o*) o; f(5)"), &symbols).execute();
	    },
	    ::testing::ExitedWithCode(1), "expected object but found int");
}

TEST(user_functions, a_body_reading_an_unknown_name_fails_the_formula_not_the_program)
{
	function_symbol_table symbols;
	testing::internal::CaptureStderr();
	// The body sees its arguments and not y, so the lookup ends at the slot callable named in the
	// message.
	EXPECT_THROW(formula(zml::value("def f(x) y; f(1)"), &symbols).execute(), game_logic::formula_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("GET VALUE y FROM SLOT CALLABLE"),
	          std::string::npos);
}

TEST(user_functions, a_false_precondition_is_reported_and_the_body_still_runs)
{
	function_symbol_table symbols;
	// Body and precondition are compiled with no definition, so both read x by name; the {"x"}
	// below gives that name to the argument.
	game_logic::formula_ptr body(new formula(zml::value("x * 2")));
	game_logic::formula_ptr precondition(new formula(zml::value("x > 10")));
	symbols.add_formula_function("double_big", body, precondition, {"x"});
	// The capture covers both parsing and execution, because a call with constant arguments may
	// already run while it is parsed. Comparing the whole text also shows that the report is
	// written once.
	testing::internal::CaptureStderr();
	const variant result = formula(zml::value("double_big(3)"), &symbols).execute();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, variant(6));
	EXPECT_EQ(err, "FAILED function precondition for function 'x * 2' with arguments:   arg 1: 3\n");

	testing::internal::CaptureStderr();
	EXPECT_EQ(formula(zml::value("double_big(30)"), &symbols).execute(), variant(60));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(user_functions, a_result_holding_the_call_scope_keeps_it_apart_from_the_next_call)
{
	// g returns a function value closing over g's argument scope; the next
	// call of the same site must not overwrite that scope.
	function_symbol_table symbols;
	// Each function value returns its own k, so a(5) and b(6) give 5 and 6 although both came from
	// the same definition of g.
	EXPECT_EQ(eval_with(symbols, "def g(n) def(k) k; [a(5), b(6)] where a = g(1), b = g(2)"), "[5,6]");
	// The call's scope is cleared when the call ends: reading an argument
	// through such a value afterwards fails the formula, never the program.
	testing::internal::CaptureStderr();
	EXPECT_THROW(eval_with(symbols, "def h(n) def(k) k + n; a(5) where a = h(1)"), game_logic::formula_error);
	// The text is dropped, but the capture must still be ended: gtest allows one stderr capture at
	// a time.
	testing::internal::GetCapturedStderr();
}

TEST(formula_callable_with_backup, asks_the_backup_for_what_main_answers_with_null)
{
	map_formula_callable* main = new map_formula_callable;
	const variant main_holder(main);
	map_formula_callable* backup = new map_formula_callable;
	const variant backup_holder(backup);
	// The null n in main counts as no answer, so the chain gives the backup's 20, while a stays 1
	// because main has a value for it.
	main->add("a", variant(1)).add("n", variant());
	backup->add("a", variant(10)).add("n", variant(20)).add("b", variant(30));
	const game_logic::formula_callable_ptr chain(
	    new game_logic::formula_callable_with_backup(*main, *backup));
	EXPECT_EQ(chain->query_value("a"), variant(1));
	EXPECT_EQ(chain->query_value("n"), variant(20));
	EXPECT_EQ(chain->query_value("b"), variant(30));
	EXPECT_TRUE(chain->query_value("zz").is_null());
	std::vector<game_logic::formula_input> inputs;
	chain->get_inputs(&inputs);
	std::vector<std::string> names;
	for (const auto& i : inputs) {
		names.push_back(i.name);
	}
	// Inputs are main's followed by the backup's, each in name order. Names found in both are
	// listed twice, not merged.
	EXPECT_EQ(names, (std::vector<std::string>{"a", "n", "a", "b", "n"}));
}

TEST(formula_variant_callable_with_backup, puts_the_value_members_first)
{
	map_formula_callable* backup = new map_formula_callable;
	const variant backup_holder(backup);
	backup->add("self", variant(99)).add("x", variant(1));
	// An int answers self with itself, so 5 hides the backup's 99; it has no x, so that comes from
	// the backup. A null value does not answer even self, which is why over_null gives 99.
	const game_logic::formula_callable_ptr over_int(
	    new game_logic::formula_variant_callable_with_backup(variant(5), *backup));
	EXPECT_EQ(over_int->query_value("self"), variant(5));
	EXPECT_EQ(over_int->query_value("x"), variant(1));
	const game_logic::formula_callable_ptr over_null(
	    new game_logic::formula_variant_callable_with_backup(variant(), *backup));
	EXPECT_EQ(over_null->query_value("self"), variant(99));

	map_formula_callable* obj = new map_formula_callable;
	const variant obj_holder(obj);
	obj->add("x", variant(7));
	const game_logic::formula_callable_ptr over_obj(
	    new game_logic::formula_variant_callable_with_backup(obj_holder, *backup));
	EXPECT_EQ(over_obj->query_value("x"), variant(7));
}

TEST(slot_formula_callable, answers_by_name_and_by_slot_first_name_winning)
{
	boost::intrusive_ptr<game_logic::slot_formula_callable> slots(new game_logic::slot_formula_callable);
	// Values take slots in the order they are added, so x names both slot 0 and slot 2. By name
	// the first wins and gives 1; the 3 can be reached by its slot.
	const std::vector<std::string> names{"x", "y", "x"};
	slots->set_names(&names);
	slots->add(variant(1));
	slots->add(variant(2));
	slots->add(variant(3));
	EXPECT_EQ(slots->query_value("y"), variant(2));
	EXPECT_EQ(slots->query_value("x"), variant(1));
	EXPECT_EQ(slots->get_value_by_slot(0), variant(1));
	// self is answered although it is not among the names.
	EXPECT_TRUE(slots->query_value("self").is_callable());
	// Slot 3 is the first past the three values. An index out of range at either end stops the
	// process, so these run as death tests.
	EXPECT_DEATH(slots->get_value_by_slot(3), "ASSERT INDEX INTO VECTOR FAILED");
	EXPECT_DEATH(slots->get_value_by_slot(-1), "ASSERT INDEX INTO VECTOR FAILED");
}

} // namespace

namespace
{

TEST(user_functions, a_function_value_outliving_the_function_it_calls_fails_cleanly)
{
	// Declared outside the block so that it outlives the table, which is destroyed at the closing
	// brace.
	variant fn;
	{
		function_symbol_table symbols;
		// f(1) does not recurse: it returns the inner function, whose body calls f only when it is
		// called itself.
		fn = formula(zml::value("def f(n) def(k) f(k); f(1)"), &symbols).execute();
	}
	// Stops the test here if there is no function to call below.
	ASSERT_TRUE(fn.is_function());
	testing::internal::CaptureStderr();
	// Calling with k = 2 reaches f(2), whose definition went with the table. The function value
	// does not keep f alive, and the call ends in a formula_error the caller can catch.
	EXPECT_THROW(fn(std::vector<variant>{variant(2)}), game_logic::formula_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find(
	              "ERROR: call of function 'f' after its definition is gone"),
	          std::string::npos);
}

} // namespace
