// Built-in self-test of the formula language at fixed points, and the formula benchmarks over a mock party.
#include <iostream>

#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "tools/formula_checks.hpp"

using game_logic::formula;

namespace
{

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
		return variant(10);
	}
};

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

struct int_case {
	const char* text;
	int expected;
};

} // namespace

UNIT_TEST(formula)
{
	formula_checks::run([] {
		mock_char c;
		mock_party p;
		// Both are on the stack: keep them out of reach of the counts.
		c.add_ref();
		p.add_ref();

		const int_case char_cases[] = {
		    {"strength", 15},
		    {"17", 17},
		    {"strength/2 + agility", 19},
		    {"(strength+agility)/2", 13},
		    {"strength > 12", 1},
		    {"strength > 18", 0},
		    {"if(strength > 12, 7, 2)", 7},
		    {"if(strength > 18, 7, 2)", 2},
		    {"2 and 1", 1},
		    {"2 and 0", 0},
		    {"2 or 0", 2},
		    {"-5", -5},
		    {"not 5", 0},
		    {"not 0", 1},
		    {"abs(5)", 5},
		    {"abs(-5)", 5},
		    {"sign(5)", 1},
		    {"sign(-5)", -1},
		    {"min(3,5)", 3},
		    {"min(5,2)", 2},
		    {"max(3,5)", 5},
		    {"max(5,2)", 5},
		    {"max(4,5,[2,18,7])", 18},
		};
		for (const int_case& row : char_cases) {
			CHECK(formula(row.text).execute(c).as_int() == row.expected,
			      "formula(\"" << row.text << "\").execute(c): " << formula(row.text).execute(c).as_int()
			                   << "; expected " << row.expected);
		}

		const int_case party_cases[] = {
		    {"char.strength", 15},
		    {"choose(members,strength).strength", 16},
		    {"char.strength * ability where ability=3", 45},
		};
		for (const int_case& row : party_cases) {
			CHECK(formula(row.text).execute(p).as_int() == row.expected,
			      "formula(\"" << row.text << "\").execute(p): " << formula(row.text).execute(p).as_int()
			                   << "; expected " << row.expected);
		}

		const int_case plain_cases[] = {
		    {"4^2", 16},  {"2+3^3", 29},        {"2*3^3+2", 56},
		    {"9^3", 729}, {"x*5 where x=1", 5}, {"x*(a*b where a=2,b=1) where x=5", 10},
		};
		for (const int_case& row : plain_cases) {
			CHECK(formula(row.text).execute().as_int() == row.expected,
			      "formula(\"" << row.text << "\").execute(): " << formula(row.text).execute().as_int()
			                   << "; expected " << row.expected);
		}

		CHECK_EQ(formula("'abcd' = 'abcd'").execute(p).as_bool(), true);
		CHECK_EQ(formula("'abcd' = 'acd'").execute(p).as_bool(), false);
		CHECK_EQ(formula("'strength, agility: {strength}, {agility}'").execute(c).as_string(),
		         "strength, agility: 15, 12");

		for (int n = 0; n != 128; ++n) {
			const int dice_roll = formula("3d6").execute().as_int();
			CHECK_GE(dice_roll, 3);
			CHECK_LE(dice_roll, 18);
		}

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
	// Built on first use by whichever benchmark runs first, kept to exit.
	static mock_party* party = [] {
		mock_party* p = new mock_party;
		p->add_ref();
		return p;
	}();
	return *party;
}

void execute_formula_repeatedly(int iterations, const char* text)
{
	const game_logic::formula_callable& party = benchmark_party();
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

BENCHMARK_ARG(formula, const char* text)
{
	execute_formula_repeatedly(benchmark_iterations, text);
}

BENCHMARK_ARG_CALL(formula, integer, "0");
BENCHMARK_ARG_CALL(formula, where, "x where x = 5");
BENCHMARK_ARG_CALL(formula, add, "5 + 4");
BENCHMARK_ARG_CALL(formula, arithmetic, "(5 + 4)*17 + 12*9 - 5/2");
BENCHMARK_ARG_CALL(formula, read_input, "char");
BENCHMARK_ARG_CALL(formula, read_input_sub, "char.strength");
BENCHMARK_ARG_CALL(formula, array, "[4, 5, 8, 12, 17, 0, 19]");
BENCHMARK_ARG_CALL(formula, array_str, "['stand', 'walk', 'run', 'jump']");
BENCHMARK_ARG_CALL(formula, string, "'blah'");
BENCHMARK_ARG_CALL(formula, null_function, "null()");
BENCHMARK_ARG_CALL(formula, if_function, "if(4 > 5, 7, 8)");
