// The drifting particles of the weather and water systems: reading the shared settings, scattering with
// rand(), moving and wrapping.
#include "level/drifting_particle_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

using effects_internal::read_int;

drifting_particle_info::drifting_particle_info(const zml::node& n, int default_velocity_y)
{
	// Each particle is held from the start: a count past the bound would take the memory at once.
	const zml::value& count = n.attr("number_of_particles");
	number_of_particles = count.str().empty()
	                          ? 1500
	                          : zml::read_int_within(count, "a particle system", "number_of_particles", 0,
	                                                 max_particles, "the particles one system holds");
	repeat_period = read_int(n, "repeat_period", 1000);
	velocity_x = read_int(n, "velocity_x", 0);
	velocity_y = read_int(n, "velocity_y", default_velocity_y);
	velocity_rand = read_int(n, "velocity_rand", 3);
	const graphics::color c(n.attr("color").str());
	rgba[0] = static_cast<unsigned char>(c.r());
	rgba[1] = static_cast<unsigned char>(c.g());
	rgba[2] = static_cast<unsigned char>(c.b());
	rgba[3] = static_cast<unsigned char>(c.a());
}

drifting_particle_system::drifting_particle_system(const drifting_particle_info& info) : drift_(info)
{
	// The squares summed in double: two of the least int's add past 64 bits.
	base_velocity_ = std::sqrt(static_cast<float>(static_cast<double>(info.velocity_x) * info.velocity_x +
	                                              static_cast<double>(info.velocity_y) * info.velocity_y));
	set_direction(info.velocity_x, info.velocity_y);
	if (!info.usable()) {
		return;
	}
	// As many as the budget of all systems has room for.
	const int count = share_.take(info.number_of_particles);
	particles_.reserve(static_cast<std::size_t>(count));
	for (int i = 0; i != count; ++i) {
		particle p;
		p.x = static_cast<float>(std::rand() % info.repeat_period);
		p.y = static_cast<float>(std::rand() % info.repeat_period);
		p.speed = base_velocity_ +
		          static_cast<float>(info.velocity_rand != 0 ? std::rand() % info.velocity_rand : 0);
		particles_.push_back(p);
	}
}

void drifting_particle_system::set_direction(int vx, int vy)
{
	// Without a base speed there is no direction: the particles stand still.
	direction_x_ = base_velocity_ > 0 ? vx / base_velocity_ : 0.0f;
	direction_y_ = base_velocity_ > 0 ? vy / base_velocity_ : 0.0f;
}

void drifting_particle_system::process(const entity& e)
{
	(void)e;
	for (particle& p : particles_) {
		p.x = static_cast<float>(effects_internal::trunc_to_int(p.x + p.speed * direction_x_) %
		                         drift_.repeat_period);
		p.y = static_cast<float>(effects_internal::trunc_to_int(p.y + p.speed * direction_y_) %
		                         drift_.repeat_period);
	}
}

variant drifting_particle_system::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}

namespace
{
// The frame the share below is of, and what is left of it: drawing is on the main thread only.
bool share_begun = false;
unsigned share_frame = 0;
long long frame_marks_left = 0, frame_pixels_left = 0;
} // namespace

long long drifting_particle_system::marks_drawn(long long pixels_per_mark)
{
	const unsigned frame = graphics::frames_prepared();
	if (!share_begun || frame != share_frame) {
		share_begun = true;
		share_frame = frame;
		frame_marks_left = max_frame_marks;
		frame_pixels_left = max_frame_mark_pixels;
	}
	const long long size = std::max(1LL, pixels_per_mark);
	const long long own = std::clamp(max_mark_pixels / size, 1LL, max_marks);
	const long long marks = std::min({own, frame_marks_left, frame_pixels_left / size});
	if (marks <= 0) {
		return 0;
	}
	frame_marks_left -= marks;
	frame_pixels_left -= marks * size;
	return marks;
}

void drifting_particle_system::marks_not_drawn(long long marks, long long pixels_per_mark)
{
	frame_marks_left += marks;
	frame_pixels_left += marks * std::max(1LL, pixels_per_mark);
}

std::size_t drifting_particle_system::particles_drawn(long long repeats, long long marks) const
{
	if (repeats <= 0 || static_cast<long long>(particles_.size()) * repeats <= marks) {
		return particles_.size();
	}
	// Scattered at random, any of them show the same field, only thinner.
	return std::max<std::size_t>(1, static_cast<std::size_t>(marks / repeats));
}

long long drifting_particle_system::first_square(int edge, int period)
{
	return static_cast<long long>(edge) - edge % period - (edge < 0 ? period : 0);
}
