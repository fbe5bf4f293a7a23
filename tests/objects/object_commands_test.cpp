// Tests of the commands object formulas return, run on custom objects of a small level: property commands
// by name and by slot, object state, execute, fire_event and schedule, debug messages and screen effects.
#include <gtest/gtest.h>

#include <ctime>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "core/random.hpp"
#include "game/achievements.hpp"
#include "game/preferences.hpp"
#include "gui/graphical_font.hpp"
#include "zml/zml_parser.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

// Evaluates formulas on a "bug" object to get command values, has an object execute them, and
// reads back the object, the level or the global screen state. Evaluating and executing are
// separate steps, and many tests turn on the gap between them: which object a command acts on,
// when its value is fixed, and when its due cycle is computed. The type's event handlers leave
// their traces in vars, which is how a test sees that an event ran. Debug mode, overlays, the draw
// position and the current level outlive an object, so the fixture sets them afresh for each test.
typedef boost::intrusive_ptr<custom_object> object_ptr;

// Formulas compiled directly in the tests receive this definition's address, through which names
// such as x can be resolved to slots. Being static, it outlives every formula that points to it.
const custom_object_callable& definition()
{
	static const custom_object_callable def;
	return def;
}

using objects_test::eval_on;

class object_commands : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		const std::string animations =
		    "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\n[/animation]\n"
		    "[animation]\nid=\"walk\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\n[/animation]\n";
		// Each handler leaves something a test can read: "ping" and "die" count their runs, "got"
		// keeps the x of its argument, and "blink" sets a mark. "loop" fires itself again without
		// end. "die" also writes vars.revive to the hitpoints, so a test chooses through that
		// variable whether the object comes back.
		object("bug",
		       "solid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n"
		       "on_ping=\"set(vars.pinged, vars.pinged + 1)\"\n"
		       "on_got=\"set(vars.got_x, arg.x)\"\n"
		       "on_loop=\"fire_event('loop')\"\n"
		       "on_die=\"[set(vars.died, vars.died + 1), set(hitpoints, vars.revive)]\"\n"
		       "on_blink=\"set(vars.type_blink, 1)\"\n" +
		           animations,
		       false);
		lvl_.set_as_current_level();
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
		// Debug mode is a setting of the whole process, and one test turns it on. It is switched
		// off both here and in TearDown so that the order of tests does not matter.
		preferences::parse_arg("--no-debug");
		scene_overlays::reset();
		last_draw_position() = screen_position();
	}
	void TearDown() override
	{
		preferences::parse_arg("--no-debug");
		scene_overlays::reset();
		object_type_fixture::TearDown();
	}

	// The counters start at 0 because the handlers add 1 to them, and revive starts at 0 so that a
	// dying object stays dead by default. got_x is left unset on purpose: null then means that the
	// "got" handler did not run.
	object_ptr make(int x = 0, int y = 0)
	{
		object_ptr o(new custom_object("bug", x, y, true));
		o->vars()->set_value("pinged", variant(0));
		o->vars()->set_value("died", variant(0));
		o->vars()->set_value("revive", variant(0));
		return o;
	}

	// The formula's commands executed by the object; false when one swallowed.
	bool run(custom_object& o, const std::string& text) { return o.execute_command(eval_on(o, text)); }

	level lvl_;
};

TEST_F(object_commands, set_and_add_by_name_by_slot_and_on_other_targets)
{
	// by_slot tells which kind of command is expected. A property of the object, bare or as a
	// literal name, becomes a slot_command; targets inside vars, three-argument forms and set_var
	// do not. Each object starts with x 10, n 10, s "a" and l [1], so add('x', -4) gives 6 and
	// add(vars.n, 2) gives 12.
	const struct {
		const char* command;
		const char* read;
		variant expected;
		bool by_slot;
	} cases[] = {
	    {"set(x, 5)", "x", variant(5), true},
	    {"set('x', 7)", "x", variant(7), true},
	    {"add(x, 1)", "x", variant(11), true},
	    {"add('x', -4)", "x", variant(6), true},
	    {"set(vars.v, 3)", "vars.v", variant(3), false},
	    {"add(vars.n, 2)", "vars.n", variant(12), false},
	    {"add(vars.s, 'b')", "vars.s", variant("ab"), false},
	    {"add(vars.l, [2])", "vars.l", eval_on(*make(), "[1, 2]"), false},
	    {"set(self, 'x', 9)", "x", variant(9), false},
	    {"set(null(), 'x', 8)", "x", variant(8), false},
	    {"set(vars, 'w', 4)", "vars.w", variant(4), false},
	    {"add(self, 'x', 5)", "x", variant(15), false},
	    {"set_var('fresh', 4)", "vars.fresh", variant(4), false},
	    {"set_var('n', 'text')", "vars.n", variant("text"), false},
	};
	for (const auto& c : cases) {
		// A new object for each row keeps the starting values true; add would otherwise build on
		// the result of the row before.
		const object_ptr o = make(10, 0);
		o->vars()->set_value("n", variant(10));
		o->vars()->set_value("s", variant("a"));
		o->vars()->set_value("l", eval_on(*o, "[1]"));
		const variant cmd = eval_on(*o, c.command);
		GTEST_ASSERT_TRUE(cmd.is_callable()) << c.command;
		EXPECT_EQ(dynamic_cast<const slot_command*>(cmd.as_callable()) != nullptr, c.by_slot) << c.command;
		EXPECT_TRUE(o->execute_command(cmd));
		EXPECT_EQ(eval_on(*o, c.read), c.expected) << c.command;
	}
}

