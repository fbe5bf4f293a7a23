// The benchmarks of custom objects: creation with its event, property lookup, formulas, event dispatch
// and the drawing of a chain of attached objects.
#include "objects/custom_object.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_value.hpp"

namespace
{

// The ant every lookup benchmark reads, made on first use.
const custom_object& benchmark_ant()
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<custom_object> ant(new custom_object("ant_black", 0, 0, false));
	return *ant;
}

} // namespace

BENCHMARK(custom_object_spike)
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl = [] {
		boost::intrusive_ptr<level> l(new level("test.cfg"));
		l->finish_loading();
		return l;
	}();
	lvl->set_as_current_level();
	for (int i = 0; i < benchmark_iterations; ++i) {
		const boost::intrusive_ptr<custom_object> obj(new custom_object("chain_base", 0, 0, false));
		obj->handle_event(OBJECT_EVENT_CREATE);
	}
}

BENCHMARK_ARG(custom_object_get_attr, const std::string& attr)
{
	const custom_object& ant = benchmark_ant();
	for (int i = 0; i < benchmark_iterations; ++i) {
		ant.query_value(attr);
	}
}

BENCHMARK_ARG_CALL(custom_object_get_attr, easy_lookup, "x");
BENCHMARK_ARG_CALL(custom_object_get_attr, hard_lookup, "xxxx");

BENCHMARK_ARG(custom_object_formula, const std::string& text)
{
	const custom_object& ant = benchmark_ant();
	const game_logic::formula f(zml::value(text), nullptr,
	                            &custom_object_type::get("ant_black")->callable_definition());
	for (int i = 0; i < benchmark_iterations; ++i) {
		f.execute(ant);
	}
}

BENCHMARK_ARG_CALL_COMMAND_LINE(custom_object_formula);

BENCHMARK_ARG(custom_object_handle_event, const std::string& arg)
{
	const std::string::size_type colon = arg.find(':');
	ASSERT_LOG(colon != std::string::npos,
	           "custom_object_event_handle argument must have a colon seperator: " << arg);
	const std::string type = arg.substr(0, colon);
	const std::string event = arg.substr(colon + 1);
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl(new level("titlescreen.cfg"));
	lvl->set_as_current_level();
	static const boost::intrusive_ptr<custom_object> obj(new custom_object(type, 0, 0, false));
	const int event_id = get_object_event_id(event);
	for (int i = 0; i < benchmark_iterations; ++i) {
		obj->handle_event(event_id);
	}
}

BENCHMARK_ARG_CALL(custom_object_handle_event, ant_non_exist, "ant_black:blahblah");
BENCHMARK_ARG_CALL_COMMAND_LINE(custom_object_handle_event);

namespace
{

// The window the drawing benchmarks draw into, opened once: a benchmark that cannot draw measures
// nothing, so without one the run ends with the reason.
void ensure_window()
{
	static const bool opened = [] {
		const int w = 800, h = 600;
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			std::cerr << "no window to draw in: " << SDL_GetError() << "\n";
			return false;
		}
		graphics::prefs::set_window_size(w, h);
		graphics::prefs::set_view_size(w, h);
		if (!graphics::set_video_mode(w, h) || !glGetString(GL_RENDERER)) {
			std::cerr << "no window to draw in: " << SDL_GetError() << "\n";
			return false;
		}
		return true;
	}();
	if (!opened) {
		std::exit(EXIT_FAILURE);
	}
	graphics::texture::manager::ensure_for_run();
}

} // namespace

// A level's frame over 1,000 crates, each attached to the one before: every crate is drawn in its own
// place and with the crate that holds it, the chain's work twice its length, not its square.
BENCHMARK(custom_object_draw_attached_chain)
{
	ensure_window();
	static const std::vector<boost::intrusive_ptr<custom_object>> chain = [] {
		std::vector<boost::intrusive_ptr<custom_object>> c;
		for (int i = 0; i != 1000; ++i) {
			c.push_back(boost::intrusive_ptr<custom_object>(
			    new custom_object("crate", 200 + i % 400, 100 + i / 400 * 10, true)));
			if (i > 0) {
				c.back()->set_attached_objects({c[i - 1]});
			}
		}
		return c;
	}();
	for (int i = 0; i < benchmark_iterations; ++i) {
		{
			const custom_object::draw_pass pass;
			for (const boost::intrusive_ptr<custom_object>& bead : chain) {
				bead->draw();
			}
		}
		glFinish();
	}
}
