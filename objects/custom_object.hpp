// The game object of the system: built from a type or a saved "character" element, run cycle by cycle by
// its handler formulas, moved pixel by pixel, drawn, copied and written back to markup.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "formula/formula_fwd.hpp"
#include "gui/graphical_font.hpp"
#include "objects/blur_info.hpp"
#include "objects/custom_object_fwd.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/light_interface.hpp"
#include "objects/particle_system_interface.hpp"
#include "objects/solid_map.hpp"

struct collision_info;

namespace graphics
{
class color_transform;
class raster_distortion;
} // namespace graphics

namespace game_logic
{
class formula_variable_storage;
class map_formula_callable;
} // namespace game_logic

// A line of text drawn with an object in a bitmap font.
struct custom_object_text {
	std::string text;
	const_graphical_font_ptr font;
	int size;
	bool centered;
	// The text's extent at size 2, measured when it was set.
	rect dimensions;
	int alpha;
};

// Positions an object follows cycle by cycle; an empty list schedules nothing.
struct position_schedule {
	position_schedule() : speed(1) {}
	int speed;
	std::vector<int> x, y;
	std::vector<decimal> rotation;
};

class custom_object : public entity
{
  public:
	// Nested events deeper than this are a formula error naming the type and
	// event: handlers firing events at each other would otherwise recurse
	// until the stack runs out.
	static const int max_event_depth = 1000;
	// What an object's velocities, accelerations and cycle count are held to,
	// saved or set by a formula (which may set a cycle count as far below 0):
	// the physics multiplies a velocity by factors of up to a thousand, and a
	// cycle count is counted on for as many cycles again (years of play)
	// without leaving the range of int.
	static constexpr int max_speed = 1000000;
	// How many times larger an object's text may be drawn than its font.
	static constexpr int max_text_size = 1024;
	static constexpr const char* text_sizes = "the times a text's font is drawn larger";
	static constexpr int max_cycle = 1 << 30;
	// A parallax factor (thousandths): ten times the camera's movement
	// either way.
	static constexpr int max_parallax = 10000;
	static constexpr const char* speeds = "the hundredths of a pixel an object moves in a cycle";
	static constexpr const char* parallax_factors =
	    "the thousandths of the camera's movement an object follows";

	// A value a formula sets on an object of the type, held to min..max:
	// past them it is the nearer one, told once for the type and key with
	// the type's file.
	static int held_setting(const std::string& type_id, long long value, int min, int max, const char* key,
	                        const char* what)
	{
		return value >= min && value <= max ? static_cast<int>(value)
		                                    : hold_setting(type_id, value, min, max, key, what);
	}

	// x and y in whole pixels.
	custom_object(const std::string& type, int x, int y, bool face_right);
	// A saved "character" element; the node must not be null.
	explicit custom_object(zml::const_node_ptr node);
	custom_object(const custom_object& o);
	custom_object& operator=(const custom_object&) = delete;
	~custom_object() override;

	// Handlers evaluated since the counter was last cleared; the frame loop
	// reads and clears it once a frame.
	static int events_handled_count();
	static void reset_events_handled_count();

	// formula_callable
	void get_inputs(std::vector<game_logic::formula_input>* inputs) const override;
	void set_value(const std::string& key, const variant& value) override;
	void set_value_by_slot(int slot, const variant& value) override;
	variant get_value(const std::string& key) const override;
	variant get_value_by_slot(int slot) const override;

