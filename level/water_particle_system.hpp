// The water particle system: dots drifting in one direction through a rectangle of the level.
#pragma once

#include <string>
#include <vector>

#include "level/particle_system.hpp"

struct water_particle_info {
	explicit water_particle_info(const zml::const_node_ptr& node);

	int number_of_particles;
	// Pixels; the side of the square the particles wrap in.
	int repeat_period;
	int velocity_x, velocity_y, velocity_rand;
	// Window pixels, already adjusted for the double-scale setting.
	int dot_size;
	unsigned char rgba[4];

	// A period below 1 or a negative count leaves nothing to lay out: such a
	// system holds no particles and draws nothing.
	bool usable() const { return repeat_period >= 1 && number_of_particles >= 0; }
};

class water_particle_system_factory : public particle_system_factory
{
  public:
	explicit water_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const water_particle_info info_;
};

class water_particle_system : public particle_system
{
  public:
	struct particle {
		float x, y, speed;
	};

	explicit water_particle_system(const boost::shared_ptr<const water_particle_system_factory>& factory);

	void process(const entity& e) override;
	void draw(const rect& area, const entity& e) const override;
	variant get_value(const std::string& key) const override;
	// "area" (a rect text or a list of four corners), "velocity_x", "velocity_y".
	void set_value(const std::string& key, const variant& value) override;

	const std::vector<particle>& particles() const { return particles_; }
	const rect& area() const { return area_; }
	float direction_x() const { return direction_x_; }
	float direction_y() const { return direction_y_; }

  private:
	void set_direction();

	boost::shared_ptr<const water_particle_system_factory> factory_;
	const water_particle_info& info_;
	rect area_;
	float direction_x_, direction_y_;
	float base_velocity_;
	int velocity_x_, velocity_y_;
	std::vector<particle> particles_;
};
