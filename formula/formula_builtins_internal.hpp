// The built-in function table's rows, filled by the source files of the built-in families.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/formula_function.hpp"

namespace game_logic
{
namespace builtins
{

typedef std::vector<expression_ptr> args_list;

class base_function_creator
{
  public:
	virtual expression_ptr create(const args_list& args) const = 0;
	virtual ~base_function_creator() {}
};

template <typename F> class function_creator : public base_function_creator
{
  public:
	expression_ptr create(const args_list& args) const override { return expression_ptr(new F(args)); }
};

typedef std::map<std::string, std::unique_ptr<const base_function_creator>> function_table;

template <typename F> void add(function_table& table, const std::string& name)
{
	table[name].reset(new function_creator<F>);
}

// Declares the class of a built-in that takes min_args to max_args arguments and opens the
// definition of its execute(): BUILTIN_FUNCTION(abs, 1, 1) { ... } defines abs_function.
#define BUILTIN_FUNCTION(name, min_args, max_args)                                                           \
	class name##_function : public function_expression                                                       \
	{                                                                                                        \
	  public:                                                                                                \
		explicit name##_function(const args_list& args)                                                      \
		    : function_expression(#name, args, min_args, max_args)                                           \
		{                                                                                                    \
		}                                                                                                    \
		variant execute(const formula_callable& variables) const override;                                   \
	};                                                                                                       \
	variant name##_function::execute(const formula_callable& variables) const

// Each family adds its own rows.
void add_control_functions(function_table& table);
void add_math_functions(function_table& table);
void add_list_functions(function_table& table);
void add_shape_functions(function_table& table);
void add_string_functions(function_table& table);
void add_color_functions(function_table& table);

// A list value built from the elements of a vector (which is left empty).
inline variant make_list(std::vector<variant>& items)
{
	return variant(&items);
}

// Elements as the list functions read them: null is empty, an object is itself.
inline int element_count(const variant& v)
{
	return static_cast<int>(v.num_elements());
}

// The most elements range() builds, a repeated list holds and the most dice
// one roll throws: past it a formula mistake would exhaust memory or time.
extern const std::int64_t max_range_length;

// Past max_range_length, writes "ERROR: <what> of <count> <unit> is more than
// the 16777216 <limit>" and raises formula_error. The check belongs to the
// operation when it runs: while the parser folds constants it refuses the fold
// instead, since a branch never taken must not refuse the formula.
void check_count(std::int64_t count, const char* what, const char* unit, const char* limit);

// The same for a size found only to pass the bound (the text of a list that
// holds one long list many times over is far larger than its memory, and is
// not written out whole to be counted): writes "ERROR: <what> more than the
// 16777216 <unit> <limit>", what saying who does what ("str() writes").
[[noreturn]] void refuse_past_bound(const char* what, const char* unit, const char* limit);

// a + b as the operator gives it, with a joined list or string held to
// max_range_length: doubling a value at every step would otherwise exhaust
// memory within seconds.
variant add_values(const variant& a, const variant& b);

// What add_values makes of text + v, for any v but a map, appended to text in
// place (held to the same bound): a sum of many pieces joins them into one text.
void append_joined(std::string& text, const variant& v);

} // namespace builtins
} // namespace game_logic
