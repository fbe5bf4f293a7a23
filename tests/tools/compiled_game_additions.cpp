// Linked into a build of the real program for the compiled-game session (compiled_game_session.py):
// a check that the packed sheets hold every source frame, a level played with recorded controls on a
// fixed clock with screenshots at chosen cycles, and every GUI element drawn once, so that runs on the
// loose and the compiled data can be compared pixel for pixel.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "game/controls.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/raster.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/gui_section.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "tests/tools/support/compiled_frames.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

[[noreturn]] void fail(const std::string& message)
{
	std::cerr << "CHECK FAILED: " << message << "\n";
	std::exit(1);
}

struct sheet_check {
	compiled_frames::image_cache images;
	int elements = 0;
	int frames = 0;

	// The compiled children that carry "frame_info", beside the source children in the same places.
	void compare_children(const zml::node_ptr& source, const zml::node_ptr& compiled,
	                      const std::string& where)
	{
		if (source->children().size() != compiled->children().size()) {
			fail(where + ": another number of elements");
		}
		for (std::size_t n = 0; n < source->children().size(); ++n) {
			const zml::node_ptr& s = source->children()[n];
			const zml::node_ptr& c = compiled->children()[n];
			if (s->name() != c->name()) {
				fail(where + ": " + c->name() + " in the place of " + s->name());
			}
			if (c->has_attr("frame_info")) {
				const std::string difference = compiled_frames::first_difference(s, c, images, frames);
				if (!difference.empty()) {
					fail(where + " " + c->name() + " '" + c->attr("id").str() + "': " + difference);
				}
				++elements;
			}
			if (s->name() == "particle_system") {
				compare_children(s, c, where + " particle_system");
			}
		}
	}
};

} // namespace

// In a compiled game: every compiled element's frames, pixel for pixel, against the source.
UTILITY(check_compiled_sheets)
{
	static_cast<void>(args);
	preferences::set_load_compiled(false);
	custom_object_type::clear_cache();
	sheet_check check;
	check.compare_children(zml::parse_zml_from_file("data/gui.cfg"),
	                       zml::parse_zml_from_file("data/compiled/gui.cfg"), "data/compiled/gui.cfg");
	std::vector<std::string> files;
	get_files_in_dir("data/gui", &files, nullptr, true);
	for (const std::string& f : files) {
		// Each script builds as the game builds it.
		gui_algorithm::get(f.substr(0, f.size() - 4));
		check.compare_children(zml::parse_zml_from_file("data/gui/" + f),
		                       zml::parse_zml_from_file("data/compiled/gui/" + f), "data/compiled/gui/" + f);
	}
	files.clear();
	get_files_in_dir("data/compiled/objects", &files, nullptr, true);
	for (const std::string& f : files) {
		const std::string* path = custom_object_type::get_object_path(f);
		if (path == nullptr) {
			fail("data/compiled/objects/" + f + " has no source");
		}
		check.compare_children(custom_object_type::merge_prototype(zml::parse_zml_from_file(*path)),
		                       zml::parse_zml_from_file("data/compiled/objects/" + f),
		                       "data/compiled/objects/" + f);
	}
	std::cout << "SHEETS HOLD " << check.frames << " FRAMES OF " << check.elements << " ELEMENTS OF "
	          << files.size() << " OBJECTS\n";
}

