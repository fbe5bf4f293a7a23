// The base of every object in a level: position, facing, label, group, solidity masks, cached rectangles,
// scheduled commands, controls, attached objects, and the virtual interface the rest of the game uses.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "core/variant.hpp"
#include "formula/formula_fwd.hpp"
#include "objects/current_generator_interface.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class entity;
class frame;
class level;
class light;
class player_info;
class powerup;
class solid_info;
class editor_entity_info;

namespace game_logic
{
class formula_variable_storage;
}

typedef boost::intrusive_ptr<entity> entity_ptr;
typedef boost::intrusive_ptr<const entity> const_entity_ptr;
typedef boost::intrusive_ptr<light> light_ptr;
typedef boost::shared_ptr<const powerup> const_powerup_ptr;
typedef boost::shared_ptr<const editor_entity_info> const_editor_entity_info_ptr;

class entity : public game_logic::zml_serializable_formula_callable
{
  public:
	// The controls, always in this order.
	enum CONTROL_ITEM {
		CONTROL_UP,
		CONTROL_DOWN,
		CONTROL_LEFT,
		CONTROL_RIGHT,
		CONTROL_ATTACK,
		CONTROL_JUMP,
		CONTROL_TONGUE,
		NUM_CONTROLS
	};

	// "No feet position recorded yet".
	static const int no_feet_record = INT_MIN;

	// x and y in whole pixels.
	entity(int x, int y, bool face_right);
	// Reads "x", "y", "face_right", "upside_down", "group", "respawn" and
	// "platform_motion_x"; the node must not be null.
	explicit entity(zml::const_node_ptr node);
	entity(const entity& o);
	entity& operator=(const entity&) = delete;
	virtual ~entity();

	// Every object class comes from the object pool (objects/object_pool.hpp),
	// packed with the others; the size freed is that of the object's class.
	static void* operator new(std::size_t size);
	static void operator delete(void* p, std::size_t size);

	// The concrete object for a saved "character" node; defined with the
	// object classes.
	static entity_ptr build(zml::const_node_ptr node);

	// "_" and a 32-bit hash of the seed (the object's kind) and the position in
	// lower-case hexadecimal, the next of a fixed sequence while a live object
	// holds that label.
	void generate_label(const std::string& seed = std::string());
	// How many live objects hold the label.
	static int label_holders(const std::string& label);
	// How many labels generate_label has tried in all (for tests and statistics).
	static std::uint64_t label_steps();

	// Commands waiting for a level cycle, kept sorted by cycle (then value).
	void add_scheduled_command(int cycle, const variant& cmd);
	// The first waiting command whose cycle has come, removed; null when none.
	variant get_scheduled_command(int cycle);
	const std::vector<std::pair<int, variant>>& scheduled_commands() const { return scheduled_commands_; }

	const std::vector<entity_ptr>& attached_objects() const { return attached_objects_; }
	// Nothing changes when the list holds the same objects in the same places. An object that holds
	// this one, itself or through its own attached objects, is left out: no ring of them forms.
	void set_attached_objects(const std::vector<entity_ptr>& v);

	const current_generator_ptr& get_current_generator() const { return current_generator_; }
	void set_current_generator(current_generator* generator);

	// What a position a formula sets or a saved game holds is held to, in
	// whole pixels either way: kept in hundredths, it leaves room in an int
	// for hundreds of cycles of movement at an object's top speed.
	static constexpr int max_position = 1 << 24;
	static constexpr const char* positions = "the pixels an object may stand at";
	// The highest group a file may place an object in.
	static constexpr int max_group = 65535;

	// Position: pixel values are hundredths divided by 100, rounded down.
	int x() const { return floor_div100(x_); }
	int y() const { return floor_div100(y_); }
	int centi_x() const { return x_; }
	int centi_y() const { return y_; }
	// Whole pixels; the rectangles are recomputed.
	void set_pos(int x, int y);
	void set_centi_pos(int x, int y);

	const std::string& label() const { return label_; }
	void set_label(const std::string& label);
	int group() const { return group_; }
	void set_group(int group) { group_ = group; }
	int get_id() const { return id_; }
	void set_id(int id) { id_ = id; }
	bool respawn() const { return respawn_; }
	void set_respawn(bool value) { respawn_ = value; }
	bool face_right() const { return face_right_; }
	bool upside_down() const { return upside_down_; }
	bool face_dir() const { return face_right_; }

	std::uint32_t solid_dimensions() const { return solid_dimensions_; }
	std::uint32_t weak_solid_dimensions() const { return weak_solid_dimensions_; }
	std::uint32_t collide_dimensions() const { return collide_dimensions_; }
	std::uint32_t weak_collide_dimensions() const { return weak_collide_dimensions_; }
	// The weak masks always hold the strong ones too.
	void set_solid_dimensions(std::uint32_t strong, std::uint32_t weak);
	void set_collide_dimensions(std::uint32_t strong, std::uint32_t weak);

