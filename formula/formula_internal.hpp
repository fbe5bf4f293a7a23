// Node classes of the formula module (identifiers, literals, lists, maps, access, where, lambdas, operators)
// and the parser's entry points.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_fwd.hpp"
#include "formula/formula_tokenizer.hpp"

namespace game_logic
{

// Thrown only inside constant folding: the expression reads something that is not constant.
struct non_static_expression_exception {
};

namespace internal
{

class identifier_expression : public formula_expression
{
  public:
	identifier_expression(const std::string& id, const formula_callable_definition* def)
	    : formula_expression("_id"), id_(id), definition_(def)
	{
	}
	bool is_identifier(std::string* id) const override;
	expression_ptr optimize() const override;
	const formula_callable_definition* get_type_definition() const override;
	variant evaluate_member_owner(const formula_callable& variables, std::string& id) const override;
	variant execute(const formula_callable& variables) const override;
	const std::string& id() const { return id_; }

  private:
	std::string id_;
	const formula_callable_definition* definition_;
};

class slot_identifier_expression : public formula_expression
{
  public:
	slot_identifier_expression(int slot, const std::string& id, const formula_callable_definition* def)
	    : formula_expression("_id"), slot_(slot), id_(id), definition_(def)
	{
	}
	bool is_identifier(std::string* id) const override;
	const formula_callable_definition* get_type_definition() const override;
	variant evaluate_member_owner(const formula_callable& variables, std::string& id) const override;
	variant execute(const formula_callable& variables) const override;
	int slot() const { return slot_; }

  private:
	int slot_;
	std::string id_;
	const formula_callable_definition* definition_;
};

class const_identifier_expression : public formula_expression
{
  public:
	explicit const_identifier_expression(const std::string& id);
	variant execute(const formula_callable&) const override { return v_; }

  private:
	variant v_;
};

class integer_expression : public formula_expression
{
  public:
	explicit integer_expression(int i) : formula_expression("_int"), v_(i) {}
	variant execute(const formula_callable&) const override { return v_; }

  private:
	variant v_;
};

class decimal_expression : public formula_expression
{
  public:
	explicit decimal_expression(const variant& d) : formula_expression("_decimal"), v_(d) {}
	variant execute(const formula_callable&) const override { return v_; }

  private:
	variant v_;
};

class null_expression : public formula_expression
{
  public:
	null_expression() : formula_expression("_null") {}
	variant execute(const formula_callable&) const override { return variant(); }
};

class string_expression : public formula_expression
{
  public:
	string_expression(std::string text, bool translate);
	variant literal_string() const override;
	variant execute(const formula_callable& variables) const override;

  private:
	struct substitution {
		int pos;
		const_formula_ptr calculation;
	};
	variant v_;
	std::vector<substitution> subs_;
};

class list_expression : public formula_expression
{
  public:
	explicit list_expression(const std::vector<expression_ptr>& items)
	    : formula_expression("_list"), items_(items)
	{
	}
	variant static_evaluate(const formula_callable& variables) const override;
	variant execute(const formula_callable& variables) const override { return static_evaluate(variables); }

  private:
	std::vector<expression_ptr> items_;
};

class map_expression : public formula_expression
{
  public:
	explicit map_expression(const std::vector<expression_ptr>& items)
	    : formula_expression("_map"), items_(items)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	std::vector<expression_ptr> items_;
};

class dot_expression : public formula_expression
{
  public:
	dot_expression(const expression_ptr& left, const expression_ptr& right)
	    : formula_expression("_dot"), left_(left), right_(right)
	{
	}
	const formula_callable_definition* get_type_definition() const override;
	variant evaluate_member_owner(const formula_callable& variables, std::string& id) const override;
	variant execute(const formula_callable& variables) const override;

