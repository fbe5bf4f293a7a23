// The surface cache: one map from image path to decoded surface, under its own lock.
#include "graphics/surface_cache.hpp"

#include "core/filesystem.hpp"
#include "core/thread.hpp"

#include <SDL_image.h>

#include <map>

namespace surface_cache {

namespace {

const char image_dir[] = "./images/";

struct cache
{
	threading::mutex mutex;
	std::map<std::string, surface> entries;
};

cache& the_cache()
{
	static cache* c = new cache;
	return *c;
}

} // namespace

surface get_no_cache(const std::string& path)
{
	const std::string file = find_file(image_dir + path);
	surface s(IMG_Load(file.c_str()));
	if (s && s->w == 0) {
		return surface();
	}
	return s;
}

surface get(const std::string& path)
{
	cache& c = the_cache();
	{
		threading::lock l(c.mutex);
		auto it = c.entries.find(path);
		if (it != c.entries.end() && it->second) {
			return it->second;
		}
	}
	// Decoded without the lock: two threads missing the same path both decode it,
	// and the later store wins.
	surface s = get_no_cache(path);
	threading::lock l(c.mutex);
	c.entries[path] = s;
	return s;
}

void invalidate_cache()
{
	cache& c = the_cache();
	threading::lock l(c.mutex);
	c.entries.clear();
}

} // namespace surface_cache
