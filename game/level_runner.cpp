// The level runner's frame cycle: the schedule, events and hot keys, processing, drawing and waiting.
#include "game/level_runner.hpp"

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_fwd.hpp"
#include "game/draw_scene.hpp"
#include "game/joystick.hpp"
#include "game/load_level.hpp"
#include "game/message_dialog.hpp"
#include "game/multiplayer.hpp"
#include "game/pause_scope.hpp"
#include "game/preferences.hpp"
#include "game/saved_game.hpp"
#include "game/controls.hpp"
#include "game/sound.hpp"
#include "game/stats.hpp"
#include "game/window_resize.hpp"
#include "graphics/font.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <vector>

namespace
{

void real_draw(const level& lvl, screen_position& pos, bool do_draw, const performance_data* perf)
{
	draw_scene(lvl, pos, nullptr, do_draw);
	if (perf) {
		draw_statistics_overlay(lvl, *perf);
	}
}

void real_swap()
{
	glFlush();
	SDL_GL_SwapBuffers();
}

void real_draw_twice(const level& lvl, screen_position& pos)
{
	for (int i = 0; i != 2; ++i) {
		draw_scene(lvl, pos, nullptr, true);
		real_swap();
	}
}

void real_transition(const level& lvl, screen_position& pos, bool out, transition_kind kind)
{
	run_transition(lvl, pos, out, transition_frame(kind, out));
}

void real_screenshot(const std::string& path)
{
	take_screenshot(path.c_str(), -1);
}

void real_set_video_mode(int w, int h)
{
	graphics::set_video_mode(w, h);
}

// The text is revealed letter by letter over black, then the game waits for
// a key, a joystick button or a closed window.
void real_end_sequence(const level& lvl)
{
	run_transition(lvl, last_draw_position(), false, transition_frame(transition_kind::fade, false));
	const std::string text = "to be continued...";
	graphics::texture t = font::render_text(text, graphics::color_white(), 48);
	const int x = graphics::screen_width() / 2 - t.width() / 2;
	const int y = graphics::screen_height() / 2 - t.height() / 2;
	const int len = static_cast<int>(text.size());
	for (int i = 0; i <= len; ++i) {
		const float fraction = static_cast<float>(i) / len;
		graphics::draw_rect(rect(0, 0, graphics::screen_width(), graphics::screen_height()),
		                    graphics::color(0, 0, 0, 255));
		graphics::blit_texture(t, x, y, static_cast<int>(fraction * t.width()), t.height(), 0.0f, 0.0f, 0.0f,
		                       fraction, 1.0f);
		real_swap();
		SDL_Delay(40);
	}
	// Only a press made once the screen is whole ends the wait: the presses
	// queued while the game faded out are dropped, and a key or button held
	// from play ends nothing until it is let go of and pressed again. Its
	// repeats come as presses of a key that is already down.
	bool closed = false;
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		closed = closed || event.type == SDL_QUIT;
	}
	int nkeys = 0;
	const Uint8* keys = SDL_GetKeyState(&nkeys);
	std::vector<bool> held(keys, keys + nkeys);
	joystick::update();
	bool held_buttons[6];
	for (int b = 0; b != 6; ++b) {
		held_buttons[b] = joystick::button(b);
	}
	bool done = closed;
	while (!done) {
		while (SDL_PollEvent(&event)) {
			if (event.type == SDL_QUIT) {
				closed = done = true;
			} else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
				const std::size_t key = event.key.keysym.sym;
				if (key >= held.size()) {
					held.resize(key + 1, false);
				}
				done = done || (event.type == SDL_KEYDOWN && !held[key]);
				held[key] = event.type == SDL_KEYDOWN;
			}
		}
		joystick::update();
		for (int b = 0; b != 6; ++b) {
			const bool down = joystick::button(b);
			done = done || (down && !held_buttons[b]);
			held_buttons[b] = down;
		}
		if (!done) {
			SDL_Delay(20);
		}
	}
	// Ctrl pressed on its way to Ctrl+S has ended the wait: the rest of that
	// key goes with the end screen, never as a save of the level the game
	// starts again with over the saved game.
	while (!closed && (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) != 0) {
		while (SDL_PollEvent(&event)) {
			closed = closed || event.type == SDL_QUIT;
		}
		if (!closed) {
			SDL_Delay(20);
		}
	}
}

