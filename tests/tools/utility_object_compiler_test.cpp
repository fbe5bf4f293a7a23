// The object compiler without a display: best-fit packing, the sharing and dropping of animations, and
// whole compiles of small games written in code (sheets, compiled documents, aborted and failed runs).
#include "tools/utility_object_compiler.hpp"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "game/preferences.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"
#include "tests/tools/support/compiled_frames.hpp"
#include "tools/utility_object_editor.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

using object_compiler::animation_area;
using object_compiler::animation_area_ptr;
using object_compiler::sheet_area;

namespace
{

animation_area sized(int w, int h)
{
	animation_area a;
	a.width = w;
	a.height = h;
	return a;
}

std::vector<rect> free_rects(const std::vector<sheet_area>& free_list)
{
	std::vector<rect> out;
	for (const sheet_area& s : free_list) {
		out.push_back(s.area);
	}
	return out;
}

TEST(object_compiler_packing, best_fit_splits_below_then_right)
{
	std::vector<sheet_area> free_list(1);
	int sheets = 1;
	animation_area first = sized(600, 300);
	object_compiler::place_area(first, free_list, sheets);
	EXPECT_EQ(first.dst_image, 0);
	EXPECT_EQ(first.dst_area, rect(0, 0, 600, 300));
	EXPECT_EQ(free_rects(free_list), (std::vector<rect>{rect(0, 300, 1024, 724), rect(600, 0, 424, 300)}));

	// 424 * 300 - 400 * 300 wastes less than the strip below.
	animation_area second = sized(400, 300);
	object_compiler::place_area(second, free_list, sheets);
	EXPECT_EQ(second.dst_area, rect(600, 0, 400, 300));
	EXPECT_EQ(free_rects(free_list), (std::vector<rect>{rect(0, 300, 1024, 724), rect(1000, 0, 24, 300)}));
	EXPECT_EQ(sheets, 1);

	// Nothing left is 800 tall: a new sheet, taken whole.
	animation_area tall = sized(10, 800);
	object_compiler::place_area(tall, free_list, sheets);
	EXPECT_EQ(tall.dst_image, 1);
	EXPECT_EQ(tall.dst_area, rect(0, 0, 10, 800));
	EXPECT_EQ(sheets, 2);
	GTEST_ASSERT_EQ(free_list.size(), 4u);
	EXPECT_EQ(free_list[2].sheet, 1);
	EXPECT_EQ(free_list[2].area, rect(0, 800, 1024, 224));
	EXPECT_EQ(free_list[3].area, rect(10, 0, 1014, 800));
}

TEST(object_compiler_packing, equal_waste_keeps_the_earlier_rectangle)
{
	std::vector<sheet_area> free_list(2);
	free_list[0].area = rect(0, 0, 50, 20);
	free_list[1].sheet = 3;
	free_list[1].area = rect(100, 0, 20, 50);
	int sheets = 4;
	animation_area a = sized(10, 10);
	object_compiler::place_area(a, free_list, sheets);
	EXPECT_EQ(a.dst_image, 0);
	EXPECT_EQ(a.dst_area, rect(0, 0, 10, 10));
	// The taken entry leaves the list; the others keep their order ahead of the new strips.
	EXPECT_EQ(free_rects(free_list),
	          (std::vector<rect>{rect(100, 0, 20, 50), rect(0, 10, 50, 10), rect(10, 0, 40, 10)}));
}

TEST(object_compiler_packing, a_whole_sheet_fits_and_one_pixel_more_ends_the_run)
{
	const struct {
		int w, h;
	} fits[] = {{1024, 1}, {1, 1024}, {1024, 1024}};
	for (const auto& c : fits) {
		std::vector<sheet_area> free_list(1);
		int sheets = 1;
		animation_area a = sized(c.w, c.h);
		object_compiler::place_area(a, free_list, sheets);
		EXPECT_EQ(a.dst_area, rect(0, 0, c.w, c.h));
		EXPECT_EQ(sheets, 1);
	}
	const struct {
		int w, h;
		const char* line;
	} too_big[] = {
	    {1025, 10, "ASSERT LE FAILED: anim->width > 1024: 1025 > 1024"},
	    {10, 1025, "ASSERT LE FAILED: anim->height > 1024: 1025 > 1024"},
	};
	for (const auto& c : too_big) {
		std::vector<sheet_area> free_list(1);
		int sheets = 1;
		animation_area a = sized(c.w, c.h);
		EXPECT_DEATH(object_compiler::place_area(a, free_list, sheets),
		             std::string("tools/utility_object_compiler\\.cpp:[0-9]+ ") + c.line);
	}
}

TEST(object_compiler_packing, particle_areas_first_then_the_tallest)
{
	std::vector<animation_area_ptr> areas;
	for (const auto& c : {std::make_pair(10, false), std::make_pair(40, false), std::make_pair(5, true),
	                      std::make_pair(30, true)}) {
		areas.push_back(animation_area_ptr(new animation_area(sized(1, c.first))));
		areas.back()->from_particle_system = c.second;
	}
	std::sort(areas.begin(), areas.end(), object_compiler::compare_animation_areas);
	std::vector<int> heights;
	for (const animation_area_ptr& a : areas) {
		heights.push_back(a->height);
	}
	EXPECT_EQ(heights, (std::vector<int>{30, 5, 40, 10}));
}

// A scratch game: images drawn in code, documents written as text.
class object_compiler_game : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		static std::unique_ptr<graphics::texture::manager> textures(new graphics::texture::manager);
		preferences::set_load_compiled(false);
		custom_object_type::clear_cache();
		surface_cache::invalidate_cache();
		// Four 16x16 cells in a row, each a different colour ramp inside a transparent margin that
		// grows with the cell (cell n keeps n + 1 pixels clear on its left and top).
		std::vector<std::uint32_t> pixels(64 * 32, 0);
		for (int y = 0; y < 32; ++y) {
			for (int x = 0; x < 64; ++x) {
				const int cell = x / 16, cx = x % 16, cy = y % 16;
				if (y < 16 && cx > cell && cy > cell && cx < 15 && cy < 14) {
					pixels[y * 64 + x] = graphics::pack_rgba(
					    std::uint8_t(40 * cell + cx), std::uint8_t(8 * cy), std::uint8_t(200 - x), 255);
				} else if (y >= 16) {
					pixels[y * 64 + x] = graphics::pack_rgba(10, std::uint8_t(x), std::uint8_t(y), 128);
				}
			}
		}
		dir_.make_dir("images");
		save_png("images/cells.png", graphics_test::make_surface(64, 32, pixels).get(), -1);
		dir_.make_dir("images/palette");
		save_png("images/palette/dim.png", graphics_test::make_filled(2, 1, 0x000000FF).get(), -1);
		save_png("images/other.png", graphics_test::make_filled(32, 16, 0x336699FF).get(), -1);
	}
	void TearDown() override
	{
		custom_object_type::clear_cache();
		surface_cache::invalidate_cache();
		preferences::set_load_compiled(false);
	}

	void object(const std::string& path, const std::string& id, const std::string& body) const
	{
		dir_.write("data/objects/" + path,
		           "[custom_object]\nid=\"" + id + "\"\n" + body + "[/custom_object]\n");
	}
	static std::string animation(const std::string& attrs)
	{
		return "[animation]\nid=\"normal\"\n" + attrs + "[/animation]\n";
	}
	// A small game: GUI files, an object with a prototype and a particle system, one under an
	// experimental path. Only the roots of the GUI scripts and of the compiled objects can keep an
	// image loose: the "no_compile_image" of "data/gui.cfg" and of the experimental object count for
	// nothing.
	void write_game() const
	{
		dir_.write("data/gui.cfg",
		           "[gui]\nno_compile_image=\"cells.png\"\n[section]\nid=\"box\"\nimage=\"other.png\"\nrect="
		           "\"0,0,7,7\"\n[/section]\n"
		           "[framed_gui_element]\nid=\"win\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\n"
		           "corner_height=\"2\"\n[/framed_gui_element]\n[/gui]\n");
		dir_.write("data/gui/status.cfg",
		           "[gui]\n# the heart\n[animation]\nid=\"heart\"\nimage=\"cells.png\"\n"
		           "rect=\"0,0,15,15\"\nframes=\"4\"\nduration=\"5\"\n[/animation]\n[/gui]\n");
		dir_.write("data/gui/plain.cfg",
		           "[gui]\nno_compile_image=\" other.png ,\"\n[animation]\nid=\"dot\"\n"
		           "image=\"other.png\"\nx=\"0\"\ny=\"0\"\nw=\"4\"\nh=\"4\"\n[/animation]\n[/gui]\n");
		dir_.write(
		    "data/object_prototypes/walker.cfg",
		    "[walker]\n# walks\nwalk_speed=\"3\"\n[animation]\nid=\"walk\"\nimage=\"cells.png\"\n"
		    "x=\"0\"\ny=\"0\"\nw=\"16\"\nh=\"16\"\nframes=\"2\"\nframes_per_row=\"1\"\nduration=\"4\"\n"
		    "[/animation]\n[/walker]\n");
		object(
		    "a/ant.cfg", "ant",
		    "prototype=\"walker\"\n# the ant's frame\n" +
		        animation("image=\"cells.png\"\nrect=\"16,0,31,15\"\nframes=\"3\"\npad=\"0\"\n") +
		        "[particle_system]\nid=\"sparks\"\ntype=\"simple\"\n[animation]\nimage=\"cells.png\"\n"
		        "rect=\"48,0,63,15\"\n[/animation]\n[/particle_system]\n"
		        "[hidden]\n[animation]\nid=\"deep\"\nimage=\"cells.png\"\nrect=\"0,16,7,23\"\n[/animation]\n"
		        "[/hidden]\n");
		object("experimental/ghost.cfg", "ghost",
		       "no_compile_image=\"cells.png\"\n" + animation("image=\"cells.png\"\nrect=\"0,16,31,31\"\n"));
	}

	test_support::scratch_cwd dir_{"quillby-compiler-"};
};

