// Property reads and writes of a custom object, by name and by slot number.
#include "objects/custom_object.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>

#include "core/asserts.hpp"
#include "core/rect_callable.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/map_formula_callable.hpp"
#include "game/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"

namespace
{

// The slot numbers, in table order.
enum {
	SLOT_CONSTS,
	SLOT_TYPE,
	SLOT_ACTIVE,
	SLOT_TIME_IN_ANIMATION,
	SLOT_TIME_IN_ANIMATION_DELTA,
	SLOT_LEVEL,
	SLOT_ANIMATION,
	SLOT_AVAILABLE_ANIMATIONS,
	SLOT_HITPOINTS,
	SLOT_MAX_HITPOINTS,
	SLOT_MASS,
	SLOT_LABEL,
	SLOT_X,
	SLOT_Y,
	SLOT_XY,
	SLOT_Z,
	SLOT_RELATIVE_X,
	SLOT_RELATIVE_Y,
	SLOT_PARENT,
	SLOT_PIVOT,
	SLOT_ZORDER,
	SLOT_ZSUB_ORDER,
	SLOT_PREVIOUS_Y,
	SLOT_X1,
	SLOT_X2,
	SLOT_Y1,
	SLOT_Y2,
	SLOT_W,
	SLOT_H,
	SLOT_MIDPOINT_X,
	SLOT_MIDPOINT_Y,
	SLOT_SOLID_RECT,
	SLOT_IMG_W,
	SLOT_IMG_H,
	SLOT_FRONT,
	SLOT_BACK,
	SLOT_CYCLE,
	SLOT_FACING,
	SLOT_UPSIDE_DOWN,
	SLOT_UP,
	SLOT_DOWN,
	SLOT_VELOCITY_X,
	SLOT_VELOCITY_Y,
	SLOT_ACCEL_X,
	SLOT_ACCEL_Y,
	SLOT_GRAVITY_SHIFT,
	SLOT_PLATFORM_MOTION_X,
	SLOT_REGISTRY,
	SLOT_GLOBALS,
	SLOT_VARS,
	SLOT_TMP,
	SLOT_GROUP,
	SLOT_ROTATE,
	SLOT_ME,
	SLOT_SELF,
	SLOT_RED,
	SLOT_GREEN,
	SLOT_BLUE,
	SLOT_ALPHA,
	SLOT_TEXT_ALPHA,
	SLOT_DAMAGE,
	SLOT_HIT_BY,
	SLOT_DISTORTION,
	SLOT_IS_STANDING,
	SLOT_NEAR_CLIFF_EDGE,
	SLOT_DISTANCE_TO_CLIFF,
	SLOT_SLOPE_STANDING_ON,
	SLOT_UNDERWATER,
	SLOT_WATER_BOUNDS,
	SLOT_WATER_OBJECT,
	SLOT_DRIVER,
	SLOT_IS_HUMAN,
	SLOT_INVINCIBLE,
	SLOT_SOUND_VOLUME,
	SLOT_DESTROYED,
	SLOT_IS_STANDING_ON_PLATFORM,
	SLOT_STANDING_ON,
	SLOT_FRAGMENT_SHADERS,
	SLOT_VERTEX_SHADERS,
	SLOT_SHADER,
	SLOT_VARIATIONS,
	SLOT_ATTACHED_OBJECTS,
	SLOT_CALL_STACK,
	SLOT_LIGHTS,
	// These four slots must keep this order: set_other_value_by_slot takes a slot up to
	// SLOT_SOLID_DIMENSIONS_NOT_IN as a write to the solid dimensions and the two after it as
	// writes to the collide dimensions.
	SLOT_SOLID_DIMENSIONS_IN,
	SLOT_SOLID_DIMENSIONS_NOT_IN,
	SLOT_COLLIDE_DIMENSIONS_IN,
	SLOT_COLLIDE_DIMENSIONS_NOT_IN,
	SLOT_BRIGHTNESS,
	SLOT_CURRENT_GENERATOR,
	SLOT_TAGS,
	SLOT_DRAW_AREA,
	SLOT_SCALE,
	SLOT_ACTIVATION_AREA,
	SLOT_CLIP_AREA,
	SLOT_ALWAYS_ACTIVE,
	SLOT_ACTIVATION_BORDER,
	SLOT_FALL_THROUGH_PLATFORMS,
	SLOT_HAS_FEET,
	SLOT_X_SCHEDULE,
	SLOT_Y_SCHEDULE,
	SLOT_ROTATION_SCHEDULE,
	SLOT_SCHEDULE_SPEED,
	SLOT_PLATFORM_AREA,
	// Seven consecutive slots stand for the controls, and a slot's offset from SLOT_CTRL_UP is its
	// index in controls_. Only the first and last have names here; the last is set by hand so that
	// NUM_SLOTS comes out one past it.
	SLOT_CTRL_UP,
	SLOT_CTRL_TONGUE = SLOT_CTRL_UP + 6,
	NUM_SLOTS
};

// Only the totals are compared. Two slots swapped here would still pass and make one property's
// name reach another's case, so a new slot must go in at the same place in both lists.
static_assert(static_cast<int>(NUM_SLOTS) == static_cast<int>(custom_object_callable::NUM_SLOTS),
              "the slot numbers follow the table");

// Hundredths to whole pixels, rounding down on both sides of zero, where plain division would
// round towards it: 250 gives 2, -1 gives -1, -100 gives -1 and -101 gives -2. Adding 1 before the
// negation keeps the least int within range.
int floor100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

variant string_list(const std::vector<std::string>& v)
{
	std::vector<variant> items;
	for (const std::string& s : v) {
		items.push_back(variant(s));
	}
	return variant(&items);
}

// The order is x, y, width, height, the same that set_area reads, so an area read by a formula can
// be written back as it is.
variant rect_list(const rect& r)
{
	std::vector<variant> v = {variant(r.x()), variant(r.y()), variant(r.w()), variant(r.h())};
	return variant(&v);
}

variant bool_value(bool b)
{
	return variant(b ? 1 : 0);
}

// The one "globals" storage every object shares, made on first use.
game_logic::formula_variable_storage& globals()
{
	// This pointer keeps a reference of its own for as long as the program runs, so the storage
	// survives when the references handed out through SLOT_GLOBALS are dropped.
	static const boost::intrusive_ptr<game_logic::formula_variable_storage> g(
	    new game_logic::formula_variable_storage);
	return *g;
}

// Null for a value that is not a callable or is one of another class. The setters rely on this: a
// single-object slot such as the parent is cleared by a value of the wrong kind, and a list slot
// skips the element.
template <typename T> const T* object_of_class(const variant& v)
{
	return v.is_callable() ? dynamic_cast<const T*>(v.as_callable()) : nullptr;
}

} // namespace