	bool control_status(CONTROL_ITEM c) const { return controls_[c]; }
	void set_control_status(CONTROL_ITEM c, bool value) { controls_[c] = value; }
	// A player object reads the controls recorded for the cycle; any other
	// object keeps its own.
	void read_controls(int cycle);

	int platform_motion_x() const { return platform_motion_x_; }
	void set_platform_motion_x(int value) { platform_motion_x_ = value; }

	// Geometry, in level pixels, from the position, facing and current frame.
	const rect& solid_rect() const { return solid_rect_; }
	const rect& frame_rect() const { return frame_rect_; }
	const rect& platform_rect() const { return platform_rect_; }
	// The solid and platform shapes as they were at the last recalculation.
	const solid_info* cached_solid() const { return solid_; }
	const solid_info* cached_platform() const { return platform_; }
	void recalculate_rects();

	int feet_x() const;
	int feet_y() const;
	rect body_rect() const;
	rect attack_rect() const;
	point midpoint() const;
	// The named pivot of the current frame; "" gives the midpoint.
	point pivot(const std::string& name) const;
	bool point_is_transparent(int x, int y) const;

	// Hundredths of a pixel; true when the pixel position changed (the
	// rectangles were then recomputed). The position stops at max_position
	// pixels either way, however far it is moved.
	bool move_by(long long dx, long long dy);

	// How far the feet moved since the record made at the start of the cycle.
	int last_move_x() const;
	int last_move_y() const;

	// Fills the solid rectangle, the attack area and the feet mark when hit
	// boxes are shown.
	void draw_debug_rects() const;

	// The virtual interface, in slot order.
	virtual zml::node_ptr write_to_zml() const = 0;
	zml::node_ptr serialize_to_zml() const override { return write_to_zml(); }

	virtual void setup_drawing() const {}
	virtual void draw() const = 0;
	// The editor's overlay: the label and the group. visible is the part of the
	// level on screen, in the coordinates the object is drawn in.
	virtual void draw_label_and_group(const rect& visible) const = 0;

	virtual const player_info* is_human() const { return nullptr; }
	virtual player_info* is_human() { return nullptr; }

	// The entity part of one cycle: records the feet position.
	virtual void process(level& lvl);
	virtual bool execute_command(const variant& cmd) = 0;

	// Moves the object and its feet record by whole pixels.
	virtual void shift_position(int dx, int dy);

	virtual void set_zsub_order(int value) = 0;
	virtual int parallax_scale_millis_x() const { return 1000; }
	virtual int parallax_scale_millis_y() const { return 1000; }
	virtual int zorder() const { return 0; }
	virtual int zsub_order() const { return 0; }
	// The object's own pair (x, y), null when it has none.
	virtual const std::pair<int, int>* parallax_scale_millis() const { return nullptr; }

	virtual int velocity_x() const { return 0; }
	virtual int velocity_y() const { return 0; }

	virtual bool point_standable(int x, int y, int* friction = nullptr, int* traction = nullptr,
	                             int* adjust_y = nullptr) const
	{
		(void)x, (void)y, (void)friction, (void)traction, (void)adjust_y;
		return false;
	}

	virtual bool destroyed() const = 0;
	virtual int surface_friction() const { return 0; }
	virtual int surface_traction() const { return 0; }
	virtual bool point_collides(int x, int y) const = 0;
	virtual bool rect_collides(const rect& r) const = 0;

	virtual const frame& default_frame() const = 0;
	virtual const frame& current_frame() const = 0;
	virtual rect draw_rect() const = 0;

	virtual bool has_feet() const { return solid_ != nullptr; }
	// Turns round keeping feet_x where it is (one body for every class).
	virtual void set_face_right(bool facing);
	// Stores the flag only.
	virtual void set_upside_down(bool value);
	virtual bool body_harmful() const { return true; }
	virtual int time_in_frame() const = 0;

	virtual int teleport_offset_x() const { return 0; }
	virtual int teleport_offset_y() const { return 0; }
	virtual bool no_move_to_standing() const { return false; }
	virtual bool reverse_global_vertical_zordering() const { return false; }

	virtual void die_silently() = 0;
	virtual bool is_active(const rect& screen_area) const = 0;
	virtual bool dies_on_inactive() const { return false; }
	virtual bool always_active() const { return false; }

	virtual const game_logic::formula_variable_storage* vars() const { return nullptr; }
	virtual game_logic::formula_variable_storage* vars() { return nullptr; }