animation_area_ptr area_of(const object_compiler::collection& c, const zml::node_ptr& element)
{
	const auto it = c.elements.find(element);
	return it == c.elements.end() ? animation_area_ptr() : it->second;
}

TEST_F(object_compiler_game, equal_layouts_share_one_area_and_others_are_packed_apart)
{
	const zml::node_ptr doc = zml::parse_zml(
	    "[gui]\n"
	    "[animation]\nid=\"a\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\nframes=\"2\"\n[/animation]\n"
	    "[section]\nid=\"b\"\nimage=\"cells.png\"\nx=\"0\"\ny=\"0\"\nw=\"16\"\nh=\"16\"\nframes="
	    "\"2\"\nduration=\"9\"\n[/section]\n"
	    "[animation]\nid=\"cell\"\nimage=\"cells.png\"\nrect=\"16,0,31,15\"\nframes=\"2\"\n[/animation]\n"
	    "[animation]\nid=\"pad\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\nframes=\"2\"\npad=\"1\"\n[/"
	    "animation]\n"
	    "[animation]\nid=\"count\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\nframes=\"3\"\n[/animation]\n"
	    "[animation]\nid=\"rows\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\nframes=\"2\"\nframes_per_row="
	    "\"1\"\n[/animation]\n"
	    "[animation]\nid=\"image\"\nimage=\"other.png\"\nrect=\"0,0,15,15\"\nframes=\"2\"\n[/animation]\n"
	    "[/gui]\n");
	const zml::node_ptr particles = zml::parse_zml("[particle_system]\n[animation]\nimage=\"cells."
	                                               "png\"\nrect=\"0,0,15,15\"\nframes=\"2\"\n[/animation]\n"
	                                               "[/particle_system]\n");
	object_compiler::collection c;
	testing::internal::CaptureStderr();
	object_compiler::collect({doc, particles}, {}, c);
	testing::internal::GetCapturedStderr();
	const zml::node::child_list& e = doc->children();
	GTEST_ASSERT_EQ(e.size(), 7u);
	EXPECT_EQ(c.areas.size(), 6u) << "\"b\" shares \"a\"'s area; every other layout has its own";
	EXPECT_EQ(area_of(c, e[0]), area_of(c, e[1]));
	EXPECT_EQ(area_of(c, e[0]), area_of(c, particles->children()[0]));
	EXPECT_TRUE(area_of(c, e[0])->from_particle_system);
	for (std::size_t n = 2; n < e.size(); ++n) {
		EXPECT_NE(area_of(c, e[n]), area_of(c, e[0])) << e[n]->attr("id").str();
		EXPECT_FALSE(area_of(c, e[n])->from_particle_system);
	}
	// Trimmed widths side by side, the tallest trimmed height: cell 0 keeps 14x13, cell 1 13x12.
	EXPECT_EQ(area_of(c, e[0])->width, 14 + 13);
	EXPECT_EQ(area_of(c, e[0])->height, 13);
	EXPECT_EQ(area_of(c, e[0])->src_image, "cells.png");
}

