// A compiled formula: markup text turned into an expression tree that is evaluated against callables.
#pragma once

#include <cstdint>
#include <iosfwd>

#include <string>
#include <vector>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_fwd.hpp"
#include "zml/zml_value.hpp"

namespace game_logic
{

class formula
{
  public:
	// Null when the text is empty; a text that does not compile is reported
	// ("ERROR parsing optional formula") and raises formula_error.
	static formula_ptr create_optional_formula(const zml::value& val,
	                                           function_symbol_table* symbols = nullptr,
	                                           const formula_callable_definition* definition = nullptr);
	// A formula whose value is the text with each {expression} replaced by its value.
	static formula_ptr create_string_formula(const std::string& text);

	explicit formula(const zml::value& val, function_symbol_table* symbols = nullptr,
	                 const formula_callable_definition* definition = nullptr);
	~formula();
	formula(const formula&) = delete;
	formula& operator=(const formula&) = delete;

	variant execute(const formula_callable& variables) const;
	// Evaluates one part of the formula's top expression (an argument of its
	// call, say) as execute reaches it: counted as an execution of this
	// formula, recorded as the last executed, with the formula's text on the
	// call stack beneath the part's own.
	variant execute_part(const formula_expression& part, const formula_callable& variables) const;
	// Against a fresh, empty map callable.
	variant execute() const;

	const std::string& str() const { return text_; }
	const std::string* source_file() const { return source_file_; }
	int source_line() const { return source_line_; }
	const expression_ptr& expression() const { return expression_; }

	void output_debug_info() const;

	// Keeps a definition that nodes of this formula borrow alive as long as the formula.
	void keep_definition(const formula_callable_definition_ptr& def) { definition_holder_ = def; }
	// The argument names of the function value this formula is the body of;
	// function values borrow them, so they live with the body.
	void set_function_args(const std::vector<std::string>& args) { function_args_ = args; }
	const std::vector<std::string>& function_args() const { return function_args_; }

  private:
	formula() : source_file_(nullptr), source_line_(0) {}

	expression_ptr expression_;
	std::string text_;
	const std::string* source_file_;
	int source_line_;
	formula_callable_definition_ptr definition_holder_;
	std::vector<std::string> function_args_;
};

// Script functions whose call must never be replaced by its value (creating
// an object, for one) call this first: while a constant fold evaluates them
// it refuses the fold; at any other time it does nothing.
void check_non_static();

// Past max, writes "ERROR: <what> of <count> <unit> is more than the <max>
// <limit>" and raises formula_error: a count that a formula mistake would
// make exhaust memory or time. Like check_non_static, while a constant fold
// evaluates the call it refuses the fold instead, since a branch never taken
// must not refuse the formula.
void check_count_within(std::int64_t count, std::int64_t max, const char* what, const char* unit,
                        const char* limit);

// While one lives on its thread, a type error's report ends with where the
// stored value being read is ("data/level/a.cfg line 4: reading the value of
// 'x'"): its text is a formula made with no place of its own. The value and
// the name must outlive the scope.
class reading_place_scope
{
  public:
	reading_place_scope(const zml::value& text, const std::string& name);
	~reading_place_scope();
	reading_place_scope(const reading_place_scope&) = delete;
	reading_place_scope& operator=(const reading_place_scope&) = delete;

	const zml::value& text;
	const std::string& name;

  private:
	const reading_place_scope* const outer_;
};

// While one lives on its thread, a text that does not parse as a formula is
// refused without its reports (parse_report() goes nowhere): a stored value's
// reader keeps such a text as it is and says nothing.
class quiet_parse_scope
{
  public:
	quiet_parse_scope();
	~quiet_parse_scope();
	quiet_parse_scope(const quiet_parse_scope&) = delete;
	quiet_parse_scope& operator=(const quiet_parse_scope&) = delete;
};

// Where the reports of a text that does not parse go: standard error, or
// nowhere inside a quiet_parse_scope.
std::ostream& parse_report();

// While on, string literals built on this thread keep their raw text (levels
// open in the editor).
void set_string_literal_mode(bool on);
bool string_literal_mode();

} // namespace game_logic
