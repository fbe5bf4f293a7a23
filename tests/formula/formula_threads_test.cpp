// Formulas compiled and run on two threads at once, as the level loader threads do beside the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/formula_constants.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_parser.hpp"

namespace {

std::string text_of(const variant& v) {
	std::string s;
	v.serialize_to_string(s);
	return s;
}

struct formula_case {
	const char* text;
	const char* value;
};

// Folding, where scopes, lambdas, substitutions, constants and slices all
// touch the per-thread records (call stack, last executed formula, folding
// state, constants stack).
const formula_case cases[] = {
    {"1 + 2 * 3", "7"},
    {"x * 5 where x = n", "SELF*5"},
    {"f(10) where f = def(a) a + n", "SELF+10"},
    {"'n={n}, k={K}'", "'n=SELF, k=KVALUE'"},
    {"[n, K, n + K][1:]", "[KVALUE,SELF+KVALUE]"},
    {"{'a' -> n}['a']", "SELF"},
    {"K * 2", "KVALUE*2"},
    {"if(n > 0, 'pos', 'neg')", "'pos'"},
};

std::string expected(const char* pattern, int n, int k) {
	std::string s = pattern;
	const struct {
		const char* what;
		int value;
	} subs[] = {{"SELF+KVALUE", n + k}, {"SELF+10", n + 10}, {"SELF*5", n * 5}, {"KVALUE*2", k * 2},
	            {"SELF", n},        {"KVALUE", k}};
	for(const auto& sub : subs) {
		for(std::size_t at; (at = s.find(sub.what)) != std::string::npos;) {
			s.replace(at, std::string(sub.what).size(), std::to_string(sub.value));
		}
	}
	return s;
}

// Compiles and runs every case many times; returns the number of mismatches.
int run_cases(int n, int k, int rounds) {
	int failures = 0;
	const game_logic::constants_loader loader(zml::parse_zml("[consts]\nK=" + std::to_string(k) + "\n[/consts]\n"));
	const boost::intrusive_ptr<game_logic::map_formula_callable> vars(new game_logic::map_formula_callable);
	vars->add("n", variant(n));
	for(int round = 0; round != rounds; ++round) {
		for(const formula_case& c : cases) {
			const game_logic::formula f{zml::value(c.text)};
			if(text_of(f.execute(*vars)) != expected(c.value, n, k)) {
				++failures;
			}
		}
	}
	if(!get_call_stack().empty()) {
		++failures;
	}
	return failures;
}

TEST(formula_threads, cases_hold_on_one_thread) { EXPECT_EQ(run_cases(3, 40, 1), 0); }

TEST(formula_threads, two_threads_compiling_and_running_at_once_see_only_their_own_state) {
	std::atomic<int> failures(0);
	std::vector<std::thread> threads;
	for(int t = 0; t != 2; ++t) {
		threads.emplace_back([t, &failures] { failures += run_cases(t + 1, 100 * (t + 1), 300); });
	}
	// The main thread works meanwhile as well, with constants of its own.
	const int here = run_cases(7, 9, 300);
	for(std::thread& th : threads) {
		th.join();
	}
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(here, 0);
}

}  // namespace
