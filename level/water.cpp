// Water: reading and writing the "water" node, surface segments, waves, the underwater test, currents,
// drawing.
#include "level/water.hpp"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/raster.hpp"
#include "level/effects_internal.hpp"
#include "objects/entity.hpp"
#include "objects/level_interface.hpp"
#include "zml/zml_node.hpp"

namespace
{

// Keeps a list of water areas, moves the waves in them, answers where water and currents are, and
// draws it all. Areas come from the node constructor or add_area; process scans each area's
// surface once, refreshes its distortion and advances its waves. Drawing runs begin_drawing, then
// draw, which itself calls end_drawing after the last area. The raster code is handed addresses
// inside areas_, so no area may be added or deleted between those calls. Lookups take the first
// area in list order that holds the point, so that order matters where areas overlap.
bool pauses_enabled = true;

// Sleeps out the rest of n milliseconds when two tick readings come at most
// n - 1 milliseconds apart. The only place the water waits.
void pause_for(Uint32 n)
{
	if (!pauses_enabled) {
		return;
	}
	const Uint32 first = SDL_GetTicks();
	const Uint32 second = SDL_GetTicks();
	if (second - first <= n - 1) {
		// The ticks are read a third time so that only what is left is slept: with n 8, a first
		// reading of 100 and a third of 101, the delay is 7. The signed result keeps a late
		// reading from turning into a huge unsigned delay.
		const int left = static_cast<int>(n) - static_cast<int>(SDL_GetTicks() - first);
		if (left > 0) {
			SDL_Delay(static_cast<Uint32>(left));
		}
	}
}

bool wave_dead(const water::wave& w)
{
	return w.height <= 0.5 || w.length <= 0;
}

} // namespace

void water::set_pauses_enabled(bool value)
{
	pauses_enabled = value;
}

// color must point at four bytes, which are copied. The distortion is a placeholder with an empty
// rectangle until process assigns the real one.
water::area::area(const rect& r, const unsigned char color[4], const variant& obj)
    : rect_(r), distortion_(0, rect()), surface_segments_init_(false), obj_(obj)
{
	std::copy(color, color + 4, color_);
}

water::water() : zorder_(15) {}