	// entity
	zml::node_ptr write_to_zml() const override;
	void setup_drawing() const override;
	// Draws the object's driver and attached objects (each with its own, first), then the object.
	void draw() const override;
	// While one lives, an object is drawn at most twice: once where draw() is called on it (the
	// level's place for its zorder), and once with the first object that holds or drives it, or
	// holds those, drawn in it. A level's frame opens one over its objects. Outside one, each
	// outermost draw() is a pass of its own. Passes nest; the outermost counts. Main thread only.
	class draw_pass
	{
	  public:
		draw_pass();
		~draw_pass();
		draw_pass(const draw_pass&) = delete;
		draw_pass& operator=(const draw_pass&) = delete;
	};
	void draw_label_and_group(const rect& visible) const override;
	void process(level& lvl) override;
	bool execute_command(const variant& cmd) override;
	void shift_position(int dx, int dy) override;
	void set_zsub_order(int value) override { zsub_order_ = value; }
	int parallax_scale_millis_x() const override { return parallax_scale_millis_.first; }
	int parallax_scale_millis_y() const override { return parallax_scale_millis_.second; }
	// Final, so that draw_order_values reads the members for them.
	int zorder() const final { return zorder_; }
	int zsub_order() const final { return zsub_order_; }
	const std::pair<int, int>* parallax_scale_millis() const override { return &parallax_scale_millis_; }
	int velocity_x() const override { return velocity_x_; }
	int velocity_y() const override { return velocity_y_; }
	bool point_standable(int x, int y, int* friction = nullptr, int* traction = nullptr,
	                     int* adjust_y = nullptr) const override;
	bool destroyed() const override { return hitpoints_ <= 0; }
	int surface_friction() const override;
	int surface_traction() const override;
	bool point_collides(int x, int y) const override;
	bool rect_collides(const rect& r) const override;
	const frame& default_frame() const override;
	// Final: the object's own cycle reads the frame directly.
	const frame& current_frame() const final { return *frame_; }
	rect draw_rect() const override;
	// Final, so that the standing test of the object's own cycle reads it inline.
	bool has_feet() const final { return has_feet_ && custom_object::solid() != nullptr; }
	bool body_harmful() const override;
	int time_in_frame() const override { return time_in_frame_; }
	int teleport_offset_x() const override;
	int teleport_offset_y() const override;
	bool no_move_to_standing() const override;
	bool reverse_global_vertical_zordering() const override;
	void die_silently() override { hitpoints_ = 0; }
	bool is_active(const rect& screen_area) const override;
	bool dies_on_inactive() const override;
	// Final, so that the activity test calls it inline.
	bool always_active() const final { return always_active_ || type_->always_active(); }
	const game_logic::formula_variable_storage* vars() const override { return vars_.get(); }
	game_logic::formula_variable_storage* vars() override { return vars_.get(); }
	bool body_passthrough() const override;
	bool is_vacant_vehicle() const override;
	void board_vehicle(level& lvl, const entity_ptr& player) override;
	void unboard_vehicle(level& lvl) override;
	void boarded_vehicle() override {}
	void unboarded_vehicle() override {}
	void set_sound_volume(int volume) override;
	int mass() const override;
	const_editor_entity_info_ptr editor_info() const override;
	entity_ptr clone() const override;
	entity_ptr backup() const override;
	game_logic::const_formula_ptr get_event_handler(int event_id) const override;
	void set_event_handler(int event_id, game_logic::const_formula_ptr handler) override;
	bool handle_event(const std::string& event,
	                  const game_logic::formula_callable* context = nullptr) override;
	// Most events of an object have no handler: those end here, at the cost of
	// a few loads. Final, so that the object's own cycle calls it inline.
	bool handle_event(int event_id, const game_logic::formula_callable* context = nullptr) final
	{
		return dispatch_event(event_id, context, true);
	}
	// Whether the object or its type has a handler for the event.
	bool may_handle_event(int event_id) const final
	{
		if (static_cast<std::size_t>(event_id) < event_handlers_.size() && event_handlers_[event_id]) {
			return true;
		}
		return type_->event_handler_in_place(event_id) != nullptr;
	}
	bool is_interactive() const override { return interactive_; }
	bool serializable() const override;
	const std::string& type_id() const override;
	void map_object_references(const std::map<entity_ptr, entity_ptr>& mapping) override;
	void move_to_standing(level& lvl) override;
	int hitpoints() const override { return hitpoints_; }
	int animation_change_count() const override { return animation_change_count_; }
	bool use_image_for_collisions() const override;
	const std::vector<light_ptr>& lights() const override { return rare_or_none().lights; }
	void swap_lights(std::vector<light_ptr>& lights) override
	{
		if (rare_ || !lights.empty()) {
			rare().lights.swap(lights);
		}
	}
	bool appears_at_difficulty(int difficulty) const override;
	// The lowest and highest difficulty at which the object exists; -1 is no bound.
	int min_difficulty() const { return min_difficulty_; }
	int max_difficulty() const { return max_difficulty_; }
	void set_difficulty_range(int min_difficulty, int max_difficulty)
	{
		min_difficulty_ = min_difficulty;
		max_difficulty_ = max_difficulty;
	}
	int parent_depth() const final { return parent_depth(0); }
	draw_values draw_order_values() const final;
	// Inline for the many types without a solid, which the cycle asks often; final, so
	// that the object's own code reads it without a virtual call.
	const solid_info* solid() const final { return type_->has_solid() ? frame_or_type_solid() : nullptr; }
	const solid_info* platform() const final
	{
		if (platform_solid_info_) {
			return platform_solid_info_.get();
		}
		// A platform area of its own, even an empty one, takes the type's place.
		return rare_ && rare_->platform_area ? nullptr : type_->platform().get();
	}
	// The platform first: its test needs no call, and the solid's is then the last thing done.
	bool has_solid_or_platform() const final
	{
		return custom_object::platform() != nullptr || custom_object::solid() != nullptr;
	}
	// What entity's recalculation does, with the frame and shapes read here without virtual calls:
	// every move of an object recomputes its rectangles.
	void recalculate_rects()
	{
		entity::recalculate_rects(*frame_, custom_object::solid(), custom_object::platform());
	}
	// Down minus up for players; 0 for every other object.
	virtual int vertical_control_input() const { return 0; }

