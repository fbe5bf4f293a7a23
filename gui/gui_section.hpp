// Named pieces of GUI art (a texture rectangle with optional margins), registered by id from the GUI document.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"
#include "zml/zml_value.hpp"

#include <boost/shared_ptr.hpp>

#include <string>

class gui_section;
typedef boost::shared_ptr<const gui_section> const_gui_section_ptr;

class gui_section
{
public:
	// Registers every "section" child of the document's root by its "id"; a
	// later entry with an id already used replaces the earlier one.
	static void init(const zml::const_node_ptr& doc);
	// An id that is not registered aborts the program.
	static const_gui_section_ptr get(const std::string& id);
	static bool has(const std::string& id);

	explicit gui_section(const zml::const_node_ptr& node);

	// The most pixels a GUI piece's numbers (a rectangle on its image, the margins of its frame) reach
	// from the image's corner: the largest image a texture holds.
	static constexpr int max_image_pixels = 16384;
	// The text of a GUI piece's list of numbers with each held to -max_image_pixels..max_image_pixels,
	// said once with its place where one is not, so that what is drawn from them stays inside int
	// (fallback_place names the piece of a document made in memory).
	static std::string held_numbers(const zml::value& v, const std::string& key,
	                                const std::string& fallback_place = "a GUI section");

	// Twice the nominal rectangle: GUI art is drawn at double size.
	int width() const { return area_.w() * 2; }
	int height() const { return area_.h() * 2; }

	// Draws the section scaled over (x, y, w, h); a negative width or height
	// draws it mirrored, extending leftwards or upwards from x or y.
	void blit(int x, int y, int w, int h) const;

	// Where a blit over (x, y, w, h) puts the drawn part of the texture.
	rect target_rect(int x, int y, int w, int h) const;

	const rect& area() const { return area_; }
	const rect& draw_area() const { return draw_area_; }
	const graphics::texture& texture() const { return texture_; }

private:
	// x, y, width and height of the screen rectangle, signs kept.
	void target(int x, int y, int w, int h, int* out) const;

	graphics::texture texture_;
	rect area_;
	rect draw_area_;
	int x_adjust_, y_adjust_, x2_adjust_, y2_adjust_;
};
