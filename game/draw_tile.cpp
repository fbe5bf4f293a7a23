// Odometer digits from the status bar image and the tile-sheet cell functions.
#include "game/draw_tile.hpp"

#include "core/asserts.hpp"
#include "graphics/graphics_prefs.hpp"
#include "level/level_object.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The strip is addressed as a 400x104 picture, whatever its real size.
const double strip_u = 0.0025;
const double strip_v = 0.009615384615384616;

const graphics::texture& digit_strip()
{
	static const graphics::texture strip = graphics::texture::get("statusbar.png");
	return strip;
}

// whole zero-padded to `digits` places, in a buffer as long as it needs.
std::string format_padded(int whole, int digits)
{
	const int n = std::snprintf(nullptr, 0, "%0*d", digits, whole);
	std::vector<char> buf(std::size_t(n > 0 ? n : 0) + 1);
	std::snprintf(buf.data(), buf.size(), "%0*d", digits, whole);
	return std::string(buf.data());
}

void push_vertex(graphics::blit_queue& q, int x, int y, GLfloat u, GLfloat v)
{
	const int mask = graphics::prefs::double_scale_flag();
	q.vertices().push_back(x & mask);
	q.vertices().push_back(y & mask);
	q.uvs().push_back(u);
	q.uvs().push_back(v);
}

// Cells per row of the sheet; 0 for a sheet under 16 texels.
int cells_per_row(const graphics::texture& sheet)
{
	return std::max(sheet.width(), sheet.height()) / 16;
}

// The top-left texel of the cell, or false when the cell's 16x16 texels do not
// all lie inside the picture (so nothing of it may be read).
bool cell_origin(const graphics::texture& sheet, int cell, int* ox, int* oy)
{
	const int per_row = cells_per_row(sheet);
	if (cell < 0 || per_row <= 0 || !sheet.valid()) {
		return false;
	}
	*ox = 16 * (cell % per_row);
	*oy = 16 * (cell / per_row);
	return *ox + 16 <= sheet.width() && *oy + 16 <= sheet.height();
}

// Whether the drawn area of the cell lies inside the picture.
bool area_origin(const graphics::texture& sheet, const rect& area, int cell, int* ox, int* oy)
{
	const int per_row = cells_per_row(sheet);
	if (cell < 0 || per_row <= 0) {
		return false;
	}
	*ox = area.x() + 16 * (cell % per_row);
	*oy = area.y() + 16 * (cell / per_row);
	return *ox + area.w() <= sheet.width() && *oy + area.h() <= sheet.height();
}

} // namespace

namespace
{

// Where one digit of the strip goes and which part of the strip it shows: a
// roll above 0 shows the digit's lower part moved down (it is rolling in), a
// roll below 0 its upper part moved up (it is rolling out).
struct digit_cut {
	GLfloat u_left, u_right;
	int top, bottom;
	double v_top, v_bottom;
};

digit_cut cut_digit(char digit, int y, double roll)
{
	const int d = digit - '0';
	digit_cut c;
	c.u_left = GLfloat((234 + 9 * d) * strip_u);
	c.u_right = GLfloat((242 + 9 * d) * strip_u);
	c.top = y;
	c.bottom = y + 14;
	c.v_top = 63 * strip_v;
	c.v_bottom = 70 * strip_v;
	if (roll > 0) {
		const int s = int(std::trunc(roll * 14));
		c.top = y + s;
		c.v_bottom = (70 - s / 2.0) * strip_v;
	}
	if (roll < 0) {
		const int t = int(std::trunc(roll * 14));
		c.bottom = y + t + 14;
		c.v_top = (63 - t / 2.0) * strip_v;
	}
	return c;
}

// Each place of value / 100 shown in `digits` places from x, 18 pixels apart:
// a place that differs from the next whole number rolls, the old digit out by
// the hundredths and the new one in by the rest.
template <typename Draw> void for_each_digit_piece(int value, int digits, int x, const Draw& draw)
{
	const int whole = value / 100;
	const int fraction = value - whole * 100;
	const std::string a = format_padded(whole, digits);
	const std::string b = format_padded(whole + 1, digits);
	for (int i = 0; i < digits; ++i) {
		const int px = x + 18 * i;
		if (a[i] == b[i]) {
			draw(a[i], px, 0.0);
			continue;
		}
		if (100 - fraction > 0) {
			draw(a[i], px, -fraction / 100.0);
		}
		if (fraction > 0) {
			draw(b[i], px, (100 - fraction) / 100.0);
		}
	}
}

} // namespace

void blit_digits(graphics::blit_queue& queue, const graphics::texture& strip, char digit, int x, int y,
                 double roll)
{
	const digit_cut c = cut_digit(digit, y, roll);
	const GLfloat u_left = strip.translate_coord_x(c.u_left);
	const GLfloat u_right = strip.translate_coord_x(c.u_right);
	const GLfloat vt = strip.translate_coord_y(GLfloat(c.v_top));
	const GLfloat vb = strip.translate_coord_y(GLfloat(c.v_bottom));
	push_vertex(queue, x, c.top, u_left, vt);
	push_vertex(queue, x, c.bottom, u_left, vb);
	push_vertex(queue, x + 18, c.top, u_right, vt);
	push_vertex(queue, x + 18, c.bottom, u_right, vb);
}

void draw_number(graphics::blit_queue& queue, int value, int digits, int x, int y)
{
	const graphics::texture& strip = digit_strip();
	queue.set_texture_name(strip.get_id());
	if (digits <= 0) {
		return;
	}
	for_each_digit_piece(value, digits, x, [&](char digit, int px, double roll) {
		blit_digits(queue, strip, digit, px, y, roll);
	});
}

