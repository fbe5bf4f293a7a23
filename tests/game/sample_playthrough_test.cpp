// Each sample level played from its start with recorded controls, the keys held at every cycle, through
// the real level runner on the fake clock: the hedgehog must reach the level's exit with the hit points
// expected and stand on the ground at chosen cycles, and the view must show nothing beyond the level's
// height. Then what makes the levels fair: their starts, their shortcuts, the pond's strokes, placed ants
// and the bee.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "formula/game_registry.hpp"
#include "game/controls.hpp"
#include "game/draw_scene.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/scene_overlays.hpp"
#include "gui/graphical_font.hpp"
#include "game/screen_position.hpp"
#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/game/support/runner_test_support.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

// Keys held for a number of cycles: "R" right, "L" left, "U" up, "D" down, "J" jump.
struct held {
	int cycles;
	const char* keys;
};

unsigned char mask_of(const std::string& keys)
{
	unsigned char mask = 0;
	for (char k : keys) {
		switch (k) {
		case 'R':
			mask |= 1 << controls::CONTROL_RIGHT;
			break;
		case 'L':
			mask |= 1 << controls::CONTROL_LEFT;
			break;
		case 'U':
			mask |= 1 << controls::CONTROL_UP;
			break;
		case 'D':
			mask |= 1 << controls::CONTROL_DOWN;
			break;
		case 'J':
			mask |= 1 << controls::CONTROL_JUMP;
			break;
		default:
			ADD_FAILURE() << "no key " << k;
		}
	}
	return mask;
}

class sample_playthrough : public ::testing::Test
{
  protected:
	static void SetUpTestSuite()
	{
		runner_test::start_headless_video();
		sample_dir() = std::filesystem::current_path();
	}
	// The sample game, where the tests start (the fixture's own directory is the working one after).
	static std::filesystem::path& sample_dir()
	{
		static std::filesystem::path dir;
		return dir;
	}
	static void TearDownTestSuite() { runner_test::stop_headless_video(); }
	void SetUp() override
	{
		const std::filesystem::path sample = sample_dir();
		for (const char* part : {"data", "images", "sounds", "music"}) {
			if (std::filesystem::exists(sample / part)) {
				std::filesystem::copy(sample / part, dir_.path() + "/" + part,
				                      std::filesystem::copy_options::recursive);
			}
		}
		custom_object_type::clear_cache();
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		preferences::set_load_compiled(false);
		tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
		// The title's captions name their fonts.
		graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
		init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
		dir_.make_dir("saves");
		preferences::set_config_path("saves");
		game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
		scene_overlays::reset();
		last_draw_position() = screen_position();
		runner_backend().process_level = [](level& lvl) { lvl.process(); };
		// The camera follows the hedgehog as the real drawing moves it, so that the objects near it are
		// the active ones; the fake still keeps the time a drawing takes.
		const auto fake_draw = runner_backend().draw;
		runner_backend().draw = [fake_draw](const level& lvl, screen_position& pos, bool do_draw,
		                                    const performance_data* perf) {
			last_draw_position() = pos;
			if (lvl.player() && lvl.player()->is_human()) {
				update_camera(pos, scene_camera_input(lvl, lvl.player()->is_human()->get_entity()));
			}
			fake_draw(lvl, pos, do_draw, perf);
		};
		start_cfg_ = "titlescreen.cfg";
		loaders_.reset(new level_loader_manager);
	}
	void TearDown() override
	{
		runner_.reset();
		lvl_.reset();
		// A level reached at the end may have started reading its neighbours' files on loader threads,
		// from this fixture's folder, which goes once the test is over: they end first.
		loaders_.reset();
		level idle;
		idle.set_as_current_level();
		scene_overlays::reset();
		last_draw_position() = screen_position();
		preferences::set_config_path("userdata");
		game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
		clear_level_zml_cache();
		load_level_internal::reset_level_directory();
		custom_object_type::clear_cache();
	}

