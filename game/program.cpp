// Start-up and shut-down of the program, in their fixed orders, and the choice of mode.
#include "game/program.hpp"

#include "core/asserts.hpp"
#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "core/i18n.hpp"
#include "core/out_of_memory.hpp"
#include "core/unit_test.hpp"
#include "formula/formula_fwd.hpp"
#include "game/command_line.hpp"
#include "game/joystick.hpp"
#include "game/level_runner.hpp"
#include "game/load_level.hpp"
#include "game/loading_screen.hpp"
#include "game/multiplayer.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/sound.hpp"
#include "game/stats.hpp"
#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "graphics/font.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "graphics/texture_frame_buffer.hpp"
#include "gui/controls_dialog.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/gui_section.hpp"
#include "gui/tooltip.hpp"
#include "level/level.hpp"
#include "level/tile_map.hpp"
#include "objects/player_info.hpp"
#include "objects/custom_object_functions.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace
{

const int exit_ok = 0;
const int exit_error = -1;

// The start-up steps the loading screen shows after the preload entries, and
// whether each advances the bar.
const int steps_after_preload = 7;

// The services main keeps on its stack, in creation order. Each shut-down
// path releases them in its own order.
struct services {
	std::unique_ptr<stats::manager> stats;
	std::unique_ptr<level_loader_manager> level_loader;
	std::unique_ptr<font::manager> fonts;
	std::unique_ptr<sound::manager> sound;
	std::unique_ptr<joystick_manager> joysticks;
	std::unique_ptr<graphics::texture::manager> textures;
	std::unique_ptr<loading_screen> loading;
	zml::node_ptr preload;
	surface icon;
};

// Opens the compiled data for reading: a compile writing it is waited for, one stopped half-way is
// undone, and the game proper holds it against compiles while it runs (a game keeps the pictures it
// read at its start, and would draw a newer compile's levels with them). False, after saying why,
// when the data cannot be played.
bool open_compiled_data(bool game)
{
	const std::string dir = "data/compiled";
	std::error_code ec;
	if (std::filesystem::is_directory(dir, ec)) {
		const commit_lock lock(dir, "the game");
		if (!lock.held()) {
			std::cerr << "WARNING: could not lock the compiled data (" << lock.why()
			          << "): a compile that writes it meanwhile is neither waited for nor refused\n";
		}
		if (!recover_interrupted_commits(dir)) {
			std::cerr << "ERROR: the compiled data is left half-replaced by a compile that was stopped, and "
			             "it could not be put back (see above): compile again, or play without --compiled\n";
			return false;
		}
		std::string why;
		if (game && lock.held() && !hold_playing_lock(dir, &why)) {
			std::cerr << "WARNING: could not lock the compiled data (" << why
			          << "): a compile meanwhile is not refused\n";
		}
	}
	return true;
}

// Whether the compiled level index reads whole. Without it the first change of level would end the
// game and lose the play since the last save: it is told at the start. Its reader takes the index's
// "level" children whatever its own element is named, and so does this.
bool compiled_level_index_is_whole()
{
	const std::string index = "data/compiled/level_index.cfg";
	try {
		zml::parse_zml_from_file(index);
		return true;
	} catch (const zml::parse_error& e) {
		std::cerr << e.message;
	}
	std::cerr << "ERROR: the compiled data has no whole level index (" << index
	          << "): compile the levels again (--utility=compile_levels), or play without --compiled\n";
	return false;
}

// Steps 1 to 6 of the game's shut-down, shared by every path.
void release_graphics_and_devices(services& s)
{
	s.loading.reset();
	s.preload.reset();
	// The cached GUI scripts hold frames and objects with textures of their own.
	gui_algorithm::release_cache();
	gui::release_tooltip();
	gui::release_control_key_buttons();
	s.textures.reset();
	s.joysticks.reset();
	s.sound.reset();
	s.fonts.reset();
}

// Joins the threads, then frees the icon.
void release_threads_and_icon(services& s)
{
	s.level_loader.reset();
	s.stats.reset();
	s.icon = surface();
}

// After tests, benchmarks, a utility, a quit before the game or a markup
// error: SDL stays up and the settings are not written.
int shut_down_other_modes(services& s, int code)
{
	release_graphics_and_devices(s);
	release_threads_and_icon(s);
	return code;
}

int shut_down_after_game(services& s, int code)
{
	release_graphics_and_devices(s);
	SDL_Quit();
	preferences::save_preferences();
	release_threads_and_icon(s);
	return code;
}

void set_fixed_gl_state()
{
	glDisable(GL_LIGHTING);
	glDisable(GL_DEPTH_TEST);
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	glShadeModel(GL_SMOOTH);
	glEnable(GL_BLEND);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glEnable(GL_TEXTURE_2D);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// SDL 1.2 opens an OpenGL window here only through X11. Without a display it
// would fall back to a text-mode driver, which takes over the terminal (its
// escape codes land in front of the usage text) and still cannot open the
// window. The dummy driver starts quietly instead, and opening the window then
// fails plainly. A driver the user names is always kept.
void choose_video_driver()
{
	const char* const display = std::getenv("DISPLAY");
	if (std::getenv("SDL_VIDEODRIVER") == nullptr && (display == nullptr || *display == '\0')) {
		setenv("SDL_VIDEODRIVER", "dummy", 0);
	}
}

// A loading-screen step: its message, then (unless it is the last) one
// notch of the bar.
void show_step(loading_screen& screen, const char* message, bool advance)
{
	screen.draw(i18n::translate(message));
	if (advance) {
		screen.increment_status();
	}
}

// One complete report on standard error, ending in a line break.
void report_startup_error(const std::string& message)
{
	std::cerr << message;
	if (message.empty() || message.back() != '\n') {
		std::cerr << "\n";
	}
}

// Lockstep play waits for its peers in a level of its own; every game here is
// local, so the wait returns at once.
void play_waiting_room(level& lvl, const std::string& server_host, std::string& start_level_cfg)
{
	multiplayer::connect_to_server(server_host);
	last_draw_position() = screen_position();
	std::string waiting_cfg = "waiting-room.cfg";
	level_ptr waiting = load_level(waiting_cfg);
	waiting->set_multiplayer_slot(0);
	if (waiting->player() && waiting->player()->is_human()) {
		waiting->player()->is_human()->set_current_level(waiting_cfg);
	}
	waiting->set_as_current_level();
	level_runner runner(waiting, waiting_cfg, start_level_cfg);
	multiplayer::wait_for_start(lvl, [&runner] { runner.play_cycle(); });
	lvl.set_multiplayer_slot(multiplayer::slot());
}

// The loop over levels, one turn per level, until the player quits. False
// when a saved game to start with cannot be played: its data error is told,
// naming the file and line, and the game ends in order.
bool play_game(startup_options& options)
{
	std::string& level_cfg = options.level_cfg;
	std::string& start_level_cfg = options.start_level_cfg;
	// Levels are made by the level model from here on.
	level::install_level_builder();
	bool quit = false;
	while (!quit) {
		if (level_cfg == "save.cfg" || level_cfg == "autosave.cfg") {
			// Built as it is, it would end the program at its first unknown
			// object with no word of where that is.
			const std::string problem = saved_game_problem(level_cfg);
			if (!problem.empty()) {
				assert_internal::write_data_error(problem);
				return false;
			}
		}
		level_ptr lvl = load_level(level_cfg);
		std::unique_ptr<multiplayer::manager> turn(new multiplayer::manager(lvl->players().size() > 1));
		if (lvl->players().size() > 1) {
			play_waiting_room(*lvl, options.server_host, start_level_cfg);
		}
		last_draw_position() = screen_position();
		if (!lvl->music().empty()) {
			sound::play_music(lvl->music());
		}
		const entity_ptr player = lvl->player();
		if (player && player->is_human() && level_cfg != "autosave.cfg") {
			player->is_human()->set_current_level(level_cfg);
			player->save_game();
		}
		set_scene_title(lvl->title(), 150);
		try {
			level_runner runner(lvl, level_cfg, start_level_cfg);
			quit = runner.play_level();
			level_cfg = start_level_cfg;
		} catch (const multiplayer_exception&) {
			// The next turn plays the level the runner moved to, with the
			// set-up its number of players needs.
		}
		turn.reset();
		lvl.reset();
	}
	return true;
}

} // namespace

const char* window_caption()
{
	return "Quillby Special version OS4 1.2.21 (Linux build)";
}

const char* window_icon_title()
{
	return "Quillby OS4";
}

bool drain_events()
{
	bool quit = false;
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		if (event.type == SDL_QUIT) {
			quit = true;
		}
	}
	return quit;
}

