// The map callable (fallback, inputs, markup round trip) and the lazy scopes of where.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_node.hpp"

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

} // namespace
