// Backgrounds: reading and writing the "background" node, the shared cache of background files, the id list.
#include "level/background.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/surface_palette.hpp"
#include "level/effects_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

using effects_internal::read_int;
using effects_internal::set;

namespace
{

// Turns "background" nodes into background objects and back, and shares one object for each pair
// of id and palette. On a cache miss, get parses the id's file and hands the tree to the
// constructor, which reads colours, sizes and layers; write builds a new node from those same
// members. The cache map is touched under its mutex, while the reading helpers keep no state.
// Textures are not loaded here: a layer carries its image name until drawing first needs the
// picture.
const char* const backgrounds_dir = "data/backgrounds/";

// Loader threads and the main thread both ask for backgrounds.
threading::mutex& cache_mutex()
{
	// Allocated and not freed, so the lock stays usable while other static objects are destroyed
	// at exit; the map below is held the same way.
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// The palette is part of the key because the constructor maps the colours for good: one id asked
// for with palettes -1 and 3 gives two separate objects.
typedef std::map<std::pair<std::string, int>, background_ptr> cache_map;
cache_map& background_cache()
{
	static cache_map* cache = new cache_map;
	return *cache;
}

// The whole text as one decimal integer; any other text gives the default.
int read_whole_int(const zml::node& n, const char* key, int def)
{
	const std::string& s = n.attr(key).str();
	// strtol skips leading blanks and turns an empty text into 0 with end at the terminator, so
	// both cases must be caught before the call.
	if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) {
		return def;
	}
	char* end = nullptr;
	// strtol sets errno on overflow but does not clear it on success, so an older error would
	// otherwise reject a good number.
	errno = 0;
	const long v = std::strtol(s.c_str(), &end, 10);
	// "12px" stops at the p and gives the default. 3000000000 is caught by the INT_MAX test where
	// long has 64 bits, and by errno where it has 32.
	if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) {
		return def;
	}
	return static_cast<int>(v);
}

// The whole text as one floating-point number; any other text gives the default.
float read_whole_float(const zml::node& n, const char* key, float def)
{
	const std::string& s = n.attr(key).str();
	if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) {
		return def;
	}
	char* end = nullptr;
	const double v = std::strtod(s.c_str(), &end);
	return *end == '\0' ? static_cast<float>(v) : def;
}

bool read_bool(const zml::node& n, const char* key, bool def)
{
	// The default serves only for a missing attribute. One that is present with any text but "yes"
	// or "true" reads as false, even when def is true.
	if (!n.has_attr(key)) {
		return def;
	}
	const std::string& s = n.attr(key).str();
	return s == "yes" || s == "true";
}

std::string hex_color(const SDL_Color& c)
{
	char buf[16];
	// Two digits for each 8-bit channel, so 255, 128, 0 gives "ff8000"; alpha is dropped.
	std::snprintf(buf, sizeof(buf), "%02x%02x%02x", c.r, c.g, c.b);
	return buf;
}

std::string float_text(float f)
{
	std::ostringstream s;
	// The stream's default six significant digits hide float noise: 0.1f is written as 0.1, not
	// 0.100000001.
	s << static_cast<double>(f);
	return s.str();
}

bool refused_id(const std::string& id)
{
	// The two dots are refused anywhere in the id, so "a..b" fails as well.
	return id.find('/') != std::string::npos || id.find('\\') != std::string::npos ||
	       id.find("..") != std::string::npos;
}

} // namespace

// These match the defaults the node reader falls back on, so a layer without attributes equals a
// freshly constructed one.
background::layer::layer()
    : image_failure_told(false), xscale(100), yscale(100), xspeed(0), xpad(0), scale(1), xoffset(0),
      yoffset(0), red(1), green(1), blue(1), alpha(1), y1(0), y2(0), given_y2(0), foreground(false),
      blend(true), tile_upwards(false), tile_downwards(false)
{
}