TEST_F(object_compiler_game, elements_that_cannot_or_must_not_be_compiled_are_left_out)
{
	const zml::node_ptr doc = zml::parse_zml(
	    "[gui]\n"
	    "[animation]\nid=\"none\"\nrect=\"0,0,15,15\"\n[/animation]\n"
	    "[animation]\nid=\"tinted\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\npalettes=\"dim\"\n[/"
	    "animation]\n"
	    "[animation]\nid=\"listed\"\nimage=\"other.png\"\nrect=\"0,0,7,7\"\n[/animation]\n"
	    "[animation]\nid=\"long\"\nimage=\"cells.png\"\nrect=\"0,0,0,0\"\nframes=\"129\"\nframes_per_row="
	    "\"16\"\n[/animation]\n"
	    "[animation]\nid=\"longest\"\nimage=\"cells.png\"\nrect=\"0,0,0,0\"\nframes=\"128\"\nframes_per_row="
	    "\"16\"\n[/animation]\n"
	    "[something]\n[animation]\nid=\"deep\"\nimage=\"cells.png\"\nrect=\"0,0,15,15\"\n[/animation]\n"
	    "[/something]\n"
	    "[/gui]\n");
	object_compiler::collection c;
	testing::internal::CaptureStderr();
	object_compiler::collect({doc}, {"other.png"}, c);
	const std::string err = testing::internal::GetCapturedStderr();
	const zml::node::child_list& e = doc->children();
	for (std::size_t n = 0; n < 4; ++n) {
		EXPECT_FALSE(area_of(c, e[n])) << e[n]->attr("id").str();
	}
	EXPECT_TRUE(area_of(c, e[4])) << "128 frames can be read back";
	EXPECT_EQ(c.areas.size(), 1u) << "nothing below the document's own children is collected";
	EXPECT_NE(
	    err.find("WARNING: animation 'long' of 'cells.png' has 129 frames, more than the 128 a compiled "
	             "animation can hold: left uncompiled\n"),
	    std::string::npos)
	    << err;
	EXPECT_EQ(err.find("'longest'"), std::string::npos) << err;
}

