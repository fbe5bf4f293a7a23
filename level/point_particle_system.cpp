// The point particle system: reading the settings and colour list, emitting with rand(), moving, drawing
// points.
#include "level/point_particle_system.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "objects/entity.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

using effects_internal::read_int;

namespace
{

// Where a point starts from its object, in pixels: in 1024ths it stays inside int.
const int max_offset = 1 << 20;
const char* const offsets = "the pixels a point starts from its object";
// A thousand points a cycle at most.
const int max_generation_rate = 1000000;
const char* const generation_rates = "the thousandths of a point made each cycle";

// A number of the particle system's element held to min..max, said where it is not (with its file and line).
int read_held(const zml::node& n, const char* key, int min, int max, const char* what)
{
	// A missing attribute is 0 without a range check, so 0 has to lie inside every min..max passed
	// here.
	return n.has_attr(key) ? zml::read_int_within(n.attr(key), "a point particle system", key, min, max, what)
	                       : 0;
}

// What a formula sets, held alike.
int held(const variant& value, int min, int max)
{
	// A value out of range becomes the nearer bound with no report: a rate of 2000000 set by a
	// formula runs as 1000000.
	return static_cast<int>(std::clamp<long long>(value.as_int(), min, max));
}

} // namespace

point_particle_info::point_particle_info(const zml::const_node_ptr& node)
{
	const zml::node& n = *node;
	generation_rate_millis = read_held(n, "generation_rate_millis", 0, max_generation_rate, generation_rates);
	// Offsets are written in whole pixels and kept in 1024ths; the largest, 1048576 * 1024 =
	// 1073741824, still fits an int.
	pos_x = read_held(n, "pos_x", -max_offset, max_offset, offsets) * 1024;
	pos_y = read_held(n, "pos_y", -max_offset, max_offset, offsets) * 1024;
	pos_x_rand = read_held(n, "pos_x_rand", -max_offset, max_offset, offsets) * 1024;
	pos_y_rand = read_held(n, "pos_y_rand", -max_offset, max_offset, offsets) * 1024;
	// Velocities are taken as written, already in 1024ths: 1024 is one pixel a cycle.
	velocity_x = read_int(n, "velocity_x", 0);
	velocity_y = read_int(n, "velocity_y", 0);
	velocity_x_rand = read_int(n, "velocity_x_rand", 0);
	velocity_y_rand = read_int(n, "velocity_y_rand", 0);
	accel_x = read_int(n, "accel_x", 0);
	accel_y = read_int(n, "accel_y", 0);
	time_to_live = read_int(n, "time_to_live", 0);
	// The end of the range of lives, itself not reached: 50 with a random part of 10 gives 60, and
	// points live 50 to 59. The sum is made in 64 bits, as two large ints would overflow.
	time_to_live_max = static_cast<int>(std::clamp<long long>(
	    static_cast<long long>(time_to_live) + read_int(n, "time_to_live_rand", 0), INT_MIN, INT_MAX));
	static const char* const channels[4] = {"red", "green", "blue", "alpha"};
	static const int defaults[4] = {0, 0, 0, 255};
	for (int i = 0; i != 4; ++i) {
		const std::string c = channels[i];
		// The casts keep the low 8 bits, which is what lets a delta be negative: -5 is stored as
		// 251, and adding 251 modulo 256 takes 5 away. Sums wrap the same way and are not held at
		// 0 or 255.
		rgba[i] = static_cast<std::uint8_t>(read_int(n, c, defaults[i]));
		rgba_rand[i] = static_cast<std::uint8_t>(read_int(n, c + "_rand", 0));
		rgba_delta[i] = static_cast<std::uint8_t>(read_int(n, c + "_delta", 0));
	}
	const bool double_scale = (graphics::prefs::double_scale_flag() & 1) != 0;
	dot_size = std::clamp(read_int(n, "dot_size", 1), 0, 1024) * (double_scale ? 2 : 1);
	dot_rounded = effects_internal::read_bool(n, "dot_rounded");

	for (const std::string& piece : split(n.attr("colors").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		colors.push_back(static_cast<std::uint32_t>(std::strtoul(piece.c_str(), nullptr, 16)));
	}
	if (n.has_attr("colors_expression")) {
		// These colours are added after those of "colors", so an element with both has one joined
		// list.
		const game_logic::formula f(n.attr("colors_expression"));
		const variant result = f.execute();
		for (std::size_t i = 0; i < result.num_elements(); ++i) {
			const variant& c = result[i];
			ASSERT_LOG(c.is_list() && c.num_elements() == 4,
			           "UNEXPECTED colors_expression: " << c.to_debug_string());
			// Unsigned, since 255 * 16777216 is past int. Components of 0 to 255 each fill their
			// own byte: [255, 128, 0, 255] gives 0xFF8000FF.
			colors.push_back(static_cast<std::uint32_t>(c[0].as_int()) * 16777216u +
			                 static_cast<std::uint32_t>(c[1].as_int()) * 65536u +
			                 static_cast<std::uint32_t>(c[2].as_int()) * 256u +
			                 static_cast<std::uint32_t>(c[3].as_int()));
		}
	}
	// color_for's index falls with the cycles left, so the last colour written has to stand at
	// index 0, where a life ends.
	std::reverse(colors.begin(), colors.end());
	ttl_step = 1;
	if (colors.size() >= 2) {
		// A life of 60 with four colours gives 60 / 3 = 20 cycles each. A negative life becomes a
		// huge unsigned number, which with two colours is divided by 1 and does not fit an int:
		// the step is then 1.
		const unsigned step =
		    static_cast<unsigned>(time_to_live_max) / static_cast<unsigned>(colors.size() - 1);
		// More colours than cycles of life would give each colour 0 cycles: each gets one.
		ttl_step = step == 0 || step > unsigned(INT_MAX) ? 1 : static_cast<int>(step);
	}
}

std::uint32_t point_particle_info::color_for(int ttl) const
{
	const int last = static_cast<int>(colors.size()) - 1;
	// The division can pass the end of the list: a life of 5 with four colours has a step of 1, so
	// 5 cycles left would be index 5 and is held to 3. Negative lives are held to 0.
	const int index = std::min(last, std::max(0, ttl / ttl_step));
	return colors[index];
}

point_particle_system_factory::point_particle_system_factory(const zml::const_node_ptr& node) : info_(node) {}

particle_system_ptr point_particle_system_factory::create(const entity& e) const
{
	(void)e;
	return particle_system_ptr(new point_particle_system(self<point_particle_system_factory>()));
}

// info_ refers into the factory, so factory_ must be kept as long as the system. The rate and
// offsets are copied because set_value changes them for this system alone.
point_particle_system::point_particle_system(
    const boost::shared_ptr<const point_particle_system_factory>& factory)
    : factory_(factory), info_(factory->info_), generation_accumulator_(0),
      generation_rate_millis_(info_.generation_rate_millis), pos_x_(info_.pos_x),
      pos_x_rand_(info_.pos_x_rand), pos_y_(info_.pos_y), pos_y_rand_(info_.pos_y_rand)
{
}

// Expires, moves and then spawns. New points come after the move, so they are first drawn where
// they start, with their whole life left.
void point_particle_system::process(const entity& e)
{
	generation_accumulator_ += generation_rate_millis_;

	const std::size_t before = particles_.size();
	// Tested before the countdown below, so a point that reaches 0 stays for that cycle's draw and
	// goes in the next one.
	particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
	                                [](const particle& p) { return p.time_to_live <= 0; }),
	                 particles_.end());
	// Keeps the share's count equal to particles_.size(); give_back asserts if more is returned
	// than is held.
	share_.give_back(static_cast<int>(before - particles_.size()));

	// The object's present facing turns the acceleration of points already in flight too.
	// Velocities hold whole numbers, so a fraction of a unit is not carried into the next cycle.
	const double accel_x = info_.accel_x * (e.face_right() ? 0.001 : -0.001);
	const double accel_y = info_.accel_y * 0.001;
	for (particle& p : particles_) {
		p.x += p.velocity_x;
		p.y += p.velocity_y;
		p.velocity_x = effects_internal::trunc_to_int16(p.velocity_x + accel_x);
		p.velocity_y = effects_internal::trunc_to_int16(p.velocity_y + accel_y);
		for (int i = 0; i != 4; ++i) {
			p.rgba[i] = static_cast<std::uint8_t>(p.rgba[i] + info_.rgba_delta[i]);
		}
		--p.time_to_live;
	}

	// The points due this cycle, as many as this system and the budget of all systems have room for:
	// the rest are not made.
	const int due = generation_accumulator_ / 1000;
	// Takes off all that was due, not just what is granted, so a full system builds up no backlog
	// to burst out later. At a rate of 2500, one cycle makes 2 and leaves 500, the next makes 3.
	generation_accumulator_ -= due * 1000;
	const int room = max_points - static_cast<int>(particles_.size());
	// With 16380 points held and 10 due, 4 are asked for. Each one granted must be pushed below,
	// or the share and the list would disagree.
	for (int made = share_.take(std::min(due, room)); made > 0; --made) {
		particle p;
		p.time_to_live = info_.time_to_live;
		// Equal bounds would make the remainder below divide by zero.
		if (info_.time_to_live_max != info_.time_to_live) {
			p.time_to_live = static_cast<int>(
			    p.time_to_live +
			    std::rand() % (static_cast<long long>(info_.time_to_live_max) - info_.time_to_live));
		}
		p.velocity_x = effects_internal::low16(info_.velocity_x);
		p.velocity_y = effects_internal::low16(info_.velocity_y);
		// The random part only adds, from 0 up to one less than its size: a velocity of -50 with
		// 101 spreads over -50 to 50.
		if (info_.velocity_x_rand != 0) {
			p.velocity_x = effects_internal::low16(p.velocity_x + std::rand() % info_.velocity_x_rand);
		}
		if (info_.velocity_y_rand != 0) {
			p.velocity_y = effects_internal::low16(p.velocity_y + std::rand() % info_.velocity_y_rand);
		}
		// Widened before the multiplication: 2^24 pixels in 1024ths is 2^34, past an int.
		p.x = std::int64_t(e.x()) * 1024 + pos_x_;
		p.y = std::int64_t(e.y()) * 1024 + pos_y_;
		if (pos_x_rand_ != 0) {
			p.x += std::rand() % pos_x_rand_;
		}
		if (pos_y_rand_ != 0) {
			p.y += std::rand() % pos_y_rand_;
		}
		for (int i = 0; i != 4; ++i) {
			p.rgba[i] = info_.rgba[i];
			if (info_.rgba_rand[i] != 0) {
				p.rgba[i] = static_cast<std::uint8_t>(p.rgba[i] + std::rand() % info_.rgba_rand[i]);
			}
		}
		particles_.push_back(p);
	}
}