// The first source that knows the name wins: the slot table, the type's property formulas, tmp_,
// vars_, the type's constants, the particle systems, and last the argument of the current event. A
// name defined early in this chain hides the same name further down.
variant custom_object::get_value(const std::string& key) const
{
	const int slot = custom_object_callable::lookup_slot(key);
	if (slot >= 0) {
		return get_value_by_slot(slot);
	}
	const auto& properties = type_->properties();
	const auto property = properties.find(key);
	// A property listed without a formula does not end the search. One that has a formula does,
	// even when the formula's result is null.
	if (property != properties.end() && property->second) {
		return property->second->execute(*this);
	}
	variant v = tmp_->get_value(key);
	// A null in tmp_ counts as absent, so a variable of the same name in vars_ shows through;
	// vars_ in turn gives way to the constants.
	if (!v.is_null()) {
		return v;
	}
	v = vars_->get_value(key);
	if (!v.is_null()) {
		return v;
	}
	const std::map<std::string, variant>& consts = type_->consts()->values();
	const auto c = consts.find(key);
	if (c != consts.end()) {
		return c->second;
	}
	if (rare_) {
		const auto ps = rare_->particle_systems.find(key);
		if (ps != rare_->particle_systems.end()) {
			return variant(ps->second.get());
		}
	}
	// Names that nothing above knows are looked up in the event's argument, so a handler can read
	// a field such as collide_with directly, or take the whole argument as "arg". Without an
	// argument the result is null.
	if (!event_arg_) {
		return variant();
	}
	if (key == "arg") {
		return variant(event_arg_);
	}
	return event_arg_->query_value(key);
}

variant custom_object::get_value_by_slot(int slot) const
{
	// The position and motion, which handlers read most, in a few instructions each; the other
	// slots' cases need a large frame that these would otherwise pay for.
	switch (slot) {
	// x and y are read in whole pixels, velocities in the hundredths they are stored in. Writing
	// back an x just read therefore drops the fraction: x_ at 1234 reads as 12, and setting 12
	// stores 1200.
	case SLOT_X:
		return variant(floor100(x_));
	case SLOT_Y:
		return variant(floor100(y_));
	case SLOT_VELOCITY_X:
		return variant(velocity_x_);
	case SLOT_VELOCITY_Y:
		return variant(velocity_y_);
	default:
		return get_other_value_by_slot(slot);
	}
}