namespace
{

void blit_rolling_digit(const graphics::texture& strip, char digit, int x, int y, double roll)
{
	const digit_cut c = cut_digit(digit, y, roll);
	graphics::queue_blit_texture(strip, x, c.top, 16, c.bottom - c.top, c.u_left, GLfloat(c.v_top), c.u_right,
	                             GLfloat(c.v_bottom));
	graphics::flush_blit_texture();
}

} // namespace

void draw_rolling_number(int value, int digits, int x, int y)
{
	static const graphics::texture strip = graphics::texture::get("statusbar.png");
	if (digits <= 0) {
		return;
	}
	for_each_digit_piece(value, digits, x, [&](char digit, int px, double roll) {
		blit_rolling_digit(strip, digit, px, y, roll);
	});
}

int get_tile_corners(tile_corner* corners, const graphics::texture& sheet, const rect& area, int cell, int x,
                     int y, bool reverse)
{
	if (cell < 0 || area.w() <= 0 || area.h() <= 0 || area.x() < 0 || area.y() < 0) {
		return 0;
	}
	int ox = 0, oy = 0;
	if (!area_origin(sheet, area, cell, &ox, &oy)) {
		return 0;
	}
	const float w = float(sheet.width());
	const float h = float(sheet.height());
	GLfloat u_left = sheet.translate_coord_x((ox + 0.1f) / w);
	GLfloat u_right = sheet.translate_coord_x((ox + area.w() - 0.1f) / w);
	const GLfloat v_top = sheet.translate_coord_y((oy + 0.1f) / h);
	const GLfloat v_bottom = sheet.translate_coord_y((oy + area.h() - 0.1f) / h);
	int sx = x + 2 * area.x();
	if (reverse) {
		sx = x + 32 - 2 * area.x() - 2 * area.w();
		std::swap(u_left, u_right);
	}
	const int sy = y + 2 * area.y();
	const int sw = 2 * area.w();
	const int sh = 2 * area.h();
	corners[0] = tile_corner{sx, sy, u_left, v_top};
	corners[1] = tile_corner{sx, sy + sh, u_left, v_bottom};
	corners[2] = tile_corner{sx + sw, sy, u_right, v_top};
	corners[3] = tile_corner{sx + sw, sy + sh, u_right, v_bottom};
	return 4;
}

void queue_tile_quad(graphics::blit_queue& queue, const graphics::texture& sheet, const rect& area, int cell,
                     int x, int y, bool reverse)
{
	if (cell < 0 || area.w() < 1 || area.h() < 1 || area.x() < 0 || area.y() < 0) {
		return;
	}
	int ox = 0, oy = 0;
	if (!area_origin(sheet, area, cell, &ox, &oy)) {
		return;
	}
	queue.set_texture_name(sheet.get_id());
	const float w = float(sheet.width());
	const float h = float(sheet.height());
	GLfloat u_left = sheet.translate_coord_x(ox / w);
	GLfloat u_right = sheet.translate_coord_x((ox + area.w() - 0.01f) / w);
	const GLfloat v_top = sheet.translate_coord_y(oy / h);
	const GLfloat v_bottom = sheet.translate_coord_y((oy + area.h() - 0.01f) / h);
	int sx = x + 2 * area.x();
	if (reverse) {
		sx = x + 32 - 2 * area.x() - 2 * area.w();
		std::swap(u_left, u_right);
	}
	const int sy = y + 2 * area.y();
	push_vertex(queue, sx, sy, u_left, v_top);
	push_vertex(queue, sx, sy + 2 * area.h(), u_left, v_bottom);
	push_vertex(queue, sx + 2 * area.w(), sy, u_right, v_top);
	push_vertex(queue, sx + 2 * area.w(), sy + 2 * area.h(), u_right, v_bottom);
}

bool is_tile_opaque(const graphics::texture& sheet, int cell)
{
	int ox = 0, oy = 0;
	if (!cell_origin(sheet, cell, &ox, &oy)) {
		return false;
	}
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			if (sheet.is_alpha(ox + x, oy + y)) {
				return false;
			}
		}
	}
	return true;
}

rect get_tile_non_alpha_area(const graphics::texture& sheet, int cell)
{
	int ox = 0, oy = 0;
	if (!cell_origin(sheet, cell, &ox, &oy)) {
		return rect();
	}
	int left = 16, right = 0, top = 16, bottom = 0;
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			if (!sheet.is_alpha(ox + x, oy + y)) {
				left = std::min(left, x);
				right = std::max(right, x + 1);
				top = std::min(top, y);
				bottom = std::max(bottom, y + 1);
			}
		}
	}
	if (left < right && top < bottom) {
		return rect(left, top, right - left, bottom - top);
	}
	return rect();
}

bool is_tile_solid_color(const graphics::texture& sheet, int cell, graphics::color& colour)
{
	int ox = 0, oy = 0;
	if (!cell_origin(sheet, cell, &ox, &oy)) {
		return false;
	}
	bool first = true;
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			const unsigned char* p = sheet.color_at(ox + x, oy + y);
			ASSERT_LOG(p, "COULD NOT FIND COLOR IN TEXTURE");
			if (p[3] != 255) {
				return false;
			}
			const graphics::color c(p[0], p[1], p[2], p[3]);
			if (!first && c.rgba() != colour.rgba()) {
				return false;
			}
			colour = c;
			first = false;
		}
	}
	return true;
}

void draw_tile(const level_tile& t)
{
	graphics::blit_queue queue;
	level_object::draw(queue, t);
	queue.do_blit();
}
