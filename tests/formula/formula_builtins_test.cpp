// The built-in functions: results over a table of formulas, argument counts, kind errors and the
// extreme-argument mends.
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"
#include "tests/core/support/variant_text.hpp"

using game_logic::formula;

namespace
{

using test_support::text_of;

// Parses and runs the text with no scope and no symbol table, then gives the result back as
// formula text. Strings therefore come back in quotes and decimals with three digits, and the
// tables below must spell their expected values the same way: 'b' with its quotes, 2.000 and not
// 2.
std::string eval(const std::string& text)
{
	return text_of(formula(zml::value(text)).execute());
}

// One row of the result tables. Both members point at string literals, so rows can be copied into
// the test parameters freely.
struct formula_case {
	const char* text;
	const char* expected; // the result's formula text
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// formula_case. Without it a failing row would be reported as the raw bytes of two pointers
// instead of its formula.
void PrintTo(const formula_case& c, std::ostream* os)
{
	*os << c.text;
}

class builtin_results : public ::testing::TestWithParam<formula_case>
{
};

// The body runs once for each row of every table instantiated on builtin_results below. A new case
// needs only a new row.
TEST_P(builtin_results, give_the_expected_value)
{
	EXPECT_EQ(eval(GetParam().text), GetParam().expected);
}

// After its first argument switch takes pairs of key and result, and the first equal key wins. An
// argument left over without a partner is the default: with 4 against the keys 1 and 3, 'default'
// is the answer, and null() when there is no such argument.
const formula_case control_cases[] = {
    {"if(1, 7, 2)", "7"},
    {"if(0, 7, 2)", "2"},
    {"if(0, 7)", "null()"},
    {"if(1, 7)", "7"},
    // the branch not taken is never evaluated, so its type error never happens
    {"if(1, 5, s - 1) where s = 'a'", "5"},
    {"if(0, s - 1, 6) where s = 'a'", "6"},
    {"switch(3, 1, 'a', 3, 'b')", "'b'"},
    {"switch(4, 1, 'a', 3, 'b')", "null()"},
    {"switch(4, 1, 'a', 3, 'b', 'default')", "'default'"},
    {"switch(3, 3, 'first', 3, s - 1) where s = 'a'", "'first'"},
    {"switch(3.0, 3, 'int matches decimal')", "'int matches decimal'"},
    {"switch(0.0, null(), 'null matches zero')", "'null matches zero'"},
    {"switch('x', 1, 'no', 'x', 'yes')", "'yes'"},
    {"query(mapping('a', 5), 'a')", "5"},
    {"dir(mapping())", "[]"},
    {"dir(mapping('b', 1, 'a', 2))", "['a','b']"},
};
INSTANTIATE_TEST_SUITE_P(control, builtin_results, ::testing::ValuesIn(control_cases));

// Decimals are cut to thousandths, not rounded: 100 times the sine of 45 degrees is 70.7106...,
// shown as 70.710. Functions on whole numbers drop the fraction first, so sign(-0.5) looks at 0
// and answers 1. A result that is no number, as of sqrt(-1), shows as the least 32-bit int in
// thousandths, -2147483.648. The result of mod takes the sign of its divisor: -25 leaves -5, plus
// 20 is 15, while 5 with -20 gives -15.
const formula_case math_cases[] = {
    {"sin(90)", "0.999"},
    {"cos(0)", "1.000"},
    {"cos(60)", "0.499"},
    {"cos(180)", "-0.999"},
    {"sin(30)", "0.500"},
    {"sin(-30)", "-0.500"},
    {"tan(45)", "1.000"},
    {"tan(90)", "-2147483.648"},
    {"asin(1)", "90.000"},
    {"acos(-1)", "180.000"},
    {"acos(0.5)", "60.000"},
    {"asin(2)", "-2147483.648"},
    {"sqrt(2)", "1.414"},
    {"sqrt(4)", "2.000"},
    {"sqrt(-1)", "-2147483.648"},
    {"sqrt(null())", "0.000"},
    {"atan2(1, 0)", "0.000"},
    {"atan2(0, 1)", "90.000"},
    {"abs(-5)", "5"},
    {"abs(5)", "5"},
    {"abs(-2.7)", "2"},
    {"sign(0)", "1"},
    {"sign(-5)", "-1"},
    {"sign(-0.5)", "1"},
    {"mod(-5, 20)", "15"},
    {"mod(-25, 20)", "15"},
    {"mod(15, 20)", "15"},
    {"mod(35, 20)", "15"},
    {"mod(5, -20)", "-15"},
    {"mod(-5.5, 20)", "15"},
    {"max(4, 5, [2, 18, 7])", "18"},
    {"max(1, 1.4)", "1.400"},
    {"max(1, 1.0)", "1"},
    {"min(3, 5)", "3"},
    {"max('a', 3)", "3"},
    {"max([])", "null()"},
    {"min(null())", "null()"},
    {"min(2, [1.5, 3])", "1.500"},
    {"wave(0)", "0"},
    {"wave(500)", "0"},
    {"wave(1000)", "0"},
    {"wave(250)", "1000"},
    {"wave(750)", "-1000"},
    {"wave(100)", "587"},
    {"wave(-250)", "-1000"},
    {"wave(-1250)", "-1000"},
    {"angle(0, 0, 10, 10)", "45.000"},
    {"angle(0, 0, 0, 10)", "-270.000"},
    {"angle(0, 0, 0, 0)", "-90.000"},
    {"angle(0, 0, 10, 0)", "0.000"},
    {"angle(0, 0, -10, 0)", "-180.000"},
    {"orbit(0, 0, 90, 10)", "[0.000,10.000]"},
    {"orbit(0, 0, 45, 100)", "[70.710,70.710]"},
    {"orbit(3, 4, 45, null())", "[3.000,4.000]"},
    {"decimal(5)", "5.000"},
    {"integer(-2.7)", "-2"},
    {"integer(2.9)", "2"},
    // the single-precision steps show in the last digit: the same steps kept
    // in double precision give -228.575, -62.622, 152.622, 18.359, 9.250, 136.587
    {"angle(375, -1414, -1628, 856)", "-228.576"},
    {"asin(-0.888)", "-62.623"},
    {"acos(-0.888)", "152.623"},
    {"orbit(15.736, 19.198, 11.025, -4.382)", "[11.434,18.360]"},
    {"sqrt(85.581)", "9.251"},
    {"atan2(-8.063, 7.628)", "136.588"},
    // results beyond 32 bits saturate at either end
    {"tan(-90)", "2147483.647"},
    {"tan(270)", "-2147483.648"},
};
INSTANTIATE_TEST_SUITE_P(math, builtin_results, ::testing::ValuesIn(math_cases));

// Rows for choose without a key use lists of at most one element, where the answer is certain. In
// transform, v is the element and i its index, so [10, 20] gives 10 + 0 and 20 + 1. sum starts
// from 0 unless given a start, which is why joining strings without one yields '0ab'.
const formula_case list_cases[] = {
    {"choose([1, 5, 3], self)", "5"},
    {"choose([])", "null()"},
    {"choose(null())", "null()"},
    {"choose([7])", "7"},
    {"choose([2, 9, 9], self)", "9"},
    {"choose([[1, 'a'], [3, 'b'], [2, 'c']], self[0])[1]", "'b'"},
    {"sort([3, 1, 2])", "[1,2,3]"},
    {"sort([3, 1, 2], a > b)", "[3,2,1]"},
    {"sort(['b', 'a'])", "['a','b']"},
    {"sort([])", "[]"},
    {"sort([5, 3, 9, 1, 7, 2, 8], a < b)", "[1,2,3,5,7,8,9]"},
    {"filter([1, 2, 3, 4], self > 2)", "[3,4]"},
    {"filter([1, 2, 3], 'n', n != 2)", "[1,3]"},
    {"filter(null(), self)", "[]"},
    {"filter({}, self)", "[]"},
    {"find([1, 2, 3], self > 1)", "2"},
    {"find([1, 2], self > 5)", "null()"},
    {"find([1, 2, 3], 'x', x = 3)", "3"},
    {"find({}, self)", "null()"},
    {"transform([10, 20], v + i)", "[10,21]"},
    {"transform([4], self.v)", "[4]"},
    {"map([1, 2, 3], self * 2)", "[2,4,6]"},
    {"map([1, 2, 3], 'n', n * index)", "[0,2,6]"},
    {"map(range(6), 'n', elements[n]) = elements where elements = [5, 6, 7, 8, 9, 10]", "1"},
    {"map({}, self)", "[]"},
    {"query(mapping('a', 1, 'b', 2), 'b')", "2"},
    {"query(mapping('a', 1, 'a', 3), 'a')", "3"},
    {"dir(mapping('a', 1, 'b'))", "['a']"},
    {"dir(mapping('a'))", "[]"},
    {"sum([1, 2, 3])", "6"},
    {"sum([])", "0"},
    {"sum([1, 2], 10)", "13"},
    {"sum([1.5, 2])", "3.500"},
    {"sum([[1], [2]], [])", "[1,2]"},
    {"sum({})", "0"},
    // joined in one go, as one at a time: the start's text first, other kinds as their formula text
    {"sum(['a', 'b'])", "'0ab'"},
    {"sum(['a', 'b'], '')", "'ab'"},
    {"sum(['a', 1, 2.5, [3], null()], '>')", "'>a12.500[3]null()'"},
    {"sum([[1], [2, 3], [], [4]], [0])", "[0,1,2,3,4]"},
    {"sum([[1], null(), [2]], [])", "[1,2]"},
    {"sum([[1], 'a', [2]], [])", "'[1]a[2]'"},
    {"sum(['a', 'b', 1, 2], 5)", "'5ab12'"},
    {"sum([{'a' -> 1}, {'b' -> 2}], {})", "{'a'->1,'b'->2}"},
};
INSTANTIATE_TEST_SUITE_P(lists, builtin_results, ::testing::ValuesIn(list_cases));

// The slice rows agree with bounds wrapped modulo the size plus one: in a list of 3, the end 5
// becomes 5 mod 4 = 1 and leaves [1]. A start past the end gives null(), equal bounds an empty
// list. range leaves out its second bound in both directions, so range(5, 2) stops at 3. The order
// shuffle gives is not fixed, so a longer list is sorted again before it is compared.
const formula_case shape_cases[] = {
    {"flatten([1, [2, 3]])", "[1,2,3]"},
    {"flatten([1, 2, 3, [[4, 5], 6]])", "[1,2,3,4,5,6]"},
    {"flatten([[1, 2, 3, 4], 5, 6])", "[1,2,3,4,5,6]"},
    {"flatten([[[0, 2, 4], 6, 8], 10, [12, 14]])", "[0,2,4,6,8,10,12,14]"},
    {"flatten([])", "[]"},
    {"flatten(null())", "[]"},
    {"flatten([{'a' -> 1}, 'x'])", "[{'a'->1},'x']"},
    {"shuffle([])", "[]"},
    {"shuffle([4])", "[4]"},
    {"sort(shuffle([5, 1, 4, 2, 3]))", "[1,2,3,4,5]"},
    {"keys({'b' -> 1, 'a' -> 2})", "['a','b']"},
    {"values({'b' -> 1, 'a' -> 2})", "[2,1]"},
    {"slice([1, 2, 3], 0, 2)", "[1,2]"},
    {"slice([1, 2, 3], 1, 1)", "[]"},
    {"slice([1, 2, 3], 2, 1)", "null()"},
    {"slice([1, 2, 3], 0, 5)", "[1]"},
    {"slice([1, 2, 3], -1, 3)", "[]"},
    {"slice([], 0, 1)", "null()"},
    {"slice(null(), 0, 1)", "null()"},
    {"split('a, b,,c')", "['a','b','c']"},
    {"split('')", "[]"},
    {"split('a;b c', '; ')", "['a','b','c']"},
    {"split('a;;b;', ';')", "['a','b']"},
    {"split(';a', ';')", "['','a']"},
    {"split('', ';')", "[]"},
    {"size([1, 2, 3])", "3"},
    {"size(null())", "0"},
    {"size({'a' -> 1, 'b' -> 2})", "2"},
    {"size(mapping())", "1"},
    {"head([4, 5])", "4"},
    // an object counts as a list holding only itself
    {"query(head(mapping('a', 7)), 'a')", "7"},
    {"query(flatten(mapping('a', 7))[0], 'a')", "7"},
    {"size(flatten(mapping('a', 7)))", "1"},
    {"size(slice(mapping(), 0, 1))", "1"},
    {"range(3)", "[0,1,2]"},
    {"range(2, 5)", "[2,3,4]"},
    {"range(5, 2)", "[5,4,3]"},
    {"range(3, 3)", "[]"},
    {"range(0)", "[]"},
    {"range(-2)", "[0,-1]"},
    {"range(2.9)", "[0,1]"},
};
INSTANTIATE_TEST_SUITE_P(shapes, builtin_results, ::testing::ValuesIn(shape_cases));

// strstr answers yes or no, not a position: 'bc' stands at index 1 of 'abcd', but the empty string
// also gives 1. Text that itself holds single quotes is expected between ~ signs. deserialize
// reads hexadecimal digits after leading spaces and an optional 0x, stops at the first other
// character, and gives 0 when there are no digits.
const formula_case string_cases[] = {
    {"str(15)", "'15'"},
    {"str(1.5)", "'1.500'"},
    {"str(null())", "'null()'"},
    {"str([1, 2, 3])", "'[1,2,3]'"},
    {"str('abc')", "'abc'"},
    {"str({'a' -> 1})", "~{'a'->1}~"},
    // no formula text of their own: these read back as what they are
    {"str(def(x) x)", "'(function)'"},
    {"str(deserialize('1f'))", "~deserialize('1f')~"},
    {"str(deserialize('0x10'))", "~deserialize('10')~"},
    {"str(deserialize(' 10 and more'))", "~deserialize('10')~"},
    {"str(deserialize('none'))", "~deserialize('0')~"},
    {"strstr('abcd', 'bc')", "1"},
    {"strstr('abcd', 'x')", "0"},
    {"strstr('abcd', '')", "1"},
    {"list_str('abc')", "['a','b','c']"},
    {"list_str('')", "[]"},
    {"null()", "null()"},
    {"is_null(null())", "1"},
    {"is_null(0)", "0"},
    {"is_int(1)", "1"},
    {"is_int(1.0)", "0"},
    {"is_decimal(1.0)", "1"},
    {"is_decimal(1)", "0"},
    {"is_callable(deserialize('10'))", "0"},
    {"is_callable(mapping())", "1"},
    {"is_list([])", "1"},
    {"is_list({})", "0"},
    {"is_string('')", "1"},
    {"is_map({})", "1"},
    {"is_function(def(x) x)", "1"},
    {"is_function(5)", "0"},
    {"refcount(5)", "-1"},
    {"refcount(l) where l = [1, 2]", "3"},
};
INSTANTIATE_TEST_SUITE_P(strings, builtin_results, ::testing::ValuesIn(string_cases));

// A colour is a decimal number with two digits for each of red, green and blue, each held to 0 to
// 99; rgb(150, -5, 99.7) is therefore 99, 00, 99. Blending works on each component alone and drops
// fractions: halfway from 0 to 990000 red is 99 * 5 / 10 = 49, giving 490000. A time outside the
// given span yields 0, and a span of no length yields its first value.
const formula_case color_cases[] = {
    {"rgb(10, 20, 30)", "102030"},
    {"rgb(150, -5, 99.7)", "990099"},
    {"transition(5, 0, 0, 10, 100)", "50"},
    {"transition(3, 0, 0, 10, 100)", "30"},
    {"transition(11, 0, 'never', 10, 'read')", "0"},
    {"transition(0, 0, 7, 10, 100)", "7"},
    {"transition(4, 4, 9, 4, 1)", "9"},
    {"transition(1, 0, 0, 3, 10)", "3"},
    {"color_transition(5, 0, 0, 10, 990000)", "490000"},
    {"color_transition(15, 0, 'never', 10, 0, 20, 20)", "10"},
    {"color_transition(15, 0, 'never', 10, 10000, 20, 30000)", "20000"},
    {"color_transition(-1, 0, 0, 10, 990000)", "0"},
    {"color_transition(11, 0, 0, 10, 990000)", "0"},
    {"color_transition(5, 0, 0.9, 10, 990000.7)", "490000"},
};
INSTANTIATE_TEST_SUITE_P(colors, builtin_results, ::testing::ValuesIn(color_cases));

// Extreme arguments wrap in 32 bits instead of overflowing.
const formula_case extreme_cases[] = {
    {"abs(-2147483647 - 1)", "-2147483648"},
    {"mod(-2147483647 - 1, -1)", "0"},
    {"mod(2147483647, -2147483647 - 1)", "-1"},
    {"mod(-2147483647 - 1, 2147483647)", "2147483646"},
    {"mod(7, 0)", "0"},
    {"range(2147483645, 2147483647)", "[2147483645,2147483646]"},
    {"range(-2147483647 - 1, -2147483646)", "[-2147483648,-2147483647]"},
    {"range(2147483647, 2147483645)", "[2147483647,2147483646]"},
    {"transition(1, 0, 2147483647, 2, 2147483647)", "2147483647"},
    // (2^31 - 1) * (2^31 - 2) / (2^32 - 1), computed without overflow
    {"transition(1, -2147483647 - 1, 2147483647, 2147483647, 0)", "1073741822"},
    // 99 * 2^31 / (2^32 - 1) and 99 * (2^32 - 2) / (2^32 - 1) per component
    {"color_transition(0, -2147483647 - 1, 0, 2147483647, 999999)", "494949"},
    {"color_transition(2147483646, -2147483647 - 1, 0, 2147483647, 999999)", "989898"},
};
// The wrapped mod rows follow from remainder, plus divisor, remainder again. For the least int
// with 2147483647 the first remainder is -1, and adding the divisor gives 2147483646. With the two
// swapped, 2147483647 - 2147483648 gives -1.
INSTANTIATE_TEST_SUITE_P(extremes, builtin_results, ::testing::ValuesIn(extreme_cases));

TEST(builtin_sum, joins_many_strings_or_lists_in_the_time_of_what_it_joins)
{
	// Joined one piece at a time, these copied all joined so far at every piece and never ended: the
	// test is ended, and failed, if they do not.
	alarm(60);
	// 400000 pieces of 16 letters make 6400000 characters. The empty string as start keeps the
	// default 0 out of the text.
	EXPECT_EQ(formula(zml::value("sum(map(range(400000), 'abcdefghijklmnop'), '')")).execute().as_string().size(),
	          6400000u);
	// The same for lists: 200000 lists of 8 elements make 1600000, joined onto an empty list.
	EXPECT_EQ(formula(zml::value("sum(map(range(200000), [1, 2, 3, 4, 5, 6, 7, 8]), [])")).execute().num_elements(),
	          1600000u);
	// and still held to the bound, told as a + of the two would tell it
	for (const char* text : {"sum(map(range(1100000), 'abcdefghijklmnop'), '')",
	                         "sum(map(range(1100000), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]), [])"}) {
		// Only one capture of standard error can be open at a time, so each round opens its own
		// and closes it by reading the text. Both formulas ask for 1100000 * 16 = 17600000
		// characters or elements, a little over the limit of 16777216, while the list of pieces
		// itself stays well below it.
		testing::internal::CaptureStderr();
		EXPECT_THROW(formula(zml::value(text)).execute(), game_logic::formula_error) << text;
		EXPECT_NE(testing::internal::GetCapturedStderr().find(" is more than the 16777216 "), std::string::npos)
		    << text;
	}
	// Cancels the pending alarm. Left running, it would end the whole test program during some
	// later test, since SIGALRM ends the process by default.
	alarm(0);
}

// The refusal is an exception the caller can catch, with the reason on standard error, unlike the
// type errors further down, which end the program.
TEST(builtin_range, refuses_a_list_too_long_to_build)
{
	// The first list would have 2147483647 elements. The other two span the whole int range,
	// upwards and downwards, and their length of 4294967295 does not fit a signed 32-bit int.
	for (const char* text :
	     {"range(2147483647)", "range(-2147483647 - 1, 2147483647)", "range(2147483647, -2147483647 - 1)"}) {
		testing::internal::CaptureStderr();
		EXPECT_THROW(formula(zml::value(text)).execute(), game_logic::formula_error) << text;
		EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: range()"), std::string::npos) << text;
	}
	// The least int is written as itself: the list it asks for counts from it.
	testing::internal::CaptureStderr();
	EXPECT_THROW(formula(zml::value("range(-2147483648, 2147483647)")).execute(), game_logic::formula_error);
	// 2147483647 - (-2147483648) = 4294967295, so the message also proves that the length was
	// computed without wrapping.
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: range() of 4294967295 elements"),
	          std::string::npos);
}

// A comparison that is not an ordering must still give back the same elements.
TEST(builtin_sort, survives_comparisons_that_are_no_ordering)
{
	// Each of these breaks a rule of strict ordering: the constant 1 and a <= b call equal
	// elements smaller than each other, and a != b holds both ways round. With std::sort such a
	// comparison is undefined behaviour, so the built-in has to cope with it by itself.
	for (const char* text : {"sort(range(2000), 1)", "sort(range(2000), a <= b)", "sort(range(2000), a != b)",
	                         "sort(range(2000), (a + b) % 3 = 0)", "sort(range(2000), 1 d 2 = 1)"}) {
		const variant sorted = formula(zml::value(text)).execute();
		// This check is fatal and leaves the test at once, because a wrong length makes the
		// comparison of the elements below pointless.
		GTEST_ASSERT_EQ(sorted.num_elements(), 2000u) << text;
		// Nothing here deletes the scope. The variant made from it shares in owning it, so holder
		// has to outlive the last use of scope, and the same pairing returns in the tests below.
		game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
		const variant holder(scope);
		scope->add("s", sorted);
		// The order produced by a broken comparison is not fixed, so the result is sorted again in
		// the default order. The input holds 0 to 1999 once each, so equality shows that no
		// element was lost or doubled.
		EXPECT_TRUE(formula(zml::value("sort(s) = range(2000)")).execute(*scope).as_bool()) << text;
	}
}

TEST(builtin_sort, leaves_its_argument_unchanged)
{
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	scope->add("xs", formula(zml::value("[3, 1, 2]")).execute());
	// Both values come from one formula that sorts before it reads xs again. If sort worked in
	// place on a shared list, the second half would read [1,2,3] too.
	EXPECT_EQ(text_of(formula(zml::value("[sort(xs), xs]")).execute(*scope)), "[[1,2,3],[3,1,2]]");
}

// Counted-call checks on the chain of scopes: the element scope answers first.
TEST(builtin_scopes, element_members_shadow_the_caller)
{
	game_logic::map_formula_callable* caller = new game_logic::map_formula_callable;
	const variant holder(caller);
	game_logic::map_formula_callable* item = new game_logic::map_formula_callable;
	const variant item_holder(item);
	// x exists in both scopes with different values, 1 in the element and 100 in the caller, so
	// the result tells which one answered. y exists only in the caller and shows that the lookup
	// goes on outwards.
	item->add("x", variant(1));
	std::vector<variant> items(1, item_holder);
	caller->add("items", variant(&items)).add("x", variant(100)).add("y", variant(7));
	// Plain map(items, x + y) gives 1 + 7 = 8. In its named form map leaves a bare x to the
	// caller, hence 1 + 100 = 101, whereas the named find still reads x from the element, or x = 1
	// could not hold.
	const struct {
		const char* text;
		const char* expected;
	} cases[] = {
	    {"map(items, x + y)", "[8]"},
	    {"filter(items, x = 1)", "[]"}, // compared below by size: objects have no text
	    {"map(items, 'it', it.x + x)", "[101]"},
	    {"map(items, 'it', context.y)", "[7]"},
	    {"map(items, 'it', index)", "[0]"},
	    {"find(items, 'it', it.x = 1 and x = 1)", ""},
	    {"transform([5], v + x)", "[105]"},
	    {"sort([2, 1], a > b and y = 7)", "[2,1]"},
	};
	for (const auto& c : cases) {
		const variant result = formula(zml::value(c.text)).execute(*caller);
		// rfind with position 0 is a test for a leading word. The filter and find rows return
		// objects, so their expected text is not used: filter is checked by its count and find by
		// being the very element put in.
		if (std::string(c.text).rfind("filter", 0) == 0) {
			EXPECT_EQ(result.num_elements(), 1u) << c.text;
		} else if (std::string(c.text).rfind("find", 0) == 0) {
			EXPECT_TRUE(result == item_holder) << c.text;
		} else {
			EXPECT_EQ(text_of(result), c.expected) << c.text;
		}
	}
}

// Values of the wrong kind end the program with the value layer's type error.
struct kind_error_case {
	const char* text;
	const char* message; // a regular expression over standard error
};

class builtin_kind_errors : public ::testing::TestWithParam<kind_error_case>
{
};

// EXPECT_EXIT runs the formula in a child process, because this kind of error exits with code 1
// instead of throwing. The parent survives and goes on to the next row.
TEST_P(builtin_kind_errors, end_the_program_with_a_type_error)
{
	const kind_error_case& c = GetParam();
	// The message only has to match somewhere in the child's standard error, so rows give just the
	// part that names the two kinds.
	EXPECT_EXIT(formula(zml::value(c.text)).execute(), ::testing::ExitedWithCode(1), c.message) << c.text;
}

// The kind named as expected depends on the function: sin asks for a decimal, angle for an int. An
// empty list has the right kind for head and fails on the index instead, while null already fails
// on the kind.
const kind_error_case kind_error_cases[] = {
    {"integer('x')", "expected int but found string"},
    {"abs([1])", "expected int but found list"},
    {"sin('a')", "expected decimal but found string"},
    {"angle(0, 0, 'a', 0)", "expected int but found string"},
    {"orbit(0, 0, 0, [1])", "expected decimal but found list"},
    {"mod(1, 'a')", "expected int but found string"},
    {"rgb(1, 'a', 3)", "expected int but found string"},
    {"transition(5, 0, 'a', 10, 100)", "expected int but found string"},
    {"color_transition(5, 0, 0, 10, 'x')", "expected int but found string"},
    {"query(5, 'a')", "expected object but found int"},
    {"query(mapping(), 5)", "expected string but found int"},
    {"dir(5)", "expected object but found int"},
    {"size('abc')", "expected a list or a map but found string"},
    {"flatten(5)", "expected a list or a map but found int"},
    {"head([])", "invalid index"},
    {"head(null())", "expected list but found null"},
    {"keys([1])", "expected map but found list"},
    {"values(5)", "expected map but found int"},
    {"slice({'a' -> 1}, 0, 1)", "expected list but found map"},
    {"shuffle({'a' -> 1})", "expected list but found map"},
    {"filter({'a' -> 1}, 1)", "expected list but found map"},
    {"map({'a' -> 1}, 'k', 1)", "expected list but found map"},
    {"sort('ab')", "expected a list or a map but found string"},
    {"filter([1], 5, 1)", "expected string but found int"},
    {"mapping(1, 2)", "expected string but found int"},
    {"split(5)", "expected string but found int"},
    {"split('a', 5)", "expected string but found int"},
    {"strstr(1, 'a')", "expected string but found int"},
    {"strstr('a', 1)", "expected string but found int"},
    {"list_str(5)", "expected string but found int"},
    {"deserialize(16)", "expected string but found int"},
    {"switch(1.0, 'a', 1)", "expected decimal but found string"},
};
INSTANTIATE_TEST_SUITE_P(table, builtin_kind_errors, ::testing::ValuesIn(kind_error_cases));

// A callable that logs every name a formula reads, to show which arguments a
// built-in evaluates and in what order.
class reading_log : public game_logic::formula_callable
{
  public:
	// has_self goes to the base class and decides whether the object itself answers to the name
	// "self". The query test below relies on both settings.
	explicit reading_log(const std::map<std::string, variant>& values, bool has_self = false)
	    : formula_callable(has_self), values_(values)
	{
	}
	// Names without a value are logged as well and answer null. The formulas below can therefore
	// use names such as v0, a or b purely as markers of what was read.
	variant get_value(const std::string& key) const override
	{
		log_ += (log_.empty() ? "" : ",") + key;
		const auto i = values_.find(key);
		return i == values_.end() ? variant() : i->second;
	}
	// Hands over the log and empties it by the swap, so that the next formula starts with a clean
	// one even though the scope is shared.
	std::string log_taken() const
	{
		std::string result;
		result.swap(log_);
		return result;
	}

