// Resizable nine-piece frames cut from GUI textures, registered by id from the GUI document.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

class framed_gui_element;
typedef boost::shared_ptr<const framed_gui_element> const_framed_gui_element_ptr;

class framed_gui_element
{
public:
	// Registers every "framed_gui_element" child of the document's root by its
	// "id"; a later entry with an id already used replaces the earlier one.
	static void init(const zml::const_node_ptr& doc);
	// An id that is not registered aborts the program.
	static const_framed_gui_element_ptr get(const std::string& id);
	// Whether the id is registered.
	static bool has(const std::string& id);

	explicit framed_gui_element(const zml::const_node_ptr& node);

	// Draws the frame over (x, y, w, h); corners and edges at twice their size
	// when upscaled.
	void blit(int x, int y, int w, int h, bool upscaled = false) const;

	// One piece of the texture and the screen rectangle it is stretched over.
	struct piece_blit {
		rect piece;
		rect target;
	};
	// The nine blits of a frame, in drawing order.
	std::vector<piece_blit> layout(int x, int y, int w, int h, bool upscaled) const;

	const rect& area() const { return area_; }
	int corner_height() const { return corner_height_; }
	const graphics::texture& texture() const { return texture_; }

private:
	void blit_subsection(const rect& piece, int x, int y, int w, int h) const;

	rect area_;
	int corner_height_;
	graphics::texture texture_;
	rect top_right_corner_;
	rect top_left_corner_;
	rect bottom_right_corner_;
	rect bottom_left_corner_;
	rect top_border_;
	rect bottom_border_;
	rect left_border_;
	rect right_border_;
	rect interior_;
};