	void start(const std::string& name)
	{
		level_cfg_ = name;
		lvl_ = load_level(name);
		lvl_->set_as_current_level();
		ASSERT_TRUE(lvl_->player()) << name << " has a player of its own";
		runner_.reset(new level_runner(lvl_, level_cfg_, start_cfg_));
	}

	custom_object& player() const { return dynamic_cast<custom_object&>(*lvl_->player()); }

	// One cycle with these keys held.
	void step(unsigned char mask)
	{
		controls::local_controls_lock lock(mask);
		ASSERT_TRUE(runner_->play_cycle()) << "the runner stopped at cycle " << cycle_;
		++cycle_;
		// What the view shows of the level's height: nothing above its top or below its bottom.
		const rect& b = lvl_->boundaries();
		const int view_top = last_draw_position().y / 100, view_bottom = view_top + graphics::screen_height();
		if (view_off_level_.empty() && (view_top < b.y() || view_bottom > b.y2())) {
			view_off_level_ = lvl_->id() + " at cycle " + std::to_string(cycle_) + ": the view is " +
			                  std::to_string(view_top) + " to " + std::to_string(view_bottom) +
			                  ", the level " + std::to_string(b.y()) + " to " + std::to_string(b.y2());
		}
		if (lvl_->player()) {
			fastest_ = std::max(fastest_, std::abs(player().velocity_x()));
			lowest_hitpoints_ = std::min(lowest_hitpoints_, player().hitpoints());
			if (player().is_standing(*lvl_)) {
				stood_at_.push_back(cycle_);
			}
		}
		// QUILLBY_TRACE_PLAY=1 prints the hedgehog at every cycle: how a new route is recorded.
		if (std::getenv("QUILLBY_TRACE_PLAY")) {
			custom_object& p = player();
			std::printf("%d %s x=%d y=%d vx=%d vy=%d hp=%d stand=%d\n", cycle_, lvl_->id().c_str(), p.x(),
			            p.y(), p.velocity_x(), p.velocity_y(), p.hitpoints(), p.is_standing(*lvl_) ? 1 : 0);
		}
	}
	services_test::scratch_cwd dir_;
	runner_test::fake_backend fake_;
	level_ptr lvl_;
	std::string level_cfg_, start_cfg_;
	std::unique_ptr<level_runner> runner_;
	std::unique_ptr<level_loader_manager> loaders_;
	int cycle_ = 0;
	// The fastest the hedgehog went sideways, and the cycles at whose end it stood.
	int fastest_ = 0;
	std::vector<int> stood_at_;
	// The fewest hit points the hedgehog had at the end of a cycle.
	int lowest_hitpoints_ = 1 << 30;
	// Where the view first showed more than the level's height, or empty.
	std::string view_off_level_;
};

struct playthrough {
	const char* level;
	std::vector<held> script;
	const char* arrives_in;
	int hitpoints;
	// Cycles at whose end the hedgehog must stand on the ground.
	std::vector<int> standing_at;
};

