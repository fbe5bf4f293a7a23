// Tests of the level model over fixture levels and a copy of the sample: construction, round trips through
// the writer, the cycle, objects and players, solidity, properties, tile edits, sub-levels and saving.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "core/filesystem.hpp"
#include "core/unit_test.hpp"
#include "game/controls.hpp"
#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "game/screen_position.hpp"
#include "game/stats.hpp"
#include "game/stats_internal.hpp"
#include "gui/gui_algorithm.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"
#include "tests/core/support/unwritable_for_root.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "tests/level/support/without_addresses.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

using objects_test::test_object;
using objects_test::test_object_ptr;

using level_test::without_addresses;

// A player made in code: a test object with a player record.
class test_player : public test_object
{
  public:
	test_player(int x, int y)
	    : test_object(objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,9,9"}}), x, y), info_(*this)
	{
	}
	const player_info* is_human() const override { return &info_; }
	player_info* is_human() override { return &info_; }

  private:
	player_info info_;
};

// A player with a body of 10 by 10 pixels, which portals meet.
class bodied_player : public test_object
{
  public:
	bodied_player()
	    : test_object(
	          objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,9,9"}, {"collide", "0,0,9,9"}}), 0,
	          0),
	      info_(*this)
	{
	}
	const player_info* is_human() const override { return &info_; }
	player_info* is_human() override { return &info_; }

  private:
	player_info info_;
};

// A scratch game: one fully solid tile "x" and one passthrough ledge "p",
// an object type "thing" and a player type "hero".
class level_fixture : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		// The tile fixtures own the texture manager; the object fixtures use it.
		level_test::reset_level_caches();
		dir_.make_dir("data/level");
		dir_.make_dir("data/objects");
		dir_.make_dir("data/compiled/objects");
		level_test::write_cell_sheet("sheet.png", 64, 64);
		dir_.write_tile_file(
		    "t.cfg", "[tile_pattern]\nid=\"solid_x\"\nimage=\"sheet.png\"\ntiles=\"00\"\nsolid=\"yes\"\n"
		             "pattern=\"x\"\n[/tile_pattern]\n"
		             "[tile_pattern]\nimage=\"sheet.png\"\ntiles=\"01\"\nsolid=\"flat\"\n"
		             "passthrough=\"yes\"\npattern=\"p\"\n[/tile_pattern]\n"
		             "[tile_pattern]\nimage=\"sheet.png\"\ntiles=\"02\"\nopaque=\"yes\"\n"
		             "pattern=\"o\"\n[/tile_pattern]\n");
		dir_.set_index("x=\"t.cfg\"\np=\"t.cfg\"\no=\"t.cfg\"");
		object("thing", "");
		object("hero", "is_human=\"yes\"\n");
		object("fleeting", "dies_on_inactive=\"yes\"\n");
	}
	void TearDown() override { level_test::release_levels(); }

	// The object file of the type, also among the compiled objects.
	void object(const std::string& id, const std::string& body)
	{
		const std::string text =
		    "[custom_object]\nid=\"" + id + "\"\n" + body +
		    "[animation]\nid=\"normal\"\nrect=\"0,0,15,15\"\n[/animation]\n[/custom_object]\n";
		dir_.write("data/objects/" + id + ".cfg", text);
		dir_.write("data/compiled/objects/" + id + ".cfg", text);
	}
	// A level file of these attributes and children.
	void level_file(const std::string& name, const std::string& attributes, const std::string& children = "")
	{
		dir_.write("data/level/" + name, "[level]\n" + attributes + "\n" + children + "[/level]\n");
	}
	static std::string character(const std::string& type, int x, int y, const std::string& more = "")
	{
		return "[character]\ntype=\"" + type + "\"\nx=\"" + std::to_string(x) + "\"\ny=\"" +
		       std::to_string(y) + "\"\n" + (type == "hero" ? "is_human=\"yes\"\n" : "") + more +
		       "[/character]\n";
	}
	static std::string layer(const std::string& tiles, int zorder = 0, const std::string& more = "")
	{
		return "[tile_map]\nzorder=\"" + std::to_string(zorder) + "\"\nunique_tiles=\"x,p,o\"\n" + more +
		       "tiles=\"" + tiles + "\"\n[/tile_map]\n";
	}
	static level_ptr finished(const std::string& name)
	{
		level_ptr lvl(new level(name));
		lvl->finish_loading();
		return lvl;
	}
	static std::string text_of(const level_ptr& lvl) { return without_addresses(zml::output(lvl->write())); }

	level_test::tile_dir dir_;
};

TEST_F(level_fixture, attributes_read_with_their_defaults)
{
	level_file("plain.cfg", "");
	level_file("wide.cfg", "width=\"1024\"\nid=\"\"\nxscale=\"\"\nyscale=\"abc\"");
	level_file("named.cfg", "id=\"other\"\ndimensions=\"10,20,109,219\"\nnext_level=\"b.cfg\"",
	           "[portal]\nrect=\"0,0,31,31\"\nlevel=\"c.cfg\"\ndest_starting_pos=\"true\"\n[/portal]\n"
	           "[portal]\nautomatic=\"no\"\ndest_starting_pos=\"yes\"\n[/portal]\n");
	const level_ptr plain(new level("plain.cfg"));
	EXPECT_EQ(plain->boundaries(), rect(0, 0, 800, 600));
	EXPECT_EQ(plain->id(), "plain.cfg");
	EXPECT_EQ(plain->layers().count(0), 1u);
	EXPECT_EQ(plain->air_resistance(), 20);
	EXPECT_EQ(plain->water_resistance(), 100);
	EXPECT_EQ(plain->dark_color().to_string(), "0,0,0,0");
	// The GUI script comes with finishing, on the main thread: a level built
	// on a loader thread leaves the shared script alone.
	EXPECT_FALSE(plain->gui());
	plain->finish_loading();
	ASSERT_TRUE(plain->gui());
	EXPECT_EQ(plain->gui(), gui_algorithm::get("default"));

	const level_ptr wide(new level("wide.cfg"));
	EXPECT_EQ(wide->boundaries(), rect(0, 0, 1024, 600));
	EXPECT_EQ(wide->id(), "wide.cfg");
	const std::string text = text_of(wide);
	EXPECT_NE(text.find("xscale=\"100\""), std::string::npos);
	EXPECT_NE(text.find("yscale=\"0\""), std::string::npos);

	const level_ptr named(new level("named.cfg"));
	EXPECT_EQ(named->id(), "other");
	EXPECT_EQ(named->boundaries(), rect(10, 20, 100, 200));
	EXPECT_EQ(named->next_level(), "b.cfg");
	EXPECT_EQ(named->right_portal().dest_str, "left");
	EXPECT_TRUE(named->right_portal().automatic);
	EXPECT_TRUE(named->previous_level().empty());
	GTEST_ASSERT_EQ(named->portals().size(), 2u);
	EXPECT_TRUE(named->portals()[0].automatic);
	EXPECT_FALSE(named->portals()[0].dest_starting_pos);
	EXPECT_FALSE(named->portals()[1].automatic);
	EXPECT_TRUE(named->portals()[1].dest_starting_pos);
}

// Objects without labels made at one place take a label each in a step or two, as objects spread out do:
// a level of thousands of them at one spot loads as fast as one of them spread out.
TEST_F(level_fixture, unlabelled_objects_at_one_spot_load_at_once)
{
	const int n = 5000;
	std::string at_one_spot, spread;
	for (int i = 0; i < n; ++i) {
		at_one_spot += character("thing", 100, 100);
		spread += character("thing", 100 + i % 100 * 20, 100 + i / 100 * 20);
	}
	level_file("spot.cfg", "", at_one_spot);
	level_file("spread.cfg", "", spread);
	for (const char* name : {"spread.cfg", "spot.cfg"}) {
		const std::uint64_t before = entity::label_steps();
		const level_ptr lvl = finished(name);
		const std::uint64_t steps = entity::label_steps() - before;
		std::set<std::string> labels;
		for (const entity_ptr& e : lvl->get_chars()) {
			labels.insert(e->label());
		}
		EXPECT_EQ(labels.size(), std::size_t(n)) << name;
		EXPECT_LE(steps, std::uint64_t(4 * n)) << name;
	}
}

TEST_F(level_fixture, unreadable_values_keep_their_result_and_say_where_they_are)
{
	// A tile whose picture is missing stays solid and invisible.
	dir_.write_tile_file("f.cfg", "[tile_pattern]\nid=\"forest\"\nimage=\"forest.png\"\ntiles=\"00\"\n"
	                              "solid=\"yes\"\npattern=\"f\"\n[/tile_pattern]\n");
	dir_.set_index("x=\"t.cfg\"\np=\"t.cfg\"\no=\"t.cfg\"\nf=\"f.cfg\"");
	const struct {
		std::string attributes, children;
		std::function<bool(const level&)> kept;
		std::string line;
	} cases[] = {
	    {"dimensions=\"abc\"", "", [](const level& l) { return l.boundaries() == rect(); },
	     "data/level/u.cfg line 2: unreadable dimensions=\"abc\" (four whole numbers x,y,x2,y2)\n"},
	    {"", "[character]\ntype=\"thing\"\nx=\"abc\"\ny=\"40\"\nlabel=\"t\"\n[/character]\n",
	     [](const level& l) { return l.get_entity_by_label("t") && l.get_entity_by_label("t")->x() == 0; },
	     "data/level/u.cfg line 5: unreadable x=\"abc\" (a whole number of pixels)\n"},
	    {"", "[tile_map]\nunique_tiles=\"x\"\ntiles=\"x,zz,x\"\n[/tile_map]\n",
	     [](const level& l) { return l.solid(0, 0) && !l.solid(40, 0) && l.solid(70, 0); },
	     "data/level/u.cfg line 5: unreadable tile code=\"zz\" (no tile pattern takes it)\n"},
	    {"", "[tile_map]\nunique_tiles=\"f\"\ntiles=\"f\"\n[/tile_map]\n",
	     [](const level& l) { return l.solid(5, 5); },
	     "data/tiles/f.cfg line 4: could not load image images/forest.png\n"},
	};
	for (const auto& c : cases) {
		level_test::reset_level_caches();
		level_file("u.cfg", c.attributes, c.children);
		testing::internal::CaptureStderr();
		const level_ptr lvl = finished("u.cfg");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(c.kept(*lvl)) << c.line;
		EXPECT_EQ(err, c.line);
	}
	// Readable values print nothing.
	level_test::reset_level_caches();
	level_file("u.cfg", "dimensions=\"0,0,99,99\"", character("thing", -5, 40) + layer("x,p"));
	testing::internal::CaptureStderr();
	finished("u.cfg");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(level_fixture, construction_failures_name_their_cause)
{
	const struct {
		std::string attributes, children, message;
	} cases[] = {
	    // named where the file says it, not by the level's id
	    {"segment_width=\"100\"", "",
	     "data/level/bad.cfg line 2: segment_width=\"100\" is not divisible by 32"},
	    {"segment_height=\"40\"", "",
	     "data/level/bad.cfg line 2: segment_height=\"40\" is not divisible by 32"},
	    {"id=\"named\"\nsegment_width=\"33\"", "",
	     "data/level/bad.cfg line 3: segment_width=\"33\" is not divisible by 32"},
	    {"num_compiled_tiles=\"10\"", "", "INCORRECT NUMBER OF COMPILED TILES"},
	    {"sub_levels=\"bad\"", "", "SUB LEVEL CYCLE: bad.cfg -> bad.cfg"},
	    // tiles past the coordinates a level holds (positions would overflow), named where the file says so
	    {"", layer("x,x", 0, "x=\"0777777777\"\n"),
	     "data/level/bad.cfg line 6: tile_map's x puts tiles outside the -536870912 to 536870912 pixels a "
	     "level can hold: x=\"0777777777\""},
	    {"", layer("x", 2, "y=\"-2147483647\"\n"),
	     "data/level/bad.cfg line 6: tile_map's y puts tiles outside the -536870912 to 536870912 pixels a "
	     "level can hold: y=\"-2147483647\""},
	    // the second tile would end at 536870943
	    {"", layer("x,x", 0, "x=\"536870880\"\n"),
	     "data/level/bad.cfg line 7: tile_map's tiles puts tiles outside the -536870912 to 536870912 pixels "
	     "a "
	     "level can hold: tiles=\"x,x\""},
	    {"", layer("x\nx", 0, "y=\"536870880\"\n"),
	     "data/level/bad.cfg line 7: tile_map's tiles puts tiles outside the -536870912 to 536870912 pixels "
	     "a "
	     "level can hold: tiles=\"x\\nx\""},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		level_file("bad.cfg", c.attributes, c.children);
		testing::internal::CaptureStderr();
		try {
			level lvl("bad.cfg");
			ADD_FAILURE() << "no failure for " << c.attributes;
		} catch (const level_load_error& e) {
			EXPECT_EQ(std::string(e.what()), c.message);
		}
		// A data error, not an assertion of the program.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "DATA ERROR: " + c.message + "\n") << c.attributes;
	}
	for (const int w : {0, 640}) {
		clear_level_zml_cache();
		level_file("ok.cfg", "segment_width=\"" + std::to_string(w) + "\"");
		EXPECT_NO_THROW(level("ok.cfg"));
	}
	// A layer whose last tile ends at the bound's last pixel, or begins at its first, is inside it.
	const struct {
		std::string where, tiles;
		point first, last;
	} inside[] = {
	    {"x=\"536870880\"\n", "x", point(536870880, 0), point(536870911, 31)},
	    {"x=\"536870848\"\ny=\"536870848\"\n", "x,x\nx,x", point(536870848, 536870848),
	     point(536870911, 536870911)},
	    {"x=\"-536870912\"\ny=\"-536870912\"\n", "x", point(-536870912, -536870912),
	     point(-536870881, -536870881)},
	};
	for (const auto& c : inside) {
		clear_level_zml_cache();
		level_file("ok.cfg", "", layer(c.tiles, 0, c.where));
		testing::internal::CaptureStderr();
		const level_ptr lvl(new level("ok.cfg"));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.where;
		EXPECT_TRUE(lvl->solid(c.first.x, c.first.y)) << c.where;
		EXPECT_TRUE(lvl->solid(c.last.x, c.last.y)) << c.where;
	}
}

// A text judged as the file of a level name (what a save is about to write) meets the loader's own
// checks: it is refused with the report the file itself would get, naming the file and the line, and
// neither the file nor the cache of parsed levels is touched.
TEST_F(level_fixture, a_text_read_back_as_a_level_file_is_refused_as_the_file_would_be)
{
	const struct {
		std::string text, told;
	} cases[] = {
	    {"[level]\nsegment_width=\"64\"\n" + layer("x,p") + "[/level]\n", ""},
	    {"[level]\nsegment_width=\"100\"\n[/level]\n",
	     "data/level/back.cfg line 2: segment_width=\"100\" is not divisible by 32"},
	    {"[level]\nsub_levels=\"gone\"\n[/level]\n",
	     "data/level/back.cfg line 2: the sub-level gone has no level file data/level/gone.cfg"},
	    {"[level]\n" + layer("x", 0, "x=\"0777777777\"\n") + "[/level]\n",
	     "data/level/back.cfg line 5: tile_map's x puts tiles outside the -536870912 to 536870912 pixels a "
	     "level can hold: x=\"0777777777\""},
	};
	const std::string kept = "[level]\ntitle=\"kept\"\n[/level]\n";
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		clear_level_zml_cache();
		dir_.write("data/level/back.cfg", kept);
		EXPECT_EQ(level("back.cfg").title(), "kept");
		testing::internal::CaptureStderr();
		EXPECT_EQ(level::why_text_would_not_load("back.cfg", c.text), c.told);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(dir_.read("data/level/back.cfg"), kept);
		EXPECT_EQ(level("back.cfg").title(), "kept") << "the cache holds the file as it is";
		// The file of that text is refused the same way.
		dir_.write("data/level/back.cfg", c.text);
		clear_level_zml_cache();
		testing::internal::CaptureStderr();
		std::string refused;
		try {
			level lvl("back.cfg");
		} catch (const level_load_error& e) {
			refused = e.what();
		}
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(refused, c.told);
	}
	// Markup the parser refuses is told by its first line, at the file and the line.
	const std::string broken = level::why_text_would_not_load("back.cfg", "[level]\n[tile_map]\n[/level]\n");
	EXPECT_EQ(broken.compare(0, 19, "data/level/back.cfg"), 0) << broken;
	EXPECT_EQ(broken.find('\n'), std::string::npos) << broken;
}

