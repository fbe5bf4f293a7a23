// The currents objects carry: a rectangular stream fixed in the level and a radial push around the carrier.
#pragma once

#include "core/geometry.hpp"
#include "objects/current_generator_interface.hpp"
#include "zml/zml_fwd.hpp"

// Drives the velocities of objects inside a level rectangle towards its own.
class rect_current_generator : public current_generator
{
  public:
	// Velocities in hundredths of a pixel per cycle; strength in thousandths.
	rect_current_generator(const rect& r, int xvelocity, int yvelocity, int strength);
	explicit rect_current_generator(const zml::const_node_ptr& node);

	// The carrier's centre is not used: the stream stays where its rectangle is.
	void generate(int center_x, int center_y, int target_x, int target_y, int target_mass, int* velocity_x,
	              int* velocity_y) override;
	zml::node_ptr write() const override;
	variant get_value(const std::string& key) const override;

  private:
	rect rect_;
	int xvelocity_, yvelocity_;
	int strength_;
};

// Pushes objects away from the carrier (pulls them with a negative intensity),
// falling linearly to nothing at the radius.
class radial_current_generator : public current_generator
{
  public:
	radial_current_generator(int intensity, int radius);
	explicit radial_current_generator(const zml::const_node_ptr& node);

	// Writes a "DO_CURRENT: " line to standard error for every push it gives.
	void generate(int center_x, int center_y, int target_x, int target_y, int target_mass, int* velocity_x,
	              int* velocity_y) override;
	zml::node_ptr write() const override;
	variant get_value(const std::string& key) const override;

  private:
	int intensity_;
	int radius_;
};