water::water(zml::const_node_ptr node) : zorder_(effects_internal::read_int(*node, "zorder", 15))
{
	current_x_formula_ = game_logic::formula::create_optional_formula(node->attr("current_x_formula"));
	current_y_formula_ = game_logic::formula::create_optional_formula(node->attr("current_y_formula"));
	for (const zml::node_ptr& child : node->children()) {
		if (child->name() != "area") {
			continue;
		}
		const std::vector<std::string> pieces =
		    split(child->attr("color").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
		// Components the text leaves out stay 0, so "10,20" gives 10, 20, 0, 0. The cast keeps the
		// low 8 bits: 300 becomes 44.
		unsigned char color[4] = {0, 0, 0, 0};
		for (std::size_t i = 0; i < 4 && i < pieces.size(); ++i) {
			color[i] = static_cast<unsigned char>(std::atoi(pieces[i].c_str()));
		}
		variant obj;
		const std::string& obj_text = child->attr("object").str();
		if (!obj_text.empty()) {
			game_logic::read_stored_value(obj, child->attr("object"), "object");
		}
		areas_.push_back(area(rect(child->attr("rect").str()), color, obj));
	}
}

// Waves, surface segments and distortions are not written; an area read back starts with no waves
// and is scanned again by its first process.
zml::node_ptr water::write() const
{
	zml::node_ptr res(new zml::node("water"));
	res->set_attr("zorder", zml::value(std::to_string(zorder_)));
	if (current_x_formula_) {
		res->set_attr("current_x_formula", zml::value(current_x_formula_->str()));
	}
	if (current_y_formula_) {
		res->set_attr("current_y_formula", zml::value(current_y_formula_->str()));
	}
	for (const area& a : areas_) {
		zml::node_ptr n(new zml::node("area"));
		n->set_attr("rect", zml::value(a.rect_.to_string()));
		n->set_attr("color",
		            zml::value(std::to_string(a.color_[0]) + "," + std::to_string(a.color_[1]) + "," +
		                       std::to_string(a.color_[2]) + "," + std::to_string(a.color_[3])));
		std::string obj;
		a.obj_.serialize_to_string(obj);
		n->set_attr("object", zml::value(obj));
		res->add_child(n);
	}
	return res;
}

void water::init_area_surface_segments(const level& lvl, area& a)
{
	if (a.surface_segments_init_) {
		return;
	}
	// The scan happens once per area, so later changes to the solid ground along the surface do
	// not alter its segments.
	a.surface_segments_init_ = true;
	bool open = false;
	int start = 0;
	const int top = a.rect_.y();
	for (int x = a.rect_.x(); x < a.rect_.x2(); ++x) {
		// A solid column or the area's last column closes an open run and is itself the run's end.
		// For x 0 to x2 10 with only column 3 solid, the segments are (0, 3) and (4, 9). A run
		// that could only begin in the last column gives none.
		if (lvl.solid(x, top) || x == a.rect_.x2() - 1) {
			if (open) {
				a.surface_segments_.push_back(std::make_pair(start, x));
			}
			open = false;
		} else if (!open) {
			start = x;
			open = true;
		}
	}
}

void water::process(const level& lvl)
{
	for (area& a : areas_) {
		init_area_surface_segments(lvl, a);
		a.distortion_ = graphics::water_distortion(lvl.cycle(), a.rect_);
		for (wave& w : a.waves_) {
			w.x += w.xvelocity;
			w.length += w.delta_length;
			// Decay alone takes a wave of height 2 to the 0.5 limit of wave_dead in 346 cycles; a
			// negative delta_length may end it sooner.
			w.height *= 0.996;
			// A wave turns only while it is still heading outward. With left bound 100, x 101 and
			// velocity -3 it reaches 98 and turns to 3; without the velocity test, a wave still
			// outside on the next cycle would be turned back out again.
			if (w.x < static_cast<double>(w.left_bound) && w.xvelocity < 0) {
				w.xvelocity = -w.xvelocity;
			}
			if (w.x > static_cast<double>(w.right_bound) && w.xvelocity > 0) {
				w.xvelocity = -w.xvelocity;
			}
		}
		a.waves_.erase(std::remove_if(a.waves_.begin(), a.waves_.end(), wave_dead), a.waves_.end());
	}
}

void water::begin_drawing() const
{
	// The const_cast is needed because this method is const while the raster functions take
	// non-const pointers. end_drawing passes the same addresses to take them out again.
	for (const area& a : areas_) {
		graphics::add_raster_distortion(const_cast<graphics::water_distortion*>(&a.distortion_));
	}
}

void water::end_drawing() const
{
	for (const area& a : areas_) {
		graphics::remove_raster_distortion(const_cast<graphics::water_distortion*>(&a.distortion_));
	}
}

bool water::draw(int x, int y, int w, int h) const
{
	(void)x, (void)y, (void)w, (void)h;
	glShadeModel(GL_SMOOTH);
	for (const area& a : areas_) {
		draw_area(a);
	}
	end_drawing();
	glShadeModel(GL_SMOOTH);
	return !areas_.empty();
}

void water::draw_area(const area& a) const
{
	const GLfloat left = GLfloat(a.rect_.x());
	const GLfloat top = GLfloat(a.rect_.y());
	const GLfloat width = GLfloat(a.rect_.w());
	const GLfloat height = GLfloat(a.rect_.h());

	pause_for(2);

	// The body is added to what lies below it.
	glBlendFunc(GL_ONE, GL_ONE);
	// Each channel adds an eighth of its distance from the strongest one: colour 0, 64, 128 gives
	// m 128 and a tint of 16, 8, 0. Equal channels add nothing.
	const int m = std::max({a.color_[0], a.color_[1], a.color_[2]});
	const int tint[3] = {(m - a.color_[0]) / 8, (m - a.color_[1]) / 8, (m - a.color_[2]) / 8};
	const effects_internal::untextured_scope untextured;
	const float k = 1.0f / 255.0f;
	glColor4f(tint[0] * k, tint[1] * k, tint[2] * k, a.color_[3] * k);
	const GLfloat body[] = {left,         top,       left + width, top,          left,         top + 100,
	                        left + width, top + 100, left,         top + height, left + width, top + height};
	glVertexPointer(2, GL_FLOAT, 0, body);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 6);

	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glLineWidth(2);
	glEnableClientState(GL_COLOR_ARRAY);
	// One colour for each of the four line vertices. Alpha is 0 at the outer two, so the line
	// fades out over the 20 pixels beyond each end of the segment.
	static const GLubyte white_line[] = {255, 255, 255, 0,   255, 255, 255, 255,
	                                     255, 255, 255, 255, 255, 255, 255, 0};
	static const GLubyte turquoise_line[] = {0, 230, 200, 0,   0, 230, 200, 128,
	                                         0, 230, 200, 128, 0, 230, 200, 0};
	for (const std::pair<int, int>& seg : a.surface_segments_) {
		const GLfloat first = static_cast<GLfloat>(seg.first), second = static_cast<GLfloat>(seg.second);
		const GLfloat line[] = {first - 20, top, first, top, second, top, second + 20, top};
		glColor4f(1, 1, 1, 1);
		glVertexPointer(2, GL_FLOAT, 0, line);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, white_line);
		glDrawArrays(GL_LINE_STRIP, 0, 4);

		const GLfloat lower[] = {first - 20, top + 2, first, top + 2, second, top + 2, second + 20, top + 2};
		glColor4f(0, 0.9f, 0.75f, 0.5f);
		glVertexPointer(2, GL_FLOAT, 0, lower);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, turquoise_line);
		glDrawArrays(GL_LINE_STRIP, 0, 4);
	}
	// Left enabled, the colour array would make later draws read their colours from these line
	// tables instead of glColor.
	glDisableClientState(GL_COLOR_ARRAY);
}

