// The powerup definitions and their process-wide cache.
#include "objects/powerup.hpp"

#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>

#include "objects/frame.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace {

struct powerup_cache {
	std::mutex mutex;
	std::map<std::string, const_powerup_ptr> entries;
};

// Built on the first call, so the cache is ready however early it is asked for.
powerup_cache& cache()
{
	static powerup_cache c;
	return c;
}

} // namespace

// A duration that is present but not a number becomes 0, not -1. Permanent accepts exactly "yes"
// or "true"; "1" counts as false.
powerup::powerup(const zml::const_node_ptr& node)
    : id_(node->attr("id").str()), modifier_(node), icon_(new frame(node->get_child("icon"))),
      duration_(node->has_attr("duration") ? std::atoi(node->attr("duration").str().c_str()) : -1),
      permanent_(node->attr("permanent").str() == "yes" || node->attr("permanent").str() == "true")
{
}

// Defined here because destroying icon_ needs the complete frame type, which the header only
// declares.
powerup::~powerup() {}

void powerup::init(const zml::const_node_ptr& node)
{
	for (zml::const_child_range r = zml::get_child_range(node, "powerup"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		const zml::const_node_ptr& child = r.first->second;
		const std::string& id = child->attr("id").str();
		if (!child->get_child("icon")) {
			std::cerr << "POWERUP '" << id << "' HAS NO ICON: SKIPPED\n";
			continue;
		}
		// Built before the lock is taken, so the mutex is not held while parsing, and an error
		// leaves any earlier entry of this id in place.
		const const_powerup_ptr p(new powerup(child));
		std::lock_guard<std::mutex> l(cache().mutex);
		cache().entries[id] = p;
	}
}

const_powerup_ptr powerup::get(const std::string& id)
{
	// The pointer is copied under the lock; its holder keeps the definition alive even if init
	// later replaces the entry.
	std::lock_guard<std::mutex> l(cache().mutex);
	const auto it = cache().entries.find(id);
	return it == cache().entries.end() ? const_powerup_ptr() : it->second;
}
