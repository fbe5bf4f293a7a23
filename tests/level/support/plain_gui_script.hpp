// The GUI script every level that finishes loading fetches, for scratch game directories: a "default"
// script that draws nothing (source and compiled), and the object type of its hidden object.
#pragma once

#include <string>

#include "tests/core/support/scratch_cwd.hpp"

namespace level_test
{

inline void write_plain_gui_script(const test_support::scratch_cwd& dir)
{
	for (const std::string folder : {"data/", "data/compiled/"}) {
		dir.make_dir(folder + "gui");
		dir.make_dir(folder + "objects");
		dir.write(folder + "gui/default.cfg", "[gui]\n[/gui]\n");
		dir.write(folder + "objects/dummy_gui_object.cfg",
		          "[custom_object]\nid=\"dummy_gui_object\"\n"
		          "[animation]\nid=\"normal\"\nrect=\"0,0,15,15\"\n[/animation]\n[/custom_object]\n");
	}
}

} // namespace level_test