// The packed pixels of every frame of a compiled element are the source frame's trimmed pixels.
void expect_sheet_holds_frames(const zml::node_ptr& source, const zml::node_ptr& compiled)
{
	compiled_frames::image_cache images;
	int frames = 0;
	EXPECT_EQ(compiled_frames::first_difference(source, compiled, images, frames), "")
	    << compiled->attr("id").str();
	EXPECT_EQ(frames, frame(source).num_frames());
}

zml::node_ptr child_with_id(const zml::node_ptr& parent, const std::string& name, const std::string& id)
{
	for (const zml::node_ptr& c : parent->children()) {
		if (c->name() == name && c->attr("id").str() == id) {
			return c;
		}
	}
	return zml::node_ptr();
}

TEST_F(object_compiler_game, a_compile_packs_the_sheets_and_writes_documents_that_draw_from_them)
{
	write_game();
	testing::internal::CaptureStderr();
	const int failures = object_compiler::compile();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(failures, 0) << err;
	EXPECT_NE(err.find("OBJECT: ant -> data/objects/a/ant.cfg\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("ghost"), std::string::npos) << err;
	EXPECT_TRUE(dir_.exists("images/compiled-0.png"));
	EXPECT_FALSE(dir_.exists("images/compiled-1.png"));
	EXPECT_FALSE(dir_.exists("data/compiled/objects/ghost.cfg")) << "experimental types are not compiled";

	// The object: merged with its prototype, stripped of it and of its comments.
	const std::string ant_text = dir_.read("data/compiled/objects/ant.cfg");
	EXPECT_EQ(ant_text.find("prototype"), std::string::npos) << ant_text;
	EXPECT_EQ(ant_text.find('#'), std::string::npos) << ant_text;
	const zml::node_ptr ant = zml::parse_zml(ant_text);
	EXPECT_EQ(ant->attr("walk_speed").str(), "3");
	// The registry finds the prototypes again.
	GTEST_ASSERT_TRUE(custom_object_type::get_object_path("ant.cfg"));
	const zml::node_ptr ant_source =
	    custom_object_type::merge_prototype(zml::parse_zml_from_file("data/objects/a/ant.cfg"));
	for (const char* id : {"normal", "walk"}) {
		const zml::node_ptr c = child_with_id(ant, "animation", id);
		GTEST_ASSERT_TRUE(c) << id;
		EXPECT_EQ(c->attr("image").str(), "compiled-0.png");
		for (const char* gone : {"x", "y", "w", "h", "pad"}) {
			EXPECT_FALSE(c->has_attr(gone)) << id << " keeps " << gone;
		}
		expect_sheet_holds_frames(child_with_id(ant_source, "animation", id), c);
	}
	EXPECT_EQ(child_with_id(ant, "animation", "walk")->attr("frames_per_row").str(), "1")
	    << "other keys stay";
	// The particle system's area comes first on sheet 0: its one frame is trimmed to 11x10 at (0, 0).
	const zml::node_ptr sparks = ant->get_child("particle_system")->get_child("animation");
	EXPECT_EQ(sparks->attr("frame_info").str(), "4,4,1,2,0,0,11,10");
	EXPECT_EQ(sparks->attr("rect").str(), "-4,-4,11,11");
	expect_sheet_holds_frames(ant_source->get_child("particle_system")->get_child("animation"), sparks);
	// Below any other element nothing is compiled.
	EXPECT_EQ(ant->get_child("hidden")->get_child("animation")->attr("image").str(), "cells.png");

	// The GUI documents keep their comments; the listed image stays loose everywhere.
	const std::string status = dir_.read("data/compiled/gui/status.cfg");
	EXPECT_NE(status.find("# the heart"), std::string::npos) << status;
	const zml::node_ptr heart = zml::parse_zml(status)->get_child("animation");
	expect_sheet_holds_frames(zml::parse_zml_from_file("data/gui/status.cfg")->get_child("animation"), heart);
	const zml::node_ptr gui = zml::parse_zml_from_file("data/compiled/gui.cfg");
	EXPECT_EQ(gui->get_child("section")->attr("image").str(), "other.png");
	EXPECT_EQ(gui->get_child("section")->attr("rect").str(), "0,0,7,7");
	EXPECT_EQ(gui->get_child("framed_gui_element")->attr("image").str(), "compiled-0.png");
	const zml::node_ptr dot = zml::parse_zml_from_file("data/compiled/gui/plain.cfg")->get_child("animation");
	EXPECT_EQ(dot->attr("w").str(), "4");
	EXPECT_FALSE(dot->has_attr("frame_info"));
	// The framed window is drawn from its whole rectangle: compiled untrimmed, its margin and all.
	const zml::node_ptr win = gui->get_child("framed_gui_element");
	const std::vector<std::string> info = split(win->attr("frame_info").str(), ',', 0);
	GTEST_ASSERT_EQ(info.size(), 8u);
	EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 4),
	          (std::vector<std::string>{"0", "0", "0", "0"}));
	EXPECT_EQ(rect(win->attr("rect").str()), rect(std::stoi(info[4]), std::stoi(info[5]), 16, 16));
	expect_sheet_holds_frames(zml::parse_zml_from_file("data/gui.cfg")->get_child("framed_gui_element"), win);
	// The heart's four frames and the window's first frame share a layout with nothing else, but
	// the window's cell is the heart's first: each has its own place.
	EXPECT_NE(heart->attr("frame_info").str(),
	          gui->get_child("framed_gui_element")->attr("frame_info").str());
}

