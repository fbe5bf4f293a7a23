// The palette registry (under one lock) and palette mapping of surfaces and colours.
#include "graphics/surface_palette.hpp"

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/surface_cache.hpp"

#include <iostream>
#include <map>
#include <vector>

namespace {

typedef std::map<std::uint32_t, std::uint32_t> palette_mapping;

struct palette_record
{
	std::string name;
	palette_mapping mapping;
};

// Palettes are asked for and used by the level loader threads as well as the
// main thread, so every access to the registry goes through its lock. Records
// are kept by pointer so a reader holding one is not disturbed when the array grows.
struct registry
{
	threading::mutex mutex;
	std::vector<const palette_record*> palettes;
	std::map<std::string, int> names;
};

registry& the_registry()
{
	static registry* r = new registry;
	return *r;
}

// Pixels in memory order, paired: each pair (p2k, p2k+1) replaces p2k by p2k+1;
// the first pair for a colour wins.
palette_mapping read_palette_file(const std::string& name)
{
	palette_mapping mapping;
	surface img = surface_cache::get_no_cache("palette/" + name + ".png");
	if (!img) {
		assert_internal::write_data_error("COULD NOT LOAD PALETTE IMAGE " + name);
		return mapping;
	}
	surface copy = graphics::create_engine_surface(img->w, img->h);
	if (!copy) {
		return mapping;
	}
	SDL_SetAlpha(img.get(), 0, 255);
	SDL_BlitSurface(img.get(), nullptr, copy.get(), nullptr);

	std::vector<std::uint32_t> pixels;
	pixels.reserve(std::size_t(copy->w) * copy->h);
	for (int y = 0; y < copy->h; ++y) {
		const Uint8* row = static_cast<const Uint8*>(copy->pixels) + y * copy->pitch;
		for (int x = 0; x < copy->w; ++x) {
			pixels.push_back(graphics::read_rgba(row + x * 4));
		}
	}
	for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
		mapping.insert(std::make_pair(pixels[i], pixels[i + 1]));
	}
	return mapping;
}

// The record of a valid id with entries, or null.
const palette_record* find_palette(int id)
{
	registry& r = the_registry();
	threading::lock l(r.mutex);
	if (id < 0 || std::size_t(id) >= r.palettes.size() || r.palettes[id]->mapping.empty()) {
		return nullptr;
	}
	return r.palettes[id];
}

} // namespace

int get_palette_id(const std::string& name)
{
	if (name.empty()) {
		return -1;
	}
	registry& r = the_registry();
	threading::lock l(r.mutex);
	auto it = r.names.find(name);
	if (it != r.names.end()) {
		return it->second;
	}
	// Read under the lock, so two threads asking for a new name at once cannot
	// register it twice, and the name and its record appear together.
	palette_record* record = new palette_record;
	record->name = name;
	record->mapping = read_palette_file(name);
	const int id = int(r.palettes.size());
	r.palettes.push_back(record);
	r.names[name] = id;
	return id;
}

const std::string& get_palette_name(int id)
{
	static const std::string empty;
	registry& r = the_registry();
	threading::lock l(r.mutex);
	if (id < 0 || std::size_t(id) >= r.palettes.size()) {
		return empty;
	}
	return r.palettes[id]->name;
}

surface map_palette(surface s, int palette)
{
	const palette_record* p = find_palette(palette);
	if (!p || !s) {
		return s;
	}
	surface result = graphics::create_engine_surface(s->w, s->h);
	if (!result) {
		return s;
	}
	surface converted(SDL_ConvertSurface(s.get(), result->format, 0));
	if (!converted) {
		return s;
	}
	for (int y = 0; y < s->h; ++y) {
		const Uint8* src = static_cast<const Uint8*>(converted->pixels) + y * converted->pitch;
		Uint8* dst = static_cast<Uint8*>(result->pixels) + y * result->pitch;
		for (int x = 0; x < s->w; ++x) {
			const std::uint32_t value = graphics::read_rgba(src + x * 4);
			auto it = p->mapping.find(value);
			graphics::write_rgba(dst + x * 4, it == p->mapping.end() ? value : it->second);
		}
	}
	return result;
}

graphics::color map_palette(const graphics::color& c, int palette)
{
	const palette_record* p = find_palette(palette);
	if (p) {
		auto it = p->mapping.find(c.rgba());
		if (it != p->mapping.end()) {
			return graphics::color(it->second);
		}
	}
	return c;
}

SDL_Color map_palette(const SDL_Color& c, int palette)
{
	const graphics::color mapped = map_palette(graphics::color(c.r, c.g, c.b, 255), palette);
	SDL_Color result = {Uint8(mapped.r()), Uint8(mapped.g()), Uint8(mapped.b()), 255};
	return result;
}