// A saved game's segment size is told at the saved game's own file and line, not by the level it names.
TEST_F(level_fixture, a_saved_segment_size_is_told_where_the_save_says_it)
{
	ASSERT_TRUE(preferences::create_user_data_dir());
	write_file(preferences::save_file_path(), "[level]\nid=\"pond.cfg\"\nsegment_width=\"100\"\n[/level]\n");
	const std::string said =
	    std::string(preferences::save_file_path()) + " line 3: segment_width=\"100\" is not divisible by 32";
	testing::internal::CaptureStderr();
	try {
		level lvl("save.cfg");
		ADD_FAILURE() << "no failure";
	} catch (const level_load_error& e) {
		EXPECT_EQ(std::string(e.what()), said);
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "DATA ERROR: " + said + "\n");
	std::remove(preferences::save_file_path());
}

// The statistics get a level's load time once it is finished: a level refused while it is built (its
// sub-levels name it again) or finished (an object of a type that has no file) gets none, nor do its
// sub-levels.
TEST_F(level_fixture, a_level_refused_while_loading_records_no_statistics)
{
	level_file("sub.cfg", "");
	const struct {
		const char* kind;
		std::string attributes, children;
		bool refused;
	} cases[] = {
	    {"sub-level cycle", "sub_levels=\"sub,stats\"", "", true},
	    {"unknown object type", "sub_levels=\"sub\"", character("no_such_type", 0, 0), true},
	    {"good", "sub_levels=\"sub\"", character("thing", 0, 0), false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.kind);
		level_test::reset_level_caches();
		level_file("stats.cfg", c.attributes, c.children);
		stats::internal::take_pending_records();
		testing::internal::CaptureStderr();
		try {
			const data_errors_unwind_scope unwind;
			finished("stats.cfg");
			EXPECT_FALSE(c.refused);
		} catch (const std::exception&) {
			EXPECT_TRUE(c.refused);
		}
		testing::internal::GetCapturedStderr();
		const stats::level_records records = stats::internal::take_pending_records();
		if (c.refused) {
			EXPECT_TRUE(records.empty());
		} else {
			for (const char* id : {"stats.cfg", "sub.cfg"}) {
				const auto it = records.find(id);
				GTEST_ASSERT_NE(it, records.end()) << id;
				GTEST_ASSERT_EQ(it->second.size(), 1u) << id;
				EXPECT_NE(dynamic_cast<const stats::load_level_record*>(it->second[0].get()), nullptr) << id;
			}
		}
	}
}

// A name read from a level (an object type, a sub-level, a GUI script, a tile code, a tile file, an
// animation) that its error quotes is quoted by its start: ten megabytes of name make a line of a few
// dozen bytes, whose start shows which name it is.
TEST_F(level_fixture, names_in_errors_are_quoted_by_their_start)
{
	const std::string name(10 << 20, 'n');
	// The quote may begin with the folder the name is read in.
	const std::string start = std::string(20, 'n');
	const struct {
		const char* kind;
		std::string attributes, children, tile_index;
	} cases[] = {
	    {"object type", "", character(name, 0, 0), ""},
	    {"sub-level", "sub_levels=\"" + name + "\"", "", ""},
	    {"GUI script", "gui=\"" + name + "\"", "", ""},
	    {"tile code of a layer", "", layer("x," + name), ""},
	    {"tile code of a tile", "",
	     "[tile]\ntile=\"" + name + "\"\nx=\"0\"\ny=\"0\"\nzorder=\"0\"\n[/tile]\n", ""},
	    {"tile file", "", "[tile_map]\nunique_tiles=\"q\"\ntiles=\"q\"\n[/tile_map]\n", "q=\"" + name + "\""},
	    {"animation", "", character("thing", 0, 0, "current_frame=\"" + name + "\"\n"), ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.kind);
		level_test::reset_level_caches();
		dir_.set_index("x=\"t.cfg\"\np=\"t.cfg\"\no=\"t.cfg\"\n" + c.tile_index);
		level_file("names.cfg", c.attributes, c.children);
		std::string told;
		testing::internal::CaptureStderr();
		try {
			const data_errors_unwind_scope unwind;
			finished("names.cfg");
		} catch (const std::exception& e) {
			told = e.what();
		} catch (const zml::parse_error& e) {
			told = e.message;
		}
		told += testing::internal::GetCapturedStderr();
		EXPECT_NE(told.find(start), std::string::npos) << told.substr(0, 300);
		EXPECT_NE(told.find("n..."), std::string::npos) << told.substr(0, 300);
		// A name is quoted whole up to the longest path (4,096 bytes); a message names two at most (the
		// sub-level and its file), and is both thrown and written.
		EXPECT_LT(told.size(), 4 * 4096u + 1000u) << told.substr(0, 300);
	}
	dir_.set_index("x=\"t.cfg\"\np=\"t.cfg\"\no=\"t.cfg\"");
}

TEST_F(level_fixture, a_sub_level_chain_is_refused_naming_it)
{
	level_file("a.cfg", "sub_levels=\"b\"");
	level_file("b.cfg", "sub_levels=\"c, a\"");
	level_file("c.cfg", "", layer("x", 7));
	testing::internal::CaptureStderr();
	EXPECT_THROW(level("a.cfg"), level_load_error);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SUB LEVEL CYCLE: a.cfg -> b.cfg -> a.cfg"),
	          std::string::npos);

	// Two sub-levels, one of them twice down the tree, is no cycle.
	level_file("top.cfg", "sub_levels=\"c, mid\"");
	level_file("mid.cfg", "sub_levels=\"c\"");
	const level_ptr top(new level("top.cfg"));
	GTEST_ASSERT_EQ(top->sub_levels().size(), 2u);
	EXPECT_EQ(top->layers().count(7), 1u);
	EXPECT_FALSE(top->sub_levels().at("c").active);
}

TEST_F(level_fixture, a_segmented_level_is_cut_row_by_row)
{
	// Tiles every 320 pixels along the top row of a 1600 by 480 level.
	level_file("seg.cfg", "dimensions=\"0,0,1599,479\"\nsegment_width=\"640\"",
	           layer("x,,,,,,,,,,x,,,,,,,,,,x,,,,,,,,,,x,,,,,,,,,,x,,,,,,,,,,x") +
	               character("thing", 700, 100));
	const level_ptr lvl = finished("seg.cfg");
	EXPECT_TRUE(lvl->tiles().empty());
	EXPECT_FALSE(lvl->solid(0, 0));
	GTEST_ASSERT_EQ(lvl->sub_levels().size(), 3u);
	const int xbase[] = {0, 640, 1280};
	// The last segment reaches past the boundaries to 1920.
	const std::size_t ntiles[] = {2, 2, 2};
	int n = 0;
	for (const auto& entry : lvl->sub_levels()) {
		EXPECT_EQ(entry.first, std::to_string(n));
		EXPECT_EQ(entry.second.xbase, xbase[n]);
		EXPECT_EQ(entry.second.ybase, 0);
		EXPECT_FALSE(entry.second.active);
		EXPECT_EQ(entry.second.lvl->boundaries(), rect(xbase[n], 0, 640, 480));
		EXPECT_EQ(entry.second.lvl->tiles().size(), ntiles[n]) << n;
		EXPECT_TRUE(entry.second.lvl->solid(xbase[n] + 5, 5));
		++n;
	}
	// The object went to the segment holding its midpoint.
	EXPECT_TRUE(lvl->get_chars().empty());
	EXPECT_EQ(lvl->sub_levels().at("0").lvl->get_chars().size(), 0u);
	EXPECT_EQ(lvl->sub_levels().at("1").lvl->get_chars().size(), 1u);

	// Switching a segment on lends its solidity at its offset.
	EXPECT_TRUE(lvl->add_sub_level("1", 640, 0, false));
	EXPECT_TRUE(lvl->solid(645, 5));
	EXPECT_TRUE(lvl->get_chars().empty());

	// With its objects: a copy moved by the offset joins the level. Switching
	// off removes only copies that are active; this one was never processed.
	EXPECT_TRUE(lvl->add_sub_level("1", 640 + 64, 0, true));
	EXPECT_TRUE(lvl->solid(640 + 64 + 5, 5));
	GTEST_ASSERT_EQ(lvl->get_chars().size(), 1u);
	EXPECT_EQ(lvl->get_chars()[0]->x(), 700 + 64);
	EXPECT_NE(lvl->get_chars()[0], lvl->sub_levels().at("1").lvl->get_chars()[0]);
	EXPECT_EQ(lvl->sub_levels().at("1").objects.size(), 1u);
	EXPECT_TRUE(lvl->remove_sub_level("1"));
	EXPECT_FALSE(lvl->sub_levels().at("1").active);
	EXPECT_TRUE(lvl->sub_levels().at("1").objects.empty());
	EXPECT_EQ(lvl->get_chars().size(), 1u);
	// Its solidity stays until a sub-level is switched on again.
	EXPECT_TRUE(lvl->solid(640 + 64 + 5, 5));
	EXPECT_TRUE(lvl->add_sub_level("0", 0, 0, false));
	EXPECT_FALSE(lvl->solid(640 + 64 + 5, 5));
	EXPECT_TRUE(lvl->add_sub_level("1", 640, 0, false));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(lvl->add_sub_level("9", 0, 0, false));
	EXPECT_FALSE(lvl->remove_sub_level("9"));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("SUB LEVEL NOT FOUND: 9"), std::string::npos);
	EXPECT_TRUE(lvl->solid(645, 5));
}

TEST_F(level_fixture, written_levels_read_back_to_the_same_text)
{
	const std::string fixtures[][2] = {
	    {"", ""},
	    {"title=\"T\"\nmusic=\"m.ogg\"\ndark=\"true\"\ndark_color=\"1,2,3,4\"\ncycle=\"5\"\nlock_screen=\"3,"
	     "4\"\n"
	     "preloads=\"a.cfg, b.cfg\"\nx_resolution=\"640\"\ncamera_rotation=\"cycle*10\"\nreplay_data=\"r\"\n"
	     "next_level=\"n.cfg\"\nprevious_level=\"p.cfg\"\ngui=\"hud\"\nno_save=\"true\"",
	     "[solid_rect]\nrect=\"0,0,63,31\"\nfriction=\"50\"\n[/solid_rect]\n"
	     "[portal]\nrect=\"1,2,3,4\"\nlevel=\"q.cfg\"\ndest=\"5,6\"\nautomatic=\"no\"\ntransition=\"flip\"\n"
	     "[/portal]\n"
	     "[vars]\ncount=\"3\"\nname=\"'a\\\"b'\"\nlist=\"[1, 2]\"\n[/vars]\n"
	     "[script]\nid=\"walk\"\n[/script]\n[water]\n[area]\nrect=\"0,0,10,10\"\n[/area]\n[/water]\n"},
	    {"dimensions=\"0,0,639,479\"",
	     layer("x,x,p\n,x", 0) + layer(",,x", 1000, "x_speed=\"50\"\n") +
	         "[tile]\nx=\"64\"\ny=\"64\"\nzorder=\"3\"\ntile=\"unknown_id\"\n[/tile]\n" +
	         character("thing", 100, 200, "label=\"a\"\n") + character("thing", 5, 5)},
	};
	// Finishing preloads the neighbours, which must exist, and fetches the GUI script.
	level_file("n.cfg", "");
	level_file("p.cfg", "");
	dir_.write("data/gui/hud.cfg", "[gui]\n[/gui]\n");
	for (const auto& f : fixtures) {
		clear_level_zml_cache();
		level_file("rt.cfg", f[0], f[1]);
		testing::internal::CaptureStderr();
		const std::string first = text_of(finished("rt.cfg"));
		dir_.write("data/level/rt2.cfg", first);
		clear_level_zml_cache();
		const std::string second = text_of(finished("rt2.cfg"));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(first, second) << f[0];
	}
	// What the writer's defaults and mends look like in the text.
	clear_level_zml_cache();
	level_file("rt.cfg", fixtures[1][0], fixtures[1][1]);
	const zml::node_ptr node = finished("rt.cfg")->write();
	EXPECT_EQ(node->attr("dark").str(), "yes");
	EXPECT_EQ(node->attr("dark_color").str(), "1,2,3,4");
	EXPECT_EQ(node->attr("no_save").str(), "yes");
	EXPECT_FALSE(finished("rt.cfg")->saveable());
	EXPECT_EQ(node->attr("x_resolution").str(), "640");
	EXPECT_EQ(node->attr("y_resolution").str(), "0");
	EXPECT_EQ(node->attr("preloads").str(), "a.cfg,b.cfg");
	EXPECT_EQ(node->attr("dimensions").str(), "0,0,799,599");
	EXPECT_FALSE(node->has_attr("replay_data"));
	EXPECT_FALSE(node->has_attr("width"));
	EXPECT_EQ(node->attr("camera_rotation").str(), "cycle*10");
	EXPECT_EQ(node->children().back()->name(), "vars");
	EXPECT_EQ(node->get_child("vars")->attr("name").str(), "'a\"b'");
	const zml::const_node_ptr portal = node->get_child("portal");
	ASSERT_TRUE(portal);
	EXPECT_EQ(portal->attr("automatic").str(), "no");
	EXPECT_EQ(portal->attr("dest_starting_pos").str(), "no");
	EXPECT_TRUE(node->get_child("serialized_objects"));
	// A fresh level's plain defaults: no dark colour, no cycle.
	level_file("rt.cfg", "");
	clear_level_zml_cache();
	const zml::node_ptr plain = finished("rt.cfg")->write();
	EXPECT_FALSE(plain->has_attr("dark_color"));
	EXPECT_FALSE(plain->has_attr("cycle"));
	EXPECT_FALSE(plain->has_attr("gui"));
	EXPECT_FALSE(plain->has_attr("no_save"));
	EXPECT_TRUE(finished("rt.cfg")->saveable());
	EXPECT_FALSE(plain->get_child("vars"));
}

