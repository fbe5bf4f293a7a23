// The object editor's entries until it is built: a debug message and a line on standard error.
#include "editor/object_utilities.hpp"

#include <iostream>

#include "game/scene_overlays.hpp"

namespace
{

void not_available(const std::string& what)
{
	std::cerr << what << ": not available yet\n";
	add_debug_message(what + ": not available yet");
}

} // namespace

void edit_object_animations(const std::string& type_id)
{
	not_available("Edit animations of " + type_id);
}

void create_object_from_prototype()
{
	not_available("New object from a prototype");
}
