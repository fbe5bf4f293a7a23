// Fakes for level runner tests: a clock and window that only record, and objects that can be players.
#pragma once

#include "game/level_runner.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/light_interface.hpp"
#include "objects/player_info.hpp"

#include <boost/scoped_ptr.hpp>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace runner_test
{

// SDL's video on its dummy driver with a texture and a font manager, for a test
// suite's whole run: levels and dialogs are built without a window.
void start_headless_video();
void stop_headless_video();

// The game's data read from the working directory's "data" as the program reads it at start (the tiles,
// fonts, schemas and user functions), with the caches of object types and levels emptied first.
void load_game_data();

// An object with a frame, hit points, and a log of the events it receives;
// a player when made so, with a save point its save_game copies.
class test_entity : public entity
{
  public:
	test_entity(int x, int y, bool human, bool face_right = true);
	test_entity(const test_entity& o);

	const player_info* is_human() const override { return player_.get(); }
	player_info* is_human() override { return player_.get(); }
	int hitpoints() const override { return hitpoints_; }
	void set_hitpoints(int h) { hitpoints_ = h; }
	void save_game() override;
	entity_ptr save_condition() const override { return save_; }
	void clear_save() { save_.reset(); }
	int teleport_offset_x() const override { return teleport_x_; }
	int teleport_offset_y() const override { return teleport_y_; }
	void set_teleport_offset(int x, int y)
	{
		teleport_x_ = x;
		teleport_y_ = y;
	}
	bool handle_event(const std::string& event,
	                  const game_logic::formula_callable* context = nullptr) override;
	bool handle_event(int event_id, const game_logic::formula_callable* context = nullptr) override;
	// Event names, built-in ones by number ("#1").
	const std::vector<std::string>& events() const { return events_; }
	int standing_moves() const { return standing_moves_; }
	void move_to_standing(level&) override { ++standing_moves_; }

	zml::node_ptr write_to_zml() const override;
	void draw() const override {}
	void draw_label_and_group(const rect&) const override {}
	bool execute_command(const variant&) override { return true; }
	void set_zsub_order(int) override {}
	bool destroyed() const override { return false; }
	bool point_collides(int, int) const override { return false; }
	bool rect_collides(const rect&) const override { return false; }
	const frame& default_frame() const override { return *frame_; }
	const frame& current_frame() const override { return *frame_; }
	rect draw_rect() const override { return frame_rect(); }
	int time_in_frame() const override { return 0; }
	void die_silently() override { hitpoints_ = 0; }
	bool is_active(const rect&) const override { return true; }
	void set_sound_volume(int) override {}
	int mass() const override { return 100; }
	entity_ptr backup() const override { return entity_ptr(new test_entity(*this)); }
	const std::string& type_id() const override { return type_; }
	const std::vector<light_ptr>& lights() const override { return lights_; }
	void swap_lights(std::vector<light_ptr>& l) override { lights_.swap(l); }
	bool appears_at_difficulty(int) const override { return true; }
	const solid_info* solid() const override { return nullptr; }
	const solid_info* platform() const override { return nullptr; }
	bool use_image_for_collisions() const override { return false; }
	variant get_value(const std::string&) const override { return variant(); }

  private:
	boost::shared_ptr<frame> frame_;
	boost::scoped_ptr<player_info> player_;
	int hitpoints_ = 4;
	entity_ptr save_;
	int teleport_x_ = 0, teleport_y_ = 0;
	int standing_moves_ = 0;
	std::string type_ = "test_entity";
	std::vector<light_ptr> lights_;
	std::vector<std::string> events_;
};
typedef boost::intrusive_ptr<test_entity> test_entity_ptr;

// A level that knows the name it was built for.
class named_level : public level
{
  public:
	explicit named_level(const std::string& name) : name(name) {}
	std::string name;
};

// The clock, the window and the menus of a runner, all recorded. Time passes
// only through delay() and the costs below.
struct fake_backend {
	fake_backend();
	~fake_backend();

	Uint32 now = 1000;
	std::time_t second = 0;
	// Milliseconds one level cycle and one drawing take; by cycle when listed.
	int process_cost = 5;
	std::vector<int> process_costs;
	int draw_cost = 2;
	int cycles_processed = 0;

	std::vector<Uint32> delays;
	// The time each frame was drawn at, and whether it was really drawn.
	std::vector<Uint32> drawn_at;
	std::vector<bool> drawn_for_real;
	int swaps = 0;
	std::deque<SDL_Event> events;
	// "out flip", "in flip", "out fade", "out iris".
	std::vector<std::string> transitions;
	int pause_menus = 0;
	PAUSE_GAME_RESULT pause_result = PAUSE_GAME_CONTINUE;
	std::vector<std::string> screenshots;
	std::vector<std::pair<int, int>> video_modes;
	int end_sequences = 0;

	void key(SDLKey sym, SDLMod mod = KMOD_NONE);
	void push(Uint8 type);

  private:
	level_runner_backend saved_;
};

// Levels built by name on request: what each name becomes, the names asked
// for, and the threads they were built on.
struct fake_levels {
	fake_levels();
	~fake_levels();
	// A new level for a name; the default makes an empty named level.
	std::function<level*(const std::string&)> make;
	std::vector<std::string> built;
	std::vector<bool> built_off_main_thread;
};

} // namespace runner_test
