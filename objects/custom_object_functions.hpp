// The object function library's registry: the creators and help texts of the object script functions, the
// one symbol table through which object, GUI-script and movement-script formulas reach them, and the user
// functions of "data/functions.cfg".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formula/formula_function.hpp"
#include "formula/formula_fwd.hpp"
#include "zml/zml_fwd.hpp"

// Makes the function expression of one call; the caller owns the result.
class function_creator
{
  public:
	virtual ~function_creator() {}
	virtual game_logic::function_expression*
	create(const std::vector<game_logic::expression_ptr>& args) const = 0;
};

template <typename T> class specific_function_creator : public function_creator
{
  public:
	game_logic::function_expression*
	create(const std::vector<game_logic::expression_ptr>& args) const override
	{
		return new T(args);
	}
};

// Both built on first use. The table does not own its creators: each is made
// once, at registration, and lives until exit.
std::map<std::string, function_creator*>& function_creators();
std::vector<std::string>& function_help_texts();

// The number of help texts / names now registered. A name registered again
// gets the new creator (and a second help text).
int register_function_help(const std::string& help);
int register_function_creator(const std::string& name, function_creator* creator);

// Resolves "set" and "add" itself, then the registered object functions, then
// its own user-defined functions; the parser tries the built-ins after it.
class custom_object_function_symbol_table : public game_logic::function_symbol_table
{
  public:
	~custom_object_function_symbol_table() override;
	game_logic::expression_ptr
	create_function(const std::string& fn, const std::vector<game_logic::expression_ptr>& args,
	                const game_logic::formula_callable_definition* callable_def) const override;
};

// The one table of object script functions, made on first use and kept until
// exit: object formulas compile against it, and object types' own tables fall
// back to it.
game_logic::function_symbol_table* get_custom_object_functions_symbol_table();

// True while a modal speech dialog is being shown (nested ones included).
bool is_in_speech_dialog();

// Compiles each "function" child of the document (name, comma-separated
// "args", "formula") into a user-defined object function, in document order:
// a body sees itself, the object functions and the user functions above it.
// A body that does not compile raises game_logic::formula_error.
void init_custom_object_functions(const zml::const_node_ptr& doc);
// The same into another table (a test's own).
void init_custom_object_functions(const zml::const_node_ptr& doc, game_logic::function_symbol_table& into);
// The user functions' names in ascending order.
std::vector<std::string> custom_object_function_names();

// The utility's output: the help texts sorted, each line "  * " and the text
// with the call form before its first ":" in "{{{ " and " }}}".
std::string document_object_functions_text();
