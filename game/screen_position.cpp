// The camera's update: where the view goes one frame closer to, and how fast.
#include "game/screen_position.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

screen_position& last_draw_position()
{
	static screen_position pos;
	return pos;
}

camera_bounds::camera_bounds(const rect& b, int w, int h)
{
	const int slack_x = std::max(w - b.w(), 0);
	const int slack_y = std::max(h - b.h(), 0);
	min_x = b.x() + w / 2 - slack_x / 2;
	max_x = b.x2() - w / 2 + slack_x / 2;
	min_y = b.y() + h / 2 - slack_y / 2;
	max_y = b.y2() - h / 2 + slack_y / 2;
}

int camera_bounds::clamp_x(int v) const
{
	return std::min(max_x, std::max(min_x, v));
}

int camera_bounds::clamp_y(int v) const
{
	return std::min(max_y, std::max(min_y, v));
}

int camera_zoom(int level_zoom)
{
	return std::min(10, std::max(1, level_zoom));
}

namespace
{

// Position += offset, offset += velocity, then the velocity is damped; a
// small shake stops.
void shake_axis(int& position, int& offset, int& velocity)
{
	const int v = velocity;
	position += offset;
	offset += velocity;
	const int o = offset;
	if (std::abs(v) <= 49 && std::abs(o) <= 49) {
		offset = 0;
		velocity = 0;
	} else if (o != 0) {
		velocity = v - v / 15 - o / 3;
	}
}

} // namespace

void update_camera(screen_position& pos, const camera_input& in)
{
	const int z = camera_zoom(in.zoom);
	const int w = in.view_w, h = in.view_h;
	// A level's camera motion is its file's, any int: moved in 64 bits, held as the camera is below.
	const std::int64_t reach = std::int64_t(INT_MAX / 100 - 200000) * 100;
	pos.x = static_cast<int>(std::clamp(pos.x + std::int64_t(in.auto_move.x) * 100, -reach, reach));
	pos.y = static_cast<int>(std::clamp(pos.y + std::int64_t(in.auto_move.y) * 100, -reach, reach));

	const camera_bounds bounds(in.boundaries, w, h);
	int dx = 0, dy = 0;
	if (pos.focus_x != 0 || pos.focus_y != 0) {
		// In 64 bits: a cosmic shift may have moved the focus far from the feet. Held, the lead stays
		// well inside int.
		const std::int64_t lead = std::int64_t(1) << 28;
		dx = static_cast<int>(std::clamp((std::int64_t(in.feet.x) - pos.focus_x) * 20, -lead, lead));
		dy = static_cast<int>(std::clamp((std::int64_t(in.feet.y) - pos.focus_y) * 5, -lead, lead));
	}
	pos.focus_x = in.feet.x;
	pos.focus_y = in.feet.y;

	// The followed feet sit a fifth of the view (at zoom 1) below the centre.
	const int below_centre = h / (z * 5);
	int tx = bounds.clamp_x(in.feet.x + dx);
	int ty = bounds.clamp_y(in.vertical_look + in.feet.y + dy - below_centre);
	if (!in.focus_list.empty()) {
		int min_x = in.focus_list.front().x, max_x = min_x;
		int min_y = in.focus_list.front().y, max_y = min_y;
		for (const point& p : in.focus_list) {
			min_x = std::min(min_x, p.x);
			max_x = std::max(max_x, p.x);
			min_y = std::min(min_y, p.y);
			max_y = std::max(max_y, p.y);
		}
		tx = bounds.clamp_x((min_x + max_x) / 2);
		ty = bounds.clamp_y((min_y + max_y) / 2 - below_centre);
	}
	if (in.locked) {
		tx = in.lock_screen.x;
		ty = in.lock_screen.y;
	}
	if (in.speech_dialog && in.view_height_setting < 600) {
		ty = std::min(bounds.max_y, ty + (600 - h) / (z * 2));
	}

	// The camera is kept in hundredths of a pixel: a level farther out than
	// that holds (its edges may lie 2^29 pixels away) is followed as far as it
	// does, with room for a shake. Objects stand well within it.
	const int far = INT_MAX / 100 - 200000;
	tx = std::clamp(tx, -far, far);
	ty = std::clamp(ty, -far, far);
	const int target_x = (tx - w / 2) * 100;
	const int target_y = (ty - h / 2) * 100;
	if (pos.init) {
		pos.x += static_cast<int>((std::int64_t(target_x) - pos.x) / (30 / z));
		pos.y += static_cast<int>((std::int64_t(target_y) - pos.y) / (10 / z));
	} else {
		pos.x = target_x;
		pos.y = target_y;
		pos.init = true;
	}

	shake_axis(pos.x, pos.shake_x_offset, pos.shake_x_velocity);
	shake_axis(pos.y, pos.shake_y_offset, pos.shake_y_velocity);

	const float target_zoom = static_cast<float>(z);
	if (std::fabs(target_zoom - pos.zoom) < 0.03f) {
		pos.zoom = target_zoom;
	} else if (target_zoom >= pos.zoom) {
		pos.zoom += 0.03f;
	} else {
		pos.zoom -= 0.03f;
	}
}

int flip_squeeze(int window_width, int flip_rotation)
{
	// pi / 2000: a rotation of 1000 is sin 90 degrees.
	return static_cast<int>((window_width / 2) * std::sin(flip_rotation * 0.0015707963267945));
}
