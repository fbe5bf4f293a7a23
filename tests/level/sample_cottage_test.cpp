// Tests of what the sample's cottage walk holds for the player: the save stone that saves the game and
// attains its achievement, the anthill with its spawned ants and its sugar, and the lever that adds the
// cellar module, played cycle by cycle on a copy of the sample game.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/filesystem.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/game_registry.hpp"
#include "game/achievements.hpp"
#include "game/achievements_internal.hpp"
#include "game/controls.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "level/level.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

class sample_cottage : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		// As at start-up: the hedgehog's handlers call the game's user functions.
		zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
		init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
		dir_.make_dir("saves");
		preferences::set_config_path("saves");
		clear_registry();
		achievements_internal::reset_caches();
		scene_overlays::reset();
		last_draw_position() = screen_position();
		lvl_.reset(new level("to-the-cottage.cfg"));
		lvl_->finish_loading();
		lvl_->set_as_current_level();
		ASSERT_TRUE(lvl_->player());
	}
	void TearDown() override
	{
		lvl_.reset();
		level idle;
		idle.set_as_current_level();
		scene_overlays::reset();
		last_draw_position() = screen_position();
		preferences::set_config_path("userdata");
		clear_registry();
		achievements_internal::reset_caches();
		clear_level_zml_cache();
		custom_object_type::clear_cache();
	}
	static void clear_registry()
	{
		game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
	}

	custom_object& labelled(const std::string& label) const
	{
		const entity_ptr e = lvl_->get_entity_by_label(label);
		custom_object* o = dynamic_cast<custom_object*>(e.get());
		if (!o) {
			throw std::runtime_error("no object labelled " + label);
		}
		return *o;
	}
	std::vector<entity_ptr> of_type(const std::string& type) const
	{
		std::vector<entity_ptr> res;
		for (const entity_ptr& e : lvl_->get_chars()) {
			if (e->type_id() == type) {
				res.push_back(e);
			}
		}
		return res;
	}
	// The player's feet beside the object, and the view over both.
	void bring_player_to(const entity& target)
	{
		lvl_->player()->set_centi_pos(target.x() * 100, 416 * 100);
		last_draw_position().x = std::max(0, target.x() - 400) * 100;
	}
	void run(int cycles)
	{
		for (int i = 0; i != cycles; ++i) {
			lvl_->process();
		}
	}

	level_test::sample_game_copy dir_;
	level_ptr lvl_;
};

TEST_F(sample_cottage, the_save_stone_saves_when_the_player_arrives_and_again_after_leaving)
{
	custom_object& stone = labelled("save_stone");
	const std::string save = preferences::save_file_path();
	run(1);
	EXPECT_FALSE(file_exists(save)) << "the player starts away from the stone";

	bring_player_to(stone);
	run(1);
	ASSERT_TRUE(file_exists(save));
	EXPECT_TRUE(lvl_->player()->save_condition());
	EXPECT_EQ(stone.get_value("animation"), variant("glow"));
	EXPECT_TRUE(achievement_displayed());
	EXPECT_FALSE(achievement::attain("safe_keeping")) << "attained already";
	// The saved stone glows and knows the player is there, so loading it saves nothing anew.
	const zml::node_ptr doc = zml::parse_zml(read_file(save));
	EXPECT_EQ(doc->attr("id").str(), "to-the-cottage.cfg");
	EXPECT_NE(read_file(save).find("current_frame=\"glow\""), std::string::npos);

	std::filesystem::remove(save);
	run(5);
	EXPECT_FALSE(file_exists(save)) << "standing at the stone saves once";
	lvl_->player()->set_centi_pos(6400, 41600);
	run(2);
	bring_player_to(stone);
	run(1);
	EXPECT_TRUE(file_exists(save)) << "coming back saves again";
}

TEST_F(sample_cottage, the_hedgehog_walks_to_the_save_stone_while_right_is_held)
{
	const entity_ptr player = lvl_->player();
	const int start_x = player->x();
	run(20);
	EXPECT_EQ(player->x(), start_x) << "it stands still without a key";
	{
		controls::local_controls_lock right(1 << controls::CONTROL_RIGHT);
		for (int i = 0; i != 200 && !file_exists(preferences::save_file_path()); ++i) {
			run(1);
		}
	}
	EXPECT_TRUE(file_exists(preferences::save_file_path())) << "at x " << player->x();
	EXPECT_GT(player->x(), labelled("save_stone").x() - 48);
	EXPECT_TRUE(player->face_right());
	// Let go, it slows to a stop.
	run(60);
	const int stopped_x = player->x();
	run(5);
	EXPECT_EQ(player->x(), stopped_x);
}

