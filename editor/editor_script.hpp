// Editor scripts: formulas of "data/editor/scripts.cfg" that change the edited level in bulk, run from the
// Scripts menu as one undo step.
#pragma once

#include <string>
#include <vector>

#include "core/variant.hpp"

class editor;

namespace editor_script
{

// The script ids in file order, the file read first when needed.
std::vector<std::string> all_script_names();
// Runs the script of that id on the editor; an unknown id does nothing. A
// fault while it runs (a type error, an unknown object type, a formula error)
// is told by the script's name, file and line, what it changed is undone, and
// the editor goes on.
void execute(const std::string& id, editor& e);
// Reads the file unless a load already gave names. A script that does not
// parse or load is reported with its file and line and the rest are still read.
void load_scripts();
// Applies the editor commands of a formula's result, lists flattened in order,
// once every one has been checked (a fault throws before any is applied);
// where names the script in what the commands tell.
void execute_commands(const variant& result, editor& e, const std::string& where);
// Forgets the scripts read, so that the next use reads the file again.
void forget_scripts();

} // namespace editor_script
