// The formula operators: the generic binary node, short-circuit and/or, unary not and minus, and the integer
// fast paths.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/random.hpp"
#include "formula/formula.hpp"
#include "formula/formula_builtins_internal.hpp"
#include "formula/formula_internal.hpp"

namespace game_logic
{
namespace internal
{

namespace
{

// "and" and "or": the right side is evaluated only when the left one's truth is
// not stop_on; otherwise the left value itself is the result.
template <bool stop_on> class short_circuit_expression : public formula_expression
{
  public:
	short_circuit_expression(const char* name, const expression_ptr& left, const expression_ptr& right)
	    : formula_expression(name), left_(left), right_(right)
	{
	}
	variant execute(const formula_callable& variables) const override
	{
		variant left = left_->evaluate(variables);
		if (left.as_bool() == stop_on) {
			return left;
		}
		return right_->evaluate(variables);
	}

  private:
	expression_ptr left_, right_;
};

// An operator with an int constant on one side, the right one unless
// constant_first. An int or null operand takes the int arithmetic; any other
// (a decimal, a list, a string) the operator as the generic node applies it,
// in the order written. With slot_operand, the operand is a slot read (x in
// x + 1, the commonest operand), which is read without the call into its node.
template <typename Op, bool slot_operand> class integer_operator_expression : public formula_expression
{
  public:
	integer_operator_expression(const char* name, const expression_ptr& operand, int constant,
	                            bool constant_first)
	    : formula_expression(name), operand_(operand), constant_(constant), constant_first_(constant_first)
	{
	}
	variant execute(const formula_callable& variables) const override
	{
		const variant x = slot_operand ? operand_by_slot(variables) : operand_->evaluate(variables);
		if (x.is_int() || x.is_null()) {
			return variant(Op::on_int(x.as_int(), constant_));
		}
		return constant_first_ ? Op::on_other(variant(constant_), x) : Op::on_other(x, variant(constant_));
	}

  private:
	// What evaluating the slot read does: its text on the call stack while the
	// slot is read.
	variant operand_by_slot(const formula_callable& variables) const
	{
		push_call_stack(operand_->str().c_str());
		struct pop_on_exit {
			~pop_on_exit() { pop_call_stack(); }
		} pop;
		return variables.get_value_by_slot(static_cast<const slot_identifier_expression&>(*operand_).slot());
	}

	expression_ptr operand_;
	int constant_;
	bool constant_first_;
};

int wrap(std::int64_t v)
{
	return static_cast<int>(static_cast<std::uint32_t>(v));
}
variant truth(bool b)
{
	return variant(b ? 1 : 0);
}

// A list times n is the list repeated |n| times, held to the bound of range().
variant multiply(const variant& left, const variant& right)
{
	if (left.is_list()) {
		const std::int64_t times = std::abs(static_cast<std::int64_t>(right.as_int()));
		builtins::check_count(times * static_cast<std::int64_t>(left.num_elements()), "repeated list",
		                      "elements", "a list may get from it");
	}
	return left * right;
}

struct add_op {
	static int on_int(int a, int c) { return wrap(std::int64_t(a) + c); }
	static variant on_other(const variant& x, const variant& c) { return builtins::add_values(x, c); }
};
struct sub_op {
	static int on_int(int a, int c) { return wrap(std::int64_t(a) - c); }
	static variant on_other(const variant& x, const variant& c) { return x - c; }
};
struct mul_op {
	static int on_int(int a, int c) { return wrap(std::int64_t(a) * c); }
	static variant on_other(const variant& x, const variant& c) { return multiply(x, c); }
};
struct div_op {
	// INT_MIN / -1 does not fit: it wraps to INT_MIN instead of trapping.
	static int on_int(int a, int c) { return wrap(std::int64_t(a) / c); }
	static variant on_other(const variant& x, const variant& c) { return x / c; }
};
struct eq_op {
	static int on_int(int a, int c) { return a == c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x == c); }
};
struct ne_op {
	static int on_int(int a, int c) { return a != c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x != c); }
};
struct lt_op {
	static int on_int(int a, int c) { return a < c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x < c); }
};
struct gt_op {
	static int on_int(int a, int c) { return a > c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x > c); }
};
struct le_op {
	static int on_int(int a, int c) { return a <= c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x <= c); }
};
struct ge_op {
	static int on_int(int a, int c) { return a >= c; }
	static variant on_other(const variant& x, const variant& c) { return truth(x >= c); }
};

template <typename Op>
expression_ptr fast_path(const char* name, const expression_ptr& operand, int constant,
                         bool constant_first = false)
{
	// The exact class: only its execute is known to be the slot read.
	if (typeid(*operand) == typeid(slot_identifier_expression)) {
		return expression_ptr(
		    new integer_operator_expression<Op, true>(name, operand, constant, constant_first));
	}
	return expression_ptr(
	    new integer_operator_expression<Op, false>(name, operand, constant, constant_first));
}

variant divide(const variant& left, const variant& right)
{
	if (right.as_int() != 0) {
		return left / right;
	}
	return variant(left.as_int() > 0 ? INT_MAX : INT_MIN);
}

variant roll_dice(const variant& left, const variant& right)
{
	const int dice = left.as_int();
	const int sides = right.as_int();
	if (dice <= 0 || sides <= 0) {
		return variant(0);
	}
	builtins::check_count(dice, "dice roll", "dice", "one roll may throw");
	std::int64_t sum = 0;
	for (int n = 0; n != dice; ++n) {
		sum += rng::generate() % sides + 1;
	}
	return variant(wrap(sum));
}