TEST_F(sample_cottage, the_anthill_puts_its_sugar_on_top_and_sends_out_three_ants)
{
	custom_object& hill = labelled("anthill");
	const std::size_t ants_before = of_type("ant_black").size();
	run(1);
	// Its cellar is in the ground: the first lump is refused, the second sits on the hill.
	const std::vector<entity_ptr> sugar = of_type("sugar");
	GTEST_ASSERT_EQ(sugar.size(), 1u);
	EXPECT_EQ(hill.vars()->get_value("sugar_moves"), variant(1));
	EXPECT_LT(sugar[0]->y(), hill.y() + 24);
	EXPECT_GT(sugar[0]->x(), hill.x());

	// Each came out on the hill's front side (it faces left), further out than the last; the ants walk
	// off at once, so each is seen in the cycle it came out.
	std::vector<int> xs;
	for (int i = 0; i != 150 * 3 + 3; ++i) {
		const std::size_t before = of_type("ant_black").size();
		run(1);
		const std::vector<entity_ptr> ants = of_type("ant_black");
		if (ants.size() > before) {
			xs.push_back(ants.back()->x());
		}
	}
	EXPECT_EQ(hill.vars()->get_value("ants"), variant(3));
	GTEST_ASSERT_EQ(xs.size(), 3u);
	for (std::size_t i = 0; i < xs.size(); ++i) {
		EXPECT_LT(xs[i], hill.x() + 48) << i;
		if (i > 0) {
			EXPECT_LT(xs[i], xs[i - 1]) << i;
		}
	}
	const std::size_t with_spawned = of_type("ant_black").size();
	run(150 * 3);
	EXPECT_LE(of_type("ant_black").size(), with_spawned) << "no more than three";
	EXPECT_LE(with_spawned, ants_before + 3);
}

TEST_F(sample_cottage, an_ant_walks_turns_at_the_pits_edge_hurts_on_touch_and_is_squashed_from_above)
{
	custom_object& ant = labelled("ant1");
	const int start_x = ant.x();
	last_draw_position().x = 200 * 100;
	run(40);
	EXPECT_LT(ant.x(), start_x - 40) << "it walks the way it faces";

	// Put by the pit, facing it: it turns at the edge instead of falling in.
	ant.set_centi_pos(880 * 100, ant.y() * 100);
	ant.set_face_right(true);
	last_draw_position().x = 600 * 100;
	bool turned = false;
	for (int i = 0; i != 150; ++i) {
		run(1);
		if (ant.solid_rect().x2() >= 960 + 8) {
			ADD_FAILURE() << "it walked into the pit at cycle " << i;
			break;
		}
		turned = turned || !ant.face_right();
	}
	EXPECT_TRUE(turned);
	EXPECT_LT(ant.x(), 880);

	// Walked into, it costs the hedgehog a hit point, once while it is unhurt for a moment.
	const entity_ptr player = lvl_->player();
	const int hitpoints = player->hitpoints();
	player->set_centi_pos((ant.x() - 20) * 100, 422 * 100);
	run(3);
	EXPECT_EQ(player->hitpoints(), hitpoints - 1);
	run(3);
	EXPECT_EQ(player->hitpoints(), hitpoints - 1);

	// Landing on it from above squashes it and the hedgehog bounces.
	run(60);
	const int left_with = player->hitpoints();
	player->set_centi_pos((ant.x() - 12) * 100, (ant.y() - 70) * 100);
	dynamic_cast<custom_object&>(*player).set_value("velocity_y", variant(600));
	for (int i = 0; i != 20 && !ant.destroyed() && ant.hitpoints() > 0; ++i) {
		run(1);
	}
	EXPECT_LE(ant.hitpoints(), 0);
	EXPECT_EQ(player->hitpoints(), left_with);
	EXPECT_LT(dynamic_cast<custom_object&>(*player).velocity_y(), 0);
}

TEST_F(sample_cottage, the_lever_adds_the_cellar_once)
{
	custom_object& lever = labelled("cellar_lever");
	run(1);
	EXPECT_FALSE(lvl_->sub_levels().at("cottage-cellar").active);
	EXPECT_FALSE(lvl_->solid(1600 + 5, 288 + 4 * 32 + 5));
	const std::size_t without_cellar = of_type("ant_black").size();
	bring_player_to(lever);
	run(1);
	EXPECT_TRUE(lvl_->sub_levels().at("cottage-cellar").active);
	EXPECT_TRUE(lvl_->solid(1600 + 5, 288 + 4 * 32 + 5));
	EXPECT_EQ(lever.get_value("animation"), variant("pulled"));
	// The path's own ground stays on both sides of the cellar.
	EXPECT_TRUE(lvl_->solid(1435, 480 + 5));
	EXPECT_TRUE(lvl_->solid(2000, 480 + 5));
	// The cellar's ant came with it, once, placed by the cellar's offset.
	GTEST_ASSERT_EQ(of_type("ant_black").size(), without_cellar + 1);
	const entity_ptr cellar_ant = of_type("ant_black").back();
	EXPECT_GE(cellar_ant->x(), 1600);
	EXPECT_LT(cellar_ant->x(), 1920);
	EXPECT_EQ(lvl_->sub_levels().at("cottage-cellar").objects.size(), 1u);
	run(3);
	EXPECT_EQ(of_type("ant_black").size(), without_cellar + 1);

	// A saved game keeps the ant that came, and the pulled lever brings no second one.
	const zml::node_ptr saved = lvl_->write();
	std::size_t saved_ants = 0;
	for (auto it = saved->begin_children(); it != saved->end_children(); ++it) {
		if ((*it)->name() == "character" && (*it)->attr("type").str() == "ant_black") {
			++saved_ants;
		}
	}
	EXPECT_EQ(saved_ants, without_cellar + 1);
}

} // namespace
