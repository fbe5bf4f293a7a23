// One cycle of a custom object: events, schedules, animation time, physics, and the movement pixel by pixel
// against the level and other solid objects with its collision events.
#include "objects/custom_object.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/out_of_memory.hpp"
#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity_feet.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/solid_map.hpp"

namespace
{

int floor100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

// A non-negative index into a list of n entries.
std::size_t wrap_index(int i, std::size_t n)
{
	const long long m = static_cast<long long>(n);
	return static_cast<std::size_t>(((i % m) + m) % m);
}

// A velocity after a cycle's acceleration (the change in thousandths of a
// hundredth), held to the top speed: an acceleration held to it would still
// add up, cycle after cycle.
int accelerated(int velocity, std::int64_t change)
{
	return static_cast<int>(std::clamp<std::int64_t>(velocity + change / 1000, -custom_object::max_speed,
	                                                 custom_object::max_speed));
}

// A factor of thousandths from data (a traction, a friction), held to what an int may hold: times a
// velocity it stays inside 64 bits.
std::int64_t wide_factor(std::int64_t f)
{
	return std::clamp<std::int64_t>(f, INT_MIN, INT_MAX);
}

// The velocities slowed by the medium's resistance and the surface's friction, times the object's
// friction (thousandths each). In 64 bits: the level's resistances, a surface's friction and the
// type's are data's, any int. Out of line: most objects have no friction, and the cycle that skips
// this keeps its registers.
[[gnu::noinline]] void resist(std::int64_t resistance, std::int64_t surface_friction, int friction,
                              bool underwater, int& velocity_x, int& velocity_y)
{
	std::int64_t fy = wide_factor(resistance * friction / 1000);
	if (velocity_y > 0 && !underwater) {
		fy /= 2;
	}
	const std::int64_t fx = wide_factor((resistance + surface_friction) * friction / 1000);
	velocity_x = accelerated(0, (1000 - fx) * velocity_x);
	velocity_y = accelerated(0, (1000 - fy) * velocity_y);
}

// The move from a position (hundredths) that ends within where objects may
// stand.
int within_reach(int position, std::int64_t move)
{
	const std::int64_t reach = std::int64_t(entity::max_position) * 100;
	return static_cast<int>(std::clamp(position + move, -reach, reach) - position);
}

} // namespace

void custom_object::follow_parent()
{
	const point p = parent_->pivot(parent_pivot_);
	if (parent_->face_right() == parent_prev_facing_) {
		// In a wide type: a parent may jump from one end of the positions to the other.
		move_by((static_cast<long long>(p.x) - parent_prev_x_) * 100,
		        (static_cast<long long>(p.y) - parent_prev_y_) * 100);
	} else {
		const long long c = floor100(x_) + frame_width() / 2;
		move_by((p.x - c) * 200, 0);
	}
	parent_prev_x_ = p.x;
	parent_prev_y_ = p.y;
	parent_prev_facing_ = parent_->face_right();
}

void custom_object::run_schedule()
{
	const position_schedule& s = *position_schedule_;
	// A speed below 1 would divide by zero or run backwards: it counts as 1.
	const int speed = std::max(1, s.speed);
	const int n = cycle_ / speed;
	const int r = cycle_ - n * speed;
	const int q = speed - r;
	const auto value = [&](const std::vector<int>& list) {
		if (list.empty()) {
			return INT_MIN;
		}
		const std::size_t c = list.size();
		int v = list[wrap_index(n, c)];
		if (r != 0 && static_cast<std::size_t>(n) + 1 != c) {
			v = static_cast<int>(
			    (static_cast<long long>(v) * q + static_cast<long long>(r) * list[wrap_index(n + 1, c)]) /
			    speed);
		}
		return v;
	};
	const int xv = value(s.x);
	const int yv = value(s.y);
	if (xv != INT_MIN || yv != INT_MIN) {
		// A saved schedule's positions are its file's: held where objects may stand.
		if (xv != INT_MIN) {
			x_ = held_centi(100LL * xv);
		}
		if (yv != INT_MIN) {
			y_ = held_centi(100LL * yv);
		}
		recalculate_rects();
	}
	if (!s.rotation.empty()) {
		const std::size_t c = s.rotation.size();
		rotate_ = s.rotation[wrap_index(n, c)];
		if (r != 0) {
			const long long sum = static_cast<long long>(q) * s.rotation[wrap_index(n, c)].value() +
			                      static_cast<long long>(r) * s.rotation[wrap_index(n + 1, c)].value();
			rotate_ = decimal::from_raw_value(static_cast<std::int32_t>(sum / speed));
		}
	}
}

