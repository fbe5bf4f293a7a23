// What the tests of level loading look at: the registries' contents and the markup parse count.
#pragma once

#include <string>

namespace load_level_internal
{

// Whether a loader record exists for the name.
bool has_loading_record(const std::string& name);
int num_loading_records();
// Whether the markup cache has an entry (parsed or being parsed) for the name.
bool has_zml_entry(const std::string& name);
// Whether a markup loader thread is registered for the name.
bool has_zml_loader(const std::string& name);
// Gives the name an empty entry with no loader: the state a caller meets
// when another caller is still waiting for the name's loader.
void set_empty_zml_entry(const std::string& name);
// Level files parsed since the program started.
int num_zml_parses();
// Joins every markup loader thread still registered (the loader manager's
// last step at shut-down).
void join_level_zml_loaders();
// Forgets the level directory chosen by the first path resolution.
void reset_level_directory();

} // namespace load_level_internal
