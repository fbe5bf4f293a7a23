// Solidity masks: named one-bit-per-pixel shapes with their edge point lists, and the sets of them objects
// carry.
#pragma once

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "zml/zml_fwd.hpp"

namespace graphics
{
class texture;
}

// Which side list a level test walks; MOVE_NONE walks every solid pixel.
enum MOVE_DIRECTION { MOVE_LEFT = 0, MOVE_RIGHT = 1, MOVE_UP = 2, MOVE_DOWN = 3, MOVE_NONE = 4 };

class solid_map;
typedef boost::shared_ptr<solid_map> solid_map_ptr;
typedef boost::shared_ptr<const solid_map> const_solid_map_ptr;

class solid_info;
typedef boost::shared_ptr<const solid_info> const_solid_info_ptr;

// One mask, in object pixels of a right-facing object at the frame's drawn size.
class solid_map
{
  public:
	// Whether the pixel at (x, y) of an image is fully transparent; used to
	// build masks from any picture, not only from a loaded texture.
	typedef boost::function<bool(int x, int y)> transparency_test;

	// Appends the masks a node's solidity keys describe: its "solid" image
	// children in document order, then the body and legs shaped from
	// "solid_area". An image child whose area leaves its image is reported
	// with the node's "id" and raises frame::error.
	static void create_object_solid_maps(zml::const_node_ptr node, std::vector<const_solid_map_ptr>& v);
	// An image mask from a "solid" element's "image", "area" and "id". An
	// area outside the image is reported and raises frame::error.
	static solid_map_ptr create_object_solid_map_from_image(zml::const_node_ptr node);
	// The opaque pixels of part r (image pixels) of the texture, doubled; an
	// empty texture (an image that did not load) gives an empty mask.
	static solid_map_ptr create_from_texture(const graphics::texture& t, const rect& r);
	// The same for an image of the given size whose transparency is asked of
	// the test; pixels outside the image count as transparent.
	static solid_map_ptr create_from_image(int image_width, int image_height,
	                                       const transparency_test& is_alpha, const rect& r);
	// A one-pixel-high mask "platform" along the top of r (image pixels, doubled).
	static void create_object_platform(const rect& r, std::vector<const_solid_map_ptr>& v);

	const std::string& id() const { return id_; }
	const rect& area() const { return area_; }

	// Local pixel (x, y); false outside the mask.
	bool solid_at(int x, int y) const
	{
		if (x < 0 || y < 0 || x >= area_.w() || y >= area_.h()) {
			return false;
		}
		return solid_[x + y * area_.w()];
	}

	// The edge points of one side, in object pixels, row-major. Any other
	// value than the five directions is a fatal assertion.
	const std::vector<point>& dimension_points(MOVE_DIRECTION d) const;

  private:
	solid_map() {}
	solid_map(const std::string& id, const rect& area, bool value);

	void set_solid(int x, int y, bool value = true);
	void calculate_side(int dx, int dy, std::vector<point>& points) const;
	void calculate_all_sides();

	std::string id_;
	rect area_;
	std::vector<bool> solid_;
	std::vector<point> left_, right_, top_, bottom_, all_;
	// A platform's row: its edges below and of all are those above, kept once.
	bool one_row_ = false;
};

// All masks of one frame, object type or platform, with the rect covering them.
// Never empty: the factories give a null pointer instead.
class solid_info
{
  public:
	// The widest feet, and the farthest a platform area lies from its picture's corner, in pixels.
	static constexpr int max_feet_width = 1 << 16;
	static const_solid_info_ptr create(zml::const_node_ptr node);
	// From the node's "platform_area"; null when absent or empty.
	static const_solid_info_ptr create_platform(zml::const_node_ptr node);
	// From a rect of picture pixels, each corner held to max_feet_width.
	static const_solid_info_ptr create_platform(const rect& r);
	static const_solid_info_ptr create_from_texture(const graphics::texture& t, const rect& r);
	static const_solid_info_ptr create_from_solid_maps(const std::vector<const_solid_map_ptr>& solid);

	// Object pixel (x, y) in any mask; the first mask solid there is stored
	// through map_found when given.
	bool solid_at(int x, int y, const solid_map** map_found = nullptr) const;

	const rect& area() const { return area_; }
	const std::vector<const_solid_map_ptr>& solid() const { return solid_; }

  private:
	solid_info() {}

	std::vector<const_solid_map_ptr> solid_;
	rect area_;
};
