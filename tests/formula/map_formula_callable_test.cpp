// The map callable (fallback, inputs, markup round trip) and the lazy scopes of where.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using game_logic::map_formula_callable;

namespace
{

class self_callable : public game_logic::formula_callable
{
  public:
	self_callable() : formula_callable(true) {}
	variant get_value(const std::string& key) const override { return key == "z" ? variant(26) : variant(); }
	void get_inputs(std::vector<game_logic::formula_input>* inputs) const override
	{
		inputs->push_back(game_logic::formula_input("z"));
	}
};

TEST(map_formula_callable, answers_its_own_names_before_the_fallback)
{
	self_callable* fallback = new self_callable;
	const variant fallback_holder(fallback);
	map_formula_callable* m = new map_formula_callable(fallback);
	const variant holder(m);
	m->add("b", variant(2)).add("a", variant(1));
	EXPECT_EQ(m->query_value("a"), variant(1));
	EXPECT_EQ(m->query_value("z"), variant(26));
	EXPECT_TRUE(m->query_value("self") == fallback_holder);
	m->add("self", variant(5));
	EXPECT_EQ(m->query_value("self"), variant(5));

	m->set_value("z", variant(0));
	EXPECT_EQ(m->query_value("z"), variant(0));
	EXPECT_EQ(fallback->query_value("z"), variant(26));

	std::vector<game_logic::formula_input> inputs;
	m->get_inputs(&inputs);
	std::vector<std::string> names;
	for (const auto& i : inputs) {
		names.push_back(i.name);
	}
	EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "b", "self", "z"}));

	map_formula_callable* alone = new map_formula_callable;
	const variant alone_holder(alone);
	EXPECT_TRUE(alone->query_value("anything").is_null());
	variant& slot = alone->get_or_add("n");
	EXPECT_TRUE(slot.is_null());
	slot = variant(3);
	EXPECT_EQ(alone->query_value("n"), variant(3));
}

TEST(map_formula_callable, writes_values_that_read_back_unchanged)
{
	map_formula_callable* m = new map_formula_callable;
	const variant holder(m);
	m->add("i", variant(-4))
	    .add("d", game_logic::formula(zml::value("1.25")).execute())
	    .add("s", variant("it's"))
	    .add("n", variant())
	    .add("l", game_logic::formula(zml::value("[1, 'a', [2], null()]")).execute());
	const zml::node_ptr node(new zml::node("vars"));
	m->write(node);
	map_formula_callable* back = new map_formula_callable(zml::const_node_ptr(node));
	const variant back_holder(back);
	EXPECT_EQ(back->values().size(), m->values().size());
	for (const auto& entry : m->values()) {
		EXPECT_EQ(back->query_value(entry.first), entry.second) << entry.first;
	}
	map_formula_callable* empty = new map_formula_callable(zml::const_node_ptr());
	const variant empty_holder(empty);
	EXPECT_TRUE(empty->values().empty());
}

// A value nested deeper than a value may (no writer makes one) is told with the file and line it was
// read from, and kept as its text.
TEST(map_formula_callable, a_value_nested_too_deep_is_told_with_its_place)
{
	const std::string deep = std::string(1001, '[') + std::string(1001, ']');
	testing::internal::CaptureStderr();
	map_formula_callable* m =
	    new map_formula_callable(zml::parse_zml_of_file("userdata/save.cfg", "[tmp]\n\ndeep=\"" + deep + "\"\n[/tmp]\n"));
	const variant holder(m);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "userdata/save.cfg line 3: the value of 'deep' nests lists or maps more than 1000 deep: kept as its text\n");
	EXPECT_EQ(m->query_value("deep"), variant(deep));
}

TEST(where_scope, computes_a_binding_once_and_only_when_read)
{
	// A roll bound once and added to itself is always even.
	const game_logic::formula twice(zml::value("a + a where a = 1 d 1001"));
	for (int n = 0; n != 50; ++n) {
		EXPECT_EQ(twice.execute().as_int() % 2, 0);
	}
	// A binding that would fail is never evaluated when nothing names it.
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	scope->add("y", variant("text"));
	EXPECT_EQ(game_logic::formula(zml::value("5 where x = y - 1")).execute(*scope), variant(5));
	// Bindings see the enclosing names, not each other.
	scope->add("b", variant(100));
	EXPECT_EQ(game_logic::formula(zml::value("a where a = b, b = 1")).execute(*scope), variant(100));
}

// A clause reads constant and computed bindings alike, by name, whether it
// binds a few names or many (searched another way), and falls back to the
// enclosing scope for any other name, also one that sorts among the bound.
TEST(where_scope, constant_and_computed_bindings_few_or_many)
{
	game_logic::map_formula_callable* scope = new game_logic::map_formula_callable;
	const variant holder(scope);
	scope->add("y", variant(100));
	scope->add("b05x", variant(7));
	std::string many;
	for (int n = 1; n <= 12; ++n) {
		many += (n == 1 ? " where " : ", ") + std::string(n < 10 ? "b0" : "b") + std::to_string(n) + " = " +
		        (n == 9 ? "y + 9" : std::to_string(n));
	}
	const struct {
		std::string text;
		int expected;
	} cases[] = {
	    {"a + b where a = 1, b = y", 101},
	    {"c + c * a where c = y + 1, a = 2", 303},
	    {"y + a where a = 3", 103},
	    {"b01 + b06 + b12" + many, 19},
	    {"b09 + b09 + b08" + many, 226},
	    {"b05x + y" + many, 107},
	};
	for (const auto& c : cases) {
		const game_logic::formula f{zml::value(c.text)};
		for (int n = 0; n != 2; ++n) {
			EXPECT_EQ(f.execute(*scope), variant(c.expected)) << c.text;
		}
	}
	// A roll among many bindings is made once for every read of it.
	const game_logic::formula twice(zml::value("b03 + b03" + many.substr(0, many.find(", b03")) +
	                                           ", b03 = 1 d 1001" + many.substr(many.find(", b04"))));
	for (int n = 0; n != 50; ++n) {
		EXPECT_EQ(twice.execute().as_int() % 2, 0);
	}
}

} // namespace
