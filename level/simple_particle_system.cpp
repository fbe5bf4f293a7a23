// The simple particle system: factory reading, spawning with the C library's rand(), expiry by generation,
// drawing.
#include "level/simple_particle_system.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/asserts.hpp"
#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// The parameters by key, with their defaults: one table for reading,
// get_value and set_value.
const struct {
	const char* key;
	int simple_particle_system_info::*field;
	int def;
} parameters[] = {
    {"spawn_rate", &simple_particle_system_info::spawn_rate, 1},
    {"spawn_rate_random", &simple_particle_system_info::spawn_rate_random, 0},
    {"system_time_to_live", &simple_particle_system_info::system_time_to_live, -1},
    {"time_to_live", &simple_particle_system_info::time_to_live, 50},
    {"min_x", &simple_particle_system_info::min_x, 0},
    {"max_x", &simple_particle_system_info::max_x, 0},
    {"min_y", &simple_particle_system_info::min_y, 0},
    {"max_y", &simple_particle_system_info::max_y, 0},
    {"velocity_x", &simple_particle_system_info::velocity_x, 0},
    {"velocity_y", &simple_particle_system_info::velocity_y, 0},
    {"velocity_x_random", &simple_particle_system_info::velocity_x_random, 0},
    {"velocity_y_random", &simple_particle_system_info::velocity_y_random, 0},
    {"velocity_magnitude", &simple_particle_system_info::velocity_magnitude, 0},
    {"velocity_magnitude_random", &simple_particle_system_info::velocity_magnitude_random, 0},
    {"velocity_rotate", &simple_particle_system_info::velocity_rotate, 0},
    {"velocity_rotate_random", &simple_particle_system_info::velocity_rotate_random, 0},
    {"accel_x", &simple_particle_system_info::accel_x, 0},
    {"accel_y", &simple_particle_system_info::accel_y, 0},
    {"pre_pump_cycles", &simple_particle_system_info::pre_pump_cycles, 0},
    {"delta_r", &simple_particle_system_info::delta_r, 0},
    {"delta_g", &simple_particle_system_info::delta_g, 0},
    {"delta_b", &simple_particle_system_info::delta_b, 0},
    {"delta_a", &simple_particle_system_info::delta_a, 0},
};

std::vector<particle_animation> read_animations(const zml::const_node_ptr& node)
{
	std::vector<particle_animation> res;
	if (node) {
		for (const zml::node_ptr& child : node->children()) {
			if (child->name() == "animation") {
				try {
					res.push_back(particle_animation(child));
				} catch (const frame::error& e) {
					// The animation has told what is wrong with it and where: that is the whole of it.
					assert_internal::exit_after_own_report(QUILLBY_DATA_ERROR_PREFIX + e.message);
				}
			}
		}
	}
	return res;
}

// The animation's attributes for the temporary frame that lays out the cells:
// at least one frame, and no "duration", which the layout does not use and the
// frame refuses when it is 0.
zml::const_node_ptr layout_node(const zml::node& node, int frames)
{
	zml::node_ptr res(new zml::node(node.name()));
	for (zml::node::const_attr_iterator a = node.begin_attr(); a != node.end_attr(); ++a) {
		if (a->first != "duration") {
			res->set_attr(a->first, a->second);
		}
	}
	// The file's own count when it is one, so that a count the frame refuses is told where it is written.
	const zml::value& written = node.attr("frames");
	if (written.str().empty() || std::atoi(written.str().c_str()) != frames) {
		res->set_attr("frames", zml::value(std::to_string(frames)));
	}
	return res;
}

} // namespace

simple_particle_system_info::simple_particle_system_info(const zml::const_node_ptr& node)
{
	for (const auto& p : parameters) {
		this->*p.field = node ? effects_internal::read_int(*node, p.key, p.def) : p.def;
	}
	// Each cycle pumped is a cycle of the system run as its object is made, before the next frame.
	if (node && !node->attr("pre_pump_cycles").str().empty()) {
		pre_pump_cycles =
		    zml::read_int_within(node->attr("pre_pump_cycles"), "a particle system", "pre_pump_cycles", 0,
		                         max_pre_pump_cycles, "the cycles a system runs as it is made");
	}
}

