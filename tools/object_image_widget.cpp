// The object editor's sprite-sheet view: finding the outlined frame boxes, turning a drag into rows of
// boxes, and drawing the sheet with its boxes highlighted.
#include "tools/object_image_widget.hpp"

#include "core/asserts.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"

#include <cmath>

namespace
{

// Pixel (x, y) of an engine-layout surface has the marker colour.
bool is_marker(const SDL_Surface* s, int x, int y)
{
	// The row step uses pitch, which counts bytes and can exceed w * 4. Nothing is checked here:
	// the caller keeps x and y within the surface and has made sure of four bytes a pixel.
	const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
	return p[0] == frame_marker_red && p[1] == frame_marker_green && p[2] == frame_marker_blue;
}

} // namespace

std::vector<rect> find_frame_boxes(const surface& sheet)
{
	std::vector<rect> boxes;
	if (!sheet || sheet->format->BytesPerPixel != 4) {
		return boxes;
	}
	const SDL_Surface* s = sheet.get();
	for (int y = 0; y < s->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			// A box starts only at a marker pixel with no marker to its left or above it, which
			// passes over the rest of its outline.
			if (!is_marker(s, x, y) || (x > 0 && is_marker(s, x - 1, y)) ||
			    (y > 0 && is_marker(s, x, y - 1))) {
				continue;
			}
			int right = 0;
			while (x + right + 1 < s->w && is_marker(s, x + right + 1, y)) {
				++right;
			}
			// Both sides are followed together, down to the last row where the left and right
			// columns still have the marker; the bottom edge is not looked at. An outline 10
			// pixels wide and 8 high gives right = 9 and down = 7, so the box inside is 8 by 6.
			int down = 0;
			while (y + down + 1 < s->h && is_marker(s, x, y + down + 1) &&
			       is_marker(s, x + right, y + down + 1)) {
				++down;
			}
			if (right != 0 && down != 0) {
				const rect box(x + 1, y + 1, right - 1, down - 1);
				// An outline two pixels wide or high has no room inside and is dropped.
				if (box.w() * box.h() != 0) {
					boxes.push_back(box);
				}
			}
		}
	}
	return boxes;
}

frame_rows grid_in_area(const std::vector<rect>& candidates, const rect& area)
{
	const rect* start = nullptr;
	const rect* end = nullptr;
	for (const rect& r : candidates) {
		if (!start && point_in_rect(point(area.x(), area.y()), r)) {
			start = &r;
		}
		if (!end && point_in_rect(point(area.x2(), area.y2()), r)) {
			end = &r;
		}
	}
	if (!start || !end) {
		return frame_rows();
	}

	std::vector<rect> rects;
	for (const rect& r : candidates) {
		// The kept boxes stay in candidate order, which the neighbour comparisons below rely on.
		if (r.x() >= start->x() && r.y() >= start->y() && r.x2() <= end->x2() && r.y2() <= end->y2()) {
			rects.push_back(r);
		}
	}
	if (rects.empty()) {
		return frame_rows();
	}
	const std::size_t n = rects.size();
	for (const rect& r : rects) {
		if (r.w() != rects.front().w() && r.h() != rects.front().h()) {
			return frame_rows();
		}
	}

	// -1 stands for "no gap measured yet", so a measured gap of -1 counts as none.
	int known_gap = -1;
	std::size_t row_length = n < 2 ? 1 : n;
	// The first row ends at the first box whose gap, top or bottom differs from its neighbour's.
	// With six boxes in two rows of three, box 3 has another y, so row_length becomes 3.
	for (std::size_t i = 1; i < n; ++i) {
		const int gap = rects[i].x() - rects[i - 1].x2();
		if ((known_gap != -1 && gap != known_gap) || rects[i].y() != rects[i - 1].y() ||
		    rects[i].y2() != rects[i - 1].y2()) {
			row_length = i;
			break;
		}
		known_gap = gap;
	}

	if (row_length < n) {
		if (n % row_length != 0) {
			return frame_rows();
		}
		// Each further box is compared with the one a row above it. known_gap still holds the gap
		// across, so the gap down must equal it: an animation has a single "pad" for both
		// directions. In a single column the first gap down sets it.
		for (std::size_t j = row_length; j < n; ++j) {
			const int gap = rects[j].y() - rects[j - row_length].y2();
			if ((known_gap != -1 && gap != known_gap) || rects[j].x() != rects[j - row_length].x()) {
				return frame_rows();
			}
			known_gap = gap;
		}
	}

	frame_rows rows;
	for (std::size_t first = 0; first < n; first += row_length) {
		ASSERT_LE(first + row_length, rects.size());
		rows.push_back(std::vector<rect>(rects.begin() + first, rects.begin() + first + row_length));
	}
	return rows;
}

