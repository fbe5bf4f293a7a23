// Tests of the water and current functions: colours and corners of new areas as the level writes them,
// removal by exact rectangle, waves without water, the current generators and the colour's fatal message.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "level/current_generator.hpp"
#include "level/water.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_node.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

class water_functions : public objects_test::object_type_fixture
{
  protected:
	// The base set-up comes first because it clears the type cache. The object files must be
	// written before bug_ is constructed, since its type is looked up by the name "bug".
	void SetUp() override
	{
		object_type_fixture::SetUp();
		water::set_pauses_enabled(false);
		object("bug", "");
		// The body brings its own "normal" animation, so false keeps object_text from adding a
		// second one.
		object("swimmer",
		       "solid_area=\"0,0,9,9\"\n[animation]\nid=\"normal\"\nrect=\"0,0,9,9\"\n[/animation]\n", false);
		lvl_.reset(new level);
		lvl_->set_as_current_level();
		bug_.reset(new custom_object("bug", 0, 0, true));
	}
	void TearDown() override
	{
		// The switch is static and would outlast this test, so it is turned back on here.
		water::set_pauses_enabled(true);
		object_type_fixture::TearDown();
	}

	// Evaluates on bug_ without executing: an add_water call yields a command, and the level
	// changes when an object executes it, as run() does.
	variant eval(const std::string& text)
	{
		static const custom_object_callable def;
		game_logic::formula f(text, get_custom_object_functions_symbol_table(), &def);
		return f.execute(*bug_);
	}
	void run(const std::string& text) { bug_->execute_command(eval(text)); }

	// Each area as the level's water writes it: "rect color".
	std::vector<std::string> written_areas() const
	{
		std::vector<std::string> out;
		// No water and water without areas both give an empty list, so tests that must tell them
		// apart look at get_water() directly.
		if (!lvl_->get_water()) {
			return out;
		}
		// The owner is written as a reference, as the level writer does.
		const zml_formula_callable_serialization_scope scope;
		const zml::node_ptr n = lvl_->get_water()->write();
		const auto range = n->child_equal_range("area");
		for (auto it = range.first; it != range.second; ++it) {
			out.push_back(it->second->attr("rect").str() + " " + it->second->attr("color").str());
		}
		return out;
	}

	boost::intrusive_ptr<level> lvl_;
	object_ptr bug_;
};

TEST_F(water_functions, new_areas_take_their_colour_and_corners_in_any_order)
{
	// Missing colour components come from the default 70,0,0,50, so [255] gives 255,0,0,50, and a
	// fifth component is dropped. Each value keeps its low eight bits: 300 becomes 300 - 256 = 44,
	// -1 becomes 255 and 256 becomes 0. A decimal is cut to 2 and null counts as 0.
	const struct {
		const char* call;
		const char* written;
	} cases[] = {
	    {"add_water(10, 20, 100, 200)", "10,20,100,200 70,0,0,50"},
	    {"add_water(100, 200, 10, 20)", "10,20,100,200 70,0,0,50"},
	    {"add_water(0, 0, 5, 5, [255])", "0,0,5,5 255,0,0,50"},
	    {"add_water(0, 0, 5, 5, [300])", "0,0,5,5 44,0,0,50"},
	    {"add_water(0, 0, 5, 5, [1, 2, 3, 4, 5])", "0,0,5,5 1,2,3,4"},
	    {"add_water(0, 0, 5, 5, [-1, 2.9, null(), 256])", "0,0,5,5 255,2,0,0"},
	    {"add_water(0, 0, 5, 5, [])", "0,0,5,5 70,0,0,50"},
	};
	for (const auto& c : cases) {
		// A fresh level for each case, so that the one area written is the one just added.
		lvl_.reset(new level);
		lvl_->set_as_current_level();
		run(c.call);
		EXPECT_EQ(written_areas(), std::vector<std::string>{c.written}) << c.call;
		// Owned by the object that executed the command.
		GTEST_ASSERT_EQ(lvl_->get_water()->areas().size(), 1u);
		EXPECT_EQ(lvl_->get_water()->areas()[0].obj_.as_callable(), bug_.get());
	}
}

