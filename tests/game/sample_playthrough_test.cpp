// Each sample level played from its start with recorded controls, the keys held at every cycle, through
// the real level runner on the fake clock: the hedgehog must reach the level's exit with the hit points
// expected and stand on the ground at chosen cycles, and the view must show nothing beyond the level's
// height. Then what makes the levels fair: their starts, their shortcuts, the pond's strokes, placed ants
// and the bee.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "formula/formula.hpp"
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
#include "gui/pause_game_dialog.hpp"
#include "game/screen_position.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "level/level.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/player_info.hpp"
#include "tests/core/support/file_size_limit.hpp"
#include "tests/game/support/runner_test_support.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "tools/object_image_dialog.hpp"
#include "tools/object_image_widget.hpp"
#include "tools/utility_object_editor.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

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
		runner_test::load_game_data();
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
	    // Over the hump that keeps the ants from the start, down onto two of them, into the pit and out,
	    // along the ledge over the lever, up onto the cellar the lever brings, over the cellar's ant, and on
	    // to the portal.
	    {"to-the-cottage.cfg",
	     {{112, "R"},
	      {1, "RJ"},
	      {230, "R"},
	      {1, "RJ"},
	      {32, "R"},
	      {1, "RJ"},
	      {118, "R"},
	      {1, "RJ"},
	      {40, "R"},
	      {1, "RJ"},
	      {250, "R"}},
	     "stairway-to-the-sky.cfg",
	     4,
	     {60, 250, 420, 532, 600}},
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
		if (lvl_->saveable()) {
			EXPECT_EQ(lvl_->player(), hedgehog) << "the hedgehog came along, alive";
		} else {
			// Back on the title the game is over: the next one starts with the title's own hedgehog.
			EXPECT_NE(lvl_->player(), hedgehog) << "a place that is not saved keeps its own hedgehog";
		}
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

	// Saves that cannot be played: cut short, naming an object type the game does not have (a save of a
	// type since renamed), or bytes of no text at all. The stone does not offer them; the title tells why,
	// with the file and line, once, on screen and on standard error, quoting no more than the start of
	// what it could not read, with no byte that would drive the terminal; walking left to the stone stays
	// on the title, and the file is left as it was.
	std::string binary = "\x1b[2J\x1b]0;title\x07";
	for (std::uint32_t x = 7; binary.size() < 9000;) {
		x = x * 1103515245u + 12345u;
		binary += static_cast<char>(x >> 23);
	}
	const struct {
		const char* name;
		std::string text;
		int line;
	} broken_saves[] = {
	    {"cut short", "[level]\nid=\"x.cfg\"\n[tile_map\n", 3},
	    {"an unknown type",
	     "[level]\nid=\"to-the-cottage.cfg\"\n[character]\ntype=\"no_such_type\"\nx=\"10\"\ny=\"10\"\n"
	     "[/character]\n[/level]\n",
	     4},
	    {"random bytes", binary, 1},
	};
	for (const auto& broken : broken_saves) {
		SCOPED_TRACE(broken.name);
		write_file(preferences::save_file_path(), broken.text);
		scene_overlays::reset();
		testing::internal::CaptureStderr();
		start("titlescreen.cfg");
		for (int i = 0; i != 200; ++i) {
			step(mask_of("L"));
		}
		const std::string told = testing::internal::GetCapturedStderr();
		EXPECT_EQ(lvl_->id(), "titlescreen.cfg");
		const std::string where = std::string(preferences::save_file_path()) + " line " + std::to_string(broken.line);
		const std::string message = "COULD NOT LOAD SAVED GAME save.cfg: " + where;
		const std::size_t first = told.find(message);
		EXPECT_NE(first, std::string::npos) << told;
		EXPECT_EQ(told.find(message, first + 1), std::string::npos) << "told once, not every cycle:\n" << told;
		EXPECT_LT(told.size(), 1000u) << told;
		EXPECT_EQ(told.find('\x1b'), std::string::npos) << told;
		// On screen in a player's words, with the line and the file.
		const std::string shown_where =
		    "line " + std::to_string(broken.line) + " of " + std::string(preferences::save_file_path());
		const std::vector<std::string>& shown = scene_overlays::debug_message_texts();
		EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
		                        [&shown_where](const std::string& m) { return m.find(shown_where) != std::string::npos; }),
		          1)
		    << "told on screen, once";
		// Neither the stone nor its caption offers it.
		const entity_ptr stone = lvl_->get_entity_by_label("saved_game");
		const entity_ptr go_on = lvl_->get_entity_by_label("go_on");
		ASSERT_TRUE(stone && go_on);
		EXPECT_EQ(stone->get_value("alpha"), variant(0));
		EXPECT_EQ(go_on->get_value("text_alpha"), variant(0));
		EXPECT_EQ(read_file(preferences::save_file_path()), broken.text);
	}

	// Bad data that shows only when the save is built (a frame its creature does not have): the stone
	// offers it, and walking to the stone refuses it as above instead of ending the game.
	const std::string bad_frame =
	    "[level]\nid=\"to-the-cottage.cfg\"\n[character]\ntype=\"quillby_playable\"\n"
	    "is_human=\"yes\"\nx=\"10\"\ny=\"10\"\n[/character]\n[character]\ntype=\"ant_black\"\n"
	    "current_frame=\"no_such\"\nx=\"10\"\ny=\"10\"\n[/character]\n[/level]\n";
	write_file(preferences::save_file_path(), bad_frame);
	scene_overlays::reset();
	testing::internal::CaptureStderr();
	start("titlescreen.cfg");
	for (int i = 0; i != 300; ++i) {
		step(mask_of("L"));
	}
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg");
	// Named with the line of the frame, in the file the player has.
	EXPECT_NE(told.find("COULD NOT LOAD SAVED GAME save.cfg: DATA ERROR: " +
	                    std::string(preferences::save_file_path()) +
	                    " line 11: UNKNOWN FRAME no_such IN ant_black"),
	          std::string::npos)
	    << told;
	const std::vector<std::string>& shown = scene_overlays::debug_message_texts();
	const std::string frame_where = "line 11 of " + std::string(preferences::save_file_path()) + " is damaged";
	EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
	                        [&frame_where](const std::string& m) { return m.find(frame_where) != std::string::npos; }),
	          1)
	    << "told on screen, once";
	EXPECT_EQ(read_file(preferences::save_file_path()), bad_frame);

	// A sub-level whose file has gone since the game was saved: named at the line of the save that names it.
	const std::string gone_sub_level =
	    "[level]\nid=\"to-the-cottage.cfg\"\nsub_levels=\"gone-cellar\"\n[character]\n"
	    "type=\"quillby_playable\"\nis_human=\"yes\"\nx=\"10\"\ny=\"10\"\n[/character]\n[/level]\n";
	write_file(preferences::save_file_path(), gone_sub_level);
	scene_overlays::reset();
	testing::internal::CaptureStderr();
	start("titlescreen.cfg");
	for (int i = 0; i != 300; ++i) {
		step(mask_of("L"));
	}
	const std::string told_gone = testing::internal::GetCapturedStderr();
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg");
	EXPECT_NE(
	    told_gone.find("COULD NOT LOAD SAVED GAME save.cfg: " + std::string(preferences::save_file_path()) +
	                   " line 3: the sub-level gone-cellar has no level file data/level/gone-cellar.cfg"),
	    std::string::npos)
	    << told_gone;
	EXPECT_EQ(read_file(preferences::save_file_path()), gone_sub_level);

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
	// A walk begun on the title.
	step(0);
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

