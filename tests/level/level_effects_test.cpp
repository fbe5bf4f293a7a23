// Tests of the level's effects as the level holds them: its background (inline or shared by id, with an
// offset of its own), its water and its movement scripts, read, written back and ended with the level;
// and the sample levels that show them.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "level/background.hpp"
#include "objects/current_generator_interface.hpp"
#include "level/level.hpp"
#include "level/water.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_events.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// Adds a fixed push to every target: n to x and -2n to y.
class push : public current_generator
{
  public:
	explicit push(int n) : n_(n) {}
	void generate(int, int, int, int, int, int* velocity_x, int* velocity_y) override
	{
		*velocity_x += n_;
		*velocity_y -= 2 * n_;
	}
	variant get_value(const std::string&) const override { return variant(); }

  private:
	int n_;
};

class level_effects : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		level_test::reset_level_caches();
		dir_.make_dir("data/level");
		dir_.make_dir("data/objects");
		dir_.make_dir("data/backgrounds");
		level_test::write_cell_sheet("sheet.png", 64, 64);
		dir_.write_tile_file("t.cfg", "[tile_pattern]\nimage=\"sheet.png\"\ntiles=\"00\"\nsolid=\"yes\"\n"
		                              "pattern=\"x\"\n[/tile_pattern]\n");
		dir_.set_index("x=\"t.cfg\"");
		dir_.write("data/objects/thing.cfg",
		           "[custom_object]\nid=\"thing\"\nmass=\"3\"\non_x_custom=\"'type'\"\n"
		           "[animation]\nid=\"normal\"\nrect=\"0,0,15,15\"\n[/animation]\n"
		           "[/custom_object]\n");
		dir_.write("data/objects/hero.cfg", "[custom_object]\nid=\"hero\"\nis_human=\"yes\"\n"
		                                    "[animation]\nid=\"normal\"\nrect=\"0,0,15,15\"\n[/animation]\n"
		                                    "[/custom_object]\n");
	}
	void TearDown() override { level_test::release_levels(); }

	level_ptr make(const std::string& name, const std::string& attributes, const std::string& children)
	{
		dir_.write("data/level/" + name, "[level]\n" + attributes + "\n" + children + "[/level]\n");
		level_ptr lvl(new level(name));
		lvl->finish_loading();
		return lvl;
	}
	// The level written, read back from that text and written again: both texts.
	std::pair<std::string, std::string> round_trip(const std::string& attributes, const std::string& children)
	{
		clear_level_zml_cache();
		const std::string first = zml::output(make("rt.cfg", attributes, children)->write());
		dir_.write("data/level/rt2.cfg", first);
		clear_level_zml_cache();
		level_ptr again(new level("rt2.cfg"));
		again->finish_loading();
		return std::make_pair(first, zml::output(again->write()));
	}
	static std::string object(const std::string& label, const std::string& more = "")
	{
		return "[character]\ntype=\"thing\"\nx=\"10\"\ny=\"10\"\nlabel=\"" + label + "\"\n" + more +
		       "[/character]\n";
	}
	static std::string own_handler(const entity& e, const std::string& event)
	{
		const game_logic::const_formula_ptr f = e.get_event_handler(get_object_event_id(event));
		return f ? f->str() : "-";
	}

	level_test::tile_dir dir_;
};

const char* const sky_file = "[background]\ntop=\"102030\"\nbottom=\"405060\"\nheight=\"300\"\n"
                             "[layer]\nimage=\"none.png\"\nyoffset=\"4\"\n[/layer]\n[/background]\n";

} // namespace

