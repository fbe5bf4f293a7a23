// The nine-piece frame registry and its drawing.
#include "gui/framed_gui_element.hpp"

#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_value.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Keeps the frames read from the GUI document in one map by id and draws them stretched to any
// size. The constructor cuts the image area into four corners, four edges and an interior; layout
// pairs each piece with its target rectangle, and blit draws the pairs in that order. init must
// have run before get, which aborts on an id it cannot find. The map is a function static, created
// on first use.
std::map<std::string, const_framed_gui_element_ptr>& frame_map()
{
	static std::map<std::string, const_framed_gui_element_ptr> frames;
	return frames;
}

} // namespace

void framed_gui_element::init(const zml::const_node_ptr& doc)
{
	const auto range = doc->child_equal_range("framed_gui_element");
	for (auto it = range.first; it != range.second; ++it) {
		// A repeated id replaces the earlier entry, so the last one visited wins.
		frame_map()[it->second->attr("id").str()] = const_framed_gui_element_ptr(new framed_gui_element(it->second));
	}
}

const_framed_gui_element_ptr framed_gui_element::get(const std::string& id)
{
	// find is used because operator[] would insert an empty entry, and has() would then report the
	// id as present.
	const auto found = frame_map().find(id);
	if (found == frame_map().end()) {
		// Every id the program draws must be in the GUI document.
		std::fprintf(stderr, "%s:%d: ASSERTION FAILED: false (no %s with the id '%s')\n", __FILE__, __LINE__, "framed GUI element",
		             id.c_str());
		std::abort();
	}
	return found->second;
}

bool framed_gui_element::has(const std::string& id) { return frame_map().count(id) != 0; }

framed_gui_element::framed_gui_element(const zml::const_node_ptr& node)
    : area_(gui_section::held_numbers(node->attr("rect"), "rect")), corner_height_(0),
      texture_(graphics::texture::get(node->attr("image").str()))
{
	// Corners that meet in the middle at most: larger ones would give the edges and the interior a
	// negative size.
	const zml::value& corner = node->attr("corner_height");
	// With no corner height the corners and edges have no area, and the interior alone is the
	// whole frame.
	if (!corner.str().empty()) {
		// An area of 15 by 20 allows at most 15 / 2 = 7, which leaves an interior 1 wide.
		corner_height_ =
		    zml::read_int_within(corner, "a framed GUI element", "corner_height", 0,
		                         std::min(area_.w(), area_.h()) / 2, "half the frame's narrower side");
	}
	// An area at (10, 20) of 30 by 20 with corners of 5 gives an interior at (15, 25) of 20 by 10.
	const int ax = area_.x(), ay = area_.y(), aw = area_.w(), ah = area_.h();
	const int ax2 = area_.x2(), ay2 = area_.y2(), c = corner_height_;
	top_left_corner_ = rect(ax, ay, c, c);
	top_right_corner_ = rect(ax2 - c, ay, c, c);
	bottom_left_corner_ = rect(ax, ay2 - c, c, c);
	bottom_right_corner_ = rect(ax2 - c, ay2 - c, c, c);
	top_border_ = rect(ax + c, ay, aw - 2 * c, c);
	bottom_border_ = rect(ax + c, ay2 - c, aw - 2 * c, c);
	left_border_ = rect(ax, ay + c, c, ah - 2 * c);
	right_border_ = rect(ax2 - c, ay + c, c, ah - 2 * c);
	interior_ = rect(ax + c, ay + c, aw - 2 * c, ah - 2 * c);
}

std::vector<framed_gui_element::piece_blit> framed_gui_element::layout(int x, int y, int w, int h,
                                                                       bool upscaled) const
{
	// Doubling applies only to the thickness of edges and the size of corners; the outer size
	// stays w by h. A right edge 5 wide in a frame 100 wide starts at x + 90 and is 10 wide.
	const int e = upscaled ? 2 : 1;
	// Edges run the full length of their side; the corners go over them.
	const piece_blit blits[] = {
	    {interior_, rect(x, y, w, h)},
	    {top_border_, rect(x, y, w, e * top_border_.h())},
	    {bottom_border_, rect(x, y + h - e * bottom_border_.h(), w, e * bottom_border_.h())},
	    {left_border_, rect(x, y, e * left_border_.w(), h)},
	    {right_border_, rect(x + w - e * right_border_.w(), y, e * right_border_.w(), h)},
	    {top_left_corner_, rect(x, y, e * top_left_corner_.w(), e * top_left_corner_.h())},
	    {top_right_corner_,
	     rect(x + w - e * top_right_corner_.w(), y, e * top_right_corner_.w(), e * top_right_corner_.h())},
	    {bottom_left_corner_,
	     rect(x, y + h - e * bottom_left_corner_.h(), e * bottom_left_corner_.w(), e * bottom_left_corner_.h())},
	    {bottom_right_corner_, rect(x + w - e * bottom_right_corner_.w(), y + h - e * bottom_right_corner_.h(),
	                                e * bottom_right_corner_.w(), e * bottom_right_corner_.h())},
	};
	return std::vector<piece_blit>(std::begin(blits), std::end(blits));
}

void framed_gui_element::blit(int x, int y, int w, int h, bool upscaled) const
{
	// The order matters: the interior fills the whole target, so drawn later it would cover the
	// edges and corners.
	for (const piece_blit& b : layout(x, y, w, h, upscaled)) {
		blit_subsection(b.piece, b.target.x(), b.target.y(), b.target.w(), b.target.h());
	}
}

void framed_gui_element::blit_subsection(const rect& piece, int x, int y, int w, int h) const
{
	// A texture without an image has no size to take coordinates from.
	if (texture_.width() <= 0 || texture_.height() <= 0) {
		return;
	}
	// Floating-point sizes keep the divisions below from rounding to whole numbers: in an image
	// 100 wide, a piece from 15 to 35 spans 0.15 to 0.35.
	const GLfloat tw = static_cast<GLfloat>(texture_.width());
	const GLfloat th = static_cast<GLfloat>(texture_.height());
	graphics::blit_texture(texture_, x, y, w, h, 0.0f, piece.x() / tw, piece.y() / th, piece.x2() / tw,
	                       piece.y2() / th);
}