// The levels of the game, from the title round to the pond (not the test ground, test.cfg, which drops its
// hedgehog over a pit on purpose, nor the cellar, which is a part of the cottage).
const std::vector<const char*>& game_levels()
{
	static const std::vector<const char*> levels = {"titlescreen.cfg",         "to-the-cottage.cfg",
	                                                "stairway-to-the-sky.cfg", "lantern-garden.cfg",
	                                                "long-meadow.cfg",         "pond.cfg"};
	return levels;
}

INSTANTIATE_TEST_SUITE_P(sample, level_start, ::testing::ValuesIn(game_levels()), file_stem);

// A way out of a level that brings the player somewhere: a portal, an edge with a neighbour, a burrow.
struct exit_point {
	std::string level;
	std::string what;
	enum { portal, left_edge, right_edge, burrow } kind;
	rect area;         // the portal's
	std::string label; // the burrow's
	std::string leads_to;
};

// Every exit of the game's levels, as their files name them.
std::vector<exit_point> game_exits()
{
	std::vector<exit_point> exits;
	for (const char* file : game_levels()) {
		const zml::node_ptr doc = zml::parse_zml_from_file(std::string("data/level/") + file);
		const std::string id = doc->attr("id").str();
		int n = 0;
		for (const zml::node_ptr& p : zml::get_children(doc, "portal")) {
			const std::string dest = p->attr("level").str();
			exits.push_back({id, "portal " + std::to_string(n++), exit_point::portal,
			                 rect(p->attr("rect").str()), "", dest.empty() ? id : dest});
		}
		if (!doc->attr("previous_level").str().empty()) {
			exits.push_back(
			    {id, "left edge", exit_point::left_edge, rect(), "", doc->attr("previous_level").str()});
		}
		if (!doc->attr("next_level").str().empty()) {
			exits.push_back(
			    {id, "right edge", exit_point::right_edge, rect(), "", doc->attr("next_level").str()});
		}
		for (const zml::node_ptr& c : zml::get_children(doc, "character")) {
			if (c->attr("type").str() == "burrow") {
				const zml::node_ptr vars = c->get_child("vars");
				std::string dest = vars ? vars->attr("destination").str() : std::string();
				dest.erase(std::remove(dest.begin(), dest.end(), '\''), dest.end());
				exits.push_back({id, "burrow " + c->attr("label").str(), exit_point::burrow, rect(),
				                 c->attr("label").str(), dest});
			}
		}
	}
	return exits;
}