TEST_F(object_commands, a_command_acts_on_the_object_that_executes_it_unless_it_names_a_target)
{
	const object_ptr maker = make(10, 0);
	const object_ptr runner = make(20, 0);
	// Each object names the other, so vars.other in a formula evaluated on maker means runner.
	// That is why set(vars.other, 'x', 70) changes runner's x.
	runner->vars()->set_value("other", variant(maker.get()));
	maker->vars()->set_value("other", variant(runner.get()));
	const struct {
		const char* command;
		int maker_x, runner_x;
		const char* var_read;
		int maker_var, runner_var;
	} cases[] = {
	    // Slot and name commands change whoever executes them.
	    {"set(x, 50)", 10, 50, "vars.pinged", 0, 0},
	    {"set('t_nothing_x', 1)", 10, 20, "vars.t_nothing_x", 0, 0},
	    // The variables of the object that evaluated the formula are fixed then.
	    {"set(vars.k, 1)", 10, 20, "vars.k", 1, 0},
	    // set_var changes the executing object's variables.
	    {"set_var('k', 1)", 10, 20, "vars.k", 0, 1},
	    // The three-argument form with an object changes that object.
	    {"set(vars.other, 'x', 70)", 10, 70, "vars.pinged", 0, 0},
	    {"set(self, 'x', 70)", 70, 20, "vars.pinged", 0, 0},
	};
	for (const auto& c : cases) {
		// The two objects serve all rows, so x and k are put back before each one.
		maker->set_value("x", variant(10));
		runner->set_value("x", variant(20));
		maker->vars()->set_value("k", variant(0));
		runner->vars()->set_value("k", variant(0));
		testing::internal::CaptureStderr();
		// The formula is evaluated on maker but executed by runner. If both were the same object,
		// the two possible targets could not be told apart.
		EXPECT_TRUE(runner->execute_command(eval_on(*maker, c.command)));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(maker->x(), c.maker_x) << c.command;
		EXPECT_EQ(runner->x(), c.runner_x) << c.command;
		if (std::string(c.var_read) != "vars.t_nothing_x") {
			EXPECT_EQ(eval_on(*maker, c.var_read), variant(c.maker_var)) << c.command;
			EXPECT_EQ(eval_on(*runner, c.var_read), variant(c.runner_var)) << c.command;
		}
	}
	// Each holds the other: let go, or neither would ever be freed.
	maker->vars()->set_value("other", variant());
	runner->vars()->set_value("other", variant());
}

TEST_F(object_commands, a_slot_command_is_reused_only_while_no_one_else_holds_it)
{
	const object_ptr o = make(10, 0);
	// One formula object is executed three times, because the command is kept for reuse by the
	// formula that made it.
	game_logic::formula f("set(x, x + 1)", get_custom_object_functions_symbol_table(), &definition());
	variant first = f.execute(*o);
	// A raw pointer adds no reference. Keeping a second variant here would hold the command, and
	// the reuse checked at the end could not happen.
	const game_logic::formula_callable* first_ptr = first.as_callable();
	// The first is still held: the second is a new command, and the first keeps its value.
	variant second = f.execute(*o);
	const game_logic::formula_callable* second_ptr = second.as_callable();
	// Both commands carry 11, since neither has been executed and x is still 10 at each
	// evaluation.
	EXPECT_NE(first_ptr, second_ptr);
	EXPECT_EQ(static_cast<const slot_command*>(first_ptr)->value(), variant(11));
	o->set_value("x", variant(30));
	// The command carries the value computed when the formula ran, so x goes from 30 to 11 and not
	// to 31.
	o->execute_command(first);
	EXPECT_EQ(o->x(), 11);
	first = variant();
	second = variant();
	// Released: the held command comes back with the new value.
	const variant third = f.execute(*o);
	// The reused command is the second, the last one made. Its value is computed afresh from x,
	// now 11, and gives 12.
	EXPECT_EQ(third.as_callable(), second_ptr);
	EXPECT_EQ(static_cast<const slot_command*>(third.as_callable())->value(), variant(12));
}

TEST_F(object_commands, set_var_and_three_argument_set_need_string_keys)
{
	const object_ptr o = make();
	// The statement runs in a child process, so ending the program there leaves this test running.
	// The expected text is a regular expression matched against what the child writes to stderr.
	EXPECT_EXIT(eval_on(*o, "set_var(1, 2)"), ::testing::ExitedWithCode(1),
	            "ERROR: type error: .*expected string");
	EXPECT_EXIT(eval_on(*o, "set(self, 3, 2)"), ::testing::ExitedWithCode(1), "expected string");
	// A first argument that is neither a name nor assignable is the general
	// form's key, which must be a string.
	EXPECT_EXIT(eval_on(*o, "set(1 + 2, 2)"), ::testing::ExitedWithCode(1), "expected string");
	EXPECT_EXIT(eval_on(*o, "add(vars.pinged + 1, 2)"), ::testing::ExitedWithCode(1), "expected string");
}

TEST_F(object_commands, an_unassignable_first_argument_is_read_as_the_key)
{
	// Joining or choosing strings makes an expression that cannot be assigned to, so its value is
	// taken as the name. With key "x", add gives 10 + 5 = 15. "n" is no property of the object, so
	// the last row reaches vars.n and gives 3 + 1 = 4.
	const struct {
		const char* command;
		const char* read;
		variant expected;
	} cases[] = {
	    {"set(vars.key + '', 25)", "x", variant(25)},
	    {"add(vars.key + '', 5)", "x", variant(15)},
	    {"set(if(vars.key = 'x', 'y', 'x'), 33)", "y", variant(33)},
	    {"add(vars.count_key + '', 1)", "vars.n", variant(4)},
	};
	for (const auto& c : cases) {
		const object_ptr o = make(10, 0);
		o->vars()->set_value("key", variant("x"));
		o->vars()->set_value("count_key", variant("n"));
		o->vars()->set_value("n", variant(3));
		const variant cmd = eval_on(*o, c.command);
		GTEST_ASSERT_TRUE(cmd.is_callable()) << c.command;
		// The name is known only once the expression has been evaluated, so no slot can be chosen
		// when the formula is compiled and the command goes by name.
		EXPECT_EQ(dynamic_cast<const slot_command*>(cmd.as_callable()), nullptr) << c.command;
		testing::internal::CaptureStderr();
		EXPECT_TRUE(o->execute_command(cmd));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(eval_on(*o, c.read), c.expected) << c.command;
	}
}

