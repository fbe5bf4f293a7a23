// Forward declarations of the formula language's types, for headers that only pass them around.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

class variant;

namespace game_logic {

class formula;
typedef boost::shared_ptr<formula> formula_ptr;
typedef boost::shared_ptr<const formula> const_formula_ptr;

class formula_expression;
typedef boost::shared_ptr<formula_expression> expression_ptr;

class formula_callable;
typedef boost::intrusive_ptr<formula_callable> formula_callable_ptr;
typedef boost::intrusive_ptr<const formula_callable> const_formula_callable_ptr;

class map_formula_callable;
typedef boost::intrusive_ptr<map_formula_callable> map_formula_callable_ptr;
typedef boost::intrusive_ptr<const map_formula_callable> const_map_formula_callable_ptr;

class formula_callable_definition;
typedef boost::shared_ptr<formula_callable_definition> formula_callable_definition_ptr;
typedef boost::shared_ptr<const formula_callable_definition> const_formula_callable_definition_ptr;

class function_symbol_table;
class function_expression;

// Thrown when a formula does not compile (and by some evaluation errors).
// It carries no text: the message is on standard error before the throw.
struct formula_error {
	formula_error();
};

// Writes "FORMULA: " and the most recently executed formula's position and
// text to standard error; writes nothing when no formula has run.
void print_last_executed_formula();
// Where that formula was read, for a message that names what asked for it: "data/objects/a.cfg line
// 4"; empty when no formula has run or it was made in code.
std::string last_executed_formula_place();

// Compiles text as a formula without symbols or definition and executes it
// against an empty callable; false when it does not compile or its
// execution throws (std::bad_alloc alone goes on to the caller). Reading
// stored values falls back to it for texts that are not in the stored-value
// form; without the formula language linked in it answers false.
bool evaluate_stored_formula(const std::string& text, variant& result);

}  // namespace game_logic
