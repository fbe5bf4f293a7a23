// The weather particle system: random placement with rand(), wrapping inside the square, one line draw per
// system.
#include "level/weather_particle_system.hpp"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "graphics/color_utils.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"

using effects_internal::read_int;

weather_particle_info::weather_particle_info(const zml::const_node_ptr& node)
{
	const zml::node& n = *node;
	number_of_particles = read_int(n, "number_of_particles", 1500);
	repeat_period = read_int(n, "repeat_period", 1000);
	velocity_x = read_int(n, "velocity_x", 0);
	velocity_y = read_int(n, "velocity_y", 5);
	velocity_rand = read_int(n, "velocity_rand", 3);
	line_width = read_int(n, "line_width", 1);
	line_length = read_int(n, "line_length", 8);
	const graphics::color c(n.attr("color").str());
	rgba[0] = static_cast<unsigned char>(c.r());
	rgba[1] = static_cast<unsigned char>(c.g());
	rgba[2] = static_cast<unsigned char>(c.b());
	rgba[3] = static_cast<unsigned char>(c.a());
}

weather_particle_system_factory::weather_particle_system_factory(const zml::const_node_ptr& node)
    : info_(node)
{
}

particle_system_ptr weather_particle_system_factory::create(const entity& e) const
{
	(void)e;
	return particle_system_ptr(new weather_particle_system(
	    boost::static_pointer_cast<const weather_particle_system_factory>(shared_from_this())));
}

weather_particle_system::weather_particle_system(
    const boost::shared_ptr<const weather_particle_system_factory>& factory)
    : factory_(factory), info_(factory->info_)
{
	base_velocity_ =
	    std::sqrt(static_cast<float>(static_cast<long long>(info_.velocity_x) * info_.velocity_x +
	                                 static_cast<long long>(info_.velocity_y) * info_.velocity_y));
	// Without a velocity there is no direction to move or point along.
	direction_x_ = base_velocity_ > 0 ? info_.velocity_x / base_velocity_ : 0.0f;
	direction_y_ = base_velocity_ > 0 ? info_.velocity_y / base_velocity_ : 0.0f;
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

void weather_particle_system::process(const entity& e)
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
// Shared by every weather system; valid during one draw.
std::vector<GLfloat>& weather_lines()
{
	static std::vector<GLfloat>* v = new std::vector<GLfloat>;
	return *v;
}

// The left (top) edge of the first repeat square that reaches the view.
long long first_square(int edge, int period)
{
	return static_cast<long long>(edge) - edge % period - (edge < 0 ? period : 0);
}
} // namespace

void weather_particle_system::draw(const rect& area, const entity& e) const
{
	(void)e;
	if (!info_.usable()) {
		return;
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glLineWidth(GLfloat(info_.line_width));
	glColor4f(info_.rgba[0] / 255.0f, info_.rgba[1] / 255.0f, info_.rgba[2] / 255.0f, info_.rgba[3] / 255.0f);

	const long long start_x = first_square(area.x(), info_.repeat_period);
	const long long start_y = first_square(area.y(), info_.repeat_period);
	const long long right = static_cast<long long>(area.x()) + area.w();
	const long long bottom = static_cast<long long>(area.y()) + area.h();
	const float dx = info_.line_length * direction_x_;
	const float dy = info_.line_length * direction_y_;
	std::vector<GLfloat>& lines = weather_lines();
	lines.clear();
	for (const particle& p : particles_) {
		// Double precision, so that the steps never vanish into rounding far out.
		double row = static_cast<double>(start_y) + p.y;
		do {
			double col = static_cast<double>(start_x) + p.x;
			do {
				const GLfloat c = static_cast<GLfloat>(col), r = static_cast<GLfloat>(row);
				lines.insert(lines.end(), {c, r, c + dx, r + dy});
				col += info_.repeat_period;
			} while (col < right);
			row += info_.repeat_period;
		} while (row < bottom);
	}
	glVertexPointer(2, GL_FLOAT, 0, lines.data());
	glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1, 1, 1, 1);
}

variant weather_particle_system::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}