TEST_F(object_commands, a_named_target_that_is_null_or_no_object_means_the_executing_object)
{
	const object_ptr o = make(10, 0);
	const object_ptr other = make(40, 0);
	o->vars()->set_value("other", variant(other.get()));
	// vars.nobody was never set and reads as null, so the command falls back to the object that
	// executes it: add gives 10 + 5 = 15 there and leaves the other at 40. With vars.other the
	// same command gives 45 on the other object and leaves this one at 10.
	const struct {
		const char* command;
		int own_x, other_x;
	} cases[] = {
	    {"set(vars.other.x, 5)", 10, 5},
	    {"add(vars.other.x, 5)", 10, 45},
	    {"set(vars.nobody.x, 5)", 5, 40},
	    {"add(vars.nobody.x, 5)", 15, 40},
	};
	for (const auto& c : cases) {
		o->set_value("x", variant(10));
		other->set_value("x", variant(40));
		EXPECT_TRUE(o->execute_command(eval_on(*o, c.command)));
		EXPECT_EQ(o->x(), c.own_x) << c.command;
		EXPECT_EQ(other->x(), c.other_x) << c.command;
	}
	o->vars()->set_value("other", variant());
}

// In a user function's body the definition holds the argument names: a key
// that is one of them names the object's property of that name, never the
// object's slot at the argument's position.
TEST_F(object_commands, set_and_add_in_a_user_function_body_never_write_an_argument_position_as_a_slot)
{
	const int x_slot = custom_object_callable::lookup_slot("x");
	GTEST_ASSERT_GE(x_slot, 0);
	std::string args, call_args;
	// Puts exactly x_slot filler arguments before t_key, so that t_key's position equals the slot
	// of x. Were that slot 3, the list would be a0,a1,a2,t_key with t_key at position 3. Mistaking
	// the position for a slot would then write x, which the check of x below would show.
	for (int i = 0; i < x_slot; ++i) {
		args += "a" + std::to_string(i) + ",";
		call_args += "0,";
	}
	args += "t_key";
	call_args += "0";
	// The test functions go into a table of their own, so they are not added to the shared one
	// that eval_on and the other tests use.
	custom_object_function_symbol_table table;
	init_custom_object_functions(
	    zml::parse_zml("[functions]\n"
	                   "[function]\nname=\"t_set_key\"\nargs=\"" +
	                   args +
	                   "\"\nformula=\"set(t_key, 9)\"\n[/function]\n"
	                   "[function]\nname=\"t_add_key\"\nargs=\"" +
	                   args +
	                   "\"\nformula=\"add(t_key, 2)\"\n[/function]\n"
	                   "[function]\nname=\"t_set_x\"\nargs=\"v\"\nformula=\"set(x, v)\"\n[/function]\n"
	                   "[/functions]\n"),
	    table);
	// The argument t_key is passed as 0 while the object's variable t_key holds 5. Adding 2 gives
	// 7, which shows that the object's value is the one added to, and not the argument's.
	const struct {
		std::string call;
		int x;
		variant key;
	} cases[] = {
	    {"t_set_key(" + call_args + ")", 10, variant(9)},
	    {"t_add_key(" + call_args + ")", 10, variant(7)},
	    // A property name that is no argument is the object's property.
	    {"t_set_x(31)", 31, variant(5)},
	};
	for (const auto& c : cases) {
		const object_ptr o = make(10, 0);
		o->vars()->set_value("t_key", variant(5));
		const variant cmd = game_logic::formula(c.call, &table, &definition()).execute(*o);
		GTEST_ASSERT_TRUE(cmd.is_callable()) << c.call;
		// Inside a function body even set(x, v), whose key is no argument, yields a command by
		// name rather than by slot.
		EXPECT_EQ(dynamic_cast<const slot_command*>(cmd.as_callable()), nullptr) << c.call;
		EXPECT_TRUE(o->execute_command(cmd));
		EXPECT_EQ(o->x(), c.x) << c.call;
		EXPECT_EQ(eval_on(*o, "vars.t_key"), c.key) << c.call;
	}
}

TEST_F(object_commands, a_handler_value_runs_its_commands_depth_first_and_a_swallow_stops_the_event)
{
	// passes_on is what execute_command returns. A swallow turns it false but does not cut the
	// list short: the first row still appends 'b' after swallowing. A swallow inside a nested list
	// counts for the whole value, and values that hold no command do nothing and pass the event
	// on.
	const struct {
		const char* value;
		const char* log;
		bool passes_on;
	} cases[] = {
	    {"[add(vars.s, 'a'), swallow_event(), add(vars.s, 'b')]", "ab", false},
	    {"[[add(vars.s, 'a'), [add(vars.s, 'b')]], add(vars.s, 'c')]", "abc", true},
	    {"[[swallow_event()], add(vars.s, 'a')]", "a", false},
	    {"5", "", true},
	    {"'text'", "", true},
	    {"{'a' -> 1}", "", true},
	    {"null()", "", true},
	    {"[]", "", true},
	};
	for (const auto& c : cases) {
		const object_ptr o = make();
		o->vars()->set_value("s", variant(""));
		EXPECT_EQ(run(*o, c.value), c.passes_on) << c.value;
		EXPECT_EQ(eval_on(*o, "vars.s"), variant(c.log)) << c.value;
	}
	// A value kept and executed again acts again.
	const object_ptr o = make();
	o->vars()->set_value("s", variant(""));
	const variant kept = eval_on(*o, "[add(vars.s, 'x')]");
	o->execute_command(kept);
	// Executing does not use a command up, and add reads the variable when it is executed, so the
	// second run appends to the first run's "x".
	o->execute_command(kept);
	EXPECT_EQ(eval_on(*o, "vars.s"), variant("xx"));
}

