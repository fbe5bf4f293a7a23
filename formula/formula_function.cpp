// Function call nodes, symbol tables with their backups, user-defined functions, and the built-in table's
// lookup.
#include "formula/formula_function.hpp"

#include <iostream>

#include "formula/formula.hpp"
#include "formula/formula_builtins_internal.hpp"
#include "formula/formula_callable_utils.hpp"

namespace game_logic
{

// Turns a call written as a name and arguments into an expression node, and runs the calls of
// user-defined functions. Lookup starts in the free create_function, goes through a symbol table
// and its backups, and ends at the table of built-ins; a null result means nobody knows the name.
// While a function's body is being compiled, recursive_function_symbol_table hands out nodes
// without a body, and resolve_recursive_calls must supply it before they can run. Executing a user
// call evaluates the arguments in the caller's scope, then runs the body in a slot scope that the
// node keeps for reuse.
function_expression::function_expression(const std::string& name, const args_list& args, int min_args,
                                         int max_args)
    : name_(name), args_(args)
{
	// The base keeps the bare pointer, so it has to point into the member name_, which lives as
	// long as the node, and not into the parameter.
	set_name(name_.c_str());
	const int n = static_cast<int>(args_.size());
	// Both bounds are inclusive: with min 1 and max -1, one or more arguments pass and none fails.
	if ((min_args >= 0 && n < min_args) || (max_args >= 0 && n > max_args)) {
		std::cerr << "ERROR: incorrect number of arguments to function '" << name << "': expected ["
		          << min_args << "," << max_args << "], found " << n << "\n";
		throw formula_error();
	}
}

function_expression::~function_expression() {}

formula_function_expression_ptr formula_function::generate(const std::vector<expression_ptr>& call_args) const
{
	return formula_function_expression_ptr(
	    new formula_function_expression(name, call_args, formula, precondition, args));
}

function_symbol_table::~function_symbol_table() {}

void function_symbol_table::add_formula_function(const std::string& name, const formula_ptr& formula,
                                                 const formula_ptr& precondition,
                                                 const std::vector<std::string>& args)
{
	// Defining a name again replaces its record, while call nodes generated earlier keep the
	// formula they were built with.
	functions_[name] = formula_function(name, formula, precondition, args);
}

expression_ptr function_symbol_table::create_function(const std::string& fn,
                                                      const std::vector<expression_ptr>& args,
                                                      const formula_callable_definition* callable_def) const
{
	auto i = functions_.find(fn);
	// A name found here hides the same name in the backup. A wrong argument count then throws from
	// generate; the backup is not tried.
	if (i != functions_.end()) {
		return i->second.generate(args);
	}
	if (backup_) {
		return backup_->create_function(fn, args, callable_def);
	}
	return expression_ptr();
}

std::vector<std::string> function_symbol_table::function_names() const
{
	std::vector<std::string> names;
	names.reserve(functions_.size());
	for (const auto& f : functions_) {
		names.push_back(f.first);
	}
	return names;
}

recursive_function_symbol_table::recursive_function_symbol_table(const std::string& fn,
                                                                 const std::vector<std::string>& args,
                                                                 const function_symbol_table* backup)
    : name_(fn), stub_(fn, formula_ptr(), formula_ptr(), args), backup_(backup)
{
}

recursive_function_symbol_table::~recursive_function_symbol_table() {}

expression_ptr
recursive_function_symbol_table::create_function(const std::string& fn,
                                                 const std::vector<expression_ptr>& args,
                                                 const formula_callable_definition* callable_def) const
{
	// Tested before the backup, so inside its own body the function hides an outer one of the same
	// name. The node is remembered because its formula is still null.
	if (fn == name_) {
		formula_function_expression_ptr call = stub_.generate(args);
		pending_calls_.push_back(call);
		return call;
	}
	if (backup_) {
		return backup_->create_function(fn, args, callable_def);
	}
	return expression_ptr();
}

void recursive_function_symbol_table::resolve_recursive_calls(const const_formula_ptr& f)
{
	for (const formula_function_expression_ptr& call : pending_calls_) {
		call->set_recursive_formula(f);
	}
}

formula_function_expression::formula_function_expression(const std::string& name, const args_list& args,
                                                         const const_formula_ptr& formula,
                                                         const const_formula_ptr& precondition,
                                                         const std::vector<std::string>& arg_names)
    : function_expression(name, args, static_cast<int>(arg_names.size()), static_cast<int>(arg_names.size())),
      formula_(formula), precondition_(precondition), arg_names_(arg_names), star_arg_(-1)
{
	// The names are this node's own copy, so cutting the star leaves the function's record as it
	// was. For example {"a", "obj*"} becomes {"a", "obj"} with star_arg_ 1.
	for (size_t n = 0; n != arg_names_.size(); ++n) {
		std::string& arg = arg_names_[n];
		if (!arg.empty() && arg[arg.size() - 1] == '*') {
			arg.resize(arg.size() - 1);
			star_arg_ = static_cast<int>(n);
			break;
		}
	}
}

formula_function_expression::~formula_function_expression() {}

variant formula_function_expression::execute(const formula_callable& variables) const
{
	// Holding the body in a local pointer keeps it alive for the whole call, even when the node
	// itself refers to it only weakly.
	const_formula_ptr body = formula_ ? formula_ : recursive_formula_.lock();
	if (!body) {
		// A recursive call folded while its own body is still being built has
		// nothing to run yet: it is not a constant.
		check_non_static();
		// Otherwise only a function value that outlived the function it calls gets here.
		std::cerr << "ERROR: call of function '" << function_name() << "' after its definition is gone\n";
		throw formula_error();
	}
	// Another activation of this node, or a value from an earlier call, may
	// still hold the kept scope; then this call gets a fresh one.
	if (!callable_ || callable_->refcount() != 1) {
		callable_.reset(new slot_formula_callable);
	}
	boost::intrusive_ptr<slot_formula_callable> scope;
	// The scope is taken out of the node before any argument is evaluated. In a recursive function
	// an argument or the body can reach this same node again; it then finds callable_ empty and
	// makes its own scope.
	scope.swap(callable_);
	scope->set_names(&arg_names_);
	for (size_t n = 0; n != arg_names_.size(); ++n) {
		// Arguments see the caller's variables, not each other. Indexing args() by parameter is in
		// range because the constructor demanded equal counts.
		const variant value = args()[n]->evaluate(variables);
		scope->add(value);
		if (static_cast<int>(n) == star_arg_) {
			value.must_be(variant::TYPE_OBJECT);
			// Names that match no parameter are now looked up in this object; without a fallback,
			// slot_formula_callable throws formula_error for them.
			scope->set_fallback(formula_callable_ptr(value.mutable_callable()));
		}
	}
	// A false precondition is only reported, and the body still runs. The report evaluates each
	// argument a second time.
	if (precondition_ && !precondition_->execute(*scope).as_bool()) {
		std::cerr << "FAILED function precondition for function '" << body->str() << "' with arguments: ";
		for (size_t n = 0; n != arg_names_.size(); ++n) {
			std::cerr << "  arg " << (n + 1) << ": " << args()[n]->evaluate(variables).to_debug_string()
			          << "\n";
		}
	}
	variant result = body->execute(*scope);
	scope->clear();
	// Reached only when the body returns normally; after a throw the scope is let go and a later
	// call makes another. If a nested activation left its scope here meanwhile, the swap moves
	// that one into the local pointer, which drops it on return.
	callable_.swap(scope);
	return result;
}

namespace
{

const builtins::function_table& get_builtin_function_table()
{
	// Built once, on first use; a new family of built-ins must be added in this function to be
	// found.
	static const builtins::function_table table = [] {
		builtins::function_table t;
		builtins::add_control_functions(t);
		builtins::add_math_functions(t);
		builtins::add_list_functions(t);
		builtins::add_shape_functions(t);
		builtins::add_string_functions(t);
		builtins::add_color_functions(t);
		return t;
	}();
	return table;
}

} // namespace

expression_ptr create_function(const std::string& fn, const std::vector<expression_ptr>& args,
                               const function_symbol_table* symbols,
                               const formula_callable_definition* callable_def)
{
	if (symbols) {
		// Asking the symbols first lets a user-defined function replace a built-in of the same
		// name.
		expression_ptr result = symbols->create_function(fn, args, callable_def);
		if (result) {
			return result;
		}
	}
	const builtins::function_table& table = get_builtin_function_table();
	auto i = table.find(fn);
	if (i == table.end()) {
		return expression_ptr();
	}
	return i->second->create(args);
}

std::vector<std::string> builtin_function_names()
{
	std::vector<std::string> names;
	for (const auto& row : get_builtin_function_table()) {
		names.push_back(row.first);
	}
	return names;
}

bool function_args_use_caller_definition(const std::string& name)
{
	// The match is on the name alone, so a user-defined function called "map" also gets false.
	static const char* const own_scope[] = {"choose", "filter", "find", "map"};
	for (const char* n : own_scope) {
		if (name == n) {
			return false;
		}
	}
	return true;
}

} // namespace game_logic