	// The length of the parent chain above depth n; stops past 10. Out of
	// line: most objects have no parent, and their callers need not make room
	// for the walk up the chain.
	__attribute__((noinline)) int parent_depth(int n) const;

	// Fires the event and dies: hitpoints 0, then "die".
	void die();

	// Changes to the named animation of the type.
	void set_frame(const std::string& name);
	const std::string& frame_name() const { return frame_name_; }

	// 0: not standing; 1: on the back foot only; 2: on the front foot or the one foot.
	// Inline for the many objects without feet, which stand on nothing.
	int is_standing(const level& lvl, collision_info* info = nullptr) const
	{
		return has_feet() ? feet_standing(lvl, info) : 0;
	}
	int slope_standing_on(int range) const;

	void set_text(const std::string& text, const std::string& font, int size, bool centered);
	const boost::shared_ptr<custom_object_text>& text() const { return rare_or_none().text; }
	// The colour transform drawing uses; a shared white one when the object has none.
	const graphics::color_transform& draw_color() const;
	// Gives the object a colour of its own (white) when it has none.
	void make_draw_color();

	void set_parent(const entity_ptr& parent, const std::string& pivot);
	void set_platform_area(const rect& area);
	// Null removes the trail; an existing trail takes only the parameters.
	void set_blur(const blur_info* blur);
	const blur_info_ptr& blur() const { return rare_or_none().blur; }
	void add_particle_system(const std::string& key, const std::string& type);
	void move_driver();
	const entity_ptr& driver() const { return driver_; }
	void set_driver(const entity_ptr& d) { driver_ = d; }

	const const_custom_object_type_ptr& get_type() const { return type_; }
	const const_custom_object_type_ptr& base_type() const { return base_type_; }
	int time_in_frame_delta() const { return time_in_frame_delta_; }
	int accel_x() const { return accel_x_; }
	int accel_y() const { return accel_y_; }
	int cycle() const { return cycle_; }
	const position_schedule* schedule() const { return position_schedule_.get(); }
	const entity_ptr& standing_on() const { return standing_on_; }
	const std::string& parent_pivot() const { return parent_pivot_; }
	const entity_ptr& parent() const { return parent_; }
	const std::map<std::string, particle_system_ptr>& particle_systems() const
	{
		return rare_or_none().particle_systems;
	}
	// The argument of the innermost event in progress (null: none, or an event
	// without one) and how many of the object's events are in progress.
	const game_logic::formula_callable* event_arg() const { return event_arg_; }
	int event_depth() const { return event_depth_; }
	const rect* platform_area() const { return rare_ ? rare_->platform_area.get() : nullptr; }

  protected:
	// The stepped movement of one cycle (dx, dy in hundredths, in and out).
	void move_in_steps(level& lvl, int& dx, int& dy, bool standing);

  private:
	// What few objects have: areas of their own, a text, particle systems, a
	// blur trail, lights. Together behind one pointer, made on the first write
	// and kept from then on: the level's passes and the object's cycle read of
	// every object only whether it has any, in the lines they read anyway.
	struct rare_state {
		boost::shared_ptr<rect> activation_area;
		boost::shared_ptr<rect> draw_area;
		boost::shared_ptr<custom_object_text> text;
		// Even an empty one takes the type's platform's place.
		std::unique_ptr<rect> platform_area;
		std::map<std::string, particle_system_ptr> particle_systems;
		blur_info_ptr blur;
		std::vector<light_ptr> lights;
	};
	rare_state& rare()
	{
		if (!rare_) {
			rare_.reset(new rare_state);
		}
		return *rare_;
	}
	// The object's, or an empty one, for readers of its parts.
	const rare_state& rare_or_none() const { return rare_ ? *rare_ : no_rare_state(); }
	static const rare_state& no_rare_state();
	// What a copy of the object takes: its text, particle systems and trail (shared, as before),
	// not its areas nor its lights. Null when it has none of them.
	static std::unique_ptr<rare_state> copied_rare_state(const rare_state* of);
	// The particle systems', trail's and lights' parts of the cycle.
	void process_particle_systems();
	void process_blur_and_lights(int start_x, int start_y);

