// The circle light: a disc around its owner's midpoint with a soft edge, following the owner every cycle.
#pragma once

#include "core/geometry.hpp"
#include "objects/light_interface.hpp"

// The width in pixels of every circle light's soft edge, 64 at start.
int light_fade_length();

// Sets light_fade_length for the scope's lifetime.
class light_fade_length_setter
{
  public:
	explicit light_fade_length_setter(int value);
	~light_fade_length_setter();
	light_fade_length_setter(const light_fade_length_setter&) = delete;
	light_fade_length_setter& operator=(const light_fade_length_setter&) = delete;

  private:
	int old_;
};

class circle_light : public light
{
  public:
	circle_light(const entity& owner, int radius);
	// Reads "radius".
	circle_light(const entity& owner, const zml::const_node_ptr& node);
	~circle_light() override;
	circle_light(const circle_light&) = delete;
	circle_light& operator=(const circle_light&) = delete;

	// Once the owner is gone the light stays at its last position.
	void process() override;
	zml::node_ptr write() const override;
	bool on_screen(const rect& screen_area) const override;
	void draw(const rect& screen_area, const unsigned char color[4]) const override;
	variant get_value(const std::string& key) const override;

	const point& position() const { return position_; }
	int radius() const { return radius_; }
	// Null once the owner has gone.
	const entity* owner() const;

  private:
	friend class light;
	void register_with_owner();

	const entity* owner_;
	point position_;
	int radius_;
};
