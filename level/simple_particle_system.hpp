// The simple particle system: animated sprites thrown from an object, moving under a constant acceleration.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "graphics/texture.hpp"
#include "level/particle_share.hpp"
#include "level/particle_system.hpp"

// The 23 parameters, in the order of their keys (see simple_particle_system.cpp).
struct simple_particle_system_info {
	// The cycles a system may run as it is made (20 seconds of play): more would hold up the frame that
	// makes its object, for as long as a formula's number says.
	static const int max_pre_pump_cycles = 1000;

	explicit simple_particle_system_info(const zml::const_node_ptr& node);

	int spawn_rate, spawn_rate_random, system_time_to_live, time_to_live;
	int min_x, max_x, min_y, max_y;
	int velocity_x, velocity_y, velocity_x_random, velocity_y_random;
	int velocity_magnitude, velocity_magnitude_random, velocity_rotate, velocity_rotate_random;
	int accel_x, accel_y, pre_pump_cycles;
	int delta_r, delta_g, delta_b, delta_a;
};

// One frame's trimmed area as fractions of the texture, and twice the trimmed widths.
struct particle_frame {
	float tx1, ty1, tx2, ty2;
	int x_adjust, y_adjust, x2_adjust, y2_adjust;
};

class particle_animation
{
  public:
	explicit particle_animation(const zml::const_node_ptr& node);

	const graphics::texture& texture() const { return texture_; }
	// The frame shown at an age; the last one once the animation has run out.
	const particle_frame& frame_at(int age) const;
	int frame_count() const { return static_cast<int>(frame_areas_.size()); }
	int width() const { return width_; }
	int height() const { return height_; }

  private:
	graphics::texture texture_;
	std::vector<particle_frame> frame_areas_;
	int duration_;
	int width_, height_;
};

class simple_particle_system_factory : public particle_system_factory
{
  public:
	explicit simple_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const std::vector<particle_animation> frames_;
	const simple_particle_system_info info_;
};

class simple_particle_system : public particle_system
{
  public:
	struct particle {
		float x, y;
		const particle_animation* anim;
		float velocity_x, velocity_y;
	};
	struct generation {
		int members;
		int created_at;
	};

	simple_particle_system(const boost::shared_ptr<const simple_particle_system_factory>& factory,
	                       const entity& e);

	// The most particles one system holds at once: past it (or past what all
	// systems hold together, particle_share) a cycle spawns only as many as
	// there is room for, whatever the rate or the time to live.
	static const int max_particles = 16384;

	bool is_destroyed() const override;
	bool should_save() const override;
	void process(const entity& e) override;
	void draw(const rect& area, const entity& e) const override;

	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

	const std::deque<particle>& particles() const { return particles_; }
	const std::deque<generation>& generations() const { return generations_; }
	int cycle() const { return cycle_; }

  private:
	// Held so that the animations the particles point at outlive the system.
	boost::shared_ptr<const simple_particle_system_factory> factory_owner_;
	const simple_particle_system_factory& factory_;
	simple_particle_system_info info_;
	int cycle_;
	std::deque<particle> particles_;
	// One for each cycle that spawned, oldest first.
	std::deque<generation> generations_;
	int spawn_buildup_;
	particle_share share_;
};