variant custom_object::get_other_value_by_slot(int slot) const
{
	switch (slot) {
	case SLOT_CONSTS:
		return variant(type_->consts().get());
	case SLOT_TYPE:
		return variant(type_->id());
	case SLOT_ACTIVE:
		// process stamps last_cycle_active_ with the level's cycle. At level cycle 100 a stamp of
		// 98 still reads as active and 97 does not. The event for becoming active needs a longer
		// gap, more than 5 cycles, so an object can read as inactive for a moment without getting
		// that event when it resumes.
		return bool_value(last_cycle_active_ >= level::current().cycle() - 2);
	case SLOT_TIME_IN_ANIMATION:
		return variant(time_in_frame_);
	case SLOT_TIME_IN_ANIMATION_DELTA:
		return variant(time_in_frame_delta_);
	case SLOT_LEVEL: {
		// Only a level that counted references own can be handed out: a
		// reference taken on any other would delete it when dropped.
		const level& lvl = level::current();
		return lvl.refcount() > 0 ? variant(&lvl) : variant();
	}
	case SLOT_ANIMATION:
		return frame_->variant_id();
	case SLOT_AVAILABLE_ANIMATIONS:
		return type_->available_frames();
	case SLOT_HITPOINTS:
		return variant(hitpoints_);
	case SLOT_MAX_HITPOINTS:
		return variant(max_hitpoints_);
	case SLOT_MASS:
		return variant(type_->mass());
	case SLOT_LABEL:
		return variant(label_);
	case SLOT_XY: {
		std::vector<variant> v = {variant(floor100(x_)), variant(floor100(y_))};
		return variant(&v);
	}
	case SLOT_Z:
	case SLOT_ZORDER:
		return variant(zorder_);
	case SLOT_ZSUB_ORDER:
		return variant(zsub_order_);
	// Measured from the parent's pivot point; without a parent the offset is 0 and the result
	// equals x. The setter adds the same pivot back.
	case SLOT_RELATIVE_X:
		return variant(floor100(x_) - (parent_ ? parent_->pivot(parent_pivot_).x : 0));
	case SLOT_RELATIVE_Y:
		return variant(floor100(y_) - (parent_ ? parent_->pivot(parent_pivot_).y : 0));
	case SLOT_PARENT:
		return variant(parent_.get());
	case SLOT_PIVOT:
		return variant(parent_pivot_);
	case SLOT_PREVIOUS_Y:
		return variant(previous_y_);
	case SLOT_X1:
		return variant(solid_rect_.x());
	case SLOT_X2:
		return variant(solid_rect_.x2());
	case SLOT_Y1:
		return variant(solid_rect_.y());
	case SLOT_Y2:
		return variant(solid_rect_.y2());
	case SLOT_W:
		return variant(solid_rect_.w());
	case SLOT_H:
		return variant(solid_rect_.h());
	case SLOT_MIDPOINT_X:
		// Taken from the frame's size, not from the solid rectangle that x1 to y2 and w and h
		// describe. The half is rounded down: a frame 15 wide at x 93 has its midpoint at 100.
		return variant(floor100(x_) + frame_width() / 2);
	case SLOT_MIDPOINT_Y:
		return variant(floor100(y_) + frame_height() / 2);
	case SLOT_SOLID_RECT:
		return variant(new rect_callable(solid_rect_));
	case SLOT_IMG_W:
		return variant(frame_width());
	case SLOT_IMG_H:
		return variant(frame_height());
	case SLOT_FRONT:
		return variant(face_right_ ? body_rect().x2() : body_rect().x());
	case SLOT_BACK:
		return variant(face_right_ ? body_rect().x() : body_rect().x2());
	case SLOT_CYCLE:
		return variant(cycle_);
	case SLOT_FACING:
		return variant(face_right_ ? 1 : -1);
	case SLOT_UPSIDE_DOWN:
	case SLOT_UP:
		return variant(upside_down_ ? 1 : -1);
	case SLOT_DOWN:
		return variant(upside_down_ ? -1 : 1);
	case SLOT_ACCEL_X:
		return variant(accel_x_);
	case SLOT_ACCEL_Y:
		return variant(accel_y_);
	case SLOT_GRAVITY_SHIFT:
		return variant(gravity_shift_);
	case SLOT_PLATFORM_MOTION_X:
		return variant(platform_motion_x_);
	case SLOT_REGISTRY:
		return variant(preferences::registry());
	case SLOT_GLOBALS:
		return variant(&globals());
	case SLOT_VARS:
		return variant(vars_.get());
	case SLOT_TMP:
		return variant(tmp_.get());
	case SLOT_GROUP:
		return variant(group_);
	case SLOT_ROTATE:
		return variant(rotate_);
	case SLOT_ME:
	case SLOT_SELF:
		return variant(this);
	case SLOT_RED:
		return variant(draw_color().r());
	case SLOT_GREEN:
		return variant(draw_color().g());
	case SLOT_BLUE:
		return variant(draw_color().b());
	case SLOT_ALPHA:
		return variant(draw_color().a());
	case SLOT_TEXT_ALPHA:
		// An object without a text reads as fully opaque, and the read does not create one.
		return variant(text() ? text()->alpha : 255);
	case SLOT_DAMAGE:
		return variant(frame_->damage());
	case SLOT_HIT_BY:
		return variant(last_hit_by_.get());
	case SLOT_DISTORTION:
		return variant(distortion_.get());
	case SLOT_IS_STANDING:
		// The object that process last recorded as stood on is taken first; only without one is
		// the ground tested afresh at the present position. The two platform slots below work in
		// the same order.
		return bool_value(standing_on_ || is_standing(level::current()));
	case SLOT_NEAR_CLIFF_EDGE: {
		const level& lvl = level::current();
		// The cliff test looks up to 15 pixels ahead on the side the object faces, and counts only
		// while the feet are on something.
		return bool_value(is_standing(lvl) &&
		                  cliff_edge_within(lvl, feet_x(), feet_y(), face_right_ ? 15 : -15));
	}
	case SLOT_DISTANCE_TO_CLIFF:
		return variant(distance_to_cliff(level::current(), feet_x(), feet_y(), face_right_ ? 1 : -1));
	case SLOT_SLOPE_STANDING_ON:
		// The factor of facing makes the sign relative to the way the object looks: where
		// slope_standing_on gives 45, an object facing right reads -45 and one facing left reads
		// 45.
		return variant(-slope_standing_on(6) * (face_right_ ? 1 : -1));
	// An object without a solid is tested with its whole frame here. process treats such an object
	// as out of the water, so this can read 1 though no enter-water event was fired.
	case SLOT_UNDERWATER: {
		const rect area =
		    solid() ? solid_rect_ : rect(floor100(x_), floor100(y_), frame_width(), frame_height());
		return bool_value(level::current().is_underwater(area));
	}
	case SLOT_WATER_BOUNDS: {
		rect area;
		// Null when the solid rectangle is not in water. Otherwise the list holds two corners, x,
		// y, x2, y2, and not the width and height that rect_list gives for the other areas.
		if (!level::current().is_underwater(solid_rect_, &area)) {
			return variant();
		}
		std::vector<variant> v = {variant(area.x()), variant(area.y()), variant(area.x2()),
		                          variant(area.y2())};
		return variant(&v);
	}
	case SLOT_WATER_OBJECT: {
		variant owner;
		// Called only for what it puts into owner; if it puts nothing there, the null variant is
		// returned.
		level::current().is_underwater(solid_rect_, nullptr, &owner);
		return owner;
	}
	case SLOT_DRIVER:
		// An object without a driver is given as its own driver, so a formula gets an object to
		// act on either way.
		return variant(driver_ ? static_cast<const formula_callable*>(driver_.get()) : this);
	case SLOT_IS_HUMAN:
		return bool_value(is_human() != nullptr);
	case SLOT_INVINCIBLE:
		return variant(invincible_);
	case SLOT_SOUND_VOLUME:
		return variant(sound_volume_);
	case SLOT_DESTROYED:
		return bool_value(destroyed());
	case SLOT_IS_STANDING_ON_PLATFORM: {
		if (standing_on_) {
			return bool_value(standing_on_->platform() != nullptr);
		}
		collision_info info;
		is_standing(level::current(), &info);
		return bool_value(info.platform);
	}
	case SLOT_STANDING_ON: {
		if (standing_on_) {
			return variant(standing_on_.get());
		}
		collision_info info;
		is_standing(level::current(), &info);
		return variant(info.collide_with.get());
	}
	case SLOT_FRAGMENT_SHADERS:
		return string_list(fragment_shaders_);
	case SLOT_VERTEX_SHADERS:
		return string_list(vertex_shaders_);
	case SLOT_SHADER:
		// Made by the first read, even though this method is const, and kept, so that values a
		// formula adds to the map are still there at the next read.
		if (!shader_) {
			shader_.reset(new game_logic::map_formula_callable);
		}
		return variant(shader_.get());
	case SLOT_VARIATIONS:
		return string_list(current_variation_);
	case SLOT_ATTACHED_OBJECTS: {
		std::vector<variant> v;
		for (const entity_ptr& e : attached_objects_) {
			v.push_back(variant(e.get()));
		}
		return variant(&v);
	}
	case SLOT_CALL_STACK: {
		std::vector<variant> v;
		return variant(&v);
	}
	case SLOT_LIGHTS: {
		std::vector<variant> v;
		for (const light_ptr& l : lights()) {
			v.push_back(variant(l.get()));
		}
		return variant(&v);
	}
	case SLOT_SOLID_DIMENSIONS_IN: {
		// A read gives the two bit masks as numbers, the solid one and then the weak one, while a
		// write to the same slot takes a list of dimension names.
		std::vector<variant> v = {variant(static_cast<int>(solid_dimensions_)),
		                          variant(static_cast<int>(weak_solid_dimensions_))};
		return variant(&v);
	}
	case SLOT_TAGS:
		return variant(tags_.get());
	case SLOT_SCALE:
		return variant(draw_scale_ ? *draw_scale_ : decimal::from_int(1));
	case SLOT_ACTIVATION_AREA:
		return rare_ && rare_->activation_area ? rect_list(*rare_->activation_area) : variant();
	case SLOT_CLIP_AREA:
		return clip_area_ ? rect_list(*clip_area_) : variant();
	case SLOT_ALWAYS_ACTIVE:
		return bool_value(always_active_);
	case SLOT_ACTIVATION_BORDER:
		return variant(activation_border_);
	case SLOT_HAS_FEET:
		return bool_value(has_feet_);
	// These are written, never read: a read gives null, as for an unknown name.
	case SLOT_SOLID_DIMENSIONS_NOT_IN:
	case SLOT_COLLIDE_DIMENSIONS_IN:
	case SLOT_COLLIDE_DIMENSIONS_NOT_IN:
	case SLOT_BRIGHTNESS:
	case SLOT_CURRENT_GENERATOR:
	case SLOT_DRAW_AREA:
	case SLOT_FALL_THROUGH_PLATFORMS:
	case SLOT_X_SCHEDULE:
	case SLOT_Y_SCHEDULE:
	case SLOT_ROTATION_SCHEDULE:
	case SLOT_SCHEDULE_SPEED:
	case SLOT_PLATFORM_AREA:
		return variant();
	default:
		// The control slots share this range test, as most of them have no enumerator to write a
		// case for. Any other number fails the assertion below, whereas a write to an unknown slot
		// is ignored.
		if (slot >= SLOT_CTRL_UP && slot <= SLOT_CTRL_TONGUE) {
			return bool_value(controls_[slot - SLOT_CTRL_UP]);
		}
		ASSERT_LOG(false, "UNKNOWN SLOT QUERIED FROM OBJECT: " << slot);
		return variant();
	}
}

