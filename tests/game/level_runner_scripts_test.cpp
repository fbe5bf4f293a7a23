// Tests of the level runner playing real levels whose objects leave them by script: teleport into another
// level file, and the saved game written by save_game and entered again by load_game.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/filesystem.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/font.hpp"
#include "graphics/texture.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/player_info.hpp"
#include "tests/game/support/runner_test_support.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "tests/level/support/plain_gui_script.hpp"

namespace
{

using runner_test::fake_backend;

class level_runner_scripts : public ::testing::Test
{
  protected:
	static void SetUpTestSuite() { runner_test::start_headless_video(); }
	static void TearDownTestSuite()
	{
		runner_test::stop_headless_video();
	}
	void SetUp() override
	{
		// Object types and level files are cached by name, and the tests write different files
		// under the same names. Without clearing, a test could be given the "here.cfg" of an
		// earlier one.
		custom_object_type::clear_cache();
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		preferences::set_load_compiled(false);
		dir_.make_dir("data/level");
		dir_.make_dir("saves");
		level_test::write_plain_gui_script(dir_);
		preferences::set_config_path("saves");
		// The backend's level cycle is the real one; time still comes from the fake clock.
		runner_backend().process_level = [](level& lvl) { lvl.process(); };
		// The hero counts the levels it enters in vars.entered, which stays null until the first
		// time. The tests use it to tell a player carried into a level from one loaded with it.
		object("hero", "is_human=\"yes\"\non_enter_level=\"set(vars.entered, vars.entered + 1)\"\n");
		start_cfg_ = "titlescreen.cfg";
	}
	void TearDown() override
	{
		lvl_.reset();
		level idle;
		idle.set_as_current_level();
		preferences::set_config_path("userdata");
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		custom_object_type::clear_cache();
	}

	// The body is placed between the id and the animation, so it must consist of whole lines, each
	// ending in a newline.
	void object(const std::string& id, const std::string& body) const
	{
		dir_.write("data/objects/" + id + ".cfg", "[custom_object]\nid=\"" + id + "\"\n" + body +
		                                              "[animation]\nid=\"normal\"\nrect=\"0,0,15,15\"\n"
		                                              "[/animation]\n[/custom_object]\n");
	}
	void level_file(const std::string& name, const std::string& children) const
	{
		dir_.write("data/level/" + name,
		           "[level]\nid=\"" + name + "\"\ndimensions=\"0,0,799,599\"\n" + children + "[/level]\n");
	}
	static std::string character(const std::string& type, int x, int y, const std::string& label)
	{
		// Only the "hero" type is marked as human, which makes it the level's player. The label is
		// what var_of looks objects up by.
		return "[character]\ntype=\"" + type + "\"\nx=\"" + std::to_string(x) + "\"\ny=\"" +
		       std::to_string(y) + "\"\nlabel=\"" + label + "\"\n" +
		       (type == "hero" ? "is_human=\"yes\"\n" : "") + "[/character]\n";
	}
	void start(const std::string& name)
	{
		// Name and level are set together because the runner is given both and replaces both when
		// the level changes. The tests read the outcome from these same members.
		level_cfg_ = name;
		lvl_ = load_level(name);
		lvl_->set_as_current_level();
	}
	// Frames until the runner is in the level of that id, at most the given number.
	bool play_until_in(level_runner& r, const std::string& id, int frames)
	{
		// The id is checked before every cycle, so the loop stops right after the cycle that
		// changed the level, before the new level has run one of its own.
		for (int i = 0; i != frames && lvl_->id() != id; ++i) {
			r.play_cycle();
		}
		return lvl_->id() == id;
	}
	// A variable of the labelled object of the runner's level (null when there is no such object).
	variant var_of(const std::string& label, const std::string& name) const
	{
		const entity_ptr e = lvl_->get_entity_by_label(label);
		const custom_object* o = dynamic_cast<const custom_object*>(e.get());
		// A missing object gives a text naming its label, so the comparison fails with a readable
		// message and no null pointer is followed.
		return o ? o->vars()->get_value(name) : variant("no object " + label);
	}

