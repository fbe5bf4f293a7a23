// The object function library's narrow interface: the command classes handlers return, the swallow marker,
// the object functions' symbol table and the user functions of "data/functions.cfg".
#pragma once

#include "formula/formula_callable.hpp"
#include "zml/zml_fwd.hpp"

#include <string>
#include <vector>

class custom_object;
class entity;
class level;

namespace game_logic
{
class function_symbol_table;
}

// Takes each "function" child of the document as a user-defined object
// function. Until the object function table exists the functions are only
// recorded by name, in document order.
void init_custom_object_functions(const zml::const_node_ptr& doc);
const std::vector<std::string>& custom_object_function_names();

// The one table of object script functions, made on first use and kept until
// the program ends; object types compile their formulas against it. Empty
// until the function library fills it.
game_logic::function_symbol_table& get_custom_object_functions_symbol_table();

// What script functions return instead of changing the game while a formula
// runs: the object carries them out after the formula, in order.
class entity_command_callable : public game_logic::formula_callable
{
  public:
	virtual void execute(level& lvl, entity& ob) const = 0;
	variant get_value(const std::string&) const override { return variant(); }
};

class custom_object_command_callable : public game_logic::formula_callable
{
  public:
	virtual void execute(level& lvl, custom_object& ob) const = 0;
	variant get_value(const std::string&) const override { return variant(); }
};

// Returned by a handler to pass its event no further.
class swallow_object_command_callable : public game_logic::formula_callable
{
  public:
	variant get_value(const std::string&) const override { return variant(); }
};