level_runner_backend& current_backend()
{
	static level_runner_backend b = real_level_runner_backend();
	return b;
}

int elapsed(Uint32 since, Uint32 now)
{
	return static_cast<int>(now - since);
}

void add_player_record(const level& lvl, bool quit)
{
	const entity_ptr& p = lvl.player();
	if (!p || !p->is_human()) {
		return;
	}
	const point mid = p->midpoint();
	stats::add_record(lvl.id(), quit ? stats::record_ptr(new stats::quit_record(mid))
	                                 : stats::record_ptr(new stats::die_record(mid)));
}

bool is_saved_game_name(const std::string& name)
{
	return name == "save.cfg" || name == "autosave.cfg";
}

} // namespace

level_runner_backend real_level_runner_backend()
{
	level_runner_backend b;
	b.ticks = SDL_GetTicks;
	b.delay = SDL_Delay;
	b.wall_second = [] { return std::time(nullptr); };
	b.poll_event = [](SDL_Event* e) { return SDL_PollEvent(e) != 0; };
	b.show_cursor = [](bool show) { SDL_ShowCursor(show ? 1 : 0); };
	b.update_joysticks = joystick::update;
	b.process_level = [](level& lvl) { lvl.process(); };
	b.draw = real_draw;
	b.swap = real_swap;
	b.draw_twice = real_draw_twice;
	b.transition = real_transition;
	b.pause_menu = show_pause_game_dialog;
	b.screenshot = real_screenshot;
	b.set_video_mode = real_set_video_mode;
	b.end_sequence = real_end_sequence;
	return b;
}

level_runner_backend& runner_backend()
{
	return current_backend();
}

void set_runner_backend(const level_runner_backend& backend)
{
	current_backend() = backend;
}

std::string next_known_level(const std::vector<std::string>& levels, const std::string& current)
{
	if (levels.empty()) {
		return std::string();
	}
	const std::size_t n = levels.size();
	std::size_t index = n;
	for (std::size_t i = 0; i != n; ++i) {
		if (levels[i] == current) {
			index = i;
			break;
		}
	}
	return levels[(index + 1) % n];
}

level_runner::level_runner(level_ptr& lvl, std::string& level_cfg, std::string& start_level_cfg)
    : lvl_(lvl), level_cfg_(level_cfg), start_level_cfg_(start_level_cfg), quit_(false),
      current_second_(runner_backend().wall_second()), current_fps_(0), next_fps_(0), current_cycles_(0),
      next_cycles_(0), current_delay_(0), next_delay_(0), current_draw_(0), next_draw_(0),
      current_process_(0), next_process_(0), current_flip_(0), next_flip_(0), current_events_(0),
      skipped_frames_(0), cycle_(0), die_at_(-1), paused_(false), done_(false),
      start_time_(runner_backend().ticks()), pause_time_(-paused_ticks_total())
{
	const int waited = elapsed(start_time_, runner_backend().ticks());
	if (waited < 8) {
		runner_backend().delay(8 - waited);
	}
}

bool level_runner::play_level()
{
	sound::stop_looped_sounds(nullptr);
	lvl_->set_as_current_level();
	if (!lvl_->player()) {
		// The camera follows the player and is placed by it: with none (a level
		// a designer tries), it is placed at the level's corner, or the loading
		// screen would stay for good.
		const std::string told =
		    "The level " + file_name_quote(lvl_->id()) + " has no player: nothing can be played";
		std::cerr << "ERROR: " << told << "\n";
		add_shown_message(told);
		// Held as the camera holds itself: a level's edges may lie past what hundredths fit.
		const int far = INT_MAX / 100 - 200000;
		screen_position& pos = last_draw_position();
		pos.x = std::clamp(lvl_->boundaries().x(), -far, far) * 100;
		pos.y = std::clamp(lvl_->boundaries().y(), -far, far) * 100;
		pos.init = true;
	}
	while (!done_ && !quit_) {
		if (!play_cycle()) {
			return quit_;
		}
	}
	return quit_;
}

