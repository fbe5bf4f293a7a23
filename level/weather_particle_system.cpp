// The weather particle system: its settings, and one line draw per system repeating the square over the
// view.
#include "level/weather_particle_system.hpp"

#include <GL/gl.h>

#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"

using effects_internal::read_int;

weather_particle_info::weather_particle_info(const zml::const_node_ptr& node)
    : drifting_particle_info(*node, 5)
{
	line_width = read_int(*node, "line_width", 1);
	line_length = read_int(*node, "line_length", 8);
}

weather_particle_system_factory::weather_particle_system_factory(const zml::const_node_ptr& node)
    : info_(node)
{
}

particle_system_ptr weather_particle_system_factory::create(const entity& e) const
{
	(void)e;
	return particle_system_ptr(new weather_particle_system(self<weather_particle_system_factory>()));
}

weather_particle_system::weather_particle_system(
    const boost::shared_ptr<const weather_particle_system_factory>& factory)
    : drifting_particle_system(factory->info_), factory_(factory), info_(factory->info_)
{
}

void weather_particle_system::draw(const rect& area, const entity& e) const
{
	(void)e;
	if (!info_.usable()) {
		return;
	}
	const effects_internal::untextured_scope untextured;
	glLineWidth(GLfloat(info_.line_width));
	glColor4f(info_.rgba[0] / 255.0f, info_.rgba[1] / 255.0f, info_.rgba[2] / 255.0f, info_.rgba[3] / 255.0f);

	const long long start_x = first_square(area.x(), info_.repeat_period);
	const long long start_y = first_square(area.y(), info_.repeat_period);
	const long long right = static_cast<long long>(area.x()) + area.w();
	const long long bottom = static_cast<long long>(area.y()) + area.h();
	const float dx = info_.line_length * direction_x_;
	const float dy = info_.line_length * direction_y_;
	const long long period = info_.repeat_period;
	const std::size_t drawn =
	    particles_drawn(((right - start_x) / period + 1) * ((bottom - start_y) / period + 1));
	std::vector<GLfloat>& lines = graphics::global_vertex_array();
	lines.clear();
	for (std::size_t k = 0; k != drawn; ++k) {
		const particle& p = particles_[k];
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
}