void custom_object::process(level& lvl)
{
	if (type_->use_image_for_collisions()) {
		return;
	}
	// Handlers may drop the level's hold on this object while it runs. The
	// events the cycle fires on the object (handle_cycle_event) take no hold of
	// their own: this one outlasts them.
	const game_logic::const_formula_callable_ptr self_hold = game_logic::hold_if_counted(*this);

	if (parent_) {
		follow_parent();
	}
	if (last_cycle_active_ < lvl.cycle() - 5) {
		handle_cycle_event(OBJECT_EVENT_BECOME_ACTIVE);
	}
	last_cycle_active_ = lvl.cycle();

	// The entity's part of the cycle, entity::process, inline. Nothing moves
	// the object before the start pixel row is taken below.
	const int start_y_pixel = floor100(y_);
	record_feet(*frame_, x(), start_y_pixel);

	collision_info stand_info;
	const bool standing = is_standing(lvl, &stand_info) != 0;
	if (!standing && standing_on_) {
		stand_info.traction = standing_on_->surface_traction();
		stand_info.friction = standing_on_->surface_friction();
	}

	if (start_y_pixel > lvl.boundaries().y2()) {
		--hitpoints_;
	}
	previous_y_ = start_y_pixel;
	if (standing && velocity_y_ > 0) {
		velocity_y_ = 0;
	}
	// Where the blur trail starts, rounded to pixels only for an object with a trail.
	const int start_x = x_;
	const int start_y = y_;
	++cycle_;
	if (invincible_ > 0) {
		--invincible_;
	}

	// Whether anything from here to the second standing test below may move this object, another
	// one or the level's solidity: handlers, commands, schedules, a new frame, currents or the
	// stepped movement. Without any of them that test would repeat the first.
	bool stirred = false;
	if (!loaded_) {
		stirred = true;
		handle_cycle_event(OBJECT_EVENT_LOAD);
		loaded_ = true;
	}
	if (cycle_ == 1) {
		stirred = true;
		handle_cycle_event(OBJECT_EVENT_CREATE);
		handle_cycle_event(OBJECT_EVENT_DONE_CREATE);
	}

	if (!scheduled_commands_.empty()) {
		stirred = true;
		for (variant cmd = get_scheduled_command(lvl.cycle()); !cmd.is_null();
		     cmd = get_scheduled_command(lvl.cycle())) {
			execute_command(cmd);
		}
	}

	if (position_schedule_) {
		stirred = true;
		run_schedule();
	}

	if (stand_info.damage) {
		stirred = true;
		handle_cycle_event(OBJECT_EVENT_SURFACE_DAMAGE);
	}

	// In 64 bits: a formula may set any delta. The time stays inside the animation.
	long long time = static_cast<long long>(time_in_frame_) + time_in_frame_delta_;
	time = time < 0 ? 0 : time;
	const int duration = frame_->duration();
	time_in_frame_ = time > duration ? duration : static_cast<int>(time);
	if (time_in_frame_ == duration) {
		stirred = true;
		handle_cycle_event(frame_->end_event_id());
		handle_cycle_event(OBJECT_EVENT_END_ANIM);
		if (next_animation_formula_) {
			const variant next = next_animation_formula_->execute(*this);
			set_frame(next.as_string());
		}
	}
	if (const std::string* event = frame_->get_event(time_in_frame_)) {
		stirred = true;
		const std::string name = *event;
		handle_event(name);
	}

	const bool underwater = solid() && lvl.is_underwater(solid_rect_);
	if (underwater && !was_underwater_) {
		stirred = true;
		handle_cycle_event(OBJECT_EVENT_ENTER_WATER);
		was_underwater_ = true;
	} else if (!underwater && was_underwater_) {
		stirred = true;
		handle_cycle_event(OBJECT_EVENT_EXIT_WATER);
		was_underwater_ = false;
	}

	// Without an acceleration the change of velocity is 0, whatever the traction or gravity.
	if (accel_x_ != 0) {
		std::int64_t traction;
		if (stand_info.traction) {
			traction = (std::int64_t(type_->traction()) * stand_info.traction) / 1000;
		} else {
			traction = underwater ? type_->traction_in_water() : type_->traction_in_air();
		}
		velocity_x_ = accelerated(velocity_x_, wide_factor(traction) * accel_x_ * (face_right_ ? 1 : -1));
	}

	if (accel_y_ != 0 && !((standing || standing_on_) && accel_y_ >= 0)) {
		const int gravity = underwater ? type_->traction_in_water() : 1000;
		velocity_y_ = accelerated(velocity_y_, (std::int64_t(gravity) + gravity_shift_) * accel_y_);
	}

	if (type_->friction()) {
		resist(underwater ? lvl.water_resistance() : lvl.air_resistance(), stand_info.friction,
		       type_->friction(), underwater, velocity_x_, velocity_y_);
	}

	if (type_->affected_by_currents()) {
		stirred = true;
		lvl.get_current(*this, &velocity_x_, &velocity_y_);
	}

	std::int64_t move_x = velocity_x_;
	std::int64_t move_y = velocity_y_;
	if (move_y > 0 && (standing_on_ || standing)) {
		move_y = 0;
	}
	if (standing_on_) {
		move_x += std::int64_t(standing_on_->feet_x() - standing_on_prev_x_) * 100 +
		          standing_on_->platform_motion_x();
		move_y += std::int64_t(standing_on_->feet_y() - standing_on_prev_y_) * 100;
	}
	if (stand_info.collide_with != standing_on_ && stand_info.adjust_y) {
		move_y -= stand_info.adjust_y * 100;
	}
	int dx = 0, dy = 0;
	if (move_x != 0 || move_y != 0) {
		// No move goes past where objects may stand: an object going at its
		// top speed cycle after cycle stops there, its position within int.
		dx = within_reach(x_, move_x);
		dy = within_reach(y_, move_y);
		if (dx != 0 || dy != 0) {
			stirred = true;
			move_in_steps(lvl, dx, dy, standing);
		}
	}

	// What the object stands on now; an object without feet stands on nothing.
	entity_ptr p;
	if (velocity_y_ >= 0 && has_feet()) {
		if (stirred) {
			collision_info after;
			feet_standing(lvl, &after);
			p.swap(after.collide_with);
		} else {
			p = stand_info.collide_with;
		}
	}
	if (p && p != standing_on_ && dy < p->velocity_y()) {
		p.reset();
	}
	if (standing_on_ && standing_on_ != p) {
		velocity_x_ += standing_on_->last_move_x() * 100 + standing_on_->platform_motion_x();
		velocity_y_ += standing_on_->last_move_y() * 100;
	}
	if (p && p != standing_on_) {
		velocity_y_ = 0;
		velocity_x_ -= p->last_move_x() * 100 + p->platform_motion_x();
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(
		    new game_logic::map_formula_callable(this));
		arg->add("jumped_on_by", variant(this));
		p->handle_event(OBJECT_EVENT_JUMPED_ON, arg.get());
	}
	if (p != standing_on_) {
		standing_on_ = std::move(p);
	}
	if (standing_on_) {
		standing_on_prev_x_ = standing_on_->feet_x();
		standing_on_prev_y_ = standing_on_->feet_y();
	}

	if (!lvl.players().empty()) {
		lvl.set_player(lvl.players().front());
	}
	if (fall_through_platforms_ > 0) {
		--fall_through_platforms_;
	}

	handle_cycle_event(OBJECT_EVENT_PROCESS);
	handle_cycle_event(frame_->process_event_id());

	if (type_->timer_frequency() > 0 && cycle_ % type_->timer_frequency() == 0) {
		handle_cycle_event(OBJECT_EVENT_TIMER);
	}

	if (rare_) {
		process_particle_systems();
	}
	if (driver_) {
		move_driver();
	}
	if (rare_) {
		process_blur_and_lights(start_x, start_y);
	}
}

