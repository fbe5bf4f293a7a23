// Bitmap fonts: glyph cells of one texture, registered by id from the font document.
#pragma once

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"

#include <boost/shared_ptr.hpp>
#include <boost/unordered_map.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class graphical_font;
typedef boost::shared_ptr<const graphical_font> const_graphical_font_ptr;

class graphical_font
{
public:
	// Registers every "font" child of the document's root by its "id"; a later
	// font with an id already used replaces the earlier one.
	static void init(const zml::const_node_ptr& doc);
	// Empty when there is no such font.
	static const_graphical_font_ptr get(const std::string& id);

	explicit graphical_font(const zml::const_node_ptr& node);

	const std::string& id() const { return id_; }
	// Draws the text at (x, y), each glyph pixel size by size screen pixels, in
	// the current colour; returns the rectangle covered.
	rect draw(int x, int y, const std::string& text, int size = 2) const;
	// The rectangle draw would cover at (0, 0); no graphics call.
	rect dimensions(const std::string& text, int size = 2) const;
	// The same, laid out only as far as a screen of that size shows: a line
	// past max_width is not read on, nor any line below max_height, so that a
	// rectangle wider or higher than those says only that the text is.
	rect dimensions(const std::string& text, int size, int max_width, int max_height) const;
	// The floats the arrays drawing lays glyphs out in can hold, for every
	// font: what drawing has needed at most.
	static std::size_t glyph_arrays_capacity();

	// The glyph cell of a code point, or null when the font lacks it.
	const rect* glyph(std::uint32_t code_point) const;
	int kerning() const { return kerning_; }

	// Decodes one character at pos, moving pos past it. Returns false when the
	// text ends there (end, code point 0, a stray continuation byte, an
	// invalid lead byte or a cut-off sequence); a broken sequence gives U+FFFD.
	static bool next_code_point(const std::string& text, size_t& pos, std::uint32_t& code_point);

private:
	// limit: where a text that is measured is read no further (right, bottom), or null.
	rect do_draw(int x, int y, const std::string& text, bool draw, int size,
	             const point* limit = nullptr) const;

	std::string id_;
	graphics::texture texture_;
	boost::unordered_map<std::uint32_t, rect> char_rect_map_;
	int kerning_;
};