particle_animation::particle_animation(const zml::const_node_ptr& node)
    : texture_(graphics::texture::get(node->attr("image").str())),
      duration_(effects_internal::read_int(*node, "duration", 0))
{
	const rect r =
	    node->has_attr("rect")
	        ? rect(node->attr("rect").str())
	        : rect(effects_internal::read_int(*node, "x", 0), effects_internal::read_int(*node, "y", 0),
	               effects_internal::read_int(*node, "w", 0), effects_internal::read_int(*node, "h", 0));
	width_ = 2 * r.w();
	height_ = 2 * r.h();
	const int n = std::max(1, effects_internal::read_int(*node, "frames", 1));
	// An image that did not load has no size; its fractions stay finite.
	const float tw = float(std::max(1, texture_.width()));
	const float th = float(std::max(1, texture_.height()));
	const frame layout(layout_node(*node, n));
	for (int i = 0; i != n; ++i) {
		frame::frame_info info;
		if (i < static_cast<int>(layout.frames().size())) {
			info = layout.frames()[i];
		} else {
			info.area = r;
		}
		const rect& a = info.area;
		frame_areas_.push_back(particle_frame{a.x() / tw, a.y() / th, a.x2() / tw, a.y2() / th,
		                                      2 * info.x_adjust, 2 * info.y_adjust, 2 * info.x2_adjust,
		                                      2 * info.y2_adjust});
	}
}

const particle_frame& particle_animation::frame_at(int age) const
{
	// A duration of 0 or less would divide by zero: such an animation stays on its first frame.
	int k = duration_ > 0 ? age / duration_ : 0;
	if (k < 0) {
		k = 0;
	}
	if (k >= static_cast<int>(frame_areas_.size())) {
		k = static_cast<int>(frame_areas_.size()) - 1;
	}
	return frame_areas_[k];
}

simple_particle_system_factory::simple_particle_system_factory(const zml::const_node_ptr& node)
    : frames_(read_animations(node)), info_(node)
{
	// Every particle is drawn with one of the animations: without one there is nothing to spawn.
	DATA_ASSERT_LOG(!frames_.empty(), zml::value_place(node->attr("type"), "a particle system")
	                                      << ": a simple particle system needs an [animation] inside it");
}

particle_system_ptr simple_particle_system_factory::create(const entity& e) const
{
	return particle_system_ptr(new simple_particle_system(self<simple_particle_system_factory>(), e));
}

simple_particle_system::simple_particle_system(
    const boost::shared_ptr<const simple_particle_system_factory>& factory, const entity& e)
    : factory_owner_(factory), factory_(*factory), info_(factory->info_), cycle_(0), spawn_buildup_(0)
{
	for (int n = 0; n < info_.pre_pump_cycles; ++n) {
		process(e);
	}
}

bool simple_particle_system::is_destroyed() const
{
	return info_.system_time_to_live == 0 || (info_.spawn_rate < 0 && particles_.empty());
}

bool simple_particle_system::should_save() const
{
	return info_.spawn_rate >= 0;
}

void simple_particle_system::process(const entity& e)
{
	// The least int is already below 0 and never reaches it: it stays.
	if (info_.system_time_to_live != INT_MIN) {
		--info_.system_time_to_live;
	}
	++cycle_;

	while (!generations_.empty() && cycle_ - generations_.front().created_at == info_.time_to_live) {
		particles_.erase(particles_.begin(), particles_.begin() + generations_.front().members);
		share_.give_back(generations_.front().members);
		generations_.pop_front();
	}

	// The facing's sign in the double: the least int negated is no int.
	const double accel_x = (e.face_right() ? 0.001 : -0.001) * info_.accel_x;
	for (particle& p : particles_) {
		p.x = static_cast<float>(p.x + static_cast<double>(p.velocity_x));
		p.y = static_cast<float>(p.y + static_cast<double>(p.velocity_y));
		p.velocity_x = static_cast<float>(p.velocity_x + accel_x);
		p.velocity_y = static_cast<float>(p.velocity_y + info_.accel_y * 0.001);
	}

	// In 64 bits: a rate and its random part near the top of int add past it.
	long long total = info_.spawn_rate;
	if (info_.spawn_rate_random > 0) {
		total += std::rand() % info_.spawn_rate_random;
	}
	if (total > 0) {
		total += spawn_buildup_;
	}
	const int count = static_cast<int>(total / 1000);
	spawn_buildup_ = static_cast<int>(total - count * 1000LL);
	// A total of -1000 or less spawns nothing; a generation never counts fewer than none.
	const int room = max_particles - static_cast<int>(particles_.size());
	// What the budget of all systems has room for, too.
	const int members = share_.take(std::min(count > 0 ? count : 0, room));
	// A cycle that spawns nothing leaves no record: with a time to live that is never reached, such
	// records would pile up one a cycle for as long as the system runs.
	if (members > 0) {
		generations_.push_back(generation{members, cycle_});
	}

	const int ex = e.x(), ey = e.y();
	const frame& f = e.current_frame();
	for (int n = 0; n < members; ++n) {
		// In doubles: the spread's edges are data's, any int.
		float x = float(e.face_right() ? double(ex) + info_.min_x
		                               : double(ex) + f.width() * f.scale() - info_.max_x);
		float y = float(double(ey) + info_.min_y);
		float vx = static_cast<float>(info_.velocity_x * 0.001);
		float vy = static_cast<float>(info_.velocity_y * 0.001);
		if (info_.velocity_x_random > 0) {
			vx = static_cast<float>(vx + (std::rand() % info_.velocity_x_random) * 0.001);
		}
		if (info_.velocity_y_random > 0) {
			vy = static_cast<float>(vy + (std::rand() % info_.velocity_y_random) * 0.001);
		}
		// The length and the direction with their random parts in 64 bits, as the total above.
		long long m = info_.velocity_magnitude;
		if (info_.velocity_magnitude_random > 0) {
			m += std::rand() % info_.velocity_magnitude_random;
		}
		if (m != 0) {
			long long r = info_.velocity_rotate;
			if (info_.velocity_rotate_random != 0) {
				r += std::rand() % info_.velocity_rotate_random;
			}
			// Degrees to radians with pi taken as 3.14.
			const float theta = static_cast<float>(r * 0.017444444444444446);
			const float s = static_cast<float>(m * 0.001);
			vx += s * std::sin(theta);
			vy += s * std::cos(theta);
		}
		const particle_animation* anim = &factory_.frames_[std::rand() % factory_.frames_.size()];
		// The spread in thousandths of a pixel, in 64 bits: in an int a wide one
		// wraps, to 0 among others, and the remainder would divide by it.
		if (info_.max_x > info_.min_x) {
			const long long spread = (static_cast<long long>(info_.max_x) - info_.min_x) * 1000;
			x = static_cast<float>(x + (std::rand() % spread) * 0.001);
		}
		if (info_.max_y > info_.min_y) {
			const long long spread = (static_cast<long long>(info_.max_y) - info_.min_y) * 1000;
			y = static_cast<float>(y + (std::rand() % spread) * 0.001);
		}
		if (!e.face_right()) {
			vx = -vx;
		}
		particles_.push_back(particle{x, y, anim, vx, vy});
	}
}

