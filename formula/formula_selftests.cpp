// The formula language's built-in self-tests and benchmarks, run at start-up and by name.
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"

namespace game_logic
{

namespace
{

// Checks the formula language by evaluating short texts and comparing the results with known
// values, then times the repeated execution of a few formulas. Texts that need no outside names go
// through run, which parses and executes in one step; tests that supply names build a callable and
// pass it to execute. The benchmarks parse on their first call and keep the callable and formula
// in statics, so later calls only execute.
variant run(const std::string& text)
{
	return formula(zml::value(text)).execute();
}

// Answers x with its value and counts the reads of every other name, so a
// test sees whether the right side of an "and" or "or" ran.
class counting_callable : public formula_callable
{
  public:
	explicit counting_callable(int x) : x_(x), reads_(0) {}
	variant get_value(const std::string& key) const override
	{
		if (key == "x") {
			return variant(x_);
		}
		++reads_;
		// 5 differs from both x values in the table below, so a result of 5 can only have come
		// from the right side.
		return variant(5);
	}
	int reads() const { return reads_; }

  private:
	int x_;
	// Mutable because get_value is const and still has to count.
	mutable int reads_;
};

} // namespace

UNIT_TEST(short_circuit)
{
	// The operators yield the deciding operand, not 0 or 1: "x and right" with x = 3 gives 5, "x
	// or right" with x = 3 gives 3 and reads nothing more.
	const struct {
		const char* text;
		int x;
		int result;
		int right_side_reads;
	} cases[] = {
	    {"x and right", 0, 0, 0},
	    {"x and right", 3, 5, 1},
	    {"x or right", 3, 3, 0},
	    {"x or right", 0, 5, 1},
	};
	for (const auto& c : cases) {
		counting_callable* callable = new counting_callable(c.x);
		// Holds the callable past execute, because reads() is called on the raw pointer
		// afterwards.
		const variant holder(callable);
		const variant result = formula(zml::value(c.text)).execute(*callable);
		CHECK(result == variant(c.result), c.text << " with x = " << c.x << ": " << result.to_debug_string());
		CHECK_EQ(callable->reads(), c.right_side_reads);
	}
}

UNIT_TEST(dot_precedence)
{
	map_formula_callable* outer = new map_formula_callable;
	const variant outer_holder(outer);
	map_formula_callable* obj = new map_formula_callable;
	const variant obj_holder(obj);
	std::vector<variant> items;
	for (int i = 0; i != 10; ++i) {
		map_formula_callable* item = new map_formula_callable;
		items.push_back(variant(item));
		item->add("value", variant(i));
	}
	obj->add("item", variant(&items));
	outer->add("obj", obj_holder);
	// Has to group as ((obj.item)[n]).value, with the where clause reaching the index: n = 2 picks
	// the third item, whose value is 2.
	const variant result = formula(zml::value("obj.item[n].value where n = 2")).execute(*outer);
	CHECK(result == variant(2), "test failed: " << result.to_debug_string());
}

UNIT_TEST(formula_decimal)
{
	// Three decimals are printed and the fourth is cut off, not rounded up to 0.001.
	CHECK_EQ(run("0.0005").string_cast(), "0.000");
	CHECK_EQ(run("0.05").string_cast(), "0.050");
	CHECK_EQ(run("0.5").string_cast(), "0.500");
	CHECK_EQ(run("8.5 + 0.5").string_cast(), "9.000");
	CHECK_EQ(run("4 * (-1.1)").string_cast(), "-4.400");
}

UNIT_TEST(map_to_maps_FAILS)
{
	CHECK_EQ(run("{'a' -> ({'b' -> 2})}").string_cast(), run("{'a' -> {'b' -> 2}}").string_cast());
}

UNIT_TEST(array_index)
{
	// The where clause serves both uses of elements, and comparing two equal lists gives 1.
	const variant result =
	    run("map(range(6), 'n', elements[n]) = elements where elements = [5, 6, 7, 8, 9, 10]");
	CHECK(result == variant(1), "test failed");
}

UNIT_TEST(formula_fn)
{
	function_symbol_table symbols;
	// A function passed as an argument: g is n*n, so g(5) + 1 is 26.
	const variant result = formula(zml::value("def f(g) g(5) + 1; f(def(n) n*n)"), &symbols).execute();
	CHECK(result == variant(26), "test failed");
}

UNIT_TEST(formula_in)
{
	CHECK(run("1 in [4,5,6]") == variant(0), "test failed");
	CHECK(run("5 in [4,5,6]") == variant(1), "test failed");
}

UNIT_TEST(formula_slice)
{
	// The start is included and the end is not: [2:4] takes positions 2 and 3, counted from 0.
	CHECK(run("myList[2:4] where myList = [1,2,3,4,5,6]") == run("[3,4]"), "test failed");
	CHECK(run("myList[0:2] where myList = [1,2,3,4,5,6]") == run("[1,2]"), "test failed");
	CHECK(run("myList[1:4] where myList = [0,2,4,6,8,10,12,14]") == run("[2,4,6]"), "test failed");
}

namespace
{

void time_formula(int iterations, map_formula_callable*& callable, formula*& f, const char* text)
{
	// A null callable marks the first call; afterwards text is ignored and the stored formula runs
	// again.
	if (callable == nullptr) {
		callable = new map_formula_callable;
		// No smart pointer owns this object, so the reference taken here keeps it from being freed
		// when execution drops its own.
		callable->add_ref();
		f = new formula(zml::value(text));
	}
	callable->add("x", variant(1));
	for (int n = 0; n < iterations; ++n) {
		f->execute(*callable);
	}
}

} // namespace

BENCHMARK(formula_if)
{
	// Each benchmark needs its own pair, since a non-null callable means f is already parsed.
	static map_formula_callable* callable = nullptr;
	static formula* f = nullptr;
	time_formula(benchmark_iterations, callable, f, "if(x, 1, 0)");
}

BENCHMARK(formula_add)
{
	static map_formula_callable* callable = nullptr;
	static formula* f = nullptr;
	time_formula(benchmark_iterations, callable, f, "x+1");
}

// ---- the built-in functions' own checks ----

UNIT_TEST(min_max_decimal)
{
	CHECK(run("max(1,1.4)") == run("1.4"), "test failed");
}

UNIT_TEST(modulo_operation)
{
	// The result takes the sign of the divisor, unlike % in C++: -25 gives 15, not -5.
	CHECK(run("mod(-5, 20)") == run("15"), "test failed");
	CHECK(run("mod(-25, 20)") == run("15"), "test failed");
	CHECK(run("mod(15, 20)") == run("15"), "test failed");
	CHECK(run("mod(35, 20)") == run("15"), "test failed");
}

UNIT_TEST(flatten_function)
{
	CHECK(run("flatten([1,[2,3]])") == run("[1,2,3]"), "test failed");
	// Nesting is removed at every depth, and the order of the elements stays.
	CHECK(run("flatten([1,2,3,[[4,5],6]])") == run("[1,2,3,4,5,6]"), "test failed");
	CHECK(run("flatten([[1,2,3,4],5,6])") == run("[1,2,3,4,5,6]"), "test failed");
	CHECK(run("flatten([[[0,2,4],6,8],10,[12,14]])") == run("[0,2,4,6,8,10,12,14]"), "test failed");
}

BENCHMARK(map_function)
{
	static map_formula_callable* callable = nullptr;
	// Static like the raw pointers, so the objects outlive the call that made them.
	static variant callable_holder, element_holder;
	static formula* f = nullptr;
	if (callable == nullptr) {
		map_formula_callable* element = new map_formula_callable;
		element_holder = variant(element);
		element->add("x", variant(0));
		// All 1000 entries refer to the same element.
		std::vector<variant> items(1000, element_holder);
		callable = new map_formula_callable;
		callable_holder = variant(callable);
		callable->add("items", variant(&items));
		f = new formula(zml::value("map(items, 'obj', 0)"));
	}
	for (int n = 0; n < benchmark_iterations; ++n) {
		f->execute(*callable);
	}
}

} // namespace game_logic