background::background(zml::const_node_ptr node, int palette) : width_(0), height_(0), palette_(palette)
{
	top_ = graphics::parse_hex_rgb(node->attr("top").str());
	bot_ = graphics::parse_hex_rgb(node->attr("bottom").str());
	// Mapped once here, so drawing uses the stored colours as they are; layer images get the
	// palette when their texture is fetched.
	if (palette_ != -1) {
		top_ = map_palette(top_, palette_);
		bot_ = map_palette(bot_, palette_);
	}
	width_ = read_int(*node, "width", 0);
	height_ = read_int(*node, "height", 0);

	// File order is kept and is also drawing order: a later layer covers an earlier one.
	for (const zml::node_ptr& child : node->children()) {
		if (child->name() != "layer") {
			continue;
		}
		const zml::node& n = *child;
		layer bg;
		bg.image = n.attr("image").str();
		bg.image_place = zml::value_place(n.attr("image"), "background layer");
		bg.image_formula = n.attr("image_formula").str();
		bg.xscale = read_int(n, "xscale", 100);
		bg.yscale = read_int(n, "yscale", 100);
		bg.xspeed = read_int(n, "xspeed", 0);
		bg.xpad = read_int(n, "xpad", 0);
		bg.xoffset = read_int(n, "xoffset", 0);
		bg.yoffset = read_int(n, "yoffset", 0);
		bg.scale = read_int(n, "scale", 1);
		if (bg.scale < 1) {
			bg.scale = 1;
		}
		bg.blend = read_bool(n, "blend", true);
		bg.red = read_whole_float(n, "red", 1.0f);
		bg.green = read_whole_float(n, "green", 1.0f);
		bg.blue = read_whole_float(n, "blue", 1.0f);
		bg.alpha = read_whole_float(n, "alpha", 1.0f);
		// Two passes, above then below. A colour whose attribute is missing stays a null pointer,
		// which drawing takes as no fill on that side.
		for (int above = 1; above >= 0; --above) {
			const char* key = above ? "color_above" : "color_below";
			if (n.has_attr(key)) {
				SDL_Color c = graphics::parse_hex_rgb(n.attr(key).str());
				if (palette_ != -1) {
					c = map_palette(c, palette_);
				}
				(above ? bg.color_above : bg.color_below).reset(new SDL_Color(c));
			}
		}
		// Text that is not a whole integer counts as 0 here, so a y2 of "12.5" acts like a missing
		// one and comes to mean the image's height.
		bg.y1 = read_whole_int(n, "y1", 0);
		bg.y2 = read_whole_int(n, "y2", 0);
		bg.given_y2 = bg.y2;
		bg.foreground = read_bool(n, "foreground", false);
		bg.tile_upwards = read_bool(n, "tile_upwards", false);
		bg.tile_downwards = read_bool(n, "tile_downwards", false);
		layers_.push_back(bg);
	}
}

background_ptr background::get(const std::string& id, int palette)
{
	// Held through parsing too, so two threads asking for the same background cannot both load it;
	// requests for other ids wait meanwhile.
	const threading::lock guard(cache_mutex());
	// A miss inserts a null pointer. If loading throws, that null stays, and the next request
	// tries the file again.
	background_ptr& entry = background_cache()[std::make_pair(id, palette)];
	if (!entry) {
		const std::string path = backgrounds_dir + id + ".cfg";
		if (refused_id(id)) {
			zml::parse_error e(QUILLBY_DATA_ERROR_PREFIX "Could not read file: " + file_name_quote(path) +
			                   "\n");
			e.file_report = true;
			throw e;
		}
		background_ptr bg(new background(zml::parse_zml_from_file(path), palette));
		bg->id_ = id;
		// Stored only after parsing and construction have succeeded, so the cache never hands out
		// a half-built background.
		entry = bg;
	}
	return entry;
}

std::vector<std::string> background::get_available_backgrounds()
{
	std::vector<std::string> files;
	get_files_in_dir(backgrounds_dir, &files);
	std::vector<std::string> ids;
	for (const std::string& f : files) {
		// The size test drops a file named just ".cfg", whose id would be empty. "sky.cfg" gives
		// "sky".
		if (f.size() > 4 && f.compare(f.size() - 4, 4, ".cfg") == 0) {
			ids.push_back(f.substr(0, f.size() - 4));
		}
	}
	return ids;
}

// Neither the id nor the palette goes into the node, and the colours are written as held, after
// any palette mapping.
zml::node_ptr background::write() const
{
	zml::node_ptr res(new zml::node("background"));
	set(*res, "top", hex_color(top_));
	set(*res, "bottom", hex_color(bot_));
	set(*res, "width", width_);
	set(*res, "height", height_);
	for (const layer& bg : layers_) {
		zml::node_ptr n(new zml::node("layer"));
		set(*n, "image", bg.image);
		if (!bg.image_formula.empty()) {
			set(*n, "image_formula", bg.image_formula);
		}
		set(*n, "xscale", bg.xscale);
		set(*n, "yscale", bg.yscale);
		set(*n, "xspeed", bg.xspeed);
		set(*n, "xpad", bg.xpad);
		set(*n, "xoffset", bg.xoffset);
		set(*n, "yoffset", bg.yoffset);
		set(*n, "y1", bg.y1);
		set(*n, "y2", bg.given_y2);
		set(*n, "scale", bg.scale);
		set(*n, "red", float_text(bg.red));
		set(*n, "green", float_text(bg.green));
		set(*n, "blue", float_text(bg.blue));
		set(*n, "alpha", float_text(bg.alpha));
		// Written only when set, so that reading the node back leaves the pointer null again.
		if (bg.color_above) {
			set(*n, "color_above", hex_color(*bg.color_above));
		}
		if (bg.color_below) {
			set(*n, "color_below", hex_color(*bg.color_below));
		}
		// The flags are written only when they differ from the reader's default: blend is true
		// unless the node says otherwise, the other three are false.
		if (!bg.blend) {
			set(*n, "blend", "false");
		}
		if (bg.foreground) {
			set(*n, "foreground", "true");
		}
		if (bg.tile_upwards) {
			set(*n, "tile_upwards", "true");
		}
		if (bg.tile_downwards) {
			set(*n, "tile_downwards", "true");
		}
		res->add_child(n);
	}
	return res;
}