void custom_object::process_particle_systems()
{
	std::map<std::string, particle_system_ptr>& systems = rare_->particle_systems;
	for (auto it = systems.begin(); it != systems.end();) {
		const particle_system_ptr system = it->second;
		try {
			system->process(*this);
		} catch (const std::bad_alloc&) {
			throw out_of_memory("running the particle system '" + it->first + "' of an object of type '" +
			                    type_->id() + "'");
		}
		if (system->is_destroyed()) {
			it = systems.erase(it);
		} else {
			++it;
		}
	}
}

void custom_object::process_blur_and_lights(int start_x, int start_y)
{
	if (blur_info_ptr& blur = rare_->blur) {
		blur->next_frame(floor100(start_x), floor100(start_y), floor100(x_), floor100(y_), frame_, type_,
		                 time_in_frame_, face_right_, upside_down_, static_cast<float>(rotate_.as_double()));
		if (blur->destroyed()) {
			blur.reset();
		}
	}
	for (const light_ptr& l : rare_->lights) {
		l->process();
	}
}

// Stepped movement.

void custom_object::fire_collision_events(int event_id, const collision_info& c, int damage)
{
	boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
	if (c.area) {
		arg->add("area", variant(c.area->id()));
	}
	if (c.collide_with) {
		arg->add("collide_with", variant(c.collide_with.get()));
		if (c.collide_with_area) {
			arg->add("collide_with_area", variant(c.collide_with_area->id()));
		}
	}
	handle_event(event_id, arg.get());
	if (damage) {
		boost::intrusive_ptr<game_logic::map_formula_callable> d(new game_logic::map_formula_callable);
		d->add("surface_damage", variant(damage));
		handle_event(OBJECT_EVENT_COLLIDE_DAMAGE, d.get());
	}
}