std::string font_file_for_locale(const std::string& locale)
{
	const std::string localised = "data/fonts." + locale + ".cfg";
	return file_exists(localised) ? localised : "data/fonts.cfg";
}

namespace
{

// The start-up data; with a screen also the preloads, each step shown on it. Without one (the utilities
// that need no window) nothing is drawn or preloaded.
zml::node_ptr load_startup_data_onto(loading_screen* screen)
{
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	graphical_font::init(zml::parse_zml_from_file(font_file_for_locale(i18n::get_locale())));
	const auto step = [screen](const char* message, bool advance) {
		if (screen) {
			show_step(*screen, message, advance);
		}
	};

	zml::node_ptr preload;
	if (screen) {
		preload = zml::parse_zml_from_file("data/preload.cfg");
		const auto entries = preload->child_equal_range("preload");
		screen->set_number_of_items(static_cast<int>(std::distance(entries.first, entries.second)) +
		                            steps_after_preload);
		screen->load(preload);
	}

	step("Initializing custom object", true);
	step("Initializing custom object functions", true);
	init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));

	step("Initializing tiles", true);
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg", zml::schema::get("tiles")));

	step("Initializing GUI", true);
	const zml::node_ptr gui =
	    zml::parse_zml_from_file(preferences::load_compiled() ? "data/compiled/gui.cfg" : "data/gui.cfg");
	gui_section::init(gui);
	step("Initializing GUI", true);
	framed_gui_element::init(gui);
	step("Loading level", false);
	return preload;
}

} // namespace