variant membership(const variant& left, const variant& right)
{
	if (!right.is_list()) {
		return variant();
	}
	const int n = right.num_elements();
	for (int i = 0; i != n; ++i) {
		if (left == right[i]) {
			return variant(1);
		}
	}
	return variant(0);
}

int operator_code(const std::string& op)
{
	static const struct {
		const char* text;
		int code;
	} words[] = {{"in", OP_IN},  {"and", OP_AND}, {"or", OP_OR},
	             {"!=", OP_NEQ}, {"<=", OP_LTE},  {">=", OP_GTE}};
	int code = op.empty() ? 'd' : static_cast<unsigned char>(op[0]);
	for (const auto& w : words) {
		if (op == w.text) {
			code = w.code;
		}
	}
	// "not" is the one operator word that is no binary operator: between two
	// operands it is a mistake, not a dice roll.
	if (op == "not") {
		std::cerr << "illegal binary operator: '" << op << "'\n";
		throw formula_error();
	}
	return code;
}

// The binary operator of that code on two values (and and or with both
// evaluated: their short-circuit nodes evaluate the right one only when needed).
inline variant apply_operator(int op, const variant& left, const variant& right)
{
	switch (op) {
	case OP_IN:
		return membership(left, right);
	case OP_AND:
		return left.as_bool() ? right : left;
	case OP_OR:
		return left.as_bool() ? left : right;
	case OP_NEQ:
		return truth(left != right);
	case OP_LTE:
		return truth(left <= right);
	case OP_GTE:
		return truth(left >= right);
	case '%':
		return left % right;
	case '*':
		return multiply(left, right);
	case '+':
		return left.is_int() && right.is_int() ? left + right : builtins::add_values(left, right);
	case '-':
		return left - right;
	case '/':
		return divide(left, right);
	case '<':
		return truth(left < right);
	case '=':
		return truth(left == right);
	case '>':
		return truth(left > right);
	case '^':
		return left ^ right;
	default:
		return roll_dice(left, right);
	}
}

} // namespace

operator_expression::operator_expression(const std::string& op, const expression_ptr& left,
                                         const expression_ptr& right)
    : formula_expression("_op"), op_(operator_code(op)), left_(left), right_(right)
{
}

variant operator_expression::execute(const formula_callable& variables) const
{
	const variant left = left_->evaluate(variables);
	const variant right = right_->evaluate(variables);
	return apply_operator(op_, left, right);
}

operator_chain_expression::operator_chain_expression(std::vector<expression_ptr> operands,
                                                     const std::vector<std::string>& ops)
    : formula_expression("_chain"), operands_(std::move(operands))
{
	ops_.reserve(ops.size());
	for (const std::string& op : ops) {
		ops_.push_back(operator_code(op));
	}
}

variant operator_chain_expression::execute(const formula_callable& variables) const
{
	variant value = operands_.front()->evaluate(variables);
	for (size_t i = 0; i != ops_.size(); ++i) {
		const formula_expression& next = *operands_[i + 1];
		// "and" and "or" as their short-circuit nodes in a tree.
		if (ops_[i] == OP_AND) {
			if (value.as_bool()) {
				value = next.evaluate(variables);
			}
		} else if (ops_[i] == OP_OR) {
			if (!value.as_bool()) {
				value = next.evaluate(variables);
			}
		} else {
			const variant right = next.evaluate(variables);
			value = apply_operator(ops_[i], value, right);
		}
	}
	return value;
}

expression_ptr operator_expression::optimize() const
{
	if (op_ == OP_AND) {
		return expression_ptr(new short_circuit_expression<false>("_and", left_, right_));
	} else if (op_ == OP_OR) {
		return expression_ptr(new short_circuit_expression<true>("_or", left_, right_));
	}
	variant c;
	if (right_->get_constant(c) && c.is_int()) {
		const int k = c.as_int();
		switch (op_) {
		case '+':
			return fast_path<add_op>("_add", left_, k);
		case '-':
			return fast_path<sub_op>("_sub", left_, k);
		case '*':
			return fast_path<mul_op>("_mul", left_, k);
		case '/':
			return k == 0 ? expression_ptr() : fast_path<div_op>("_div", left_, k);
		case '=':
			return fast_path<eq_op>("_eq", left_, k);
		case OP_NEQ:
			return fast_path<ne_op>("_ne", left_, k);
		case '<':
			return fast_path<lt_op>("_lt", left_, k);
		case '>':
			return fast_path<gt_op>("_gt", left_, k);
		case OP_LTE:
			return fast_path<le_op>("_le", left_, k);
		case OP_GTE:
			return fast_path<ge_op>("_ge", left_, k);
		default:
			return expression_ptr();
		}
	}
	if (left_->get_constant(c) && c.is_int()) {
		if (op_ == '*') {
			return fast_path<mul_op>("_mul", right_, c.as_int(), true);
		} else if (op_ == '+') {
			return fast_path<add_op>("_add", right_, c.as_int(), true);
		}
	}
	return expression_ptr();
}

unary_operator_expression::unary_operator_expression(const std::string& op, const expression_ptr& operand)
    : formula_expression("_unary"), operand_(operand)
{
	if (op == "not") {
		op_ = 0;
	} else if (op == "-") {
		op_ = 1;
	} else {
		std::cerr << "illegal unary operator: '" << op << "'\n";
		throw formula_error();
	}
}

variant unary_operator_expression::execute(const formula_callable& variables) const
{
	const variant v = operand_->evaluate(variables);
	if (op_ == 0) {
		return variant(v.as_bool() ? 0 : 1);
	}
	return -v;
}

} // namespace internal
} // namespace game_logic