void level_runner::handle_pause_result(PAUSE_GAME_RESULT result)
{
	switch (result) {
	case PAUSE_GAME_QUIT:
		add_player_record(*lvl_, true);
		quit_ = true;
		done_ = true;
		break;
	case PAUSE_GAME_GO_TO_TITLESCREEN:
		done_ = true;
		start_level_cfg_ = "titlescreen.cfg";
		break;
	default:
		break;
	}
}

bool level_runner::play_cycle()
{
	level_runner_backend& b = runner_backend();
	const int first_invalid = controls::first_invalid_cycle();
	if (first_invalid >= 0) {
		lvl_->controls_cycle_hook(first_invalid);
		controls::mark_valid();
	}
	const bool single_player = controls::num_players() <= 1;
	if (!single_player) {
		lvl_->multiplayer_hook();
	}

	const int frame_time = preferences::frame_time_millis();
	Uint32 deadline = start_time_ + pause_time_ + paused_ticks_total() + frame_time * (cycle_ + 1);
	const Uint32 now = b.ticks();
	if (single_player && elapsed(deadline, now) > 0) {
		// A late frame moves the whole schedule instead of being caught up.
		const Uint32 moved = now + frame_time;
		pause_time_ += elapsed(deadline, moved);
		deadline = moved;
	}

	if (!handle_death()) {
		// Dead without a save point: the game loop returns to its start.
		return false;
	}
	if (follow_exit()) {
		return !done_;
	}

	b.update_joysticks();
	sound::process();
	if (!message_dialog::current()) {
		handle_events();
	}

	if (!message_dialog::current() && !paused_) {
		const Uint32 start = b.ticks();
		try {
			b.process_level(*lvl_);
		} catch (const interrupt_game_exception& e) {
			handle_pause_result(e.result);
		}
		b.show_cursor(false);
		next_process_ += elapsed(start, b.ticks());
	} else if (!message_dialog::current()) {
		pause_time_ += frame_time;
	} else {
		message_dialog::current()->process();
		pause_time_ += frame_time;
	}

	if (lvl_->end_game()) {
		b.end_sequence(*lvl_);
		done_ = true;
		return true;
	}

	draw_frame(deadline);
	++next_cycles_;
	roll_over_statistics();
	wait_for(deadline);
	if (!paused_) {
		++cycle_;
	}
	return !quit_;
}

void level_runner::draw_frame(Uint32 deadline)
{
	level_runner_backend& b = runner_backend();
	const Uint32 draw_start = b.ticks();
	// At most two frames in a row go undrawn.
	if (!(elapsed(deadline, draw_start) < 0 || skipped_frames_ >= 2)) {
		++skipped_frames_;
		return;
	}
	const bool skipping = is_skipping_dialogs();
	lvl_->fire_draw_event();
	performance_data perf;
	perf.frames = current_fps_;
	perf.cycles = current_cycles_;
	perf.idle_ms = current_delay_;
	perf.draw_ms = current_draw_;
	perf.process_ms = current_process_;
	perf.flip_ms = current_flip_;
	perf.runner_count = cycle_;
	perf.events = current_events_;
	perf.profile_text = profile_text_;
	const bool stats = !skipping && preferences::show_fps();
	b.draw(*lvl_, last_draw_position(), !skipping, stats ? &perf : nullptr);
	next_draw_ += elapsed(draw_start, b.ticks());

	// Every drawn frame spends at least one tick before the swap.
	const Uint32 t = b.ticks();
	if (b.ticks() == t) {
		b.delay(1 - elapsed(t, b.ticks()));
	}
	if (!skipping) {
		b.swap();
	}
	next_flip_ += elapsed(t, b.ticks());
	++next_fps_;
	skipped_frames_ = 0;
}

void level_runner::roll_over_statistics()
{
	const std::time_t second = runner_backend().wall_second();
	if (second == current_second_) {
		return;
	}
	current_second_ = second;
	current_fps_ = next_fps_;
	current_cycles_ = next_cycles_;
	current_delay_ = next_delay_;
	current_draw_ = next_draw_;
	current_process_ = next_process_;
	current_flip_ = next_flip_;
	next_fps_ = next_cycles_ = next_delay_ = next_draw_ = next_process_ = next_flip_ = 0;
	current_events_ = custom_object::events_handled_count();
	custom_object::reset_events_handled_count();
	profile_text_.clear();
}

