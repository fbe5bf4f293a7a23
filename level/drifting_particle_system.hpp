// The base of the weather and water systems: particles scattered over one repeat square, drifting along one
// direction and wrapping inside it.
#pragma once

#include <string>
#include <vector>

#include "level/particle_share.hpp"
#include "level/particle_system.hpp"

// The settings both kinds read; each kind adds how it draws a particle.
struct drifting_particle_info {
	// default_velocity_y: the kind's own fall (weather) or rise (water).
	drifting_particle_info(const zml::node& n, int default_velocity_y);

	// The most particles a file may give one system; a larger count is read as this.
	static const int max_particles = 100000;

	int number_of_particles;
	// Pixels; the side of the square the particles wrap in.
	int repeat_period;
	int velocity_x, velocity_y, velocity_rand;
	unsigned char rgba[4];

	// A period below 1 or a negative count leaves nothing to lay out: such a
	// system holds no particles and draws nothing.
	bool usable() const { return repeat_period >= 1 && number_of_particles >= 0; }
};

class drifting_particle_system : public particle_system
{
  public:
	struct particle {
		float x, y, speed;
	};

	// Every particle moves by its speed along the direction, wrapped to the square.
	void process(const entity& e) override;
	// No parameter reads back.
	variant get_value(const std::string& key) const override;

	const std::vector<particle>& particles() const { return particles_; }
	float direction_x() const { return direction_x_; }
	float direction_y() const { return direction_y_; }
	float base_velocity() const { return base_velocity_; }

  protected:
	// Places the particles at random with rand(): x, y, then the speed, one
	// particle after another.
	explicit drifting_particle_system(const drifting_particle_info& info);

	// The direction of (vx, vy) scaled by the speed of the settings' velocity.
	void set_direction(int vx, int vy);
	// The left (top) edge of the first repeat square that reaches the edge.
	static long long first_square(int edge, int period);

	// The most marks a frame draws when the particles are repeated over many
	// squares: what the screen shows, not the count times the squares.
	static constexpr long long max_marks = 65536;
	// The most pixels the marks of a frame cover together, counting each mark
	// as its length times its width (a streak) or its size squared (a dot):
	// long streaks or large dots are fewer.
	static constexpr long long max_mark_pixels = 16777216;
	// What the weather and water systems of every object draw together in one
	// frame (graphics::frames_prepared): a system drawn past it draws what is
	// left, nothing when nothing is.
	static constexpr long long max_frame_marks = 1048576;
	static constexpr long long max_frame_mark_pixels = 67108864;
	// The marks this system may draw now, each covering that many pixels:
	// max_marks, fewer when they are large (at least one), and no more than
	// the frame has left; taken from the frame's share.
	static long long marks_drawn(long long pixels_per_mark);
	// Gives back to the frame's share the marks taken but not drawn.
	static void marks_not_drawn(long long marks, long long pixels_per_mark);
	// How many particles, from the first, a frame that repeats the square that
	// many times draws: all of them while they fit in the marks, otherwise as
	// many as fit there, and at least one.
	std::size_t particles_drawn(long long repeats, long long marks) const;

	float direction_x_, direction_y_;
	std::vector<particle> particles_;

  private:
	particle_share share_;
	const drifting_particle_info& drift_;
	float base_velocity_;
};
