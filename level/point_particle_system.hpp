// The point particle system: single coloured dots emitted from an object, fading by deltas or a colour list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/particle_share.hpp"
#include "level/particle_system.hpp"

// Positions in 1/1024 pixel, velocities in 1/1024 pixel per cycle.
struct point_particle_info {
	explicit point_particle_info(const zml::const_node_ptr& node);

	int generation_rate_millis;
	int pos_x, pos_y, pos_x_rand, pos_y_rand;
	int velocity_x, velocity_y, velocity_x_rand, velocity_y_rand;
	int accel_x, accel_y;
	int time_to_live, time_to_live_max;
	std::uint8_t rgba[4];
	std::uint8_t rgba_rand[4];
	std::uint8_t rgba_delta[4];
	int dot_size;
	bool dot_rounded;
	// 0xRRGGBBAA words, reversed: the last one written first.
	std::vector<std::uint32_t> colors;
	// Cycles of life per list colour; at least 1 whenever the list is used.
	int ttl_step;

	// The list colour a particle with this many cycles left shows; only with two
	// or more colours. Always an index inside the list.
	std::uint32_t color_for(int time_to_live) const;
};

class point_particle_system_factory : public particle_system_factory
{
  public:
	explicit point_particle_system_factory(const zml::const_node_ptr& node);
	particle_system_ptr create(const entity& e) const override;

	const point_particle_info info_;
};

class point_particle_system : public particle_system
{
  public:
	struct particle {
		std::int16_t velocity_x, velocity_y;
		// 1024ths of a pixel: in 64 bits, as an object may stand 2^24 pixels out.
		std::int64_t x, y;
		std::uint8_t rgba[4];
		int time_to_live;
	};

	explicit point_particle_system(const boost::shared_ptr<const point_particle_system_factory>& factory);

	// The most points one system holds at once, as a simple system's particles: past it (or past what
	// all systems hold together, particle_share) a cycle makes only as many as there is room for,
	// whatever the rate or the time to live.
	static constexpr int max_points = 16384;

	void process(const entity& e) override;
	void draw(const rect& area, const entity& e) const override;
	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

	const std::vector<particle>& particles() const { return particles_; }

  private:
	boost::shared_ptr<const point_particle_system_factory> factory_;
	const point_particle_info& info_;
	int generation_accumulator_;
	int generation_rate_millis_;
	int pos_x_, pos_x_rand_, pos_y_, pos_y_rand_;
	std::vector<particle> particles_;
	particle_share share_;
};
