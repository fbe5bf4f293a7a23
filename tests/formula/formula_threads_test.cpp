// Formulas compiled and run on two threads at once, as the level loader threads do beside the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_constants.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_parser.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

using test_support::text_of;

struct formula_case {
	const char* text;
	const char* value;
	bool folds;  // parsed into one constant, unless another thread's fold got in the way
};

// Folding, where scopes, lambdas, substitutions, constants and slices all
// touch the per-thread records (call stack, last executed formula, folding
// state, constants stack).
const formula_case cases[] = {
    {"1 + 2 * 3", "7", true},
    {"x * 5 where x = n", "SELF*5", false},
    {"f(10) where f = def(a) a + n", "SELF+10", false},
    {"'n={n}, k={K}'", "'n=SELF, k=KVALUE'", false},
    {"[n, K, n + K][1:]", "[KVALUE,SELF+KVALUE]", false},
    {"{'a' -> n}['a']", "SELF", false},
    {"K * 2", "KVALUE*2", true},
    {"if(n > 0, 'pos', 'neg')", "'pos'", false},
    {"[K, 'k={K}'][0:1]", "[KVALUE]", true},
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
			if(c.folds && std::string(f.expression()->name()) != "_var") {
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

// The editor's literal mode is for the levels its own thread builds: a
// loader thread building a level meanwhile gets processed strings.
TEST(formula_threads, the_string_literal_mode_belongs_to_the_thread_that_sets_it) {
	game_logic::set_string_literal_mode(true);
	std::string there;
	std::thread other([&there] { there = text_of(game_logic::formula(zml::value("'a{1+1}b'")).execute()); });
	other.join();
	const std::string here = text_of(game_logic::formula(zml::value("'a{1+1}b'")).execute());
	game_logic::set_string_literal_mode(false);
	EXPECT_EQ(there, "'a2b'");
	EXPECT_EQ(here, "'a{1+1}b'");
}

// Object types register their definitions on loader threads while formulas
// with typed arguments are parsed on others.
TEST(formula_threads, definitions_register_and_resolve_on_several_threads_at_once) {
	const int per_thread = 2000;
	std::vector<game_logic::formula_callable_definition_ptr> defs;
	for(int n = 0; n != 3 * per_thread; ++n) {
		defs.push_back(game_logic::create_formula_callable_definition(std::vector<std::string>{"v" + std::to_string(n)}));
	}
	std::atomic<int> failures(0);
	auto work = [&](int t) {
		int last = 0;
		for(int n = t * per_thread; n != (t + 1) * per_thread; ++n) {
			const std::string name = "threaded_type_" + std::to_string(n);
			const int count = game_logic::register_formula_callable_definition(name, defs[n].get());
			// the count only grows, whoever registers
			if(count <= last || game_logic::get_formula_callable_definition(name) != defs[n].get()) {
				++failures;
			}
			last = count;
		}
	};
	std::vector<std::thread> threads;
	for(int t = 0; t != 2; ++t) {
		threads.emplace_back(work, t);
	}
	work(2);
	for(std::thread& th : threads) {
		th.join();
	}
	EXPECT_EQ(failures.load(), 0);
	for(int n = 0; n != 3 * per_thread; ++n) {
		EXPECT_EQ(game_logic::get_formula_callable_definition("threaded_type_" + std::to_string(n)), defs[n].get());
	}
}

}  // namespace