// Held keys found by playing: each level's route from its start to its exit.
const std::vector<playthrough>& playthroughs()
{
	static const std::vector<playthrough> all = {
	    // Starting anew: off the title's meadow to the right, onto the cottage walk.
	    {"titlescreen.cfg", {{30, ""}, {200, "R"}}, "to-the-cottage.cfg", 4, {25, 60}},
	    // Over the hump that keeps the ants from the start, down onto two of them, into the pit and out, up
	    // onto the cellar the lever brings, and on to the portal.
	    {"to-the-cottage.cfg",
	     {{112, "R"}, {1, "RJ"}, {230, "R"}, {1, "RJ"}, {32, "R"}, {1, "RJ"}, {400, "R"}},
	     "stairway-to-the-sky.cfg",
	     4,
	     {60, 250, 420, 520}},
	    // Up the ledges to the right, past the ant halfway, back to the left above them and out at the top.
	    {"stairway-to-the-sky.cfg",
	     {{10, ""},  {1, "J"},  {50, ""},  {15, "R"}, {1, "RJ"}, {60, ""},  {20, "R"}, {1, "RJ"}, {60, ""},
	      {25, "R"}, {1, "RJ"}, {60, ""},  {25, "R"}, {1, "RJ"}, {60, ""},  {25, "R"}, {1, "RJ"}, {60, ""},
	      {25, "R"}, {1, "RJ"}, {60, ""},  {25, "R"}, {1, "RJ"}, {60, ""},  {1, "J"},  {60, ""},  {10, "L"},
	      {1, "LJ"}, {60, ""},  {20, "L"}, {1, "LJ"}, {60, ""},  {30, "L"}, {1, "LJ"}, {60, ""},  {30, "L"}},
	     "lantern-garden.cfg",
	     3,
	     {48, 126, 210, 300, 555, 645, 705, 855}},
	    // Through the smoke, the sparks, the blown leaves and the rain to the garden's gate.
	    {"lantern-garden.cfg", {{30, ""}, {250, "R"}}, "long-meadow.cfg", 4, {25, 100, 200}},
	    // Along the meadow from segment to segment, over its first ant and onto its grasshopper, to the
	    // path down to the pond.
	    {"long-meadow.cfg",
	     {{40, "R"}, {1, "RJ"}, {233, "R"}, {1, "RJ"}, {300, "R"}},
	     "pond.cfg",
	     4,
	     {25, 200, 350, 420}},
	    // Into the pond, down to its floor, and swimming up out of it onto the far bank.
	    {"pond.cfg",
	     {{10, ""},
	      {130, "R"},
	      {1, "RJ"},
	      {10, "R"},
	      {1, "RJ"},
	      {10, "R"},
	      {1, "RJ"},
	      {10, "R"},
	      {1, "RJ"},
	      {10, "R"},
	      {1, "RJ"},
	      {150, "R"}},
	     "titlescreen.cfg",
	     4,
	     {25, 60, 90, 132}},
	};
	return all;
}

void PrintTo(const playthrough& p, std::ostream* os)
{
	*os << p.level;
}

class level_playthrough : public sample_playthrough, public ::testing::WithParamInterface<playthrough>
{
};

TEST_P(level_playthrough, reaches_the_exit_standing_where_it_should_with_its_hit_points)
{
	const playthrough& p = GetParam();
	{
		start(p.level);
		const entity_ptr hedgehog = lvl_->player();
		for (const held& h : p.script) {
			for (int i = 0; i != h.cycles && lvl_->id() != p.arrives_in; ++i) {
				step(mask_of(h.keys));
			}
		}
		EXPECT_EQ(lvl_->id(), p.arrives_in) << "at cycle " << cycle_;
		ASSERT_TRUE(lvl_->player());
		EXPECT_EQ(lvl_->player(), hedgehog) << "the hedgehog came along, alive";
		EXPECT_EQ(lvl_->player()->hitpoints(), p.hitpoints);
		for (int c : p.standing_at) {
			EXPECT_TRUE(std::find(stood_at_.begin(), stood_at_.end(), c) != stood_at_.end())
			    << "not standing at cycle " << c;
		}
		// A running jump is no faster than a run, give or take a push.
		EXPECT_LE(fastest_, 650);
		EXPECT_EQ(view_off_level_, "") << "the view shows only the level";
	}
}

// A test name from a level's file name: "long-meadow.cfg" gives "long_meadow".
std::string test_name_of(std::string file)
{
	file = file.substr(0, file.find('.'));
	std::replace(file.begin(), file.end(), '-', '_');
	return file;
}

std::string level_name(const ::testing::TestParamInfo<playthrough>& info)
{
	return test_name_of(info.param.level);
}

INSTANTIATE_TEST_SUITE_P(sample, level_playthrough, ::testing::ValuesIn(playthroughs()), level_name);

