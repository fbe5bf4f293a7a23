// The feet record of an entity's cycle, inline: the custom object's own cycle makes it for every object
// every cycle.
#pragma once

#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/solid_map.hpp"

// feet_x() and feet_y() with one look at the frame; px and py are x() and y(), which the caller may
// need too.
inline void entity::record_feet(const frame& f, int px, int py)
{
	if (solid_) {
		const rect& a = solid_->area();
		const int c = a.x() + a.w() / 2;
		prev_feet_x_ = face_right_ ? px + c : px + f.width() * f.scale() - c;
		prev_feet_y_ = py + a.y() + a.h();
		return;
	}
	const int s = f.scale();
	prev_feet_x_ = face_right_ ? px + f.feet_x() * s : px + f.width() * s - f.feet_x() * s;
	prev_feet_y_ = py + f.feet_y() * s;
}