TEST_F(object_commands, a_call_with_constant_arguments_is_folded_into_one_command)
{
	const object_ptr o = make(10, 0);
	game_logic::formula constant("set('x', 5)", get_custom_object_functions_symbol_table(), &definition());
	const variant first = constant.execute(*o);
	const variant second = constant.execute(*o);
	// The first result is still held here, yet the second evaluation returns the same command. A
	// slot command with a computed value would be made anew in this situation; the constant one
	// can be shared because its value cannot differ.
	EXPECT_EQ(first.as_callable(), second.as_callable());
	// Reading any name of a command gives null.
	EXPECT_EQ(first.as_callable()->query_value("x"), variant());
	EXPECT_EQ(first.as_callable()->query_value("value"), variant());
	o->execute_command(first);
	EXPECT_EQ(o->x(), 5);
	// "object" makes a new object at every evaluation: it is never folded.
	game_logic::formula make_object("object('bug')", get_custom_object_functions_symbol_table(),
	                                &definition());
	// Both temporary results live until the end of the whole expression, so the second object
	// cannot reuse the first one's address and the comparison is sound.
	EXPECT_NE(make_object.execute(*o).as_callable(), make_object.execute(*o).as_callable());
}

TEST_F(object_commands, facing_and_animation)
{
	// The number is cut to a whole one and must then be above zero to face right: 1.9 becomes 1
	// and faces right, 0.5 becomes 0 and faces left, and null counts as left.
	const struct {
		const char* facing;
		bool right;
	} cases[] = {{"1", true},       {"2", true},   {"0", false},  {"-1", false},
	             {"null()", false}, {"1.9", true}, {"0.5", false}};
	for (const auto& c : cases) {
		const object_ptr o = make();
		// Turns the object the opposite way first, so that a facing command without effect cannot
		// pass by luck.
		run(*o, std::string("facing(") + (c.right ? "0" : "1") + ")");
		EXPECT_EQ(o->face_right(), !c.right);
		run(*o, std::string("facing(") + c.facing + ")");
		EXPECT_EQ(o->face_right(), c.right) << c.facing;
	}
	const object_ptr o = make();
	run(*o, "animation('walk')");
	EXPECT_EQ(o->frame_name(), "walk");
	EXPECT_EXIT(eval_on(*o, "animation(3)"), ::testing::ExitedWithCode(1), "expected string");
	EXPECT_EXIT(eval_on(*o, "facing('left')"), ::testing::ExitedWithCode(1), "expected int");
}

TEST_F(object_commands, set_solid_takes_its_corners_in_any_order)
{
	// Both corners belong to the rectangle: 0 to 10 covers 11 pixels, and equal corners still
	// cover one. Leaving out the last argument clears, just as 0 does. For the two widest rows the
	// expected rectangle is simply all of the pixels tested.
	const struct {
		const char* command;
		rect solid; // the pixels solid afterwards, inclusive corners; w 0 for none
	} cases[] = {
	    {"set_solid(0, 0, 10, 10, 1)", rect(0, 0, 11, 11)},
	    {"set_solid(10, 10, 0, 0, 1)", rect(0, 0, 11, 11)},
	    {"set_solid(10, 0, 0, 10, 'yes')", rect(0, 0, 11, 11)},
	    {"set_solid(5, 5, 5, 5, 1)", rect(5, 5, 1, 1)},
	    {"set_solid(0, 0, 10, 10)", rect()},
	    {"set_solid(0, 0, 10, 10, 0)", rect()},
	    // Corners as far apart as int allows: the level and the margin around it are set, at once.
	    {"set_solid(-2147483648, -2147483648, 2147483647, 2147483647, 1)", rect(-1, -1, 13, 13)},
	    {"set_solid(2147483647, 2147483647, -2147483648, -2147483648, 1)", rect(-1, -1, 13, 13)},
	};
	for (const auto& c : cases) {
		// Each row gets its own level, made current because the command writes to the current
		// level.
		level lvl;
		lvl.set_as_current_level();
		lvl.add_solid_rect(0, 0, 11, 11, 0, 0, 0);
		// The area must start in the opposite state for the result to prove anything. It is filled
		// above, which suits the rows that clear; for rows ending in 1 or 'yes' it is emptied
		// again, so that any solid pixel found comes from the command.
		if (std::string(c.command).find(", 1)") != std::string::npos ||
		    std::string(c.command).find("'yes'") != std::string::npos) {
			lvl.set_solid_area(rect(0, 0, 11, 11), false);
		}
		const object_ptr o = make(200, 200);
		run(*o, c.command);
		// Runs one pixel past the area on every side, to catch a rectangle that is one pixel too
		// large.
		for (int y = -1; y <= 11; ++y) {
			for (int x = -1; x <= 11; ++x) {
				const bool inside = c.solid.w() > 0 && x >= c.solid.x() && x < c.solid.x2() &&
				                    y >= c.solid.y() && y < c.solid.y2();
				EXPECT_EQ(lvl.solid(x, y), inside) << c.command << " at " << x << "," << y;
			}
		}
	}
	// The levels made in the loop are gone by now, so the fixture's level is made current again.
	lvl_.set_as_current_level();
}

