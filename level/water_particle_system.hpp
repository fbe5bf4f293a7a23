// The water particle system: dots drifting in one direction through a rectangle of the level.
#pragma once

#include <string>

#include "level/drifting_particle_system.hpp"

struct water_particle_info : drifting_particle_info {
	explicit water_particle_info(const zml::const_node_ptr& node);

	// Window pixels, already adjusted for the double-scale setting.
	int dot_size;
};

class water_particle_system_factory : public particle_system_factory
{
  public:
	explicit water_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const water_particle_info info_;
};

class water_particle_system : public drifting_particle_system
{
  public:
	explicit water_particle_system(const boost::shared_ptr<const water_particle_system_factory>& factory);

	void draw(const rect& area, const entity& e) const override;
	// "area" (a rect text or a list of four corners), "velocity_x", "velocity_y".
	void set_value(const std::string& key, const variant& value) override;

	const rect& area() const { return area_; }

  private:
	boost::shared_ptr<const water_particle_system_factory> factory_;
	const water_particle_info& info_;
	rect area_;
	int velocity_x_, velocity_y_;
};