void custom_object::set_value(const std::string& key, const variant& value)
{
	const int slot = custom_object_callable::lookup_slot(key);
	if (slot >= 0) {
		set_value_by_slot(slot, value);
		return;
	}
	if (key == "xscale" || key == "yscale") {
		const bool x = key == "xscale";
		const int v =
		    held_setting(value, -max_parallax, max_parallax, x ? "xscale" : "yscale", parallax_factors);
		int& pos = x ? x_ : y_;
		int& factor = x ? parallax_scale_millis_.first : parallax_scale_millis_.second;
		// The position seen at the old factor, placed where the new one shows it.
		const std::int64_t t = (std::int64_t(floor100(pos)) * factor) / 1000;
		pos = static_cast<int>(std::clamp<std::int64_t>((t * v) / 1000, -max_position, max_position)) * 100;
		recalculate_rects();
		factor = v;
		return;
	}
	// A name that is no slot becomes a variable of the object. get_value finds it there unless a
	// property formula of the type or a non-null value in tmp_ has the same name.
	vars_->add(key, value);
}

// Takes the new position in hundredths. The flags say which axis goes back if the object would end
// inside something solid; a write to one axis passes the other unchanged and asks only for its own
// to be restored.
void custom_object::set_position_checked(int x, int y, bool restore_x, bool restore_y)
{
	// Without a solid the object collides with nothing (entity_collides), so the move stands; the
	// check then costs only the level's presence.
	if (custom_object::solid() != nullptr) {
		set_solid_position_checked(x, y, restore_x, restore_y);
		return;
	}
	x_ = x;
	y_ = y;
	// The base class version is called with a null solid, which the test above has just
	// established, so the frame and the platform are all it has to work from.
	entity::recalculate_rects(*frame_, nullptr, custom_object::platform());
	level::current();
}