void level_runner::wait_for(Uint32 deadline)
{
	level_runner_backend& b = runner_backend();
	int delay = elapsed(b.ticks(), deadline);
	if (delay < 1) {
		delay = 1;
	}
	next_delay_ += delay;
	if (is_skipping_dialogs()) {
		// The next frame is due at once: skipped dialogs play through at
		// processing speed.
		const int left = elapsed(b.ticks(), deadline);
		if (left > 0) {
			pause_time_ -= left;
		}
		return;
	}
	if (delay > 1) {
		b.delay(delay);
	}
}

void level_runner::handle_events()
{
	level_runner_backend& b = runner_backend();
	bool pause_menu = false;
	SDL_Event event;
	while (b.poll_event(&event)) {
		switch (event.type) {
		case SDL_QUIT:
			add_player_record(*lvl_, true);
			quit_ = true;
			done_ = true;
			break;
		case SDL_VIDEORESIZE:
			resize_window(event.resize.w, event.resize.h);
			break;
		case SDL_KEYDOWN:
			// The modifiers held when the key went down, not those held now: a quick
			// Ctrl+S has let go of Ctrl before the event is read.
			handle_key(event.key.keysym, event.key.keysym.mod, &pause_menu);
			break;
		default:
			break;
		}
	}
	if (pause_menu) {
		handle_pause_result(b.pause_menu());
	}
}

void level_runner::resize_window(int w, int h)
{
	if (!resize_keeping_aspect(preferences::window_width(), preferences::window_height(), w, h)) {
		return;
	}
	preferences::set_window_width(w);
	preferences::set_window_height(h);
	runner_backend().set_video_mode(w, h);
}

void level_runner::handle_key(const SDL_keysym& key, SDLMod mod, bool* pause_menu)
{
	level_runner_backend& b = runner_backend();
	const bool ctrl = (mod & KMOD_CTRL) != 0;
	const bool alt = (mod & KMOD_ALT) != 0;
	switch (key.sym) {
	case SDLK_ESCAPE:
		b.show_cursor(true);
		*pause_menu = true;
		break;
	case SDLK_F11:
		b.screenshot(std::string(preferences::user_data_path()) + "screenshot.png");
		break;
	case SDLK_s:
		if (ctrl) {
			save_game_to_file();
		}
		break;
	case SDLK_w:
		if (ctrl) {
			jump_to_next_level();
		}
		break;
	case SDLK_l:
		if (ctrl) {
			preferences::set_use_pixel_scaling(!preferences::use_pixel_scaling());
			surface_cache::invalidate_cache();
			graphics::texture::clear_textures();
		}
		break;
	case SDLK_m:
		if (ctrl) {
			sound::mute(!sound::muted());
		}
		break;
	case SDLK_p:
		if (ctrl) {
			paused_ = !paused_;
		} else if (alt) {
			preferences::set_use_pixel_scaling(!preferences::use_pixel_scaling());
		}
		break;
	case SDLK_f:
		if (ctrl) {
			preferences::set_fullscreen(!preferences::fullscreen());
			b.set_video_mode(graphics::screen_width(), graphics::screen_height());
		}
		break;
	default:
		break;
	}
}

bool is_hot_key(const SDL_keysym& key, SDLMod mod)
{
	if (key.sym == SDLK_F11) {
		return true;
	}
	if ((mod & KMOD_CTRL) != 0) {
		switch (key.sym) {
		case SDLK_s:
		case SDLK_w:
		case SDLK_l:
		case SDLK_m:
		case SDLK_p:
		case SDLK_f:
			return true;
		default:
			return false;
		}
	}
	return key.sym == SDLK_p && (mod & KMOD_ALT) != 0;
}

bool is_modifier_key(SDLKey key)
{
	return key >= SDLK_NUMLOCK && key <= SDLK_COMPOSE;
}

bool modal_hot_key(const SDL_keysym& key, SDLMod mod)
{
	if (!is_hot_key(key, mod)) {
		return false;
	}
	if (key.sym == SDLK_F11) {
		// A player may well want a picture of what is said or shown.
		runner_backend().screenshot(std::string(preferences::user_data_path()) + "screenshot.png");
	} else if (key.sym == SDLK_m && (mod & KMOD_CTRL) != 0) {
		sound::mute(!sound::muted());
	}
	return true;
}

