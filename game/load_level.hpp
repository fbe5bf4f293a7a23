// Level loading services that start-up and shut-down hold: the loader manager and the markup cache.
#pragma once

// Lives on main's stack; its destructor joins every level loader thread still
// running. No loader threads exist yet, so there is nothing to join.
class level_loader_manager
{
public:
	level_loader_manager();
	~level_loader_manager();
	level_loader_manager(const level_loader_manager&) = delete;
	level_loader_manager& operator=(const level_loader_manager&) = delete;
};

// Empties the cache of parsed level files (it holds nothing yet).
void clear_level_zml_cache();
