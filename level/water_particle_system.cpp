// The water particle system: random placement with rand(), wrapping, and dots drawn only inside its
// rectangle.
#include "level/water_particle_system.hpp"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "graphics/color_utils.hpp"
#include "graphics/graphics_prefs.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"

using effects_internal::read_int;

water_particle_info::water_particle_info(const zml::const_node_ptr& node)
{
	const zml::node& n = *node;
	number_of_particles = read_int(n, "number_of_particles", 1500);
	repeat_period = read_int(n, "repeat_period", 1000);
	velocity_x = read_int(n, "velocity_x", 0);
	velocity_y = read_int(n, "velocity_y", -5);
	velocity_rand = read_int(n, "velocity_rand", 3);
	const int flag = graphics::prefs::double_scale_flag();
	dot_size = read_int(n, "dot_size", 1) * ((flag & 1) ? 2 : 1);
	if (dot_size > 1 && flag != 0) {
		dot_size >>= 1;
	}
	const graphics::color c(n.attr("color").str());
	rgba[0] = static_cast<unsigned char>(c.r());
	rgba[1] = static_cast<unsigned char>(c.g());
	rgba[2] = static_cast<unsigned char>(c.b());
	rgba[3] = static_cast<unsigned char>(c.a());
}

water_particle_system_factory::water_particle_system_factory(const zml::const_node_ptr& node) : info_(node) {}

particle_system_ptr water_particle_system_factory::create(const entity& e) const
{
	(void)e;
	return particle_system_ptr(new water_particle_system(
	    boost::static_pointer_cast<const water_particle_system_factory>(shared_from_this())));
}

water_particle_system::water_particle_system(
    const boost::shared_ptr<const water_particle_system_factory>& factory)
    : factory_(factory), info_(factory->info_), area_("0,0,1,1"), velocity_x_(info_.velocity_x),
      velocity_y_(info_.velocity_y)
{
	base_velocity_ =
	    std::sqrt(static_cast<float>(static_cast<long long>(info_.velocity_x) * info_.velocity_x +
	                                 static_cast<long long>(info_.velocity_y) * info_.velocity_y));
	set_direction();
	if (!info_.usable()) {
		return;
	}
	particles_.reserve(static_cast<std::size_t>(info_.number_of_particles));
	for (int i = 0; i != info_.number_of_particles; ++i) {
		particle p;
		p.x = static_cast<float>(std::rand() % info_.repeat_period);
		p.y = static_cast<float>(std::rand() % info_.repeat_period);
		p.speed = base_velocity_ +
		          static_cast<float>(info_.velocity_rand != 0 ? std::rand() % info_.velocity_rand : 0);
		particles_.push_back(p);
	}
}

void water_particle_system::set_direction()
{
	// Without a base speed there is no direction: the dots stand still.
	direction_x_ = base_velocity_ > 0 ? velocity_x_ / base_velocity_ : 0.0f;
	direction_y_ = base_velocity_ > 0 ? velocity_y_ / base_velocity_ : 0.0f;
}

void water_particle_system::process(const entity& e)
{
	(void)e;
	for (particle& p : particles_) {
		p.x = static_cast<float>(effects_internal::trunc_to_int(p.x + p.speed * direction_x_) %
		                         info_.repeat_period);
		p.y = static_cast<float>(effects_internal::trunc_to_int(p.y + p.speed * direction_y_) %
		                         info_.repeat_period);
	}
}

namespace
{
// Shared by every water particle system; valid during one draw.
std::vector<GLshort>& water_dots()
{
	static std::vector<GLshort>* v = new std::vector<GLshort>;
	return *v;
}

long long first_square(int edge, int period)
{
	return static_cast<long long>(edge) - edge % period - (edge < 0 ? period : 0);
}

// The first of start + k * period (k >= 0) that is not below the bound.
long long raise_to(long long start, long long bound, long long period)
{
	if (start >= bound) {
		return start;
	}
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
	std::vector<GLshort>& dots = water_dots();
	dots.clear();
	// 64-bit counters: stepping 16-bit ones past the edge wrapped them round
	// below it again, and the loops never ended.
	for (const particle& p : particles_) {
		const long long row =
		    raise_to(effects_internal::trunc_to_int(double(start_y) + p.y), area_.y(), period);
		const long long col =
		    raise_to(effects_internal::trunc_to_int(double(start_x) + p.x), area_.x(), period);
		if (row > area_.y2() || col > area_.x2()) {
			continue;
		}
		for (long long r = row; r <= visible.y2(); r += period) {
			for (long long c = col; c <= visible.x2(); c += period) {
				dots.push_back(effects_internal::low16(c));
				dots.push_back(effects_internal::low16(r));
			}
		}
	}
	if (dots.empty()) {
		return;
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glPointSize(GLfloat(info_.dot_size));
	glColor4f(info_.rgba[0] / 255.0f, info_.rgba[1] / 255.0f, info_.rgba[2] / 255.0f, info_.rgba[3] / 255.0f);
	glVertexPointer(2, GL_SHORT, 0, dots.data());
	glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(dots.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1, 1, 1, 1);
}

variant water_particle_system::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}

void water_particle_system::set_value(const std::string& key, const variant& value)
{
	if (key == "area") {
		if (value.is_string()) {
			area_ = rect(value.as_string());
		} else if (value.is_list() && value.num_elements() == 4) {
			area_ = rect::from_coordinates(value[0].as_int(), value[1].as_int(), value[2].as_int(),
			                               value[3].as_int());
		}
	} else if (key == "velocity_x") {
		velocity_x_ = value.as_int();
		set_direction();
	} else if (key == "velocity_y") {
		velocity_y_ = value.as_int();
		set_direction();
	}
}
