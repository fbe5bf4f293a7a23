// The full-screen list of every known level file, for choosing one by a click.
#pragma once

#include <string>
#include <vector>

namespace gui
{
class dialog;
}

// The chosen level's file name as get_known_levels gives it; empty when the
// list closed without a choice (Escape, Return or the program's quit).
std::string show_choose_level_dialog(const std::string& title);

// The list's selection handler: a row of the list closes the dialog with that name.
void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result);
