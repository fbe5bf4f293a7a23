// What the sources of the object script functions share: one class per row of the function table, the
// two property functions the symbol table makes itself, and the argument conversions every function uses.
#pragma once

#include <string>
#include <typeinfo>

#include "core/variant.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_function.hpp"
#include "objects/custom_object_commands.hpp"
#include "objects/entity.hpp"

class level;

namespace object_functions
{

// The value of argument expression e, evaluated with its text on the formula
// call stack.
inline variant eval(const game_logic::expression_ptr& e, const game_logic::formula_callable& variables)
{
	return e->evaluate(variables);
}

// Null gives 0, a decimal is truncated toward zero; other kinds are a type error.
inline int int_value(const variant& v)
{
	return v.as_int();
}

// The entity an object value holds; anything else (null included) is a type
// error, an object that is no entity with "could not convert type".
entity_ptr entity_value(const variant& v);

// The entity an object value holds, or null for any other value.
entity_ptr entity_or_null(const variant& v);

// The level an object value holds; any other kind is a type error, an object
// that is no level "could not convert type". Only for the call: no reference
// is kept.
const level& level_value(const variant& v);

} // namespace object_functions

// One class per row, named after the row with "_function" appended; the
// source of the row's kind of work (sound_functions.cpp, spawn_functions.cpp,
// save_functions.cpp and the others beside them) defines its execute.
#define OBJECT_FUNCTION(fn, min_args, max_args, help)                                                        \
	class fn##_function : public game_logic::function_expression                                             \
	{                                                                                                        \
	  public:                                                                                                \
		explicit fn##_function(const args_list& args)                                                        \
		    : function_expression(#fn, args, min_args, max_args) {}                                          \
		variant execute(const game_logic::formula_callable& variables) const override;                       \
	};
#include "objects/object_function_table.hpp"
#undef OBJECT_FUNCTION

// The by-slot commands of "set" and "add": a slot of the executing object and a value.
class slot_command : public entity_command_callable
{
  public:
	slot_command(int slot, const variant& value) : slot_(slot), value_(value) {}
	int slot() const { return slot_; }
	const variant& value() const { return value_; }
	// Only for the function that made the command, while it holds the only reference.
	void set_held_value(const variant& value) { value_ = value; }

  protected:
	int slot_;
	variant value_;
};

// The message of "debug", shown on screen when an object executes it.
class debug_command : public entity_command_callable
{
  public:
	explicit debug_command(const std::string& text) : text_(text) {}
	void execute(level& lvl, entity& ob) const override;
	const std::string& text() const { return text_; }

  private:
	std::string text_;
};

// "set" and "add": with two arguments whose first names a property of the
// objects' slot table the formula is compiled against, the slot is fixed when
// the formula is compiled and the command is reused while no one else holds
// it. Any other key, or an assignable first argument (other.x), gives a
// command by name; anything else is the general form (target,) key, value.
class property_function : public game_logic::function_expression
{
  public:
	property_function(const char* name, bool add, const args_list& args,
	                  const game_logic::formula_callable_definition* callable_def);
	~property_function() override;
	variant execute(const game_logic::formula_callable& variables) const override;

	// The call when it is the whole of a handler and has a slot, else null. The
	// classes are told by the addresses of their type records: should those
	// differ, the handler only takes the general way.
	static const property_function* whole_slot_handler(const game_logic::formula& handler);
	// What executing such a handler and then the command of its value does,
	// without making the value: the value argument evaluated as the handler's
	// execution evaluates it, the same command filled in (or a new one while
	// another holds it), then executed on the object against the current
	// level, held while it runs as the value would hold it.
	void run_as_handler(const game_logic::formula& handler, entity& ob) const;

  private:
	// The command of a slot call with its value, reused while the call holds
	// the only reference.
	slot_command& held_command(const variant& value) const;
	// The parts of run_as_handler: the add of a number, and the command's way.
	void add_number_by_slot(const variant& value, entity& ob) const;
	void run_command_as_handler(const variant& value, entity& ob) const;

	// A new named command (set_command or add_command) on the target.
	variant make_command(const variant& target, const std::string& key, const variant& value) const;

	bool add_;
	// The key known at compile time, or "" when the first argument gives none.
	std::string key_;
	int slot_;
	mutable boost::intrusive_ptr<slot_command> cmd_;
};

class set_function : public property_function
{
  public:
	set_function(const args_list& args, const game_logic::formula_callable_definition* callable_def)
	    : property_function("set", false, args, callable_def)
	{
	}
};

class add_function : public property_function
{
  public:
	add_function(const args_list& args, const game_logic::formula_callable_definition* callable_def)
	    : property_function("add", true, args, callable_def)
	{
	}
};

inline const property_function* property_function::whole_slot_handler(const game_logic::formula& handler)
{
	const game_logic::formula_expression* const e = handler.expression().get();
	if (e == nullptr) {
		return nullptr;
	}
	const std::type_info* const t = &typeid(*e);
	if (t != &typeid(set_function) && t != &typeid(add_function)) {
		return nullptr;
	}
	const property_function* const p = static_cast<const property_function*>(e);
	return p->slot_ >= 0 ? p : nullptr;
}