bool conversation_hot_key(level& lvl, const SDL_keysym& key, SDLMod mod)
{
	if (key.sym == SDLK_s && (mod & KMOD_CTRL) != 0) {
		// The runner reads no keys meanwhile: a game saved mid-talk is not silently lost.
		save_game_for_player(lvl);
		return true;
	}
	return modal_hot_key(key, mod);
}

void level_runner::save_game_to_file()
{
	save_game_for_player(*lvl_);
}

void level_runner::jump_to_next_level()
{
	const std::string name = next_known_level(get_known_levels(), lvl_->id());
	if (name.empty()) {
		return;
	}
	const level_ptr next = load_level_in_play(name);
	if (!next) {
		return;
	}
	const entity_ptr& before = lvl_->player();
	if (const entity_ptr save = before && before->is_human() ? before->save_condition() : entity_ptr()) {
		jumped_from_save_ = save;
	}
	const entity_ptr& own = next->player();
	if (!next->saveable() && own && own->is_human()) {
		// Outside every game (the title), the level's own player goes on from
		// here, as the start of the program makes it.
		own->is_human()->set_current_level(name);
		own->save_game();
	}
	next->set_as_current_level();
	if (!next->music().empty()) {
		sound::play_music(next->music());
	}
	set_scene_title(next->title(), 150);
	lvl_ = next;
	// A death under way is left behind with its level: it would otherwise
	// bring the save point back over the level jumped to.
	die_at_ = -1;
}

bool level_runner::handle_death()
{
	if (die_at_ <= 0 && lvl_->players().size() == 1 && lvl_->player() && lvl_->player()->is_human() &&
	    lvl_->player()->hitpoints() <= 0) {
		die_at_ = cycle_;
	}
	if (die_at_ <= 0 || cycle_ < die_at_ + 30) {
		return true;
	}
	die_at_ = -1;
	// The player may have left the level meanwhile (a script removed it):
	// there is no one to bring back, and play goes on.
	const entity_ptr player = lvl_->player();
	if (!player || !player->is_human()) {
		return true;
	}
	const std::vector<entity_ptr> chars = lvl_->get_chars();
	for (const entity_ptr& c : chars) {
		c->handle_event(OBJECT_EVENT_PLAYER_DEATH);
	}
	add_player_record(*lvl_, false);
	const entity_ptr save = player->save_condition() ? player->save_condition() : jumped_from_save_;
	// A save point without hit points (one taken before saving a dying player
	// was refused) would only die again at once: the game starts anew instead.
	if (!save || !save->is_human() || save->hitpoints() <= 0) {
		return false;
	}
	level_runner_backend& b = runner_backend();
	b.draw_twice(*lvl_, last_draw_position());
	const std::string reload = save->is_human()->current_level();
	preload_level(reload);
	b.transition(*lvl_, last_draw_position(), true, transition_kind::fade);
	sound::stop_looped_sounds(nullptr);
	const level_ptr next = load_level_in_play(reload);
	if (!next) {
		// Told on screen; with no level to come back in, the game goes on at
		// the title (the level it started from may be the one refused).
		start_level_cfg_ = "titlescreen.cfg";
		return false;
	}
	if (!next->music().empty()) {
		sound::play_music(next->music());
	}
	set_scene_title(next->title(), 150);
	// The save point comes back as it was saved: what a new life begins with
	// (whole hit points, say) is the game's own, in its "load_checkpoint".
	next->add_player(save);
	next->set_as_current_level();
	save->save_game();
	save->handle_event(OBJECT_EVENT_LOAD_CHECKPOINT);
	place_entity_in_level(*next, *save);
	lvl_ = next;
	last_draw_position() = screen_position();
	return true;
}

bool transition_for_name(const std::string& name, transition_kind* kind)
{
	if (name == "instant") {
		return false;
	}
	*kind = name == "flip"   ? transition_kind::flip
	        : name == "fade" ? transition_kind::fade
	                         : transition_kind::iris;
	return true;
}

