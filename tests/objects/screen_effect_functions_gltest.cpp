// Tests of the camera pan in a real window: fifty frames drawn toward the target, or toward the player
// when the target is no object, and the global camera left where the pan ended.
#include <gtest/gtest.h>

#include <fstream>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/screen_position.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "objects/playable_custom_object.hpp"
#include "support/objects_test_support.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

class scroll_to_gl : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		objects_test::texture_manager_is_external();
		graphics_test::gl_test::SetUp();
		custom_object_type::clear_cache();
		dir_.mkdir_p("data/objects");
		std::ofstream("data/objects/dot.cfg")
		    << "[custom_object]\nid=\"dot\"\n[animation]\nid=\"normal\"\nrect=\"0,0,3,3\"\n[/animation]\n"
		       "[/custom_object]\n";
		lvl_.reset(new level);
		lvl_->set_boundaries(rect(0, 0, 4000, 240));
		lvl_->set_as_current_level();
		// The camera placed at the level's left edge.
		last_draw_position() = screen_position();
		last_draw_position().init = true;
	}
	void TearDown() override
	{
		last_draw_position() = screen_position();
		custom_object_type::clear_cache();
	}

	void run(custom_object& o, const std::string& text) { objects_test::run_on(o, text); }

	graphics_test::scratch_dir dir_;
	boost::intrusive_ptr<level> lvl_;
};

TEST_F(scroll_to_gl, the_pan_moves_the_global_camera_toward_the_target)
{
	const object_ptr caller(new custom_object("dot", 10, 100, true));
	const object_ptr target(new custom_object("dot", 3000, 100, true));
	caller->vars()->set_value("target", variant(target.get()));
	const Uint32 start = SDL_GetTicks();
	run(*caller, "scroll_to(vars.target)");
	// Fifty frames of at least 20 ms each.
	EXPECT_GE(SDL_GetTicks() - start, 1000u);
	const int after_pan = last_draw_position().x;
	EXPECT_GT(after_pan, 0);
	EXPECT_LE(after_pan / 100, 3000);
	// A second pan goes on from where the first ended.
	run(*caller, "scroll_to(vars.target)");
	EXPECT_GT(last_draw_position().x, after_pan);
}

TEST_F(scroll_to_gl, a_target_that_is_no_object_pans_toward_the_player)
{
	const entity_ptr player(new playable_custom_object(custom_object("dot", 2500, 100, true)));
	lvl_->add_character(player);
	const object_ptr caller(new custom_object("dot", 10, 100, true));
	for (const char* call : {"scroll_to(3)", "scroll_to(null())"}) {
		last_draw_position() = screen_position();
		last_draw_position().init = true;
		run(*caller, call);
		EXPECT_GT(last_draw_position().x, 0) << call;
	}
	// Without a player and without a target the camera stays.
	lvl_.reset(new level);
	lvl_->set_boundaries(rect(0, 0, 4000, 240));
	lvl_->set_as_current_level();
	last_draw_position() = screen_position();
	last_draw_position().init = true;
	run(*caller, "scroll_to(null())");
	EXPECT_EQ(last_draw_position().x, 0);
}

} // namespace
