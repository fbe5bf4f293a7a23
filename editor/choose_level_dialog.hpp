// The full-screen list of the known levels from which the developer picks one to open (the editor's
// "Open Level", and the editor dialogs' level-valued settings).
#pragma once

#include <string>
#include <vector>

namespace gui
{
class dialog;
}

// Shows the title over every known level (`get_known_levels`, sorted) and waits
// for a click on one; the chosen file name, or "" when the program was asked to
// quit before anything was chosen.
std::string show_choose_level_dialog(const std::string& title);

// The same list under a first row "none", for a link that may lead nowhere, without the level
// `linking` (the one the link leaves from: a level never leads to itself): true when a row was
// chosen, with *choice the level's name, or "" for "none"; false, *choice untouched, when nothing
// was chosen.
bool show_choose_level_or_none_dialog(const std::string& title, const std::string& linking,
                                      std::string* choice);

// The list's selection callback: a row index inside the names closes the dialog
// and stores that name; any other index (a click beside the rows) does nothing.
void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result);
