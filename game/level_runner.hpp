// Plays one level for the game loop: the fixed-rate frame cycle, the hot keys, the pause menu, deaths,
// level exits and the transitions between levels.
#pragma once

#include "game/scene_overlays.hpp"
#include "game/screen_position.hpp"
#include "gui/pause_game_dialog.hpp"
#include "objects/entity.hpp"

#include <functional>
#include <boost/intrusive_ptr.hpp>

#include <SDL.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

class level;
typedef boost::intrusive_ptr<level> level_ptr;

// The closing or opening animation of a level change.
enum class transition_kind { flip, fade, iris };

// The picture of a transition for fraction 0 (open) to 1 (closed).
typedef std::function<void(const level&, screen_position&, float fraction)> transition_frame_fn;

// What the runner asks of the clock, the window and the menus. The real one
// reads SDL and draws with OpenGL; tests put a fake clock and recorders here.
struct level_runner_backend {
	std::function<Uint32()> ticks;
	std::function<void(Uint32 ms)> delay;
	// The wall-clock second the per-second statistics roll over on.
	std::function<std::time_t()> wall_second;
	std::function<bool(SDL_Event* event)> poll_event;
	std::function<void(bool show)> show_cursor;
	std::function<void()> update_joysticks;
	std::function<void(level& lvl)> process_level;
	// One frame of the scene, then (when perf is not null) the statistics lines.
	std::function<void(const level& lvl, screen_position& pos, bool do_draw, const performance_data* perf)>
	    draw;
	// glFlush, then the buffer swap.
	std::function<void()> swap;
	// The scene into both buffers.
	std::function<void(const level& lvl, screen_position& pos)> draw_twice;
	std::function<void(const level& lvl, screen_position& pos, bool out, transition_kind kind)> transition;
	std::function<PAUSE_GAME_RESULT()> pause_menu;
	std::function<void(const std::string& path)> screenshot;
	// The window at the size given (a resize, or full screen toggled).
	std::function<void(int w, int h)> set_video_mode;
	// "to be continued...", until a key, a button or a closed window.
	std::function<void(const level& lvl)> end_sequence;
};

// SDL, OpenGL and the real menus.
level_runner_backend real_level_runner_backend();
// The backend runners use; the real one until replaced.
level_runner_backend& runner_backend();
void set_runner_backend(const level_runner_backend& backend);

class level_runner
{
  public:
	// All three are the game loop's own: the runner replaces the level in
	// lvl, and changes level_cfg (exits) and start_level_cfg ("Return to
	// Titlescreen").
	level_runner(level_ptr& lvl, std::string& level_cfg, std::string& start_level_cfg);

	// Plays until done; true when the player quit.
	bool play_level();
	// One frame; false when the runner must stop.
	bool play_cycle();
	void handle_pause_result(PAUSE_GAME_RESULT result);

	int cycle() const { return cycle_; }
	bool paused() const { return paused_; }
	bool done() const { return done_; }
	int die_at() const { return die_at_; }
	int skipped_frames() const { return skipped_frames_; }
	// Milliseconds the schedule has been moved by.
	int pause_time() const { return pause_time_; }
	Uint32 start_time() const { return start_time_; }

  private:
	// False when the player died without a save point.
	bool handle_death();
	// True when the frame ends here (another level came in, or a try to).
	bool follow_exit();
	// The finished level of that name, or null when it cannot be loaded: then
	// the fault is told, on standard error and on screen, and the runner
	// keeps the name so as not to try it again.
	level_ptr load_level_in_play(const std::string& name, const std::string& named_at = std::string());
	void handle_events();
	void handle_key(const SDL_keysym& key, SDLMod mod, bool* pause_menu);
	void save_game_to_file();
	void jump_to_next_level();
	void resize_window(int w, int h);
	void draw_frame(Uint32 deadline);
	void roll_over_statistics();
	void wait_for(Uint32 deadline);

	level_ptr& lvl_;
	std::string& level_cfg_;
	std::string& start_level_cfg_;
	bool quit_;
	std::time_t current_second_;
	int current_fps_, next_fps_;
	int current_cycles_, next_cycles_;
	int current_delay_, next_delay_;
	int current_draw_, next_draw_;
	int current_process_, next_process_;
	int current_flip_, next_flip_;
	int current_events_;
	std::string profile_text_;
	int skipped_frames_;
	int cycle_;
	int die_at_;
	bool paused_;
	bool done_;
	Uint32 start_time_;
	int pause_time_;
	// Levels this runner could not load: their exits lead nowhere while it plays.
	std::set<std::string> unloadable_levels_;
	// The last save point of the game Ctrl+W left: the player of a level jumped
	// into has none of its own until it saves, and a death comes back there.
	entity_ptr jumped_from_save_;
};

// Whether the key, pressed with the modifiers mod, is one of the game's hot
// keys (F11, and Ctrl with S, W, L, M, P or F, and Alt+P).
bool is_hot_key(const SDL_keysym& key, SDLMod mod);

// Ctrl, Shift, Alt, the locks and the like: pressed on their way to another
// key (Ctrl before the S of Ctrl+S), never an answer of their own.
bool is_modifier_key(SDLKey key);

// A key pressed while a screen of its own holds the frames (a message box):
// a hot key is never an answer. F11 takes the screenshot and Ctrl+M
// mutes, as in play; the others, which would change a level, its clock or
// the window under the screen, do nothing. True when the key was a hot key.
bool modal_hot_key(const SDL_keysym& key, SDLMod mod);

// The same while a conversation holds the frames, where Ctrl+S also saves, as
// in play.
bool conversation_hot_key(level& lvl, const SDL_keysym& key, SDLMod mod);

// 21 frames of a transition, one frame time apart; reads no events.
void run_transition(const level& lvl, screen_position& pos, bool out, const transition_frame_fn& frame);
transition_frame_fn transition_frame(transition_kind kind, bool out);
// The closing or opening name of a portal's transition: "flip", "fade",
// "instant" (none: false) or an iris for any other.
bool transition_for_name(const std::string& name, transition_kind* kind);

// The fade's darkness over a freshly drawn scene after the frames of the
// given fractions (0..1 each): every frame adds black at the low 8 bits of
// fraction × 128 over what the frames before left. A closing fade's last
// frame (fraction 0.99 or more) is black. Returns 0..1.
float fade_accumulated_alpha(const std::vector<float>& fractions, bool closing);

// Radius and bands of the iris for a fraction; the corners are drawn apart.
int iris_radius(float fraction);

// Ctrl+W's choice: the level after current in the sorted list of known
// levels, wrapping; one not in it counts as standing after the last. Empty
// when there are none.
std::string next_known_level(const std::vector<std::string>& levels, const std::string& current);