// The title waits for the player: standing still it stays; without a saved game there is no way into one,
// so that walking left ends at the meadow's end; with one, walking left to the stone goes on from it.
TEST_F(sample_playthrough, the_title_waits_and_goes_on_from_the_saved_game_when_there_is_one)
{
	start("titlescreen.cfg");
	for (int i = 0; i != 500; ++i) {
		step(0);
	}
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg") << "the title waits";
	EXPECT_TRUE(player().is_standing(*lvl_));
	for (int i = 0; i != 200; ++i) {
		step(mask_of("L"));
	}
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg") << "no saved game, nothing to go on from";
	EXPECT_LT(player().x(), 100) << "it walked to the meadow's left end";

	// A save that cannot be read: the stone offers it, the failure is told once, with the file and line,
	// and the hedgehog stays on the title with the file as it was.
	const std::string broken = "[level]\nid=\"x.cfg\"\n[tile_map\n";
	write_file(preferences::save_file_path(), broken);
	start("titlescreen.cfg");
	testing::internal::CaptureStderr();
	for (int i = 0; i != 200; ++i) {
		step(mask_of("L"));
	}
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg");
	const std::string message =
	    std::string("COULD NOT LOAD SAVED GAME save.cfg: ") + preferences::save_file_path() + " line 3";
	const std::size_t first = told.find(message);
	EXPECT_NE(first, std::string::npos) << told;
	EXPECT_EQ(told.find(message, first + 1), std::string::npos) << "told once, not every cycle:\n" << told;
	EXPECT_EQ(read_file(preferences::save_file_path()), broken);

	// A game saved on the cottage walk, a little way along and one hit point down.
	start("to-the-cottage.cfg");
	for (int i = 0; i != 40; ++i) {
		step(mask_of("R"));
	}
	for (int i = 0; i != 20; ++i) {
		step(0);
	}
	player().set_value("hitpoints", variant(3));
	const int saved_x = player().x(), saved_cycle = lvl_->cycle();
	GTEST_ASSERT_TRUE(write_saved_game(*lvl_));

	start("titlescreen.cfg");
	cycle_ = 0;
	for (int i = 0; i != 300 && lvl_->id() == "titlescreen.cfg"; ++i) {
		step(mask_of("L"));
	}
	GTEST_ASSERT_EQ(lvl_->id(), "to-the-cottage.cfg") << "at cycle " << cycle_;
	EXPECT_GE(lvl_->cycle(), saved_cycle) << "the saved level goes on";
	EXPECT_EQ(player().hitpoints(), 3) << "the saved hedgehog";
	EXPECT_NEAR(player().x(), saved_x, 40);
	// Starting anew is still there beside it: back on the title, right leads to a fresh cottage walk.
	start("titlescreen.cfg");
	for (int i = 0; i != 200 && lvl_->id() == "titlescreen.cfg"; ++i) {
		step(mask_of("R"));
	}
	GTEST_ASSERT_EQ(lvl_->id(), "to-the-cottage.cfg");
	EXPECT_EQ(player().hitpoints(), 4);
	EXPECT_LT(lvl_->cycle(), saved_cycle);
}

TEST_F(sample_playthrough, the_pond_raft_carries_the_hedgehog_that_lands_on_it)
{
	start("pond.cfg");
	const entity_ptr raft = lvl_->get_entity_by_label("raft");
	ASSERT_TRUE(raft);
	step(0);
	player().set_centi_pos((raft->x() + 4) * 100, (raft->y() - 70) * 100);
	for (int i = 0; i != 20; ++i) {
		step(0);
	}
	ASSERT_TRUE(player().is_standing(*lvl_)) << "at " << player().x() << "," << player().y();
	const int on_x = player().x(), raft_x = raft->x();
	for (int i = 0; i != 40; ++i) {
		step(0);
		if (!player().is_standing(*lvl_)) {
			ADD_FAILURE() << "it fell off at cycle " << i;
			break;
		}
	}
	EXPECT_NE(raft->x(), raft_x) << "the raft moves";
	// It takes the hedgehog along, a cycle behind at most (the raft may move after the hedgehog).
	EXPECT_GT(std::abs(raft->x() - raft_x), 40);
	EXPECT_NEAR(player().x() - on_x, raft->x() - raft_x, 4);
}

