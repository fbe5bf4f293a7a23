// The water particle system: its settings, and dots drawn only inside its rectangle.
#include "level/water_particle_system.hpp"

#include <algorithm>

#include <GL/gl.h>

#include <cstdint>

#include "graphics/graphics_prefs.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"

using effects_internal::read_int;

// Reads the settings of a drifting particle system and draws its particles as points repeated
// every repeat_period pixels, inside a rectangle set through set_value. The factory holds the
// settings and create makes systems from them. Each draw cuts the view to that rectangle, collects
// positions in a shared vertex array within a limit on marks, and sends them to OpenGL in one
// call.
water_particle_info::water_particle_info(const zml::const_node_ptr& node) : drifting_particle_info(*node, -5)
{
	const int flag = graphics::prefs::double_scale_flag();
	// Held as a point particle system's dots are.
	dot_size = std::clamp(read_int(*node, "dot_size", 1), 0, 1024) * ((flag & 1) ? 2 : 1);
	// An odd flag doubles the size above and halves it here, so 3 goes to 6 and back to 3. Another
	// nonzero flag only halves: 4 becomes 2, while 0 and 1 stay.
	if (dot_size > 1 && flag != 0) {
		dot_size >>= 1;
	}
}

water_particle_system_factory::water_particle_system_factory(const zml::const_node_ptr& node) : info_(node) {}

particle_system_ptr water_particle_system_factory::create(const entity& e) const
{
	(void)e;
	return particle_system_ptr(new water_particle_system(self<water_particle_system_factory>()));
}

water_particle_system::water_particle_system(
    const boost::shared_ptr<const water_particle_system_factory>& factory)
    : drifting_particle_system(factory->info_), factory_(factory), info_(factory->info_), area_("0,0,1,1"),
      velocity_x_(info_.velocity_x), velocity_y_(info_.velocity_y)
{
}

namespace
{
// The first of start + k * period (k >= 0) that is not below the bound.
long long raise_to(long long start, long long bound, long long period)
{
	if (start >= bound) {
		return start;
	}
	// Rounds the number of periods up: start 5, bound 23 and period 10 give 5 + 27 / 10 * 10 = 25.
	// The period must be above zero.
	return start + (bound - start + period - 1) / period * period;
}
} // namespace

void water_particle_system::draw(const rect& area, const entity& e) const
{
	(void)e;
	if (!info_.usable()) {
		return;
	}
	const rect visible = intersection_rect(area, area_);
	if (visible.w() == 0 || visible.h() == 0) {
		return;
	}
	const long long period = info_.repeat_period;
	const long long start_x = first_square(visible.x(), info_.repeat_period);
	const long long start_y = first_square(visible.y(), info_.repeat_period);
	std::vector<GLint>& dots = effects_internal::int_vertex_array();
	dots.clear();
	// 64-bit counters: stepping 16-bit ones past the edge wrapped them round
	// below it again, and the loops never ended.
	const long long size = std::max(1, info_.dot_size);
	const long long marks = marks_drawn(size * size);
	if (marks == 0) {
		return;
	}
	// The first argument is the number of repeats per particle: a visible width of 100 with period
	// 30 counts 100 / 30 + 1 = 4 columns, multiplied by the rows counted likewise.
	const std::size_t drawn = particles_drawn((static_cast<long long>(visible.w()) / period + 1) *
	                                              (static_cast<long long>(visible.h()) / period + 1),
	                                          marks);
	// Two numbers a dot; a single particle over more squares than there are marks stops at them.
	const std::size_t most = static_cast<std::size_t>(marks) * 2;
	for (std::size_t k = 0; k != drawn && dots.size() < most; ++k) {
		const particle& p = particles_[k];
		const long long row =
		    raise_to(effects_internal::trunc_to_int(double(start_y) + p.y), area_.y(), period);
		const long long col =
		    raise_to(effects_internal::trunc_to_int(double(start_x) + p.x), area_.x(), period);
		// The first repeat already lies past the far edge, so no later one can fall inside.
		if (row > area_.y2() || col > area_.x2()) {
			continue;
		}
		for (long long r = row; r <= visible.y2() && dots.size() < most; r += period) {
			// The limit is tested before each x, y pair, so the array keeps an even length: 3
			// marks make most 6 and stop after three dots.
			for (long long c = col; c <= visible.x2() && dots.size() < most; c += period) {
				dots.push_back(static_cast<GLint>(c));
				dots.push_back(static_cast<GLint>(r));
			}
		}
	}
	// Runs before the empty check so that marks left unused are reported even when no dot was
	// placed.
	marks_not_drawn(marks - static_cast<long long>(dots.size() / 2), size * size);
	if (dots.empty()) {
		return;
	}
	const effects_internal::untextured_scope untextured;
	glPointSize(GLfloat(info_.dot_size));
	glColor4f(info_.rgba[0] / 255.0f, info_.rgba[1] / 255.0f, info_.rgba[2] / 255.0f, info_.rgba[3] / 255.0f);
	// OpenGL reads the coordinates from the shared array during glDrawArrays, so the array must
	// not change between these two calls.
	glVertexPointer(2, GL_INT, 0, dots.data());
	glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(dots.size() / 2));
}

void water_particle_system::set_value(const std::string& key, const variant& value)
{
	// An area that is neither a string nor a list of four leaves the old one in place, and unknown
	// keys are ignored.
	if (key == "area") {
		if (value.is_string()) {
			area_ = rect(value.as_string());
		} else if (value.is_list() && value.num_elements() == 4) {
			area_ = rect::from_coordinates(value[0].as_int(), value[1].as_int(), value[2].as_int(),
			                               value[3].as_int());
		}
	} else if (key == "velocity_x") {
		velocity_x_ = value.as_int();
		// set_direction takes both components, so the stored value of the other one is passed
		// along with the new one.
		set_direction(velocity_x_, velocity_y_);
	} else if (key == "velocity_y") {
		velocity_y_ = value.as_int();
		set_direction(velocity_x_, velocity_y_);
	}
}
