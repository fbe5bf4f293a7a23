// A dialog drawn as two nested plain rectangles and nothing else, and the test for hidden directory
// entries.
#pragma once

#include <string>

#include "gui/dialog.hpp"

class options_dialog : public gui::dialog
{
  public:
	options_dialog(int x, int y, int w, int h);
	// A 4-pixel border around a 10-pixel margin; no background, scene or children.
	void handle_draw() const override;
};

// True for a name that starts with a dot: ".", ".." and hidden entries.
bool is_dot_name(const std::string& name);