// A new object's file left before its frames were picked (the object editor killed while its animation
// dialog was up) is told with its file; it is compiled all the same, as the loose game has it.
TEST_F(object_compiler_game, an_object_with_no_animation_laid_out_is_told)
{
	write_game();
	dir_.write("data/object_prototypes/mover.cfg",
	           "[mover]\n[animation]\nid=\"stand\"\n[/animation]\n[/mover]\n");
	dir_.write("data/objects/stub.cfg",
	           object_editor::new_object_text("stub", "mover", "cells.png",
	                                          zml::parse_zml_from_file("data/object_prototypes/mover.cfg")));
	testing::internal::CaptureStderr();
	EXPECT_EQ(object_compiler::compile(), 0);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(
	    err.find("WARNING: data/objects/stub.cfg: the object stub has no animation with a picture (a new "
	             "object whose frames were never picked)\n"),
	    std::string::npos)
	    << err;
	// The others lay out their pictures, the ant's from its prototype too.
	EXPECT_EQ(err.find("has no animation with a picture"), err.rfind("has no animation with a picture"))
	    << err;
	EXPECT_TRUE(file_exists("data/compiled/objects/stub.cfg"));
}

TEST_F(object_compiler_game, with_nothing_to_compile_one_transparent_sheet_is_written)
{
	dir_.write("data/gui.cfg", "[gui]\n[section]\nid=\"bare\"\n[/section]\n[/gui]\n");
	// Both source folders are there, empty: a missing one is refused, as a disk not mounted would be.
	dir_.make_dir("data/gui");
	dir_.make_dir("data/objects");
	testing::internal::CaptureStderr();
	EXPECT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	const surface sheet(IMG_Load("images/compiled-0.png"));
	GTEST_ASSERT_TRUE(sheet);
	EXPECT_EQ(sheet->w, 1024);
	EXPECT_EQ(sheet->h, 1024);
	const surface engine = graphics::convert_to_engine_format(sheet);
	for (int y = 0; y < 1024; y += 7) {
		for (int x = 0; x < 1024; x += 7) {
			GTEST_ASSERT_EQ(graphics_test::pixel_at(engine, x, y) & 0xFF, 0u);
		}
	}
	EXPECT_EQ(zml::parse_zml_from_file("data/compiled/gui.cfg")->get_child("section")->attr("id").str(),
	          "bare");
}

