// Building solidity masks from markup rectangles, images and platforms, and querying them.
#include "objects/solid_map.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <iostream>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "graphics/texture.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"

namespace
{

// An image mask must lie inside its image; anything else is a data error of
// the animation (or object type) that names it.
void check_inside_image(const graphics::texture& t, const rect& r, const std::string& image,
                        const std::string& owner)
{
	if (t.valid() && intersection_rect(r, rect(0, 0, t.width(), t.height())) != r) {
		const std::string line = "ERROR IN ANIMATION '" + message_quote(owner) + "': SOLID AREA " +
		                         r.to_string() + " LIES OUTSIDE IMAGE '" + file_name_quote(image) + "' (" +
		                         std::to_string(t.width()) + "x" + std::to_string(t.height()) + ")";
		std::cerr << line << "\n";
		throw frame::error{line};
	}
}

// The largest shaped mask side, in image pixels (doubled in the mask): more
// would be a typing error in the data that asks for gigabytes of mask.
const int max_shape_side = 8192;

// Far enough outside any mask that every solid pixel counts as an edge.
const int all_pixels_offset = -100000;

bool is_yes(const std::string& s)
{
	return s == "yes" || s == "true";
}

rect doubled(const rect& r)
{
	return rect(r.x() * 2, r.y() * 2, r.w() * 2, r.h() * 2);
}

} // namespace

solid_map::solid_map(const std::string& id, const rect& area, bool value)
    : id_(id), area_(area), solid_(static_cast<std::size_t>(area.w()) * area.h(), value)
{
}

void solid_map::set_solid(int x, int y, bool value)
{
	ASSERT_EQ(solid_.size(), static_cast<std::size_t>(area_.w() * area_.h()));
	if (x < 0 || y < 0 || x >= area_.w() || y >= area_.h()) {
		return;
	}
	solid_[x + y * area_.w()] = value;
}

void solid_map::calculate_side(int dx, int dy, std::vector<point>& points) const
{
	for (int y = 0; y < area_.h(); ++y) {
		for (int x = 0; x < area_.w(); ++x) {
			if (solid_at(x, y) && !solid_at(x + dx, y + dy)) {
				points.push_back(point(x + area_.x(), y + area_.y()));
			}
		}
	}
}

void solid_map::calculate_all_sides()
{
	calculate_side(0, -1, top_);
	calculate_side(0, 1, bottom_);
	calculate_side(-1, 0, left_);
	calculate_side(1, 0, right_);
	calculate_side(all_pixels_offset, 0, all_);
}

const std::vector<point>& solid_map::dimension_points(MOVE_DIRECTION d) const
{
	switch (d) {
	case MOVE_LEFT:
		return left_;
	case MOVE_RIGHT:
		return right_;
	case MOVE_UP:
		return top_;
	case MOVE_DOWN:
		return one_row_ ? top_ : bottom_;
	case MOVE_NONE:
		return one_row_ ? top_ : all_;
	}
	ASSERT_LOG(false, "false");
	return all_;
}

