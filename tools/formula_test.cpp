// Built-in self-test of the formula language at fixed points, and the formula benchmarks over a mock party.
#include <iostream>
#include <sstream>
#include <string>

#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "tools/formula_checks.hpp"

using game_logic::formula;

namespace
{

// Stands in for a character with fixed attributes, from which the expected results follow:
// strength/2 + agility is 7 + 12 = 19 in integer arithmetic.
class mock_char : public game_logic::formula_callable
{
  public:
	mock_char() : formula_callable(true) {}
	variant get_value(const std::string& key) const override
	{
		if (key == "strength") {
			return variant(15);
		} else if (key == "agility") {
			return variant(12);
		}
		// Any other key reads as 10, so a misspelt attribute gives a number here, not a null
		// value.
		return variant(10);
	}
};

// Stands in for a party of one named character and three members. The members are mutable because
// the const lookup fills in their strengths; values made from their addresses rely on the party
// staying alive.
class mock_party : public game_logic::formula_callable
{
  public:
	mock_party() : formula_callable(true) {}
	variant get_value(const std::string& key) const override
	{
		// The members are parts of the party, never freed through their
		// counts: every lookup pins them with a reference that stays.
		char_.add_ref();
		for (const auto& m : members_) {
			m.add_ref();
		}
		if (key == "members") {
			// The largest strength is in the middle, so choose(members,strength) has to compare
			// them to arrive at 16; taking the first or last member would give 12 or 14.
			static const int strengths[3] = {12, 16, 14};
			std::vector<variant> members;
			for (int n = 0; n != 3; ++n) {
				members_[n].add("strength", variant(strengths[n]));
				members.push_back(variant(&members_[n]));
			}
			return variant(&members);
		} else if (key == "char") {
			return variant(&char_);
		}
		return variant(0);
	}

  private:
	mock_char char_;
	mutable game_logic::map_formula_callable members_[3];
};

// Which callable a fixed point is evaluated against, and how its result is read.
enum class against { character, party, nothing };
// Selects as_int() or as_bool() for the result. The logical operators are read as integers, which
// shows that "2 or 0" yields its operand 2 and not just 1.
enum class read_as { integer, truth };

struct fixed_point {
	const char* text;
	// Its numeric value also indexes callable_names in check_point.
	against callable;
	read_as accessor;
	int expected; // a truth value as 1 or 0
};

// The points in the order they are checked; the first that fails ends the test.
const fixed_point fixed_points[] = {
    {"strength", against::character, read_as::integer, 15},
    {"17", against::character, read_as::integer, 17},
    {"strength/2 + agility", against::character, read_as::integer, 19},
    {"(strength+agility)/2", against::character, read_as::integer, 13},
    {"strength > 12", against::character, read_as::integer, 1},
    {"strength > 18", against::character, read_as::integer, 0},
    {"if(strength > 12, 7, 2)", against::character, read_as::integer, 7},
    {"if(strength > 18, 7, 2)", against::character, read_as::integer, 2},
    {"2 and 1", against::character, read_as::integer, 1},
    {"2 and 0", against::character, read_as::integer, 0},
    {"2 or 0", against::character, read_as::integer, 2},
    {"-5", against::character, read_as::integer, -5},
    {"not 5", against::character, read_as::integer, 0},
    {"not 0", against::character, read_as::integer, 1},
    {"abs(5)", against::character, read_as::integer, 5},
    {"abs(-5)", against::character, read_as::integer, 5},
    {"sign(5)", against::character, read_as::integer, 1},
    {"sign(-5)", against::character, read_as::integer, -1},
    {"min(3,5)", against::character, read_as::integer, 3},
    {"min(5,2)", against::character, read_as::integer, 2},
    {"max(3,5)", against::character, read_as::integer, 5},
    {"max(5,2)", against::character, read_as::integer, 5},
    {"max(4,5,[2,18,7])", against::character, read_as::integer, 18},
    {"char.strength", against::party, read_as::integer, 15},
    {"choose(members,strength).strength", against::party, read_as::integer, 16},
    {"4^2", against::nothing, read_as::integer, 16},
    {"2+3^3", against::nothing, read_as::integer, 29},
    {"2*3^3+2", against::nothing, read_as::integer, 56},
    {"9^3", against::nothing, read_as::integer, 729},
    {"x*5 where x=1", against::nothing, read_as::integer, 5},
    {"x*(a*b where a=2,b=1) where x=5", against::nothing, read_as::integer, 10},
    {"char.strength * ability where ability=3", against::party, read_as::integer, 45},
    {"'abcd' = 'abcd'", against::party, read_as::truth, 1},
    {"'abcd' = 'acd'", against::party, read_as::truth, 0},
};

// Parses the text anew on each call and lets a formula_error pass through to formula_checks::run,
// which turns it into a failed test.
int evaluate_point(const fixed_point& point, const mock_char& c, const mock_party& p)
{
	const formula f(point.text);
	const variant result = point.callable == against::character
	                           ? f.execute(c)
	                           : (point.callable == against::party ? f.execute(p) : f.execute());
	// A truth value is folded to 1 or 0 so that both kinds of point compare with the same int
	// field.
	return point.accessor == read_as::truth ? (result.as_bool() ? 1 : 0) : result.as_int();
}

// Reports a failure the way a written-out check of the point would, with the
// value of a second evaluation.
void check_point(const fixed_point& point, const mock_char& c, const mock_party& p)
{
	if (evaluate_point(point, c, p) == point.expected) {
		return;
	}
	// In the order of the enumerators of against: character, party, nothing. Reordering either one
	// alone would put the wrong argument in the message.
	static const char* const callable_names[] = {"c", "p", ""};
	// Rebuilds the check as source text; the point "9^3" gives formula("9^3").execute().as_int().
	// The line number in the message is that of the statement below, the same for every point, so
	// this text is what tells which point failed.
	const std::string expression = std::string("formula(\"") + point.text + "\").execute(" +
	                               callable_names[static_cast<int>(point.callable)] + ")." +
	                               (point.accessor == read_as::truth ? "as_bool()" : "as_int()");
	const std::string expected = point.accessor == read_as::truth ? (point.expected ? "true" : "false")
	                                                              : std::to_string(point.expected);
	std::ostringstream line;
	line << __FILE__ << ":" << __LINE__ << ": TEST CHECK FAILED: (" << expression << ") == (" << expected
	     << "): " << expression << ": " << evaluate_point(point, c, p) << "; " << expected << ": "
	     << point.expected << "\n";
	test::report_failed_check(line.str());
}

} // namespace