TEST_F(level_fixture, a_new_tile_map_reads_back_under_its_own_zorder)
{
	level_file("z.cfg", "",
	           "[tile]\nx=\"0\"\ny=\"0\"\nzorder=\"4\"\ntile=\"nothing_here\"\n[/tile]\n" + layer("x", 0));
	testing::internal::CaptureStderr();
	const level_ptr lvl = finished("z.cfg");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("UNKNOWN TILE ID IN z.cfg: 'nothing_here'"),
	          std::string::npos);
	// The unknown tile was dropped, so only layer 0 is built.
	EXPECT_EQ(lvl->tiles().size(), 1u);
	lvl->add_tile_rect(9, 0, 64, 0, 64, "x");
	lvl->rebuild_tiles();
	lvl->prepare_tiles_for_drawing();
	EXPECT_EQ(lvl->tile_maps().at(9).zorder(), 9);
	dir_.write("data/level/z2.cfg", text_of(lvl));
	const level_ptr again = finished("z2.cfg");
	EXPECT_EQ(again->tile_maps().size(), 2u);
	EXPECT_EQ(again->tile_maps().count(9), 1u);
}

TEST_F(level_fixture, objects_get_ids_and_players_take_slot_0)
{
	level_file("ids.cfg", "",
	           character("thing", 10, 10) + character("thing", 20, 10, "respawn=\"no\"\n") +
	               character("thing", 40, 10, "label=\"last\"\n"));
	const level_ptr lvl = finished("ids.cfg");
	GTEST_ASSERT_EQ(lvl->get_chars().size(), 3u);
	const int ids[] = {1, 2, 3};
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(lvl->get_chars()[i]->get_id(), ids[i]) << i;
	}
	EXPECT_EQ(lvl->get_entity_by_label("last"), lvl->get_chars()[2]);

	// "players" by name is not the list; by slot it is.
	const boost::intrusive_ptr<test_player> first(new test_player(0, 0));
	lvl->add_character(first);
	EXPECT_EQ(lvl->player(), first);
	EXPECT_EQ(lvl->last_touched_player(), first);
	EXPECT_EQ(first->is_human()->player_slot(), 0);
	EXPECT_TRUE(lvl->get_value("players").is_null());
	EXPECT_EQ(lvl->get_value_by_slot(7).num_elements(), 1);
	EXPECT_EQ(lvl->get_value("chars").num_elements(), 4);
	EXPECT_EQ(lvl->get_value("local_player").as_callable(), first.get());
	EXPECT_EQ(lvl->get_value("last").as_callable(), lvl->get_chars()[2].get());
	lvl->set_value("players", variant(9));
	EXPECT_EQ(lvl->get_value("players").as_int(), 9);
	lvl->set_value("cycle", variant(77));
	EXPECT_EQ(lvl->get_value("cycle").as_int(), lvl->cycle());

	// A player entering replaces slot 0; objects destroyed on an earlier visit stay away.
	const boost::intrusive_ptr<test_player> second(new test_player(0, 0));
	second->is_human()->object_destroyed("ids.cfg", 2);
	second->is_human()->object_destroyed("ids.cfg", 1);
	lvl->add_player(second);
	EXPECT_EQ(lvl->player(), second);
	GTEST_ASSERT_EQ(lvl->players().size(), 1u);
	EXPECT_EQ(lvl->players()[0], second);
	EXPECT_FALSE(lvl->has_character(first));
	std::vector<int> left;
	for (const entity_ptr& c : lvl->get_chars()) {
		left.push_back(c->get_id());
	}
	// Id 1 may come back (it respawns); id 2 may not.
	EXPECT_EQ(left, (std::vector<int>{1, 3, -1}));

	const boost::intrusive_ptr<test_player> third(new test_player(0, 0));
	lvl->add_multi_player(third);
	EXPECT_EQ(lvl->player(), second);
	EXPECT_EQ(lvl->last_touched_player(), third);
	EXPECT_EQ(third->is_human()->player_slot(), 1);
}

TEST_F(level_fixture, players_of_the_level_file_take_slots_in_file_order)
{
	level_file("pl.cfg", "",
	           character("thing", 10, 10) + character("thing", 20, 10) + character("hero", 30, 10) +
	               character("thing", 40, 10) + character("hero", 50, 10));
	const level_ptr lvl = finished("pl.cfg");
	GTEST_ASSERT_EQ(lvl->get_chars().size(), 5u);
	const int ids[] = {1, 2, -1, 4, -1};
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(lvl->get_chars()[i]->get_id(), ids[i]) << i;
	}
	GTEST_ASSERT_EQ(lvl->players().size(), 2u);
	EXPECT_EQ(lvl->player(), lvl->get_chars()[2]);
	EXPECT_EQ(lvl->last_touched_player(), lvl->get_chars()[2]);
	EXPECT_EQ(lvl->players()[0]->is_human()->player_slot(), 0);
	EXPECT_EQ(lvl->players()[1], lvl->get_chars()[4]);
	EXPECT_EQ(lvl->players()[1]->is_human()->player_slot(), 1);
	lvl->set_multiplayer_slot(1);
	EXPECT_EQ(lvl->player(), lvl->get_chars()[4]);
}

TEST_F(level_fixture, the_cycle_chooses_groups_removes_the_dead_and_freezes)
{
	level_file("cyc.cfg", "",
	           character("thing", 10, 0, "group=\"0\"\n") + character("thing", 20, 0, "group=\"0\"\n") +
	               character("thing", 30, 0, "group=\"0\"\n") + character("thing", 40, 0, "group=\"0\"\n") +
	               character("thing", 50, 0, "group=\"0\"\n"));
	const level_ptr lvl = finished("cyc.cfg");
	lvl->add_player(entity_ptr(new test_player(0, 0)));
	lvl->set_as_current_level();
	EXPECT_EQ(lvl->cycle(), 0);
	lvl->process();
	EXPECT_EQ(lvl->cycle(), 1);
	EXPECT_EQ(lvl->active_chars().size(), 6u);
	EXPECT_EQ(lvl->group_size(0), 5);
	EXPECT_EQ(lvl->group_size(-1), 1);

	// A destroyed object that must not come back is recorded under its id.
	const entity_ptr victim = lvl->get_chars()[3];
	GTEST_ASSERT_EQ(victim->get_id(), 4);
	victim->set_respawn(false);
	victim->die_silently();
	lvl->process();
	EXPECT_FALSE(lvl->has_character(victim));
	EXPECT_EQ(lvl->groups()[0].size(), 4u);
	const std::vector<int> destroyed = lvl->player()->is_human()->get_objects_destroyed("cyc.cfg");
	EXPECT_EQ(destroyed, std::vector<int>(1, 4));

	lvl->set_value("time_freeze", variant(2500));
	lvl->process();
	lvl->process();
	EXPECT_EQ(lvl->time_freeze(), 500);
	lvl->process();
	EXPECT_EQ(lvl->time_freeze(), 500);
	EXPECT_EQ(lvl->cycle(), 5);
}

TEST_F(level_fixture, a_group_member_on_screen_brings_the_others_in)
{
	level_file("apart.cfg", "dimensions=\"0,0,9999,599\"",
	           character("thing", 10, 100, "label=\"near\"\ngroup=\"0\"\n") +
	               character("thing", 9000, 100, "label=\"far\"\ngroup=\"0\"\n") +
	               character("thing", 9000, 300, "label=\"alone\"\n"));
	const level_ptr lvl = finished("apart.cfg");
	lvl->add_player(entity_ptr(new test_player(0, 0)));
	lvl->set_as_current_level();
	last_draw_position().x = 0;
	last_draw_position().y = 0;
	lvl->process();
	const std::vector<entity_ptr>& active = lvl->active_chars();
	const auto is_active = [&](const char* label) {
		const entity_ptr e = lvl->get_entity_by_label(label);
		return e && std::count(active.begin(), active.end(), e) == 1;
	};
	EXPECT_TRUE(is_active("near"));
	EXPECT_TRUE(is_active("far")) << "off screen, but grouped with an object on it";
	EXPECT_FALSE(is_active("alone"));
	EXPECT_EQ(active.size(), 3u) << "the two members and the player";
	// And processed: their own cycle count moved.
	EXPECT_EQ(lvl->get_entity_by_label("far")->get_value("cycle").as_int(), 1);
	EXPECT_EQ(lvl->get_entity_by_label("alone")->get_value("cycle").as_int(), 0);
}

TEST_F(level_fixture, objects_that_die_when_inactive_leave_the_level_off_screen)
{
	level_file("far.cfg", "dimensions=\"0,0,9999,599\"",
	           character("fleeting", 9000, 100, "label=\"gone\"\n") + character("fleeting", 9000, 200) +
	               character("fleeting", 10, 10, "label=\"near\"\n") + character("thing", 9000, 300));
	const level_ptr lvl = finished("far.cfg");
	lvl->add_player(entity_ptr(new test_player(0, 0)));
	lvl->set_as_current_level();
	last_draw_position().x = 0;
	last_draw_position().y = 0;
	const entity_ptr gone = lvl->get_entity_by_label("gone");
	lvl->process();
	EXPECT_FALSE(lvl->has_character(gone));
	EXPECT_TRUE(gone->destroyed()) << "died silently";
	EXPECT_FALSE(lvl->get_entity_by_label("gone"));
	EXPECT_TRUE(lvl->get_entity_by_label("near"));
	// The near one, the plain far one and the player stay.
	EXPECT_EQ(lvl->get_chars().size(), 3u);
}

TEST_F(level_fixture, a_level_without_a_player_processes_no_object)
{
	level_file("lonely.cfg", "", character("thing", 0, 0));
	const level_ptr lvl = finished("lonely.cfg");
	lvl->set_as_current_level();
	lvl->process();
	lvl->process();
	EXPECT_EQ(lvl->cycle(), 2);
	EXPECT_TRUE(lvl->active_chars().empty());
	EXPECT_EQ(lvl->get_chars().size(), 1u);
	// No local player: the draw order reads the flag as false.
	EXPECT_FALSE(zorder_compare(lvl->get_chars()[0], lvl->get_chars()[0]));
}

TEST_F(level_fixture, dest_from_str_and_forced_portals)
{
	level_file("d.cfg", "dimensions=\"0,0,3199,599\"");
	const level_ptr lvl = finished("d.cfg");
	lvl->add_player(entity_ptr(new test_player(0, 0)));
	lvl->player()->set_centi_pos(1000, 123450);
	EXPECT_EQ(lvl->get_dest_from_str("right"), point(3072, 1234));
	EXPECT_EQ(lvl->get_dest_from_str("left"), point(32, 1234));
	EXPECT_EQ(lvl->get_dest_from_str("up"), point(0, 0));
	level::portal p;
	p.level_dest = "x.cfg";
	lvl->force_enter_portal(p);
	const level::portal* taken = lvl->get_portal();
	ASSERT_TRUE(taken);
	EXPECT_EQ(taken->level_dest, "x.cfg");
	EXPECT_EQ(lvl->get_portal(), nullptr);
}

// A player who arrives in an automatic exit (its arrival point in a portal,
// two levels whose portals land in each other, an edge it stands past) is not
// sent through it at once, for ever: the exit is taken once the player has
// left it and comes back. Each case: the player's x at each look for an exit,
// "arrived" moving it there as an exit inside the level does, and the exit
// each look takes ("" for none, "(inside)" for the exit inside the level).
TEST_F(level_fixture, an_exit_the_player_arrives_in_is_taken_once_it_has_left_it)
{
	level_file("p.cfg", "dimensions=\"0,0,3199,599\"\nnext_level=\"n.cfg\"\nprevious_level=\"v.cfg\"",
	           "[portal]\nrect=\"0,0,199,599\"\nlevel=\"q.cfg\"\nautomatic=\"yes\"\n[/portal]\n"
	           "[portal]\nrect=\"1000,0,1099,599\"\nlevel=\"r.cfg\"\nautomatic=\"no\"\n[/portal]\n"
	           "[portal]\nrect=\"2000,0,2099,599\"\nlevel=\"\"\ndest=\"100,100\"\n[/portal]\n");
	struct look {
		int x;
		bool arrived;
		const char* taken;
	};
	const struct {
		const char* what;
		std::vector<look> looks;
	} cases[] = {
	    {"arrived outside every exit", {{500, false, ""}, {100, false, "q.cfg"}}},
	    {"arrived in a portal",
	     {{100, false, ""}, {100, false, ""}, {150, false, ""}, {500, false, ""}, {100, false, "q.cfg"}}},
	    {"arrived past the right edge",
	     {{3300, false, ""}, {3300, false, ""}, {3000, false, ""}, {3300, false, "n.cfg"}}},
	    {"arrived past the left edge", {{-100, false, ""}, {500, false, ""}, {-100, false, "v.cfg"}}},
	    {"moved into a portal by an exit inside the level",
	     {{500, false, ""},
	      {2050, false, "(inside)"},
	      {100, true, ""},
	      {100, false, ""},
	      {500, false, ""},
	      {100, false, "q.cfg"}}},
	    {"never takes a portal that is not automatic", {{500, false, ""}, {1050, false, ""}}},
	};
	for (const auto& c : cases) {
		const level_ptr lvl = finished("p.cfg");
		lvl->add_player(entity_ptr(new bodied_player));
		for (std::size_t n = 0; n != c.looks.size(); ++n) {
			const look& l = c.looks[n];
			lvl->player()->set_centi_pos(l.x * 100, 10000);
			if (l.arrived) {
				lvl->player_arrived();
			}
			const level::portal* taken = lvl->get_portal();
			const std::string dest = !taken ? "" : taken->level_dest.empty() ? "(inside)" : taken->level_dest;
			EXPECT_EQ(dest, l.taken) << c.what << ", look " << n;
		}
	}
}