  private:
	std::map<std::string, variant> values_;
	// Mutable because get_value is const in the interface it overrides and still has to record
	// each read.
	mutable std::string log_;
};

TEST(builtin_arguments, are_evaluated_in_order_and_only_when_needed)
{
	// Names missing from this map, such as v0, v1, a and b, are missing on purpose; they read as
	// null and matter only by appearing in the log.
	const std::map<std::string, variant> values{
	    {"x5", variant(5)},     {"x11", variant(11)}, {"x15", variant(15)},  {"t0", variant(0)},
	    {"t10", variant(10)},   {"t20", variant(20)}, {"c0", variant(0)},    {"c1", variant(10000)},
	    {"c2", variant(30000)}, {"one", variant(1)},  {"zero", variant(0)},  {"k", variant("k")},
	    {"none", variant()},    {"two", variant(2)},  {"three", variant(3)}, {"lim", variant(1)},
	};
	reading_log* scope = new reading_log(values);
	const variant holder(scope);
	// transition reads its times first and the two values only if the time lies between them.
	// color_transition reads times only until it has found the span: with x5 between t0 and t10,
	// t20 is never read. find stops at its first match, so lim is read for 1 and 2 but not for 3.
	// A last name without a partner in mapping is not read at all.
	const struct {
		const char* text;
		const char* reads;
	} cases[] = {
	    {"transition(x11, t0, v0, t10, v1)", "x11,t0,t10"},
	    {"transition(x5, t0, v0, t10, v1)", "x5,t0,t10,v0,v1"},
	    {"transition(x5, t0, v0, x5, v1)", "x5,t0,x5,v0,v1"},
	    {"color_transition(x15, t0, c0, t10, c1, t20, c2)", "x15,t0,t10,t20,c1,c2"},
	    {"color_transition(x5, t0, c0, t10, c1, t20, c2)", "x5,t0,t10,c0,c1"},
	    {"color_transition(x15, t0, c0, t10, c1, t20)", "x15,t0,t10,t20,c1"},
	    {"if(one, a, b)", "one,a"},
	    {"if(zero, a, b)", "zero,b"},
	    {"switch(three, one, a, three, b, three, c)", "three,one,three,b"},
	    {"switch(two, one, a, three, b, other)", "two,one,three,other"},
	    {"slice(none, b, e)", "none"},
	    {"slice([1, 2], b, e)", "b,e"},
	    {"find([1, 2, 3], self > lim)", "lim,lim"},
	    {"mapping(k, one, odd)", "k,one"},
	    {"sum([1], two)", "two"},
	    {"range(one, two)", "one,two"},
	    {"angle(one, two, three, zero)", "one,two,three,zero"},
	    {"query(mapping(k, two), k)", "k,two,k"},
	};
	for (const auto& c : cases) {
		// The result is dropped on purpose; the log of names read is what the row checks.
		formula(zml::value(c.text)).execute(*scope);
		EXPECT_EQ(scope->log_taken(), c.reads) << c.text;
	}
}

TEST(builtin_query, answers_self_with_the_object_when_it_has_one)
{
	game_logic::map_formula_callable* object = new game_logic::map_formula_callable;
	const variant holder(object);
	// This object was made without a self of its own, so an entry called "self" is found like any
	// other and gives 5.
	object->add("self", variant(5)).add("hp", variant(3));
	game_logic::map_formula_callable* caller = new game_logic::map_formula_callable;
	const variant caller_holder(caller);
	caller->add("o", holder);
	// A map callable has no self of its own: "self" is an ordinary name to it.
	EXPECT_EQ(formula(zml::value("query(o, 'self')")).execute(*caller), variant(5));
	// The name is put together while the formula runs, so the lookup cannot depend on a literal
	// known when parsing.
	EXPECT_EQ(formula(zml::value("query(o, 'h' + 'p')")).execute(*caller), variant(3));

	// The stored value 5 is a decoy: if query asked get_value for "self", it would return 5 and
	// the comparison with s would fail.
	reading_log* with_self = new reading_log({{"self", variant(5)}}, true);
	caller->add("s", variant(with_self));
	EXPECT_EQ(formula(zml::value("query(s, 'self') = s")).execute(*caller), variant(1));
	// An empty log shows that get_value was not called, so the object itself was given back before
	// any lookup by name.
	EXPECT_EQ(with_self->log_taken(), "");
}

struct count_case {
	const char* text;
	const char* message; // empty when the call must resolve
};

class builtin_argument_counts : public ::testing::TestWithParam<count_case>
{
};

// The formula is only constructed, not executed, so an error caught here must come from parsing.
TEST_P(builtin_argument_counts, are_checked_when_parsing)
{
	const count_case& c = GetParam();
	testing::internal::CaptureStderr();
	bool failed = false;
	try {
		formula f{zml::value(c.text)};
	} catch (game_logic::formula_error&) {
		failed = true;
	}
	// The capture is read after both outcomes, with or without an exception, so it is closed
	// before the next row opens another. The text also serves to explain a row that failed
	// unexpectedly.
	const std::string err = testing::internal::GetCapturedStderr();
	if (*c.message == '\0') {
		EXPECT_FALSE(failed) << c.text << "\n" << err;
	} else {
		EXPECT_TRUE(failed) << c.text;
		EXPECT_NE(err.find(c.message), std::string::npos) << c.text << "\n" << err;
	}
}

// The brackets hold the least and the greatest count, with -1 for no upper limit, as in [1,-1] for
// max. The line break ending each message pins the last number, so that "found 1" cannot match a
// longer one such as 10.
const count_case count_cases[] = {
    {"null()", ""},
    {"null(1)", "ERROR: incorrect number of arguments to function 'null': expected [0,0], found 1\n"},
    {"mapping()", ""},
    {"mapping('a', 2, 'b', 4, 5)", ""},
    {"max()", "function 'max': expected [1,-1], found 0\n"},
    {"min()", "function 'min': expected [1,-1], found 0\n"},
    {"max(1, 2, 3, 4, 5, 6)", ""},
    {"if(1)", "function 'if': expected [2,3], found 1\n"},
    {"if(1, 2, 3, 4)", "function 'if': expected [2,3], found 4\n"},
    {"switch(1, 2)", "function 'switch': expected [3,-1], found 2\n"},
    {"color_transition(1, 2, 3, 4)", "function 'color_transition': expected [5,-1], found 4\n"},
    {"transition(1, 2, 3, 4, 5, 6)", "function 'transition': expected [5,5], found 6\n"},
    {"rgb(1, 2)", "function 'rgb': expected [3,3], found 2\n"},
    {"slice([1], 0)", "function 'slice': expected [3,3], found 2\n"},
    {"angle(1, 2, 3)", "function 'angle': expected [4,4], found 3\n"},
    {"orbit(1, 2, 3, 4, 5)", "function 'orbit': expected [4,4], found 5\n"},
    {"strstr('a')", "function 'strstr': expected [2,2], found 1\n"},
    {"transform([1])", "function 'transform': expected [2,2], found 1\n"},
    {"choose([1], 2, 3)", "function 'choose': expected [1,2], found 3\n"},
    {"range(1, 2, 3)", "function 'range': expected [1,2], found 3\n"},
    {"map([1], 'x', 1, 2)", "function 'map': expected [2,3], found 4\n"},
    {"filter([1])", "function 'filter': expected [2,3], found 1\n"},
    // a call that is never run still fails the whole formula
    {"if(1, 2, null(7))", "function 'null': expected [0,0], found 1\n"},
};
INSTANTIATE_TEST_SUITE_P(table, builtin_argument_counts, ::testing::ValuesIn(count_cases));

TEST(builtin_table, lists_the_fifty_five_names_in_byte_order)
{
	const std::vector<std::string> names = game_logic::builtin_function_names();
	// Fatal, because the iterator steps below (begin + 5 and end - 4) need a list at least that
	// long.
	GTEST_ASSERT_EQ(names.size(), 55u);
	EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
	EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
	          (std::vector<std::string>{"abs", "acos", "angle", "asin", "atan2"}));
	EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
	          (std::vector<std::string>{"transform", "transition", "values", "wave"}));
	// Gives a name's index, or 55, the size of the list, when it is not there. The pairs compared
	// below are those easy to misplace: a name that begins another comes first, as map before
	// mapping, and sign precedes sin because g is below n.
	auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
	EXPECT_LT(pos("map"), pos("mapping"));
	EXPECT_LT(pos("str"), pos("strstr"));
	EXPECT_LT(pos("sign"), pos("sin"));
	EXPECT_LT(pos("sin"), pos("size"));
	EXPECT_LT(pos("is_string"), pos("keys"));
}

