// Tests of the background model: the keys of the node, the writer, the cache and the id list.
#include "level/background.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/core/support/scratch_cwd.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using objects_test::make_node;

namespace
{

// Layers become children in the order given, which is the order the background keeps them in.
// Tests hand the node straight to the constructor, so neither a file nor the cache is involved.
zml::node_ptr bg_node(objects_test::attributes attrs, std::vector<zml::node_ptr> layers = {})
{
	zml::node_ptr n = make_node("background", attrs);
	for (const zml::node_ptr& l : layers) {
		n->add_child(l);
	}
	return n;
}

// Parses one layer through a whole background, as the constructor is the way in, and returns a
// copy that outlives the local background.
background::layer one_layer(objects_test::attributes attrs)
{
	background bg(bg_node({}, {make_node("layer", attrs)}), -1);
	// EXPECT does not stop the function, so the return below still has to cope with an empty list:
	// the caller then gets a default layer instead of an index past the end.
	EXPECT_EQ(bg.layers().size(), 1u);
	return bg.layers().empty() ? background::layer() : bg.layers()[0];
}

// Decimal text makes a failed comparison readable. Alpha is left out, so a check made through this
// helper says nothing about it.
std::string rgb(const SDL_Color& c)
{
	// The longest text, "255,255,255", is 11 characters and a terminator, so 16 is enough.
	char buf[16];
	std::snprintf(buf, sizeof(buf), "%d,%d,%d", c.r, c.g, c.b);
	return buf;
}

} // namespace

// The id stays empty because the node carries none; a background obtained through background::get
// has the id it was asked for.
TEST(background, empty_node_gives_black_and_no_layers)
{
	background bg(bg_node({}), -1);
	EXPECT_EQ(rgb(bg.top()), "0,0,0");
	EXPECT_EQ(rgb(bg.bottom()), "0,0,0");
	EXPECT_EQ(bg.width(), 0);
	EXPECT_EQ(bg.height(), 0);
	EXPECT_TRUE(bg.layers().empty());
	EXPECT_TRUE(bg.id().empty());
	EXPECT_EQ(bg.offset(), point(0, 0));
}

// The image is the one key given, so every other value checked here is what a missing key leaves
// behind.
TEST(background, layer_defaults)
{
	const background::layer l = one_layer({{"image", "sky.png"}});
	EXPECT_EQ(l.image, "sky.png");
	EXPECT_EQ(l.xscale, 100);
	EXPECT_EQ(l.yscale, 100);
	EXPECT_EQ(l.xspeed, 0);
	EXPECT_EQ(l.xpad, 0);
	EXPECT_EQ(l.xoffset, 0);
	EXPECT_EQ(l.yoffset, 0);
	EXPECT_EQ(l.scale, 1);
	// Exact comparison of floats works here because 1 has an exact binary form.
	for (float c : {l.red, l.green, l.blue, l.alpha}) {
		EXPECT_EQ(c, 1.0f);
	}
	EXPECT_TRUE(l.blend);
	EXPECT_FALSE(l.color_above);
	EXPECT_FALSE(l.color_below);
	EXPECT_EQ(l.y1, 0);
	EXPECT_EQ(l.y2, 0);
	EXPECT_FALSE(l.foreground);
	EXPECT_FALSE(l.tile_upwards);
	EXPECT_FALSE(l.tile_downwards);
	// Parsing keeps the image name without loading it: the texture is not valid yet, and sky.png
	// need not exist.
	EXPECT_FALSE(l.texture.valid());
}

