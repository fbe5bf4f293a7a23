// The GUI section registry and its scaled drawing.
#include "gui/gui_section.hpp"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/string_utils.hpp"
#include "graphics/raster.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_value.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Built on the first call and kept until exit. The shared pointers let a caller go on using a
// section after its id has been replaced here.
std::map<std::string, const_gui_section_ptr>& section_map()
{
	static std::map<std::string, const_gui_section_ptr> sections;
	return sections;
}

} // namespace

// Adds to the registry without clearing it, so ids from an earlier call stay unless the new
// document repeats them. Must run before the first get(), which aborts on an unknown id; has() can
// test one first.
void gui_section::init(const zml::const_node_ptr& doc)
{
	const auto range = doc->child_equal_range("section");
	for (auto it = range.first; it != range.second; ++it) {
		section_map()[it->second->attr("id").str()] = const_gui_section_ptr(new gui_section(it->second));
	}
}

const_gui_section_ptr gui_section::get(const std::string& id)
{
	const auto found = section_map().find(id);
	if (found == section_map().end()) {
		// Every id the program draws must be in the GUI document.
		std::fprintf(stderr, "%s:%d: ASSERTION FAILED: false (no %s with the id '%s')\n", __FILE__, __LINE__, "section",
		             id.c_str());
		std::abort();
	}
	return found->second;
}

bool gui_section::has(const std::string& id) { return section_map().count(id) != 0; }

std::string gui_section::held_numbers(const zml::value& v, const std::string& key,
                                      const std::string& fallback_place)
{
	std::vector<std::string> pieces = split(v.str(), ',', 0);
	bool held = false;
	for (std::string& piece : pieces) {
		// strtoll saturates instead of wrapping, so even a number too long for 64 bits lands
		// outside the range and is caught. With one out of range, "20000,5,8,8" becomes
		// "16384,5,8,8"; with none, the original text is returned untouched.
		const long long n = std::strtoll(piece.c_str(), nullptr, 10);
		if (n < -max_image_pixels || n > max_image_pixels) {
			piece = std::to_string(n < 0 ? -max_image_pixels : max_image_pixels);
			held = true;
		}
	}
	if (!held) {
		return v.str();
	}
	const std::string text = join(pieces, ',');
	zml::report_value_held(v, fallback_place, key,
	                       std::to_string(-max_image_pixels) + " to " + std::to_string(max_image_pixels) +
	                           " each, the pixels of an image",
	                       text);
	return text;
}

gui_section::gui_section(const zml::const_node_ptr& node)
    : texture_(graphics::texture::get(node->attr("image").str())),
      area_(held_numbers(node->attr("rect"), "rect")), draw_area_(area_), x_adjust_(0), y_adjust_(0),
      x2_adjust_(0), y2_adjust_(0)
{
	const std::string frame_info = held_numbers(node->attr("frame_info"), "frame_info");
	if (frame_info.empty()) {
		return;
	}
	int values[8];
	int count = 8;
	split_into_ints(frame_info.c_str(), values, &count);
	// Anything but eight numbers leaves the defaults: no margins, and the whole of "rect" drawn.
	if (count != 8) {
		return;
	}
	// The first four numbers are the left, top, right and bottom margins, in pixels of the image;
	// the last four are the part of the image really drawn.
	x_adjust_ = values[0];
	y_adjust_ = values[1];
	x2_adjust_ = values[2];
	y2_adjust_ = values[3];
	draw_area_ = rect(values[4], values[5], values[6], values[7]);
}

// The scale is a whole number taken from the width alone and used for the vertical margins too.
// With an area 10 wide, margins 1 and 2 and w 20, the scale is 2: x moves by 2 and the width
// becomes 20 - 2 - 4 = 14. A w below 10 gives scale 0 and so no margins.
void gui_section::target(int x, int y, int w, int h, int* out) const
{
	// A section without width has no scale: it is drawn without margins
	// rather than dividing by zero.
	const long long scale = area_.w() != 0 ? w / area_.w() : 0;
	// In 64 bits, then held to int: a wide blit scales the margins past it.
	const auto held = [](long long v) {
		return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
	};
	out[0] = held(x + scale * x_adjust_);
	out[1] = held(y + scale * y_adjust_);
	out[2] = held(w - scale * x_adjust_ - scale * x2_adjust_);
	out[3] = held(h - scale * y_adjust_ - scale * y2_adjust_);
}

rect gui_section::target_rect(int x, int y, int w, int h) const
{
	int t[4];
	target(x, y, w, h, t);
	return rect(t[0], t[1], t[2], t[3]);
}

void gui_section::blit(int x, int y, int w, int h) const
{
	// Also guards the divisions by the texture size below.
	if (texture_.width() <= 0 || texture_.height() <= 0) {
		return;
	}
	// A negative width or height draws the section mirrored, ending at x or y
	// (the right-hand pieces of a frame are its left-hand ones mirrored).
	int t[4];
	target(x, y, w, h, t);
	const GLfloat tw = static_cast<GLfloat>(texture_.width());
	const GLfloat th = static_cast<GLfloat>(texture_.height());
	// The 0.1 pixel inset on each side keeps sampling off the neighbouring art in the same
	// texture.
	GLfloat s1 = (draw_area_.x() + 0.1f) / tw, t1 = (draw_area_.y() + 0.1f) / th;
	GLfloat s2 = (draw_area_.x2() - 0.1f) / tw, t2 = (draw_area_.y2() - 0.1f) / th;
	// For x 100 and w -20 in the same example, target() gives 98 and -14, which becomes 84 and 14.
	// Swapping the texture coordinates is what mirrors the picture.
	if (t[2] < 0) {
		t[0] += t[2];
		t[2] = -t[2];
		std::swap(s1, s2);
	}
	if (t[3] < 0) {
		t[1] += t[3];
		t[3] = -t[3];
		std::swap(t1, t2);
	}
	graphics::blit_texture(texture_, t[0], t[1], t[2], t[3], 0.0f, s1, t1, s2, t2);
}
