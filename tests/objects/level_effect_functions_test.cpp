// Tests of the level effect functions: distortions and lights as values, movement scripts started and
// ended, particle systems and level modules whose names the object or level lacks.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "graphics/raster_distortion.hpp"
#include "level/circle_light.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"
#include "tests/level/support/plain_gui_script.hpp"

namespace
{

// Evaluates formula text on one object in a small level and checks the value that comes back, the
// change a command makes to the level, or the message printed. SetUp builds the object and its
// level, eval only computes a value, and run also executes that value as a command on the object.
// Calls expected to end the program run in a child process through the death-test macros, so the
// fixture's own state survives them.
typedef boost::intrusive_ptr<custom_object> object_ptr;

class level_effect_functions : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		// Order matters: the "bug" type and the level file must exist before the constructors
		// below look them up by name.
		object_type_fixture::SetUp();
		object("bug", "");
		level_test::write_plain_gui_script(dir_);
		dir_.write("data/level/t_fx.cfg",
		           "[level]\nid=\"t_fx.cfg\"\ndimensions=\"0,0,799,599\"\n"
		           "[script]\nid=\"wobble\"\n[/script]\n[script]\nid=\"spin\"\n[/script]\n"
		           "[/level]\n");
		lvl_.reset(new level("t_fx.cfg"));
		lvl_->finish_loading();
		lvl_->set_as_current_level();
		bug_.reset(new custom_object("bug", 0, 0, true));
	}

	variant eval(const std::string& text) { return objects_test::eval_on(*bug_, text); }
	// Evaluation alone yields a command and leaves the level as it was; execute_command applies
	// it.
	void run(const std::string& text) { bug_->execute_command(eval(text)); }

	boost::intrusive_ptr<level> lvl_;
	object_ptr bug_;
};

TEST_F(level_effect_functions, distortions_and_lights_are_values)
{
	const variant d = eval("distortion(100, 50, 10.7)");
	const graphics::radial_distortion* r = dynamic_cast<const graphics::radial_distortion*>(d.as_callable());
	GTEST_ASSERT_NE(r, nullptr);
	// The radius 10.7 is cut to 10, so the area starts at (100 - 10, 50 - 10) and is 20 on a side.
	EXPECT_EQ(r->area(), rect(90, 40, 20, 20));
	const variant light = eval("circle_light(self, 30)");
	EXPECT_NE(dynamic_cast<const circle_light*>(light.as_callable()), nullptr);
	EXPECT_EXIT(eval("circle_light(null(), 30)"), ::testing::ExitedWithCode(1), "expected object");
	// vars is an object, so it gets past the "expected object" check and fails on conversion
	// instead.
	EXPECT_EXIT(eval("circle_light(vars, 30)"), ::testing::ExitedWithCode(1),
	            "ERROR: could not convert type");
}

TEST_F(level_effect_functions, scripts_start_on_the_object_and_the_newest_ends_first)
{
	// With no script running, ending one is harmless and the count stays 0.
	run("end_script()");
	EXPECT_EQ(lvl_->num_active_movement_scripts(), 0u);
	run("begin_script('nope')");
	EXPECT_EQ(lvl_->num_active_movement_scripts(), 0u);
	// A list of commands is executed item by item, hence two scripts from one run.
	run("[begin_script('wobble'), begin_script('spin')]");
	EXPECT_EQ(lvl_->num_active_movement_scripts(), 2u);
	run("end_script()");
	EXPECT_EQ(lvl_->num_active_movement_scripts(), 1u);
	EXPECT_EXIT(eval("begin_script(3)"), ::testing::ExitedWithCode(1), "expected string");
}

TEST_F(level_effect_functions, names_the_object_or_level_lacks_end_the_program)
{
	EXPECT_DEATH(run("add_particles('t_sparks')"), "Unknown particle system type in ");
}

TEST_F(level_effect_functions, a_module_the_level_lacks_is_reported_by_its_plain_name)
{
	// The level reports a missing sub-level and goes on; the name is the plain text of any value.
	const struct {
		const char* call;
		const char* line;
	} cases[] = {{"remove_level_module(12)", "SUB LEVEL NOT FOUND: 12"},
	             {"add_level_module(['a', 'b'], 0, 0)", "SUB LEVEL NOT FOUND: a, b"},
	             {"add_level_module('cellar', 10.5, null())", "SUB LEVEL NOT FOUND: cellar"}};
	for (const auto& c : cases) {
		// Capture restarts for each case, so a line printed by an earlier call can't satisfy a
		// later one.
		testing::internal::CaptureStderr();
		run(c.call);
		EXPECT_NE(testing::internal::GetCapturedStderr().find(c.line), std::string::npos) << c.call;
	}
	EXPECT_EXIT(eval("add_level_module('m', 'x', 0)"), ::testing::ExitedWithCode(1), "expected int");
}

} // namespace
