// The GUI script cache and a script that only counts its cycles.
#include "gui/gui_algorithm.hpp"

#include <map>

#include "core/thread.hpp"

namespace
{
// Levels are built on loader threads too, so the cache has its own lock.
threading::mutex& cache_mutex()
{
	static threading::mutex m;
	return m;
}
} // namespace

gui_algorithm_ptr gui_algorithm::get(const std::string& name)
{
	threading::lock l(cache_mutex());
	static std::map<std::string, gui_algorithm_ptr> cache;
	gui_algorithm_ptr& p = cache[name];
	if (!p) {
		p.reset(new gui_algorithm(name));
	}
	return p;
}

gui_algorithm::gui_algorithm(const std::string& name) : name_(name), cycle_(0) {}

void gui_algorithm::new_level()
{
	cycle_ = 0;
}

void gui_algorithm::process(level&)
{
	++cycle_;
}

void gui_algorithm::draw(const level&) const {}
