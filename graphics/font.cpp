// TrueType text on SDL_ttf: the font cache, line stacking, the render cache and measuring.
#include "graphics/font.hpp"

#include "core/string_utils.hpp"
#include "graphics/font_internal.hpp"

#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

namespace font {

namespace {

const char default_font_file[] = "FreeMono.ttf";
// The face comes from Debian's fonts-freefont-ttf package when the game's
// directory has no copy of its own.
const char system_font_file[] = "/usr/share/fonts/truetype/freefont/FreeMono.ttf";

std::string& path_override()
{
	static std::string path;
	return path;
}

int opened_count = 0;

// Fonts are never closed; the table lives to the very end so they stay reachable.
std::map<int, TTF_Font*>& font_table()
{
	static auto* fonts = new std::map<int, TTF_Font*>;
	return *fonts;
}

struct cache_entry
{
	std::string text;
	SDL_Color color;
	int size;
	graphics::texture texture;
};

cache_entry* render_cache()
{
	static cache_entry entries[4] = {};
	return entries;
}

int cache_slot = 0;

bool same_color(const SDL_Color& a, const SDL_Color& b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b && a.unused == b.unused;
}

} // namespace

namespace font_internal {

namespace {

// The widest and the tallest surface a text renders to: wider than any screen,
// and a texture every OpenGL takes. SDL_ttf fails on a line much wider, or
// overruns its own sizes (a line of millions of characters).
const int max_text_pixels = 8192;

} // namespace

std::string font_path()
{
	if (!path_override().empty()) {
		return path_override();
	}
	if (FILE* f = std::fopen(default_font_file, "rb")) {
		std::fclose(f);
		return default_font_file;
	}
	return system_font_file;
}

void set_font_path_for_testing(const std::string& path)
{
	path_override() = path;
}

TTF_Font* get_font(int size)
{
	auto it = font_table().find(size);
	if (it != font_table().end()) {
		return it->second;
	}
	const std::string path = font_path();
	TTF_Font* f = TTF_OpenFont(path.c_str(), size);
	if (!f) {
		// Without its one face no text can be drawn: stop, and say it failed.
		std::cerr << "Failed to open font: " << path << "\n";
		std::exit(EXIT_FAILURE);
	}
	++opened_count;
	font_table()[size] = f;
	return f;
}

namespace {

// The longest start of the line, cut between characters, that renders at most
// max_text_pixels wide.
std::string fitting_line(TTF_Font* f, const std::string& line)
{
	// No character is narrower than a pixel nor longer than 4 bytes: past this
	// many bytes a line is wider than the bound, and measuring it whole would
	// take as long as the line is.
	std::size_t n = start_of_character(line, std::size_t(max_text_pixels) * 4);
	for (;;) {
		const std::string start = line.substr(0, n);
		int w = 0, h = 0;
		if (TTF_SizeUTF8(f, start.c_str(), &w, &h) != 0 || w <= max_text_pixels || n == 0) {
			return start;
		}
		// In proportion, then a character less each time, since glyphs differ in width.
		const std::size_t fewer =
		    start_of_character(line, std::size_t(double(n) * max_text_pixels / w));
		n = fewer < n ? fewer : start_of_character(line, n - 1);
	}
}

} // namespace

surface render_surface(const std::string& text, const SDL_Color& color, int size)
{
	TTF_Font* f = get_font(size);
	if (text.find('\n') == std::string::npos) {
		return surface(TTF_RenderUTF8_Blended(f, fitting_line(f, text).c_str(), color));
	}

	std::vector<surface> lines;
	int stacked = 0;
	for (const std::string& line : split(text, '\n', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		surface s(TTF_RenderUTF8_Blended(f, fitting_line(f, line).c_str(), color));
		if (!s) {
			std::cerr << "FAILED TO RENDER STRING: '" << line.substr(0, 200) << "'\n";
			throw error();
		}
		stacked += s->h;
		lines.push_back(s);
		if (stacked >= max_text_pixels) {
			break;
		}
	}
	if (lines.empty()) {
		// Nothing but newlines: no line to take a pixel format from, so the
		// result is what an unrenderable single line gives.
		return surface();
	}

	int width = 0;
	int height = 0;
	for (const surface& s : lines) {
		width = std::max(width, s->w);
		height += s->h;
	}
	const SDL_PixelFormat* fmt = lines.front()->format;
	surface result(SDL_CreateRGBSurface(0, width, height, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask, fmt->Bmask,
	                                    fmt->Amask));
	if (!result) {
		return result;
	}
	int y = 0;
	for (const surface& s : lines) {
		SDL_SetAlpha(s.get(), 0, 255);
		SDL_Rect dst = {0, Sint16(y), 0, 0};
		SDL_BlitSurface(s.get(), nullptr, result.get(), &dst);
		y += s->h;
	}
	return result;
}

int fonts_opened()
{
	return opened_count;
}

} // namespace font_internal

manager::manager()
{
	if (TTF_Init() == -1) {
		std::cerr << "Could not initialize ttf\n";
		std::exit(EXIT_FAILURE);
	}
}

manager::~manager()
{
	TTF_Quit();
}

graphics::texture render_text(const std::string& text, const SDL_Color& color, int size)
{
	cache_entry* cache = render_cache();
	for (int i = 0; i < 4; ++i) {
		// An entry that never held a render has size 0, which no request asks for.
		if (cache[i].size == size && cache[i].size != 0 && cache[i].text == text && same_color(cache[i].color, color)) {
			return cache[i].texture;
		}
	}
	surface s = font_internal::render_surface(text, color, size);
	graphics::texture t = graphics::texture::get_no_cache(s);
	cache_slot = (cache_slot + 1) % 4;
	cache[cache_slot].text = text;
	cache[cache_slot].color = color;
	cache[cache_slot].size = size;
	cache[cache_slot].texture = t;
	return t;
}

int char_height(int size)
{
	static std::map<int, int> heights;
	int& h = heights[size];
	if (h == 0) {
		const SDL_Color black = {0, 0, 0, 0};
		h = render_text("A", black, size).height();
	}
	return h;
}

int char_width(int size)
{
	static std::map<int, int> widths;
	int& w = widths[size];
	if (w == 0) {
		const SDL_Color black = {0, 0, 0, 0};
		w = int(unsigned(render_text("ABCDEFABCDEF", black, size).width()) / 12u);
	}
	return w;
}

} // namespace font