	// Both handlers of the event are chosen once, before either runs; only an
	// event that has one goes on to fire. Most objects have no handlers of
	// their own: theirs are the type's alone, chosen inline. hold_self false:
	// the caller holds the object for longer than the event lasts (its own
	// cycle does), and the event has no argument.
	bool dispatch_event(int event_id, const game_logic::formula_callable* context, bool hold_self)
	{
		if (!event_handlers_.empty()) {
			return dispatch_with_own_handlers(event_id, context, hold_self);
		}
		const game_logic::formula* const of_type = type_->event_handler_in_place(event_id);
		if (of_type == nullptr) {
			return false;
		}
		return hold_self ? fire_event(event_id, context, nullptr, of_type)
		                 : fire_cycle_event(event_id, nullptr, of_type);
	}
	bool dispatch_with_own_handlers(int event_id, const game_logic::formula_callable* context,
	                                bool hold_self);
	// An event of the object's own cycle, which holds the object throughout.
	bool handle_cycle_event(int event_id) { return dispatch_event(event_id, nullptr, false); }
	// Fire an event with the handlers chosen for it (one of them not null):
	// the first holds the object and the argument while it runs, the second
	// (for the object's own cycle) holds nothing and has no argument.
	bool fire_event(int event_id, const game_logic::formula_callable* context, const game_logic::formula* own,
	                const game_logic::formula* of_type);
	bool fire_cycle_event(int event_id, const game_logic::formula* own, const game_logic::formula* of_type);
	// What both do, with Scope for the level of events in progress.
	template <class Scope>
	bool run_event(int event_id, const game_logic::formula_callable* context, const game_logic::formula* own,
	               const game_logic::formula* of_type);
	// Runs one handler of an event and the commands of its value; false when
	// one of them swallows the event.
	bool run_handler(const game_logic::formula& handler);
	// Its way for any handler: the value executed as a command.
	bool run_general_handler(const game_logic::formula& handler);
	// Keeps a handler or type that is being replaced alive while an event runs.
	void retire_while_in_event(const boost::shared_ptr<const void>& old)
	{
		if (event_depth_ > 0 && old) {
			retired_.push_back(old);
		}
	}
	// One level of the object's events in progress, without and with holds
	// (defined with fire_event).
	class event_level;
	class held_event_level;
	// Holds only compile-time checks of the layout against the prefetch extents.
	static void check_prefetch_extents();

	// is_active past the players and the always-active flags: for an object
	// with an activation area, a text, a draw area or a type that goes
	// inactive only when standing.
	__attribute__((noinline)) bool is_active_by_own_rules(const rect& screen_area) const;
	// The last of the activity rules: the frame within the activation border
	// of the screen, moved by the parallax.
	inline bool frame_near_screen(const rect& screen_area) const;
	// The same for an object of a scrolling layer: the screen moved by its parallax.
	__attribute__((noinline)) bool frame_meets_parallax_screen(const rect& screen_area) const;
	// is_standing of an object with feet.
	int feet_standing(const level& lvl, collision_info* info) const;
	// The solid of a type that has one: the frame's own, else the type's.
	const solid_info* frame_or_type_solid() const;
	// may_have_solid_or_platform() of what platform() and solid() start from:
	// a platform of its own, the type's platform, the type's solid (of the
	// frame or the type). Kept in step by every write of type_ or
	// platform_solid_info_, which calls this after it.
	void note_solid_sources()
	{
		may_have_solid_or_platform_ = platform_solid_info_ || type_->platform() || type_->has_solid();
	}
	void init_from_type_frame();
	int frame_width() const;
	int frame_height() const;
	// The slots that get_value_by_slot and set_value_by_slot do not answer themselves.
	variant get_other_value_by_slot(int slot) const;
	void set_other_value_by_slot(int slot, const variant& value);
	[[gnu::noinline]] static int hold_setting(const std::string& type_id, long long value, int min, int max,
	                                          const char* key, const char* what);
	int held_setting(const variant& value, int min, int max, const char* key, const char* what) const
	{
		return held_setting(type_->id(), value.as_int(), min, max, key, what);
	}
	int held_position(const variant& value, const char* key) const
	{
		return held_setting(value, -max_position, max_position, key, positions);
	}
	// The solidity-checked position write of the x and y properties.
	void set_position_checked(int x, int y, bool restore_x, bool restore_y);
	void set_solid_position_checked(int x, int y, bool restore_x, bool restore_y);
	void set_dimensions(const variant& value, bool solid, bool invert);
	void set_area(boost::shared_ptr<rect>& area, const variant& value, const char* error);
	position_schedule& schedule_for_write();
	void set_type(const std::string& id);
	void set_variations(const variant& value);
	void follow_parent();
	void run_schedule();
	void move_vertically(level& lvl, int& dy, bool standing, bool& collided_below, collision_info& c);
	void move_horizontally(level& lvl, int dx, bool standing, bool collided_below, collision_info& c);
	void follow_slope(level& lvl, int pass, int s0, int y_before);
	void climb(level& lvl, int pass, int y_before);
	void fire_collision_events(int event_id, const collision_info& c, int damage);
	void draw_frame(int x, int y, bool plain) const;
	// What draw() draws of the object itself, after its driver and attached objects.
	void draw_own() const;