// Apart, so that the move of an object without a solid does not pay for this one's frame.
__attribute__((noinline)) void custom_object::set_solid_position_checked(int x, int y, bool restore_x,
                                                                         bool restore_y)
{
	// Kept in hundredths, so a refused move puts the object back exactly, fraction included.
	const int old_x = x_, old_y = y_;
	x_ = x;
	y_ = y;
	recalculate_rects();
	level& lvl = level::current();
	// A collision undoes the move only for an object that is in the level. One not yet added to
	// it, or already removed, can be placed anywhere.
	if (entity_collides(lvl, *this, MOVE_NONE) && lvl.has_character(this)) {
		if (restore_x) {
			// The rectangles are derived from the position and must be computed again after each
			// change, or later collision tests would use the refused place.
			x_ = old_x;
			recalculate_rects();
		}
		if (restore_y) {
			y_ = old_y;
			recalculate_rects();
		}
	}
}

// Turns a list of dimension names into two masks, one for plain names and one for names marked
// weak with a leading '~'. Collide dimensions are then simply stored; solid ones are tried against
// the level and taken back if the object would be stuck in something.
void custom_object::set_dimensions(const variant& value, bool solid, bool invert)
{
	std::uint32_t named = 0, weak = 0;
	const std::size_t n = value.num_elements();
	for (std::size_t i = 0; i < n; ++i) {
		const std::string& name = value[i].as_string();
		if (!name.empty() && name[0] == '~') {
			weak |= solid_dimension_bit(get_solid_dimension_id(name.substr(1)));
		} else {
			named |= solid_dimension_bit(get_solid_dimension_id(name));
		}
	}
	// Each mask is inverted by itself. With a single plain name whose bit is 1, named becomes
	// 0xFFFFFFFE and weak, which was 0, becomes 0xFFFFFFFF: a "not in" list without '~' names sets
	// every weak bit.
	if (invert) {
		named = ~named;
		weak = ~weak;
	}
	if (!solid) {
		set_collide_dimensions(named, weak);
		return;
	}
	const std::uint32_t old_solid = solid_dimensions_, old_weak = weak_solid_dimensions_;
	// The new masks have to be in place before the test, which looks at the object itself. An
	// object outside the level keeps them untested.
	set_solid_dimensions(named, weak);
	level* lvl = level::current_ptr();
	if (!lvl || !lvl->has_character(this)) {
		return;
	}
	collision_info info;
	if (entity_collides(*lvl, *this, MOVE_NONE, &info)) {
		// Restored before the event is fired, so its handler sees the dimensions the object really
		// has and can set others.
		set_solid_dimensions(old_solid, old_weak);
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(
		    new game_logic::map_formula_callable(this));
		arg->add("collide_with", variant(info.collide_with.get()));
		handle_event(OBJECT_EVENT_CHANGE_SOLID_DIMENSIONS_FAIL, arg.get());
	}
}

// A null removes the area, and a list of four replaces it with a new rectangle. With any other
// value the area stays as it was.
void custom_object::set_area(boost::shared_ptr<rect>& area, const variant& value, const char* error)
{
	if (value.is_null()) {
		area.reset();
		return;
	}
	// A formula's fault, as a value of the wrong kind is: it ends the formula, not the program.
	if (!value.is_list() || value.num_elements() != 4) {
		const type_error wrong(error + value.to_debug_string());
		(void)wrong;
		return;
	}
	area.reset(new rect(value[0].as_int(), value[1].as_int(), value[2].as_int(), value[3].as_int()));
}

