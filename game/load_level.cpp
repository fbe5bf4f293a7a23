// The level loader manager and the level markup cache, as start-up and shut-down use them.
#include "game/load_level.hpp"

level_loader_manager::level_loader_manager() {}

level_loader_manager::~level_loader_manager() {}

void clear_level_zml_cache() {}