TEST_F(sample_playthrough, the_garden_bee_flies_to_and_fro_and_stings)
{
	start("lantern-garden.cfg");
	custom_object& bee = dynamic_cast<custom_object&>(*lvl_->get_entity_by_label("bee"));
	const int start_x = bee.x();
	std::vector<int> xs;
	for (int i = 0; i != 240; ++i) {
		step(0);
		xs.push_back(bee.x());
	}
	EXPECT_GT(*std::max_element(xs.begin(), xs.end()), start_x + 100);
	EXPECT_LT(xs.back(), *std::max_element(xs.begin(), xs.end()) - 100) << "it turned back";
	EXPECT_LT(*std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end()), 400);

	const int hitpoints = player().hitpoints();
	player().set_centi_pos((bee.x() - 20) * 100, (bee.y() - 24) * 100);
	step(0);
	step(0);
	EXPECT_EQ(player().hitpoints(), hitpoints - 1);
}

TEST_F(sample_playthrough, the_meadow_grasshopper_leaps_ahead_now_and_then)
{
	start("long-meadow.cfg");
	// The hedgehog waits a little way off, so that the grasshopper's segment is on and it is active (the
	// segment's copy of it arrives with the segment).
	step(0);
	player().set_centi_pos(1100 * 100, player().y() * 100);
	entity_ptr found;
	for (int i = 0; i != 10 && !found; ++i) {
		step(0);
		for (const entity_ptr& e : lvl_->get_chars()) {
			if (e->type_id() == "grasshopper") {
				found = e;
			}
		}
	}
	ASSERT_TRUE(found);
	custom_object& hopper = dynamic_cast<custom_object&>(*found);
	const int start_x = hopper.x(), start_y = hopper.y();
	int highest = start_y;
	int leaps = 0;
	bool was_standing = true;
	for (int i = 0; i != 240; ++i) {
		step(0);
		highest = std::min(highest, hopper.y());
		const bool standing = hopper.is_standing(*lvl_);
		leaps += was_standing && !standing ? 1 : 0;
		was_standing = standing;
	}
	EXPECT_LT(highest, start_y - 40) << "it leaps";
	EXPECT_GE(leaps, 2);
	EXPECT_LT(hopper.x(), start_x - 40) << "ahead, the way it faces";
	EXPECT_TRUE(hopper.is_standing(*lvl_) || hopper.velocity_y() != 0);
}

// Standing still where a level starts costs nothing for ten seconds: no creature walks, falls or flies onto
// the hedgehog there. (The title's hedgehog drops onto the cottage walk and stands there.)
class level_start : public sample_playthrough, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(level_start, is_safe_for_ten_seconds_of_standing_still)
{
	start(GetParam());
	const int hitpoints = player().hitpoints();
	for (int i = 0; i != 500; ++i) {
		step(0);
	}
	ASSERT_TRUE(lvl_->player()) << lvl_->id();
	EXPECT_EQ(lowest_hitpoints_, hitpoints) << "the fewest, in " << lvl_->id();
	EXPECT_EQ(player().hitpoints(), hitpoints) << "at the end, in " << lvl_->id();
}

std::string file_stem(const ::testing::TestParamInfo<const char*>& info)
{
	return test_name_of(info.param);
}

INSTANTIATE_TEST_SUITE_P(sample, level_start,
                         ::testing::Values("titlescreen.cfg", "to-the-cottage.cfg", "stairway-to-the-sky.cfg",
                                           "lantern-garden.cfg", "long-meadow.cfg", "pond.cfg"),
                         file_stem);

// Keys that must not reach a level's exit: the level's route asks for more of the player.
struct shortcut {
	const char* level;
	const char* keys;
	int cycles;
	const char* exit;
};