zml::node_ptr load_startup_data(loading_screen& screen)
{
	return load_startup_data_onto(&screen);
}

int run_reporting_escaped_errors(const std::function<int()>& body)
{
	try {
		return body();
	} catch (const zml::parse_error& e) {
		report_startup_error(e.message);
	} catch (const zml::schema_error& e) {
		report_startup_error("schema error: " + e.message);
	} catch (const game_logic::formula_error&) {
		// The formula's own report is already written: say what it ended.
		report_startup_error("quillby: stopped by the formula error above");
	} catch (const out_of_memory& e) {
		report_startup_error(std::string("quillby: stopped by an error: ") + e.what());
	} catch (const std::bad_alloc&) {
		// Where nothing named what it was doing: said as what it is, not as the runtime's class name.
		report_startup_error("quillby: stopped by running out of memory");
	} catch (const level_load_error&) {
		// A level refused (the first one, say) has written its data error: said once.
	} catch (const std::exception& e) {
		report_startup_error(std::string("quillby: stopped by an error: ") + e.what());
	} catch (...) {
		report_startup_error("quillby: stopped by an unknown error");
	}
	return EXIT_FAILURE;
}

int run_without_window(const std::function<int()>& body)
{
	services s;
	s.level_loader.reset(new level_loader_manager);
	s.textures.reset(new graphics::texture::manager);
	const int code = run_reporting_escaped_errors([&body] {
		load_startup_data_onto(nullptr);
		return body();
	});
	return shut_down_other_modes(s, code);
}

namespace
{

// The compilers only read and write files: they run with no window, so that scripts and CI run them
// where there is no display.
int run_windowless_utility(const startup_options& options)
{
	return run_without_window([&options] {
		test::run_utility(options.utility_name, options.utility_args);
		return exit_ok;
	});
}

} // namespace