// Each row: a key, its text, and what the layer then holds in that field.
TEST(background, layer_number_keys_table)
{
	struct row {
		const char* key;
		const char* text;
		// Reading each field through a function that returns double lets int and float fields
		// share one table.
		std::function<double(const background::layer&)> field;
		double expected;
	};
	const auto xscale = [](const background::layer& l) { return double(l.xscale); };
	const auto yscale = [](const background::layer& l) { return double(l.yscale); };
	const auto scale = [](const background::layer& l) { return double(l.scale); };
	const auto xpad = [](const background::layer& l) { return double(l.xpad); };
	const auto xspeed = [](const background::layer& l) { return double(l.xspeed); };
	const auto y1 = [](const background::layer& l) { return double(l.y1); };
	const auto y2 = [](const background::layer& l) { return double(l.y2); };
	const auto red = [](const background::layer& l) { return double(l.red); };
	const auto alpha = [](const background::layer& l) { return double(l.alpha); };
	// The keys are read in two manners. Some take the leading number: xpad "12px" gives 12 and
	// xscale "abc" gives 0, while an empty xscale falls back to 100. The others, y1, y2, red and
	// alpha, want the whole text to be a number, without even a leading space: y1 "12px" gives 0
	// and red " 0.5" gives its default 1.0. A scale below 1 is raised to 1. The fractions used are
	// exact in binary, so equality is a fair test.
	const row rows[] = {
	    {"scale", "0", scale, 1},    {"scale", "-5", scale, 1},
	    {"scale", "3", scale, 3},    {"xscale", "abc", xscale, 0},
	    {"xscale", "", xscale, 100}, {"yscale", "50", yscale, 50},
	    {"xpad", "12px", xpad, 12},  {"xspeed", "-1000", xspeed, -1000},
	    {"y1", "12px", y1, 0},       {"y1", "12", y1, 12},
	    {"y2", "-3", y2, -3},        {"y2", " 4", y2, 0},
	    {"red", "0.5", red, 0.5},    {"red", " 0.5", red, 1.0},
	    {"red", "0.5x", red, 1.0},   {"alpha", "0.25", alpha, 0.25},
	    {"alpha", "", alpha, 1.0},
	};
	for (const row& r : rows) {
		const background::layer l = one_layer({{"image", "a.png"}, {r.key, r.text}});
		EXPECT_EQ(r.field(l), r.expected) << r.key << "=\"" << r.text << "\"";
	}
}

TEST(background, flags_and_colours_table)
{
	struct row {
		const char* text;
		bool flag;
	};
	// Only the exact words "yes" and "true" set a flag; case matters and "1" does not count. For
	// blend, which is on when its key is missing, this means that a present key with some other
	// text turns it off.
	const row rows[] = {{"yes", true}, {"true", true}, {"True", false}, {"1", false}, {"no", false}};
	for (const row& r : rows) {
		// This layer has no image and is still kept, otherwise one_layer would report an empty
		// list.
		const background::layer l = one_layer({{"foreground", r.text},
		                                       {"tile_upwards", r.text},
		                                       {"tile_downwards", r.text},
		                                       {"blend", r.text}});
		EXPECT_EQ(l.foreground, r.flag) << r.text;
		EXPECT_EQ(l.tile_upwards, r.flag) << r.text;
		EXPECT_EQ(l.tile_downwards, r.flag) << r.text;
		EXPECT_EQ(l.blend, r.flag) << r.text;
	}

	struct colour_row {
		const char* text;
		const char* expected;
	};
	// A colour needs exactly six characters, in either case; "F80" is too short and "#FF8000" too
	// long, so both give black. With the right length, reading stops at the first character that
	// is not a hex digit: "12zz56" is read as 0x12, which is 18, and that lands in the lowest
	// byte, blue.
	const colour_row colours[] = {
	    {"FF8000", "255,128,0"}, {"F80", "0,0,0"},     {"#FF8000", "0,0,0"},
	    {"00ff7f", "0,255,127"}, {"12zz56", "0,0,18"},
	};
	for (const colour_row& c : colours) {
		// The same text goes through the keys of the background and of the layer, so both must
		// read colours alike.
		background bg(
		    bg_node({{"top", c.text}, {"bottom", c.text}}, {make_node("layer", {{"color_above", c.text}})}),
		    -1);
		EXPECT_EQ(rgb(bg.top()), c.expected) << c.text;
		EXPECT_EQ(rgb(bg.bottom()), c.expected) << c.text;
		// A layer colour is optional. A key that is present sets it even when its text is
		// malformed, giving black; a missing key, like color_below here, leaves it unset. The
		// fatal check comes first because the next line dereferences it.
		ASSERT_TRUE(bg.layers()[0].color_above);
		EXPECT_EQ(rgb(*bg.layers()[0].color_above), c.expected) << c.text;
		EXPECT_FALSE(bg.layers()[0].color_below);
	}
}