	virtual bool body_passthrough() const { return false; }
	virtual int vertical_look() const { return 0; }
	virtual bool is_vacant_vehicle() const { return false; }
	virtual void board_vehicle(level& lvl, const entity_ptr& player) { (void)lvl, (void)player; }
	virtual void unboard_vehicle(level& lvl) { (void)lvl; }
	virtual void boarded_vehicle() {}
	virtual void unboarded_vehicle() {}

	virtual void set_sound_volume(int volume) = 0;
	virtual int mass() const = 0;

	virtual const_editor_entity_info_ptr editor_info() const;
	virtual entity_ptr clone() const { return entity_ptr(); }
	virtual entity_ptr backup() const = 0;

	// Applies this object's current to the target's velocity.
	virtual void generate_current(const entity& target, int* velocity_x, int* velocity_y);

	virtual game_logic::const_formula_ptr get_event_handler(int event_id) const;
	virtual void set_event_handler(int event_id, game_logic::const_formula_ptr handler)
	{
		(void)event_id, (void)handler;
	}
	virtual bool handle_event(const std::string& event, const game_logic::formula_callable* context = nullptr)
	{
		(void)event, (void)context;
		return false;
	}
	virtual bool handle_event(int event_id, const game_logic::formula_callable* context = nullptr)
	{
		(void)event_id, (void)context;
		return false;
	}
	// False only when handle_event would surely do nothing with the event,
	// so that a caller may skip making its argument.
	virtual bool may_handle_event(int event_id) const
	{
		(void)event_id;
		return true;
	}

	virtual bool is_interactive() const { return false; }
	virtual bool serializable() const { return true; }
	virtual const std::string& type_id() const = 0;
	virtual void map_object_references(const std::map<entity_ptr, entity_ptr>& mapping) { (void)mapping; }
	virtual void save_game() {}
	virtual void move_to_standing(level& lvl) { (void)lvl; }
	virtual int hitpoints() const { return 1; }

	virtual void powerup_hook(const_powerup_ptr p) { (void)p; }
	virtual int powerup_count(const_powerup_ptr p) const
	{
		(void)p;
		return 0;
	}
	virtual const std::vector<const_powerup_ptr>& powerups() const;
	virtual const std::vector<const_powerup_ptr>& secondary_powerups() const;

	virtual bool enter_portal_requested() const { return false; }
	virtual void transition_hook() {}
	virtual void player_death_hook() {}
	virtual entity_ptr save_condition() const { return entity_ptr(); }
	virtual void dead_player_hook() {}

	virtual int animation_change_count() const { return 0; }
	virtual bool use_image_for_collisions() const { return false; }

	virtual const std::vector<light_ptr>& lights() const = 0;
	virtual void swap_lights(std::vector<light_ptr>& lights) = 0;
	virtual bool appears_at_difficulty(int difficulty) const = 0;
	virtual int parent_depth() const { return 0; }

	// What the draw order and the processing order read of an object: its
	// layer, sub-layer, midpoint and parent depth.
	struct draw_values {
		int zorder;
		int zsub_order;
		point midpoint;
		int parent_depth;
	};
	// One call for them all, made for every active object every cycle; the
	// same as asking each of them.
	// (Out of line: inline, the level's loop over the keys would test for it
	// first at every object.)
	virtual draw_values draw_order_values() const;

	// Asks the processor to bring in the part of the object that its cycle
	// reads, ahead of its turn: with many objects, the level's passes over
	// them wait mostly on memory, and a fetch started a few objects early
	// overlaps the work on those. A hint only; it changes nothing.
	void prefetch_cycle_state() const
	{
		prefetch_head();
		prefetch_range(cycle_state_begin, cycle_state_end);
	}
	// The same for what the activity test and the draw order read: one line
	// past the first group. (The platform shape in the line after, which the
	// list of solid objects reads of the few objects that may have one, is
	// not fetched for all the others.)
	void prefetch_activity_state() const
	{
		prefetch_head();
		prefetch_range(activity_state_begin, activity_state_end);
	}

	// The same for what the draw keys read (the solid rectangle aside, which
	// few objects have).
	void prefetch_draw_state() const
	{
		prefetch_head();
		prefetch_range(draw_state_begin, draw_state_end);
	}

	// The level's mark of the object pass that last chose this object (0:
	// none): it tells last cycle's active objects from newcomers and repeats
	// without a search. Only the level's object pass reads or writes it.
	std::uint64_t object_pass_mark() const { return object_pass_mark_; }
	void set_object_pass_mark(std::uint64_t mark) { object_pass_mark_ = mark; }

