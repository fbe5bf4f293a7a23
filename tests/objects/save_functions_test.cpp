// Tests of saving and loading from scripts: the save point, the saved-game file and its failures, whether a
// saved game is there, and the portal records of load_game and teleport.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>

#include "core/filesystem.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/scene_overlays.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "objects/playable_custom_object.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "tests/core/support/file_size_limit.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;
typedef boost::intrusive_ptr<playable_custom_object> player_ptr;

const custom_object_callable& definition()
{
	static const custom_object_callable def;
	return def;
}

variant eval_on(custom_object& o, const std::string& text)
{
	game_logic::formula f(text, get_custom_object_functions_symbol_table(), &definition());
	return f.execute(o);
}

// Standard error into a string while it lives.
class captured_cerr
{
  public:
	captured_cerr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
	~captured_cerr() { std::cerr.rdbuf(old_); }
	std::string text() const { return text_.str(); }

  private:
	std::ostringstream text_;
	std::streambuf* old_;
};

class save_functions : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		object("hero", "is_human=\"yes\"\n");
		object("stone", "");
		object("teller", "on_game_saved=\"set(vars.told, vars.told + 1)\"\n[vars]\ntold=\"0\"\n[/vars]\n");
		dir_.make_dir("saves");
		preferences::set_config_path("saves");
		lvl_.set_as_current_level();
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
		stone_.reset(new custom_object("stone", 40, 50, true));
		stone_->set_value("label", variant("the_stone"));
		lvl_.add_character(stone_);
	}
	void TearDown() override
	{
		preferences::set_config_path("userdata");
		object_type_fixture::TearDown();
	}

	static player_ptr make_player()
	{
		return player_ptr(new playable_custom_object(zml::parse_zml(
		    "[character]\ntype=\"hero\"\nx=\"10\"\ny=\"20\"\nis_human=\"true\"\n[/character]\n")));
	}
	bool run(custom_object& o, const std::string& text) { return o.execute_command(eval_on(o, text)); }
	static std::string save_path() { return preferences::save_file_path(); }
	// The character elements of the save file, by type.
	static std::vector<std::string> saved_types()
	{
		std::vector<std::string> types;
		const zml::node_ptr doc = zml::parse_zml(read_file(save_path()));
		const auto range = doc->child_equal_range("character");
		for (auto c = range.first; c != range.second; ++c) {
			types.push_back(c->second->attr("type").str());
		}
		return types;
	}

	level lvl_;
	object_ptr stone_;
};

TEST_F(save_functions, the_save_point_and_the_file_with_and_without_a_local_player)
{
	const struct {
		const char* call;
		bool with_player;
		bool writes;
		std::vector<std::string> saved;
	} cases[] = {
	    {"save_game()", true, true, {"stone", "hero"}},
	    {"checkpoint_game()", true, false, {}},
	    // No one to go on with: the saved game is kept as it was.
	    {"save_game()", false, false, {}},
	    {"checkpoint_game()", false, false, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.call) + (c.with_player ? " with a player" : " without a player"));
		ASSERT_TRUE(write_file(save_path(), "[level]\nid=\"old\"\n[/level]\n"));
		// A level of its own: a level keeps its player.
		const boost::intrusive_ptr<level> lvl(new level);
		lvl->set_as_current_level();
		lvl->set_boundaries(rect(-1000, -1000, 3000, 3000));
		lvl->add_character(stone_);
		player_ptr player;
		if (c.with_player) {
			player = make_player();
			lvl->add_character(player);
			ASSERT_FALSE(player->save_condition());
		}
		EXPECT_TRUE(run(*stone_, c.call));
		if (player) {
			EXPECT_TRUE(player->save_condition());
		}
		if (c.writes) {
			EXPECT_EQ(saved_types(), c.saved);
			const zml::node_ptr doc = zml::parse_zml(read_file(save_path()));
			EXPECT_EQ(doc->name(), "level");
			EXPECT_NE(doc->attr("id").str(), "old");
		} else {
			EXPECT_EQ(read_file(save_path()), "[level]\nid=\"old\"\n[/level]\n");
		}
		lvl_.set_as_current_level();
	}
}

TEST_F(save_functions, the_commands_of_one_handler_save_in_order_and_the_last_save_stays)
{
	lvl_.add_character(make_player());
	EXPECT_TRUE(run(*stone_, "[save_game(), set(x, 300), save_game()]"));
	const zml::node_ptr doc = zml::parse_zml(read_file(save_path()));
	GTEST_ASSERT_EQ(saved_types(), (std::vector<std::string>{"stone", "hero"}));
	EXPECT_EQ(doc->get_child("character")->attr("x").str(), "300");
}

