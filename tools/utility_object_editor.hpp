// The pieces of the object editor utility ("--utility=object_editor") that need no screen: what a new
// object's name may be, where its image is found, which prototypes there are and the new file's text.
// The utility's two entries, edit_object_animations and create_object_from_prototype, are declared in
// editor/object_utilities.hpp, where the level editor calls them.
#pragma once

#include <string>
#include <vector>

namespace object_editor
{

// A name that can be an object's id, file name and markup text as it is: letters, digits, "_" and "-",
// at least one of them.
bool is_valid_object_name(const std::string& name);

// Whether an object type of that id has a file already (anywhere under the object directory, or at the
// path a new one would take).
bool object_file_exists(const std::string& name);

// The path a new object's file is written to: "data/objects/" + name + ".cfg".
std::string new_object_path(const std::string& name);

// The path, relative to "images/", of the ".png" file under "images/" whose file name is exactly the
// text typed; empty when there is none.
std::string find_image(const std::string& typed);

// The prototypes of "data/object_prototypes": the ".cfg" files' names without ".cfg", sorted.
std::vector<std::string> prototype_names();

// The new object's file: its id, prototype, one base animation giving every animation the image, and
// one animation per id, each line as the developer would type it (tab-indented inside the object).
std::string new_object_text(const std::string& name, const std::string& prototype, const std::string& image,
                            const std::vector<std::string>& animation_ids);

} // namespace object_editor
