// The object function library's start-up entry: the user functions of "data/functions.cfg".
#pragma once

#include "zml/zml_fwd.hpp"

#include <string>
#include <vector>

// Takes each "function" child of the document as a user-defined object
// function. Until the object function table exists the functions are only
// recorded by name, in document order.
void init_custom_object_functions(const zml::const_node_ptr& doc);
const std::vector<std::string>& custom_object_function_names();
