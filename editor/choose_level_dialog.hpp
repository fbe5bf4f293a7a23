// The full-screen list of the known level files that "Open Level", the level properties' "Next Level" and
// "Previous Level" and level-valued object properties choose from.
#pragma once

#include <string>
#include <vector>

namespace gui
{
class dialog;
}

// Runs the list modally under the title; the chosen file name as get_known_levels gives it, or an empty
// text when the dialog ended without a choice.
std::string show_choose_level_dialog(const std::string& title);

// The list's selection callback: a row of the names closes the dialog with that name in the result; any
// other row (-1 below the rows) does nothing.
void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result);
