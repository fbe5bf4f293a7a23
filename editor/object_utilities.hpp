// The object editor's two entries that the level editor offers: editing an object type's animations and
// making a new object type from a prototype. The object editor utility defines them
// (tools/utility_object_editor.cpp).
#pragma once

#include <string>

// Opens the animation editor on that object type's file and writes the file back after "Ok". True when
// "Ok" ended it (the file written, or kept as it was when nothing changed); false after Cancel, Escape or
// the window closed, the file as it was.
bool edit_object_animations(const std::string& type_id);
// Asks for a name, an image and a prototype and opens the new object type in the animation editor: its
// file stays after "Ok" only.
void create_object_from_prototype();
