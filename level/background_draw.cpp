// Background drawing: the horizon clears, the parallax layers behind the level and the foreground layers over
// it.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "graphics/blit_queue.hpp"
#include "graphics/graphics_prefs.hpp"
#include "graphics/raster.hpp"
#include "level/background.hpp"

namespace
{

// A level coordinate of a quad, held to the ints the quads are laid out in.
int to_quad(double v)
{
	return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Shared by every background; main thread only, empty between draws.
graphics::blit_queue& layer_queue()
{
	static graphics::blit_queue* q = new graphics::blit_queue;
	return *q;
}

std::vector<rect>& visible_areas()
{
	static std::vector<rect>* v = new std::vector<rect>;
	return *v;
}

void set_clear_color(const SDL_Color& c)
{
	glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
}

// Scissor boxes are in window pixels, while the scene is drawn in level pixels that the projection
// stretches over the viewport: a window larger than the view (--width 1024 --height 768 on an 800 by 600
// view) has more window rows than level rows. Edges are mapped one by one, rounding outwards, so that a
// fill meets the layer it continues without a row of sky between them.
struct window_box {
	int x, y, w, h; // origin bottom left, as glScissor takes it
};

window_box to_window(int left, int top, int right, int bottom)
{
	GLint vp[4] = {0, 0, 0, 0};
	glGetIntegerv(GL_VIEWPORT, vp);
	const long long sw = std::max(graphics::screen_width(), 1), sh = std::max(graphics::screen_height(), 1);
	const auto floor_div = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
	const auto ceil_div = [&](long long a, long long b) { return -floor_div(-a, b); };
	const int x1 = vp[0] + int(floor_div(left * vp[2], sw));
	const int x2 = vp[0] + int(ceil_div(right * vp[2], sw));
	const int y1 = vp[1] + int(floor_div((sh - bottom) * vp[3], sh));
	const int y2 = vp[1] + int(ceil_div((sh - top) * vp[3], sh));
	return window_box{x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
}

void clear_box(const window_box& b, const SDL_Color& c)
{
	glEnable(GL_SCISSOR_TEST);
	glScissor(b.x, b.y, b.w, b.h);
	set_clear_color(c);
	glClear(GL_COLOR_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
}

// Replaces rows [top, bottom) of the area with the colour.
void fill_rows(int x, int y, const rect& area, int top, int bottom, const SDL_Color& c)
{
	clear_box(to_window(area.x() - x, top - y, area.x() - x + area.w(), bottom - y), c);
}

void queue_vertex(graphics::blit_queue& q, int vx, int vy, GLfloat s, GLfloat t)
{
	const int flag = graphics::prefs::double_scale_flag();
	q.vertices().push_back(vx & flag);
	q.vertices().push_back(vy & flag);
	q.uvs().push_back(s);
	q.uvs().push_back(t);
}

void queue_quad(graphics::blit_queue& q, int x1, int y1, int x2, int y2, GLfloat s1, GLfloat t1, GLfloat s2,
                GLfloat t2)
{
	std::vector<GLint>& v = q.vertices();
	std::vector<GLfloat>& uv = q.uvs();
	if (!v.empty()) {
		const GLint lx = v[v.size() - 2], ly = v[v.size() - 1];
		const GLfloat ls = uv[uv.size() - 2], lt = uv[uv.size() - 1];
		v.push_back(lx);
		v.push_back(ly);
		uv.push_back(ls);
		uv.push_back(lt);
	}
	queue_vertex(q, x1, y1, s1, t1);
	queue_vertex(q, x1, y1, s1, t1);
	queue_vertex(q, x2, y1, s2, t1);
	queue_vertex(q, x1, y2, s1, t2);
	queue_vertex(q, x2, y2, s2, t2);
}

void draw_queue(const background::layer& bg, bool use_blend_flag)
{
	graphics::blit_queue& q = layer_queue();
	const bool unblended = use_blend_flag && !bg.blend;
	if (unblended) {
		glDisable(GL_BLEND);
	}
	glColor4f(bg.red, bg.green, bg.blue, bg.alpha);
	q.set_texture_name(bg.texture.get_id());
	q.do_blit();
	q.clear();
	glColor4f(1, 1, 1, 1);
	if (unblended) {
		glEnable(GL_BLEND);
	}
}

// Two layers may share one draw of the queue only when it looks the same for both.
bool shares_draw(const background::layer& a, const background::layer& b)
{
	return !b.foreground && b.texture.valid() && a.texture.same_picture(b.texture) && a.blend == b.blend &&
	       a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

void subtract_rects(const rect& r, std::vector<rect>::const_iterator begin,
                    std::vector<rect>::const_iterator end, std::vector<rect>& out)
{
	rect cur = r;
	for (std::vector<rect>::const_iterator s = begin; s != end; ++s) {
		rect pieces[4];
		const int n = rect_difference(cur, *s, pieces);
		if (n == -1) {
			continue;
		}
		if (n == 1) {
			cur = pieces[0];
			continue;
		}
		if (n == 0) {
			return;
		}
		for (int i = 0; i != n; ++i) {
			subtract_rects(pieces[i], s + 1, end, out);
		}
		return;
	}
	out.push_back(cur);
}

void background::draw(int x, int y, const rect& area, const std::vector<rect>& opaque_areas, int rotation,
                      int cycle) const
{
	draw(x, y, area, opaque_areas, rotation, cycle, offset_);
}

void background::draw(int x, int y, const rect& area, const std::vector<rect>& opaque_areas, int rotation,
                      int cycle, const point& offset) const
{
	const int horizon = height_ + 2 * offset.y;
	const int sh = graphics::screen_height();
	if (horizon < y) {
		set_clear_color(bot_);
		glClear(GL_COLOR_BUFFER_BIT);
	} else if (horizon > y + sh) {
		set_clear_color(top_);
		glClear(GL_COLOR_BUFFER_BIT);
	} else {
		// The sky above the horizon, the ground below it, each across the whole window.
		const int sw = graphics::screen_width(), row = horizon - y;
		clear_box(to_window(0, 0, sw, row), top_);
		clear_box(to_window(0, row, sw, sh), bot_);
	}
	draw_layers(x, y, area, opaque_areas, rotation, cycle, offset.y);
}

void background::draw_layers(int x, int y, const rect& area, const std::vector<rect>& opaque_areas,
                             int rotation, int cycle, int offset_y) const
{
	std::vector<rect>& visible = visible_areas();
	visible.clear();
	subtract_rects(area, opaque_areas.begin(), opaque_areas.end(), visible);
	for (std::size_t i = 0; i != layers_.size(); ++i) {
		const layer& bg = layers_[i];
		if (bg.foreground) {
			continue;
		}
		for (const rect& r : visible) {
			draw_layer(x, y, r, rotation, bg, cycle, offset_y);
		}
		if (layer_queue().vertices().empty()) {
			continue;
		}
		if (i + 1 < layers_.size() && shares_draw(bg, layers_[i + 1])) {
			continue;
		}
		draw_queue(bg, true);
	}
}

void background::draw_foreground(double x, double y, int rotation, int cycle) const
{
	draw_foreground(x, y, rotation, cycle, offset_);
}

void background::draw_foreground(double xpos, double ypos, int rotation, int cycle, const point& offset) const
{
	const int x = static_cast<int>(xpos);
	const int y = static_cast<int>(ypos);
	const rect screen(x, y, graphics::screen_width(), graphics::screen_height());
	for (const layer& bg : layers_) {
		if (!bg.foreground) {
			continue;
		}
		draw_layer(x, y, screen, rotation, bg, cycle, offset.y);
		if (!layer_queue().vertices().empty()) {
			draw_queue(bg, false);
		}
	}
}

bool background::fetch_texture(const layer& bg) const
{
	if (!bg.texture.valid()) {
		bg.texture = palette_ != -1 ? graphics::texture::get_palette_mapped(bg.image, palette_)
		                            : graphics::texture::get_with_formula(bg.image, bg.image_formula);
		if (bg.texture.valid() && bg.y2 == 0) {
			bg.y2 = bg.texture.height();
		}
		if (!bg.texture.valid() && !bg.image.empty() && !bg.image_failure_told) {
			// Drawn as nothing: said once, as an animation's missing picture is.
			bg.image_failure_told = true;
			std::cerr << bg.image_place + ": could not load image images/" + file_name_quote(bg.image) + "\n";
		}
	}
	return bg.texture.valid();
}

void background::draw_layer(int x, int y, const rect& area, int rotation, const layer& bg, int cycle,
                            int offset_y) const
{
	(void)rotation;
	if (bg.y2 == 0 && !bg.texture.valid()) {
		fetch_texture(bg);
	}

	// In doubles and 64 bits: a layer's numbers are data's, any int, and the camera may be far out.
	int ytop = to_quad(y + 2.0 * (static_cast<double>(offset_y) + bg.yoffset) -
	                   static_cast<double>(static_cast<std::int64_t>(y) * bg.yscale / 100));
	int ybot = to_quad(ytop + 2.0 * (static_cast<double>(bg.y2) - bg.y1));

	if (!bg.tile_downwards && (ybot <= y || ybot <= area.y())) {
		return;
	}
	if (!bg.tile_upwards && ytop > area.y2()) {
		return;
	}
	if (!fetch_texture(bg)) {
		return;
	}
	ASSERT_GT(bg.texture.height(), 0);
	ASSERT_GT(bg.texture.width(), 0);

	// A layer of no height has nothing to stretch up or down.
	if ((bg.tile_upwards || bg.tile_downwards) && ybot == ytop) {
		return;
	}

	const int h = bg.texture.height();
	const int w = bg.texture.width();
	GLfloat t1 = bg.texture.translate_coord_y(static_cast<float>(static_cast<double>(bg.y1) / h));
	GLfloat t2 = bg.texture.translate_coord_y(static_cast<float>(static_cast<double>(bg.y2) / h));

	if (ytop < area.y()) {
		t1 = t1 + float(area.y() - ytop) / float(ybot - ytop) * (t2 - t1);
		ytop = area.y();
	}
	if (ytop > area.y()) {
		if (bg.tile_upwards) {
			t1 = t1 - float(ytop - area.y()) / float(ybot - ytop) * (t2 - t1);
			ytop = area.y();
		} else if (bg.color_above) {
			fill_rows(x, y, area, area.y(), ytop, *bg.color_above);
		}
	}
	if (ybot < area.y2()) {
		if (bg.tile_downwards) {
			t2 = t2 + float(area.y2() - ybot) / float(ybot - ytop) * (t2 - t1);
			ybot = area.y2();
		} else if (bg.color_below) {
			fill_rows(x, y, area, ybot, area.y2(), *bg.color_below);
		}
	}
	if (ybot > area.y2()) {
		t2 = t2 - float(ybot - area.y2()) / float(ybot - ytop) * (t2 - t1);
		ybot = area.y2();
	}
	if (ytop >= ybot || t1 > t2) {
		return;
	}
	if (t1 > 1.0f) {
		const float f = std::floor(t1);
		t1 -= f;
		t2 -= f;
	}
	if (t1 < 0.0f) {
		const float f = std::floor(-t1) + 1;
		t1 += f;
		t2 += f;
	}

	// A gap of minus the image width or less leaves no repetition to lay out.
	const std::int64_t span = std::int64_t(w) + bg.xpad;
	if (span <= 0) {
		return;
	}
	const float period = 2.0f * static_cast<float>(span);
	const double xpos = std::trunc(bg.xscale * 0.01 * static_cast<double>(x + bg.xoffset));
	const float shift = (static_cast<float>(xpos) - 0.001f * bg.xspeed * static_cast<float>(cycle)) / period;
	float u = static_cast<float>(area.x() - x) / period + shift;
	// The same as adding 1 until u is not negative, without a loop that a
	// layer drifted far enough would never leave.
	u = u - std::floor(u);
	if (bg.xpad > 0) {
		u = u * static_cast<float>(span) / w;
	}

	graphics::blit_queue& q = layer_queue();
	int cx = area.x();
	int remaining = area.w();
	while (remaining > 0) {
		const int piece = std::min(static_cast<int>(2.0 * w * (1.0 - u)), remaining);
		if (piece > 0) {
			const int x1 = cx;
			const int x2 = x1 + piece;
			const GLfloat s1 = bg.texture.translate_coord_x(u);
			const GLfloat s2 = bg.texture.translate_coord_x(u + piece / (2.0f * w));
			queue_quad(q, x1, ytop, x2, ybot, s1, t1, s2, t2);
		}
		// A negative gap that swallows the piece would never move on.
		const std::int64_t step = 2 * std::int64_t(bg.xpad) + piece;
		if (step <= 0 || step >= remaining) {
			break;
		}
		remaining = static_cast<int>(remaining - step);
		cx = static_cast<int>(cx + step);
		u = 0;
	}
}