TEST_F(object_commands, resolve_solid_is_decided_by_the_budget_left)
{
	// A floor from y 100 down; the object's 16-pixel body sinks 3 pixels into it at y 87.
	lvl_.add_solid_rect(-500, 100, 500, 300, 0, 0, 0);
	// Positions are in hundredths of a pixel. From y 87 the body is free at y 84, after three
	// steps of -1. A budget of 3 is not enough and the object is put back; 4 is enough. With steps
	// of -2 it passes 85 and is free at 83 after two steps, which needs a budget of 3. Failing
	// from 8750 ends at 8700, since being put back drops the fraction.
	const struct {
		const char* command;
		int start_centi_y;
		int end_centi_y;
	} cases[] = {
	    {"resolve_solid(self, 0, -1)", 8700, 8400},
	    {"resolve_solid(self, 0, -1, 3)", 8700, 8700},
	    {"resolve_solid(self, 0, -1, 4)", 8700, 8400},
	    {"resolve_solid(self, 0, -2, 3)", 8750, 8300},
	    {"resolve_solid(self, 0, -2, 2)", 8750, 8700},
	    // No budget: put back at its own position in whole pixels.
	    {"resolve_solid(self, 0, -1, 0)", 8750, 8700},
	    // A negative budget changes nothing at all.
	    {"resolve_solid(self, 0, -1, -1)", 8750, 8750},
	    // Free from the start: stays where it is.
	    {"resolve_solid(self, 0, -1)", 5050, 5050},
	};
	for (const auto& c : cases) {
		const object_ptr o = make(0, 0);
		o->set_centi_pos(0, c.start_centi_y);
		run(*o, c.command);
		EXPECT_EQ(o->centi_y(), c.end_centi_y) << c.command << " from " << c.start_centi_y;
	}
	const object_ptr o = make(0, 0);
	EXPECT_TRUE(eval_on(*o, "resolve_solid(null(), 0, -1)").is_null());
	EXPECT_TRUE(eval_on(*o, "resolve_solid(vars, 0, -1)").is_null());
	// The distances are converted even when there is no object to move, so a bad number is
	// reported although a null target alone gives null.
	EXPECT_EXIT(eval_on(*o, "resolve_solid(null(), 'up', -1)"), ::testing::ExitedWithCode(1), "expected int");
}

TEST_F(object_commands, move_to_standing_lands_an_object_in_the_air)
{
	lvl_.add_solid_rect(-500, 100, 500, 300, 0, 0, 0);
	const object_ptr o = make(0, 20);
	// Makes sure that the object starts in the air; were it standing already, the check after the
	// command would prove nothing.
	EXPECT_EQ(o->is_standing(lvl_), 0);
	run(*o, "move_to_standing()");
	EXPECT_NE(o->is_standing(lvl_), 0);
	// The floor starts at y 100 and the body is 16 pixels high, so the object stands at 100 - 16 =
	// 84.
	EXPECT_EQ(o->y(), 84);
}

// The hitpoints are set to 0 before the "die" event fires, so what the handler writes is what
// remains. With revive at 3 the object ends with 3; in the opposite order it would end with 0. The
// count of 1 shows that the event fires once for each die().
TEST_F(object_commands, die_fires_die_and_the_handler_may_bring_the_object_back)
{
	const object_ptr o = make();
	run(*o, "die()");
	EXPECT_EQ(o->hitpoints(), 0);
	EXPECT_EQ(eval_on(*o, "vars.died"), variant(1));
	const object_ptr back = make();
	back->vars()->set_value("revive", variant(3));
	run(*back, "die()");
	EXPECT_EQ(back->hitpoints(), 3);
	EXPECT_EQ(eval_on(*back, "vars.died"), variant(1));
}

TEST_F(object_commands, execute_runs_the_commands_on_the_given_object)
{
	const object_ptr caller = make(10, 0);
	const object_ptr other = make(20, 0);
	caller->vars()->set_value("other", variant(other.get()));
	// The list is made by a formula evaluated on the caller, but its commands have no target of
	// their own, so all three act on the object that execute names.
	EXPECT_TRUE(run(*caller, "execute(vars.other, [set(x, 77), animation('walk'), fire_event('ping')])"));
	EXPECT_EQ(other->x(), 77);
	EXPECT_EQ(other->frame_name(), "walk");
	EXPECT_EQ(eval_on(*other, "vars.pinged"), variant(1));
	EXPECT_EQ(caller->x(), 10);
	EXPECT_EQ(caller->frame_name(), "normal");
	EXPECT_EQ(eval_on(*caller, "vars.pinged"), variant(0));
	// A swallow inside does not stop the event whose handler returned execute.
	EXPECT_TRUE(run(*caller, "execute(vars.other, swallow_event())"));
	EXPECT_FALSE(run(*caller, "swallow_event()"));
	// This object has a "blink" handler of its own as well as its type's. A swallow by its own
	// handler would keep the type's from running. Here the swallow happens inside execute, so the
	// type's handler still runs and leaves its mark.
	const object_ptr swallower(new custom_object(
	    zml::parse_zml("[character]\ntype=bug\non_blink=\"execute(vars.other, swallow_event())\"\n"
	                   "[/character]\n")));
	swallower->vars()->set_value("other", variant(other.get()));
	swallower->handle_event("blink");
	EXPECT_EQ(eval_on(*swallower, "vars.type_blink"), variant(1));

	EXPECT_EXIT(eval_on(*caller, "execute(null(), [])"), ::testing::ExitedWithCode(1), "expected object");
	EXPECT_EXIT(eval_on(*caller, "execute(vars, [])"), ::testing::ExitedWithCode(1),
	            "ERROR: could not convert type");
}