void custom_object::move_in_steps(level& lvl, int& dx, int& dy, bool standing)
{
	if (dx == 0 && dy == 0) {
		return;
	}
	if (!solid() && !type_->object_level_collisions()) {
		move_by(dx, dy);
		dx = dy = 0;
		return;
	}
	if (solid() && !has_feet()) {
		move_by(dx, dy);
		if (is_area_free(lvl, this, solid_rect_)) {
			dx = dy = 0;
			return;
		}
		move_by(-dx, -dy);
	}
	bool collided_below = false;
	collision_info c;
	if (dy) {
		move_vertically(lvl, dy, standing, collided_below, c);
	}
	if (dx) {
		move_horizontally(lvl, dx, standing, collided_below, c);
	}
}

namespace
{

void set_y_pixel(int& y, int pixel)
{
	y = pixel * 100;
}

} // namespace

void custom_object::move_vertically(level& lvl, int& dy, bool standing, bool& collided_below,
                                    collision_info& c)
{
	const int d = dy > 0 ? 1 : -1;
	int remaining = std::abs(dy);
	collision_info s;
	bool collided = false;
	for (;;) {
		if (type_->ignore_collide()) {
			break;
		}
		const int step = std::min(100, remaining);
		if (!move_by(0, d * step)) {
			break;
		}
		if (type_->object_level_collisions() && non_solid_entity_collides_with_level(lvl, *this)) {
			handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
		}
		if (d > 0 && entity_collides(lvl, *this, MOVE_DOWN, &c)) {
			const auto shift_x = [this](int px) {
				x_ = (floor100(x_) + px) * 100;
				recalculate_rects();
			};
			shift_x(1);
			if (!entity_collides(lvl, *this, MOVE_DOWN) && !entity_collides(lvl, *this, MOVE_RIGHT)) {
				// Slid one pixel right.
			} else {
				shift_x(-2);
				if (!entity_collides(lvl, *this, MOVE_DOWN) && !entity_collides(lvl, *this, MOVE_LEFT)) {
					// Slid one pixel left.
				} else {
					shift_x(1);
					move_by(0, -d * step);
					// Held up by something it cannot stand on, it must not gather fall speed cycle after
					// cycle, to be flung through the ground when it is let go.
					if (velocity_y_ > 0) {
						velocity_y_ = 0;
					}
					handle_event(OBJECT_EVENT_STUCK);
					collided = true;
					break;
				}
			}
		}
		if (d > 0 && is_standing(lvl, &s)) {
			if (s.collide_with && s.collide_with == standing_on_) {
				break;
			}
			c = s;
			collided = true;
			break;
		}
		if (d < 0 && entity_collides(lvl, *this, MOVE_UP, &c)) {
			move_by(0, -d * step);
			collided = true;
			break;
		}
		remaining -= 100;
		if (remaining <= 0) {
			break;
		}
	}
	if (!collided) {
		collided_below = false;
		return;
	}
	collided_below = dy > 0;
	if (!(dy >= 0 && standing)) {
		fire_collision_events(dy < 0 ? OBJECT_EVENT_COLLIDE_HEAD : OBJECT_EVENT_COLLIDE_FEET, c,
		                      std::max(c.damage, s.damage));
	}
}

