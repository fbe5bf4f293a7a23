// The weather particle system: a field of short streaks in one square repeated over the level, like rain.
#pragma once

#include <string>
#include <vector>

#include "level/particle_system.hpp"

struct weather_particle_info {
	explicit weather_particle_info(const zml::const_node_ptr& node);

	int number_of_particles;
	// Pixels; the side of the square the particles wrap in.
	int repeat_period;
	int velocity_x, velocity_y, velocity_rand;
	int line_width, line_length;
	unsigned char rgba[4];

	// A period below 1 or a negative count leaves nothing to lay out: such a
	// system holds no particles and draws nothing.
	bool usable() const { return repeat_period >= 1 && number_of_particles >= 0; }
};

class weather_particle_system_factory : public particle_system_factory
{
  public:
	explicit weather_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const weather_particle_info info_;
};

class weather_particle_system : public particle_system
{
  public:
	struct particle {
		float x, y, speed;
	};

	explicit weather_particle_system(const boost::shared_ptr<const weather_particle_system_factory>& factory);

	void process(const entity& e) override;
	void draw(const rect& area, const entity& e) const override;
	variant get_value(const std::string& key) const override;

	const std::vector<particle>& particles() const { return particles_; }
	float direction_x() const { return direction_x_; }
	float direction_y() const { return direction_y_; }
	float base_velocity() const { return base_velocity_; }

  private:
	boost::shared_ptr<const weather_particle_system_factory> factory_;
	const weather_particle_info& info_;
	float direction_x_, direction_y_;
	float base_velocity_;
	std::vector<particle> particles_;
};