TEST_F(object_compiler_game, a_run_that_stops_at_a_check_leaves_the_old_compiled_data_whole)
{
	write_game();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	const std::string old_sheet = dir_.read("images/compiled-0.png");
	const std::string old_gui = dir_.read("data/compiled/gui.cfg");
	const std::string old_ant = dir_.read("data/compiled/objects/ant.cfg");

	// An image that does not load: the frame itself is read (without a picture); the run stops with a
	// data error naming the file and line that give the image.
	object("b/bat.cfg", "bat", animation("image=\"gone.png\"\nrect=\"0,0,7,7\"\n"));
	dir_.write("data/gui.cfg", "[gui]\n[/gui]\n");
	EXPECT_EXIT(object_compiler::compile(), testing::ExitedWithCode(1),
	            "DATA ERROR: data/objects/b/bat\\.cfg line 5: could not load image images/gone\\.png of the "
	            "animation 'normal'");
	EXPECT_EQ(dir_.read("images/compiled-0.png"), old_sheet);
	EXPECT_EQ(dir_.read("data/compiled/gui.cfg"), old_gui);
	EXPECT_EQ(dir_.read("data/compiled/objects/ant.cfg"), old_ant);
	EXPECT_FALSE(dir_.exists("data/compiled/objects/bat.cfg"));

	// A frame that lies outside its picture: a data error naming the element, and still nothing written.
	std::filesystem::remove("data/objects/b/bat.cfg");
	custom_object_type::clear_cache();
	dir_.write("data/gui/bad.cfg", "[gui]\n[animation]\nid=\"big\"\nimage=\"other.png\"\nrect=\"0,0,63,63\"\n"
	                               "[/animation]\n[/gui]\n");
	EXPECT_EXIT(object_compiler::compile(), testing::ExitedWithCode(1),
	            "DATA ERROR: object_compiler: the animation 'big' of 'other.png' cannot be read");
	EXPECT_EQ(dir_.read("images/compiled-0.png"), old_sheet);
	EXPECT_EQ(dir_.read("data/compiled/gui.cfg"), old_gui);
}

// Every compiled file, its content by path: the sheets and all of "data/compiled/", with any temporary
// or journal a compile left.
std::map<std::string, std::string> compiled_files(const test_support::scratch_cwd& dir)
{
	std::map<std::string, std::string> out;
	for (const char* top : {"images", "data/compiled"}) {
		if (!std::filesystem::exists(top)) {
			continue;
		}
		for (const auto& e : std::filesystem::recursive_directory_iterator(top)) {
			const std::string path = e.path().string();
			if (e.is_regular_file() && path.find("compiled") != std::string::npos) {
				out[path] = dir.read(path);
			}
		}
	}
	return out;
}

TEST_F(object_compiler_game, a_file_that_cannot_be_written_is_named_and_nothing_is_replaced)
{
	write_game();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	std::filesystem::remove("data/compiled/gui/plain.cfg");
	// Where the compiled status script goes there is a directory with something in it: it cannot be
	// replaced, and so none of the files is.
	std::filesystem::remove("data/compiled/gui/status.cfg");
	dir_.write("data/compiled/gui/status.cfg/keep", "x");
	object("b/bat.cfg", "bat", animation("image=\"cells.png\"\nrect=\"0,16,31,31\"\n"));
	custom_object_type::clear_cache();
	const std::map<std::string, std::string> before = compiled_files(dir_);
	testing::internal::CaptureStderr();
	EXPECT_EQ(object_compiler::compile(), 1);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: could not write file: data/compiled/gui/status.cfg: "), std::string::npos)
	    << err;
	EXPECT_EQ(compiled_files(dir_), before) << "no file replaced, none added, no temporary left";

	// Through the registry the run fails, naming the count and what it leaves.
	EXPECT_EXIT(
	    test::run_utility("object_compiler", {}), testing::ExitedWithCode(1),
	    "DATA ERROR: object_compiler: 1 FILE\\(S\\) COULD NOT BE WRITTEN; THE COMPILED DATA IS AS IT WAS");
	// A word it is given is ignored: the run is the same.
	EXPECT_EXIT(
	    test::run_utility("object_compiler", {"--compiled"}), testing::ExitedWithCode(1),
	    "DATA ERROR: object_compiler: 1 FILE\\(S\\) COULD NOT BE WRITTEN; THE COMPILED DATA IS AS IT WAS");
}

