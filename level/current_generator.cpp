// Current generators: the velocity arithmetic of both kinds, their "current_generator" node and the factory.
#include "level/current_generator.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"

using effects_internal::read_int;
using effects_internal::set;

namespace
{

// Changes the velocity of objects caught in a current. The factory picks the kind from a node's
// "type", and each write() produces the attributes its node constructor reads, so a generator can
// be saved and created again. The rectangular stream computes in 64-bit integers and narrows its
// results through this clamp, while the radial push works in floats from the carrier's centre.
// Both change the caller's velocities in place and leave them alone when the target is out of
// reach.
int clamp_to_int(std::int64_t v)
{
	return static_cast<int>(std::max<std::int64_t>(INT_MIN, std::min<std::int64_t>(INT_MAX, v)));
}

} // namespace

// The base returns a null node; both kinds below override it.
zml::node_ptr current_generator::write() const
{
	return zml::node_ptr();
}

// An unknown or absent type gives a null pointer, so the caller has to test the result.
current_generator_ptr current_generator::create(const zml::const_node_ptr& node)
{
	const std::string& type = node->attr("type").str();
	if (type == "radial") {
		return current_generator_ptr(new radial_current_generator(node));
	}
	if (type == "rect") {
		return current_generator_ptr(new rect_current_generator(node));
	}
	return current_generator_ptr();
}

rect_current_generator::rect_current_generator(const rect& r, int xvelocity, int yvelocity, int strength)
    : rect_(r), xvelocity_(xvelocity), yvelocity_(yvelocity), strength_(strength)
{
}

// Missing numbers read as 0, and with strength 0 the stream changes nothing.
rect_current_generator::rect_current_generator(const zml::const_node_ptr& node)
    : rect_(node->attr("rect").str()), xvelocity_(read_int(*node, "xvelocity", 0)),
      yvelocity_(read_int(*node, "yvelocity", 0)), strength_(read_int(*node, "strength", 0))
{
}

// In 64 bits: the squared distance times the change passes 32 bits for large
// rectangles and strong streams; where 32 bits suffice the results are the same.
void rect_current_generator::generate(int center_x, int center_y, int target_x, int target_y, int target_mass,
                                      int* velocity_x, int* velocity_y)
{
	(void)center_x, (void)center_y;
	// The mass is a divisor below, so 0 has to leave here.
	if (!point_in_rect(point(target_x, target_y), rect_) || target_mass == 0) {
		return;
	}
	// Strength is in thousandths, hence the factor: strength 1000 on mass 1 gives the full speed
	// difference as the change.
	const std::int64_t mass = static_cast<std::int64_t>(target_mass) * 1000;
	const std::int64_t w = rect_.w(), h = rect_.h();
	std::int64_t vx = *velocity_x, vy = *velocity_y;

	// The stream only speeds objects up to its own velocity; one already moving faster the same
	// way is left alone.
	if (xvelocity_ > 0 && vx < xvelocity_) {
		// An object moving against the stream counts as standing still, so the change is never
		// larger than for one at rest.
		const std::int64_t base = std::max<std::int64_t>(vx, 0);
		const std::int64_t change = (xvelocity_ - base) * strength_ / mass;
		const std::int64_t dist = rect_.x2() - target_x;
		// The push fades with the square of the distance left to the downstream edge. For stream
		// 500, vx 100, strength 1000 and mass 2 the change is 400 * 1000 / 2000 = 200; halfway
		// along a width of 100 it adds 2500 * 200 / 10000 = 50.
		vx += dist * dist * change / (w * w);
		vx = std::min<std::int64_t>(vx, xvelocity_);
	} else if (xvelocity_ < 0 && vx > xvelocity_) {
		const std::int64_t base = std::min<std::int64_t>(vx, 0);
		const std::int64_t change = (xvelocity_ - base) * strength_ / mass;
		const std::int64_t dist = target_x - rect_.x();
		vx += dist * dist * change / (w * w);
		vx = std::max<std::int64_t>(vx, xvelocity_);
	}

	if (yvelocity_ > 0 && vy < yvelocity_) {
		const std::int64_t base = std::max<std::int64_t>(vy, 0);
		const std::int64_t change = (yvelocity_ - base) * strength_ / mass;
		const std::int64_t dist = rect_.y2() - target_y;
		vy += dist * dist * change / (h * h);
		vy = std::min<std::int64_t>(vy, yvelocity_);
	} else if (yvelocity_ < 0 && vy > yvelocity_) {
		// An upward stream pushes by the whole change, but spares an object
		// falling through its upper half.
		const std::int64_t change = static_cast<std::int64_t>(yvelocity_) * strength_ / mass;
		// The result is not capped at the stream's velocity; the test above ends the pushing once
		// vy has reached it.
		if (!(target_y - rect_.y() < rect_.h() / 2 && vy > 0)) {
			vy += change;
		}
	}
	*velocity_x = clamp_to_int(vx);
	*velocity_y = clamp_to_int(vy);
}

