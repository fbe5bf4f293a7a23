// The bitmap font registry: glyph layout from markup, UTF-8 decoding, measuring and drawing.
#include "gui/graphical_font.hpp"

#include "game/preferences.hpp"
#include "gui/gui_section.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_value.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

namespace {

std::map<std::string, const_graphical_font_ptr>& font_map()
{
	static std::map<std::string, const_graphical_font_ptr> fonts;
	return fonts;
}

// Shared by every draw: emptied, filled and handed to OpenGL within one draw.
std::vector<GLfloat>& font_vertex_array()
{
	static std::vector<GLfloat> v;
	return v;
}

std::vector<GLfloat>& font_texcoord_array()
{
	static std::vector<GLfloat> v;
	return v;
}

// A number of a font's layout: an attribute, or the default when it is absent
// or empty. It is held to the pixels of an image, as the GUI art's are (said
// once with its place), so that the cells laid out and the pen's advance over
// them stay inside int.
int int_attr(const zml::const_node_ptr& node, const char* key, int default_value)
{
	const zml::value& v = node->attr(key);
	if (v.str().empty()) {
		return default_value;
	}
	return zml::read_int_within(v, "a font", key, -gui_section::max_image_pixels,
	                            gui_section::max_image_pixels, "the pixels of an image");
}

const std::uint32_t replacement_character = 0xFFFD;

} // namespace

bool graphical_font::next_code_point(const std::string& text, size_t& pos, std::uint32_t& code_point)
{
	if (pos >= text.size()) {
		return false;
	}
	const unsigned char lead = static_cast<unsigned char>(text[pos]);
	int continuation = 0;
	std::uint32_t value = 0;
	if (lead < 0x80) {
		value = lead;
	} else if (lead >= 0xC0 && lead <= 0xDF) {
		continuation = 1;
		value = lead & 0x1F;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		continuation = 2;
		value = lead & 0x0F;
	} else if (lead >= 0xF0 && lead <= 0xF7) {
		continuation = 3;
		value = lead & 0x07;
	} else {
		// A stray continuation byte or 0xF8 to 0xFF ends the text.
		return false;
	}
	++pos;
	for (int n = 0; n != continuation; ++n) {
		if (pos >= text.size()) {
			return false;
		}
		const unsigned char byte = static_cast<unsigned char>(text[pos++]);
		if ((byte & 0xC0) != 0x80) {
			code_point = replacement_character;
			return true;
		}
		value = (value << 6) | (byte & 0x3F);
	}
	if (value == 0) {
		return false;
	}
	code_point = value;
	return true;
}

void graphical_font::init(const zml::const_node_ptr& doc)
{
	const auto range = doc->child_equal_range("font");
	for (auto it = range.first; it != range.second; ++it) {
		const const_graphical_font_ptr font(new graphical_font(it->second));
		font_map()[font->id()] = font;
	}
}

const_graphical_font_ptr graphical_font::get(const std::string& id)
{
	const auto found = font_map().find(id);
	return found == font_map().end() ? const_graphical_font_ptr() : found->second;
}

graphical_font::graphical_font(const zml::const_node_ptr& node)
    : id_(node->attr("id").str()), texture_(graphics::texture::get(node->attr("texture").str())),
      kerning_(int_attr(node, "kerning", 2))
{
	int pad = int_attr(node, "pad", 2);
	rect current;
	const auto range = node->child_equal_range("chars");
	for (auto it = range.first; it != range.second; ++it) {
		const zml::const_node_ptr& run = it->second;
		pad = int_attr(run, "pad", pad);
		if (!run->attr("width").str().empty()) {
			current = rect(current.x(), current.y(), int_attr(run, "width", 0), current.h());
		} else {
			current = rect(gui_section::held_numbers(run->attr("rect"), "rect", "a font"));
		}
		const std::string& chars = run->attr("chars").str();
		size_t pos = 0;
		std::uint32_t code_point = 0;
		while (next_code_point(chars, pos, code_point)) {
			char_rect_map_[code_point] = current;
			// A long run goes no farther than an image reaches: its cells past that
			// lie on no texture, and their sum stays inside int.
			const long long next = static_cast<long long>(current.x()) + current.w() + pad;
			const int x = static_cast<int>(std::max<long long>(
			    -gui_section::max_image_pixels, std::min<long long>(next, gui_section::max_image_pixels)));
			current = rect(x, current.y(), current.w(), current.h());
		}
	}
}

const rect* graphical_font::glyph(std::uint32_t code_point) const
{
	const auto found = char_rect_map_.find(code_point);
	return found == char_rect_map_.end() ? nullptr : &found->second;
}

rect graphical_font::draw(int x, int y, const std::string& text, int size) const
{
	return do_draw(x, y, text, true, size);
}

rect graphical_font::dimensions(const std::string& text, int size) const
{
	return do_draw(0, 0, text, false, size);
}

rect graphical_font::dimensions(const std::string& text, int size, int max_width, int max_height) const
{
	const point limit(max_width, max_height);
	return do_draw(0, 0, text, false, size, &limit);
}

namespace
{

// The glyphs laid out at most before they are handed to OpenGL: a long text
// is drawn in runs, so that the arrays stay small whatever its length.
const std::size_t glyphs_per_run = 1024;

void draw_run(std::vector<GLfloat>& vertices, std::vector<GLfloat>& texcoords)
{
	if (!vertices.empty()) {
		glVertexPointer(2, GL_FLOAT, 0, &vertices.front());
		glTexCoordPointer(2, GL_FLOAT, 0, &texcoords.front());
		glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size() / 2));
		vertices.clear();
		texcoords.clear();
	}
}

