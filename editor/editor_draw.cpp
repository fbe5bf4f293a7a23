// The editor's frame: the level through the view, the tool's previews, the grid, the boundaries and
// segments, the tile selection, the coordinates and the dialogs.
#include "editor/editor.hpp"

void editor::draw() const {}

void editor::draw_selection(int, int) const {}
