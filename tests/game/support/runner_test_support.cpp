// Fakes for level runner tests.
#include "tests/game/support/runner_test_support.hpp"

#include "game/load_level.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/font.hpp"
#include "graphics/texture.hpp"
#include "gui/graphical_font.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_value.hpp"

#include <SDL_thread.h>

#include <memory>
#include <mutex>

namespace runner_test
{

namespace
{
// Stands in for the window, clock, event queue and level builder that a level runner would use.
// Video and game data are set up once as process-wide state, while fake_backend and fake_levels
// install their hooks on construction and replace them on destruction. Those hooks are lambdas
// that capture the fake itself, so a fake has to outlive any call made through them. Tests set the
// costs, queued events and results beforehand, run the code, then read the recorded vectors and
// counters.
std::unique_ptr<graphics::texture::manager> headless_textures;
std::unique_ptr<font::manager> headless_fonts;
} // namespace

void start_headless_video()
{
	// SDL reads this variable while it starts video, so it has to be set before SDL_Init.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	SDL_Init(SDL_INIT_VIDEO);
	headless_textures.reset(new graphics::texture::manager);
	headless_fonts.reset(new font::manager);
}

void stop_headless_video()
{
	// Both managers go before SDL_Quit, in the reverse of the order they were made, so neither
	// outlives the library it was created under.
	headless_fonts.reset();
	headless_textures.reset();
	SDL_Quit();
}

void load_game_data()
{
	custom_object_type::clear_cache();
	clear_level_zml_cache();
	load_level_internal::reset_level_directory();
	preferences::set_load_compiled(false);
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	// The title's captions name their fonts.
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
}

namespace
{

boost::shared_ptr<frame> plain_frame()
{
	zml::node_ptr n(new zml::node("animation"));
	n->set_attr("id", zml::value("stand"));
	n->set_attr("rect", zml::value("0,0,31,31"));
	return boost::shared_ptr<frame>(new frame(n));
}

// Set during static initialisation, on the thread that goes on to run main; fake_levels compares
// against it.
Uint32 main_thread = SDL_ThreadID();

} // namespace

test_entity::test_entity(int x, int y, bool human, bool face_right)
    : entity(x, y, face_right), frame_(plain_frame()), player_(human ? new player_info(*this) : nullptr)
{
	recalculate_rects();
}

// The frame is shared with the original, but a player gets its own player_info. The save point,
// event log, standing count and lights are not carried over and start empty.
test_entity::test_entity(const test_entity& o)
    : entity(o), frame_(o.frame_), player_(o.player_ ? new player_info(*o.player_) : nullptr),
      hitpoints_(o.hitpoints_), teleport_x_(o.teleport_x_), teleport_y_(o.teleport_y_)
{
	if (player_) {
		player_->set_entity(*this);
	}
}

void test_entity::save_game()
{
	// The copy has a null save_ of its own, so repeated saves replace each other rather than
	// forming a chain.
	save_.reset(new test_entity(*this));
}

bool test_entity::handle_event(const std::string& event, const game_logic::formula_callable*)
{
	events_.push_back(event);
	return true;
}

bool test_entity::handle_event(int event_id, const game_logic::formula_callable*)
{
	events_.push_back("#" + std::to_string(event_id));
	return true;
}

zml::node_ptr test_entity::write_to_zml() const
{
	return zml::node_ptr(new zml::node("character"));
}

// Keeps the hooks that were in place so the destructor can put them back; nested fakes must
// therefore end in reverse order.
fake_backend::fake_backend() : saved_(runner_backend())
{
	level_runner_backend b;
	b.ticks = [this] { return now; };
	b.delay = [this](Uint32 ms) {
		delays.push_back(ms);
		now += ms;
	};
	b.wall_second = [this] { return second; };
	b.poll_event = [this](SDL_Event* e) {
		if (events.empty()) {
			return false;
		}
		*e = events.front();
		events.pop_front();
		return true;
	};
	b.show_cursor = [](bool) {};
	b.update_joysticks = [] {};
	b.process_level = [this](level&) {
		// The index is the count before this cycle: with process_costs {20, 7} and process_cost 5,
		// successive cycles take 20, 7, 5, 5.
		const std::size_t n = static_cast<std::size_t>(cycles_processed++);
		now += n < process_costs.size() ? process_costs[n] : process_cost;
	};
	b.draw = [this](const level&, screen_position&, bool do_draw, const performance_data*) {
		// Noted before the cost is added: a frame begun at 1000 is logged as 1000 and leaves the
		// clock at 1002.
		drawn_at.push_back(now);
		drawn_for_real.push_back(do_draw);
		now += draw_cost;
	};
	b.swap = [this] { ++swaps; };
	b.draw_twice = [](const level&, screen_position&) {};
	b.transition = [this](const level&, screen_position&, bool out, transition_kind kind) {
		// Indexed by the enum's number, so these names must follow the order of transition_kind.
		const char* names[] = {"flip", "fade", "iris"};
		transitions.push_back(std::string(out ? "out " : "in ") + names[static_cast<int>(kind)]);
	};
	b.pause_menu = [this] {
		++pause_menus;
		return pause_result;
	};
	b.screenshot = [this](const std::string& path) { screenshots.push_back(path); };
	b.set_video_mode = [this](int w, int h) { video_modes.push_back(std::make_pair(w, h)); };
	b.end_sequence = [this](const level&) { ++end_sequences; };
	set_runner_backend(b);
}

fake_backend::~fake_backend()
{
	set_runner_backend(saved_);
}

void fake_backend::key(SDLKey sym, SDLMod mod)
{
	SDL_Event e;
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = mod;
	events.push_back(e);
}

void fake_backend::push(Uint8 type)
{
	SDL_Event e;
	e.type = type;
	events.push_back(e);
}

namespace
{
std::mutex built_mutex;
}

fake_levels::fake_levels()
{
	make = [](const std::string& name) { return new named_level(name); };
	level_builder b;
	b.construct = [this](const std::string& name) {
		// Held while make runs as well, so levels are built one at a time; a make that came back
		// into this hook would lock the mutex twice.
		std::lock_guard<std::mutex> l(built_mutex);
		built.push_back(name);
		built_off_main_thread.push_back(SDL_ThreadID() != main_thread);
		// Looks make up at each call, so a test may replace it after the fake is installed.
		return make(name);
	};
	set_level_builder(b);
}

fake_levels::~fake_levels()
{
	level::install_level_builder();
}

} // namespace runner_test