// Where every exit brings the player is as safe as a start: ten seconds of standing still there cost no
// hit point and send the player nowhere (no exit sends it straight into another, or back where it came
// from), it stands, inside the level, and it goes on from there the way it was going.
TEST_F(sample_playthrough, every_arrival_is_safe_to_stand_on_and_to_go_on_from)
{
	const std::vector<exit_point> exits = game_exits();
	std::set<std::string> kinds;
	for (const exit_point& e : exits) {
		SCOPED_TRACE(e.level + ", " + e.what + " to " + e.leads_to);
		kinds.insert(e.what.substr(0, e.what.find(' ')));
		cycle_ = 0;
		start(e.level);
		step(0);
		custom_object& p = player();
		const rect body = p.body_rect();
		const int dx = body.x() - p.x(), dy = body.y() - p.y();
		const rect& b = lvl_->boundaries();
		const bool same_level = e.leads_to == e.level;
		const point before(p.x(), p.y());
		switch (e.kind) {
		case exit_point::portal:
			p.set_centi_pos((e.area.x() + (e.area.w() - body.w()) / 2 - dx) * 100,
			                (e.area.y() + std::max(0, (e.area.h() - body.h()) / 2) - dy) * 100);
			step(0);
			break;
		case exit_point::left_edge:
			p.set_centi_pos((b.x() - body.w() / 2 - dx) * 100, p.y() * 100);
			step(0);
			break;
		case exit_point::right_edge:
			p.set_centi_pos((b.x2() - body.w() / 2 - dx) * 100, p.y() * 100);
			step(0);
			break;
		case exit_point::burrow: {
			const entity_ptr burrow = lvl_->get_entity_by_label(e.label);
			GTEST_ASSERT_TRUE(burrow);
			p.set_centi_pos((burrow->midpoint().x - (p.midpoint().x - p.x())) * 100,
			                (burrow->midpoint().y - (p.midpoint().y - p.y())) * 100);
			step(0);
			for (int i = 0; i != 10 && lvl_->id() == e.level; ++i) {
				step(mask_of("U"));
			}
			break;
		}
		}
		for (int i = 0; i != 5 && lvl_->id() == e.level && !same_level; ++i) {
			step(0);
		}
		EXPECT_EQ(lvl_->id(), e.leads_to);
		if (same_level) {
			EXPECT_GT(std::abs(player().x() - before.x) + std::abs(player().y() - before.y), 100)
			    << "it moved";
		}
		if (lvl_->id() != e.leads_to || !lvl_->player()) {
			continue;
		}
		const int hitpoints = player().hitpoints();
		const point arrived(player().x(), player().y());
		lowest_hitpoints_ = hitpoints;
		for (int i = 0; i != 500 && lvl_->id() == e.leads_to; ++i) {
			step(0);
		}
		EXPECT_EQ(lvl_->id(), e.leads_to)
		    << "sent on from " << arrived.x << "," << arrived.y << " at cycle " << cycle_;
		if (lvl_->id() != e.leads_to) {
			continue;
		}
		EXPECT_EQ(lowest_hitpoints_, hitpoints) << "arriving at " << arrived.x << "," << arrived.y;
		EXPECT_TRUE(player().is_standing(*lvl_)) << "at " << player().x() << "," << player().y();
		const rect& in = lvl_->boundaries();
		EXPECT_TRUE(in.x() <= player().body_rect().x() && player().body_rect().x2() <= in.x2() &&
		            player().body_rect().y2() <= in.y2())
		    << "at " << player().x() << "," << player().y();
		// On the way it was going: leftwards from a left edge, else rightwards, the way the sample runs.
		const int way = e.kind == exit_point::left_edge ? -1 : 1;
		const int from_x = player().x();
		for (int i = 0; i != 40 && lvl_->id() == e.leads_to; ++i) {
			step(mask_of(way < 0 ? "L" : "R"));
		}
		EXPECT_EQ(lvl_->id(), e.leads_to) << "going on";
		EXPECT_GT((player().x() - from_x) * way, 40) << "going on from " << from_x;
	}
	// Each kind of way out the game has: portals, burrows, edges (the garden's and the meadow's right ones).
	EXPECT_EQ(kinds, (std::set<std::string>{"burrow", "portal", "right"}));
}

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
                             shortcut{"pond.cfg", "R", 750, "titlescreen.cfg"},
                             // The stairway's left edge is a wall: back to the cottage is no way on.
                             shortcut{"stairway-to-the-sky.cfg", "L", 300, "to-the-cottage.cfg"}),
                         [](const ::testing::TestParamInfo<shortcut>& info) {
	                         return test_name_of(info.param.level) + "_" + info.param.keys;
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

namespace
{

// The hit points of the player the saved game holds, "" when it has its type's (the player writes them
// only when they differ).
std::string saved_hitpoints()
{
	const zml::node_ptr doc = zml::parse_zml(read_file(preferences::save_file_path()));
	const auto range = doc->child_equal_range("character");
	for (auto c = range.first; c != range.second; ++c) {
		if (c->second->attr("is_human").str() == "yes" || c->second->attr("is_human").str() == "true") {
			return c->second->attr("hitpoints").str();
		}
	}
	ADD_FAILURE() << "the saved game holds no player";
	return "none";
}

} // namespace

TEST_F(sample_playthrough, a_hedgehog_dying_beside_the_save_stone_is_not_saved_and_comes_back_alive)
{
	start("to-the-cottage.cfg");
	const entity_ptr stone = lvl_->get_entity_by_label("save_stone");
	ASSERT_TRUE(stone);
	step(0);
	// Puts the hedgehog's middle on the stone's (within its reach), or far to its right.
	const auto to_stone = [this, &stone](int dx) {
		custom_object& p = player();
		p.set_centi_pos((stone->midpoint().x + dx - (p.midpoint().x - p.x())) * 100,
		                (stone->midpoint().y - (p.midpoint().y - p.y())) * 100);
	};
	to_stone(0);
	step(0);
	ASSERT_TRUE(file_exists(preferences::save_file_path())) << "the stone saves a live hedgehog";
	const int alive = player().hitpoints();
	EXPECT_GT(alive, 0);
	EXPECT_EQ(saved_hitpoints(), "");
	const std::string live_save = read_file(preferences::save_file_path());
	to_stone(200);
	for (int i = 0; i != 5; ++i) {
		step(0);
	}

	// Down to no hit points, the hedgehog is thrown back into the stone's reach while it dies.
	player().set_value("hitpoints", variant(0));
	for (int i = 0; i != 10; ++i) {
		to_stone(0);
		step(0);
	}
	EXPECT_EQ(saved_hitpoints(), "") << "no save of a dying hedgehog";
	EXPECT_TRUE(read_file(preferences::save_file_path()) == live_save);
	ASSERT_TRUE(player().save_condition());
	EXPECT_GT(player().save_condition()->hitpoints(), 0) << "nor a save point";

	// Thirty cycles after the death the game goes on from the live save point.
	const entity_ptr dead = lvl_->player();
	for (int i = 0; i != 40 && lvl_->player() == dead; ++i) {
		step(0);
	}
	GTEST_ASSERT_TRUE(lvl_->player() != dead) << "the hedgehog came back";
	EXPECT_EQ(lvl_->player()->hitpoints(), alive);
	const int back_at = player().x();
	for (int i = 0; i != 40; ++i) {
		step(mask_of("R"));
	}
	EXPECT_GT(player().x(), back_at + 40) << "and walks";
	EXPECT_GT(player().hitpoints(), 0);

	// The saved game loads into a live hedgehog that plays on.
	runner_.reset();
	lvl_.reset();
	start("save.cfg");
	EXPECT_EQ(player().hitpoints(), alive);
	const int loaded_at = player().x();
	for (int i = 0; i != 40; ++i) {
		step(mask_of("R"));
	}
	EXPECT_GT(player().hitpoints(), 0);
	EXPECT_GT(player().x(), loaded_at + 40);
}

namespace
{

// The types of a level document's objects, each as often as it is there.
std::multiset<std::string> character_types(const zml::const_node_ptr& doc)
{
	std::multiset<std::string> types;
	const auto range = doc->child_equal_range("character");
	for (auto c = range.first; c != range.second; ++c) {
		types.insert(c->second->attr("type").str());
	}
	return types;
}

} // namespace

TEST_F(sample_playthrough, the_meadow_saved_on_the_way_keeps_every_creature_and_plays_them_when_loaded)
{
	start("long-meadow.cfg");
	for (int i = 0; i != 75; ++i) {
		step(mask_of("R"));
	}
	if (std::getenv("QUILLBY_TRACE_PLAY")) {
		for (const entity_ptr& e : lvl_->get_chars()) {
			std::printf("in play: %s %d,%d\n", e->type_id().c_str(), e->x(), e->y());
		}
		for (const auto& entry : lvl_->sub_levels()) {
			std::printf("segment %s %s holds %d\n", entry.first.c_str(), entry.second.active ? "on" : "off",
			            int(entry.second.lvl->get_chars().size()));
		}
	}
	fake_.key(SDLK_s, KMOD_LCTRL);
	step(0);
	GTEST_ASSERT_TRUE(file_exists(preferences::save_file_path()));
	// Every creature of the meadow waits in its segment in the save, and those in play are there too.
	const std::multiset<std::string> in_file =
	    character_types(zml::parse_zml_from_file("data/level/long-meadow.cfg"));
	const std::multiset<std::string> saved =
	    character_types(zml::parse_zml(read_file(preferences::save_file_path())));
	for (const std::string& type : std::set<std::string>(in_file.begin(), in_file.end())) {
		EXPECT_GE(saved.count(type), in_file.count(type)) << type;
	}
	std::vector<std::pair<std::string, point>> in_play;
	for (const entity_ptr& e : lvl_->get_chars()) {
		if (!e->is_human() && e->type_id() != "segment_keeper") {
			in_play.push_back(std::make_pair(e->type_id(), point(e->x(), e->y())));
		}
	}
	EXPECT_FALSE(in_play.empty());

	// Loaded again, the creatures far ahead come into play as the hedgehog walks there.
	runner_.reset();
	lvl_.reset();
	start("save.cfg");
	// The creatures in play go on from where they were, not from where their segment placed them.
	std::vector<std::pair<std::string, point>> loaded;
	for (const entity_ptr& e : lvl_->get_chars()) {
		if (!e->is_human() && e->type_id() != "segment_keeper") {
			loaded.push_back(std::make_pair(e->type_id(), point(e->x(), e->y())));
		}
	}
	GTEST_ASSERT_EQ(loaded.size(), in_play.size());
	for (std::size_t i = 0; i != loaded.size(); ++i) {
		EXPECT_EQ(loaded[i].first, in_play[i].first);
		// Positions are written in whole pixels.
		EXPECT_NEAR(loaded[i].second.x, in_play[i].second.x, 1) << loaded[i].first;
		EXPECT_NEAR(loaded[i].second.y, in_play[i].second.y, 1) << loaded[i].first;
	}
	step(0);
	std::size_t still_in_play = 0;
	for (const entity_ptr& e : lvl_->get_chars()) {
		for (const auto& p : in_play) {
			still_in_play += e->type_id() == p.first && std::abs(e->x() - p.second.x) <= 10 ? 1 : 0;
		}
	}
	EXPECT_EQ(still_in_play, in_play.size()) << "after the first cycle too";
	std::set<std::string> met;
	std::map<entity*, int> first_x;
	int moved = 0;
	for (int i = 0; i != 600; ++i) {
		step(mask_of("R"));
		if (lvl_->id() != "long-meadow.cfg") {
			break;
		}
		for (const entity_ptr& e : lvl_->get_chars()) {
			if (e->is_human() || e->type_id() == "segment_keeper") {
				continue;
			}
			met.insert(e->type_id());
			const auto seen = first_x.insert(std::make_pair(e.get(), e->x()));
			if (!seen.second && seen.first->second != e->x()) {
				++moved;
				seen.first->second = e->x();
			}
		}
	}
	std::set<std::string> creatures(in_file.begin(), in_file.end());
	creatures.erase("quillby_playable");
	creatures.erase("segment_keeper");
	EXPECT_TRUE(creatures.count("grasshopper")) << "the meadow's last segment has its grasshopper";
	EXPECT_EQ(met, creatures);
	EXPECT_GT(moved, 0) << "and they play";
}

TEST_F(sample_playthrough, the_cottage_saved_after_the_lever_loads_with_its_cellar_and_the_cellars_ant)
{
	start("to-the-cottage.cfg");
	const entity_ptr lever = lvl_->get_entity_by_label("cellar_lever");
	ASSERT_TRUE(lever);
	step(0);
	// Held beside the lever until the camera has followed and the lever, on screen, is pulled.
	for (int i = 0; i != 100 && !lvl_->sub_levels().at("cottage-cellar").active; ++i) {
		player().set_centi_pos(lever->x() * 100, (lever->y() - 20) * 100);
		step(0);
	}
	GTEST_ASSERT_TRUE(lvl_->sub_levels().at("cottage-cellar").active) << "the lever brought the cellar";
	const sub_level_data& cellar = lvl_->sub_levels().at("cottage-cellar");
	// A point of the cellar's own ground, where the cottage has none of its own.
	int ground_y = 0;
	while (ground_y < 192 && !cellar.lvl->solid(5, ground_y)) {
		ground_y += 4;
	}
	const point ground(cellar.xoffset + 5, cellar.yoffset + ground_y);
	ASSERT_TRUE(lvl_->solid(ground.x, ground.y));
	const std::size_t ants = cellar.objects.size();
	ASSERT_GT(ants, 0u);
	// Down on the ledge first: the save key saves no hedgehog in mid-air.
	for (int i = 0; i != 100 && !player().is_standing(*lvl_); ++i) {
		step(0);
	}
	ASSERT_TRUE(player().is_standing(*lvl_));
	fake_.key(SDLK_s, KMOD_LCTRL);
	step(0);

	runner_.reset();
	lvl_.reset();
	start("save.cfg");
	const sub_level_data& loaded = lvl_->sub_levels().at("cottage-cellar");
	EXPECT_TRUE(loaded.active);
	EXPECT_TRUE(lvl_->solid(ground.x, ground.y)) << "the cellar's ground is there with its ant";
	EXPECT_EQ(loaded.objects.size(), ants);
	for (int i = 0; i != 10; ++i) {
		step(0);
	}
	EXPECT_TRUE(lvl_->solid(ground.x, ground.y));
}

namespace
{

// Puts the player's middle dx pixels right of the object's middle: within a save stone's reach at 0.
void put_beside(custom_object& p, const entity& target, int dx)
{
	p.set_centi_pos((target.midpoint().x + dx - (p.midpoint().x - p.x())) * 100,
	                (target.midpoint().y - (p.midpoint().y - p.y())) * 100);
}

const custom_object_callable& object_definition()
{
	static const custom_object_callable def;
	return def;
}

// Runs a command formula as the object's own handler would.
void run_on(custom_object& o, const std::string& text)
{
	game_logic::formula f(text, get_custom_object_functions_symbol_table(), &object_definition());
	o.execute_command(f.execute(o));
}

// The hedgehog passing the cottage's lever: from where it starts, with the keys held.
struct lever_pass {
	const char* name;
	int x, y;
	const char* keys;
};

void PrintTo(const lever_pass& l, std::ostream* os)
{
	*os << l.name;
}

class lever_passed : public sample_playthrough, public ::testing::WithParamInterface<lever_pass>
{
};

// However the hedgehog passes the lever, along the ground, along the ledge above it or leaping over it,
// the lever is pulled and the cellar comes.
TEST_P(lever_passed, brings_the_cellar)
{
	const lever_pass& l = GetParam();
	start("to-the-cottage.cfg");
	const entity_ptr lever = lvl_->get_entity_by_label("cellar_lever");
	ASSERT_TRUE(lever);
	// Waiting a little way before it until the camera has followed, so that the lever is in play.
	for (int i = 0; i != 60; ++i) {
		player().set_centi_pos(1200 * 100, 416 * 100);
		step(0);
	}
	ASSERT_FALSE(lvl_->sub_levels().at("cottage-cellar").active);
	player().set_centi_pos(l.x * 100, l.y * 100);
	for (int i = 0; i != 60 && !lvl_->sub_levels().at("cottage-cellar").active; ++i) {
		step(mask_of(i == 0 ? l.keys : "R"));
	}
	EXPECT_TRUE(lvl_->sub_levels().at("cottage-cellar").active)
	    << "the hedgehog at " << player().x() << "," << player().y() << ", the lever at " << lever->x() << ","
	    << lever->y();
}

INSTANTIATE_TEST_SUITE_P(sample, lever_passed,
                         ::testing::Values(lever_pass{"along_the_ground", 1300, 416, "R"},
                                           // The ledge over the lever is at 352: the hedgehog's feet are
                                           // 58 pixels below its top.
                                           lever_pass{"along_the_ledge_above", 1290, 294, "R"},
                                           lever_pass{"leaping_over", 1320, 416, "RJ"}),
                         [](const ::testing::TestParamInfo<lever_pass>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace

namespace
{

// A new object type made as the README tells a designer to: the object editor's file from a prototype and
// the sample's beetle sheet, then each animation laid out over a row of the sheet's boxes (the top row
// walks, the bottom row stands) and written back as "Ok" writes it. Nothing is added by hand.
void make_beetle(const std::string& name, const std::string& prototype)
{
	const std::string image = object_editor::find_image("beetle.png");
	ASSERT_EQ(image, "objects/beetle.png");
	ASSERT_TRUE(write_file(object_editor::new_object_path(name),
	                       object_editor::new_object_text(
	                           name, prototype, image,
	                           zml::parse_zml_from_file("data/object_prototypes/" + prototype + ".cfg"))));
	custom_object_type::clear_cache();
	const zml::node_ptr own = zml::parse_zml_from_file(object_editor::new_object_path(name));
	const zml::node_ptr merged = custom_object_type::merge_prototype(zml::deep_copy(own));
	const object_editor::animation_write_back back(own, merged);
	const surface sheet = graphics::convert_to_engine_format(surface_cache::get(image));
	const std::vector<rect> boxes = find_frame_boxes(sheet);
	ASSERT_EQ(boxes.size(), 8u);
	for (const zml::node_ptr& anim : zml::get_children(merged, "animation")) {
		const int first = anim->attr("id").str() == "walk" ? 0 : 4;
		const rect drag(boxes[first].x() + 2, boxes[first].y() + 2, boxes[first + 3].x() - boxes[first].x(),
		                boxes[first + 3].y() - boxes[first].y() + 1);
		const frame_rows rows = grid_in_area(boxes, drag);
		ASSERT_EQ(rows.size(), 1u);
		ASSERT_EQ(rows.front().size(), 4u);
		ASSERT_TRUE(lay_out_animation(anim, merged, sheet, rows));
	}
	ASSERT_TRUE(back.changed());
	back.write_back();
	ASSERT_TRUE(write_file(object_editor::new_object_path(name), zml::output(own)));
	custom_object_type::clear_cache();
}

// The lowest row of the beetle's pictures that is drawn, in its frame's pixels.
int beetle_drawn_bottom()
{
	const surface sheet = graphics::convert_to_engine_format(surface_cache::get("objects/beetle.png"));
	return drawn_area(sheet, {find_frame_boxes(sheet)}).y2();
}

} // namespace

TEST_F(sample_playthrough, every_save_at_the_stone_says_so_on_screen_as_the_save_key_does)
{
	start("to-the-cottage.cfg");
	const entity_ptr stone = lvl_->get_entity_by_label("save_stone");
	ASSERT_TRUE(stone);
	step(0);
	for (int visit = 0; visit != 3; ++visit) {
		SCOPED_TRACE("visit " + std::to_string(visit + 1));
		set_scene_title("", 0);
		std::remove(preferences::save_file_path());
		put_beside(player(), *stone, 0);
		step(0);
		EXPECT_TRUE(file_exists(preferences::save_file_path()));
		EXPECT_EQ(scene_overlays::title_text(), saved_game_sign);
		EXPECT_GT(scene_overlays::title_frames_left(), 0);
		put_beside(player(), *stone, 200);
		for (int i = 0; i != 5; ++i) {
			step(0);
		}
	}
}

TEST_F(sample_playthrough, a_stone_whose_save_fails_says_so_and_attains_nothing)
{
	game_registry::instance().set_contents(zml::node_ptr(new zml::node("registry")));
	scene_overlays::reset();
	start("to-the-cottage.cfg");
	const entity_ptr stone = lvl_->get_entity_by_label("save_stone");
	ASSERT_TRUE(stone);
	step(0);
	ASSERT_TRUE(write_file(preferences::save_file_path(), "old save"));
	{
		// A full disk: no file may grow past a few bytes.
		struct rlimit old_limit;
		getrlimit(RLIMIT_FSIZE, &old_limit);
		struct rlimit small = old_limit;
		small.rlim_cur = 16;
		setrlimit(RLIMIT_FSIZE, &small);
		put_beside(player(), *stone, 0);
		step(0);
		setrlimit(RLIMIT_FSIZE, &old_limit);
	}
	EXPECT_EQ(read_file(preferences::save_file_path()), "old save");
	EXPECT_EQ(scene_overlays::title_text(), std::string(save_failed_sign) + "\nFile too large") << "with why";
	EXPECT_FALSE(achievement_displayed()) << "no banner of a game kept safe";
	EXPECT_EQ(game_registry::instance().query_value("achievements"), variant()) << "nor the achievement";

	// Written at the next visit: the sign and the banner both.
	put_beside(player(), *stone, 200);
	for (int i = 0; i != 5; ++i) {
		step(0);
	}
	put_beside(player(), *stone, 0);
	step(0);
	EXPECT_EQ(scene_overlays::title_text(), saved_game_sign);
	EXPECT_TRUE(achievement_displayed());
}

TEST_F(sample_playthrough, a_hedgehog_saved_low_comes_back_after_a_death_with_all_its_hit_points)
{
	start("to-the-cottage.cfg");
	const entity_ptr stone = lvl_->get_entity_by_label("save_stone");
	ASSERT_TRUE(stone);
	step(0);
	const int full = player().hitpoints();
	player().set_value("hitpoints", variant(1));
	put_beside(player(), *stone, 0);
	step(0);
	GTEST_ASSERT_EQ(saved_hitpoints(), "1") << "saved with one hit point";
	put_beside(player(), *stone, 200);
	for (int i = 0; i != 5; ++i) {
		step(0);
	}
	// Two lives in a row: each comes back beside the stone, whole.
	for (int life = 0; life != 2; ++life) {
		SCOPED_TRACE("death " + std::to_string(life + 1));
		const entity_ptr dead = lvl_->player();
		player().set_value("hitpoints", variant(0));
		for (int i = 0; i != 40 && lvl_->player() == dead; ++i) {
			step(0);
		}
		GTEST_ASSERT_TRUE(lvl_->player() != dead) << "the hedgehog came back";
		EXPECT_EQ(lvl_->id(), "to-the-cottage.cfg");
		EXPECT_EQ(player().hitpoints(), full);
		EXPECT_LT(std::abs(player().midpoint().x - stone->midpoint().x), 100) << "where it was saved";
	}
}

namespace
{

// The saved human player's place: its x and the level's id.
std::pair<std::string, int> saved_place()
{
	const zml::node_ptr doc = zml::parse_zml(read_file(preferences::save_file_path()));
	const auto range = doc->child_equal_range("character");
	for (auto c = range.first; c != range.second; ++c) {
		if (c->second->attr("is_human").str() == "yes" || c->second->attr("is_human").str() == "true") {
			return {doc->attr("id").str(), std::atoi(c->second->attr("x").str().c_str())};
		}
	}
	ADD_FAILURE() << "the saved game holds no player";
	return {"", 0};
}

} // namespace

// The cottage saved at its stone, the hedgehog moved and stood, a life ended: the steps of the tests of
// where a death comes back to.
class last_save : public sample_playthrough
{
  protected:
	// The cottage, saved at its stone; the stone.
	entity_ptr saved_at_the_stone()
	{
		start("to-the-cottage.cfg");
		const entity_ptr stone = lvl_->get_entity_by_label("save_stone");
		EXPECT_TRUE(stone);
		step(0);
		if (stone) {
			put_beside(player(), *stone, 0);
			step(0);
		}
		EXPECT_TRUE(file_exists(preferences::save_file_path())) << "the stone saves";
		return stone;
	}
	// The hedgehog put there, and played until it stands.
	void stand_at(int x, int y)
	{
		player().set_centi_pos(x * 100, y * 100);
		for (int i = 0; i != 60 && !player().is_standing(*lvl_); ++i) {
			step(0);
		}
		EXPECT_TRUE(player().is_standing(*lvl_)) << "at " << x << "," << y;
	}
	// The last hit point lost: the x the hedgehog comes back at, read before the twenty cycles played after
	// it (in which a stone the hedgehog came back beside would save).
	int die_and_come_back()
	{
		const entity_ptr dead = lvl_->player();
		player().set_value("hitpoints", variant(0));
		for (int i = 0; i != 60 && lvl_->player() == dead; ++i) {
			step(0);
		}
		EXPECT_TRUE(lvl_->player() != dead) << "the hedgehog came back";
		const int back_x = player().x();
		for (int i = 0; i != 20; ++i) {
			step(0);
		}
		return back_x;
	}
	void save_by_key()
	{
		set_scene_title("", 0);
		fake_.key(SDLK_s, KMOD_LCTRL);
		step(0);
	}
};

// The last save, whoever made it, is where a death comes back to, and the stone beside the place a
// death comes back to never writes an older place over the file: in one level, and in the next.
TEST_F(last_save, a_death_comes_back_to_where_the_save_key_saved_after_the_stone)
{
	const entity_ptr stone = saved_at_the_stone();
	GTEST_ASSERT_TRUE(stone);
	const int at_stone = saved_place().second;

	// Past the hump, standing: the save key saves there.
	stand_at(595, 300);
	save_by_key();
	GTEST_ASSERT_EQ(scene_overlays::title_text(), saved_game_sign);
	const std::pair<std::string, int> by_key = saved_place();
	GTEST_ASSERT_GT(by_key.second, at_stone + 150);
	int back_x = die_and_come_back();
	EXPECT_EQ(lvl_->id(), "to-the-cottage.cfg");
	EXPECT_LT(std::abs(back_x - by_key.second), 8) << "back where the save key saved, not at the stone ("
	                                               << at_stone << ")";
	EXPECT_EQ(saved_place(), by_key) << "and the file holds it still";

	// Through the portal to the stairway, saved there by key, and a death there.
	for (int i = 0; i != 200 && lvl_->id() == "to-the-cottage.cfg"; ++i) {
		player().set_centi_pos(2440 * 100, 380 * 100);
		step(0);
	}
	GTEST_ASSERT_EQ(lvl_->id(), "stairway-to-the-sky.cfg");
	stand_at(player().x(), player().y());
	save_by_key();
	GTEST_ASSERT_EQ(scene_overlays::title_text(), saved_game_sign);
	const std::pair<std::string, int> stairway = saved_place();
	EXPECT_EQ(stairway.first, "stairway-to-the-sky.cfg");
	back_x = die_and_come_back();
	EXPECT_EQ(lvl_->id(), "stairway-to-the-sky.cfg") << "back in the level last saved";
	EXPECT_LT(std::abs(back_x - stairway.second), 8);
	EXPECT_EQ(saved_place(), stairway) << "the cottage's stone wrote nothing over it";
}

// A save key press whose file cannot be written tells why and leaves the save point with the save before.
TEST_F(last_save, a_failed_save_by_key_says_why_and_a_death_comes_back_to_the_save_before)
{
	const entity_ptr stone = saved_at_the_stone();
	GTEST_ASSERT_TRUE(stone);
	const std::string saved = read_file(preferences::save_file_path());
	stand_at(595, 300);
	test_support::with_file_size_limit(16, [&] { save_by_key(); });
	EXPECT_EQ(read_file(preferences::save_file_path()), saved);
	EXPECT_EQ(scene_overlays::title_text(), std::string(save_failed_sign) + "\nFile too large");
	die_and_come_back();
	EXPECT_LT(std::abs(player().midpoint().x - stone->midpoint().x), 40) << "back at the stone, the last save";
}

// A save the game could not read back is never written: tags past what one element of the markup may
// hold leave the save before in place, and the sign says why.
TEST_F(last_save, a_save_that_would_not_read_back_is_refused_and_the_one_before_stays)
{
	const entity_ptr stone = saved_at_the_stone();
	GTEST_ASSERT_TRUE(stone);
	const std::string saved = read_file(preferences::save_file_path());
	stand_at(595, 300);
	std::vector<variant> tags;
	for (int i = 0; i != 70000; ++i) {
		tags.push_back(variant("t" + std::to_string(i)));
	}
	player().set_value("tags", variant(&tags));
	save_by_key();
	// Not compared with EXPECT_EQ: a failure would print a save of megabytes.
	EXPECT_TRUE(read_file(preferences::save_file_path()) == saved) << "the save before stays";
	EXPECT_EQ(scene_overlays::title_text().rfind(std::string(save_failed_sign) + "\nIt would not be read back: ", 0),
	          0u)
	    << scene_overlays::title_text();
	die_and_come_back();
	EXPECT_LT(std::abs(player().midpoint().x - stone->midpoint().x), 40) << "back at the stone, the last save";
}

// The save key waits for the hedgehog to stand, or to swim: in the pond's water it saves, in the air
// over the bank it does not.
TEST_F(sample_playthrough, the_save_key_saves_a_swimming_hedgehog_and_not_one_in_mid_air)
{
	const struct {
		int x, y;
		const char* sign;
	} cases[] = {
	    {380, 496, saved_game_sign},
	    {150, 200, unsaved_in_the_air_sign},
	};
	start("pond.cfg");
	step(0);
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
		std::remove(preferences::save_file_path());
		player().set_centi_pos(c.x * 100, c.y * 100);
		player().set_value("velocity_x", variant(0));
		player().set_value("velocity_y", variant(0));
		step(0);
		ASSERT_FALSE(player().is_standing(*lvl_));
		GTEST_ASSERT_EQ(lvl_->is_underwater(player().solid_rect()), c.sign == saved_game_sign);
		set_scene_title("", 0);
		fake_.key(SDLK_s, KMOD_LCTRL);
		step(0);
		EXPECT_EQ(scene_overlays::title_text(), c.sign);
		EXPECT_EQ(file_exists(preferences::save_file_path()), c.sign == saved_game_sign);
	}
}

TEST_F(sample_playthrough, the_title_keeps_the_saved_game_from_the_save_key_and_from_scripts)
{
	const std::string kept = "[level]\nid=\"to-the-cottage.cfg\"\ntitle=\"Kept\"\n[/level]\n";
	write_file(preferences::save_file_path(), kept);
	start("titlescreen.cfg");
	step(0);
	const entity_ptr save_point = player().save_condition();
	fake_.key(SDLK_s, KMOD_LCTRL);
	step(0);
	EXPECT_EQ(read_file(preferences::save_file_path()), kept);
	EXPECT_EQ(scene_overlays::title_text(), unsaved_here_sign) << "and says so";
	EXPECT_GT(scene_overlays::title_frames_left(), 0);
	custom_object& caption = dynamic_cast<custom_object&>(*lvl_->get_entity_by_label("name"));
	for (const char* call : {"save_game()", "checkpoint_game()"}) {
		SCOPED_TRACE(call);
		run_on(caption, call);
		EXPECT_EQ(read_file(preferences::save_file_path()), kept);
		EXPECT_EQ(player().save_condition(), save_point) << "nor a save point taken";
	}
}

// Swum out of the pond with Right still held, the way one leaves it: on the title the hedgehog walks to
// the meadow's end and waits there, the finished game's save kept, until Right is let go of and pressed.
TEST_F(sample_playthrough, a_key_held_from_the_game_never_starts_anew_over_its_save)
{
	start("pond.cfg");
	step(0);
	ASSERT_TRUE(write_saved_game(*lvl_));
	const std::string saved = read_file(preferences::save_file_path());
	for (int i = 0; i != 100 && lvl_->id() == "pond.cfg"; ++i) {
		player().set_centi_pos(760 * 100, 300 * 100);
		step(mask_of("R"));
	}
	GTEST_ASSERT_EQ(lvl_->id(), "titlescreen.cfg");
	for (int i = 0; i != 300; ++i) {
		step(mask_of("R"));
	}
	EXPECT_EQ(lvl_->id(), "titlescreen.cfg") << "at cycle " << cycle_;
	EXPECT_GT(player().x(), 700) << "at the meadow's end";
	EXPECT_EQ(read_file(preferences::save_file_path()), saved);
	step(0);
	for (int i = 0; i != 100 && lvl_->id() == "titlescreen.cfg"; ++i) {
		step(mask_of("R"));
	}
	EXPECT_EQ(lvl_->id(), "to-the-cottage.cfg") << "Right pressed on the title starts anew";
}

TEST_F(sample_playthrough, starting_anew_after_a_game_starts_with_a_new_whole_hedgehog)
{
	// Out of the pond's exit back to the title, two hit points down, with a save point in the pond.
	start("pond.cfg");
	step(0);
	player().set_value("hitpoints", variant(2));
	player().save_game();
	const entity_ptr old = lvl_->player();
	for (int i = 0; i != 100 && lvl_->id() == "pond.cfg"; ++i) {
		player().set_centi_pos(760 * 100, 300 * 100);
		step(0);
	}
	GTEST_ASSERT_EQ(lvl_->id(), "titlescreen.cfg");
	EXPECT_NE(lvl_->player(), old) << "the title's own hedgehog";
	EXPECT_EQ(player().hitpoints(), 4);
	step(0);
	for (int i = 0; i != 300 && lvl_->id() == "titlescreen.cfg"; ++i) {
		step(mask_of("R"));
	}
	GTEST_ASSERT_EQ(lvl_->id(), "to-the-cottage.cfg") << "started anew";
	EXPECT_NE(lvl_->player(), old);
	EXPECT_EQ(player().hitpoints(), 4);
	const entity_ptr save_point = player().save_condition();
	ASSERT_TRUE(save_point) << "a death before the first stone comes back to the new game's start";
	EXPECT_EQ(save_point->hitpoints(), 4);
	EXPECT_EQ(save_point->is_human()->current_level(), "titlescreen.cfg");

	// The pause menu's way back to the title leads to the same: the game starts its loop again there.
	player().set_value("hitpoints", variant(2));
	fake_.pause_result = PAUSE_GAME_GO_TO_TITLESCREEN;
	fake_.key(SDLK_ESCAPE);
	step(0);
	GTEST_ASSERT_EQ(start_cfg_, "titlescreen.cfg");
	const entity_ptr hurt = lvl_->player();
	start(start_cfg_);
	step(0);
	for (int i = 0; i != 300 && lvl_->id() == "titlescreen.cfg"; ++i) {
		step(mask_of("R"));
	}
	GTEST_ASSERT_EQ(lvl_->id(), "to-the-cottage.cfg");
	EXPECT_NE(lvl_->player(), hurt);
	EXPECT_EQ(player().hitpoints(), 4);
}

// A creature made by the object editor from the prototype that only gives what can be hit: nothing of its
// own moves it, but it comes down onto the ground it is placed over and stands there on its picture's feet.
TEST_F(sample_playthrough, a_hittable_the_object_editor_makes_comes_down_onto_the_ground_and_stands)
{
	make_beetle("bugh", "hittable");
	if (HasFatalFailure()) {
		return;
	}
	start("to-the-cottage.cfg");
	step(0);
	const entity_ptr bugh(new custom_object("bugh", 160, 380, false));
	lvl_->add_character(bugh);
	for (int i = 0; i != 150; ++i) {
		step(0);
	}
	custom_object& b = dynamic_cast<custom_object&>(*bugh);
	EXPECT_TRUE(b.is_standing(*lvl_)) << "at " << b.x() << "," << b.y();
	EXPECT_EQ(b.feet_y(), 480);
	EXPECT_NEAR(b.y() + beetle_drawn_bottom() * 2, 480, 2);
	EXPECT_EQ(b.x(), 160);
}

// A walker made by the object editor, placed over the cottage's ground and over its first ledge: it comes
// down onto what is below it and stands there with the feet of its picture, walks, and turns at the wall
// at the level's left end and at the ledge's ends.
TEST_F(sample_playthrough, a_walker_the_object_editor_makes_stands_on_the_ground_and_walks)
{
	make_beetle("beetle", "walker");
	if (HasFatalFailure()) {
		return;
	}
	// Standing and walking, it keeps one solid area: the one all its pictures fill.
	const std::vector<zml::node_ptr> written =
	    zml::get_children(zml::parse_zml_from_file(object_editor::new_object_path("beetle")), "animation");
	GTEST_ASSERT_EQ(written.size(), 2u);
	EXPECT_EQ(written[0]->attr("solid_area").str(), "4,8,30,27");
	EXPECT_EQ(written[1]->attr("solid_area").str(), "4,8,30,27");
	start("to-the-cottage.cfg");
	step(0);
	// The ground is at 480, the ledge over the hump at 352 (from 320 to 479); the beetle's pictures are 64
	// pixels high, drawn at twice their size.
	struct placed {
		const char* where;
		int x, y;
		bool face_right;
		int ground;
	};
	const std::vector<placed> places = {{"over the ground, facing the wall", 160, 380, false, 480},
	                                    {"over the ledge", 380, 260, true, 352}};
	std::vector<entity_ptr> beetles;
	for (const placed& p : places) {
		beetles.push_back(entity_ptr(new custom_object("beetle", p.x, p.y, p.face_right)));
		lvl_->add_character(beetles.back());
	}
	std::vector<int> lowest(places.size(), INT_MAX), highest(places.size(), INT_MIN);
	std::vector<int> last_x(places.size()), turns(places.size(), 0), way(places.size(), 0);
	for (std::size_t n = 0; n != places.size(); ++n) {
		last_x[n] = beetles[n]->x();
	}
	for (int i = 0; i != 300; ++i) {
		step(0);
		for (std::size_t n = 0; n != places.size(); ++n) {
			const int x = beetles[n]->x();
			lowest[n] = std::min(lowest[n], x);
			highest[n] = std::max(highest[n], x);
			const int w = x > last_x[n] ? 1 : x < last_x[n] ? -1 : 0;
			if (w != 0 && way[n] != 0 && w != way[n]) {
				++turns[n];
			}
			way[n] = w != 0 ? w : way[n];
			last_x[n] = x;
		}
	}
	const int drawn_bottom = beetle_drawn_bottom();
	for (std::size_t n = 0; n != places.size(); ++n) {
		SCOPED_TRACE(places[n].where);
		custom_object& b = dynamic_cast<custom_object&>(*beetles[n]);
		EXPECT_TRUE(b.is_standing(*lvl_)) << "at " << b.x() << "," << b.y();
		EXPECT_EQ(b.feet_y(), places[n].ground);
		// Its picture's feet touch the ground: neither under it nor above it.
		EXPECT_NEAR(b.y() + drawn_bottom * 2, places[n].ground, 2);
		EXPECT_GE(highest[n] - lowest[n], 60) << "it walks";
		EXPECT_GE(turns[n], 1) << "it turns";
		EXPECT_EQ(b.current_frame().id(), "walk");
	}
	EXPECT_LT(lowest[0], 20) << "to the wall";
	// Along the ledge and back, never off it.
	EXPECT_GE(lowest[1], 320 - 40);
	EXPECT_LE(highest[1], 480 - 20);
}