TEST_F(level_fixture, solidity_from_tiles_and_rectangles)
{
	level_file("s.cfg", "",
	           layer("x,p") + "[solid_rect]\nrect=\"0,64,31,95\"\ndamage=\"5\"\n[/solid_rect]\n");
	const level_ptr lvl(new level("s.cfg"));
	EXPECT_TRUE(lvl->solid(0, 0));
	EXPECT_TRUE(lvl->solid(31, 31));
	// The ledge is standable, not solid.
	EXPECT_FALSE(lvl->solid(40, 0));
	int friction = -5;
	EXPECT_TRUE(lvl->standable(40, 0, &friction));
	EXPECT_FALSE(lvl->standable(40, 20));
	EXPECT_EQ(lvl->widest_tile(), 32);

	// Damage keeps the smallest write, except that a negative one is replaced.
	int damage = 0;
	EXPECT_TRUE(lvl->solid(0, 64, nullptr, nullptr, &damage));
	EXPECT_EQ(damage, 5);
	const int writes[][2] = {{3, 3}, {7, 3}, {-2, -2}, {9, 9}};
	for (const auto& w : writes) {
		lvl->set_solid(1, 65, 0, 0, w[0]);
		EXPECT_TRUE(lvl->solid(1, 65, nullptr, nullptr, &damage));
		EXPECT_EQ(damage, w[1]) << w[0];
	}

	// A tile facing left mirrors its mask; foreground tiles add nothing.
	level lone;
	level_tile t;
	t.object = lvl->tiles()[0].object;
	t.x = 128;
	t.y = 0;
	t.zorder = 1000;
	lone.add_tile_solid(t);
	EXPECT_FALSE(lone.solid(128, 0));
	t.zorder = 999;
	lone.add_tile_solid(t);
	EXPECT_TRUE(lone.solid(128, 0));

	// Cells that touch only at a corner are not one region.
	level grid;
	grid.add_solid_rect(0, 0, 32, 32, 0, 0, 0);
	grid.add_solid_rect(32, 32, 64, 64, 0, 0, 0);
	grid.add_solid_rect(64, 32, 96, 64, 0, 0, 0);
	EXPECT_EQ(grid.get_solid_contiguous_region(5, 5), std::vector<point>(1, point(0, 0)));
	EXPECT_EQ(grid.get_solid_contiguous_region(40, 40), (std::vector<point>{point(1, 1), point(2, 1)}));
	grid.set_solid_area(rect(200, 200, 1, 1), false);
	EXPECT_TRUE(grid.get_solid_contiguous_region(200, 200).empty());
}

TEST_F(level_fixture, tile_edits_write_cells_column_by_column)
{
	// The empty layer names the codes, so that their tile file is loaded.
	level_file("e.cfg", "", layer(""));
	const level_ptr lvl = finished("e.cfg");
	EXPECT_TRUE(lvl->add_tile_rect_vector(0, 64, 32, 0, 0, {"x", "p", "x"}));
	std::vector<std::string> codes;
	lvl->get_tile_rect(0, 0, 0, 64, 32, codes);
	EXPECT_EQ(codes, (std::vector<std::string>{"x", "p", "x", "x", "x", "x"}));
	EXPECT_FALSE(lvl->add_tile_rect(0, 0, 0, 0, 0, "x"));
	EXPECT_FALSE(lvl->add_tile_rect_vector(0, 0, 0, 0, 0, {}));
	codes.clear();
	lvl->get_tile_rect(5, 0, 0, 10, 10, codes);
	EXPECT_EQ(codes, std::vector<std::string>(1, ""));

	// Rebuilds are held while frozen and run once at the last release.
	lvl->freeze_tile_rebuilds(true);
	lvl->freeze_tile_rebuilds(true);
	lvl->rebuild_tiles();
	EXPECT_TRUE(lvl->tiles().empty());
	lvl->freeze_tile_rebuilds(false);
	EXPECT_TRUE(lvl->tiles().empty());
	lvl->freeze_tile_rebuilds(false);
	EXPECT_EQ(lvl->tiles().size(), 6u);
	EXPECT_TRUE(lvl->solid(5, 5));
	EXPECT_FALSE(lvl->solid(5, 40));
	EXPECT_TRUE(lvl->standable(5, 32));
	EXPECT_TRUE(lvl->solid(37, 5));
	EXPECT_TRUE(lvl->solid(70, 5));

	lvl->clear_tile_rect(0, 0, 40, 40);
	lvl->rebuild_tiles_rect(rect(0, 0, 64, 64));
	EXPECT_FALSE(lvl->solid(5, 5));
	EXPECT_FALSE(lvl->solid(37, 5));
	// The third column lies outside the rebuilt rectangle and keeps its tiles.
	EXPECT_TRUE(lvl->solid(70, 5));
	EXPECT_EQ(lvl->tiles().size(), 2u);
}

TEST_F(level_fixture, a_background_rebuild_taken_over_by_another_level_changes_nothing)
{
	level_file("r1.cfg", "", layer("x,x"));
	level_file("r2.cfg", "", layer("x"));
	const level_ptr a = finished("r1.cfg");
	const level_ptr b = finished("r2.cfg");
	a->add_tile_rect(0, 64, 0, 64, 0, "x");
	a->start_rebuild_tiles_in_background(std::vector<int>());
	// Polls until the rebuild thread has finished and b has taken it over.
	while (level::background_rebuild_in_progress()) {
		b->complete_rebuild_tiles_in_background();
		SDL_Delay(1);
	}
	EXPECT_EQ(b->tiles().size(), 1u);
	EXPECT_EQ(a->tiles().size(), 2u);
	EXPECT_FALSE(a->solid(70, 5));

	a->start_rebuild_tiles_in_background(std::vector<int>());
	while (level::background_rebuild_in_progress()) {
		a->complete_rebuild_tiles_in_background();
		SDL_Delay(1);
	}
	EXPECT_EQ(a->tiles().size(), 3u);
	EXPECT_TRUE(a->solid(70, 5));
}

// A status layer reads "title" every frame: it gets what is shown of a long title, the same text each
// time rather than a copy of the whole.
TEST_F(level_fixture, the_title_a_formula_reads_is_what_is_shown_made_once)
{
	const std::string line(1 << 20, 't');
	level_file("p.cfg", "dimensions=\"0,0,99,99\"\ntitle=\"" + line + "\n" + line + "\"");
	const level_ptr lvl = finished("p.cfg");
	const variant first = lvl->get_value("title");
	const std::string shown(1024, 't');
	EXPECT_EQ(first.as_string().size(), 2 * shown.size() + 1);
	EXPECT_TRUE(first.as_string() == shown + "\n" + shown);
	EXPECT_EQ(lvl->get_value("title").as_string().data(), first.as_string().data());
	lvl->set_title("The Pond");
	EXPECT_EQ(lvl->get_value("title").as_string(), "The Pond");
}

TEST_F(level_fixture, properties_written_by_formulas)
{
	level_file("p.cfg", "dimensions=\"0,0,99,99\"\ntitle=\"The Pond\"");
	const level_ptr lvl = finished("p.cfg");
	EXPECT_EQ(lvl->get_value("title").as_string(), "The Pond");
	std::vector<variant> dims = {variant(100), variant(50), variant(0), variant(0)};
	lvl->set_value("dimensions", variant(&dims));
	EXPECT_EQ(lvl->boundaries(), rect(0, 0, 100, 50));
	std::vector<variant> cam = {variant(300), variant(200)};
	lvl->set_value("camera_position", variant(&cam));
	const variant pos = lvl->get_value("camera_position");
	EXPECT_EQ(pos[0].as_int(), 3);
	EXPECT_EQ(pos[1].as_int(), 2);
	lvl->set_value("zoom", variant(decimal::from_raw_value(2700)));
	EXPECT_EQ(lvl->zoom_level(), 2);
	testing::internal::CaptureStderr();
	lvl->set_value("zoom", variant(0));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("LEVEL ZOOM MUST BE AT LEAST 1"),
	          std::string::npos);
	EXPECT_EQ(lvl->zoom_level(), 2);
	std::vector<variant> lock = {variant(400), variant(300)};
	lvl->set_value("lock_screen", variant(&lock));
	ASSERT_TRUE(lvl->lock_screen());
	EXPECT_EQ(*lvl->lock_screen(), point(400, 300));
	EXPECT_TRUE(lvl->get_value("lock_screen").is_null());
	lvl->set_value("lock_screen", variant());
	EXPECT_FALSE(lvl->lock_screen());
	EXPECT_EQ(lvl->get_value("num_segments").as_int(), 0);
	EXPECT_EQ(lvl->get_value("id").as_string(), "p.cfg");
}

