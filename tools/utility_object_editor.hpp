// The pieces of the object editor utility ("--utility=object_editor") that need no screen: what a new
// object's name may be, where its image is found, which prototypes there are and the new file's text.
// The utility's two entries, edit_object_animations and create_object_from_prototype, are declared in
// editor/object_utilities.hpp, where the level editor calls them.
#pragma once

#include "zml/zml_fwd.hpp"

#include <string>
#include <vector>

namespace object_editor
{

// A name that can be an object's id, file name and markup text as it is: letters, digits, "_" and "-",
// at least one of them.
bool is_valid_object_name(const std::string& name);
// The longest name the prompt takes: its file, and the temporary file written first, fit any file system.
constexpr std::size_t max_object_name_length = 128;
// Why the name prompt refuses that name for a new object (too long, no plain id, the id of an object
// that exists), said on standard error too; empty when it takes it.
std::string why_name_is_refused(const std::string& name);

// Whether an object type of that id has a file already (anywhere under the object directory, or at the
// path a new one would take).
bool object_file_exists(const std::string& name);

// The path a new object's file is written to: "data/objects/" + name + ".cfg".
std::string new_object_path(const std::string& name);

// The path, relative to "images/", of the ".png" file under "images/" whose file name is exactly the
// text typed; empty when there is none.
std::string find_image(const std::string& typed);

// The id of the first animation of the object (merged with its prototype) with no picture laid out on its
// sheet, none of "rect", "x"/"y"/"w"/"h" or "frame_info" giving an area; empty when every one has one.
std::string animation_without_picture(const zml::const_node_ptr& object);

// The prototypes of "data/object_prototypes": the ".cfg" files' names without ".cfg", sorted.
std::vector<std::string> prototype_names();

// The new object's file: its id, prototype, one base animation giving every animation the image, one
// animation per animation of the prototype (its id only: the rest comes from the prototype; a "normal" one
// when the prototype gives none) and the
// editor information the level editor's object palette lists it by: the prototype's category (the
// prototype's name when it gives none) and one variable per key of the prototype's "vars" that its own
// editor information does not offer already. Each line as the developer would type it (tab-indented
// inside the object).
std::string new_object_text(const std::string& name, const std::string& prototype_name, const std::string& image,
                            const zml::const_node_ptr& prototype);

// What "Ok" in the animation dialog writes back into the object's own file. Made before the dialog, from
// the object's node as read from its file and the merged node the dialog edits (which can be the same
// node); write_back after "Ok" puts into the object's node the animations it holds itself, where they
// were among its other children: an animation the dialog left alone as the file had it (and none for one
// only the prototype gives), a changed one with just the keys that changed over what the file had, a
// new or renamed one whole. So later changes to the prototype still reach what the object does not set.
class animation_write_back
{
  public:
	animation_write_back(const zml::node_ptr& own, const zml::node_ptr& merged);
	// Whether the dialog changed any animation (a key, an animation added, removed or moved).
	bool changed() const;
	void write_back() const;

  private:
	struct entry {
		zml::node_ptr merged; // the animation the dialog edits
		zml::node_ptr before; // a copy of it as the dialog got it
		zml::node_ptr own;    // the object's own animation it was merged from, or null
	};
	const entry* find(const zml::node_ptr& merged) const;

	zml::node_ptr own_;
	zml::node_ptr merged_;
	std::vector<entry> entries_;
};

} // namespace object_editor
