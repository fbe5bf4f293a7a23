// Tests of object type variations: the cache by list, rules applied in list order, what a varied type
// shares with its base, failed builds, load_variations and the id of a varied sub-type.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_events.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using objects_test::object_text;
typedef std::vector<std::string> names;

custom_object_type_ptr build(const std::string& body)
{
	objects_test::ensure_texture_manager();
	return custom_object_type_ptr(new custom_object_type(zml::parse_zml(object_text("crate", body))));
}

// Variation "id" setting attributes of the object node itself.
std::string set_variation(const std::string& id, const std::string& assignments)
{
	return "[object_variation]\nid=\"" + id + "\"\n[set]\n_target=self\n" + assignments + "\n[/set]\n[/object_variation]\n";
}

const std::string crate_body = "hitpoints=\"1\"\n"
                               "on_process=\"'p'\"\n"
                               "on_die=\"'d'\"\n"
                               "functions=\"def t_base(n) n\"\n"
                               "[consts]\nSPEED=\"3\"\n[/consts]\n"
                               "[object_type]\nid=\"lid\"\n[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n" +
                               set_variation("a", "hitpoints=\"5\"") + set_variation("b", "hitpoints=\"9\"") +
                               set_variation("die", "on_die=\"'2*4'\"") +
                               set_variation("funcs", "functions=\"'def t_other(n) n'\"") +
                               "[object_variation]\nid=\"fast\"\n[set]\n_target=elements.consts\nSPEED=\"4\"\n[/set]\n"
                               "[/object_variation]\n";

TEST(object_type_variation, each_list_is_its_own_cache_entry_with_rules_in_list_order)
{
	const custom_object_type_ptr t = build(crate_body);
	GTEST_ASSERT_TRUE(t->node());
	EXPECT_EQ(t->variations().size(), 5u);

	const const_custom_object_type_ptr ab = t->get_variation(names{"a", "b"});
	const const_custom_object_type_ptr ba = t->get_variation(names{"b", "a"});
	EXPECT_EQ(ab->hitpoints(), 9);
	EXPECT_EQ(ba->hitpoints(), 5);
	EXPECT_EQ(t->get_variation(names{"a", "b"}), ab);

	const const_custom_object_type_ptr a = t->get_variation(names{"a"});
	const const_custom_object_type_ptr a_unknown = t->get_variation(names{"a", "zzz"});
	const const_custom_object_type_ptr aa = t->get_variation(names{"a", "a"});
	EXPECT_EQ(a_unknown->hitpoints(), 5);
	EXPECT_NE(a_unknown, a);
	EXPECT_NE(aa, a);

	// The empty list: a plain copy, built once, not the base itself.
	const const_custom_object_type_ptr none = t->get_variation(names());
	EXPECT_NE(none.get(), t.get());
	EXPECT_EQ(none->hitpoints(), 1);
	EXPECT_EQ(t->get_variation(names()), none);

	// A varied type keeps its own node and variations, so it varies again,
	// but it has no sub-types.
	EXPECT_TRUE(t->find_sub_object("lid"));
	EXPECT_TRUE(ab->sub_objects().empty());
	EXPECT_EQ(ab->variations().size(), 5u);
	EXPECT_EQ(ab->get_variation(names{"a"})->hitpoints(), 5);
	EXPECT_EQ(ab->id(), "crate");
}

TEST(object_type_variation, unchanged_constants_share_handlers_and_functions)
{
	const custom_object_type_ptr t = build(crate_body);
	const int process = OBJECT_EVENT_PROCESS, die = OBJECT_EVENT_DIE;

	const const_custom_object_type_ptr a = t->get_variation(names{"a"});
	EXPECT_EQ(a->get_event_handler(process), t->get_event_handler(process));
	EXPECT_EQ(a->get_event_handler(die), t->get_event_handler(die));
	EXPECT_EQ(a->function_symbols(), t->function_symbols());

	// One handler's text changed: only that one is compiled again.
	const const_custom_object_type_ptr changed = t->get_variation(names{"die"});
	EXPECT_EQ(changed->get_event_handler(process), t->get_event_handler(process));
	GTEST_ASSERT_TRUE(changed->get_event_handler(die));
	EXPECT_NE(changed->get_event_handler(die), t->get_event_handler(die));
	EXPECT_EQ(changed->get_event_handler(die)->execute(), variant(8));

	// New "functions" without new constants: the base's table is kept.
	const const_custom_object_type_ptr funcs = t->get_variation(names{"funcs"});
	EXPECT_EQ(funcs->node()->attr("functions").str(), "def t_other(n) n");
	EXPECT_EQ(funcs->function_symbols(), t->function_symbols());

	// A changed constant compiles everything anew.
	const const_custom_object_type_ptr fast = t->get_variation(names{"fast"});
	EXPECT_EQ(fast->consts()->get_value("SPEED"), variant(4));
	EXPECT_NE(fast->get_event_handler(process), t->get_event_handler(process));
	EXPECT_NE(fast->get_event_handler(die), t->get_event_handler(die));
	EXPECT_NE(fast->function_symbols(), t->function_symbols());
	EXPECT_EQ(fast->function_symbols()->function_names(), names{"t_base"});
}

