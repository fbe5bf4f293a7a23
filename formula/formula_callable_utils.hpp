// Callables that layer a few names over another callable: chained scopes, a value's members, user-function
// arguments.
#pragma once

#include <string>
#include <vector>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"

namespace game_logic
{

// Asks main first and backup for whatever main answers with null. Both borrowed.
class formula_callable_with_backup : public formula_callable
{
  public:
	formula_callable_with_backup(const formula_callable& main, const formula_callable& backup)
	    : formula_callable(false), main_(main), backup_(backup), main_holder_(hold_if_counted(main)),
	      backup_holder_(hold_if_counted(backup))
	{
	}
	~formula_callable_with_backup() override;
	void get_inputs(std::vector<formula_input>* inputs) const override;
	variant get_value(const std::string& key) const override;

  private:
	const formula_callable& main_;
	const formula_callable& backup_;
	// A function value made in this scope may outlive the caller's evaluation.
	const_formula_callable_ptr main_holder_, backup_holder_;
};

// The members of one value in front of a borrowed backup.
class formula_variant_callable_with_backup : public formula_callable
{
  public:
	formula_variant_callable_with_backup(const variant& var, const formula_callable& backup)
	    : formula_callable(false), var_(var), backup_(backup), backup_holder_(hold_if_counted(backup))
	{
	}
	~formula_variant_callable_with_backup() override;
	void get_inputs(std::vector<formula_input>* inputs) const override;
	variant get_value(const std::string& key) const override;

  private:
	variant var_;
	const formula_callable& backup_;
	// A function value made in this scope may outlive the caller's evaluation.
	const_formula_callable_ptr backup_holder_;
};

// The argument values of one user-function call, by position.
class slot_formula_callable : public formula_callable
{
  public:
	slot_formula_callable() : formula_callable(true), names_(nullptr) {}
	~slot_formula_callable() override;

	void set_names(const std::vector<std::string>* names) { names_ = names; }
	void add(const variant& value) { values_.push_back(value); }
	void set_fallback(const formula_callable_ptr& fallback) { fallback_ = fallback; }
	// Drops names, values and fallback; the value list keeps its storage.
	void clear()
	{
		names_ = nullptr;
		values_.clear();
		fallback_.reset();
	}
	size_t num_values() const { return values_.size(); }

	variant get_value(const std::string& key) const override;
	variant get_value_by_slot(int slot) const override;

  private:
	const std::vector<std::string>* names_;
	std::vector<variant> values_;
	formula_callable_ptr fallback_;
};

} // namespace game_logic