TEST_F(object_commands, fire_event_targets_and_arguments)
{
	// With two arguments, the kind of the first decides the meaning: a string is the event's name
	// and the second is its argument, while anything else is taken as the target and the second is
	// the name. The x stored by "got" tells who was passed: 20 is the other object, 10 the caller.
	const struct {
		const char* command;
		int caller_pinged, other_pinged;
		const char* got_x_on; // the object whose "got" handler ran, with the caller's x (10) or other's (20)
		int got_x;
	} cases[] = {
	    {"fire_event('ping')", 1, 0, "", 0},
	    {"fire_event(vars.other, 'ping')", 0, 1, "", 0},
	    {"fire_event('got', vars.other)", 0, 0, "caller", 20},
	    {"fire_event(vars.other, 'got', self)", 0, 0, "other", 10},
	    {"fire_event(null(), 'ping')", 0, 0, "", 0},
	    {"fire_event(null(), 'got', self)", 0, 0, "", 0},
	};
	for (const auto& c : cases) {
		const object_ptr caller = make(10, 0);
		const object_ptr other = make(20, 0);
		caller->vars()->set_value("other", variant(other.get()));
		const variant cmd = eval_on(*caller, c.command);
		// A null target makes the whole call give null, so no command is left to execute. Rows are
		// recognised by the null() in their text.
		EXPECT_EQ(cmd.is_null(), std::string(c.command).find("null()") != std::string::npos) << c.command;
		caller->execute_command(cmd);
		EXPECT_EQ(eval_on(*caller, "vars.pinged"), variant(c.caller_pinged)) << c.command;
		EXPECT_EQ(eval_on(*other, "vars.pinged"), variant(c.other_pinged)) << c.command;
		const std::string on = c.got_x_on;
		// Null is expected on whichever object did not receive the event, so a handler run on the
		// wrong object, or on both, fails here.
		EXPECT_EQ(eval_on(*caller, "vars.got_x"), on == "caller" ? variant(c.got_x) : variant()) << c.command;
		EXPECT_EQ(eval_on(*other, "vars.got_x"), on == "other" ? variant(c.got_x) : variant()) << c.command;
	}
	// A fire_event without a target, run through execute, fires on that object.
	const object_ptr caller = make(10, 0);
	const object_ptr other = make(20, 0);
	caller->vars()->set_value("other", variant(other.get()));
	run(*caller, "execute(vars.other, fire_event('ping'))");
	EXPECT_EQ(eval_on(*other, "vars.pinged"), variant(1));
	EXPECT_EQ(eval_on(*caller, "vars.pinged"), variant(0));

	EXPECT_EXIT(eval_on(*caller, "fire_event(3)"), ::testing::ExitedWithCode(1), "expected string");
	EXPECT_EXIT(eval_on(*caller, "fire_event(vars, 'ping')"), ::testing::ExitedWithCode(1),
	            "ERROR: could not convert type");
	EXPECT_EXIT(eval_on(*caller, "fire_event('got', 5)"), ::testing::ExitedWithCode(1), "expected object");
	// A first argument that is not a string is read as the target, which is why 5 is refused as an
	// object and not as an event name.
	EXPECT_EXIT(eval_on(*caller, "fire_event(5, 'ping')"), ::testing::ExitedWithCode(1), "expected object");
}

TEST_F(object_commands, a_handler_firing_its_own_event_stops_at_the_nesting_cap)
{
	const object_ptr o = make();
	testing::internal::CaptureStderr();
	// The "loop" handler fires "loop" again, so without a cap the calls would nest until the stack
	// ran out. The cap throws an exception, which can be caught here, instead of ending the
	// program.
	EXPECT_THROW(o->handle_event("loop"), game_logic::formula_error);
	const std::string err = testing::internal::GetCapturedStderr();
	// Only the first line is compared, so anything further written to stderr while the nested
	// events unwind does not matter.
	EXPECT_EQ(
	    err.substr(0, err.find('\n') + 1),
	    "ERROR: data/objects/bug.cfg line 7: events of object type 'bug' nest more than 1000 deep at event "
	    "'loop'\n");
	// The object still works afterwards.
	EXPECT_EQ(o->event_depth(), 0);
	EXPECT_EQ(o->event_arg(), nullptr);
	run(*o, "fire_event('ping')");
	EXPECT_EQ(eval_on(*o, "vars.pinged"), variant(1));
}

TEST_F(object_commands, schedule_runs_at_the_first_processing_at_or_after_the_due_cycle)
{
	const object_ptr o = make(0, 0);
	lvl_.add_character(o);
	lvl_.set_cycle(10);
	// The commands are given out of order to show that the queue sorts them. At cycle 10 the
	// delays give 10 + 5 = 15 twice, 10 + 0 = 10, 10 - 3 = 7, and 10 + 6 = 16, with 6.9 cut to 6.
	run(*o, "[schedule(5, set(vars.a, 1)), schedule(5, set(vars.b, 1)), schedule(0, set(vars.now, 1)), "
	        "schedule(-3, set(vars.past, 1)), schedule(6.9, set(vars.six, 1))]");
	const std::vector<std::pair<int, variant>>& queued = o->scheduled_commands();
	GTEST_ASSERT_EQ(queued.size(), 5u);
	std::vector<int> due;
	for (const auto& q : queued) {
		due.push_back(q.first);
	}
	EXPECT_EQ(due, (std::vector<int>{7, 10, 15, 15, 16}));
	o->process(lvl_);
	EXPECT_EQ(eval_on(*o, "[vars.now, vars.past, vars.a, vars.b]"), eval_on(*o, "[1, 1, null(), null()]"));
	lvl_.set_cycle(14);
	o->process(lvl_);
	EXPECT_TRUE(eval_on(*o, "vars.a").is_null());
	// Not processed at 15: both due at 15 run at 16, with the one due then.
	lvl_.set_cycle(16);
	o->process(lvl_);
	EXPECT_EQ(eval_on(*o, "[vars.a, vars.b, vars.six]"), eval_on(*o, "[1, 1, 1]"));
	EXPECT_TRUE(o->scheduled_commands().empty());
	// The due cycle is fixed when the command executes, not when the formula ran.
	const variant later = eval_on(*o, "schedule(2, set(vars.c, 1))");
	lvl_.set_cycle(40);
	o->execute_command(later);
	GTEST_ASSERT_EQ(o->scheduled_commands().size(), 1u);
	EXPECT_EQ(o->scheduled_commands()[0].first, 42);
	lvl_.remove_character(o);
	EXPECT_EXIT(eval_on(*o, "schedule('soon', [])"), ::testing::ExitedWithCode(1), "expected int");
}

// A delay at the ends of int is due at the end of int it reaches, never at a cycle wrapped round: the
// greatest is due after every cycle a level counts, the least at once.
TEST_F(object_commands, schedule_at_the_ends_of_int_is_due_where_int_ends)
{
	const object_ptr o = make(0, 0);
	lvl_.add_character(o);
	lvl_.set_cycle(1000);
	run(*o, "[schedule(2147483647, set(vars.never, 1)), schedule(-2147483648, set(vars.now, 1))]");
	const std::vector<std::pair<int, variant>>& queued = o->scheduled_commands();
	GTEST_ASSERT_EQ(queued.size(), 2u);
	// The sum 1000 + (-2147483648) fits in an int and is kept exactly. It is written in two
	// subtractions because 2147483648 itself is no int literal.
	EXPECT_EQ(queued[0].first, 1000 - 2147483647 - 1);
	// Here 1000 + 2147483647 would overflow, so the due cycle is held at the greatest int. Wrapped
	// round, it would be negative and the command would run at once.
	EXPECT_EQ(queued[1].first, 2147483647);
	o->process(lvl_);
	EXPECT_EQ(eval_on(*o, "[vars.now, vars.never]"), eval_on(*o, "[1, null()]"));
	lvl_.set_cycle(1 << 30);
	o->process(lvl_);
	EXPECT_TRUE(eval_on(*o, "vars.never").is_null());
	lvl_.remove_character(o);
}

