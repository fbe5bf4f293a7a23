// The blur trail: fading, growing and drawing its images.
#include "objects/blur_info.hpp"

#include <GL/gl.h>

#include <cstdint>

#include "objects/frame.hpp"

blur_info::blur_info(double alpha, double fade, int granularity)
    : start_alpha_(alpha), fade_(fade), granularity_(granularity)
{
}

void blur_info::copy_settings(const blur_info& o)
{
	start_alpha_ = o.start_alpha_;
	fade_ = o.fade_;
	granularity_ = o.granularity_;
}

void blur_info::next_frame(int start_x, int start_y, int end_x, int end_y, const frame* f,
                           const boost::shared_ptr<const void>& frame_owner, int time_in_frame, bool facing,
                           bool upside_down, float rotate)
{
	for (blur_frame& bf : frames_) {
		bf.alpha -= fade_;
	}
	while (!frames_.empty() && frames_.front().alpha <= 0.0) {
		frames_.pop_front();
	}
	const int g = granularity_;
	// Only the last max_frames of a cycle's images stay past the trim below: the
	// ones before them are never made, however fine the granularity.
	const int skipped = g > int(max_frames) ? g - int(max_frames) : 0;
	for (int i = skipped; i < g; ++i) {
		blur_frame bf;
		bf.frame_ptr = f;
		bf.frame_owner = frame_owner;
		bf.time_in_frame = time_in_frame;
		// In 64 bits: positions in hundredths times a fine granularity leave int.
		bf.x = static_cast<int>((std::int64_t(g - i) * end_x + std::int64_t(i) * start_x) / g);
		bf.y = static_cast<int>((std::int64_t(g - i) * end_y + std::int64_t(i) * start_y) / g);
		bf.face_right = facing;
		bf.upside_down = upside_down;
		bf.rotate = rotate;
		bf.alpha = start_alpha_ + fade_ * (g - i) / g;
		frames_.push_back(bf);
	}
	while (frames_.size() > max_frames) {
		frames_.pop_front();
	}
}

void blur_info::draw() const
{
	GLfloat color[4];
	glGetFloatv(GL_CURRENT_COLOR, color);
	for (const blur_frame& bf : frames_) {
		glColor4f(color[0], color[1], color[2], static_cast<GLfloat>(color[3] * bf.alpha));
		bf.frame_ptr->draw(static_cast<int>(bf.x), static_cast<int>(bf.y), bf.face_right, bf.upside_down,
		                   bf.time_in_frame, bf.rotate);
	}
	glColor4f(color[0], color[1], color[2], color[3]);
}