TEST_F(water_functions, removal_takes_every_area_of_exactly_that_rectangle)
{
	// Equal rectangles are not merged: the repeated call makes a second area. One removal with the
	// corners swapped then takes both, while a rectangle off by one pixel takes none.
	run("[add_water(10, 20, 100, 200), add_water(10, 20, 100, 200), add_water(0, 0, 5, 5)]");
	EXPECT_EQ(written_areas().size(), 3u);
	run("remove_water(11, 20, 100, 200)");
	EXPECT_EQ(written_areas().size(), 3u);
	run("remove_water(100, 200, 10, 20)");
	EXPECT_EQ(written_areas(), std::vector<std::string>{"0,0,5,5 70,0,0,50"});
}

// An area is held to the level (here the 800 by 600 of a new level and the
// margin around it), and removed by the corners it was added with.
TEST_F(water_functions, an_area_is_held_to_the_level_and_removed_by_its_corners)
{
	// The margin is 1024 pixels on each side, so the last column is 800 + 1024 - 1 = 1823 and the
	// last row 600 + 1024 - 1 = 1623. The span from 5000 to 6000 lies wholly beyond that and
	// leaves an empty rectangle, written 0,0,-1,-1, which must still be removable by the corners
	// given.
	const struct {
		const char* corners;
		const char* written;
	} cases[] = {
	    {"-2147483648, -2147483648, 2147483647, 2147483647", "-1024,-1024,1823,1623 70,0,0,50"},
	    {"2147483647, 2147483647, -2147483648, -2147483648", "-1024,-1024,1823,1623 70,0,0,50"},
	    {"-5000, 100, 400, 200", "-1024,100,400,200 70,0,0,50"},
	    {"5000, 0, 6000, 10", "0,0,-1,-1 70,0,0,50"},
	};
	for (const auto& c : cases) {
		lvl_.reset(new level);
		lvl_->set_as_current_level();
		run(std::string("add_water(") + c.corners + ")");
		EXPECT_EQ(written_areas(), std::vector<std::string>{c.written}) << c.corners;
		// A cycle runs between adding and removing, so the original corners have to survive
		// processing too.
		lvl_->get_water()->process(*lvl_);
		run(std::string("remove_water(") + c.corners + ")");
		EXPECT_TRUE(written_areas().empty()) << c.corners;
	}
}

TEST_F(water_functions, waves_need_water_and_removal_makes_an_empty_one)
{
	// A wave does not create water, whereas removing from a level without any leaves a water
	// object with no areas.
	run("add_wave(5, 5, 1000, 2000, 3000, 10, 20)");
	EXPECT_FALSE(lvl_->get_water());
	run("remove_water(0, 0, 5, 5)");
	GTEST_ASSERT_TRUE(lvl_->get_water());
	EXPECT_TRUE(lvl_->get_water()->areas().empty());
	// Commands of a list run in order, so the area exists by the time the wave looks for water at
	// 5,5.
	run("[add_water(0, 0, 50, 50), add_wave(5, 5, 1500, 2000, 3000, 10, 20)]");
	GTEST_ASSERT_EQ(lvl_->get_water()->areas().size(), 1u);
	const std::vector<water::wave>& waves = lvl_->get_water()->areas()[0].waves_;
	GTEST_ASSERT_EQ(waves.size(), 1u);
	// Wave arguments are thousandths: 1500 is stored as 1.5 and 10 as 0.01.
	EXPECT_DOUBLE_EQ(waves[0].xvelocity, 1.5);
	EXPECT_DOUBLE_EQ(waves[0].height, 2.0);
	EXPECT_DOUBLE_EQ(waves[0].length, 3.0);
	EXPECT_DOUBLE_EQ(waves[0].delta_height, 0.01);
	EXPECT_DOUBLE_EQ(waves[0].delta_length, 0.02);
}

TEST_F(water_functions, current_generators_are_values)
{
	// Width -50 from x 100 covers 50 to 99, and height 20 from y 10 covers 10 to 29. Evaluating is
	// enough here, as the generator is the value itself and not a command.
	const variant rc = eval("rect_current(100, 10, -50, 20, 3, 4, 500)");
	const rect_current_generator* r = dynamic_cast<const rect_current_generator*>(rc.as_callable());
	GTEST_ASSERT_NE(r, nullptr);
	// A negative width covers the pixels to the left of x.
	EXPECT_EQ(r->write()->attr("rect").str(), "50,10,99,29");
	EXPECT_EQ(r->write()->attr("strength").str(), "500");
	const variant radial = eval("radial_current(7, 30.5)");
	const radial_current_generator* g = dynamic_cast<const radial_current_generator*>(radial.as_callable());
	GTEST_ASSERT_NE(g, nullptr);
	// Intensity is the first argument and radius the second; the radius 30.5 is cut to 30.
	EXPECT_EQ(g->write()->attr("radius").str(), "30");
	EXPECT_EQ(g->write()->attr("intensity").str(), "7");
}