void point_particle_system::draw(const rect& area, const entity& e) const
{
	(void)area, (void)e;
	if (particles_.empty()) {
		return;
	}
	// The simple system's draw fills the same colour array. Every element is overwritten after the
	// resize, so nothing of an earlier draw remains.
	std::vector<GLint>& vertices = effects_internal::int_vertex_array();
	std::vector<GLubyte>& colors = graphics::global_vertex_color_array();
	vertices.resize(particles_.size() * 2);
	colors.resize(particles_.size() * 4);
	const bool use_list = info_.colors.size() >= 2;
	for (std::size_t i = 0; i != particles_.size(); ++i) {
		const particle& p = particles_[i];
		// Division rounds toward zero: -1500 is drawn at -1, not -2.
		vertices[i * 2] = p.x / 1024;
		vertices[i * 2 + 1] = p.y / 1024;
		if (use_list) {
			const std::uint32_t c = info_.color_for(p.time_to_live);
			// Shifts give red, green, blue, alpha in memory whatever the machine's byte order, as
			// glColorPointer reads them.
			colors[i * 4] = GLubyte(c >> 24);
			colors[i * 4 + 1] = GLubyte(c >> 16);
			colors[i * 4 + 2] = GLubyte(c >> 8);
			colors[i * 4 + 3] = GLubyte(c);
		} else {
			// A list of a single colour is not used: the point shows its own channels.
			std::copy(p.rgba, p.rgba + 4, colors.begin() + i * 4);
		}
	}
	glColor4f(1, 1, 1, 1);
	// Named, so that it lasts through the draw call; a temporary would end on this line.
	const effects_internal::untextured_scope untextured;
	glEnableClientState(GL_COLOR_ARRAY);
	if (info_.dot_rounded) {
		glEnable(GL_POINT_SMOOTH);
	}
	glPointSize(GLfloat(info_.dot_size));
	glVertexPointer(2, GL_INT, 0, vertices.data());
	glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
	glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particles_.size()));
	// Left enabled, the array would colour later drawing that sets none of its own.
	glDisableClientState(GL_COLOR_ARRAY);
	if (info_.dot_rounded) {
		glDisable(GL_POINT_SMOOTH);
	}
}

// Even the keys set_value takes read as a default variant.
variant point_particle_system::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}

// Changes count for points made from now on; those in flight keep their course. The rate is in
// thousandths, offsets are in pixels, and other keys are ignored.
void point_particle_system::set_value(const std::string& key, const variant& value)
{
	if (key == "generation_rate") {
		generation_rate_millis_ = held(value, 0, max_generation_rate);
	} else if (key == "pos_x") {
		pos_x_ = held(value, -max_offset, max_offset) * 1024;
	} else if (key == "pos_x_rand") {
		pos_x_rand_ = held(value, -max_offset, max_offset) * 1024;
	} else if (key == "pos_y") {
		pos_y_ = held(value, -max_offset, max_offset) * 1024;
	} else if (key == "pos_y_rand") {
		pos_y_rand_ = held(value, -max_offset, max_offset) * 1024;
	}
}
