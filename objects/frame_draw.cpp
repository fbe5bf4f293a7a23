// Drawing a frame's pictures (mirrored, flipped, rotated, magnified, cropped, or queued) and its start sound.
#include "objects/frame.hpp"

#include <cstdlib>

#include "game/sound.hpp"
#include "graphics/blit_queue.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"

void frame::draw(int x, int y, bool face_right, bool upside_down, int time, GLfloat rotate) const
{
	GLfloat x1, y1, x2, y2;
	const frame_info* info = nullptr;
	get_rect_in_frame_number(time, x1, y1, x2, y2, info);

	x += scale_ * (face_right ? info->x_adjust : info->x2_adjust);
	y += scale_ * info->y_adjust;
	int w = info->area.w() * scale_;
	int h = info->area.h() * scale_;
	if (!face_right) {
		w = -w;
	}
	if (upside_down) {
		h = -h;
	}

	if (rotate == 0) {
		graphics::queue_blit_texture(texture_, x, y, w, h, x1, y1, x2, y2);
	} else {
		graphics::queue_blit_texture(texture_, x, y, w, h, rotate, x1, y1, x2, y2);
	}
	graphics::flush_blit_texture();
}

void frame::draw(int x, int y, bool face_right, bool upside_down, int time, GLfloat rotate,
                 GLfloat draw_scale) const
{
	GLfloat x1, y1, x2, y2;
	const frame_info* info = nullptr;
	get_rect_in_frame_number(time, x1, y1, x2, y2, info);

	x += scale_ * (face_right ? info->x_adjust : info->x2_adjust);
	y += scale_ * info->y_adjust;

	GLfloat wf = static_cast<GLfloat>(info->area.w() * scale_) * draw_scale;
	GLfloat hf = static_cast<GLfloat>(info->area.h() * scale_) * draw_scale;
	if (!face_right) {
		wf = -wf;
	}
	if (upside_down) {
		hf = -hf;
	}
	const int w = static_cast<int>(wf);
	const int h = static_cast<int>(hf);

	// Keep the magnification centred on the untrimmed picture.
	const int full_w = img_rect_.w() * scale_;
	const int full_h = img_rect_.h() * scale_;
	const int dx = static_cast<int>(static_cast<GLfloat>(full_w) * draw_scale - static_cast<GLfloat>(full_w));
	const int dy = static_cast<int>(static_cast<GLfloat>(full_h) * draw_scale - static_cast<GLfloat>(full_h));
	x -= dx / 2;
	y -= dy / 2;

	if (rotate == 0) {
		graphics::queue_blit_texture(texture_, x, y, w, h, x1, y1, x2, y2);
	} else {
		graphics::queue_blit_texture(texture_, x, y, w, h, rotate, x1, y1, x2, y2);
	}
	graphics::flush_blit_texture();
}

void frame::draw(int x, int y, const rect& area, bool face_right, bool upside_down, int time,
                 GLfloat rotate) const
{
	GLfloat x1, y1, x2, y2;
	const frame_info* info = nullptr;
	get_rect_in_frame_number(time, x1, y1, x2, y2, info);

	const int full_w = img_rect_.w();
	const int full_h = img_rect_.h();
	const GLfloat tex_w = static_cast<GLfloat>(texture_.width());
	const GLfloat tex_h = static_cast<GLfloat>(texture_.height());
	x1 += static_cast<GLfloat>(area.x()) / tex_w;
	y1 += static_cast<GLfloat>(area.y()) / tex_h;
	x2 += static_cast<GLfloat>(area.x() + area.w() - full_w) / tex_w;
	y2 += static_cast<GLfloat>(area.y() + area.h() - full_h) / tex_h;

	// The window is drawn unmirrored in either facing; only its size follows
	// the sign of the facing and of the upside-down flag.
	const int mx = face_right ? 1 : -1;
	const int my = upside_down ? -1 : 1;
	const int w = mx * (info->area.w() * scale_ * mx + (area.w() - full_w) * scale_);
	const int h = my * (info->area.h() * scale_ * my + (area.h() - full_h) * scale_);

	const GLfloat rotation = rotate + static_cast<GLfloat>(face_right ? rotate_ : -rotate_);
	graphics::blit_texture(texture_, x, y, w, h, rotation, x1, y1, x2, y2);
}

void frame::draw_into_blit_queue(graphics::blit_queue& q, int x, int y, bool face_right, bool upside_down,
                                 int time) const
{
	GLfloat x1, y1, x2, y2;
	const frame_info* info = nullptr;
	get_rect_in_frame_number(time, x1, y1, x2, y2, info);

	x += scale_ * (face_right ? info->x_adjust : info->x2_adjust);
	y += scale_ * info->y_adjust;
	const int w = info->area.w() * scale_;
	int h = info->area.h() * scale_;
	if (upside_down) {
		h = -h;
	}
	const int m = face_right ? 1 : -1;

	q.set_texture_name(texture_.get_id());
	const int mask = graphics::prefs::double_scale_flag();
	const int corners[4][2] = {{x, y}, {x + m * w, y}, {x, y + h}, {x + m * w, y + h}};
	const GLfloat uvs[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
	for (int i = 0; i < 4; ++i) {
		q.vertices().push_back(corners[i][0] & mask);
		q.vertices().push_back(corners[i][1] & mask);
		q.uvs().push_back(texture_.translate_coord_x(uvs[i][0]));
		q.uvs().push_back(texture_.translate_coord_y(uvs[i][1]));
	}
}

void frame::play_sound(const void* object) const
{
	if (sounds_.empty()) {
		return;
	}
	const std::string& name = sounds_[static_cast<unsigned>(std::rand()) % sounds_.size()];
	if (!name.empty()) {
		sound::play(name, object);
	}
}