TEST_F(object_commands, debug_evaluates_nothing_outside_debug_mode)
{
	const object_ptr o = make();
	o->vars()->set_value("zero", variant(0));
	// Dividing by zero would end the program: these are not evaluated.
	EXPECT_TRUE(eval_on(*o, "debug(1 / vars.zero)").is_null());
	EXPECT_EQ(eval_on(*o, "debug_fn(1 / vars.zero, 5)"), variant(5));
	ASSERT_TRUE(preferences::parse_arg("--debug"));
	const variant cmd = eval_on(*o, "debug(1, 'a', [2, 3])");
	const debug_command* d = dynamic_cast<const debug_command*>(cmd.as_callable());
	GTEST_ASSERT_NE(d, nullptr);
	// The arguments are joined by single spaces and written as formula values, so a string keeps
	// its quotes.
	EXPECT_EQ(d->text(), "1 'a' [2, 3]");
	const variant one = eval_on(*o, "debug({'k' -> 'v'})");
	EXPECT_EQ(dynamic_cast<const debug_command*>(one.as_callable())->text(), "{'k'->'v'}");
	// In debug mode the first argument is evaluated, so the same formula that gave 5 above now
	// ends the program.
	EXPECT_EXIT(eval_on(*o, "debug_fn(1 / vars.zero, 5)"), ::testing::ExitedWithCode(1), "");
}

TEST_F(object_commands, screen_flash_title_and_shake)
{
	const object_ptr o = make();
	// Without the second list the colour does not change over time, so the delta is all zeros.
	// Flashes are added to a list, which is why the next one is found at index 1.
	run(*o, "screen_flash([255, 0, 0, 128], 3)");
	GTEST_ASSERT_EQ(scene_overlays::screen_flashes().size(), 1u);
	const scene_overlays::screen_flash& f = scene_overlays::screen_flashes()[0];
	EXPECT_EQ(f.color.to_string(), "255,0,0,128");
	EXPECT_EQ(f.delta.to_string(), "0,0,0,0");
	EXPECT_EQ(f.duration, 3);
	run(*o, "screen_flash([0, 0, 0, 0], [1, -2, 3.7, 4], 9)");
	GTEST_ASSERT_EQ(scene_overlays::screen_flashes().size(), 2u);
	EXPECT_EQ(scene_overlays::screen_flashes()[1].delta.to_string(), "1,-2,3,4");

	const struct {
		const char* command;
		const char* text;
		// Without a count a title stays 50 frames. A null count is read as 0, not as missing, and
		// 2.5 is cut to 2.
		int frames;
	} titles[] = {{"title('Meadow')", "Meadow", 50},
	              {"title('Cave', 7)", "Cave", 7},
	              {"title('Dark', null())", "Dark", 0},
	              {"title('Dusk', 2.5)", "Dusk", 2}};
	for (const auto& t : titles) {
		run(*o, t.command);
		EXPECT_EQ(scene_overlays::title_text(), t.text);
		EXPECT_EQ(scene_overlays::title_frames_left(), t.frames) << t.command;
	}

	// An old value is put in first to show that the command replaces the shake and does not add to
	// it: the offset must end at 1, not at 1000.
	last_draw_position().shake_x_offset = 999;
	run(*o, "shake_screen(1, -2, 3, -4)");
	const screen_position& pos = last_draw_position();
	EXPECT_EQ((std::vector<int>{pos.shake_x_offset, pos.shake_y_offset, pos.shake_x_velocity,
	                            pos.shake_y_velocity}),
	          (std::vector<int>{1, -2, 3, -4}));
}

TEST_F(object_commands, screen_flash_with_a_bad_argument_shape_ends_the_program)
{
	const object_ptr o = make();
	// EXPECT_EXIT treats this text as a regular expression, so the brackets and parentheses are
	// escaped to match as plain characters.
	const char* const message = "DATA ERROR: BAD ARGUMENT TO screen_flash\\(\\) FUNCTION: ARGUMENT FORMAT IS "
	                            "screen_flash\\(\\[r,g,b,a\\], \\(optional\\)\\[dr,dg,db,da\\], duration\\)";
	// The rows break one rule each: a list that is too short, a map or a short list as the change,
	// a number in place of the colour, and a duration that is not whole. Unlike a title's frame
	// count, 2.5 is refused here and not cut.
	for (const char* bad :
	     {"screen_flash([1, 2, 3], 5)", "screen_flash([1, 2, 3, 4], {'a' -> 1}, 5)",
	      "screen_flash([1, 2, 3, 4], 2.5)", "screen_flash([1, 2, 3, 4], [1, 2], 5)", "screen_flash(5, 5)"}) {
		EXPECT_EXIT(eval_on(*o, bad), ::testing::ExitedWithCode(1), message) << bad;
	}
}

TEST_F(object_commands, blur_removes_creates_and_updates_the_trail)
{
	const object_ptr o = make();
	// The script gives alpha and fade in thousandths: 500 becomes 0.5. The fade left out comes to
	// 0.01 and the granularity to 1.
	run(*o, "blur(500)");
	GTEST_ASSERT_TRUE(o->blur());
	EXPECT_DOUBLE_EQ(o->blur()->start_alpha(), 0.5);
	EXPECT_DOUBLE_EQ(o->blur()->fade(), 0.01);
	EXPECT_EQ(o->blur()->granularity(), 1);
	// Only the address is kept, to show that the second command changes this trail in place
	// instead of replacing it.
	const blur_info* trail = o->blur().get();
	run(*o, "blur(250, 20, 3)");
	// The trail is kept; only its settings change.
	EXPECT_EQ(o->blur().get(), trail);
	EXPECT_DOUBLE_EQ(o->blur()->start_alpha(), 0.25);
	EXPECT_DOUBLE_EQ(o->blur()->fade(), 0.02);
	EXPECT_EQ(o->blur()->granularity(), 3);
	run(*o, "blur()");
	EXPECT_FALSE(o->blur());
}