namespace
{

// The labelled object's point, facing-adjusted, or the portal's own point.
point arrival_at_label(const level& lvl, const level::portal& p, bool* labelled)
{
	*labelled = false;
	if (p.dest_label.empty()) {
		return p.dest;
	}
	const entity_ptr target = lvl.get_entity_by_label(p.dest_label);
	if (!target) {
		return p.dest;
	}
	*labelled = true;
	const int s = target->face_right() ? 1 : -1;
	return point(target->x() + s * target->teleport_offset_x(), target->y() + target->teleport_offset_y());
}

// A portal's destination is its level file's, in this level or another: held to where an object may
// stand.
void place_at_arrival(entity& e, const point& arrival)
{
	const auto held = [](int v) { return 100 * std::clamp(v, -entity::max_position, entity::max_position); };
	e.set_centi_pos(held(arrival.x), held(arrival.y));
}

void move_player(level& lvl, entity& player, const point& arrival)
{
	place_at_arrival(player, arrival);
	if (!player.no_move_to_standing()) {
		player.move_to_standing(lvl);
	}
}

// Back over the level's edge the player stepped past, so that an edge, or an
// exit at the level's end, leading to a level that cannot be loaded holds the
// player like a wall.
void keep_player_inside(level& lvl)
{
	const entity_ptr player = lvl.player();
	if (!player) {
		return;
	}
	const rect body = player->body_rect();
	const rect& bounds = lvl.boundaries();
	int dx = 0;
	if (body.x() < bounds.x()) {
		dx = bounds.x() - body.x();
	} else if (bounds.x2() < body.x2()) {
		dx = bounds.x2() - body.x2();
	}
	if (dx != 0) {
		player->set_centi_pos(player->centi_x() + dx * 100, player->centi_y());
	}
}

// A level given up while it was finished may have set the controls up for
// itself (its sub-levels are finished first): they go back to the played level's.
void controls_back_to(const level& lvl)
{
	controls::new_level(lvl.cycle(), lvl.players().empty() ? 1 : int(lvl.players().size()),
	                    multiplayer::slot());
}

// What the message of a level that could not be loaded prints of the reason
// (the name is quoted by its start, as every data error quotes one).
const std::size_t max_printed_reason = 4096;

} // namespace

level_ptr level_runner::load_level_in_play(const std::string& name, const std::string& named_at)
{
	std::string reason;
	try {
		// The level being played is there to go back to: bad data in the
		// other one must not end the game and take the player's progress.
		const data_errors_unwind_scope unwind;
		return load_level(name);
	} catch (const std::exception& e) {
		reason = e.what();
	} catch (const zml::parse_error& e) {
		// A saved game, read afresh each time (the save point of a game gone
		// on from it): the first line names the file and line.
		reason = e.message.substr(0, e.message.find('\n'));
	} catch (const game_logic::formula_error&) {
		// The formula language has written where.
		reason = "a formula in it does not compile";
	}
	unloadable_levels_.insert(name);
	controls_back_to(*lvl_);
	// A data error may quote megabytes (a type name, a title): its start tells
	// what and where.
	// A neighbour or a portal is named with the level and line that lead to it.
	std::cerr << "COULD NOT LOAD LEVEL " << file_name_quote(name) << ": "
	          << (named_at.empty() ? std::string() : "named at " + named_at + ", ")
	          << scene_overlays::cut_text(reason, max_printed_reason) << "\n";
	// The player, who has not asked for debug mode, is told too: the list of
	// shown messages stays on screen.
	const std::string data_prefix = QUILLBY_DATA_ERROR_PREFIX;
	if (reason.compare(0, data_prefix.size(), data_prefix) == 0) {
		reason.erase(0, data_prefix.size());
	}
	add_shown_message("The level " + file_name_quote(name) + " could not be loaded:");
	for (const std::string& line : scene_overlays::shown_message_lines(reason)) {
		add_shown_message(line);
	}
	return level_ptr();
}