TEST_F(level_effects, backgrounds_water_and_scripts_read_back_as_written)
{
	dir_.write("data/backgrounds/sky.cfg", sky_file);
	const struct {
		std::string attributes, children;
		// Texts the written level must hold.
		std::vector<std::string> written;
	} cases[] = {
	    // Inline: written as a child, no id.
	    {"",
	     "[background]\ntop=\"ff8000\"\nheight=\"200\"\n[layer]\nimage=\"none.png\"\nforeground=\"yes\"\n"
	     "[/layer]\n[/background]\n",
	     {"[background]", "top=\"ff8000\"", "foreground=\"true\""}},
	    // By id: the id and this level's offset, no child.
	    {"background=\"sky\"\nbackground_offset=\"0,-12\"",
	     "",
	     {"background=\"sky\"", "background_offset=\"0,-12\""}},
	    {"",
	     "[water]\nzorder=\"4\"\n[area]\nrect=\"0,100,63,163\"\ncolor=\"1,2,3,4\"\n[/area]\n[/water]\n",
	     {"[water]", "rect=\"0,100,63,163\"", "color=\"1,2,3,4\""}},
	    // Scripts come out in ascending order of id, the later of two equal ids kept.
	    {"",
	     "[script]\nid=\"zeta\"\n[modification]\ntarget=\"self\"\non_process=\"1\"\n[/modification]\n"
	     "[/script]\n[script]\nid=\"alpha\"\n[modification]\non_x=\"2\"\n[/modification]\n[/script]\n"
	     "[script]\nid=\"alpha\"\n[modification]\non_x=\"3\"\n[/modification]\n[/script]\n",
	     {"id=\"alpha\"", "on_x=\"3\"", "id=\"zeta\"", "on_process=\"1\""}},
	};
	for (const auto& c : cases) {
		const auto texts = round_trip(c.attributes, c.children);
		EXPECT_EQ(texts.first, texts.second) << c.attributes << c.children;
		for (const std::string& w : c.written) {
			EXPECT_NE(texts.first.find(w), std::string::npos) << w << " in\n" << texts.first;
		}
	}
	const auto by_id = round_trip("background=\"sky\"", "");
	EXPECT_EQ(by_id.first.find("[background]"), std::string::npos);
	const std::string scripts = round_trip("", cases[3].children).first;
	EXPECT_EQ(scripts.find("on_x=\"2\""), std::string::npos);
	EXPECT_LT(scripts.find("id=\"alpha\""), scripts.find("id=\"zeta\""));
}

TEST_F(level_effects, levels_sharing_a_background_keep_their_own_offsets)
{
	dir_.write("data/backgrounds/sky.cfg", sky_file);
	const level_ptr a = make("a.cfg", "background=\"sky\"\nbackground_offset=\"0,30\"", "");
	const level_ptr b = make("b.cfg", "background=\"sky\"\nbackground_offset=\"5,-40\"", "");
	const level_ptr inline_bg = make("c.cfg", "", sky_file);
	// One background for both, loaded once; the inline one is the level's own.
	EXPECT_EQ(a->get_background().get(), b->get_background().get());
	EXPECT_NE(inline_bg->get_background().get(), a->get_background().get());
	EXPECT_EQ(a->get_background()->id(), "sky");
	EXPECT_TRUE(inline_bg->get_background()->id().empty());
	// Loading b (as a preloading level would) leaves the shared object as it was.
	EXPECT_EQ(a->get_background()->offset(), point(0, 0));
	EXPECT_EQ(a->write()->attr("background_offset").str(), "0,30");
	EXPECT_EQ(b->write()->attr("background_offset").str(), "5,-40");
}

TEST_F(level_effects, script_handlers_see_the_object_functions_and_bad_ones_fail_the_level)
{
	const level_ptr lvl =
	    make("s.cfg", "",
	         object("a") + "[script]\nid=\"talk\"\n[modification]\ntarget=\"self\"\n"
	                       "on_x_custom=\"[set(x, 77), swallow_event()]\"\n[/modification]\n"
	                       "[/script]\n");
	lvl->set_as_current_level();
	const entity_ptr a = lvl->get_entity_by_label("a");
	ASSERT_TRUE(a);
	lvl->begin_movement_script("talk", *a);
	EXPECT_EQ(own_handler(*a, "x_custom"), "[set(x, 77), swallow_event()]");
	a->handle_event("x_custom");
	EXPECT_EQ(a->x(), 77);

	testing::internal::CaptureStderr();
	dir_.write("data/level/bad.cfg", "[level]\n[script]\nid=\"s\"\n[modification]\ntarget=\"self +\"\n"
	                                 "[/modification]\n[/script]\n[/level]\n");
	EXPECT_ANY_THROW(level("bad.cfg"));
	testing::internal::GetCapturedStderr();
}