TEST(background, width_height_and_layer_order)
{
	// Width and height take the leading number and skip spaces before it. The "other" child is
	// passed over, so b.png is layer 1 and not layer 2.
	background bg(
	    bg_node({{"width", "800x"}, {"height", "  300"}},
	            {make_node("layer", {{"image", "a.png"}}), make_node("other", {{"image", "skip.png"}}),
	             make_node("layer", {{"image", "b.png"}})}),
	    -1);
	EXPECT_EQ(bg.width(), 800);
	EXPECT_EQ(bg.height(), 300);
	// Fatal, since the lines below index the list.
	GTEST_ASSERT_EQ(bg.layers().size(), 2u);
	EXPECT_EQ(bg.layers()[0].image, "a.png");
	EXPECT_EQ(bg.layers()[1].image, "b.png");
}

TEST(background, write_gives_the_documented_keys)
{
	background bg(bg_node({{"top", "FF8000"}, {"bottom", "0A0B0C"}, {"width", "640"}, {"height", "250"}},
	                      {make_node("layer", {{"image", "hills.png"},
	                                           {"red", "0.5"},
	                                           {"color_below", "102030"},
	                                           {"tile_downwards", "yes"},
	                                           {"y2", "40"}})}),
	              -1);
	const zml::node_ptr n = bg.write();
	EXPECT_EQ(n->name(), "background");
	// Colours are written in lower case whatever the case they were read in.
	EXPECT_EQ(n->attr("top").str(), "ff8000");
	EXPECT_EQ(n->attr("bottom").str(), "0a0b0c");
	EXPECT_EQ(n->attr("width").str(), "640");
	EXPECT_EQ(n->attr("height").str(), "250");
	GTEST_ASSERT_EQ(n->children().size(), 1u);
	// The reference stays valid because n keeps the child alive.
	const zml::node& l = *n->children()[0];
	EXPECT_EQ(l.attr("red").str(), "0.5");
	// Numbers are written even at their default: green and xscale were not given, yet come out as
	// 1 and 100.
	EXPECT_EQ(l.attr("green").str(), "1");
	EXPECT_EQ(l.attr("xscale").str(), "100");
	EXPECT_EQ(l.attr("y2").str(), "40");
	EXPECT_EQ(l.attr("color_below").str(), "102030");
	// An unset colour has to be left out, not written as black, because a key that is present
	// would set it on the next read.
	EXPECT_FALSE(l.has_attr("color_above"));
	// The flag was read from "yes" and is written as "true"; the reader accepts both.
	EXPECT_EQ(l.attr("tile_downwards").str(), "true");
	EXPECT_FALSE(l.has_attr("foreground"));
	EXPECT_FALSE(l.has_attr("tile_upwards"));
	// Defaults stay out of the file.
	EXPECT_FALSE(l.has_attr("blend"));
	EXPECT_FALSE(l.has_attr("image_formula"));
}

