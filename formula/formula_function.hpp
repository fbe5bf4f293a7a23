// Calls of named functions: the node base with its argument-count check, symbol tables, user functions and
// the built-in table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "formula/formula_expression.hpp"
#include "formula/formula_fwd.hpp"

namespace game_logic
{

class slot_formula_callable;

class function_expression : public formula_expression
{
  public:
	typedef std::vector<expression_ptr> args_list;
	// A negative bound leaves that side open. Throws formula_error on a bad count.
	function_expression(const std::string& name, const args_list& args, int min_args, int max_args);
	~function_expression() override;

	const std::string& function_name() const { return name_; }

  protected:
	const args_list& args() const { return args_; }

  private:
	std::string name_;
	args_list args_;
};

class formula_function_expression;
typedef boost::shared_ptr<formula_function_expression> formula_function_expression_ptr;

// The record of one user-defined function.
struct formula_function {
	formula_function() {}
	formula_function(const std::string& name, const formula_ptr& formula, const formula_ptr& precondition,
	                 const std::vector<std::string>& args)
	    : name(name), formula(formula), precondition(precondition), args(args)
	{
	}

	formula_function_expression_ptr generate(const std::vector<expression_ptr>& args) const;

	std::string name;
	formula_ptr formula;
	formula_ptr precondition;
	std::vector<std::string> args; // a star argument still ends in "*"
};

class function_symbol_table
{
  public:
	function_symbol_table() : backup_(nullptr) {}
	virtual ~function_symbol_table();
	virtual void add_formula_function(const std::string& name, const formula_ptr& formula,
	                                  const formula_ptr& precondition, const std::vector<std::string>& args);
	// The call node for the name, or null when no table in the chain knows it.
	virtual expression_ptr create_function(const std::string& fn, const std::vector<expression_ptr>& args,
	                                       const formula_callable_definition* callable_def) const;
	// This table's own names in ascending order; never the backup's.
	std::vector<std::string> function_names() const;
	void set_backup(const function_symbol_table* backup) { backup_ = backup; }
	const function_symbol_table* backup() const { return backup_; }

  private:
	std::map<std::string, formula_function> functions_;
	const function_symbol_table* backup_;
};

// The table a function body is compiled with, so that the body can call the
// function being defined before it exists.
class recursive_function_symbol_table : public function_symbol_table
{
  public:
	recursive_function_symbol_table(const std::string& fn, const std::vector<std::string>& args,
	                                const function_symbol_table* backup);
	~recursive_function_symbol_table() override;
	expression_ptr create_function(const std::string& fn, const std::vector<expression_ptr>& args,
	                               const formula_callable_definition* callable_def) const override;
	void resolve_recursive_calls(const const_formula_ptr& f);

  private:
	std::string name_;
	formula_function stub_;
	const function_symbol_table* backup_;
	mutable std::vector<formula_function_expression_ptr> pending_calls_;
};

// A call of a user-defined function.
class formula_function_expression : public function_expression
{
  public:
	formula_function_expression(const std::string& name, const args_list& args,
	                            const const_formula_ptr& formula, const const_formula_ptr& precondition,
	                            const std::vector<std::string>& arg_names);
	~formula_function_expression() override;
	variant execute(const formula_callable& variables) const override;

	// A call inside the body of the function it calls: it refers to the body
	// without owning it, since the body owns the call (an owning pointer
	// would be a cycle that is never freed).
	void set_recursive_formula(const const_formula_ptr& f) { recursive_formula_ = f; }

  private:
	const_formula_ptr formula_;
	boost::weak_ptr<const formula> recursive_formula_;
	const_formula_ptr precondition_;
	std::vector<std::string> arg_names_;
	int star_arg_;
	// The argument scope kept between calls so a call allocates nothing.
	mutable boost::intrusive_ptr<slot_formula_callable> callable_;
};

// Resolves one call written as name(args): the symbol table chain first, then the built-ins.
expression_ptr create_function(const std::string& fn, const std::vector<expression_ptr>& args,
                               const function_symbol_table* symbols,
                               const formula_callable_definition* callable_def);

// The 55 built-in names in ascending byte order.
std::vector<std::string> builtin_function_names();

// False for the four functions whose arguments are evaluated in scopes of their own.
bool function_args_use_caller_definition(const std::string& name);

} // namespace game_logic
