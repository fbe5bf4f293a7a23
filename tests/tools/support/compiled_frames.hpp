// Whether a compiled animation's frames on its sheet are the source animation's frames, pixel for pixel.
#pragma once

#include <SDL_image.h>

#include <cstdio>
#include <map>
#include <string>

#include "graphics/pixel_layout.hpp"
#include "graphics/surface.hpp"
#include "graphics/texture.hpp"
#include "objects/frame.hpp"
#include "tools/utility_object_compiler.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace compiled_frames
{

// Pictures below "images/" as every texture sees them: engine layout, key colours transparent.
class image_cache
{
  public:
	const surface& get(const std::string& path)
	{
		surface& s = images_[path];
		if (!s) {
			s = graphics::convert_to_engine_format(surface(IMG_Load(("images/" + path).c_str())));
			graphics::apply_transparent_key_colors(s);
		}
		return s;
	}

  private:
	std::map<std::string, surface> images_;
};

inline std::uint32_t pixel(const surface& s, int x, int y)
{
	return graphics::read_rgba(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
}

inline std::string hex(std::uint32_t v)
{
	char buf[16];
	std::snprintf(buf, sizeof(buf), "%08X", v);
	return buf;
}

// The first difference between the source element's frames and the compiled element's frames on
// their sheet, or an empty text; the number of frames compared is added to frames.
inline std::string first_difference(const zml::const_node_ptr& source, const zml::const_node_ptr& compiled,
                                    image_cache& images, int& frames)
{
	// GUI sections and framed elements are compiled whole, animations trimmed.
	zml::node_ptr whole = zml::deep_copy(source);
	if (source->name() != "animation") {
		whole->set_attr("no_remove_alpha_borders", zml::value("yes"));
	}
	const frame src(whole);
	const frame out(compiled);
	if (out.image().compare(0, 9, "compiled-") != 0) {
		return "draws from " + out.image();
	}
	if (src.frames().size() != out.frames().size()) {
		return "another number of frames";
	}
	if (out.area().w() != src.area().w() || out.area().h() != src.area().h()) {
		return "another cell size";
	}
	const surface& from = images.get(src.image());
	const surface& sheet = images.get(out.image());
	if (!from || !sheet) {
		return "a picture that does not load";
	}
	const int per = object_compiler::frames_per_row(src);
	for (std::size_t n = 0; n < src.frames().size(); ++n) {
		const frame::frame_info& a = src.frames()[n];
		const frame::frame_info& b = out.frames()[n];
		const std::string which = "frame " + std::to_string(n);
		if (a.area.w() != b.area.w() || a.area.h() != b.area.h() || a.x_adjust != b.x_adjust ||
		    a.y_adjust != b.y_adjust || a.x2_adjust != b.x2_adjust || a.y2_adjust != b.y2_adjust) {
			return which + " is trimmed otherwise";
		}
		const int cx = src.area().x() + (src.area().w() + src.pad()) * (int(n) % per) + a.x_adjust;
		const int cy = src.area().y() + (src.area().h() + src.pad()) * (int(n) / per) + a.y_adjust;
		for (int y = 0; y < a.area.h(); ++y) {
			for (int x = 0; x < a.area.w(); ++x) {
				const std::uint32_t got = pixel(sheet, b.area.x() + x, b.area.y() + y);
				const std::uint32_t want = pixel(from, cx + x, cy + y);
				if (got != want) {
					return which + " differs at " + std::to_string(x) + "," + std::to_string(y) + ": " +
					       hex(got) + " on the sheet, " + hex(want) + " in " + src.image();
				}
			}
		}
		++frames;
	}
	return std::string();
}

} // namespace compiled_frames