TEST(object_type_variation, a_failed_build_leaves_no_type_and_is_tried_again)
{
	int calls = 0;
	const particle_system_factory::maker old =
	    particle_system_factory::set_maker([&calls](zml::const_node_ptr node) -> const_particle_system_factory_ptr {
		    // Fails once, in the second build (the variation's).
		    if (++calls == 2) {
			    throw game_logic::formula_error();
		    }
		    (void)node;
		    return const_particle_system_factory_ptr();
	    });
	const custom_object_type_ptr t =
	    build("[consts]\nT_KEPT=\"7\"\n[/consts]\n[particle_system]\nid=\"smoke\"\ntype=\"simple\"\n[/particle_system]\n" +
	          set_variation("a", "hitpoints=\"5\""));
	EXPECT_THROW(t->get_variation(names{"a"}), game_logic::formula_error);
	// Both constants scopes were closed on the way out.
	EXPECT_TRUE(game_logic::get_constant("T_KEPT").is_null());
	const const_custom_object_type_ptr a = t->get_variation(names{"a"});
	particle_system_factory::set_maker(old);
	GTEST_ASSERT_TRUE(a);
	EXPECT_EQ(a->hitpoints(), 5);
	EXPECT_EQ(calls, 3);
	EXPECT_EQ(t->get_variation(names{"a"}), a);
}

TEST(object_type_variation, load_variations_builds_each_single_name_and_nothing_else)
{
	const custom_object_type_ptr t = build("load_variations=\"a, b,, fast\"\n" + crate_body);
	const game_logic::formula_callable_definition* before = game_logic::get_formula_callable_definition("object_type");
	EXPECT_EQ(before, &t->callable_definition());
	t->load_variations();
	// The last type built was the one of "fast"; asking again builds nothing.
	const game_logic::formula_callable_definition* after = game_logic::get_formula_callable_definition("object_type");
	const const_custom_object_type_ptr fast = t->get_variation(names{"fast"});
	EXPECT_EQ(after, &fast->callable_definition());
	EXPECT_EQ(t->get_variation(names{"a"})->hitpoints(), 5);
	EXPECT_EQ(t->get_variation(names{"b"})->hitpoints(), 9);
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), after);
	// A combination was not built in advance.
	t->get_variation(names{"a", "b"});
	EXPECT_NE(game_logic::get_formula_callable_definition("object_type"), after);
}

class object_type_variation_files : public objects_test::object_type_fixture
{
};

TEST_F(object_type_variation_files, a_varied_sub_type_keeps_its_dotted_id_and_loaded_variations_are_ready)
{
	object("crate", "load_variations=\"open\"\n" + set_variation("open", "hitpoints=\"2\"") +
	                    "[object_type]\nid=\"lid\"\n" + set_variation("red", "zorder=\"3\"") +
	                    "[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n");
	const const_custom_object_type_ptr lid = custom_object_type::get("crate.lid");
	GTEST_ASSERT_TRUE(lid);
	const const_custom_object_type_ptr red = lid->get_variation(names{"red"});
	EXPECT_EQ(red->zorder(), 3);
	EXPECT_EQ(red->id(), "crate.lid");
	// The type's own id is what its objects save, and it loads again.
	EXPECT_EQ(custom_object_type::get(red->id()), lid);

	const const_custom_object_type_ptr crate = custom_object_type::get("crate");
	const game_logic::formula_callable_definition* registered = game_logic::get_formula_callable_definition("object_type");
	EXPECT_EQ(crate->get_variation(names{"open"})->hitpoints(), 2);
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), registered);
}

} // namespace