TEST(background, round_trip_keeps_everything_including_blend_and_formula)
{
	// The first layer gives every key a value other than its default, so a key lost in writing
	// comes back changed and is noticed. The second layer has only an image and shows that
	// defaults survive as well.
	background bg(bg_node({{"top", "123456"}, {"bottom", "abcdef"}, {"width", "7"}, {"height", "-20"}},
	                      {make_node("layer", {{"image", "a.png"},
	                                           {"image_formula", "rgba(r, g, b, a)"},
	                                           {"xscale", "25"},
	                                           {"yscale", "-10"},
	                                           {"xspeed", "300"},
	                                           {"xpad", "8"},
	                                           {"xoffset", "-4"},
	                                           {"yoffset", "9"},
	                                           {"scale", "2"},
	                                           {"blend", "no"},
	                                           {"red", "0.25"},
	                                           {"green", "0.125"},
	                                           {"blue", "0"},
	                                           {"alpha", "0.75"},
	                                           {"color_above", "ff0000"},
	                                           {"color_below", "00ff00"},
	                                           {"y1", "3"},
	                                           {"y2", "11"},
	                                           {"foreground", "yes"},
	                                           {"tile_upwards", "true"},
	                                           {"tile_downwards", "yes"}}),
	                       make_node("layer", {{"image", "b.png"}})}),
	              -1);
	// The written node goes straight back into the constructor, with no text in between.
	background back(bg.write(), -1);
	EXPECT_EQ(rgb(back.top()), rgb(bg.top()));
	EXPECT_EQ(rgb(back.bottom()), rgb(bg.bottom()));
	EXPECT_EQ(back.width(), 7);
	EXPECT_EQ(back.height(), -20);
	GTEST_ASSERT_EQ(back.layers().size(), 2u);
	for (std::size_t i = 0; i != 2; ++i) {
		const background::layer& a = bg.layers()[i];
		const background::layer& b = back.layers()[i];
		EXPECT_EQ(a.image, b.image);
		EXPECT_EQ(a.image_formula, b.image_formula);
		EXPECT_EQ(a.xscale, b.xscale);
		EXPECT_EQ(a.yscale, b.yscale);
		EXPECT_EQ(a.xspeed, b.xspeed);
		EXPECT_EQ(a.xpad, b.xpad);
		EXPECT_EQ(a.xoffset, b.xoffset);
		EXPECT_EQ(a.yoffset, b.yoffset);
		EXPECT_EQ(a.scale, b.scale);
		EXPECT_EQ(a.blend, b.blend);
		// 0.25, 0.125 and 0.75 are exact in binary and short in decimal, so they must return bit
		// for bit.
		EXPECT_EQ(a.red, b.red);
		EXPECT_EQ(a.green, b.green);
		EXPECT_EQ(a.blue, b.blue);
		EXPECT_EQ(a.alpha, b.alpha);
		// Whether a colour is set is compared apart from its value, because the second layer has
		// none to dereference.
		EXPECT_EQ(bool(a.color_above), bool(b.color_above));
		EXPECT_EQ(bool(a.color_below), bool(b.color_below));
		if (a.color_above && b.color_above) {
			EXPECT_EQ(rgb(*a.color_above), rgb(*b.color_above));
		}
		EXPECT_EQ(a.y1, b.y1);
		EXPECT_EQ(a.y2, b.y2);
		EXPECT_EQ(a.foreground, b.foreground);
		EXPECT_EQ(a.tile_upwards, b.tile_upwards);
		EXPECT_EQ(a.tile_downwards, b.tile_downwards);
	}
	// Comparing the two backgrounds cannot show a key that the reader ignored both times, so these
	// values are held against the input itself.
	EXPECT_FALSE(back.layers()[0].blend);
	EXPECT_EQ(back.layers()[0].image_formula, "rgba(r, g, b, a)");
	EXPECT_TRUE(back.layers()[1].blend);
}

// The cache lives as long as the process: the ids here are named so that no
// other test asks for them.
class background_files : public ::testing::Test
{
  protected:
	// A new fixture object is built for each test, and this directory with it. The cache does not
	// start afresh in the same way.
	test_support::scratch_cwd dir_{"quillby-bg-"};
};