TEST_F(level_fixture, save_game_into_a_read_only_folder_keeps_the_old_save)
{
	level_file("sv.cfg", "title=\"Saved\"");
	const level_ptr lvl = finished("sv.cfg");
	lvl->set_as_current_level();
	dir_.make_dir("ro");
	ASSERT_TRUE(preferences::parse_arg("--config-path=ro"));
	ASSERT_TRUE(save_game());
	EXPECT_EQ(read_file("ro/autosave.cfg.stat"), "1");
	EXPECT_NE(read_file("ro/autosave.cfg").find("title=\"Saved\""), std::string::npos);
	std::filesystem::remove("ro/autosave.cfg.stat");
	const std::string before = read_file("ro/autosave.cfg");
	std::filesystem::permissions("ro",
	                             std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
	lvl->set_value("cycle", variant(1));
	testing::internal::CaptureStderr();
	bool saved = true;
	{
		const test_support::unwritable_for_root no_new_files;
		saved = save_game();
	}
	const std::string err = testing::internal::GetCapturedStderr();
	std::filesystem::permissions("ro", std::filesystem::perms::owner_all);
	preferences::parse_arg("--config-path=userdata");
	EXPECT_FALSE(saved);
	EXPECT_NE(err.find("ro/autosave.cfg"), std::string::npos);
	EXPECT_EQ(read_file("ro/autosave.cfg"), before);
	EXPECT_FALSE(file_exists("ro/autosave.cfg.stat"));
}

TEST_F(level_fixture, an_object_only_a_variable_holds_survives_writing_and_reading)
{
	level_file("held.cfg", "",
	           character("thing", 1, 2, "_addr=\"0x7f0011223344\"\nattached_objects=\"0x1234,0x99\"\n") +
	               "[serialized_objects]\n" +
	               character("thing", 300, 40, "_addr=\"0x1234\"\nlabel=\"kept\"\n") +
	               "[/serialized_objects]\n[vars]\nheld=\"deserialize('0x1234')\"\n[/vars]\n");
	const level_ptr lvl = finished("held.cfg");
	GTEST_ASSERT_EQ(lvl->get_chars().size(), 1u);
	// The attached object was found by its full address; the unknown one skipped.
	GTEST_ASSERT_EQ(lvl->get_chars()[0]->attached_objects().size(), 1u);
	const variant held = lvl->vars().at("held");
	GTEST_ASSERT_TRUE(held.is_callable());
	EXPECT_EQ(held.as_callable(), lvl->get_chars()[0]->attached_objects()[0].get());

	const zml::node_ptr node = lvl->write();
	const zml::const_node_ptr serialized = node->get_child("serialized_objects");
	GTEST_ASSERT_TRUE(serialized);
	EXPECT_EQ(serialized->children().size(), 1u);
	EXPECT_EQ(node->children().back()->name(), "vars");
	dir_.write("data/level/held2.cfg", zml::output(node));
	const level_ptr again = finished("held2.cfg");
	const variant held_again = again->vars().at("held");
	GTEST_ASSERT_TRUE(held_again.is_callable());
	EXPECT_EQ(held_again.as_callable()->query_value("x").as_int(), 300);
}

TEST_F(level_fixture, an_attached_object_kept_only_among_the_serialized_objects_is_written_where_it_is_read)
{
	dir_.make_dir("saves");
	ASSERT_TRUE(preferences::parse_arg("--config-path=saves"));
	const std::string attached =
	    "[serialized_objects]\n" + character("thing", 300, 40, "_addr=\"0x1\"\n") + "[/serialized_objects]\n";
	const struct {
		const char* name;
		bool save;
		const char* holder;
	} cases[] = {
	    {"a level", false, "thing"},
	    // A saved game's player holds it.
	    {"a save", true, "hero"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string text = "[level]\nid=\"held.cfg\"\n" +
		                   character(c.holder, 1, 2, "_addr=\"0x2\"\nattached_objects=\"0x1\"\n") + attached +
		                   "[/level]\n";
		for (int read = 0; read != 3; ++read) {
			SCOPED_TRACE(read);
			// A level read once is read from memory after: each round is a file of its own.
			const std::string name = c.save ? "save.cfg" : "held" + std::to_string(read) + ".cfg";
			dir_.write(c.save ? "saves/save.cfg" : "data/level/" + name, text);
			const level_ptr lvl = finished(name);
			GTEST_ASSERT_EQ(lvl->get_chars().size(), 1u);
			const std::vector<entity_ptr>& held = lvl->get_chars()[0]->attached_objects();
			GTEST_ASSERT_EQ(held.size(), 1u);
			EXPECT_EQ(held[0]->x(), 300);
			EXPECT_EQ(held[0]->y(), 40);
			text = zml::output(lvl->write());
		}
	}
	preferences::parse_arg("--config-path=userdata");
}

TEST_F(level_fixture, a_saved_game_of_another_version_is_rebased_on_its_level)
{
	preferences::set_load_compiled(true);
	load_level_internal::reset_level_directory();
	custom_object_type::clear_cache();
	dir_.make_dir("data/compiled/level");
	dir_.make_dir("saves");
	ASSERT_TRUE(preferences::parse_arg("--config-path=saves"));
	dir_.write("data/compiled/level/cur.cfg", "[level]\ntitle=\"Current\"\n" + character("hero", 10, 10) +
	                                              character("thing", 50, 10) + "[serialized_objects]\n" +
	                                              character("thing", 1, 1, "_addr=\"0x10\"\n") +
	                                              "[/serialized_objects]\n[/level]\n");
	const std::string saved_objects =
	    "[serialized_objects]\n" + character("thing", 2, 2, "_addr=\"0x20\"\n") + "[/serialized_objects]\n";
	dir_.write("saves/save.cfg", "[level]\nid=\"cur.cfg\"\nversion=\"0.1\"\ntitle=\"Old\"\n" +
	                                 character("hero", 500, 20) + character("thing", 60, 10) + saved_objects +
	                                 "[/level]\n");
	{
		const level_ptr lvl = finished("save.cfg");
		EXPECT_EQ(lvl->title(), "Current");
		GTEST_ASSERT_EQ(lvl->get_chars().size(), 2u);
		EXPECT_EQ(lvl->get_chars()[0]->x(), 50);
		GTEST_ASSERT_TRUE(lvl->player());
		EXPECT_EQ(lvl->player()->x(), 500);
	}
	// The cached level document is not changed by the merge.
	const zml::node_ptr doc = load_level_zml("cur.cfg");
	EXPECT_EQ(doc->get_child("serialized_objects")->children().size(), 1u);

	// A saved game naming a level that is gone keeps its own document.
	dir_.write("saves/save.cfg", "[level]\nid=\"gone.cfg\"\nversion=\"0.1\"\ntitle=\"Old\"\n" +
	                                 character("hero", 500, 20) + "[/level]\n");
	{
		const level_ptr lvl = finished("save.cfg");
		EXPECT_EQ(lvl->title(), "Old");
		EXPECT_TRUE(lvl->player());
	}
	preferences::parse_arg("--config-path=userdata");
	preferences::set_load_compiled(false);
	load_level_internal::reset_level_directory();
	custom_object_type::clear_cache();
}

TEST_F(level_fixture, preloads_go_out_one_every_500_cycles)
{
	level_file("one.cfg", "");
	level_file("two.cfg", "");
	level_file("pre.cfg", "preloads=\"one.cfg, two.cfg\"");
	const level_ptr lvl = finished("pre.cfg");
	lvl->process();
	EXPECT_TRUE(load_level_internal::has_loading_record("one.cfg"));
	EXPECT_FALSE(load_level_internal::has_loading_record("two.cfg"));
	lvl->set_cycle(500);
	lvl->process();
	EXPECT_TRUE(load_level_internal::has_loading_record("two.cfg"));
	// The loaded levels are taken, so that no loader outlives the test.
	load_level("one.cfg");
	load_level("two.cfg");
}

TEST_F(level_fixture, the_draw_order_and_the_level_shift)
{
	const boost::shared_ptr<frame> f = objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,9,9"}});
	const test_object_ptr low(new test_object(f, 100, 200));
	const test_object_ptr high(new test_object(f, 100, 100));
	// No current level with a local player: the lower object is drawn first.
	level none;
	none.set_as_current_level();
	EXPECT_TRUE(zorder_compare(low, high));
	EXPECT_FALSE(zorder_compare(high, low));
	EXPECT_FALSE(zorder_compare(low, low));

	level_file("shift.cfg", "dimensions=\"0,0,999,499\"",
	           character("thing", 100, 200) + character("thing", 300, 50));
	const level_ptr lvl = finished("shift.cfg");
	last_draw_position().x = 0;
	last_draw_position().focus_x = 0;
	lvl->adjust_level_offset(-320, 0);
	EXPECT_EQ(lvl->get_chars()[0]->x(), 100 - 320);
	EXPECT_EQ(lvl->get_chars()[1]->x(), 300 - 320);
	EXPECT_EQ(lvl->get_chars()[1]->y(), 50);
	EXPECT_EQ(lvl->boundaries(), rect(-320, 0, 1000, 500));
	EXPECT_EQ(last_draw_position().x, -32000);
	EXPECT_EQ(last_draw_position().focus_x, -320);
}

// An object with a name, a draw layer and a parent depth of its own.
class ordered_object : public test_object
{
  public:
	ordered_object(const std::string& name, int zorder, int zsub_order, int x, int y, int depth = 0)
	    : test_object(objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,9,9"}}), x, y), name_(name),
	      zorder_(zorder), zsub_order_(zsub_order), depth_(depth)
	{
	}
	const std::string& name() const { return name_; }
	void set_zorder(int zorder) { zorder_ = zorder; }
	int zorder() const override { return zorder_; }
	int zsub_order() const override { return zsub_order_; }
	int parent_depth() const override { return depth_; }

  private:
	std::string name_;
	int zorder_, zsub_order_, depth_;
};

// A local player whose type turns the vertical draw order round, or not.
class ordering_player : public test_player
{
  public:
	ordering_player(bool reverse) : test_player(0, 0), reverse_(reverse) {}
	bool reverse_global_vertical_zordering() const override { return reverse_; }
	int zorder() const override { return 100; }

  private:
	bool reverse_;
};

std::string names_of(const std::vector<entity_ptr>& objects)
{
	std::string names;
	for (const entity_ptr& e : objects) {
		const auto* o = dynamic_cast<const ordered_object*>(e.get());
		names += (names.empty() ? "" : " ") + (o ? o->name() : std::string("player"));
	}
	return names;
}

TEST_F(level_fixture, the_draw_order_sorts_by_layer_then_midpoint_and_drops_repeats)
{
	// The midpoint is 5 pixels right of and below the object's corner.
	const struct {
		bool reverse;
		std::string order;
	} cases[] = {
	    {false, "top sub_low lowest low_right low_left high above twin twin sub_high front player"},
	    {true, "top sub_low above high low_left low_right lowest twin twin sub_high front player"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.reverse ? "reversed" : "lower first");
		const entity_ptr twin(new ordered_object("twin", 0, 1, 40, 40));
		const std::vector<entity_ptr> objects = {
		    entity_ptr(new ordered_object("high", 0, 0, 500, 100)),
		    entity_ptr(new ordered_object("front", 10, -3, 0, 0)),
		    entity_ptr(new ordered_object("low_left", 0, 0, 100, 200)),
		    twin,
		    entity_ptr(new ordered_object("sub_high", 0, 2, 0, 500)),
		    entity_ptr(new ordered_object("lowest", 0, 0, 50, 300)),
		    entity_ptr(new ordered_object("above", 0, 0, -20, -50)),
		    twin,
		    entity_ptr(new ordered_object("twin", 0, 1, 40, 40)),
		    entity_ptr(new ordered_object("top", -5, 0, 100, 100)),
		    entity_ptr(new ordered_object("low_right", 0, 0, 300, 200)),
		    entity_ptr(new ordered_object("sub_low", 0, -1, 0, 0)),
		};
		level lvl;
		lvl.add_player(entity_ptr(new ordering_player(c.reverse)));
		lvl.set_as_current_level();

		std::vector<entity_ptr> sorted = objects;
		sorted.push_back(lvl.player());
		sort_into_draw_order(sorted, true);
		EXPECT_EQ(names_of(sorted), c.order);
		// The one twin listed twice is there once, beside its equal.
		EXPECT_EQ(std::count(sorted.begin(), sorted.end(), twin), 1);
		// The comparison agrees: nothing is drawn before what comes ahead of it.
		for (std::size_t i = 1; i < sorted.size(); ++i) {
			EXPECT_FALSE(zorder_compare(sorted[i], sorted[i - 1])) << names_of({sorted[i - 1], sorted[i]});
		}
		std::vector<entity_ptr> by_compare = objects;
		by_compare.push_back(lvl.player());
		std::sort(by_compare.begin(), by_compare.end(), zorder_compare);
		by_compare.erase(std::unique(by_compare.begin(), by_compare.end()), by_compare.end());
		EXPECT_EQ(names_of(by_compare), c.order);

		// Without dropping, a repeat stays.
		std::vector<entity_ptr> all = objects;
		sort_into_draw_order(all, false);
		EXPECT_EQ(all.size(), objects.size());
		EXPECT_EQ(std::count(all.begin(), all.end(), twin), 2);
	}
}

// Objects at a few places and layers, so that many are equal but for their
// address; moved a step, a jump or a layer at a time.
class shuffled_objects
{
  public:
	explicit shuffled_objects(unsigned seed) : random_(seed) {}

	entity_ptr make()
	{
		const int n = made_++;
		return entity_ptr(
		    new ordered_object("o" + std::to_string(n), pick(-1, 1), pick(0, 1), pick(0, 30), pick(0, 30)));
	}
	// Most of the objects move a pixel or two, some jump and some change layer.
	void move(const std::vector<entity_ptr>& objects)
	{
		for (const entity_ptr& e : objects) {
			const int what = pick(0, 19);
			if (what < 10) {
				e->set_pos(e->x() + pick(-2, 2), e->y() + pick(-2, 2));
			} else if (what == 10) {
				e->set_pos(pick(0, 30), pick(0, 30));
			} else if (what == 11) {
				static_cast<ordered_object&>(*e).set_zorder(pick(-1, 1));
			}
		}
	}
	int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  private:
	std::mt19937 random_;
	int made_ = 0;
};

TEST_F(level_fixture, a_restored_draw_order_is_the_fresh_sort_after_any_moves)
{
	for (const bool reverse : {false, true}) {
		SCOPED_TRACE(reverse ? "reversed" : "lower first");
		level lvl;
		lvl.add_player(entity_ptr(new ordering_player(reverse)));
		lvl.set_as_current_level();
		shuffled_objects source(reverse ? 7 : 3);
		std::vector<entity_ptr> order;
		for (int i = 0; i < 60; ++i) {
			order.push_back(source.make());
		}
		sort_into_draw_order(order, false);
		for (int round = 0; round < 200; ++round) {
			SCOPED_TRACE("round " + std::to_string(round));
			source.move(order);
			// Some leave, some come; now and then the whole order is turned
			// round, which is as far from sorted as a list gets.
			const int leaving = source.pick(0, 3);
			for (int i = 0; i < leaving && !order.empty(); ++i) {
				order.erase(order.begin() + source.pick(0, int(order.size()) - 1));
			}
			if (round % 50 == 49) {
				std::reverse(order.begin(), order.end());
			}
			const std::size_t first_added = order.size();
			const int coming = round % 40 == 0 ? 30 : source.pick(0, 2);
			for (int i = 0; i < coming; ++i) {
				order.push_back(source.make());
			}
			std::vector<entity_ptr> fresh = order;
			sort_into_draw_order(fresh, false);
			restore_draw_order(order, first_added);
			GTEST_ASSERT_EQ(names_of(order), names_of(fresh));
			GTEST_ASSERT_TRUE(order == fresh) << "the same names, other objects";
		}
	}
	// Nothing kept: a sort of the newcomers alone; and an empty list.
	std::vector<entity_ptr> none;
	restore_draw_order(none, 0);
	EXPECT_TRUE(none.empty());
	shuffled_objects source(11);
	std::vector<entity_ptr> all_new = {source.make(), source.make(), source.make(), source.make()};
	std::vector<entity_ptr> fresh = all_new;
	sort_into_draw_order(fresh, false);
	restore_draw_order(all_new, 0);
	EXPECT_EQ(names_of(all_new), names_of(fresh));
}

TEST_F(level_fixture, a_restored_draw_order_repairs_what_changed_since_the_last)
{
	// Four objects a column apart, lower ones first; then one cycle's changes:
	// moves and layer changes of kept objects, leavers, and newcomers listed
	// after the kept ones.
	struct placing {
		const char* name;
		int zorder;
		int y;
	};
	const struct {
		const char* what;
		std::vector<placing> moves;
		std::vector<std::string> leaving;
		std::vector<placing> coming;
		std::string order;
	} cases[] = {
	    {"nothing changes", {}, {}, {}, "d c b a"},
	    {"a midpoint passes two others", {{"a", 0, 25}}, {}, {}, "d a c b"},
	    {"the last moves to the front", {{"a", 0, 99}}, {}, {}, "a d c b"},
	    {"the first moves to the back", {{"d", 0, -99}}, {}, {}, "c b a d"},
	    {"a layer raised", {{"b", 1, 10}}, {}, {}, "d c a b"},
	    {"a layer lowered", {{"c", -1, 20}}, {}, {}, "c d b a"},
	    {"one leaves, one comes", {}, {"b"}, {{"e", 0, 15}}, "d c e a"},
	    {"newcomers at both ends", {}, {}, {{"e", 0, 99}, {"f", 0, -99}}, "e d c b a f"},
	    {"kept ones swap ends, a newcomer between",
	     {{"a", 0, 40}, {"d", 0, 0}},
	     {},
	     {{"e", 0, 21}},
	     "a e c b d"},
	    {"everyone leaves", {}, {"a", "b", "c", "d"}, {{"e", 0, 0}}, "e"},
	};
	level lvl;
	lvl.add_player(entity_ptr(new ordering_player(false)));
	lvl.set_as_current_level();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::map<std::string, entity_ptr> by_name;
		std::vector<entity_ptr> order;
		for (const placing& p : std::vector<placing>{{"a", 0, 0}, {"b", 0, 10}, {"c", 0, 20}, {"d", 0, 30}}) {
			order.push_back(by_name[p.name] = entity_ptr(new ordered_object(p.name, p.zorder, 0, 0, p.y)));
		}
		sort_into_draw_order(order, false);
		ASSERT_EQ(names_of(order), "d c b a");
		for (const placing& p : c.moves) {
			static_cast<ordered_object&>(*by_name[p.name]).set_zorder(p.zorder);
			by_name[p.name]->set_pos(0, p.y);
		}
		for (const std::string& name : c.leaving) {
			order.erase(std::find(order.begin(), order.end(), by_name[name]));
		}
		const std::size_t first_added = order.size();
		for (const placing& p : c.coming) {
			order.push_back(entity_ptr(new ordered_object(p.name, p.zorder, 0, 0, p.y)));
		}
		restore_draw_order(order, first_added);
		EXPECT_EQ(names_of(order), c.order);
	}
}

TEST_F(level_fixture, objects_equal_in_the_draw_order_keep_one_order_however_they_come)
{
	// Three at one place and layer, listed in each order, kept or newly come:
	// the repaired order is always the same one, by address.
	level lvl;
	lvl.add_player(entity_ptr(new ordering_player(false)));
	lvl.set_as_current_level();
	std::vector<entity_ptr> same = {entity_ptr(new ordered_object("p", 0, 0, 7, 7)),
	                                entity_ptr(new ordered_object("q", 0, 0, 7, 7)),
	                                entity_ptr(new ordered_object("r", 0, 0, 7, 7))};
	const entity_ptr below(new ordered_object("below", 0, 0, 7, 20));
	std::vector<entity_ptr> by_address = same;
	std::sort(by_address.begin(), by_address.end(),
	          [](const entity_ptr& a, const entity_ptr& b) { return a.get() < b.get(); });
	const std::string expected = "below " + names_of(by_address);
	std::sort(same.begin(), same.end());
	do {
		for (std::size_t first_added = 0; first_added <= same.size(); ++first_added) {
			std::vector<entity_ptr> order = {below};
			order.insert(order.end(), same.begin(), same.end());
			restore_draw_order(order, first_added + 1);
			EXPECT_EQ(names_of(order), expected) << names_of(same) << ", first added " << first_added;
			// Repaired again with nothing changed, it stays.
			restore_draw_order(order, order.size());
			EXPECT_EQ(names_of(order), expected) << names_of(same);
		}
	} while (std::next_permutation(same.begin(), same.end()));
}

TEST_F(level_fixture, the_cycle_keeps_the_fresh_draw_order_while_objects_move_come_and_go)
{
	level lvl;
	lvl.add_player(entity_ptr(new ordering_player(false)));
	lvl.set_as_current_level();
	shuffled_objects source(5);
	for (int i = 0; i < 40; ++i) {
		lvl.add_character(source.make());
	}
	const int group = lvl.add_group();
	for (int i = 0; i < 5; ++i) {
		lvl.set_character_group(lvl.get_chars()[std::size_t(i) * 3], group);
	}
	for (int cycle = 0; cycle < 120; ++cycle) {
		SCOPED_TRACE("cycle " + std::to_string(cycle));
		std::vector<entity_ptr> objects(lvl.get_chars().begin(), lvl.get_chars().end());
		objects.erase(std::remove(objects.begin(), objects.end(), lvl.player()), objects.end());
		source.move(objects);
		if (cycle % 7 == 3) {
			lvl.add_character(source.make());
		}
		if (cycle % 11 == 5) {
			// Group members that leave this way still come in through their group.
			lvl.remove_character(objects[std::size_t(source.pick(0, int(objects.size()) - 1))]);
		}
		if (cycle == 60) {
			// A new local player turns the vertical order round.
			lvl.add_player(entity_ptr(new ordering_player(true)));
		}
		lvl.process();

		// What the level's rules give: every object, the whole group of any
		// of its members, each once, freshly sorted.
		std::vector<entity_ptr> expected;
		for (const entity_ptr& c : lvl.get_chars()) {
			if (c->group() < 0) {
				expected.push_back(c);
			} else {
				expected.insert(expected.end(), lvl.groups()[c->group()].begin(),
				                lvl.groups()[c->group()].end());
			}
		}
		sort_into_draw_order(expected, true);
		GTEST_ASSERT_EQ(names_of(lvl.active_chars()), names_of(expected));
		GTEST_ASSERT_TRUE(lvl.active_chars() == expected) << "the same names, other objects";
	}
}

TEST_F(level_fixture, a_pass_lists_every_object_once_whatever_changed_its_list_since_the_last)
{
	// A pass knows last pass's list by the mark that pass left on its objects.
	// A list set from outside, or the same objects chosen by another level's
	// pass in between, must neither lose an object nor list one twice.
	const struct {
		const char* what;
		std::function<void(level&)> between;
	} cases[] = {
	    {"nothing", [](level&) {}},
	    {"one object set as the list", [](level& lvl) { lvl.set_active_chars({lvl.get_chars()[2]}); }},
	    {"an empty list set", [](level& lvl) { lvl.set_active_chars({}); }},
	    {"the list set twice over",
	     [](level& lvl) {
		     std::vector<entity_ptr> twice = lvl.active_chars();
		     twice.insert(twice.end(), lvl.active_chars().begin(), lvl.active_chars().end());
		     lvl.set_active_chars(twice);
	     }},
	    {"a copy of the level passed over the same objects",
	     [](level& lvl) {
		     level copy(lvl);
		     copy.set_as_current_level();
		     copy.process();
		     lvl.set_as_current_level();
	     }},
	    {"another level passed over some of them",
	     [](level& lvl) {
		     level other;
		     other.add_player(lvl.player());
		     other.add_character(lvl.get_chars()[1]);
		     other.add_character(lvl.get_chars()[3]);
		     other.set_as_current_level();
		     other.process();
		     lvl.set_as_current_level();
	     }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		level lvl;
		lvl.add_player(entity_ptr(new ordering_player(false)));
		lvl.set_as_current_level();
		shuffled_objects source(3);
		for (int i = 0; i < 6; ++i) {
			lvl.add_character(source.make());
		}
		lvl.process();
		lvl.process();
		c.between(lvl);
		lvl.process();
		std::vector<entity_ptr> expected = lvl.get_chars();
		sort_into_draw_order(expected, true);
		GTEST_ASSERT_EQ(names_of(lvl.active_chars()), names_of(expected));
		GTEST_ASSERT_TRUE(lvl.active_chars() == expected) << "the same names, other objects";
		// And the pass after it, from its own list.
		lvl.process();
		EXPECT_TRUE(lvl.active_chars() == expected) << names_of(lvl.active_chars());
	}
}

// An object whose cycle writes its name in a log and, when asked, once runs
// a whole pass of its level from inside, as a modal dialog does, after taking
// some objects out of the level.
class nesting_object : public ordered_object
{
  public:
	nesting_object(const std::string& name, int zorder, int x, std::string& log)
	    : ordered_object(name, zorder, 0, x, 0), log_(log)
	{
	}
	void nest_once(std::vector<entity_ptr> take_out)
	{
		nest_ = true;
		take_out_ = std::move(take_out);
	}
	void process(level& lvl) override
	{
		log_ += name() + " ";
		if (nest_) {
			nest_ = false;
			for (const entity_ptr& e : take_out_) {
				lvl.remove_character(e);
			}
			take_out_.clear();
			lvl.process_objects();
		}
	}

  private:
	std::string& log_;
	bool nest_ = false;
	std::vector<entity_ptr> take_out_;
};

TEST_F(level_fixture, a_pass_run_from_inside_an_objects_cycle_leaves_the_outer_pass_its_objects)
{
	// The outer pass goes on over the list it started with: every object on
	// it has its cycle once, also those the inner pass no longer lists (which
	// only the outer pass still holds), the nesting object itself included.
	const struct {
		const char* what;
		std::vector<std::string> take_out;
	} cases[] = {
	    {"nothing taken out", {}},
	    {"two taken out", {"c", "d"}},
	    {"all taken out, the nesting one too", {"a", "b", "c", "d"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::string log;
		level lvl;
		lvl.add_player(entity_ptr(new ordering_player(false)));
		lvl.set_as_current_level();
		// The nesting object comes first in the draw order (its layer is lower).
		boost::intrusive_ptr<nesting_object> a(new nesting_object("a", -1, 0, log));
		lvl.add_character(a);
		for (const char* name : {"b", "c", "d"}) {
			lvl.add_character(entity_ptr(new nesting_object(name, 0, 20 * (name[0] - 'a'), log)));
		}
		lvl.process();
		const std::string outer = names_of(lvl.active_chars());
		GTEST_ASSERT_EQ(outer.substr(0, 2), "a ");
		std::vector<entity_ptr> take_out;
		std::string inner;
		for (const entity_ptr& e : lvl.active_chars()) {
			const std::string name = names_of({e});
			if (std::find(c.take_out.begin(), c.take_out.end(), name) != c.take_out.end()) {
				take_out.push_back(e);
			} else if (name != "player") {
				inner += name + " ";
			}
		}
		a->nest_once(take_out);
		// What is taken out is held by nothing but the passes' lists.
		take_out.clear();
		a.reset();
		log.clear();
		lvl.process();
		// a, then the inner pass, then the rest of the outer one.
		std::string rest = outer.substr(2);
		rest = rest.substr(0, rest.size() - std::string("player").size());
		EXPECT_EQ(log, "a " + inner + rest);
		// The inner pass's list is the level's.
		const std::string expected_list = inner + "player";
		EXPECT_EQ(names_of(lvl.active_chars()), expected_list);
		log.clear();
		lvl.process();
		EXPECT_EQ(log, inner);
	}
}

TEST_F(level_fixture, the_processing_order_puts_parents_first_and_keeps_the_draw_order_within_a_depth)
{
	const struct {
		std::vector<int> depths;
		std::string order;
	} cases[] = {
	    {{0, 0, 0, 0}, "a b c d"},
	    {{1, 0, 2, 0, 1}, "b d a e c"},
	    {{3, 2, 1, 0}, "d c b a"},
	    {{}, ""},
	};
	for (const auto& c : cases) {
		std::vector<entity_ptr> objects;
		for (std::size_t i = 0; i < c.depths.size(); ++i) {
			objects.push_back(
			    entity_ptr(new ordered_object(std::string(1, char('a' + i)), 0, 0, 0, 0, c.depths[i])));
		}
		sort_by_parent_depth(objects);
		EXPECT_EQ(names_of(objects), c.order);
	}
}

TEST_F(level_fixture, an_opaque_tile_covers_the_tile_below_unless_its_layer_scrolls)
{
	const struct {
		std::string speed;
		bool covered;
	} cases[] = {{"", true}, {"x_speed=\"50\"\n", false}};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		level_file("cover.cfg", "", layer(",,\n,,x", 2) + layer(",,\n,,o", 5, c.speed));
		const level_ptr lvl = finished("cover.cfg");
		GTEST_ASSERT_EQ(lvl->tiles().size(), 2u);
		const level_tile& low = lvl->tiles()[0];
		EXPECT_EQ(low.zorder, 2);
		EXPECT_EQ(low.x, 64);
		EXPECT_EQ(low.y, 32);
		EXPECT_EQ(low.draw_flag, c.covered) << c.speed;
		EXPECT_FALSE(lvl->tiles()[1].draw_flag);
		// A zorder without a tile map is not given one.
		EXPECT_EQ(lvl->tile_maps().size(), 2u);
	}
}

TEST_F(level_fixture, a_copy_shares_objects_and_definitions_but_not_solidity)
{
	level_file("orig.cfg", "", layer("x") + character("thing", 5, 5) + "[vars]\nn=\"1\"\n[/vars]\n");
	const level_ptr orig = finished("orig.cfg");
	const level_ptr copy(new level(*orig));
	EXPECT_EQ(copy->refcount(), 1);
	GTEST_ASSERT_EQ(copy->get_chars().size(), 1u);
	EXPECT_EQ(copy->get_chars()[0], orig->get_chars()[0]);
	GTEST_ASSERT_EQ(copy->tiles().size(), 1u);
	EXPECT_EQ(copy->tiles()[0].object, orig->tiles()[0].object);
	EXPECT_TRUE(orig->solid(5, 5));
	EXPECT_FALSE(copy->solid(5, 5));
	copy->set_value("n", variant(2));
	EXPECT_EQ(orig->get_value("n").as_int(), 1);
	copy->add_character(entity_ptr(new test_player(0, 0)));
	EXPECT_EQ(orig->get_chars().size(), 1u);
}

// The only test that asks for summaries: the index is read once per process.
TEST_F(level_fixture, summaries_come_from_the_compiled_level_index)
{
	dir_.write("data/compiled/level_index.cfg",
	           "[level_index]\n[level]\nlevel=\"a.cfg\"\ntitle=\"First\"\nmusic=\"one.ogg\"\n[/level]\n"
	           "[level]\nlevel=\"b.cfg\"\ntitle=\"B\"\n[/level]\n"
	           "[level]\nlevel=\"a.cfg\"\ntitle=\"Second\"\nmusic=\"two.ogg\"\n[/level]\n"
	           "[other]\nlevel=\"c.cfg\"\n[/other]\n[/level_index]\n");
	const struct {
		const char* id;
		const char* music;
		const char* title;
	} cases[] = {{"a.cfg", "two.ogg", "Second"}, {"b.cfg", "", "B"}, {"c.cfg", "", ""}, {"zz.cfg", "", ""}};
	for (const auto& c : cases) {
		const level::summary s = level::get_summary(c.id);
		EXPECT_EQ(s.music, c.music) << c.id;
		EXPECT_EQ(s.title, c.title) << c.id;
	}
}

TEST_F(level_fixture, a_tile_facing_left_sets_its_mask_mirrored)
{
	const const_level_object_ptr diagonal(new level_object(
	    level_test::parse("[tile]\nimage=\"sheet.png\"\ntiles=\"00\"\nsolid=\"diagonal\"\n[/tile]\n")));
	GTEST_ASSERT_FALSE(diagonal->all_solid());
	GTEST_ASSERT_TRUE(diagonal->is_solid(0, 31) != diagonal->is_solid(31, 31) ||
	                  diagonal->is_solid(0, 0) != diagonal->is_solid(31, 0));
	for (const bool face_right : {true, false}) {
		level lvl;
		level_tile t;
		t.object = diagonal;
		t.x = 64;
		t.y = -32;
		t.face_right = face_right;
		lvl.add_tile_solid(t);
		int mismatches = 0;
		for (int y = 0; y < 32; ++y) {
			for (int x = 0; x < 32; ++x) {
				const bool expected = diagonal->is_solid(face_right ? x : 31 - x, y);
				mismatches += lvl.solid(64 + x, -32 + y) != expected ? 1 : 0;
			}
		}
		EXPECT_EQ(mismatches, 0) << (face_right ? "facing right" : "facing left");
	}
}

TEST_F(level_fixture, a_layer_of_more_than_8192_quads_keeps_every_index)
{
	// "tile" children name definitions of tile files already loaded.
	tile_map::load("t.cfg");
	std::string tiles;
	const int columns = 100, rows = 83;
	for (int r = 0; r < rows; ++r) {
		for (int c = 0; c < columns; ++c) {
			tiles += "[tile]\nx=\"" + std::to_string(c * 32) + "\"\ny=\"" + std::to_string(r * 32) +
			         "\"\nzorder=\"0\"\ntile=\"solid_x\"\n[/tile]\n";
		}
	}
	level_file("big.cfg", "dimensions=\"0,0,3199,2655\"", tiles);
	const level_ptr lvl(new level("big.cfg"));
	GTEST_ASSERT_EQ(lvl->tiles().size(), std::size_t(columns * rows));
	const blit_info& info = lvl->blit_cache().at(0);
	EXPECT_EQ(info.blit_vertexes.size(), std::size_t(4 * columns * rows));
	GTEST_ASSERT_EQ(info.rows, rows);
	GTEST_ASSERT_EQ(info.columns, columns);
	// The last quad's first vertex, far past what 16 bits hold, is in its cell.
	const std::int32_t last = info.tile_cells.get(columns - 1, rows - 1);
	EXPECT_EQ(last < 0 ? -last : last, 4 * (columns * rows - 1));
	EXPECT_TRUE(lvl->solid(columns * 32 - 1, rows * 32 - 1));
}

// What a formula sets every cycle is held to what the engine computes in as
// saved values are, and said once for the object type and key, with the
// type's file: the objects play on (a sanitizer run of this test is quiet).
TEST_F(level_fixture, values_a_formula_sets_past_what_the_engine_computes_in_are_held_and_said_once)
{
	const std::string speeds =
	    " set by a formula lies outside -1000000 to 1000000, the hundredths of a pixel an object moves in a "
	    "cycle: set as ";
	const std::string positions =
	    " set by a formula lies outside -16777216 to 16777216, the pixels an object may stand at: set as ";
	const std::string shakes = " set by a formula lies outside -1000000 to 1000000, the hundredths of a "
	                           "pixel the camera shakes by: set "
	                           "as 1000000\n";
	const auto wild = [](const level& l) { return l.get_entity_by_label("w"); };
	const auto value = [wild](const level& l, const char* key) {
		return wild(l) ? wild(l)->get_value(key).as_int() : INT_MIN;
	};
	const struct {
		std::string formula;
		std::function<bool(const level&)> held;
		std::string lines; // each "FILE: " is the case's own type file
	} cases[] = {
	    {"set(velocity_x, 2147483647)", [&](const level& l) { return value(l, "velocity_x") == 1000000; },
	     "FILE: velocity_x=2147483647" + speeds + "1000000\n"},
	    {"set(velocity_y, 2147483647)", [&](const level& l) { return value(l, "velocity_y") == 1000000; },
	     "FILE: velocity_y=2147483647" + speeds + "1000000\n"},
	    {"set(velocity_x, -2147483648)", [&](const level& l) { return value(l, "velocity_x") == -1000000; },
	     "FILE: velocity_x=-2147483648" + speeds + "-1000000\n"},
	    // An acceleration adds up, cycle after cycle, to no more than the top speed.
	    {"set(accel_y, 2147483647)",
	     [&](const level& l) { return value(l, "accel_y") == 1000000 && value(l, "velocity_y") == 1000000; },
	     "FILE: accel_y=2147483647" + speeds + "1000000\n"},
	    {"[set(accel_y, 100), set(gravity_shift, 2147483647)]",
	     [&](const level& l) {
		     return value(l, "gravity_shift") == 1000000 && value(l, "velocity_y") == 1000000;
	     },
	     "FILE: gravity_shift=2147483647 set by a formula lies outside -1000000 to 1000000, the thousandths "
	     "gravity is shifted by: set as 1000000\n"},
	    {"set(accel_x, -2147483648)", [&](const level& l) { return value(l, "accel_x") == -1000000; },
	     "FILE: accel_x=-2147483648" + speeds + "-1000000\n"},
	    // Going at the top speed, an object stops at the edge of where objects may stand.
	    {"[set(velocity_x, 1000000), if(x < 16000000, set(x, 16777000))]",
	     [&](const level& l) { return value(l, "x") == 16777216; }, ""},
	    {"set(y_schedule, [0, 2147483647])", [&](const level& l) { return abs(value(l, "y")) <= 16777216; },
	     "FILE: y_schedule=2147483647" + positions + "16777216\n"},
	    {"set(platform_motion_x, -2147483648)",
	     [&](const level& l) { return value(l, "platform_motion_x") == -1000000; },
	     "FILE: platform_motion_x=-2147483648" + speeds + "-1000000\n"},
	    {"set(x, 2147483647)", [&](const level& l) { return value(l, "x") == 16777216; },
	     "FILE: x=2147483647" + positions + "16777216\n"},
	    {"add(x, 1000000000)", [&](const level& l) { return value(l, "x") == 16777216; },
	     "FILE: x=1000000000" + positions + "16777216\n"},
	    {"set(y, -2147483648)", [&](const level& l) { return value(l, "y") == -16777216; },
	     "FILE: y=-2147483648" + positions + "-16777216\n"},
	    {"set(xy, [2147483647, 2147483647])",
	     [&](const level& l) { return value(l, "x") == 16777216 && value(l, "y") == 16777216; },
	     "FILE: xy=2147483647" + positions + "16777216\n"},
	    {"set(midpoint_x, 2147483647)", [&](const level& l) { return value(l, "midpoint_x") == 16777216; },
	     "FILE: midpoint_x=2147483647" + positions + "16777216\n"},
	    {"set(relative_y, -2147483648)", [&](const level& l) { return value(l, "y") == -16777216; },
	     "FILE: relative_y=-2147483648" + positions + "-16777216\n"},
	    // Counted on from where it is held.
	    {"set(cycle, 2147483647)", [&](const level& l) { return value(l, "cycle") == 1 << 30; },
	     "FILE: cycle=2147483647 set by a formula lies outside -1073741824 to 1073741824, the cycles an "
	     "object "
	     "counts: set as 1073741824\n"},
	    {"set(cycle, -2147483648)", [&](const level& l) { return value(l, "cycle") == -(1 << 30); },
	     "FILE: cycle=-2147483648 set by a formula lies outside -1073741824 to 1073741824, the cycles an "
	     "object "
	     "counts: set as -1073741824\n"},
	    {"set(xscale, 2147483647)", [&](const level& l) { return value(l, "x") == 0; },
	     "FILE: xscale=2147483647 set by a formula lies outside -10000 to 10000, the thousandths of the "
	     "camera's "
	     "movement an object follows: set as 10000\n"},
	    {"set(level.dimensions, [-2147483648, -2147483648, 2147483647, 2147483647])",
	     [](const level& l) {
		     return l.boundaries() == rect(-536870912, -536870912, 1073741824, 1073741824);
	     },
	     "level LEVEL: dimensions=[-2147483648, -2147483648, 2147483647, 2147483647] set by a formula lies "
	     "outside -536870912 to 536870912, the coordinates a level holds: set as "
	     "-536870912,-536870912,536870912,536870912\n"},
	    {"shake_screen(2147483647, 2147483647, 2147483647, 2147483647)",
	     [](const level&) {
		     const screen_position& p = last_draw_position();
		     return p.shake_x_offset == 1000000 && p.shake_y_offset == 1000000 &&
		            p.shake_x_velocity == 1000000 && p.shake_y_velocity == 1000000;
	     },
	     "FILE: shake_screen x_offset=2147483647" + shakes + "FILE: shake_screen y_offset=2147483647" +
	         shakes + "FILE: shake_screen x_velocity=2147483647" + shakes +
	         "FILE: shake_screen y_velocity=2147483647" + shakes},
	    // Inside their bounds, an acceleration and a shift of gravity multiply past int: the object
	    // still falls.
	    {"[set(accel_y, 3000), set(gravity_shift, 1000000)]",
	     [&](const level& l) { return value(l, "velocity_y") == 1000000; }, ""},
	    {"set(activation_border, 2147483647)",
	     [&](const level& l) { return value(l, "activation_border") == 16777216; },
	     "FILE: activation_border=2147483647" + positions + "16777216\n"},
	    // Counted down to 0 and no further.
	    {"set(invincible, -2147483648)", [&](const level& l) { return value(l, "invincible") == 0; }, ""},
	    {"set(draw_area, [-2147483648, -2147483648, 2147483647, 2147483647])",
	     // From -2^31 across 2^31 - 1 pixels to -1; held, from -2^24, and drawn twice as wide.
	     [&](const level& l) { return wild(l)->draw_rect().w() == 2 * (16777216 - 1); }, ""},
	    // Every cycle: the shift stops where objects may stand.
	    {"cosmic_shift(30000000, 0)", [&](const level& l) { return value(l, "x") == 16777216; }, ""},
	    // The spawned type's file: the child is centred on the held position.
	    {"spawn('spawned', 2147483647, -2147483648, 1)",
	     [](const level& l) {
		     for (const entity_ptr& e : l.get_chars()) {
			     if (e->type_id() == "spawned") {
				     const int half = e->current_frame().width() * e->current_frame().scale() / 2;
				     return e->x() == 16777216 - half && e->y() == -16777216 - half;
			     }
		     }
		     return false;
	     },
	     "data/objects/spawned.cfg: x=2147483647" + positions +
	         "16777216\ndata/objects/spawned.cfg: y=-2147483648" + positions + "-16777216\n"},
	    // An object made for a formula's own use.
	    {"set(vars.made, object('made', -2147483648, 5))",
	     [&](const level& l) {
		     const variant made = wild(l)->get_value("vars").get_member("made");
		     return made.get_member("x").as_int() < -16777216 + 100 &&
		            made.get_member("x").as_int() > -16777216 - 100;
	     },
	     "data/objects/made.cfg: x=-2147483648" + positions + "-16777216\n"},
	};
	object("spawned", "");
	object("made", "");
	int n = 0;
	for (const auto& c : cases) {
		// A type of its own for each case, each said once.
		const std::string type = "wild" + std::to_string(n), name = "f" + std::to_string(n) + ".cfg";
		++n;
		object(type, "on_process=\"" + c.formula + "\"\n");
		level_test::reset_level_caches();
		// Two objects of the type: the second sets what the first did, and is not said again.
		// Room to fall in for the cycles played, so that nothing leaves the level.
		level_file(name, "dimensions=\"-16777216,-16777216,16777216,16777216\"",
		           character("hero", 0, 0) + character(type, 0, 0, "label=\"w\"\nalways_active=\"yes\"\n") +
		               character(type, 0, 0, "always_active=\"yes\"\n"));
		// Some are said as the type loads: a call of constants is made once, where it is written.
		testing::internal::CaptureStderr();
		const level_ptr lvl = finished(name);
		lvl->set_as_current_level();
		last_draw_position() = screen_position();
		for (int cycle = 0; cycle < 12; ++cycle) {
			lvl->process();
			// The camera follows the hero over the level as it is, shaken as the formula shook it.
			camera_input in;
			in.boundaries = lvl->boundaries();
			in.feet = point(lvl->player()->feet_x(), lvl->player()->feet_y());
			screen_position pos = last_draw_position();
			update_camera(pos, in);
		}
		std::string lines = c.lines;
		for (std::string::size_type at; (at = lines.find("FILE")) != std::string::npos;) {
			lines.replace(at, 4, "data/objects/" + type + ".cfg");
		}
		for (std::string::size_type at; (at = lines.find("LEVEL")) != std::string::npos;) {
			lines.replace(at, 5, name);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), lines) << c.formula;
		EXPECT_TRUE(c.held(*lvl)) << c.formula;
	}
	last_draw_position() = screen_position();
}

TEST_F(level_fixture, values_past_what_the_level_computes_in_are_held_and_said_where_they_are_read)
{
	object("slider", "friction=\"1000\"\n");
	const std::string place = "data/level/h.cfg line ";
	const std::string coordinates =
	    " lies outside -536870912 to 536870912, the coordinates a level holds: read as ";
	const struct {
		std::string attributes, children;
		std::function<bool(const level&)> held;
		std::string line;
	} cases[] = {
	    {"dimensions=\"-2147483648,0,799,599\"", "",
	     [](const level& l) { return l.boundaries() == rect::from_coordinates(-536870912, 0, 799, 599); },
	     place + "2: dimensions=\"-2147483648,0,799,599\"" + coordinates + "-536870912,0,799,599\n"},
	    {"dimensions=\"0,-5,2147483647,599\"", "",
	     [](const level& l) { return l.boundaries() == rect::from_coordinates(0, -5, 536870912, 599); },
	     place + "2: dimensions=\"0,-5,2147483647,599\"" + coordinates + "0,-5,536870912,599\n"},
	    {"width=\"3000000000\"", "",
	     [](const level& l) { return l.boundaries() == rect(0, 0, 536870912, 600); },
	     place + "2: width=\"3000000000\"" + coordinates + "536870912\n"},
	    {"cycle=\"2147483647\"", "", [](const level& l) { return l.cycle() == 1 << 30; },
	     place + "2: cycle=\"2147483647\" lies outside 0 to 1073741824, the cycles a level counts: read as "
	             "1073741824\n"},
	    {"", character("slider", 0, 0, "velocity_x=\"2147483647\"\nlabel=\"s\"\n"),
	     [](const level& l) { return l.get_entity_by_label("s")->velocity_x() == 1000000; },
	     place +
	         "7: velocity_x=\"2147483647\" lies outside -1000000 to 1000000, the hundredths of a pixel an "
	         "object moves in a cycle: read as 1000000\n"},
	};
	for (const auto& c : cases) {
		level_test::reset_level_caches();
		level_file("h.cfg", c.attributes, c.children);
		testing::internal::CaptureStderr();
		const level_ptr lvl = finished("h.cfg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
		EXPECT_TRUE(c.held(*lvl)) << c.line;
		// Read again (a preload, a restart, the title's look at a save), it is held as before and not
		// said again.
		level_test::reset_level_caches();
		testing::internal::CaptureStderr();
		const level_ptr again = finished("h.cfg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.line;
		EXPECT_TRUE(c.held(*again)) << c.line;
	}

	// Held, they are computed with: the cycle counts on, and the fastest
	// object slows down by its friction without its velocity leaving int.
	level_test::reset_level_caches();
	level_file(
	    "h.cfg", "cycle=\"2147483647\"",
	    character("hero", 0, 0) +
	        character("slider", 0, 0, "velocity_x=\"-2147483648\"\nlabel=\"s\"\nalways_active=\"yes\"\n"));
	testing::internal::CaptureStderr();
	const level_ptr lvl = finished("h.cfg");
	testing::internal::GetCapturedStderr();
	lvl->set_as_current_level();
	lvl->process();
	EXPECT_EQ(lvl->cycle(), (1 << 30) + 1);
	const int v = lvl->get_entity_by_label("s")->velocity_x();
	EXPECT_LT(v, 0);
	EXPECT_GT(v, -1000000);
}

// A solid rectangle fills what the level holds, its dimensions and a margin
// around them for the walls at its edges, and the rectangles of a level fill
// a bounded number of cells together: past that a rectangle would only take
// memory. What it leaves out is said in one line naming the file, once in a
// run of the program.
TEST_F(level_fixture, solid_rectangles_fill_only_what_the_level_holds)
{
	const std::string place = "data/level/r.cfg line 4: solid_rect rect=";
	const std::string around = " the level's dimensions and the 1024 pixels around them: it fills ";
	const struct {
		std::string dimensions, area;
		// The rects kept, solid and not solid points, what is said.
		std::vector<rect> kept;
		std::vector<std::pair<int, int>> solid, open;
		std::string line;
	} cases[] = {
	    // a wall beside and above the level, as the sample's are
	    {"0,0,99,99",
	     "-32,-200,-1,599",
	     {rect(-32, -200, 32, 800)},
	     {{-32, -200}, {-1, 599}},
	     {{-1, 600}},
	     ""},
	    {"0,0,99,99",
	     "0,0,31,2147483647",
	     {rect(0, 0, 32, 1124)},
	     {{0, 1123}},
	     {{0, 1124}, {0, 5000}},
	     place + "\"0,0,31,2147483647\" reaches past" + around + "0,0,31,1123 only\n"},
	    {"0,0,99,99",
	     "-5000,-5000,5000,5000",
	     {rect(-1024, -1024, 2148, 2148)},
	     {{-1024, -1024}, {1123, 1123}},
	     {{-1025, 0}, {1124, 0}},
	     place + "\"-5000,-5000,5000,5000\" reaches past" + around + "-1024,-1024,1123,1123 only\n"},
	    {"0,0,99,99",
	     "5000,0,5031,31",
	     {},
	     {},
	     {{5000, 0}},
	     place + "\"5000,0,5031,31\" lies past" + around + "nothing\n"},
	    // inside a level of room enough, more cells than rectangles may fill
	    {"0,0,67108863,67108863",
	     "0,0,32767,32799",
	     {},
	     {},
	     {{0, 0}},
	     place + "\"0,0,32767,32799\" would take the level's solid rectangles past the 1048576 cells of "
	             "32 by 32 pixels they may fill together: it fills nothing\n"},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		level_file("r.cfg", "dimensions=\"" + c.dimensions + "\"",
		           "[solid_rect]\nrect=\"" + c.area + "\"\n[/solid_rect]\n");
		testing::internal::CaptureStderr();
		const level_ptr lvl = finished("r.cfg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.area;
		std::vector<rect> kept;
		for (const solid_rect& r : lvl->solid_rects()) {
			if (r.area.w() > 0) {
				kept.push_back(r.area);
			}
		}
		EXPECT_EQ(kept, c.kept) << c.area;
		// Only what is filled is cut: the file's rectangle is written back as it was.
		GTEST_ASSERT_EQ(lvl->solid_rects().size(), 1u) << c.area;
		const zml::node_ptr written = lvl->write()->get_child("solid_rect");
		GTEST_ASSERT_TRUE(written) << c.area;
		EXPECT_EQ(written->attr("rect").str(), c.area) << c.area;
		// Built again, as on every visit, the level says nothing more.
		testing::internal::CaptureStderr();
		finished("r.cfg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.area;
		for (const auto& p : c.solid) {
			EXPECT_TRUE(lvl->solid(p.first, p.second)) << c.area << " at " << p.first << "," << p.second;
		}
		for (const auto& p : c.open) {
			EXPECT_FALSE(lvl->solid(p.first, p.second)) << c.area << " at " << p.first << "," << p.second;
		}
	}
}

// The first drawn tile of a layer sets where the layer's grid of quads
// begins, wherever it lies: -1 is a position like any other.
TEST_F(level_fixture, a_layer_whose_first_drawn_tile_lies_left_of_or_above_the_level_draws_every_tile)
{
	tile_map::load("t.cfg");
	const struct {
		std::string where, tiles;
		// The cells of the grid holding a quad, row by row over the columns and rows that hold any.
		std::vector<std::vector<bool>> cells;
	} cases[] = {
	    {"x=\"-1\"\n", "x,x", {{true, true}}},
	    // the tile at -33 lies outside what is drawn: the one at -1 is first
	    {"x=\"-33\"\n", "x,x,x", {{true, true}}},
	    {"y=\"-1\"\n", "x\nx", {{true}, {true}}},
	    {"x=\"-1\"\ny=\"-1\"\n", "x,,x\n,x", {{true, false, true}, {false, true, false}}},
	};
	for (const auto& c : cases) {
		clear_level_zml_cache();
		level_file("edge.cfg", "", layer(c.tiles, 0, c.where));
		const level_ptr lvl(new level("edge.cfg"));
		const blit_info& info = lvl->blit_cache().at(0);
		std::vector<std::vector<bool>> cells;
		for (int row = 0; row < info.rows; ++row) {
			cells.emplace_back();
			for (int column = 0; column < info.columns; ++column) {
				cells.back().push_back(info.tile_cells.get(column, row) != blit_info::no_tile);
			}
		}
		EXPECT_EQ(cells, c.cells) << c.where;
	}
}

// The sample levels, on a copy of the sample so that nothing is written into it.
class sample_levels : public ::testing::Test
{
  protected:
	void TearDown() override
	{
		clear_level_zml_cache();
		custom_object_type::clear_cache();
	}
	level_test::sample_game_copy dir_;
};

TEST_F(sample_levels, each_reads_writes_and_reads_back_the_same)
{
	std::vector<std::string> files;
	get_files_in_dir("data/level/", &files, nullptr, true);
	GTEST_ASSERT_GE(files.size(), 6u);
	for (const std::string& f : files) {
		level_ptr lvl(new level(f));
		lvl->finish_loading();
		const std::string first = zml::output(lvl->write());
		write_file("data/level/again-" + f, first);
		level_ptr again(new level("again-" + f));
		again->finish_loading();
		EXPECT_EQ(without_addresses(first), without_addresses(zml::output(again->write()))) << f;
		EXPECT_EQ(again->tiles().size(), lvl->tiles().size()) << f;
	}
}

TEST_F(sample_levels, the_cottage_has_its_cellar)
{
	level_ptr lvl(new level("to-the-cottage.cfg"));
	lvl->finish_loading();
	EXPECT_EQ(lvl->title(), "To the Cottage");
	EXPECT_EQ(lvl->sub_levels().count("cottage-cellar"), 1u);
	EXPECT_EQ(lvl->layers().count(1), 1u);
	EXPECT_FALSE(lvl->tiles().empty());
	EXPECT_TRUE(lvl->solid(5, 15 * 32 + 5));
	EXPECT_FALSE(lvl->solid(30 * 32 + 5, 15 * 32 + 5));
	GTEST_ASSERT_TRUE(lvl->player());
	EXPECT_TRUE(lvl->player()->is_human());
	EXPECT_TRUE(lvl->add_sub_level("cottage-cellar", 640, 0, true));
	EXPECT_TRUE(lvl->sub_levels().at("cottage-cellar").active);
	EXPECT_TRUE(lvl->solid(640 + 5, 4 * 32 + 5));
}

} // namespace

namespace
{

std::vector<std::string> tile_places(const std::vector<level_tile>& tiles)
{
	std::vector<std::string> res;
	for (const level_tile& t : tiles) {
		res.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.zorder));
	}
	std::sort(res.begin(), res.end());
	return res;
}

TEST_F(sample_levels, a_compiled_level_loads_with_its_sources_placed_tiles)
{
	// As in the program, the flag is set before any tile file or sheet loads,
	// so that the definitions keep compiled copies and the sheets their pixels.
	level_test::forget_images();
	preferences::set_compiling_tiles(true);
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	test::utility_registry().at("compile_levels")(std::vector<std::string>());
	preferences::set_compiling_tiles(false);
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	clear_level_zml_cache();
	std::map<std::string, std::vector<std::string>> source;
	for (const char* name : {"to-the-cottage.cfg", "stairway-to-the-sky.cfg"}) {
		const level_ptr lvl(new level(name));
		source[name] = tile_places(lvl->tiles());
		EXPECT_FALSE(source[name].empty()) << name;
	}
	EXPECT_TRUE(file_exists("data/compiled/level/to-the-cottage.cfg"));
	const zml::node_ptr index = zml::parse_zml_from_file("data/compiled/level_index.cfg");
	EXPECT_EQ(index->name(), "level_index");

	preferences::set_load_compiled(true);
	load_level_internal::reset_level_directory();
	clear_level_zml_cache();
	for (const auto& entry : source) {
		const level_ptr lvl(new level(entry.first));
		EXPECT_GT(lvl->num_compiled_tiles(), 0) << entry.first;
		EXPECT_EQ(tile_places(lvl->tiles()), entry.second) << entry.first;
		for (const level_tile& t : lvl->tiles()) {
			EXPECT_TRUE(t.object);
		}
	}
	preferences::set_load_compiled(false);
	load_level_internal::reset_level_directory();
	level_test::forget_images();
}

} // namespace

namespace
{

TEST_F(level_fixture, a_named_sub_level_switched_on_is_on_again_when_read_back_with_its_copies)
{
	level_file("cellar.cfg", "dimensions=\"0,0,319,191\"", layer("x,x") + character("thing", 10, 40));
	level_file("house.cfg", "sub_levels=\"cellar\"\ndimensions=\"0,0,1599,479\"", character("hero", 5, 5));

	// While no sub-level is on, nothing is written: files written before read as they did.
	const level_ptr fresh = finished("house.cfg");
	EXPECT_FALSE(fresh->write()->get_child("sub_level_on"));

	const level_ptr lvl = finished("house.cfg");
	ASSERT_TRUE(lvl->add_sub_level("cellar", 640, 64, true));
	GTEST_ASSERT_EQ(lvl->sub_levels().at("cellar").objects.size(), 1u);
	const entity_ptr copy = lvl->sub_levels().at("cellar").objects[0];
	const zml::node_ptr written = lvl->write();
	dir_.write("data/level/house-saved.cfg", zml::output(written));
	clear_level_zml_cache();
	const level_ptr back = finished("house-saved.cfg");

	const sub_level_data& cellar = back->sub_levels().at("cellar");
	EXPECT_TRUE(cellar.active);
	EXPECT_EQ(cellar.xoffset, 640);
	EXPECT_EQ(cellar.yoffset, 64);
	EXPECT_TRUE(back->solid(640 + 5, 64 + 5)) << "its ground is there";
	EXPECT_TRUE(back->solid(640 + 37, 64 + 5));
	EXPECT_FALSE(back->solid(5, 64 + 5));
	// Its copy is the saved one, once, and still the sub-level's: switching it off takes it away.
	GTEST_ASSERT_EQ(cellar.objects.size(), 1u);
	const entity_ptr saved_copy = cellar.objects[0];
	EXPECT_EQ(saved_copy->x(), copy->x());
	EXPECT_EQ(saved_copy->y(), copy->y());
	std::size_t things = 0;
	for (const entity_ptr& c : back->get_chars()) {
		things += c->type_id() == "thing" ? 1 : 0;
	}
	EXPECT_EQ(things, 1u);
	back->set_as_current_level();
	back->process();
	ASSERT_TRUE(back->remove_sub_level("cellar"));
	for (const entity_ptr& c : back->get_chars()) {
		EXPECT_NE(c, saved_copy);
	}
	// Written again, it reads back the same.
	EXPECT_EQ(text_of(finished("house-saved.cfg")), without_addresses(zml::output(written)));
}

TEST_F(level_fixture, a_saved_sub_level_that_cannot_be_placed_is_named_where_it_was_read_and_left_off)
{
	level_file("cellar.cfg", "dimensions=\"0,0,319,191\"", layer("x"));
	const struct {
		const char* name;
		const char* x;
		std::string line;
	} cases[] = {
	    {"gone", "10", "data/level/plain.cfg line 10: SUB LEVEL NOT FOUND: gone\n"},
	    {"cellar", "ten",
	     "data/level/plain.cfg line 11: unreadable x=\"ten\" (a whole number of pixels from "
	     "-16777216 to 16777216)\n"},
	    {"cellar", "-2147483648",
	     "data/level/plain.cfg line 11: unreadable x=\"-2147483648\" (a whole number of pixels from "
	     "-16777216 "
	     "to 16777216)\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.x);
		clear_level_zml_cache();
		level_file("plain.cfg", "sub_levels=\"cellar\"",
		           character("hero", 5, 5) + "[sub_level_on]\nname=\"" + c.name + "\"\nx=\"" + c.x +
		               "\"\ny=\"20\"\n[/sub_level_on]\n");
		testing::internal::CaptureStderr();
		const level_ptr lvl = finished("plain.cfg");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
		EXPECT_FALSE(lvl->sub_levels().at("cellar").active);
		EXPECT_FALSE(lvl->solid(15, 25));
		EXPECT_TRUE(lvl->player());
	}
}

} // namespace

namespace
{

TEST_F(level_fixture, a_tile_refresh_keeps_the_solid_rectangles_and_the_sub_levels_switched_on)
{
	level_file("room.cfg", "dimensions=\"0,0,319,191\"", layer("x"));
	level_file("r.cfg", "sub_levels=\"room\"",
	           layer("x") + "[solid_rect]\nrect=\"0,64,31,95\"\nfriction=\"50\"\n[/solid_rect]\n");
	const level_ptr lvl = finished("r.cfg");
	ASSERT_TRUE(lvl->add_sub_level("room", 320, 0, false));
	const std::function<void(level&)> refreshes[] = {[](level& l) { l.complete_tiles_refresh(); },
	                                                 [](level& l) { l.rebuild_tiles(); }};
	for (const auto& refresh : refreshes) {
		refresh(*lvl);
		EXPECT_TRUE(lvl->solid(5, 5)) << "the tile";
		int friction = 0;
		EXPECT_TRUE(lvl->solid(5, 70, &friction)) << "the rectangle";
		EXPECT_EQ(friction, 50);
		EXPECT_TRUE(lvl->solid(325, 5)) << "the sub-level";
		EXPECT_FALSE(lvl->solid(100, 70));
	}
}

} // namespace