TEST_F(object_commands, text_uses_the_default_font_and_twice_the_size)
{
	// Registers a font under the id "default", which text looks up when no font is named.
	graphical_font::init(
	    zml::parse_zml("[fonts]\n[font]\nid=\"default\"\ntexture=\"gui/t_missing.png\"\n[chars]\n"
	                   "chars=\"hi\"\nrect=\"0,0,4,6\"\n[/chars]\n[/font]\n[/fonts]\n"));
	// The size is cut to a whole number before it is doubled: 2.7 becomes 2 and then 4, not 5.
	// Left out it counts as 1 and gives 2, while null counts as 0.
	const struct {
		const char* command;
		int size;
		bool centered;
	} cases[] = {{"text('hi')", 2, false},
	             {"text('hi', 'default', 3, 'yes')", 6, true},
	             {"text('hi', 'default', null(), 0)", 0, false},
	             {"text('hi', 'default', 2.7)", 4, false}};
	for (const auto& c : cases) {
		const object_ptr o = make();
		run(*o, c.command);
		GTEST_ASSERT_TRUE(o->text()) << c.command;
		EXPECT_EQ(o->text()->text, "hi");
		EXPECT_EQ(o->text()->font, graphical_font::get("default"));
		EXPECT_EQ(o->text()->size, c.size) << c.command;
		EXPECT_EQ(o->text()->centered, c.centered) << c.command;
	}
	// A size past what a text is drawn at is held, and told once in the formula's own numbers.
	testing::internal::CaptureStderr();
	for (const char* size : {"4096", "-2147483648"}) {
		const object_ptr held = make();
		run(*held, std::string("text('hi', 'default', ") + size + ")");
		GTEST_ASSERT_TRUE(held->text()) << size;
		// The limit applies to the formula's own number: 4096 is held at 512 and then doubled to
		// 1024, and the negative size is held at 0. The message therefore speaks of 4096 and of 0
		// to 512, not of the doubled values.
		EXPECT_EQ(held->text()->size, size[0] == '-' ? 0 : 1024) << size;
	}
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_NE(told.find(": size=4096 set by a formula lies outside 0 to 512, "), std::string::npos) << told;
	const object_ptr o = make();
	EXPECT_DEATH(run(*o, "text('hi', 'no_such_font')"), "UNKNOWN FONT: no_such_font");
	EXPECT_EXIT(eval_on(*o, "text(5)"), ::testing::ExitedWithCode(1), "expected string");
}

TEST_F(object_commands, end_game_sets_the_flag_of_the_level_it_runs_against)
{
	const object_ptr o = make();
	level other;
	const variant cmd = eval_on(*o, "end_game()");
	// Executes the command directly against a level that is not the current one. The flag must go
	// to the level passed in, while execute_command below reaches the fixture's current level.
	dynamic_cast<const custom_object_command_callable*>(cmd.as_callable())->execute(other, *o);
	EXPECT_TRUE(other.end_game());
	EXPECT_FALSE(lvl_.end_game());
	run(*o, "end_game()");
	EXPECT_TRUE(lvl_.end_game());
}

TEST_F(object_commands, an_achievement_shows_its_banner_once_and_an_unknown_one_shows_nothing)
{
	dir_.write("data/achievements.cfg",
	           "[achievements]\n[achievement]\nid=\"t_star\"\nname=\"Star\"\n"
	           "description=\"Found it\"\npoints=5\n[/achievement]\n[/achievements]\n");
	const object_ptr o = make();
	run(*o, "achievement('t_unknown')");
	EXPECT_FALSE(achievement_displayed());
	run(*o, "achievement('t_star')");
	EXPECT_TRUE(achievement_displayed());
	int frames = 0;
	EXPECT_EQ(scene_overlays::take_achievement_frame(&frames), achievement::get("t_star"));
	// Clears the banner, so that the next check can tell whether awarding the same achievement
	// again shows a new one.
	scene_overlays::reset();
	run(*o, "achievement('t_star')");
	EXPECT_FALSE(achievement_displayed());
	EXPECT_EXIT(eval_on(*o, "achievement(vars.died)"), ::testing::ExitedWithCode(1), "expected string");
}

TEST_F(object_commands, time_reads_the_clock_and_moves_the_random_sequence_on)
{
	const object_ptr o = make();
	// Two calls in one formula show that time() is evaluated at each call and not folded like a
	// call with constant arguments, which would draw no random numbers.
	game_logic::formula f("[time(), time()]", get_custom_object_functions_symbol_table(), &definition());
	const std::uint32_t seed = rng::get_seed();
	const int before = static_cast<int>(std::time(nullptr));
	const variant t = f.execute(*o);
	GTEST_ASSERT_EQ(t.num_elements(), 2u);
	// The clock may tick during the test, so the values are held between a reading before and one
	// after rather than compared for equality.
	EXPECT_GE(t[0].as_int(), before);
	EXPECT_GE(t[1].as_int(), t[0].as_int());
	EXPECT_LE(t[1].as_int(), static_cast<int>(std::time(nullptr)));
	// Works out the expected state by drawing two numbers from the same seed, one for each time()
	// in the formula. The seed is then put back and the formula run again, and it must arrive at
	// the same state.
	rng::set_seed(seed);
	rng::generate();
	rng::generate();
	const std::uint32_t after_two = rng::get_seed();
	rng::set_seed(seed);
	f.execute(*o);
	EXPECT_EQ(rng::get_seed(), after_two);
}

} // namespace
