// Distortions that bend the picture inside a level rectangle: a water wave and a ripple.
#pragma once

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"

#include <GL/gl.h>

#include <boost/intrusive_ptr.hpp>

namespace graphics {

class raster_distortion : public game_logic::formula_callable
{
public:
	explicit raster_distortion(const rect& area);
	~raster_distortion() override;

	// Moves one vertex in place.
	virtual void distort_point(GLfloat& x, GLfloat& y) const = 0;
	// Size in pixels of the cells of the grid a distorted blit is cut into.
	virtual int granularity_x() const = 0;
	virtual int granularity_y() const = 0;

	const rect& area() const { return area_; }
	void set_area(const rect& area) { area_ = area; }

	variant get_value(const std::string& key) const override;

protected:
	rect area_;
	int cycle_;
};

typedef boost::intrusive_ptr<raster_distortion> raster_distortion_ptr;
typedef boost::intrusive_ptr<const raster_distortion> const_raster_distortion_ptr;

// A horizontal wave, as water shows the things behind it.
class water_distortion : public raster_distortion
{
public:
	water_distortion(int offset, const rect& area);
	~water_distortion() override;

	void distort_point(GLfloat& x, GLfloat& y) const override;
	int granularity_x() const override { return 20; }
	int granularity_y() const override { return 10000; }

private:
	int offset_;
};

// A ripple around a point: vertices inside the radius move along the line from
// the centre, outward or inward.
class radial_distortion : public raster_distortion
{
public:
	radial_distortion(int x, int y, int radius, int intensity);
	~radial_distortion() override;

	void distort_point(GLfloat& x, GLfloat& y) const override;
	int granularity_x() const override { return 10; }
	int granularity_y() const override { return 10; }

	// "radius" in thousandths of a pixel; every other key is null.
	variant get_value(const std::string& key) const override;
	// "radius" in thousandths of a pixel; other keys are ignored.
	void set_value(const std::string& key, const variant& value) override;

private:
	int x_, y_;
	float radius_;
	float intensity_;
};

} // namespace graphics
