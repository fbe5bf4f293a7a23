// The base of every node of a parsed formula, and the evaluation wrapper that keeps the formula call stack.
#pragma once

#include <string>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_fwd.hpp"

namespace game_logic
{

// An expression that names no member of an object (a literal, a call) asked for the member it names:
// no mistake of the data, its caller reads the target another way.
struct not_a_member_target : formula_error {
};

class formula_expression
{
  public:
	explicit formula_expression(const char* name = nullptr) : name_(name) {}
	virtual ~formula_expression();

	// Every child is evaluated through here: the node's text is on the call
	// stack while it runs, and popped again on every exit.
	variant evaluate(const formula_callable& variables) const
	{
		call_stack_entry entry(str_.c_str());
		return execute(variables);
	}

	virtual variant static_evaluate(const formula_callable& variables) const { return evaluate(variables); }
	virtual bool is_identifier(std::string* id = nullptr) const;
	virtual variant literal_string() const;
	// A replacement node, or null to keep this one.
	virtual expression_ptr optimize() const;
	virtual bool get_constant(variant& value) const;
	virtual const formula_callable_definition* get_type_definition() const;
	// The object and member name an assignment target such as a.b.x denotes; not_a_member_target for an
	// expression that denotes none.
	virtual variant evaluate_member_owner(const formula_callable& variables, std::string& id) const;
	virtual variant execute(const formula_callable& variables) const = 0;

	const char* name() const { return name_; }
	const std::string& str() const { return str_; }
	void set_str(const std::string& str) { str_ = str; }

  protected:
	void set_name(const char* name) { name_ = name; }

  private:
	struct call_stack_entry {
		explicit call_stack_entry(const char* text) { push_call_stack(text); }
		~call_stack_entry() { pop_call_stack(); }
	};

	const char* name_;
	std::string str_;
};

// A value fixed at parse time (a folded constant).
class variant_expression : public formula_expression
{
  public:
	explicit variant_expression(const variant& v) : formula_expression("_var"), v_(v) {}
	bool get_constant(variant& value) const override
	{
		value = v_;
		return true;
	}
	variant execute(const formula_callable&) const override { return v_; }

  private:
	variant v_;
};

} // namespace game_logic