  private:
	expression_ptr left_, right_;
};

class square_bracket_expression : public formula_expression
{
  public:
	square_bracket_expression(const expression_ptr& left, const expression_ptr& key)
	    : formula_expression("_sqbr"), left_(left), key_(key)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	expression_ptr left_, key_;
};

class slice_square_bracket_expression : public formula_expression
{
  public:
	slice_square_bracket_expression(const expression_ptr& left, const expression_ptr& start,
	                                const expression_ptr& end)
	    : formula_expression("_slice_sqbr"), left_(left), start_(start), end_(end)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	expression_ptr left_, start_, end_;
};

class function_call_expression : public formula_expression
{
  public:
	function_call_expression(const expression_ptr& fn, const std::vector<expression_ptr>& args)
	    : formula_expression("_fn"), fn_(fn), args_(args)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	expression_ptr fn_;
	std::vector<expression_ptr> args_;
};

class function_list_expression : public formula_expression
{
  public:
	explicit function_list_expression(const function_symbol_table* symbols)
	    : formula_expression("_function_list"), symbols_(symbols)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	const function_symbol_table* symbols_;
};

typedef std::map<std::string, expression_ptr> where_bindings;
typedef boost::shared_ptr<where_bindings> where_bindings_ptr;

// A where clause's bindings as its scopes read them: in name order, each
// with its value when the expression is a constant.
struct where_binding {
	const std::string* name;
	const formula_expression* expression;
	bool is_constant;
	variant constant;
};
struct where_table {
	where_bindings_ptr bindings;
	std::vector<where_binding> entries;
};
typedef boost::shared_ptr<const where_table> where_table_ptr;

class where_expression : public formula_expression
{
  public:
	// body_may_keep_scope: whether evaluating the body can leave something
	// holding the scope it reads (a function value closing over it, a built-in
	// handing it out); when not, each evaluation's scope lives on its stack.
	where_expression(const expression_ptr& body, const where_bindings_ptr& bindings, bool body_may_keep_scope);
	variant execute(const formula_callable& variables) const override;

  private:
	expression_ptr body_;
	where_table_ptr table_;
	bool body_may_keep_scope_;
};

class lambda_function_expression : public formula_expression
{
  public:
	// The body holds the argument names (formula::function_args).
	explicit lambda_function_expression(const const_formula_ptr& body)
	    : formula_expression(nullptr), body_(body)
	{
	}
	variant execute(const formula_callable& variables) const override;

  private:
	const_formula_ptr body_;
};

// Operator codes: the word and two-character operators, then character codes.
enum { OP_IN = 0, OP_AND, OP_OR, OP_NEQ, OP_LTE, OP_GTE };

class operator_expression : public formula_expression
{
  public:
	operator_expression(const std::string& op, const expression_ptr& left, const expression_ptr& right);
	expression_ptr optimize() const override;
	variant execute(const formula_callable& variables) const override;

  private:
	int op_;
	expression_ptr left_, right_;
};

// A run of operators of one precedence, a + b - c + d ..., longer than the
// parser makes a tree of operator nodes for: each operator is applied in turn
// to the value so far and the next operand, as that tree would, without a
// level of the evaluation's recursion per operator.
class operator_chain_expression : public formula_expression
{
  public:
	// ops[i] stands between operands[i] and operands[i + 1].
	operator_chain_expression(std::vector<expression_ptr> operands, const std::vector<std::string>& ops);
	variant execute(const formula_callable& variables) const override;

  private:
	std::vector<expression_ptr> operands_;
	std::vector<int> ops_;
};

class unary_operator_expression : public formula_expression
{
  public:
	unary_operator_expression(const std::string& op, const expression_ptr& operand);
	variant execute(const formula_callable& variables) const override;

  private:
	int op_;
	expression_ptr operand_;
};

// Every bracket level costs the parser at least one level of its depth limit:
// a text whose brackets nest deeper than this cannot be parsed, which the
// bracket check tells at once instead of after a costly descent.
size_t bracket_depth_limit();
[[noreturn]] void report_bracket_depth();

// A part of the text of the formula this thread is parsing, beginning at at
// within it, as a value of the formula's file at the line where it begins
// (without a place when that formula has none): what a def's body is
// compiled from, so that the body's messages name where it is written.
zml::value text_in_parsed_formula(const std::string& text, std::string::const_iterator at);

// Parses tokens [first, last); never returns null; throws formula_error after its message.
typedef std::vector<formula_tokenizer::token>::const_iterator token_iterator;
expression_ptr parse_expression(token_iterator first, token_iterator last, function_symbol_table* symbols,
                                const formula_callable_definition* definition, bool* foldable);

} // namespace internal

} // namespace game_logic