void solid_map::create_object_solid_maps(zml::const_node_ptr node, std::vector<const_solid_map_ptr>& v)
{
	ASSERT_LOG(node, "a solidity node is required");
	for (auto i = node->child_equal_range("solid"); i.first != i.second; ++i.first) {
		const zml::const_node_ptr child = i.first->second;
		const std::string& image = child->attr("image").str();
		const graphics::texture t = graphics::texture::get(image);
		const rect area(child->attr("area").str());
		check_inside_image(t, area, image, node->attr("id").str());
		solid_map_ptr m = create_from_texture(t, area);
		m->id_ = child->attr("id").str();
		v.push_back(m);
	}

	if (!node->has_attr("solid_area") || node->attr("solid_area").str() == "none") {
		return;
	}

	const rect solid_area(node->attr("solid_area").str());
	if (solid_area.w() > max_shape_side || solid_area.h() > max_shape_side ||
	    std::llabs(solid_area.x()) > INT_MAX / 4 || std::llabs(solid_area.y()) > INT_MAX / 4) {
		const std::string line = "ERROR IN ANIMATION '" + message_quote(node->attr("id").str()) +
		                         "': SOLID AREA " + solid_area.to_string() + " IS TOO LARGE";
		std::cerr << line << "\n";
		throw frame::error{line};
	}
	rect area = doubled(solid_area);
	const int width = area.w();
	int height = area.h();

	const int feet_width =
	    node->has_attr("feet_width")
	        ? std::clamp(std::atoi(node->attr("feet_width").str().c_str()), 0, solid_info::max_feet_width)
	        : 0;
	int legs_height = width / 2 + 1 - feet_width;

	const std::string& shape = node->attr("solid_shape").str();
	if ((node->has_attr("has_feet") && !is_yes(node->attr("has_feet").str())) || shape == "rect" ||
	    legs_height < 0) {
		legs_height = 0;
	}

	if (shape == "flat") {
		area = rect(area.x(), area.y() + height - 1, width, 1);
		height = 1;
		legs_height = 0;
	}

	if (legs_height < height) {
		solid_map_ptr body(
		    new solid_map("body", rect(area.x(), area.y(), width, height - legs_height), true));
		body->calculate_side(0, -1, body->top_);
		body->calculate_side(-1, 0, body->left_);
		body->calculate_side(1, 0, body->right_);
		body->calculate_side(all_pixels_offset, 0, body->all_);
		if (legs_height == 0) {
			body->calculate_side(0, 1, body->bottom_);
		}
		v.push_back(body);
	} else {
		legs_height = height;
	}

	if (legs_height > 0) {
		solid_map_ptr legs(
		    new solid_map("legs", rect(area.x(), area.y2() - legs_height, width, legs_height), false));
		// A wedge narrowing downwards; its last row stays empty, so the legs
		// come to a point two pixels wide.
		for (int row = 0; row < legs_height - 1; ++row) {
			for (int x = row; x < width - row; ++x) {
				legs->set_solid(x, row);
			}
		}
		legs->calculate_side(0, 1, legs->bottom_);
		legs->calculate_side(-1, 0, legs->left_);
		legs->calculate_side(1, 0, legs->right_);
		legs->calculate_side(all_pixels_offset, 0, legs->all_);
		v.push_back(legs);
	}
}

solid_map_ptr solid_map::create_object_solid_map_from_image(zml::const_node_ptr node)
{
	ASSERT_LOG(node, "a solid element is required");
	const std::string& image = node->attr("image").str();
	const graphics::texture t = graphics::texture::get(image);
	const rect area(node->attr("area").str());
	check_inside_image(t, area, image, node->attr("id").str());
	solid_map_ptr res = create_from_texture(t, area);
	res->id_ = node->attr("id").str();
	return res;
}

solid_map_ptr solid_map::create_from_texture(const graphics::texture& t, const rect& r)
{
	if (!t.valid() || t.width() <= 0 || t.height() <= 0) {
		// An image that did not load has no alpha map to read: no solidity.
		return solid_map_ptr(new solid_map("", rect(), false));
	}
	return create_from_image(
	    t.width(), t.height(), [&t](int x, int y) { return t.is_alpha(x, y); }, r);
}

solid_map_ptr solid_map::create_from_image(int image_width, int image_height,
                                           const transparency_test& is_alpha, const rect& area)
{
	const auto transparent = [&](int x, int y) {
		return x < 0 || y < 0 || x >= image_width || y >= image_height || is_alpha(x, y);
	};
	const auto row_transparent = [&](int x, int y, int w) {
		for (int i = 0; i < w; ++i) {
			if (!transparent(x + i, y)) {
				return false;
			}
		}
		return true;
	};
	const auto column_transparent = [&](int x, int y, int h) {
		for (int i = 0; i < h; ++i) {
			if (!transparent(x, y + i)) {
				return false;
			}
		}
		return true;
	};

	int x = area.x(), y = area.y(), w = area.w(), h = area.h();
	while (h >= 1 && row_transparent(x, y + h - 1, w)) {
		--h;
	}
	while (h >= 1 && row_transparent(x, y, w)) {
		++y;
		--h;
	}
	while (w >= 1 && column_transparent(x, y, h)) {
		++x;
		--w;
	}
	while (w >= 1 && column_transparent(x + w - 1, y, h)) {
		--w;
	}

	solid_map_ptr res(new solid_map("", rect(x * 2, y * 2, w * 2, h * 2), false));
	const int mask_w = res->area_.w();
	const int mask_h = res->area_.h();
	for (int m = 0; m < mask_h; ++m) {
		for (int n = 0; n < mask_w; ++n) {
			const int sx = x + n / 2;
			const int sy = y + m / 2;
			bool solid = !transparent(sx, sy);
			// The lower quarter of a transparent pixel in the inner corner of
			// an opaque staircase is filled, so diagonal edges become slopes
			// with half-pixel steps.
			if (!solid && m % 2 == 1 && m < mask_h - 1 && !transparent(sx, sy + 1)) {
				if (n % 2 == 1) {
					solid = n < mask_w - 1 && !transparent(sx + 1, sy);
				} else {
					solid = n > 0 && !transparent(sx - 1, sy);
				}
			}
			if (solid) {
				res->set_solid(n, m);
			}
		}
	}
	return res;
}

