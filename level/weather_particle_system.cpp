// The weather particle system: its settings, and one line draw per system repeating the square over the
// view.
#include "level/weather_particle_system.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// A streak is drawn no wider than a dot and no longer than a large screen: a longer one fills the view
// all the same, and one of billions of pixels took the rasteriser seconds a frame.
const int max_line_width = 1024;
const int max_line_length = 4096;

// A number of the element held to min..max, said where it is not (with its file and line); the default
// when it is absent or empty.
int read_held(const zml::node& n, const char* key, int def, int min, int max, const char* what)
{
	const zml::value& v = n.attr(key);
	return v.str().empty() ? def : zml::read_int_within(v, "a weather particle system", key, min, max, what);
}

} // namespace

weather_particle_info::weather_particle_info(const zml::const_node_ptr& node)
    : drifting_particle_info(*node, 5)
{
	line_width = read_held(*node, "line_width", 1, 0, max_line_width, "the pixels wide a streak is drawn");
	line_length =
	    read_held(*node, "line_length", 8, -max_line_length, max_line_length, "the pixels long a streak is");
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
	const long long pixels_per_mark =
	    (std::abs(static_cast<long long>(info_.line_length)) + 1) * std::max(1, info_.line_width);
	const long long marks = marks_drawn(pixels_per_mark);
	if (marks == 0) {
		return;
	}
	const std::size_t drawn =
	    particles_drawn(((right - start_x) / period + 1) * ((bottom - start_y) / period + 1), marks);
	std::vector<GLfloat>& lines = graphics::global_vertex_array();
	lines.clear();
	// Four numbers a streak; a single particle over more squares than there are marks stops at them.
	const std::size_t most = static_cast<std::size_t>(marks) * 4;
	for (std::size_t k = 0; k != drawn && lines.size() < most; ++k) {
		const particle& p = particles_[k];
		// Double precision, so that the steps never vanish into rounding far out.
		double row = static_cast<double>(start_y) + p.y;
		do {
			double col = static_cast<double>(start_x) + p.x;
			do {
				const GLfloat c = static_cast<GLfloat>(col), r = static_cast<GLfloat>(row);
				lines.insert(lines.end(), {c, r, c + dx, r + dy});
				col += info_.repeat_period;
			} while (col < right && lines.size() < most);
			row += info_.repeat_period;
		} while (row < bottom && lines.size() < most);
	}
	marks_not_drawn(marks - static_cast<long long>(lines.size() / 4), pixels_per_mark);
	glVertexPointer(2, GL_FLOAT, 0, lines.data());
	glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
}