bool water::is_underwater(const rect& r, rect* water_bounds, variant* water_object) const
{
	// Only the midpoint counts, so a body partly in the water is not underwater until its middle
	// is. When no area holds it, both outputs keep their old contents.
	const point p((r.x() + r.x2()) / 2, (r.y() + r.y2()) / 2);
	for (const area& a : areas_) {
		if (point_in_rect(p, a.rect_)) {
			if (water_bounds) {
				*water_bounds = a.rect_;
			}
			if (water_object) {
				*water_object = a.obj_;
			}
			return true;
		}
	}
	return false;
}

void water::get_current(const entity& e, int* velocity_x, int* velocity_y) const
{
	// The value is added, not assigned, so the caller must have set the velocity beforehand. A
	// formula is not run when its output pointer is null.
	if (velocity_x && current_x_formula_) {
		*velocity_x += current_x_formula_->execute(e).as_int();
	}
	if (velocity_y && current_y_formula_) {
		*velocity_y += current_y_formula_->execute(e).as_int();
	}
}

void water::add_wave(const point& p, double xvelocity, double height, double length, double delta_height,
                     double delta_length)
{
	for (area& a : areas_) {
		if (!point_in_rect(p, a.rect_)) {
			continue;
		}
		// The whole area's width is the fallback, used when no segment lies under p, as before the
		// area's first process. Both segment ends count as inside. The bounds are copied into the
		// wave and stay as they are for its lifetime.
		int left = a.rect_.x(), right = a.rect_.x2();
		for (const std::pair<int, int>& seg : a.surface_segments_) {
			if (seg.first <= p.x && p.x <= seg.second) {
				left = seg.first;
				right = seg.second;
				break;
			}
		}
		a.waves_.push_back(
		    wave{double(p.x), xvelocity, height, length, delta_height, delta_length, left, right});
		return;
	}
	// Reached only when no area holds p, since the loop returns after adding a wave.
	pause_for(8);
}

void water::add_area(const rect& r, const unsigned char color[4], const variant& obj)
{
	areas_.push_back(area(r, color, obj));
}

void water::delete_area(const rect& r)
{
	// The remaining areas keep their order, which decides the first match in is_underwater and
	// add_wave. A removed area takes its waves with it.
	areas_.erase(std::remove_if(areas_.begin(), areas_.end(), [&r](const area& a) { return a.rect_ == r; }),
	             areas_.end());
}

void water::hold_areas(const level& lvl)
{
	// Segments and wave bounds already computed are not cut along with the rectangle, so this
	// belongs before the first process.
	for (area& a : areas_) {
		a.rect_ = lvl.held_to_level(a.rect_);
	}
}