void solid_map::create_object_platform(const rect& r, std::vector<const_solid_map_ptr>& v)
{
	const rect area(r.x() * 2, r.y() * 2, r.w() * 2, 1);
	ASSERT_EQ(area.h(), 1);
	solid_map_ptr res(new solid_map("platform", area, true));
	// A row solid throughout: every pixel is an edge above, below and of all, one list for the three;
	// the ends are the edges left and right.
	res->one_row_ = true;
	res->top_.reserve(std::size_t(area.w()));
	for (int x = area.x(); x < area.x2(); ++x) {
		res->top_.push_back(point(x, area.y()));
	}
	if (area.w() > 0) {
		res->left_.push_back(point(area.x(), area.y()));
		res->right_.push_back(point(area.x2() - 1, area.y()));
	}
	v.push_back(res);
}

const_solid_info_ptr solid_info::create(zml::const_node_ptr node)
{
	std::vector<const_solid_map_ptr> maps;
	solid_map::create_object_solid_maps(node, maps);
	return create_from_solid_maps(maps);
}

const_solid_info_ptr solid_info::create_platform(zml::const_node_ptr node)
{
	ASSERT_LOG(node, "a platform node is required");
	if (!node->has_attr("platform_area")) {
		return const_solid_info_ptr();
	}
	return create_platform(rect(node->attr("platform_area").str()));
}

const_solid_info_ptr solid_info::create_platform(const rect& r)
{
	// Held to the pixels a picture may have, an object's own platform as its type's: doubled, as the
	// maps are, it stays inside int, and its mask (a point an edge pixel) is at most a few megabytes.
	const auto held = [](int v) { return std::clamp(v, -max_feet_width, max_feet_width); };
	const int x = held(r.x()), y = held(r.y());
	std::vector<const_solid_map_ptr> maps;
	solid_map::create_object_platform(rect(x, y, held(r.x2()) - x, held(r.y2()) - y), maps);
	return create_from_solid_maps(maps);
}

const_solid_info_ptr solid_info::create_from_texture(const graphics::texture& t, const rect& r)
{
	std::vector<const_solid_map_ptr> maps(1, solid_map::create_from_texture(t, r));
	return create_from_solid_maps(maps);
}

const_solid_info_ptr solid_info::create_from_solid_maps(const std::vector<const_solid_map_ptr>& solid)
{
	if (solid.empty()) {
		return const_solid_info_ptr();
	}
	boost::shared_ptr<solid_info> res(new solid_info);
	res->solid_ = solid;
	int x1 = solid.front()->area().x(), y1 = solid.front()->area().y();
	int x2 = solid.front()->area().x2(), y2 = solid.front()->area().y2();
	for (const const_solid_map_ptr& m : solid) {
		x1 = std::min(x1, m->area().x());
		y1 = std::min(y1, m->area().y());
		x2 = std::max(x2, m->area().x2());
		y2 = std::max(y2, m->area().y2());
	}
	res->area_ = rect(x1, y1, x2 - x1, y2 - y1);
	return res;
}

bool solid_info::solid_at(int x, int y, const solid_map** map_found) const
{
	for (const const_solid_map_ptr& m : solid_) {
		if (m->solid_at(x - m->area().x(), y - m->area().y())) {
			if (map_found) {
				*map_found = m.get();
			}
			return true;
		}
	}
	return false;
}