// The part of the plane the current transformation shows, in the coordinates
// glyphs are placed in; false when the view is not a plain scaling and shift
// (a rotated one), where every glyph is drawn.
bool visible_area(GLfloat* x1, GLfloat* y1, GLfloat* x2, GLfloat* y2)
{
	GLfloat mv[16], pr[16];
	glGetFloatv(GL_MODELVIEW_MATRIX, mv);
	glGetFloatv(GL_PROJECTION_MATRIX, pr);
	for (const GLfloat* m : {mv, pr}) {
		if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[15] != 1) {
			return false;
		}
	}
	const GLfloat sx = pr[0] * mv[0], sy = pr[5] * mv[5];
	if (sx == 0 || sy == 0) {
		return false;
	}
	const GLfloat tx = pr[0] * mv[12] + pr[12], ty = pr[5] * mv[13] + pr[13];
	*x1 = std::min((-1 - tx) / sx, (1 - tx) / sx);
	*x2 = std::max((-1 - tx) / sx, (1 - tx) / sx);
	*y1 = std::min((-1 - ty) / sy, (1 - ty) / sy);
	*y2 = std::max((-1 - ty) / sy, (1 - ty) / sy);
	return true;
}

} // namespace

std::size_t graphical_font::glyph_arrays_capacity()
{
	return font_vertex_array().capacity() + font_texcoord_array().capacity();
}

rect graphical_font::do_draw(int x, int y, const std::string& text, bool draw, int size,
                             const point* limit) const
{
	if (text.empty()) {
		return rect(x, y, 0, 0);
	}
	std::vector<GLfloat>& vertices = font_vertex_array();
	std::vector<GLfloat>& texcoords = font_texcoord_array();
	// Drawn, only what the screen shows is laid out: the rest of a line past
	// its right edge is skipped, and nothing below its bottom edge is read, so
	// that a long text costs what can be seen of it. The rectangle returned
	// then covers what was laid out.
	GLfloat view_x1 = 0, view_y1 = 0, view_x2 = 0, view_y2 = 0;
	bool culled = false;
	if (draw) {
		// Coordinate scaling follows the current texture, so make it current first.
		texture_.set_as_current_texture();
		vertices.clear();
		texcoords.clear();
		culled = visible_area(&view_x1, &view_y1, &view_x2, &view_y2);
	} else if (limit) {
		// Measured as a screen showing (0, 0) to the limit would draw it.
		culled = true;
		view_x1 = view_y1 = static_cast<GLfloat>(std::min({x, y, 0}));
		view_x2 = static_cast<GLfloat>(limit->x);
		view_y2 = static_cast<GLfloat>(limit->y);
	}
	const GLfloat tw = static_cast<GLfloat>(std::max(texture_.width(), 1));
	const GLfloat th = static_cast<GLfloat>(std::max(texture_.height(), 1));
	const int flag = preferences::double_scale_flag();

	// The pen in 64 bits: a long line at a large size runs past int.
	long long pen_x = x, pen_y = y, right = x, bottom = y;
	int line_height = 0;
	size_t pos = 0;
	while (pos < text.size()) {
		if (text[pos] == '\n') {
			pen_y += line_height + 10;
			pen_x = x;
			line_height = 0;
			++pos;
			if (culled && pen_y > view_y2) {
				break;
			}
			continue;
		}
		if (culled && pen_x > view_x2) {
			pos = text.find('\n', pos);
			if (pos == std::string::npos) {
				break;
			}
			continue;
		}
		std::uint32_t code_point = 0;
		if (!next_code_point(text, pos, code_point)) {
			break;
		}
		const rect* g = glyph(code_point);
		if (!g) {
			continue;
		}
		const long long glyph_w = static_cast<long long>(size) * g->w(),
		                glyph_h = static_cast<long long>(size) * g->h();
		const bool seen = !culled || (pen_x + glyph_w >= view_x1 && pen_y + glyph_h >= view_y1);
		if (draw && seen) {
			const GLfloat s1 = graphics::texture::get_coord_x((g->x() + 0.1f) / tw);
			const GLfloat t1 = graphics::texture::get_coord_y((g->y() + 0.1f) / th);
			const GLfloat s2 = graphics::texture::get_coord_x((g->x() + g->w() - 0.1f) / tw);
			const GLfloat t2 = graphics::texture::get_coord_y((g->y() + g->h() - 0.1f) / th);
			const GLfloat left = static_cast<GLfloat>(pen_x & flag);
			const GLfloat top = static_cast<GLfloat>(pen_y & flag);
			const GLfloat r = left + static_cast<GLfloat>(glyph_w);
			const GLfloat b = top + static_cast<GLfloat>(glyph_h);
			// Repeated first and last vertices join the glyphs into one strip.
			const GLfloat quad[] = {left, top, left, top, left, b, r, top, r, b, r, b};
			const GLfloat coords[] = {s1, t1, s1, t1, s1, t2, s2, t1, s2, t2, s2, t2};
			vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
			texcoords.insert(texcoords.end(), std::begin(coords), std::end(coords));
			if (vertices.size() >= glyphs_per_run * 12) {
				draw_run(vertices, texcoords);
			}
		}
		right = std::max(right, pen_x + glyph_w);
		bottom = std::max(bottom, pen_y + glyph_h);
		line_height = std::max(line_height, g->h());
		pen_x += static_cast<long long>(size) * (static_cast<long long>(g->w()) + kerning_);
	}
	if (draw && !vertices.empty()) {
		texture_.set_as_current_texture();
		draw_run(vertices, texcoords);
	}
	const auto held = [](long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX)); };
	return rect(x, y, held(right - x), held(bottom - y));
}