// play_recorded LEVEL OUT_DIR CONTROLS SHOTS: CONTROLS lists "cycles:keys" steps (keys of "LRUDJ"),
// SHOTS the cycles after whose drawing OUT_DIR/shot-CYCLE.png is taken. Time passes only as the runner
// waits, so every cycle is drawn and two runs of the same data give the same pictures.
UTILITY(play_recorded)
{
	if (args.size() != 4) {
		fail("play_recorded LEVEL OUT_DIR CONTROLS SHOTS");
	}
	std::vector<unsigned char> masks;
	for (const std::string& step : split(args[2], ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		const std::string::size_type colon = step.find(':');
		unsigned char mask = 0;
		for (char k : step.substr(colon + 1)) {
			static const std::string keys = "LRUDJ";
			static const int bits[] = {controls::CONTROL_LEFT, controls::CONTROL_RIGHT, controls::CONTROL_UP,
			                           controls::CONTROL_DOWN, controls::CONTROL_JUMP};
			if (keys.find(k) == std::string::npos) {
				fail(std::string("no key ") + k);
			}
			mask |= 1 << bits[keys.find(k)];
		}
		masks.insert(masks.end(), std::atoi(step.substr(0, colon).c_str()), mask);
	}
	std::set<int> shots;
	for (const std::string& s : split(args[3], ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		shots.insert(std::atoi(s.c_str()));
	}

	std::string level_cfg = args[0], start_cfg = args[0];
	level_ptr lvl = load_level(level_cfg);
	lvl->set_as_current_level();
	last_draw_position() = screen_position();
	set_scene_title(lvl->title(), 150);

	level_runner* runner = nullptr;
	Uint32 now = 1000;
	level_runner_backend b = real_level_runner_backend();
	const auto real_draw = b.draw;
	b.ticks = [&now] { return now; };
	b.delay = [&now](Uint32 ms) { now += ms; };
	b.wall_second = [] { return std::time_t(0); };
	// What the X server sends (focus, exposure) is no input of the recording.
	b.poll_event = [](SDL_Event* e) {
		while (SDL_PollEvent(e)) {
		}
		return false;
	};
	b.draw = [&](const level& l, screen_position& pos, bool do_draw, const performance_data* perf) {
		real_draw(l, pos, do_draw, perf);
		if (shots.count(runner->cycle())) {
			const std::string path = args[1] + "/shot-" + std::to_string(runner->cycle()) + ".png";
			if (take_screenshot(path.c_str(), -1) != 0) {
				fail("cannot write " + path);
			}
		}
	};
	set_runner_backend(b);
	level_runner r(lvl, level_cfg, start_cfg);
	runner = &r;
	for (unsigned char mask : masks) {
		controls::local_controls_lock lock(mask);
		if (!r.play_cycle()) {
			fail("the runner stopped at cycle " + std::to_string(r.cycle()));
		}
	}
	const entity_ptr player = lvl->player();
	std::cout << "PLAYED " << r.cycle() << " CYCLES OF " << lvl->id() << "; OBJECTS FROM "
	          << custom_object_type::object_directory() << "; THE PLAYER DRAWS FROM "
	          << (player ? player->current_frame().image() : std::string("nothing")) << "\n";
	set_runner_backend(real_level_runner_backend());
}

// draw_gui_elements OUT_PNG: every section of the GUI document at its own size and stretched three
// times as wide and twice as tall, and every framed element at two sizes, as the widgets draw them;
// the picture goes to OUT_PNG.
UTILITY(draw_gui_elements)
{
	if (args.size() != 1) {
		fail("draw_gui_elements OUT_PNG");
	}
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	int x = 4, y = 4, row_h = 0;
	const auto place = [&](int w, int h) {
		if (x + w > graphics::screen_width()) {
			x = 4;
			y += row_h + 4;
			row_h = 0;
		}
		const point at(x, y);
		x += w + 4;
		row_h = std::max(row_h, h);
		return at;
	};
	const zml::node_ptr doc = zml::parse_zml_from_file("data/gui.cfg");
	int drawn = 0;
	for (const zml::node_ptr& e : doc->children()) {
		const std::string& id = e->attr("id").str();
		if (e->name() == "section") {
			const const_gui_section_ptr s = gui_section::get(id);
			for (const point& size : {point(s->width(), s->height()), point(s->width() * 3, s->height()),
			                          point(s->width(), s->height() * 2)}) {
				const point at = place(size.x, size.y);
				s->blit(at.x, at.y, size.x, size.y);
				++drawn;
			}
		} else if (e->name() == "framed_gui_element") {
			const const_framed_gui_element_ptr f = framed_gui_element::get(id);
			for (bool upscaled : {false, true}) {
				const point at = place(120, 64);
				f->blit(at.x, at.y, 120, 64, upscaled);
				++drawn;
			}
		}
	}
	if (take_screenshot(args[0].c_str(), -1) != 0) {
		fail("cannot write " + args[0]);
	}
	std::cout << "DREW " << drawn << " GUI ELEMENTS\n";
}