// A sheet the file-size limit refuses is told with its name and the reason, before anything is
// replaced: the run fails (the signal no longer ends it) and the old compiled data stays.
TEST_F(object_compiler_game, a_write_past_the_file_size_limit_fails_the_run_and_replaces_nothing)
{
	write_game();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	const std::map<std::string, std::string> before = compiled_files(dir_);
	const std::size_t sheet_size = before.at("images/compiled-0.png").size();
	std::size_t largest_document = 0;
	for (const auto& f : before) {
		if (f.first.compare(0, 5, "data/") == 0) {
			largest_document = std::max(largest_document, f.second.size());
		}
	}
	GTEST_ASSERT_LT(largest_document + 64, sheet_size);
	object("b/bat.cfg", "bat", animation("image=\"cells.png\"\nrect=\"0,16,31,31\"\n"));
	custom_object_type::clear_cache();
	const auto compile_under_limit = [largest_document] {
		const rlimit limit = {rlim_t(largest_document + 64), rlim_t(largest_document + 64)};
		setrlimit(RLIMIT_FSIZE, &limit);
		test::run_utility("object_compiler", {});
	};
	EXPECT_EXIT(compile_under_limit(), testing::ExitedWithCode(1),
	            "ERROR: could not write file: images/compiled-0.png: File too large\n(.*\n)*DATA ERROR: "
	            "object_compiler: "
	            "1 FILE\\(S\\) COULD NOT BE WRITTEN; THE COMPILED DATA IS AS IT WAS");
	EXPECT_EQ(compiled_files(dir_), before);
}

// A compile that does not begin says why in its last line, not that files could not be written: a
// stopped commit it cannot put back (here a journal that is not one of a compile's), a game playing
// from the compiled data (no fault of the data: no "DATA ERROR: " there). Nothing is changed either way.
TEST_F(object_compiler_game, a_compile_that_cannot_begin_says_why_in_its_last_line)
{
	write_game();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	object("b/bat.cfg", "bat", animation("image=\"cells.png\"\nrect=\"0,16,31,31\"\n"));
	custom_object_type::clear_cache();
	dir_.write("data/compiled/.commit-3", "data/level/a.cfg\t\tdata/level/a.cfg.tmp-3-0\n");
	std::map<std::string, std::string> before = compiled_files(dir_);
	EXPECT_EXIT(
	    test::run_utility("object_compiler", {}), testing::ExitedWithCode(1),
	    "ERROR: data/compiled/.commit-3 is not a journal of this program's compiles: .*\n(.*\n)*DATA "
	    "ERROR: object_compiler: THE COMPILED DATA LEFT BY A STOPPED COMPILE COULD NOT BE PUT BACK \\(SEE "
	    "ABOVE\\); NOTHING WAS COMPILED\n");
	EXPECT_EQ(compiled_files(dir_), before);
	std::filesystem::remove("data/compiled/.commit-3");
	before = compiled_files(dir_);
	// A game: a process holding the playing lock until it is told to end.
	int held[2], done[2];
	GTEST_ASSERT_EQ(pipe(held), 0);
	GTEST_ASSERT_EQ(pipe(done), 0);
	const pid_t game = fork();
	GTEST_ASSERT_GE(game, 0);
	if (game == 0) {
		std::string why;
		char c = hold_playing_lock("data/compiled", &why) ? 'y' : 'n';
		_exit(write(held[1], &c, 1) == 1 && read(done[0], &c, 1) == 1 ? 0 : 1);
	}
	char c = 0;
	GTEST_ASSERT_EQ(read(held[0], &c, 1), 1);
	GTEST_ASSERT_EQ(c, 'y');
	EXPECT_EXIT(
	    test::run_utility("object_compiler", {}), testing::ExitedWithCode(1),
	    "ERROR: a game is playing from the compiled data in data/compiled: quit the game, then compile "
	    "again\n(.*\n)*object_compiler: NOTHING WAS COMPILED WHILE A GAME PLAYS FROM THE COMPILED DATA; IT IS AS "
	    "IT WAS\n$");
	EXPECT_EQ(compiled_files(dir_), before);
	GTEST_ASSERT_EQ(write(done[1], "x", 1), 1);
	int status = 0;
	waitpid(game, &status, 0);
	for (int fd : {held[0], held[1], done[0], done[1]}) {
		close(fd);
	}
	// The game gone, the compile goes on.
	testing::internal::CaptureStderr();
	EXPECT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(dir_.exists("data/compiled/objects/bat.cfg"));
}