object_image_widget::object_image_widget(const std::string& image, rects_callback callback)
    : rects_callback_(callback)
{
	const surface source = surface_cache::get(image);
	if (!source) {
		std::cerr << "ERROR: the object editor cannot load the image '" << image << "'\n";
		return;
	}
	// A conversion copies every channel as it is, whatever per-surface alpha the cached image has, and
	// leaves that image as it was for its other users.
	working_copy_ = graphics::convert_to_engine_format(source);
	ASSERT_LOG(working_copy_, "could not make a copy of the image '" << image << "'");
	candidates_ = find_frame_boxes(working_copy_);
	texture_ = graphics::texture::get_no_cache(working_copy_);
	// The factor 2 is repeated in image_pixel and in handle_draw's box_on_screen; the three must
	// change together.
	set_dim(texture_.width() * 2, texture_.height() * 2);
}

object_image_widget::~object_image_widget() = default;

point object_image_widget::image_pixel(int x, int y) const
{
	return point((x - this->x()) / 2, (y - this->y()) / 2);
}

bool object_image_widget::inside(int x, int y) const
{
	// The far edges count as inside, so image_pixel can give a coordinate one past the last pixel.
	// It is only compared with boxes, not used to read the sheet.
	return x >= this->x() && x <= this->x() + width() && y >= this->y() && y <= this->y() + height();
}

void object_image_widget::handle_draw() const
{
	int mx = 0, my = 0;
	SDL_GetMouseState(&mx, &my);
	const point mouse = image_pixel(mx, my);
	const float s = std::sin(0.005f * float(SDL_GetTicks()));
	// The sine is shifted so that it is not negative before the conversion: pulse runs from 0 to
	// 128 and back in about 1.26 seconds.
	const unsigned pulse = unsigned(s * 64 + 64);

	graphics::blit_texture(texture_, x(), y(), width(), height());
	const auto box_on_screen = [this](const rect& box) {
		const SDL_Rect r = {Sint16(x() + box.x() * 2), Sint16(y() + box.y() * 2), Uint16(box.w() * 2),
		                    Uint16(box.h() * 2)};
		return r;
	};
	for (const rect& box : candidates_) {
		if (point_in_rect(mouse, box)) {
			graphics::draw_rect(box_on_screen(box), graphics::color_yellow(), pulse);
		} else {
			graphics::draw_rect(box_on_screen(box), graphics::color_white(), 64);
		}
	}
	for (const std::vector<rect>& row : selection_) {
		for (const rect& box : row) {
			graphics::draw_rect(box_on_screen(box), graphics::color_yellow(), pulse);
		}
	}
}

bool object_image_widget::handle_event(const SDL_Event& event, bool claimed)
{
	(void)claimed;
	int mx = 0, my = 0;
	bool held = false;
	if (event.type == SDL_MOUSEBUTTONDOWN) {
		mx = event.button.x;
		my = event.button.y;
		held = true;
		if (inside(mx, my)) {
			anchor_ = image_pixel(mx, my);
		}
	} else if (event.type == SDL_MOUSEMOTION) {
		mx = event.motion.x;
		my = event.motion.y;
		// Moving with no button down leaves the last selection in place.
		held = event.motion.state != 0;
		if (!held) {
			return false;
		}
	} else {
		return false;
	}
	if (!inside(mx, my)) {
		return false;
	}
	const point p = image_pixel(mx, my);
	const frame_rows rows =
	    held ? grid_in_area(rect::from_coordinates(p.x, p.y, anchor_.x, anchor_.y)) : frame_rows();
	// Motion that covers the same boxes does not call back. selection_ is set first, so a callback
	// that calls set_selection has the last word.
	if (rows != selection_) {
		selection_ = rows;
		if (rects_callback_) {
			rects_callback_(frame_rows(rows));
		}
	}
	return false;
}