	// In the order of their use, as in the entity (see there), in groups of
	// 64 bytes: first the rest of the group the entity's last members start,
	// then what the level's passes read (the activity test, the draw keys, the
	// parent chain's depth, the list of solid objects), then the rest of the
	// object's own cycle, then what is read seldom. The entity's prefetch
	// extents (cycle_state_end and the activity state's) follow these groups:
	// moving a member across their ends means moving those too (a build with
	// them out of step fails).
	int velocity_x_, velocity_y_;
	int accel_x_, accel_y_;
	int time_in_frame_;
	int time_in_frame_delta_;

	// One line (checked in check_prefetch_extents): what the activity test,
	// the draw keys, the collision pass and the parent chain read, besides
	// the entity's first group.
	const_custom_object_type_ptr type_;
	const frame* frame_;
	entity_ptr parent_;
	int zorder_, zsub_order_;
	std::pair<int, int> parallax_scale_millis_;
	int activation_border_;
	bool always_active_;
	bool has_feet_;
	bool was_underwater_;
	bool loaded_;

	// See rare_state; the activity test and platform(), which the level's
	// list of solid objects asks, test it.
	std::unique_ptr<rare_state> rare_;

	const_solid_info_ptr platform_solid_info_;
	int hitpoints_;
	int last_cycle_active_;
	int previous_y_;
	int cycle_;
	int invincible_;
	int gravity_shift_;

	entity_ptr standing_on_;
	entity_ptr driver_;
	std::unique_ptr<position_schedule> position_schedule_;
	std::vector<game_logic::const_formula_ptr> event_handlers_;
	int fall_through_platforms_;
	// Not state of the object: how deeply its events nest right now.
	int event_depth_;

	// The innermost event's argument; each event keeps the one it hides and
	// puts it back, so the stack of arguments lives on the call stack.
	const game_logic::formula_callable* event_arg_;
	// Handlers and types replaced while an event of the object is in progress:
	// an event runs its handlers without holding them, so what it started with
	// stays alive here until the outermost event ends. Next to the
	// argument: the end of every event reads it.
	std::vector<boost::shared_ptr<const void>> retired_;
	game_logic::const_formula_ptr next_animation_formula_;

	// Read seldom.
	zml::node_ptr type_node_;
	const_custom_object_type_ptr base_type_;
	std::vector<std::string> current_variation_;
	std::string frame_name_;
	decimal rotate_;
	int max_hitpoints_;
	int sound_volume_;
	int animation_change_count_;
	int standing_on_prev_x_, standing_on_prev_y_;
	bool interactive_;
	bool parent_prev_facing_;
	unsigned shader_program_;
	int parent_prev_x_, parent_prev_y_;
	int min_difficulty_, max_difficulty_;
	boost::intrusive_ptr<game_logic::formula_variable_storage> vars_;
	boost::intrusive_ptr<game_logic::formula_variable_storage> tmp_;
	boost::intrusive_ptr<game_logic::map_formula_callable> tags_;
	entity_ptr last_hit_by_;
	boost::intrusive_ptr<graphics::raster_distortion> distortion_;
	// The draw passes the object was last drawn in (see draw_pass): in its own place, and with a
	// holder.
	mutable std::uint64_t drawn_in_pass_ = 0;
	mutable std::uint64_t held_in_pass_ = 0;
	boost::shared_ptr<graphics::color_transform> draw_color_;
	boost::shared_ptr<decimal> draw_scale_;
	boost::shared_ptr<rect> clip_area_;
	std::vector<std::string> fragment_shaders_, vertex_shaders_;
	mutable boost::intrusive_ptr<game_logic::map_formula_callable> shader_;
	std::string parent_pivot_;
};
