// Decoded images by path below "./images/", shared through a cache or loaded fresh.
#pragma once

#include "graphics/surface.hpp"

#include <string>

namespace surface_cache {

// The image "./images/" + path, shared with every caller of the same path; null
// when it does not load (such a path is tried again on every later request).
surface get(const std::string& path);

// A fresh decode of "./images/" + path that nobody else holds; null when the file
// does not load or the image is 0 pixels wide.
surface get_no_cache(const std::string& path);

// Empties the cache; surfaces held elsewhere stay alive in their holders.
void invalidate_cache();

} // namespace surface_cache