void PrintTo(const shortcut& s, std::ostream* os)
{
	*os << s.level << " with " << s.keys << " held";
}

class level_shortcut : public sample_playthrough, public ::testing::WithParamInterface<shortcut>
{
};

TEST_P(level_shortcut, does_not_reach_the_exit)
{
	const shortcut& s = GetParam();
	start(s.level);
	for (int i = 0; i != s.cycles && lvl_->id() == s.level; ++i) {
		step(mask_of(s.keys));
	}
	EXPECT_NE(lvl_->id(), s.exit) << "at cycle " << cycle_;
	EXPECT_EQ(lvl_->id(), s.level) << "at cycle " << cycle_;
}

INSTANTIATE_TEST_SUITE_P(sample, level_shortcut,
                         ::testing::Values(
                             // The hump at the start and the cellar ask for jumps.
                             shortcut{"to-the-cottage.cfg", "R", 750, "stairway-to-the-sky.cfg"},
                             // Along the ground floor to its walled right edge: the way on is the climb.
                             shortcut{"stairway-to-the-sky.cfg", "R", 750, "lantern-garden.cfg"},
                             // Along the pond's floor: the far bank asks for strokes.
                             shortcut{"pond.cfg", "R", 750, "titlescreen.cfg"}),
                         [](const ::testing::TestParamInfo<shortcut>& info) {
	                         return test_name_of(info.param.level);
                         });

// Swimming out of the pond with Right held and the jump key pressed in a steady beat: however long each
// press and however far apart, a few strokes from the pool's floor take the hedgehog up the far bank.
struct stroke_beat {
	int pressed;
	int every;
};

void PrintTo(const stroke_beat& b, std::ostream* os)
{
	*os << b.pressed << " of every " << b.every << " cycles";
}

class pond_strokes : public sample_playthrough, public ::testing::WithParamInterface<stroke_beat>
{
};

TEST_P(pond_strokes, climb_the_far_bank_in_a_few)
{
	const stroke_beat& b = GetParam();
	start("pond.cfg");
	// Presses of the jump key that began with the hedgehog in the water.
	int strokes = 0;
	bool was_pressed = false;
	for (int i = 0; i != 1500 && lvl_->id() == "pond.cfg"; ++i) {
		const bool pressed = i % b.every < b.pressed;
		if (pressed && !was_pressed && lvl_->is_underwater(player().solid_rect())) {
			++strokes;
		}
		was_pressed = pressed;
		step(mask_of(pressed ? "RJ" : "R"));
	}
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg")
	    << "still in the pond at " << player().x() << "," << player().y();
	EXPECT_LE(strokes, 5);
}

INSTANTIATE_TEST_SUITE_P(sample, pond_strokes,
                         ::testing::Values(stroke_beat{25, 50}, stroke_beat{10, 20}, stroke_beat{5, 50},
                                           stroke_beat{50, 100}, stroke_beat{2, 15}),
                         [](const ::testing::TestParamInfo<stroke_beat>& info) {
	                         return std::to_string(info.param.pressed) + "_of_" +
	                                std::to_string(info.param.every);
                         });

// A walking creature falls onto the ground it stands over and walks along it, whether the level puts it
// on the ground or a little above it (as the editor's grid leaves a placed ant).
struct placed_walker {
	const char* name;
	const char* level;
	// Where the test adds the creature, or, with add false, the file's creature of that type nearest x.
	bool add;
	int x, y;
};

void PrintTo(const placed_walker& w, std::ostream* os)
{
	*os << w.name;
}

class placed_creature : public sample_playthrough, public ::testing::WithParamInterface<placed_walker>
{
};