TEST(builtin_table, resolves_names_exactly_and_after_the_symbol_table)
{
	const std::vector<game_logic::expression_ptr> no_args;
	testing::internal::CaptureStderr();
	// Names are matched with their case. An unknown one gives a null expression and prints
	// nothing, whereas a known function with the wrong number of arguments would report its count.
	EXPECT_FALSE(game_logic::create_function("Max", no_args, nullptr, nullptr));
	EXPECT_FALSE(game_logic::create_function("no_such_function", no_args, nullptr, nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	game_logic::function_symbol_table symbols;
	EXPECT_EQ(text_of(formula(zml::value("sum([1, 2])"), &symbols).execute()), "3");
	// Parsing the def writes sum into the shared table, and from then on that entry is found
	// before the built-in. The same call thus changes from 3 to 'mine'.
	EXPECT_EQ(text_of(formula(zml::value("def sum(x) 'mine'; sum([1, 2])"), &symbols).execute()), "'mine'");
	// the table now answers for sum in every formula parsed with it
	EXPECT_EQ(text_of(formula(zml::value("sum(5)"), &symbols).execute()), "'mine'");
	// Without the table the built-in answers again, so a definition stays within the symbol table
	// it was parsed with.
	EXPECT_EQ(text_of(formula(zml::value("sum([5])")).execute()), "5");
}

TEST(builtin_table, four_functions_parse_their_arguments_without_the_caller_definition)
{
	// These are the functions whose argument expressions must not be parsed against the caller's
	// definition.
	for (const char* name : {"choose", "filter", "find", "map"}) {
		EXPECT_FALSE(game_logic::function_args_use_caller_definition(name)) << name;
	}
	// The second list has near misses on purpose: maps and mapping begin with map, and the empty
	// name must not match either. sort and transform also work through lists but keep the caller's
	// definition.
	for (const char* name : {"sort", "transform", "mapping", "sum", "maps", "if", ""}) {
		EXPECT_TRUE(game_logic::function_args_use_caller_definition(name)) << name;
	}
}

} // namespace