TEST_F(level_effects, scripts_end_newest_first_by_command_and_with_the_level)
{
	const std::string scripts =
	    "[script]\nid=\"one\"\n[modification]\ntarget=\"self\"\non_x_custom=\"1\"\n[/modification]\n[/"
	    "script]\n"
	    "[script]\nid=\"two\"\n[modification]\ntarget=\"self\"\non_x_custom=\"2\"\n[/modification]\n"
	    "[modification]\ntarget=\"level.player\"\non_x_custom=\"2\"\n[/modification]\n[/script]\n";
	entity_ptr a, b;
	{
		level_ptr lvl = make("s.cfg", "", object("a") + object("b", "on_x_custom=\"'own'\"\n") + scripts);
		lvl->set_as_current_level();
		a = lvl->get_entity_by_label("a");
		b = lvl->get_entity_by_label("b");
		ASSERT_TRUE(a && b);
		// Unknown ids and an empty stack do nothing.
		lvl->begin_movement_script("none", *a);
		lvl->end_movement_script();
		EXPECT_EQ(lvl->num_active_movement_scripts(), 0u);

		lvl->begin_movement_script("one", *b);
		lvl->begin_movement_script("two", *b);
		EXPECT_EQ(own_handler(*b, "x_custom"), "2");
		lvl->end_movement_script();
		EXPECT_EQ(own_handler(*b, "x_custom"), "1");
		lvl->end_movement_script();
		EXPECT_EQ(own_handler(*b, "x_custom"), "'own'");

		// Left running when the level goes.
		lvl->begin_movement_script("one", *a);
		lvl->begin_movement_script("two", *a);
		lvl->begin_movement_script("one", *b);
		lvl->begin_movement_script("two", *b);
		EXPECT_EQ(lvl->num_active_movement_scripts(), 4u);
		EXPECT_EQ(own_handler(*a, "x_custom"), "2");
		level idle;
		idle.set_as_current_level();
	}
	EXPECT_EQ(own_handler(*a, "x_custom"), "-");
	EXPECT_EQ(own_handler(*b, "x_custom"), "'own'");
}

// A water area is held to the level's dimensions and the margin around them,
// as solid rectangles are: its surface is looked at pixel by pixel across its
// width in the level's first cycle, so one across the plane took hours.
TEST_F(level_effects, a_water_area_is_held_to_the_level)
{
	const int m = level::solid_rect_margin;
	const struct {
		const char* area;
		rect held;
	} cases[] = {
	    {"0,100,63,163", rect(0, 100, 64, 64)},
	    // Read as a rect, whose extent stays within int: from the least int to -2.
	    {"-2147483648,-2147483648,2147483647,2147483647", rect(-m, -m, m - 1, m - 1)},
	    {"-1000000,-1000000,1000,1000", rect(-m, -m, 1000 + m + 1, 1000 + m + 1)},
	    {"-5000,300,5000,2000000000", rect(-m, 300, 800 + 2 * m, 300 + m)},
	    // Wholly outside: it holds no water.
	    {"100000,0,100100,50", rect()},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		const level_ptr lvl =
		    make("w.cfg", "dimensions=\"0,0,799,599\"",
		         std::string("[water]\n[area]\nrect=\"") + c.area + "\"\n[/area]\n[/water]\n");
		ASSERT_TRUE(lvl->get_water()) << c.area;
		GTEST_ASSERT_EQ(lvl->get_water()->areas().size(), 1u) << c.area;
		EXPECT_EQ(lvl->get_water()->areas()[0].rect_, c.held) << c.area;
		// Its first cycle finds its surface within what it holds.
		lvl->get_water()->process(*lvl);
		for (const std::pair<int, int>& seg : lvl->get_water()->areas()[0].surface_segments_) {
			EXPECT_GE(seg.first, c.held.x()) << c.area;
			EXPECT_LT(seg.second, c.held.x2()) << c.area;
		}
	}
}