// Once this exists, process runs the schedule every cycle. An axis whose list is empty is left
// alone there, so a formula can schedule x without fixing y. Writing an empty list does not remove
// the schedule itself.
position_schedule& custom_object::schedule_for_write()
{
	if (!position_schedule_) {
		position_schedule_.reset(new position_schedule);
	}
	return *position_schedule_;
}

// Changes the object's type in place while keeping its variables. An id that finds no type changes
// nothing.
void custom_object::set_type(const std::string& id)
{
	const_custom_object_type_ptr t = custom_object_type::get(id);
	if (!t) {
		return;
	}
	const boost::intrusive_ptr<game_logic::formula_variable_storage> old_vars = vars_, old_tmp = tmp_;
	// Must come before the assignment, while type_ still refers to the outgoing type: a handler of
	// that type may be what is running this code.
	retire_while_in_event(type_);
	type_ = t;
	note_solid_sources();
	has_feet_ = type_->has_feet();
	vars_.reset(new game_logic::formula_variable_storage(type_->variables()));
	tmp_.reset(new game_logic::formula_variable_storage(type_->tmp_variables()));
	// Added after the new storages were made with the new type's variables, so that what the
	// object had already set is carried over on top of the defaults.
	vars_->add(*old_vars);
	tmp_->add(*old_tmp);
	// Comes last, because the frame is looked up by name in the type that is now set; until here
	// frame_ still belongs to the old one.
	set_frame(type_->default_frame().id());
}

// Replaces the whole list of variations: a list gives several, a string gives one, and any other
// value gives none, which brings back the base type. The first event runs before the list and type
// change, the second when the new type is in place.
void custom_object::set_variations(const variant& value)
{
	handle_event("reset_variations");
	current_variation_.clear();
	if (value.is_list()) {
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			current_variation_.push_back(value[i].as_string());
		}
	} else if (value.is_string()) {
		current_variation_.push_back(value.as_string());
	}
	retire_while_in_event(type_);
	// Looked up from base_type_ and not from the present type, so the new variations replace the
	// former ones instead of being applied on top of them.
	type_ = current_variation_.empty() ? base_type_ : base_type_->get_variation(current_variation_);
	ASSERT_LOG(type_.get(), "type_.get()");
	note_solid_sources();
	recalculate_rects();
	handle_event("set_variations");
}

void custom_object::set_value_by_slot(int slot, const variant& value)
{
	// As in get_value_by_slot: the position and motion first.
	switch (slot) {
	// What a formula sets is held to what the physics computes in (said once
	// for the type and key), so that nothing read from it later need be.
	case SLOT_X:
		set_position_checked(held_position(value, "x") * 100, y_, true, false);
		break;
	case SLOT_Y:
		set_position_checked(x_, held_position(value, "y") * 100, false, true);
		break;
	case SLOT_VELOCITY_X:
		velocity_x_ = held_setting(value, -max_speed, max_speed, "velocity_x", speeds);
		break;
	case SLOT_VELOCITY_Y:
		velocity_y_ = held_setting(value, -max_speed, max_speed, "velocity_y", speeds);
		break;
	default:
		set_other_value_by_slot(slot, value);
		break;
	}
}