// Killed at any step of putting the new files in, a compile leaves what the game reads exactly as it
// was: the game's start undoes the stopped compile. One that finished leaves exactly the new data, and
// nothing of the killed ones.
TEST_F(object_compiler_game, a_compile_killed_at_any_step_leaves_the_compiled_data_as_it_was)
{
	write_game();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	const std::map<std::string, std::string> old_data = compiled_files(dir_);
	// A big animation first on the sheet: every other one moves.
	object("b/big.cfg", "big", animation("image=\"cells.png\"\nrect=\"0,0,63,31\"\n"));
	custom_object_type::clear_cache();
	int n = 1;
	for (;; ++n) {
		const pid_t child = fork();
		GTEST_ASSERT_GE(child, 0);
		if (child == 0) {
			file_set_testing::set_step_hook([n](int step) {
				if (step == n) {
					raise(SIGKILL);
				}
			});
			testing::internal::CaptureStderr();
			_exit(object_compiler::compile() == 0 ? 0 : 1);
		}
		int status = 0;
		waitpid(child, &status, 0);
		if (WIFEXITED(status)) {
			EXPECT_EQ(WEXITSTATUS(status), 0);
			break;
		}
		GTEST_ASSERT_TRUE(WIFSIGNALED(status)) << n;
		GTEST_ASSERT_TRUE(recover_interrupted_commits("data/compiled")) << n;
		std::map<std::string, std::string> now = compiled_files(dir_);
		for (auto it = now.begin(); it != now.end();) {
			it = is_temporary_file_name(it->first) ? now.erase(it) : std::next(it);
		}
		EXPECT_EQ(now, old_data) << "killed at step " << n;
	}
	// The sheet, four compiled documents and the journal's own steps at the least.
	EXPECT_GT(n, 8);
	const std::map<std::string, std::string> new_data = compiled_files(dir_);
	EXPECT_NE(new_data, old_data);
	EXPECT_TRUE(new_data.count("data/compiled/objects/big.cfg"));
	for (const auto& f : new_data) {
		EXPECT_FALSE(is_temporary_file_name(f.first)) << f.first << " is left of a killed compile";
		EXPECT_EQ(f.first.find(".commit-"), std::string::npos) << f.first;
	}
}

// What an earlier compile wrote for a source that is gone goes with the next compile, each file named;
// a file no compile wrote stays, whatever its name and whatever the list of outputs (outside input
// like any file on disk) says.
TEST_F(object_compiler_game, a_compile_removes_what_an_earlier_one_wrote_for_sources_now_gone)
{
	write_game();
	object("b/big.cfg", "big", animation("image=\"cells.png\"\nrect=\"0,0,63,31\"\n"));
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(dir_.exists("data/compiled/objects/big.cfg"));
	const std::vector<std::string> users = {"images/compiled-7.png",
	                                        "images/mine.png",
	                                        "data/compiled/objects/NOTES.txt",
	                                        "data/compiled/gui/mine.txt",
	                                        "data/compiled/objects/pond-backup.cfg",
	                                        "data/level/keep.cfg"};
	std::string list = read_file("data/compiled/object_compiler-outputs.txt");
	EXPECT_NE(list.find("data/compiled/objects/big.cfg\n"), std::string::npos) << list;
	for (const std::string& f : users) {
		dir_.write(f, "the user's");
	}
	list += "images/mine.png\ndata/compiled/objects/../../level/keep.cfg\n/etc/hostname\n";
	dir_.write("data/compiled/object_compiler-outputs.txt", list);
	std::filesystem::remove("data/objects/b/big.cfg");
	std::filesystem::remove("data/gui/plain.cfg");
	custom_object_type::clear_cache();
	testing::internal::CaptureStderr();
	GTEST_ASSERT_EQ(object_compiler::compile(), 0);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(dir_.exists("data/compiled/objects/big.cfg"));
	EXPECT_FALSE(dir_.exists("data/compiled/gui/plain.cfg"));
	EXPECT_NE(
	    err.find("object_compiler: removed data/compiled/objects/big.cfg, which an earlier compile wrote "
	             "and this one does not\n"),
	    std::string::npos)
	    << err;
	EXPECT_NE(err.find("object_compiler: removed data/compiled/gui/plain.cfg, "), std::string::npos) << err;
	for (const std::string& f : users) {
		EXPECT_EQ(read_file(f), "the user's") << f;
		EXPECT_EQ(err.find(f), std::string::npos) << err;
	}
	EXPECT_TRUE(dir_.exists("data/compiled/objects/ant.cfg"));
}

TEST_F(object_compiler_game, the_compile_reads_the_source_objects_even_when_playing_compiled_data)
{
	write_game();
	// A stale compiled copy that a compile must not take as its source.
	dir_.write("data/compiled/objects/stale.cfg", "[custom_object]\nid=\"stale\"\n" +
	                                                  animation("image=\"cells.png\"\nrect=\"0,0,3,3\"\n") +
	                                                  "[/custom_object]\n");
	preferences::set_load_compiled(true);
	testing::internal::CaptureStderr();
	EXPECT_EQ(object_compiler::compile(), 0);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("OBJECT: ant -> data/objects/a/ant.cfg\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("stale"), std::string::npos) << err;
	EXPECT_TRUE(preferences::load_compiled()) << "the game's choice is back";
	EXPECT_EQ(custom_object_type::object_directory(), "data/compiled/objects/");
	// The game now finds the compiled object.
	EXPECT_EQ(*custom_object_type::get_object_path("ant.cfg"), "data/compiled/objects/ant.cfg");
}

} // namespace