void custom_object::follow_slope(level& lvl, int pass, int s0, int y_before)
{
	int e = vertical_control_input() >= 1 ? 1 : -1;
	for (int attempt = 0; attempt < 2; ++attempt) {
		bool followed = false;
		bool failed = false;
		for (int px = 0; px < 2 && !followed && !failed; ++px) {
			set_y_pixel(y_, floor100(y_) + e);
			recalculate_rects();
			if (pass == 1 && entity_collides(lvl, *this, e == 1 ? MOVE_DOWN : MOVE_UP)) {
				failed = true;
			} else if (is_standing(lvl) >= s0) {
				followed = true;
			}
		}
		if (followed) {
			return;
		}
		y_ = y_before;
		recalculate_rects();
		e = -e;
	}
}

void custom_object::climb(level& lvl, int pass, int y_before)
{
	const int v = vertical_control_input();
	const auto move_y = [this](int d) {
		set_y_pixel(y_, floor100(y_) + d);
		recalculate_rects();
	};
	const auto restore = [this, y_before]() {
		y_ = y_before;
		recalculate_rects();
	};
	bool done = false;
	for (int level_n = 0; level_n < 4 && !done; ++level_n) {
		collision_info r;
		const bool stands = is_standing(lvl, &r) != 0;
		if (level_n == 0) {
			if (!stands) {
				move_y(1);
				done = true;
			} else if (r.platform && v >= 0) {
				move_y(-1);
				if (pass == 1 && entity_collides(lvl, *this, MOVE_UP)) {
					restore();
				} else {
					move_y(1);
				}
				done = true;
			} else {
				move_y(-1);
				if (pass == 1 && entity_collides(lvl, *this, MOVE_UP)) {
					restore();
					done = true;
				}
			}
		} else if (!stands || (r.platform && v >= 0)) {
			move_y(1);
			done = true;
		} else if (level_n < 3) {
			move_y(-1);
			if (pass == 1 && entity_collides(lvl, *this, MOVE_UP)) {
				restore();
				done = true;
			}
		} else {
			move_y(-1);
			restore();
			done = true;
		}
	}
	if (v > 0) {
		collision_info r;
		is_standing(lvl, &r);
		if (r.platform) {
			move_y(1);
			if (!is_standing(lvl) || (pass == 1 && entity_collides(lvl, *this, MOVE_DOWN))) {
				move_y(-1);
			}
		}
	}
}

void custom_object::move_horizontally(level& lvl, int dx, bool standing, bool collided_below,
                                      collision_info& c)
{
	const int d = dx > 0 ? 1 : -1;
	const MOVE_DIRECTION side = dx > 0 ? MOVE_RIGHT : MOVE_LEFT;
	bool side_hit = false;
	bool walked_onto_ground = false;
	for (int pass = 0; pass < 2; ++pass) {
		const int x0 = x_, y0 = y_;
		int remaining = std::abs(dx);
		for (;;) {
			if (type_->ignore_collide()) {
				break;
			}
			if (type_->object_level_collisions() && non_solid_entity_collides_with_level(lvl, *this)) {
				handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
			}
			const int s0 = is_standing(lvl);
			const int y_before = y_;
			const int step = std::min(100, remaining);
			if (!move_by(d * step, 0)) {
				break;
			}
			const int s1 = is_standing(lvl);
			if (s0 != 0 && s1 < s0) {
				follow_slope(lvl, pass, s0, y_before);
			} else if (s1 != 0) {
				if (!collided_below && !standing && !standing_on_) {
					walked_onto_ground = true;
				}
				climb(lvl, pass, y_before);
			}
			if (pass == 1) {
				const MOVE_DIRECTION t = y_ == y_before ? side : MOVE_NONE;
				if (entity_collides(lvl, *this, t, &c)) {
					move_by(-d * step, 0);
					y_ = y_before;
					recalculate_rects();
					side_hit = true;
					break;
				}
			}
			remaining -= 100;
			if (remaining <= 0) {
				break;
			}
		}
		if (pass == 0) {
			if (!entity_collides(lvl, *this, MOVE_NONE)) {
				break;
			}
			x_ = x0;
			y_ = y0;
			recalculate_rects();
		}
	}
	if (side_hit || walked_onto_ground) {
		fire_collision_events(side_hit ? OBJECT_EVENT_COLLIDE_SIDE : OBJECT_EVENT_COLLIDE_FEET, c, c.damage);
	}
}