TEST_F(level_effects, water_areas_and_currents_reach_the_objects)
{
	const level_ptr lvl =
	    make("w.cfg", "",
	         "[water]\ncurrent_x_formula=\"100\"\ncurrent_y_formula=\"-50\"\n[area]\nrect=\"0,0,99,99\"\n"
	         "[/area]\n[/water]\n" +
	             object("in") +
	             "[character]\ntype=\"thing\"\nx=\"300\"\ny=\"300\"\nlabel=\"out\"\n"
	             "[/character]\n");
	const entity_ptr in = lvl->get_entity_by_label("in"), out = lvl->get_entity_by_label("out");
	ASSERT_TRUE(in && out);
	ASSERT_NE(in->mass(), 0);
	rect bounds;
	EXPECT_TRUE(lvl->is_underwater(in->body_rect(), &bounds));
	EXPECT_EQ(bounds, rect(0, 0, 100, 100));
	EXPECT_FALSE(lvl->is_underwater(out->body_rect()));

	EXPECT_EQ(in->mass(), 3);
	// The water's change is divided by the mass; then every other active
	// object's generator pushes, the object's own not at all.
	const struct {
		bool target_in;
		int in_push, out_push;
		std::pair<int, int> expected;
	} cases[] = {
	    {false, 0, 0, {7, 7}},
	    {true, 0, 0, {7 + 33, 7 - 16}},
	    {true, 1000, 5, {7 + 33 + 5, 7 - 16 - 10}},
	    {false, 4, 1000, {7 + 4, 7 - 8}},
	};
	lvl->set_active_chars({in, out});
	for (const auto& c : cases) {
		in->set_current_generator(c.in_push ? new push(c.in_push) : nullptr);
		out->set_current_generator(c.out_push ? new push(c.out_push) : nullptr);
		int vx = 7, vy = 7;
		lvl->get_current(c.target_in ? *in : *out, &vx, &vy);
		EXPECT_EQ(std::make_pair(vx, vy), c.expected) << c.target_in << " " << c.in_push << " " << c.out_push;
	}
}

namespace
{

// The sample game's levels, on a copy so that nothing is written into the sample.
class sample_effects : public ::testing::Test
{
  protected:
	void TearDown() override { level_test::release_levels(); }
	static level_ptr load(const std::string& name)
	{
		level_ptr lvl(new level(name));
		lvl->finish_loading();
		return lvl;
	}
	level_test::sample_game_copy dir_;
};

} // namespace

TEST_F(sample_effects, the_pond_and_the_shared_hills)
{
	const level_ptr pond = load("pond.cfg");
	ASSERT_TRUE(pond->get_background());
	EXPECT_TRUE(pond->get_background()->id().empty());
	bool foreground = false;
	for (const background::layer& l : pond->get_background()->layers()) {
		foreground = foreground || l.foreground;
	}
	EXPECT_TRUE(foreground);
	ASSERT_TRUE(pond->get_water());
	GTEST_ASSERT_EQ(pond->get_water()->areas().size(), 1u);
	const entity_ptr lid = pond->get_entity_by_label("lid");
	ASSERT_TRUE(lid);
	// The script its own create handler begins keeps the lid where it was placed.
	pond->set_as_current_level();
	const int x = lid->x();
	for (int i = 0; i < 20; ++i) {
		pond->process();
	}
	EXPECT_EQ(pond->num_active_movement_scripts(), 1u);
	EXPECT_EQ(lid->x(), x);

	const level_ptr meadow = load("long-meadow.cfg");
	const level_ptr stairway = load("stairway-to-the-sky.cfg");
	ASSERT_TRUE(meadow->get_background());
	EXPECT_EQ(meadow->get_background().get(), stairway->get_background().get());
	EXPECT_EQ(meadow->get_background()->id(), "hills");
	EXPECT_NE(meadow->write()->attr("background_offset").str(),
	          stairway->write()->attr("background_offset").str());
}