	// The solid and platform shapes now in force; null when none.
	virtual const solid_info* solid() const = 0;
	virtual const solid_info* platform() const = 0;
	// solid() or platform(): the level's choice of the objects others stand on or run into, made
	// afresh every cycle over every object, in one call.
	virtual bool has_solid_or_platform() const { return solid() != nullptr || platform() != nullptr; }
	// False only when has_solid_or_platform() is false too, whatever the object's frame: the
	// level's choice skips the call for such objects. Always true unless a class keeps it.
	bool may_have_solid_or_platform() const { return may_have_solid_or_platform_; }

  protected:
	// The rectangles from the current frame and the solid and platform shapes now in force: a class
	// that knows its own passes them without virtual calls, as moving objects recompute them often.
	void recalculate_rects(const frame& f, const solid_info* solid, const solid_info* platform);
	// That of an object that has or had a solid or a platform: all three rectangles.
	void recalculate_shape_rects(const frame& f, const solid_info* solid, const solid_info* platform);
	void place_shape_rects(const frame& f, const solid_info* solid, const solid_info* platform);

	// Hundredths held to the positions an object may stand at.
	static int held_centi(long long v)
	{
		const long long bound = 100LL * max_position;
		return static_cast<int>(v < -bound ? -bound : v > bound ? bound : v);
	}
	// An area a formula or a file gives an object (where it draws, its platform), its corners held to
	// the positions an object may stand at: its width and height and what is drawn of them stay in int.
	static rect held_area(const rect& r);
	static int floor_div100(int v) { return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1; }
	// What process records: the feet position at the start of the cycle, from the current frame f
	// and the pixel position px, py (defined in entity_feet.hpp).
	inline void record_feet(const frame& f, int px, int py);

	// The midpoint of the solid rectangle, and that of a frame of the given
	// size at the position.
	point solid_midpoint() const
	{
		return point(solid_rect_.x() + solid_rect_.w() / 2, solid_rect_.y() + solid_rect_.h() / 2);
	}
	point corner_midpoint(int width, int height) const { return point(x() + width / 2, y() + height / 2); }

	// The extents of the prefetch hints, from the object's start, from
	// custom_object's layout (see its members): what an object's cycle reads
	// besides the first group (the next two hold what the cycles of labelled,
	// solid and platform objects read), and where the activity test's fields
	// lie. A hint past an object's end is harmless, one that falls short only
	// slower. custom_object.cpp checks them against its members at compile time.
	static const int cycle_state_begin = 192;
	static const int cycle_state_end = 464;
	static const int activity_state_begin = 256;
	static const int activity_state_end = 320;
	static const int draw_state_begin = 272;
	static const int draw_state_end = 296;

	// The order of the members is the order of their use, in groups of 64
	// bytes: with many objects the level's cycle is bound by memory, not by
	// instructions. The first 64 bytes (with the table pointer and the
	// reference count) hold what the level reads of every object every cycle:
	// the activity test, the checksum, the draw keys and the passes' marks.
	// The object pool starts every object on a line, so that this group is
	// one line and custom_object's groups fall on lines of their own.
	int x_, y_;
	const solid_info* solid_;

  private:
	std::uint64_t object_pass_mark_ = 0;

	// The first group: one line for an object from the pool, which starts a
	// line, two for one from the heap (a sanitizer build's).
	void prefetch_head() const
	{
		const char* const p = reinterpret_cast<const char*>(this);
		__builtin_prefetch(p);
		__builtin_prefetch(p + 63);
	}
	void prefetch_range(int begin, int end) const
	{
		const char* const p = reinterpret_cast<const char*>(this);
		for (int offset = begin; offset < end; offset += 64) {
			__builtin_prefetch(p + offset);
		}
		__builtin_prefetch(p + end - 1);
	}

  protected:
	rect frame_rect_;
	int group_;
	bool face_right_;
	bool upside_down_;
	bool respawn_;
	// See may_have_solid_or_platform(); in the first group, which the level's
	// choice of solid objects reads of every object.
	bool may_have_solid_or_platform_ = true;

	// Read seldom.
	std::string label_;
	int id_;
	std::uint32_t solid_dimensions_;
	std::uint32_t weak_solid_dimensions_;
	int platform_motion_x_;
	current_generator_ptr current_generator_;
	bool controls_[NUM_CONTROLS];

	// Read by the cycles of solid objects, platforms and objects with
	// collision areas.
	std::vector<entity_ptr> attached_objects_;
	rect platform_rect_;
	rect solid_rect_;
	std::uint32_t collide_dimensions_;
	std::uint32_t weak_collide_dimensions_;

	// Read by every object's own cycle, in the group it shares with the first
	// members of the object classes, which go on in the same way.
	std::vector<std::pair<int, variant>> scheduled_commands_;
	int prev_feet_x_, prev_feet_y_;
	const solid_info* platform_;
};