TEST_F(background_files, cache_shares_by_id_and_palette)
{
	dir_.write("data/backgrounds/t_hills.cfg",
	           "[background]\ntop=\"102030\"\nheight=\"100\"\n[/background]\n");
	// The cache key is the id together with the palette, so the same id with palettes -1 and 3
	// gives two objects, both made from one file.
	const background_ptr a = background::get("t_hills", -1);
	const background_ptr b = background::get("t_hills", 3);
	ASSERT_TRUE(a);
	ASSERT_TRUE(b);
	EXPECT_NE(a.get(), b.get());
	EXPECT_EQ(a->id(), "t_hills");
	EXPECT_EQ(b->id(), "t_hills");
	EXPECT_EQ(b->palette(), 3);
	EXPECT_EQ(a->height(), 100);
	// Changing the file does not reload a cached background.
	dir_.write("data/backgrounds/t_hills.cfg", "[background]\nheight=\"999\"\n[/background]\n");
	// Equal addresses prove a cache hit: a and b are still held here, so a newly loaded background
	// could not have taken over their memory.
	EXPECT_EQ(background::get("t_hills", -1).get(), a.get());
	EXPECT_EQ(background::get("t_hills", 3).get(), b.get());
	EXPECT_EQ(background::get("t_hills", -1)->height(), 100);
}

TEST_F(background_files, cache_from_several_threads_loads_once)
{
	dir_.write("data/backgrounds/threaded.cfg", "[background]\nheight=\"5\"\n[/background]\n");
	// Sized before the threads start: each thread writes only its own element and the vector never
	// moves, so the test needs no lock of its own.
	std::vector<background_ptr> got(8);
	std::vector<std::thread> threads;
	for (std::size_t i = 0; i != got.size(); ++i) {
		// The index is captured by value, as the loop goes on changing it while the threads run.
		threads.emplace_back([&got, i] { got[i] = background::get("threaded", 7); });
	}
	for (std::thread& t : threads) {
		// Joining comes before the results are read, and a thread still joinable when destroyed
		// would end the program.
		t.join();
	}
	for (const background_ptr& p : got) {
		ASSERT_TRUE(p);
		// One address for all eight means the file was loaded into a single shared object, even
		// when the requests overlapped.
		EXPECT_EQ(p.get(), got[0].get());
	}
}

TEST_F(background_files, ids_reaching_outside_the_directory_are_refused)
{
	// This file and the next exist and are readable, so for "../secret" and "sub/inner" the error
	// can come only from the id being refused.
	dir_.write("data/secret.cfg", "[background]\nheight=\"1\"\n[/background]\n");
	dir_.write("data/backgrounds/sub/inner.cfg", "[background]\nheight=\"1\"\n[/background]\n");
	// Both kinds of slash are covered, and two dots count anywhere in the id, even inside a name
	// such as "a..b".
	for (const char* id : {"../secret", "sub/inner", "sub\\inner", "..", "a..b"}) {
		try {
			background::get(id, -1);
			// Not fatal, so one accepted id does not hide the results for the others.
			ADD_FAILURE() << id << " was read";
		} catch (const zml::parse_error& e) {
			// A refused id is reported in the words used for an unreadable file, with the id
			// exactly as it was passed.
			EXPECT_EQ(e.message, std::string("DATA ERROR: Could not read file: data/backgrounds/") + id + ".cfg\n");
		}
	}
}

TEST_F(background_files, missing_file_is_unreadable)
{
	// A missing file throws; callers do not get a null pointer to test for.
	EXPECT_THROW(background::get("no_such_background", -1), zml::parse_error);
}

TEST_F(background_files, available_ids)
{
	dir_.write("data/backgrounds/hills.cfg", "[background]\n[/background]\n");
	dir_.write("data/backgrounds/clouds.cfg", "[background]\n[/background]\n");
	// What must be left out: a bare ".cfg", which would give an empty id, a name that only
	// contains ".cfg", another extension, a hidden file, and a directory whose name ends in
	// ".cfg".
	dir_.write("data/backgrounds/.cfg", "[background]\n[/background]\n");
	dir_.write("data/backgrounds/x.cfg.bak", "");
	dir_.write("data/backgrounds/notes.txt", "");
	dir_.write("data/backgrounds/.hidden.cfg", "");
	dir_.write("data/backgrounds/dir.cfg/inner.cfg", "");
	// Comparing whole vectors checks the order too: the ids come sorted, though hills was written
	// first.
	EXPECT_EQ(background::get_available_backgrounds(), (std::vector<std::string>{"clouds", "hills"}));
}