void custom_object::set_other_value_by_slot(int slot, const variant& value)
{
	switch (slot) {
	case SLOT_TYPE:
		set_type(value.as_string());
		break;
	case SLOT_TIME_IN_ANIMATION: {
		// The time wraps around the duration: with a duration of 10, 25 becomes 5 and 10 becomes
		// 0, so setting the exact duration starts the animation over instead of ending it. A
		// negative value keeps its sign, -3 staying -3, until process raises it to 0.
		const int v = value.as_int();
		const int duration = frame_->duration();
		// An animation may last 0 cycles; its time then stays at 0. The remainder is
		// taken in 64 bits: the least int by -1, an animation without an end, has none in 32.
		time_in_frame_ = duration == 0 ? 0 : static_cast<int>(static_cast<long long>(v) % duration);
		break;
	}
	case SLOT_TIME_IN_ANIMATION_DELTA:
		time_in_frame_delta_ = value.as_int();
		break;
	case SLOT_ANIMATION:
		set_frame(value.as_string());
		break;
	case SLOT_HITPOINTS: {
		const int old = hitpoints_;
		hitpoints_ = value.as_int();
		// Only the step from above 0 to 0 or less kills; writing 0 again to an object already
		// there does not call die() a second time.
		if (old > 0 && hitpoints_ <= 0) {
			die();
		}
		break;
	}
	case SLOT_MAX_HITPOINTS:
		max_hitpoints_ = value.as_int();
		// Keeps hitpoints from exceeding the maximum: 10 hitpoints with a new maximum of 4 become
		// 4. Raising the maximum does not heal.
		if (max_hitpoints_ < hitpoints_) {
			hitpoints_ = max_hitpoints_;
		}
		break;
	case SLOT_XY: {
		ASSERT_LOG(value.is_list() && value.num_elements() == 2,
		           "set xy value of object to a value in incorrect format ([x,y] expected): "
		               << value.to_debug_string());
		const int old_x = x_;
		x_ = held_position(value[0], "xy") * 100;
		recalculate_rects();
		const int new_x = x_;
		// x_ goes back to the old value so that the call below records it as the place to return
		// to. Both coordinates are then tested as one move, and on a collision both are restored.
		x_ = old_x;
		set_position_checked(new_x, held_position(value[1], "xy") * 100, true, true);
		break;
	}
	case SLOT_Z:
	case SLOT_ZORDER:
		zorder_ = value.as_int();
		break;
	case SLOT_RELATIVE_X:
		// Goes through the x slot, so the sum with the pivot is held to the permitted positions
		// and checked for collisions like any other write of x.
		set_value_by_slot(SLOT_X, variant(held_position(value, "relative_x") +
		                                  (parent_ ? parent_->pivot(parent_pivot_).x : 0)));
		break;
	case SLOT_RELATIVE_Y:
		set_value_by_slot(SLOT_Y, variant(held_position(value, "relative_y") +
		                                  (parent_ ? parent_->pivot(parent_pivot_).y : 0)));
		break;
	case SLOT_PARENT: {
		const entity* p = object_of_class<entity>(value);
		// A value that is no entity, null included, leaves the object without a parent. The pivot
		// name is kept for the next one.
		set_parent(entity_ptr(const_cast<entity*>(p)), parent_pivot_);
		break;
	}
	case SLOT_PIVOT:
		set_parent(parent_, value.as_string());
		break;
	case SLOT_ZSUB_ORDER:
		zsub_order_ = value.as_int();
		break;
	case SLOT_MIDPOINT_X:
		// The same rounded half as in the read, so a midpoint reads back as it was set: 100 with a
		// frame 15 wide puts x at 93. The other axis is passed in whole pixels and loses its
		// hundredths.
		set_position_checked((held_position(value, "midpoint_x") - frame_width() / 2) * 100,
		                     floor100(y_) * 100, true, false);
		break;
	case SLOT_MIDPOINT_Y:
		set_position_checked(floor100(x_) * 100,
		                     (held_position(value, "midpoint_y") - frame_height() / 2) * 100, false, true);
		break;
	case SLOT_CYCLE:
		// A formula may count from below 0 (a schedule still picks an entry).
		cycle_ = held_setting(value, -max_cycle, max_cycle, "cycle", "the cycles an object counts");
		break;
	case SLOT_FACING:
		// Anything above 0 faces right; 0 counts as left, like -1.
		set_face_right(value.as_int() > 0);
		break;
	case SLOT_UPSIDE_DOWN:
		set_upside_down(value.as_int() != 0);
		break;
	case SLOT_ACCEL_X:
		accel_x_ = held_setting(value, -max_speed, max_speed, "accel_x", speeds);
		break;
	case SLOT_ACCEL_Y:
		accel_y_ = held_setting(value, -max_speed, max_speed, "accel_y", speeds);
		break;
	case SLOT_GRAVITY_SHIFT:
		gravity_shift_ = held_setting(value, -max_speed, max_speed, "gravity_shift",
		                              "the thousandths gravity is shifted by");
		break;
	case SLOT_PLATFORM_MOTION_X:
		// Added to what stands on the object, with its velocity, every cycle.
		set_platform_motion_x(held_setting(value, -max_speed, max_speed, "platform_motion_x", speeds));
		break;
	case SLOT_ROTATE:
		rotate_ = value.as_decimal();
		break;
	case SLOT_RED:
	case SLOT_GREEN:
	case SLOT_BLUE:
	case SLOT_ALPHA: {
		make_draw_color();
		const int v = truncate_to_char(value.as_int());
		// A reference to the colour about to be replaced: its other three channels are read into
		// the new transform before the assignment overwrites them.
		const graphics::color_transform& c = *draw_color_;
		*draw_color_ =
		    graphics::color_transform(slot == SLOT_RED ? v : c.r(), slot == SLOT_GREEN ? v : c.g(),
		                              slot == SLOT_BLUE ? v : c.b(), slot == SLOT_ALPHA ? v : c.a());
		break;
	}
	case SLOT_TEXT_ALPHA:
		// The alpha is stored in the text itself, so an object without one first gets an empty
		// text to hold it.
		if (!text()) {
			set_text("", "default", 10, false);
		}
		rare_->text->alpha = value.as_int();
		break;
	case SLOT_DISTORTION: {
		const graphics::raster_distortion* d = object_of_class<graphics::raster_distortion>(value);
		distortion_.reset(const_cast<graphics::raster_distortion*>(d));
		break;
	}
	case SLOT_INVINCIBLE:
		// Cycles it counts down; none below 0.
		invincible_ = std::max(0, value.as_int());
		break;
	case SLOT_FRAGMENT_SHADERS:
	case SLOT_VERTEX_SHADERS: {
		std::vector<std::string>& list = slot == SLOT_FRAGMENT_SHADERS ? fragment_shaders_ : vertex_shaders_;
		list.clear();
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			list.push_back(value[i].as_string());
		}
		// The program number belongs to the old shader lists and is cleared with them.
		shader_program_ = 0;
		break;
	}
	case SLOT_VARIATIONS:
		set_variations(value);
		break;
	case SLOT_ATTACHED_OBJECTS: {
		std::vector<entity_ptr> v;
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			if (const entity* e = object_of_class<entity>(value[i])) {
				v.push_back(entity_ptr(const_cast<entity*>(e)));
			}
		}
		set_attached_objects(v);
		break;
	}
	case SLOT_LIGHTS: {
		std::vector<light_ptr> lights;
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			if (const light* l = object_of_class<light>(value[i])) {
				lights.push_back(light_ptr(const_cast<light*>(l)));
			}
		}
		custom_object::swap_lights(lights);
		break;
	}
	case SLOT_SOLID_DIMENSIONS_IN:
	case SLOT_SOLID_DIMENSIONS_NOT_IN:
	case SLOT_COLLIDE_DIMENSIONS_IN:
	case SLOT_COLLIDE_DIMENSIONS_NOT_IN:
		set_dimensions(value, slot <= SLOT_SOLID_DIMENSIONS_NOT_IN,
		               slot == SLOT_SOLID_DIMENSIONS_NOT_IN || slot == SLOT_COLLIDE_DIMENSIONS_NOT_IN);
		break;
	case SLOT_BRIGHTNESS: {
		make_draw_color();
		// Keeps the low 16 bits as a signed number: 255 stays 255, 65536 becomes 0 and 40000
		// becomes -25536. Red, green and blue all take it, and alpha is kept.
		const int v = static_cast<std::int16_t>(value.as_int() & 0xFFFF);
		*draw_color_ = graphics::color_transform(v, v, v, draw_color_->a());
		break;
	}
	case SLOT_CURRENT_GENERATOR: {
		const current_generator* g = object_of_class<current_generator>(value);
		set_current_generator(const_cast<current_generator*>(g));
		break;
	}
	case SLOT_TAGS:
		if (value.is_list()) {
			// A list replaces all the tags. Each name maps to 1, so a name given twice is one tag.
			// A value that is not a list changes nothing.
			tags_.reset(new game_logic::map_formula_callable);
			for (std::size_t i = 0; i < value.num_elements(); ++i) {
				tags_->add(value[i].as_string(), variant(1));
			}
		}
		break;
	case SLOT_DRAW_AREA:
		// Any value but a list of four clears the area. Clearing goes through rare_ and not
		// rare(), so an object that has no rare data does not get any just to hold an empty area;
		// the activation area below takes the same care.
		if (value.is_list() && value.num_elements() == 4) {
			rare().draw_area.reset(new rect(
			    held_area(rect(value[0].as_int(), value[1].as_int(), value[2].as_int(), value[3].as_int()))));
		} else if (rare_) {
			rare_->draw_area.reset();
		}
		break;
	case SLOT_SCALE: {
		const decimal d = value.as_decimal();
		// A scale of 1 is stored as no scale at all, and the read turns the missing value back
		// into 1.
		if (d == decimal::from_int(1)) {
			draw_scale_.reset();
		} else {
			draw_scale_.reset(new decimal(d));
		}
		break;
	}
	case SLOT_ACTIVATION_AREA:
		if (rare_ || !value.is_null()) {
			set_area(rare().activation_area, value, "BAD ACTIVATION AREA: ");
		}
		break;
	case SLOT_CLIP_AREA:
		set_area(clip_area_, value, "BAD CLIP AREA: ");
		break;
	case SLOT_ALWAYS_ACTIVE:
		always_active_ = value.as_bool();
		break;
	case SLOT_ACTIVATION_BORDER:
		activation_border_ = held_position(value, "activation_border");
		break;
	case SLOT_FALL_THROUGH_PLATFORMS:
		// A number of cycles: process takes one off per cycle until it reaches 0.
		fall_through_platforms_ = value.as_int();
		break;
	case SLOT_HAS_FEET:
		has_feet_ = value.as_bool();
		break;
	case SLOT_X_SCHEDULE:
	case SLOT_Y_SCHEDULE: {
		std::vector<int>& list = slot == SLOT_X_SCHEDULE ? schedule_for_write().x : schedule_for_write().y;
		list.clear();
		// Positions, each taken in hundredths as its cycle comes.
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			list.push_back(held_position(value[i], slot == SLOT_X_SCHEDULE ? "x_schedule" : "y_schedule"));
		}
		break;
	}
	case SLOT_ROTATION_SCHEDULE: {
		std::vector<decimal>& list = schedule_for_write().rotation;
		list.clear();
		for (std::size_t i = 0; i < value.num_elements(); ++i) {
			list.push_back(value[i].as_decimal());
		}
		break;
	}
	case SLOT_SCHEDULE_SPEED:
		// The cycles each schedule entry lasts, so a larger number is slower; run_schedule counts
		// anything below 1 as 1. With speed 10 and x entries 0, 100, 200, cycle 15 is halfway from
		// the second entry to the third and gives 150.
		schedule_for_write().speed = value.as_int();
		break;
	case SLOT_PLATFORM_AREA: {
		const std::size_t n = value.num_elements();
		if (n < 3) {
			QUILLBY_ASSERT_REPORT_(abort_with_report,
			                       " ASSERT GE FAILED: value.num_elements() < 3: " << n << " < 3");
		}
		if (n > 4) {
			QUILLBY_ASSERT_REPORT_(abort_with_report,
			                       " ASSERT LE FAILED: value.num_elements() > 4: " << n << " > 4");
		}
		// The platform is a strip one pixel high given by x, y and width. A fourth element is
		// accepted but not used.
		set_platform_area(held_area(rect(value[0].as_int(), value[1].as_int(), value[2].as_int(), 1)));
		recalculate_rects();
		break;
	}
	default:
		// Read-only properties, the controls and numbers outside the table.
		break;
	}
}
