// Tests of "solid" and "standable": the rectangle each call tests (defaults, negative sizes, truncated
// decimals), the debug outline of a sixth argument that is never evaluated, and the refused arguments.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "game/scene_overlays.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"

namespace
{

class solidity_functions : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		lvl_->set_solid(10, 20, 0, 0, 0);
		lvl_->set_solid(5, 30, 0, 0, 0);
		lvl_->set_solid(0, 0, 0, 0, 0);
		lvl_->set_standable(50, 60, 0, 0, 0);
		vars_->add("lvl", variant(lvl_.get()));
		vars_->add("no_level", variant(other_.get()));
		// Read at run time, so no call is folded while its formula compiles.
		vars_->add("empty", variant(""));
		scene_overlays::take_debug_rects();
	}
	void TearDown() override { vars_->add("lvl", variant()); }

	variant run(const std::string& text)
	{
		return game_logic::formula(text, get_custom_object_functions_symbol_table()).execute(*vars_);
	}

	boost::intrusive_ptr<level> lvl_{new level};
	game_logic::map_formula_callable_ptr other_{new game_logic::map_formula_callable};
	game_logic::map_formula_callable_ptr vars_{new game_logic::map_formula_callable};
};

TEST_F(solidity_functions, each_call_tests_the_rectangle_its_arguments_give)
{
	const struct {
		const char* call;
		int expected;
	} cases[] = {
	    {"solid(lvl, 10, 20)", 1},
	    {"solid(lvl, 11, 20)", 0},
	    {"solid(lvl, 10, 19)", 0},
	    // An empty rectangle tests nothing.
	    {"solid(lvl, 10, 20, 0, 5)", 0},
	    {"solid(lvl, 10, 20, null())", 0},
	    {"solid(lvl, 10, 19, 1)", 0},
	    {"solid(lvl, 10, 19, 1, 2)", 1},
	    {"solid(lvl, 8, 20, 2, 1)", 0},
	    {"solid(lvl, 8, 20, 3, 1)", 1},
	    // A negative width reaches back from x: pixels 6 to 9, then 5 to 8.
	    {"solid(lvl, 10, 20, -4, 1)", 0},
	    {"solid(lvl, 9, 30, -4, 1)", 1},
	    {"solid(lvl, 11, 21, -1, -1)", 1},
	    // Decimals are truncated toward zero.
	    {"solid(lvl, 10.9, 20)", 1},
	    {"solid(lvl, -0.5, 0)", 1},
	    {"solid(lvl, -1, 0)", 0},
	    // A platform pixel is standable, not solid; a solid one is both.
	    {"solid(lvl, 50, 60)", 0},
	    {"standable(lvl, 50, 60)", 1},
	    {"standable(lvl, 10, 20)", 1},
	    {"standable(lvl, 48, 58, 2, 2)", 0},
	    {"standable(lvl, 48, 58, 3, 3)", 1},
	    {"standable(lvl, 50, 60, 0)", 0},
	    // As wide as int: what the level holds under it is looked at, not every pixel.
	    {"solid(lvl, -2147483648, -2147483648, 2147483647, 2147483647)", 0},
	    {"solid(lvl, -1000, -1000, 2147483647, 2147483647)", 1},
	    {"solid(lvl, 11, 21, 2147483647, 2147483647)", 0},
	    {"standable(lvl, 11, 21, 2147483647, 2147483647)", 1},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(run(c.call), variant(c.expected)) << c.call;
	}
	EXPECT_TRUE(scene_overlays::take_debug_rects().empty());
}

TEST_F(solidity_functions, a_sixth_argument_outlines_the_rectangle_without_being_evaluated)
{
	const struct {
		const char* call;
		int expected;
	} cases[] = {
	    {"solid(lvl, 10, 20, 1, 1, 0)", 1},
	    {"solid(lvl, 11, 20, -3, 2, 1)", 1},
	    // Evaluating it would stop the program.
	    {"solid(lvl, 30, 40, 2, 2, eval(empty))", 0},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(run(c.call), variant(c.expected)) << c.call;
	}
	const std::vector<rect> outlines = scene_overlays::take_debug_rects();
	GTEST_ASSERT_EQ(outlines.size(), 3u);
	EXPECT_EQ(outlines[0], rect(10, 20, 1, 1));
	EXPECT_EQ(outlines[1], rect(8, 20, 3, 2));
	EXPECT_EQ(outlines[2], rect(30, 40, 2, 2));
}

TEST_F(solidity_functions, arguments_of_the_wrong_kind_stop_the_program_before_later_ones_run)
{
	const struct {
		const char* call;
		const char* message;
	} cases[] = {
	    {"solid(null(), 1, 2)", "type error: "},
	    {"solid(no_level, 1, 2)", "ERROR: could not convert type"},
	    {"standable(5, 1, 2)", "type error: "},
	    {"solid(lvl, 'a', 2)", "type error: "},
	    {"standable(lvl, 1, [2])", "type error: "},
	    // The level is converted before the next argument is evaluated.
	    {"solid(no_level, eval(empty), 2)", "could not convert type"},
	    {"solid(lvl, 'a', eval(empty))", "type error: "},
	};
	for (const auto& c : cases) {
		EXPECT_EXIT(run(c.call), ::testing::ExitedWithCode(1), c.message) << c.call;
	}
	EXPECT_EXIT(run("solid(lvl, 1, eval(empty))"), ::testing::ExitedWithCode(1),
	            "INVALID FORMULA PASSED TO EVAL");
}

} // namespace