void simple_particle_system::draw(const rect& area, const entity& e) const
{
	(void)area;
	if (particles_.empty()) {
		return;
	}
	particles_.front().anim->texture().set_as_current_texture();
	std::vector<GLfloat>& positions = graphics::global_vertex_array();
	std::vector<GLfloat>& uvs = graphics::global_texcoords_array();
	std::vector<GLubyte>& colors = graphics::global_vertex_color_array();
	positions.clear();
	uvs.clear();
	colors.clear();

	const int d = e.face_right() ? 1 : -1;
	std::deque<generation>::const_iterator gen = generations_.begin();
	int left_in_gen = gen == generations_.end() ? 0 : gen->members;
	for (const particle& p : particles_) {
		while (left_in_gen == 0 && gen != generations_.end()) {
			++gen;
			left_in_gen = gen == generations_.end() ? 0 : gen->members;
		}
		const int age = gen == generations_.end() ? 0 : cycle_ - gen->created_at;
		--left_in_gen;

		const particle_frame& f = p.anim->frame_at(age);
		if (info_.delta_a != 0) {
			const long long faded = 256 - static_cast<long long>(age) * info_.delta_a;
			const int opacity = static_cast<int>(std::clamp<long long>(faded, 0, 255));
			for (int i = 0; i != 6; ++i) {
				colors.insert(colors.end(), {255, 255, 255, static_cast<GLubyte>(opacity)});
			}
		}
		const int w = p.anim->width(), h = p.anim->height();
		const auto add = [&](int ox, int oy, float s, float t) {
			positions.push_back(p.x + float(ox));
			positions.push_back(p.y + float(oy));
			uvs.push_back(graphics::texture::get_coord_x(s));
			uvs.push_back(graphics::texture::get_coord_y(t));
		};
		add(d * f.x_adjust, f.y_adjust, f.tx1, f.ty1);
		add(d * f.x_adjust, f.y_adjust, f.tx1, f.ty1);
		add(d * (w - f.x2_adjust), f.y_adjust, f.tx2, f.ty1);
		add(d * f.x_adjust, h - f.y2_adjust, f.tx1, f.ty2);
		add(d * (w - f.x2_adjust), h - f.y2_adjust, f.tx2, f.ty2);
		add(d * (w - f.x2_adjust), h - f.y2_adjust, f.tx2, f.ty2);
	}

	if (info_.delta_a != 0) {
		glEnableClientState(GL_COLOR_ARRAY);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
	}
	glVertexPointer(2, GL_FLOAT, 0, positions.data());
	glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
	glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(positions.size() / 2));
	if (info_.delta_a != 0) {
		glDisableClientState(GL_COLOR_ARRAY);
	}
	glColor4f(1, 1, 1, 1);
}

variant simple_particle_system::get_value(const std::string& key) const
{
	for (const auto& p : parameters) {
		if (key == p.key) {
			return variant(info_.*p.field);
		}
	}
	return variant();
}

void simple_particle_system::set_value(const std::string& key, const variant& value)
{
	for (const auto& p : parameters) {
		if (key == p.key) {
			info_.*p.field = value.as_int();
			return;
		}
	}
}