TEST_P(placed_creature, falls_to_the_ground_and_walks)
{
	const placed_walker& w = GetParam();
	start(w.level);
	// A segmented level's creatures arrive with their segment, at the first cycle.
	step(0);
	entity_ptr found;
	if (w.add) {
		found.reset(new custom_object("ant_black", w.x, w.y, true));
		lvl_->add_character(found);
	} else {
		for (const entity_ptr& e : lvl_->get_chars()) {
			if (e->type_id() == "ant_black" &&
			    (!found || std::abs(e->x() - w.x) < std::abs(found->x() - w.x))) {
				found = e;
			}
		}
	}
	ASSERT_TRUE(found);
	custom_object& ant = dynamic_cast<custom_object&>(*found);
	const int start_x = ant.x(), start_y = ant.y();
	int farthest = 0;
	for (int i = 0; i != 150; ++i) {
		step(0);
		farthest = std::max(farthest, std::abs(ant.x() - start_x));
	}
	EXPECT_TRUE(ant.is_standing(*lvl_)) << "at " << ant.x() << "," << ant.y();
	EXPECT_GE(ant.y(), start_y) << "it does not rise";
	EXPECT_LE(ant.y(), start_y + 8) << "it comes down onto the ground below it, not through it";
	EXPECT_GE(farthest, 100) << "it walks";
}

INSTANTIATE_TEST_SUITE_P(
    sample, placed_creature,
    ::testing::Values(placed_walker{"meadow_first_ant", "long-meadow.cfg", false, 300, 0},
                      // The garden's ground is at 416; the ant's feet are 28 pixels below its top.
                      placed_walker{"ant_4_px_above_the_garden", "lantern-garden.cfg", true, 600, 384},
                      placed_walker{"ant_on_the_garden", "lantern-garden.cfg", true, 600, 388}),
    [](const ::testing::TestParamInfo<placed_walker>& info) { return std::string(info.param.name); });

// The bee only stings: a hedgehog dropped onto it from above loses a hit point, and the bee flies on.
TEST_F(sample_playthrough, the_bee_stings_a_hedgehog_that_lands_on_it)
{
	start("lantern-garden.cfg");
	const entity_ptr bee = lvl_->get_entity_by_label("bee");
	ASSERT_TRUE(bee);
	step(0);
	const int hitpoints = player().hitpoints();
	// Centred over the bee (32 pixels square, its body from 8 pixels below its top), the hedgehog's feet
	// (56 pixels below its top) a few pixels above the body, falling.
	player().set_centi_pos((bee->x() + 16 - 32) * 100, (bee->y() + 8 - 56 - 6) * 100);
	player().set_value("velocity_y", variant(400));
	for (int i = 0; i != 10 && player().hitpoints() == hitpoints; ++i) {
		step(0);
	}
	EXPECT_EQ(player().hitpoints(), hitpoints - 1) << "stung";
	for (int i = 0; i != 10; ++i) {
		step(0);
	}
	const auto& chars = lvl_->get_chars();
	EXPECT_TRUE(std::find(chars.begin(), chars.end(), bee) != chars.end()) << "the bee is still in the level";
	EXPECT_GT(bee->hitpoints(), 0);
}

// A leaky pipe rests on something: right under its picture there is a tile (the post it stands on).
TEST_F(sample_playthrough, every_leaky_pipe_rests_on_a_tile)
{
	int pipes = 0;
	for (const char* name :
	     {"titlescreen.cfg", "to-the-cottage.cfg", "cottage-cellar.cfg", "stairway-to-the-sky.cfg",
	      "lantern-garden.cfg", "long-meadow.cfg", "pond.cfg"}) {
		const level_ptr l = load_level(name);
		l->set_as_current_level();
		for (const entity_ptr& e : l->get_chars()) {
			if (e->type_id() != "leaky_pipe") {
				continue;
			}
			++pipes;
			const rect& pipe = e->frame_rect();
			bool rests = false;
			for (int x = pipe.x(); x < pipe.x2() && !rests; x += 4) {
				rests = l->get_tile_at(x, pipe.y2()) != nullptr;
			}
			EXPECT_TRUE(rests) << "the pipe at " << pipe.x() << "," << pipe.y() << " in " << name;
		}
	}
	EXPECT_GE(pipes, 2) << "the garden's and the pond's";
}

} // namespace