UNIT_TEST(formula)
{
	// The callables are created inside the lambda, so they live exactly as long as the checks that
	// use them.
	formula_checks::run([] {
		mock_char c;
		mock_party p;
		// Both are on the stack: keep them out of reach of the counts.
		c.add_ref();
		p.add_ref();

		for (const fixed_point& point : fixed_points) {
			check_point(point, c, p);
		}

		CHECK_EQ(formula("'strength, agility: {strength}, {agility}'").execute(c).as_string(),
		         "strength, agility: 15, 12");

		// The roll is random, so only its range can be checked: three dice of six sides give 3 to
		// 18.
		for (int n = 0; n != 128; ++n) {
			const int dice_roll = formula("3d6").execute().as_int();
			CHECK_GE(dice_roll, 3);
			CHECK_LE(dice_roll, 18);
		}

		// The text is given without the inner quotes that the formula above needs, and the braces
		// are still replaced.
		CHECK_EQ(formula::create_string_formula("Your strength is {strength}")->execute(c).as_string(),
		         "Your strength is 15");
		variant myarray = formula("[1,2,3]").execute();
		CHECK_EQ(myarray.num_elements(), 3u);
		CHECK_EQ(myarray[0].as_int(), 1);
		CHECK_EQ(myarray[1].as_int(), 2);
		CHECK_EQ(myarray[2].as_int(), 3);
	});
}

namespace
{

mock_party& benchmark_party()
{
	// Built by whichever benchmark runs first and destroyed at exit; the count
	// it keeps means no value made from it frees it before then.
	static mock_party party;
	// A static initialiser runs once, so the reference is added a single time however often this
	// function is called. It has to follow party, which must exist first.
	static const bool pinned = (party.add_ref(), true);
	(void)pinned;
	return party;
}

void execute_formula_repeatedly(int iterations, const char* text)
{
	const game_logic::formula_callable& party = benchmark_party();
	// Parsed once, outside the loop, so the iterations repeat execution and not parsing.
	formula f(text);
	for (int n = 0; n < iterations; ++n) {
		f.execute(party);
	}
}

} // namespace

BENCHMARK(construct_int_variant)
{
	for (int n = 0; n < benchmark_iterations; ++n) {
		const variant v(n);
		(void)v;
	}
}

// Each BENCHMARK_ARG_CALL below supplies one text for this body.
BENCHMARK_ARG(formula, const char* text)
{
	execute_formula_repeatedly(benchmark_iterations, text);
}

BENCHMARK_ARG_CALL(formula, integer, "0");
BENCHMARK_ARG_CALL(formula, where, "x where x = 5");
BENCHMARK_ARG_CALL(formula, add, "5 + 4");
BENCHMARK_ARG_CALL(formula, arithmetic, "(5 + 4)*17 + 12*9 - 5/2");
// The cost includes the party's pinning: each lookup adds a reference to char_ and to all three
// members before the key is compared.
BENCHMARK_ARG_CALL(formula, read_input, "char");
// Adds a second lookup, in mock_char, to what the benchmark above does.
BENCHMARK_ARG_CALL(formula, read_input_sub, "char.strength");
BENCHMARK_ARG_CALL(formula, array, "[4, 5, 8, 12, 17, 0, 19]");
BENCHMARK_ARG_CALL(formula, array_str, "['stand', 'walk', 'run', 'jump']");
BENCHMARK_ARG_CALL(formula, string, "'blah'");
BENCHMARK_ARG_CALL(formula, null_function, "null()");
// 4 > 5 is false, so the result is the last argument, 8.
BENCHMARK_ARG_CALL(formula, if_function, "if(4 > 5, 7, 8)");
