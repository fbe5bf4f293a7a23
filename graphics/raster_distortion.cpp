// The water wave and radial ripple distortions.
#include "graphics/raster_distortion.hpp"

#include "core/utils.hpp"

#include <cmath>
#include <iostream>

namespace graphics {

// Bends vertices for two distortions, each moving one vertex at a time in place. The wave shifts x
// by an amount that depends on x and an offset, while the ripple pushes a vertex along its line
// from a centre and keeps the base's area as the square around its circle. Changing the ripple's
// radius by key therefore rebuilds that square too.
raster_distortion::raster_distortion(const rect& area) : area_(area), cycle_(0) {}

raster_distortion::~raster_distortion() {}

variant raster_distortion::get_value(const std::string&) const
{
	return variant();
}

water_distortion::water_distortion(int offset, const rect& area) : raster_distortion(area), offset_(offset) {}

water_distortion::~water_distortion() {}

void water_distortion::distort_point(GLfloat& x, GLfloat& /*y*/) const
{
	// Both phases come from the old x, before it is overwritten. The two sines add up to a shift
	// of at most 8 + 5 = 13 pixels either way, and y plays no part.
	const float a1 = 0.05f * (x + float(offset_));
	const float a2 = 0.05f * (3.0f * x + float(offset_ / 4));
	x = GLfloat(double(x) + 8.0 * std::sin(double(a1)) - 5.0 * std::sin(double(a2)));
}

radial_distortion::radial_distortion(int x, int y, int radius, int intensity)
    : raster_distortion(rect(held_to_int(static_cast<long long>(x) - radius),
                             held_to_int(static_cast<long long>(y) - radius), held_to_int(2LL * radius),
                             held_to_int(2LL * radius))),
      x_(x), y_(y), radius_(float(radius)), intensity_(float(intensity))
{
}

radial_distortion::~radial_distortion() {}

void radial_distortion::distort_point(GLfloat& x, GLfloat& y) const
{
	// At the centre d would be 0, and dx / d has no direction to give.
	if (x == GLfloat(x_) && y == GLfloat(y_)) {
		return;
	}
	const float dx = x - float(x_);
	const float dy = y - float(y_);
	const float d = std::sqrt(dx * dx + dy * dy);
	if (d > radius_) {
		return;
	}
	// The push fades linearly to nothing at the rim, so the picture joins up with what lies
	// outside. With radius 100, a vertex at d = 50 gets half the intensity, times the sine.
	const float distance =
	    float(double(intensity_) * std::sin(double(cycle_) * 0.2 + double(d)) * double(radius_ - d) / double(radius_));
	x = x + (dx / d) * distance;
	y = y + (dy / d) * distance;
}

variant radial_distortion::get_value(const std::string& key) const
{
	if (key == "radius") {
		return variant(int(radius_ * 1000));
	}
	return variant();
}

void radial_distortion::set_value(const std::string& key, const variant& value)
{
	if (key != "radius") {
		return;
	}
	radius_ = float(value.as_int() * 0.001);
	std::cerr << "set radius: " << radius_ << "\n";
	// A value of 50000 gives radius 50; around centre (100, 100) the area becomes (50, 50) with
	// sides of 100.
	area_ = rect(int(x_ - radius_), int(y_ - radius_), int(2 * radius_), int(2 * radius_));
}

} // namespace graphics
