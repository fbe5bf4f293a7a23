// The object function library's start-up entry: the user functions of "data/functions.cfg".
#pragma once

#include "formula/formula_fwd.hpp"
#include "zml/zml_fwd.hpp"

#include <string>
#include <vector>

// Takes each "function" child of the document as a user-defined object
// function. Until the object function table exists the functions are only
// recorded by name, in document order.
void init_custom_object_functions(const zml::const_node_ptr& doc);
const std::vector<std::string>& custom_object_function_names();

// The one table of object script functions, made on first use and kept until
// exit: object formulas compile against it, and object types' own tables fall
// back to it. Until the functions exist it holds none.
game_logic::function_symbol_table* get_custom_object_functions_symbol_table();
