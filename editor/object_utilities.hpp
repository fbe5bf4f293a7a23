// The object editor's two entries that the level editor offers: editing an object type's animations and
// making a new object type from a prototype. Until the object editor is built both only say so.
#pragma once

#include <string>

// Opens the animation editor on that object type's file.
void edit_object_animations(const std::string& type_id);
// Asks for a prototype and writes a new object type from it.
void create_object_from_prototype();