zml::node_ptr rect_current_generator::write() const
{
	zml::node_ptr n(new zml::node("current_generator"));
	set(*n, "type", "rect");
	set(*n, "rect", rect_.to_string());
	set(*n, "xvelocity", std::to_string(xvelocity_));
	set(*n, "yvelocity", std::to_string(yvelocity_));
	set(*n, "strength", std::to_string(strength_));
	return n;
}

variant rect_current_generator::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}

radial_current_generator::radial_current_generator(int intensity, int radius)
    : intensity_(intensity), radius_(radius)
{
}

radial_current_generator::radial_current_generator(const zml::const_node_ptr& node)
    : intensity_(read_int(*node, "intensity", 0)), radius_(read_int(*node, "radius", 0))
{
}

// The target's mass plays no part, so light and heavy objects get the same push.
void radial_current_generator::generate(int x, int y, int target_x, int target_y, int target_mass,
                                        int* velocity_x, int* velocity_y)
{
	(void)target_mass;
	// At the centre there is no direction to push in, and m below would be 0.
	if (target_x == x && target_y == y) {
		return;
	}
	const float dx = static_cast<float>(target_x - x);
	const float dy = static_cast<float>(target_y - y);
	const int adx = static_cast<int>(std::fabs(dx));
	const int ady = static_cast<int>(std::fabs(dy));
	// Rejects most distant targets before the square root; the exact circle is tested after it. A
	// radius of 0 always returns here.
	if (adx >= radius_ || ady > radius_) {
		return;
	}
	const float dist = std::sqrt(dx * dx + dy * dy);
	if (dist >= static_cast<float>(radius_)) {
		return;
	}
	const float force =
	    static_cast<float>((1.0 - static_cast<double>(dist / static_cast<float>(radius_))) * intensity_);
	// The direction is divided by the sum of both distances, not by the length. At offset (30, 40)
	// with radius 100 and intensity 700 the force is 350, split 3 to 4 into 150 and 200.
	const float m = static_cast<float>(adx + ady);
	const float ux = dx / m;
	const float uy = dy / m;
	// Collected first so that the whole line goes to standard error in a single insertion.
	std::ostringstream line;
	line << "DO_CURRENT: " << x << "," << y << " ~ " << target_x << "," << target_y << ": " << force << " x "
	     << ux << "," << uy << "\n";
	std::cerr << line.str();
	*velocity_x = effects_internal::trunc_to_int(ux * force + static_cast<float>(*velocity_x));
	*velocity_y = effects_internal::trunc_to_int(uy * force + static_cast<float>(*velocity_y));
}

zml::node_ptr radial_current_generator::write() const
{
	zml::node_ptr n(new zml::node("current_generator"));
	set(*n, "type", "radial");
	set(*n, "intensity", std::to_string(intensity_));
	set(*n, "radius", std::to_string(radius_));
	return n;
}

variant radial_current_generator::get_value(const std::string& key) const
{
	(void)key;
	return variant();
}