bool level_runner::follow_exit()
{
	const level::portal* found = lvl_->get_portal();
	if (!found) {
		return false;
	}
	if (unloadable_levels_.count(found->level_dest)) {
		// Told when it failed; the player goes on here, inside the level (an exit
		// at its end would otherwise let the player walk out of it and fall).
		keep_player_inside(*lvl_);
		return false;
	}
	level::portal portal = *found;
	const std::string previous_cfg = level_cfg_;
	const std::string previous_music = sound::current_music();
	level_cfg_ = portal.level_dest;
	level_runner_backend& b = runner_backend();

	if (portal.level_dest.empty()) {
		bool labelled = false;
		const point arrival = arrival_at_label(*lvl_, portal, &labelled);
		last_draw_position() = screen_position();
		const entity_ptr player = lvl_->player();
		if (player && player->is_human()) {
			move_player(*lvl_, *player, arrival);
			lvl_->player_arrived();
		}
		return false;
	}

	if (preferences::load_compiled()) {
		const level::summary s = level::get_summary(level_cfg_);
		if (!s.music.empty()) {
			sound::play_music(s.music);
		}
	}
	b.draw_twice(*lvl_, last_draw_position());
	transition_kind kind = transition_kind::iris;
	const bool animated = transition_for_name(portal.transition, &kind);
	if (animated && kind == transition_kind::fade) {
		preload_level(level_cfg_);
	}
	if (animated) {
		b.transition(*lvl_, last_draw_position(), true, kind);
	}
	sound::stop_looped_sounds(nullptr);

	level_ptr next;
	if (is_saved_game_name(level_cfg_)) {
		// A missing or damaged save must not end the game: say so and stay. A
		// save naming an object type the game no longer has is refused before
		// it is built; any other bad data met while it is built is refused too.
		std::string problem = saved_game_problem(level_cfg_);
		if (problem.empty()) {
			try {
				const data_errors_unwind_scope unwind;
				next = load_level(level_cfg_);
			} catch (const zml::parse_error& e) {
				problem = e.message.substr(0, e.message.find('\n'));
			} catch (const std::exception& e) {
				problem = e.what();
			}
		}
		if (!problem.empty()) {
			tell_saved_game_problem(level_cfg_, problem);
			next.reset();
			controls_back_to(*lvl_);
		}
		if (!next) {
			level_cfg_ = previous_cfg;
			last_draw_position() = screen_position();
			return true;
		}
	} else {
		next = load_level_in_play(level_cfg_, portal.named_at);
		if (!next) {
			// The player stays where they are, with everything they have.
			level_cfg_ = previous_cfg;
			if (sound::current_music() != previous_music && !previous_music.empty()) {
				sound::play_music(previous_music);
			}
			keep_player_inside(*lvl_);
			if (animated) {
				b.transition(*lvl_, last_draw_position(), false, kind);
			}
			return true;
		}
	}
	if (!preferences::load_compiled() && !next->music().empty()) {
		sound::play_music(next->music());
	}

	bool labelled = false;
	point arrival = arrival_at_label(*next, portal, &labelled);
	if (labelled) {
		portal.dest_starting_pos = false;
	}
	next->set_as_current_level();
	set_scene_title(next->title(), 150);
	if (portal.dest_str.empty()) {
		if (portal.dest_starting_pos && next->player() && next->player()->is_human()) {
			arrival = point(next->player()->x(), next->player()->y());
		}
	} else {
		arrival = next->get_dest_from_str(portal.dest_str);
	}

	const entity_ptr player = lvl_->player();
	const entity_ptr own = next->player();
	if (!next->saveable() && own && own->is_human() && !portal.saved_game) {
		// A level that is no place to go on from (the title) is outside every
		// game: the player arriving leaves the game it was in behind, and the
		// level's own player, new as at a start, is the one that goes on from
		// here, as the start of the program makes it.
		place_at_arrival(*own, arrival);
		if (!own->no_move_to_standing()) {
			own->move_to_standing(*next);
		}
		own->is_human()->set_current_level(level_cfg_);
		own->save_game();
	} else if (portal.saved_game && own && own->is_human()) {
		// A game gone on from the save comes back to it at a death, as one the
		// program started on it does, until it is saved again.
		own->is_human()->set_current_level(level_cfg_);
		own->save_game();
	} else if (player && player->is_human() && !portal.saved_game) {
		place_at_arrival(*player, arrival);
		next->add_player(player);
		if (!player->no_move_to_standing()) {
			player->move_to_standing(*next);
		}
		player->handle_event("enter_level");
	}

	if (lvl_->players().size() != next->players().size()) {
		lvl_ = next;
		done_ = true;
		throw multiplayer_exception();
	}
	lvl_ = next;
	last_draw_position() = screen_position();
	if (animated && kind == transition_kind::flip) {
		b.transition(*lvl_, last_draw_position(), false, transition_kind::flip);
	}
	return true;
}