TEST_F(save_functions, a_save_that_cannot_be_written_says_so_keeps_the_old_one_and_makes_the_save_point)
{
	const player_ptr player = make_player();
	lvl_.add_character(player);
	ASSERT_TRUE(write_file(save_path(), "old save"));
	ASSERT_TRUE(run(*stone_, "checkpoint_game()"));
	const entity_ptr save_point = player->save_condition();
	ASSERT_TRUE(save_point);
	player->set_value("x", variant(260));
	captured_cerr err;
	bool done = false;
	// No file may grow past a few bytes: the new save cannot be written.
	test_support::with_file_size_limit(16, [&] { done = run(*stone_, "save_game()"); });
	EXPECT_TRUE(done);
	EXPECT_NE(err.text().find("COULD NOT SAVE GAME TO " + save_path() + "\n"), std::string::npos)
	    << err.text();
	EXPECT_EQ(read_file(save_path()), "old save");
	std::vector<std::string> files;
	get_files_in_dir("saves", &files);
	EXPECT_EQ(files, std::vector<std::string>{"save.cfg"});
	// The save point is made all the same: while saves fail, a death comes back to the stone passed
	// last, not to an older place.
	ASSERT_TRUE(player->save_condition());
	EXPECT_NE(player->save_condition(), save_point);
	EXPECT_EQ(player->save_condition()->x(), 260);
}

TEST_F(save_functions, can_load_game_looks_at_the_save_file_each_time_it_runs)
{
	// One compiled formula, run again: its answer must not be fixed when it compiles.
	game_logic::formula f("can_load_game()", get_custom_object_functions_symbol_table(), &definition());
	EXPECT_EQ(f.execute(*stone_), variant(0));
	// The automatic save is not a saved game to load.
	ASSERT_TRUE(write_file(preferences::auto_save_file_path(), "[level]\n[/level]\n"));
	EXPECT_EQ(f.execute(*stone_), variant(0));
	lvl_.add_character(make_player());
	EXPECT_TRUE(run(*stone_, "save_game()"));
	EXPECT_EQ(f.execute(*stone_), variant(1));
	EXPECT_EQ(eval_on(*stone_, "can_load_game()"), variant(1));
	// Gone, then written by another run of the game.
	std::filesystem::remove(save_path());
	EXPECT_EQ(f.execute(*stone_), variant(0));
	ASSERT_TRUE(write_file(
	    save_path(), "[level]\n[character]\ntype=\"hero\"\nis_human=\"yes\"\n[/character]\n[/level]\n"));
	EXPECT_EQ(f.execute(*stone_), variant(1));
}

TEST_F(save_functions, a_written_save_fires_game_saved_on_the_saver_and_a_failed_one_tells_the_player)
{
	const object_ptr teller(new custom_object("teller", 60, 50, true));
	lvl_.add_character(teller);
	lvl_.add_character(make_player());
	scene_overlays::reset();
	EXPECT_TRUE(run(*teller, "save_game()"));
	EXPECT_EQ(teller->vars()->query_value("told"), variant(1));
	// The script's data tells of a written save as it likes: the game shows nothing of its own.
	EXPECT_EQ(scene_overlays::title_text(), "");
	EXPECT_TRUE(run(*teller, "checkpoint_game()"));
	EXPECT_EQ(teller->vars()->query_value("told"), variant(1)) << "no file, no event";

	captured_cerr err;
	// No file may grow past a few bytes: the new save cannot be written.
	test_support::with_file_size_limit(16, [&] { EXPECT_TRUE(run(*teller, "save_game()")); });
	EXPECT_EQ(teller->vars()->query_value("told"), variant(1)) << "nothing written, nothing to tell";
	EXPECT_EQ(scene_overlays::title_text(), std::string(save_failed_sign) + "\nFile too large") << "and why";
}

// What the level runner is handed: the fields of the forced portal, and of
// several in one cycle only the last.
TEST_F(save_functions, load_game_and_teleport_force_their_portals_and_the_last_one_wins)
{
	const struct {
		const char* commands;
		const char* level_dest;
		const char* label;
		const char* transition;
		bool automatic;
		bool saved_game;
	} cases[] = {
	    {"load_game()", "save.cfg", "", "", false, true},
	    {"teleport('next.cfg')", "next.cfg", "", "", true, false},
	    {"teleport(null(), 'the_stone', 'flip')", "", "the_stone", "flip", true, false},
	    {"[teleport('next.cfg', 'door', 'fade'), load_game()]", "save.cfg", "", "", false, true},
	    {"[load_game(), teleport('next.cfg', 'door', 'fade')]", "next.cfg", "door", "fade", true, false},
	    {"[teleport('a.cfg'), teleport('b.cfg')]", "b.cfg", "", "", true, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.commands);
		EXPECT_EQ(lvl_.get_portal(), nullptr);
		EXPECT_TRUE(run(*stone_, c.commands));
		const level::portal* p = lvl_.get_portal();
		GTEST_ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->area, rect(0, 0, 0, 0));
		EXPECT_EQ(p->level_dest, c.level_dest);
		EXPECT_EQ(p->dest_label, c.label);
		EXPECT_EQ(p->dest_str, "");
		EXPECT_EQ(p->dest, point(0, 0));
		EXPECT_TRUE(p->dest_starting_pos);
		EXPECT_EQ(p->automatic, c.automatic);
		EXPECT_EQ(p->transition, c.transition);
		EXPECT_EQ(p->saved_game, c.saved_game);
		// Taken once.
		EXPECT_EQ(lvl_.get_portal(), nullptr);
	}
}

} // namespace
