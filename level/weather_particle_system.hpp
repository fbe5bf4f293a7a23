// The weather particle system: a field of short streaks in one square repeated over the level, like rain.
#pragma once

#include <string>

#include "level/drifting_particle_system.hpp"

struct weather_particle_info : drifting_particle_info {
	explicit weather_particle_info(const zml::const_node_ptr& node);

	int line_width, line_length;
};

class weather_particle_system_factory : public particle_system_factory
{
  public:
	explicit weather_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const weather_particle_info info_;
};

class weather_particle_system : public drifting_particle_system
{
  public:
	explicit weather_particle_system(const boost::shared_ptr<const weather_particle_system_factory>& factory);

	void draw(const rect& area, const entity& e) const override;

  private:
	boost::shared_ptr<const weather_particle_system_factory> factory_;
	const weather_particle_info& info_;
};