	services_test::scratch_cwd dir_;
	fake_backend fake_;
	level_ptr lvl_;
	std::string level_cfg_, start_cfg_;
};


TEST_F(level_runner_scripts, teleport_reaches_the_next_level_whose_objects_start_there)
{
	// The teleport is issued when the level starts, so a few cycles are enough to reach the next
	// one.
	object("porter", "on_start_level=\"teleport('next.cfg')\"\n");
	object("greeter", "on_start_level=\"set(vars.started_in, level.id)\"\n");
	level_file("here.cfg", character("hero", 100, 100, "quillby") + character("porter", 300, 100, "porter"));
	level_file("next.cfg", character("greeter", 200, 50, "greeter"));
	start("here.cfg");
	// Keeps the player itself so that the test can later check that the same object, not a copy,
	// is in the new level.
	const entity_ptr player = lvl_->player();
	ASSERT_TRUE(player);
	level_runner r(lvl_, level_cfg_, start_cfg_);
	ASSERT_TRUE(play_until_in(r, "next.cfg", 3));
	EXPECT_EQ(level_cfg_, "next.cfg");
	EXPECT_EQ(var_of("greeter", "started_in"), variant()) << "before the new level's first cycle";
	r.play_cycle();
	EXPECT_EQ(var_of("greeter", "started_in"), variant("next.cfg"));
	// The player came along, and arrived where a level without its own player puts it.
	EXPECT_EQ(lvl_->player(), player);
	EXPECT_EQ(dynamic_cast<custom_object&>(*player).vars()->get_value("entered"), variant(1));
	EXPECT_EQ(player->x(), 0);
}

TEST_F(level_runner_scripts, load_game_enters_the_game_save_game_wrote_with_its_own_player)
{
	// The commands of the list run in order, so the saved file already contains kept = 7.
	object("keeper", "on_start_level=\"[set(vars.kept, 7), save_game()]\"\n"
	                 "on_leave=\"[load_game()]\"\n");
	level_file("here.cfg", character("hero", 100, 100, "quillby") + character("keeper", 300, 100, "keeper"));
	start("here.cfg");
	level_runner r(lvl_, level_cfg_, start_cfg_);
	r.play_cycle();
	ASSERT_TRUE(file_exists(preferences::save_file_path()));
	const entity_ptr running_player = lvl_->player();
	ASSERT_TRUE(running_player);
	// Positions are in hundredths of a pixel, so this is x = 500. This and the 9 below exist only
	// in the running game; finding 7 and another x afterwards shows that the state came from the
	// file.
	running_player->set_centi_pos(50000, 10000);
	dynamic_cast<custom_object&>(*lvl_->get_entity_by_label("keeper")).vars()->set_value("kept", variant(9));
	// The event runs load_game, but the runner changes the level in the cycle that follows.
	lvl_->get_entity_by_label("keeper")->handle_event("leave");
	r.play_cycle();
	EXPECT_EQ(level_cfg_, "save.cfg");
	// The level file is now the save, yet the level inside it keeps the id it was saved with.
	EXPECT_EQ(lvl_->id(), "here.cfg");
	// The saved level, with its saved objects and player; the running player is left behind.
	EXPECT_EQ(var_of("keeper", "kept"), variant(7));
	ASSERT_TRUE(lvl_->player());
	EXPECT_NE(lvl_->player(), running_player);
	EXPECT_NE(lvl_->player()->x(), 500);
	// The count is still null: the player came with the saved level and did not enter it from
	// another one.
	EXPECT_EQ(var_of("quillby", "entered"), variant());
}

TEST_F(level_runner_scripts, a_checkpoint_brings_a_dead_player_back_there_and_writes_no_save)
{
	object("marker", "on_start_level=\"checkpoint_game()\"\n");
	level_file("here.cfg", character("hero", 100, 100, "quillby") + character("marker", 300, 100, "marker"));
	start("here.cfg");
	const entity_ptr player = lvl_->player();
	GTEST_ASSERT_TRUE(player && player->is_human());
	// Tells the player info which level it is in, as start() loads the level without going through
	// the runner.
	player->is_human()->set_current_level("here.cfg");
	level_runner r(lvl_, level_cfg_, start_cfg_);
	r.play_cycle();
	// The checkpoint is kept on the player object, so this must be set before the player is
	// killed.
	ASSERT_TRUE(player->save_condition());
	const level* const before = lvl_.get();
	// Moves the player to x = 500, away from the checkpoint, so that x = 100 at the end can only
	// be the restored position.
	player->set_centi_pos(50000, 10000);
	dynamic_cast<custom_object&>(*player).set_value("hitpoints", variant(0));
	// The reload does not have to come in the cycle in which hitpoints reach 0, so up to 40 cycles
	// are allowed for it.
	for (int i = 0; i != 40 && lvl_.get() == before; ++i) {
		r.play_cycle();
	}
	GTEST_ASSERT_NE(lvl_.get(), before) << "the level of the save point was loaded again";
	ASSERT_TRUE(lvl_->player());
	EXPECT_NE(lvl_->player(), player);
	EXPECT_EQ(lvl_->player()->x(), 100);
	EXPECT_GT(lvl_->player()->hitpoints(), 0);
	// The checkpoint was restored from memory, with no save file written along the way.
	EXPECT_FALSE(file_exists(preferences::save_file_path()));
}

} // namespace