int run_program(int argc, char** argv)
{
	choose_video_driver();
	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
		std::cerr << "could not init SDL: " << SDL_GetError() << "\n";
		return exit_error;
	}
	i18n::init();

	startup_options options;
	preferences::load_preferences();
	switch (parse_command_line(argc, argv, options, std::cout, std::cerr)) {
	case COMMAND_LINE_EXIT_OK:
		return exit_ok;
	case COMMAND_LINE_EXIT_ERROR:
		return exit_error;
	case COMMAND_LINE_CONTINUE:
		break;
	}

	// "--tests" ends the run after the tests and "--benchmarks" runs only the benchmarks: a utility named
	// with either does not run.
	const bool utility_mode = options.run_utility && !options.run_benchmarks && !options.unit_tests_only;
	// A utility that is not there, or not given what it takes, is told before anything opens.
	if (utility_mode) {
		// Written after the utility's name, "--compiled" is one of its words, but it asks for the compiled
		// data all the same: a utility that refuses it says why rather than take it for a file's name.
		const std::vector<std::string>& words = options.utility_args;
		const bool compiled_asked = preferences::load_compiled() ||
		                            std::find(words.begin(), words.end(), "--compiled") != words.end();
		const std::string compiled =
		    compiled_asked ? test::utility_compiled_data_error(options.utility_name) : "";
		if (!compiled.empty()) {
			std::cerr << compiled << "\n";
			return EXIT_FAILURE;
		}
		const std::string error = test::utility_call_error(options.utility_name, options.utility_args);
		if (!error.empty()) {
			std::cerr << error << "\n";
			return EXIT_FAILURE;
		}
		const std::string ignored = test::utility_ignored_words(options.utility_name, options.utility_args);
		if (!ignored.empty()) {
			std::cerr << ignored << "\n";
		}
	}

	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

	preferences::expand_data_paths();
	if (!preferences::create_user_data_dir()) {
		std::cerr << "cannot create preferences dir!\n";
	}
	if (!options.level_override.empty()) {
		options.level_cfg = options.level_override;
		options.start_level_cfg = options.level_cfg;
	}

	// Whatever reads compiled data reads the last compile that finished, whole: one stopped while it
	// replaced the compiled files is undone first.
	if (preferences::load_compiled() && !open_compiled_data(!utility_mode)) {
		return EXIT_FAILURE;
	}
	if (utility_mode && test::utility_runs_without_window(options.utility_name)) {
		return run_windowless_utility(options);
	}

	services s;
	s.icon = surface_cache::get("window-icon.png");
	if (s.icon) {
		SDL_WM_SetIcon(s.icon.get(), nullptr);
	}

	int flags = SDL_OPENGL;
	if (preferences::resizable()) {
		flags |= SDL_RESIZABLE;
	}
	if (preferences::fullscreen()) {
		flags |= SDL_FULLSCREEN;
	}
	if (SDL_SetVideoMode(preferences::window_width(), preferences::window_height(), 16, flags) == nullptr) {
		std::cerr << "could not set video mode\n";
		s.icon = surface();
		return exit_error;
	}

	s.stats.reset(new stats::manager);
	set_fixed_gl_state();
	SDL_WM_SetCaption(window_caption(), window_icon_title());
	SDL_ShowCursor(0);
	SDL_EnableUNICODE(1);

	s.level_loader.reset(new level_loader_manager);
	s.fonts.reset(new font::manager);
	s.sound.reset(new sound::manager);
	s.joysticks.reset(new joystick_manager);
	s.textures.reset(new graphics::texture::manager);
	s.loading.reset(new loading_screen(0));

	try {
		s.preload = load_startup_data(*s.loading);
	} catch (const zml::parse_error& e) {
		// A broken data file stops start-up: nothing is tested or played. It
		// ends with the status of every data error, whichever file it is and
		// whether its markup or what it holds is at fault.
		report_startup_error(e.message);
		return shut_down_other_modes(s, EXIT_FAILURE);
	} catch (const zml::schema_error& e) {
		report_startup_error("schema error in the start-up data: " + e.message);
		return shut_down_other_modes(s, EXIT_FAILURE);
	} catch (const game_logic::formula_error&) {
		// A user function of "data/functions.cfg" (or a preloaded object's
		// handler) that does not compile: the formula language has already
		// written where; stop like a broken data file does.
		report_startup_error("quillby: a formula of the start-up data does not compile");
		return shut_down_other_modes(s, EXIT_FAILURE);
	}

	if (!options.skip_unit_tests && !test::run_tests()) {
		return shut_down_other_modes(s, exit_error);
	}
	if (options.unit_tests_only) {
		return shut_down_other_modes(s, exit_ok);
	}

	s.loading->finish_loading();
	if (drain_events()) {
		clear_level_zml_cache();
		sound::stop_looped_sounds(nullptr);
		return shut_down_other_modes(s, exit_ok);
	}
	graphics::texture_frame_buffer::init(128, 128);

	if (options.run_benchmarks) {
		// An unknown name does not stop the others; the run still fails.
		const bool all_found =
		    test::run_benchmarks(options.benchmark_names.empty() ? nullptr : &options.benchmark_names);
		return shut_down_other_modes(s, all_found ? exit_ok : EXIT_FAILURE);
	}
	if (utility_mode) {
		test::run_utility(options.utility_name, options.utility_args);
		return shut_down_other_modes(s, exit_ok);
	}

	if (preferences::load_compiled() && !compiled_level_index_is_whole()) {
		return shut_down_other_modes(s, EXIT_FAILURE);
	}
	const bool played = play_game(options);
	return shut_down_after_game(s, played ? exit_ok : EXIT_FAILURE);
}