TEST_F(sample_effects, the_meadow_keeper_switches_segments_on_around_the_hedgehog)
{
	const level_ptr meadow = load("long-meadow.cfg");
	const entity_ptr hedgehog = meadow->get_entity_by_label("quillby");
	ASSERT_TRUE(hedgehog);
	// Above the top edge the keeper is in no segment: it stays with the level, and runs.
	ASSERT_TRUE(meadow->get_entity_by_label("keeper"));
	GTEST_ASSERT_EQ(meadow->sub_levels().size(), 3u);
	const auto switched_on = [&meadow] {
		std::string on;
		for (const auto& entry : meadow->sub_levels()) {
			on += entry.second.active ? '1' : '0';
		}
		return on;
	};
	// Cut into segments, the level has no ground of its own and its ants are the segments'.
	EXPECT_EQ(switched_on(), "000");
	EXPECT_FALSE(meadow->solid(64, 400));
	EXPECT_EQ(meadow->get_chars().size(), 2u);

	meadow->set_as_current_level();
	for (int i = 0; i < 60; ++i) {
		meadow->process();
	}
	// The hedgehog's segment and its neighbour, with their ground (the top row of grass is at 384)
	// and a copy of each one's ant; the hedgehog stands on it instead of falling out of the level.
	EXPECT_EQ(switched_on(), "110");
	EXPECT_TRUE(meadow->solid(64, 400));
	EXPECT_TRUE(meadow->solid(1000, 400));
	EXPECT_FALSE(meadow->solid(1400, 400));
	EXPECT_EQ(meadow->get_chars().size(), 4u);
	EXPECT_LT(hedgehog->midpoint().y, 384);
	EXPECT_GT(hedgehog->midpoint().y, 320);

	// In the last segment, the first is switched off and the last on.
	hedgehog->set_pos(1400, 320);
	for (int i = 0; i < 30; ++i) {
		meadow->process();
	}
	EXPECT_EQ(switched_on(), "011");
	EXPECT_TRUE(meadow->solid(1400, 400));
	EXPECT_FALSE(meadow->solid(64, 400));
	EXPECT_LT(hedgehog->midpoint().y, 384);

	// Saved and loaded again, the level starts with every segment off: the keeper must not take them
	// for on because of what it remembered when the game was saved.
	{
		std::ofstream out("data/level/meadow-saved.cfg");
		out << zml::output(meadow->write());
	}
	clear_level_zml_cache();
	load_level_internal::reset_level_directory();
	const level_ptr loaded = load("meadow-saved.cfg");
	const entity_ptr back = loaded->get_entity_by_label("quillby");
	ASSERT_TRUE(back);
	loaded->set_as_current_level();
	for (int i = 0; i < 30; ++i) {
		loaded->process();
	}
	std::string on;
	for (const auto& entry : loaded->sub_levels()) {
		on += entry.second.active ? '1' : '0';
	}
	EXPECT_EQ(on, "011");
	EXPECT_TRUE(loaded->solid(1400, 400));
	EXPECT_LT(back->midpoint().y, 384);
}

TEST_F(sample_effects, every_portal_of_the_sample_lands_the_hedgehog_on_ground)
{
	int portals = 0;
	for (const auto& file : std::filesystem::directory_iterator("data/level")) {
		const std::string name = file.path().filename().string();
		if (file.path().extension() != ".cfg") {
			continue;
		}
		const level_ptr from = load(name);
		for (const level::portal& p : from->portals()) {
			if (p.level_dest.empty() || p.dest_starting_pos) {
				continue;
			}
			++portals;
			SCOPED_TRACE(name + " to " + p.level_dest + " at " + p.dest.to_string());
			const level_ptr to = load(p.level_dest);
			EXPECT_TRUE(point_in_rect(p.dest, to->boundaries()));
			// Where the game puts an arriving player: dropped from the portal's point to the ground.
			const custom_object_ptr hedgehog(new custom_object("quillby_playable", p.dest.x, p.dest.y, true));
			hedgehog->move_to_standing(*to);
			EXPECT_TRUE(hedgehog->is_standing(*to));
			EXPECT_TRUE(point_in_rect(hedgehog->midpoint(), to->boundaries()));
		}
	}
	// The walk to the cottage leads up the stairway through one.
	EXPECT_GE(portals, 1);
}