TEST_F(water_functions, an_object_reads_the_water_it_is_in_and_its_owner)
{
	// Two areas owned by different objects: the one holding the midpoint answers.
	const object_ptr other(new custom_object("bug", 0, 0, true));
	run("add_water(0, 0, 100, 50)");
	// The formula is evaluated on bug_ but executed by other. The executing object becomes the
	// owner, so the second area belongs to other.
	other->execute_command(eval("add_water(200, 0, 300, 60)"));
	GTEST_ASSERT_EQ(lvl_->get_water()->areas().size(), 2u);
	// The first area reaches x 100 and y 50. A swimmer at 95,45 starts inside it, but the middle
	// of its solid rectangle lies past that corner, so it counts as dry.
	const struct {
		int x, y;
		int area; // -1: dry
		const custom_object* owner;
	} cases[] = {
	    {10, 10, 0, bug_.get()},
	    {250, 20, 1, other.get()},
	    // Half in the water with its middle out of it: dry.
	    {95, 45, -1, nullptr},
	    {150, 10, -1, nullptr},
	};
	// Both properties are read by slot and by name below, and the two ways must agree.
	const int bounds_slot = custom_object_callable::lookup_slot("water_bounds");
	const int owner_slot = custom_object_callable::lookup_slot("water_object");
	for (const auto& c : cases) {
		const object_ptr s(new custom_object("swimmer", c.x, c.y, true));
		// The midpoint is that of the solid rectangle, so an empty one would make the dry cases
		// prove nothing.
		GTEST_ASSERT_GT(s->solid_rect().w(), 0);
		EXPECT_EQ(s->get_value("underwater").as_int(), c.area >= 0 ? 1 : 0) << c.x;
		const variant bounds = s->get_value_by_slot(bounds_slot);
		EXPECT_EQ(s->get_value("water_bounds"), bounds) << c.x;
		const variant owner = s->get_value_by_slot(owner_slot);
		EXPECT_EQ(s->get_value("water_object"), owner) << c.x;
		if (c.area < 0) {
			EXPECT_TRUE(bounds.is_null()) << c.x;
			EXPECT_TRUE(owner.is_null()) << c.x;
			continue;
		}
		const rect& r = lvl_->get_water()->areas()[c.area].rect_;
		GTEST_ASSERT_TRUE(bounds.is_list()) << c.x;
		std::vector<int> got;
		for (size_t i = 0; i != bounds.num_elements(); ++i) {
			got.push_back(bounds[i].as_int());
		}
		// The bounds are inclusive corners and not a size: the first area gives 0, 0, 100, 50
		// although it is 101 by 51.
		EXPECT_EQ(got, (std::vector<int>{r.x(), r.y(), r.x2(), r.y2()})) << c.x;
		EXPECT_EQ(owner.as_callable(), c.owner) << c.x;
	}
	// The corners the level keeps for "add_water(0, 0, 100, 50)".
	EXPECT_EQ(lvl_->get_water()->areas()[0].rect_, rect(0, 0, 101, 51));
}

// The colour is checked while the formula is evaluated, so eval() alone ends the process and no
// command has to run. Each EXPECT_EXIT statement runs in a child process, which leaves the test
// itself alive to try the next case. The expected message is a regular expression, hence the
// escaped parentheses.
TEST_F(water_functions, a_colour_that_is_no_list_ends_the_program)
{
	for (const char* bad : {"add_water(0, 0, 5, 5, 5)", "add_water(0, 0, 5, 5, 'blue')"}) {
		EXPECT_EXIT(
		    eval(bad), ::testing::ExitedWithCode(1),
		    "DATA ERROR: MUST PROVIDE COLOR LIST AS FOURTH ARGUMENT TO add_water\\(\\), found: ")
		    << bad;
	}
	// The message ends with the rejected value as a formula would write it, a string in its
	// quotes.
	EXPECT_EXIT(eval("add_water(0, 0, 5, 5, 'blue')"), ::testing::ExitedWithCode(1), "found: 'blue'");
}

} // namespace