TEST(background_no_dir, available_ids_of_missing_directory_are_empty)
{
	// Nothing is written here, so data/backgrounds does not exist; the answer is an empty list and
	// not an exception.
	test_support::scratch_cwd dir("quillby-bg-");
	EXPECT_TRUE(background::get_available_backgrounds().empty());
}

TEST(subtract_rects, pieces_cover_exactly_the_uncovered_area)
{
	struct row {
		rect r;
		std::vector<rect> cover;
		int uncovered;
		std::size_t pieces;
	};
	// Worked example: the rectangle has area 5000 and a 20 by 20 hole inside it takes 400, leaving
	// 4600 in four pieces around the hole. Covering the top 10 rows as well takes 1000 more,
	// leaving 3600, and the piece above the hole is gone, so three remain. Without any overlap the
	// rectangle comes back whole, and cover reaching past its edges counts only where they
	// overlap.
	const row rows[] = {
	    {rect(0, 0, 100, 50), {}, 5000, 1},
	    {rect(0, 0, 100, 50), {rect(200, 0, 10, 10)}, 5000, 1},
	    {rect(0, 0, 100, 50), {rect(-10, -10, 200, 200)}, 0, 0},
	    {rect(0, 0, 100, 50), {rect(0, 0, 50, 50)}, 2500, 1},
	    {rect(0, 0, 100, 50), {rect(40, 10, 20, 20)}, 4600, 4},
	    {rect(0, 0, 100, 50), {rect(40, 10, 20, 20), rect(0, 0, 100, 10)}, 3600, 3},
	    {rect(0, 0, 100, 50), {rect(0, 0, 50, 50), rect(50, 0, 50, 50)}, 0, 0},
	};
	for (const row& r : rows) {
		std::vector<rect> out;
		subtract_rects(r.r, r.cover.begin(), r.cover.end(), out);
		// The sum alone would not do, since overlapping pieces could make up for a gap. It means
		// something only together with the two checks below, that pieces avoid the cover and each
		// other.
		int area = 0;
		for (std::size_t i = 0; i != out.size(); ++i) {
			area += out[i].w() * out[i].h();
			for (const rect& c : r.cover) {
				EXPECT_FALSE(rects_intersect(out[i], c)) << out[i] << " overlaps " << c;
			}
			// Starting after i compares each pair once and never a piece with itself.
			for (std::size_t j = i + 1; j != out.size(); ++j) {
				EXPECT_FALSE(rects_intersect(out[i], out[j]));
			}
		}
		EXPECT_EQ(area, r.uncovered) << r.r;
		EXPECT_EQ(out.size(), r.pieces) << r.r;
	}
}

// The sample game's background files (the tests run in the sample folder).
TEST(sample_backgrounds, every_file_loads_and_names_existing_images)
{
	const std::vector<std::string> ids = background::get_available_backgrounds();
	// Naming two ids guards the loop below, which would pass without checking anything if the list
	// were empty.
	EXPECT_NE(std::find(ids.begin(), ids.end(), "hills"), ids.end());
	EXPECT_NE(std::find(ids.begin(), ids.end(), "cave"), ids.end());
	for (const std::string& id : ids) {
		const background_ptr bg = background::get(id, -1);
		GTEST_ASSERT_TRUE(bg);
		EXPECT_FALSE(bg->layers().empty()) << id;
		for (const background::layer& l : bg->layers()) {
			EXPECT_TRUE(std::filesystem::exists("images/" + l.image)) << id << ": " << l.image;
		}
	}
	// Loaded in the loop already, so this comes from the cache.
	const background_ptr hills = background::get("hills", -1);
	// Each feature may come from a different layer; it is enough that the file as a whole shows
	// all four.
	bool drifts = false, padded = false, foreground = false, filled = false;
	for (const background::layer& l : hills->layers()) {
		drifts |= l.xspeed != 0;
		padded |= l.xpad != 0;
		foreground |= l.foreground;
		filled |= bool(l.color_below);
	}
	EXPECT_TRUE(drifts && padded && foreground && filled);
}
