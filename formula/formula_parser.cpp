// The formula parser: splits token ranges at their loosest operator, builds nodes, compiles def, and folds
// constants.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string_view>

#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_internal.hpp"

namespace game_logic
{

namespace
{

using formula_tokenizer::token;
using internal::token_iterator;

// Per thread, like the call stack: loader threads compile formulas beside the main thread.
thread_local bool folding_mark = false;
thread_local int static_evaluation_depth = 0;

// The variables of a constant fold: any read means the expression is not constant.
class static_formula_callable : public formula_callable
{
  public:
	static_formula_callable() : formula_callable(false)
	{
		if (folding_mark) {
			throw non_static_expression_exception();
		}
		folding_mark = true;
	}
	~static_formula_callable() override { folding_mark = false; }
	variant get_value(const std::string&) const override { throw non_static_expression_exception(); }
	variant get_value_by_slot(int) const override { throw non_static_expression_exception(); }
};

std::string text_of(token_iterator first, token_iterator last)
{
	if (first == last) {
		return std::string();
	}
	return std::string(first->begin, (last - 1)->end);
}

bool is_text(const token& t, const char* text)
{
	const size_t len = std::char_traits<char>::length(text);
	return static_cast<size_t>(t.end - t.begin) == len && std::equal(t.begin, t.end, text);
}

int operator_precedence(const token& t)
{
	// Looked up by the token's characters in place: parsing is on the load path.
	static const std::map<std::string, int, std::less<>> precedence = [] {
		std::map<std::string, int, std::less<>> m;
		int n = 1;
		for (const char* ops : {"->", "not", "where", "or", "and", "in", "= != < > <= >=", "+ -", "*", "/",
		                        "%", "^", "d", "[ ( ."}) {
			std::string group(ops);
			size_t start = 0;
			while (start < group.size()) {
				size_t end = group.find(' ', start);
				if (end == std::string::npos) {
					end = group.size();
				}
				m[group.substr(start, end - start)] = n;
				start = end + 1;
			}
			++n;
		}
		return m;
	}();
	auto i = precedence.find(std::string_view(&*t.begin, static_cast<size_t>(t.end - t.begin)));
	if (i == precedence.end()) {
		parse_report() << "precedence_map.count(std::string(t.begin,t.end))\n";
		throw formula_error();
	}
	return i->second;
}

const int call_precedence = 14;
// The loosest operators read as runs, "or" (those looser, "->", "not" and
// "where", are no plain binary operators), up to the tightest, "d".
const int lowest_run_precedence = 4;

[[noreturn]] void parse_error(const std::string& message)
{
	parse_report() << message;
	throw formula_error();
}

// The messages that quote the formula's text are made out of line: their
// temporaries would otherwise take room in the frame of every level of a
// nested formula, which the parser's depth bound counts on staying small.
[[gnu::noinline]] std::string quoted(token_iterator first, token_iterator last)
{
	return "'" + message_quote(text_of(first, last)) + "'\n";
}

[[noreturn, gnu::noinline]] void parse_error_quoting(const char* what, token_iterator first, token_iterator last)
{
	parse_error(what + quoted(first, last));
}

[[gnu::noinline]] void warn_quoting(const char* what, token_iterator first, token_iterator last)
{
	parse_report() << what << quoted(first, last);
}

bool is_open(const token& t)
{
	return t.type == formula_tokenizer::TK_OPEN_PAREN || t.type == formula_tokenizer::TK_OPEN_SQUARE ||
	       t.type == formula_tokenizer::TK_OPEN_BRACE;
}
bool is_close(const token& t)
{
	return t.type == formula_tokenizer::TK_CLOSE_PAREN || t.type == formula_tokenizer::TK_CLOSE_SQUARE ||
	       t.type == formula_tokenizer::TK_CLOSE_BRACE;
}

int parse_integer_text(const std::string& text)
{
	const long long v = std::strtoll(text.c_str(), nullptr, 0);
	return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// A literal under a minus, read as one negative number: the least int,
// -2147483648, has no positive literal to negate.
int parse_negated_integer_text(const std::string& text)
{
	const long long v = std::strtoll(text.c_str(), nullptr, 0);
	return v > -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-v);
}

// A literal past the decimal range is held to its greatest value, as an
// integer literal is held to the greatest int.
variant parse_decimal_text(const std::string& text)
{
	const size_t dot = text.find('.');
	const std::int64_t greatest = INT32_MAX;
	const std::int64_t integer = std::min<std::int64_t>(parse_integer_text(text.substr(0, dot)), greatest);
	std::string fraction = text.substr(dot + 1);
	fraction.resize(3, '0');
	const std::int64_t raw = std::min(integer * 1000 + std::atoi(fraction.c_str()), greatest);
	return variant(decimal::from_raw_value(static_cast<std::int32_t>(raw)));
}

void parse_argument_list(token_iterator first, token_iterator last, std::vector<expression_ptr>& args,
                         function_symbol_table* symbols, const formula_callable_definition* def,
                         bool* foldable)
{
	int depth = 0;
	token_iterator begin = first;
	for (token_iterator i = first; i != last; ++i) {
		if (is_open(*i)) {
			++depth;
		} else if (is_close(*i)) {
			--depth;
		} else if (depth == 0 && i->type == formula_tokenizer::TK_COMMA) {
			args.push_back(internal::parse_expression(begin, i, symbols, def, foldable));
			begin = i + 1;
		}
	}
	if (begin != last) {
		args.push_back(internal::parse_expression(begin, last, symbols, def, foldable));
	}
}

void parse_map_entries(token_iterator first, token_iterator last, std::vector<expression_ptr>& entries,
                       function_symbol_table* symbols)
{
	int depth = 0;
	bool arrow_seen = false;
	token_iterator begin = first;
	for (token_iterator i = first; i != last; ++i) {
		if (is_open(*i)) {
			++depth;
		} else if (is_close(*i)) {
			--depth;
		} else if (depth == 0 && i->type == formula_tokenizer::TK_ARROW) {
			if (arrow_seen) {
				parse_error("Too many '->' operators\n");
			}
			entries.push_back(internal::parse_expression(begin, i, symbols, nullptr, nullptr));
			arrow_seen = true;
			begin = i + 1;
		} else if (depth == 0 && i->type == formula_tokenizer::TK_COMMA) {
			entries.push_back(internal::parse_expression(begin, i, symbols, nullptr, nullptr));
			arrow_seen = false;
			begin = i + 1;
		}
	}
	if (begin != last) {
		entries.push_back(internal::parse_expression(begin, last, symbols, nullptr, nullptr));
	}
}

void where_error(const char* first, const char* second)
{
	parse_report() << first << second;
	throw formula_error();
}

void parse_where_clauses(token_iterator first, token_iterator last, internal::where_bindings& bindings,
                         function_symbol_table* symbols, const formula_callable_definition* def)
{
	int depth = 0;
	std::string pending;
	token_iterator begin = first;
	for (token_iterator i = first; i != last; ++i) {
		if (is_open(*i)) {
			++depth;
		} else if (is_close(*i)) {
			--depth;
		} else if (depth == 0 && i->type == formula_tokenizer::TK_COMMA) {
			if (pending.empty()) {
				where_error("There is 'where <expression>,; ", "'where name=<expression>,' was needed.\n");
			}
			bindings[pending] = internal::parse_expression(begin, i, symbols, def, nullptr);
			pending.clear();
			begin = i + 1;
		} else if (depth == 0 && i->type == formula_tokenizer::TK_OPERATOR && is_text(*i, "=")) {
			if (begin->type != formula_tokenizer::TK_NAME) {
				if (i == first) {
					where_error("There is 'where =<expression'; ", "'where name=<expression>' was needed.\n");
				}
				where_error("There is 'where <expression>=<expression>'; ",
				            "'where name=<expression>' was needed.\n");
			}
			if (i - begin > 1) {
				where_error("There is 'where name <expression>=<expression>'; ",
				            "'where name=<expression>' was needed.\n");
			}
			if (!pending.empty()) {
				where_error("There is 'where name=name=<expression>'; ",
				            "'where name=<expression>' was needed.\n");
			}
			pending = begin->str();
			begin = i + 1;
		}
	}
	if (begin != last) {
		if (pending.empty()) {
			where_error("There is 'where <expression>'; ", "'where name=<expression> was needed.\n");
		}
		bindings[pending] = internal::parse_expression(begin, last, symbols, def, nullptr);
	}
}

void parse_def_arguments(token_iterator& i, token_iterator last, std::vector<std::string>& names,
                         std::vector<std::string>& types)
{
	auto fail = [] {
		parse_report() << "Invalid function definition" << std::endl;
		throw formula_error();
	};
	if (i == last || i->type != formula_tokenizer::TK_OPEN_PAREN) {
		fail();
	}
	++i;
	for (;;) {
		if (i == last) {
			fail();
		}
		if (i->type == formula_tokenizer::TK_CLOSE_PAREN) {
			++i;
			return;
		}
		if (i->type == formula_tokenizer::TK_NAME) {
			token_iterator next = i + 1;
			if (next != last && next->type == formula_tokenizer::TK_OPERATOR && is_text(*next, "*")) {
				names.push_back(i->str() + "*");
				types.push_back(std::string());
				i += 2;
			} else if (next != last && next->type == formula_tokenizer::TK_NAME) {
				types.push_back(i->str());
				names.push_back(next->str());
				i += 2;
			} else {
				names.push_back(i->str());
				types.push_back(std::string());
				++i;
			}
		} else if (i->type == formula_tokenizer::TK_COMMA) {
			++i;
		} else {
			fail();
		}
	}
}

expression_ptr parse_definition(token_iterator first, token_iterator last, function_symbol_table* symbols,
                                const formula_callable_definition* def, bool* foldable)
{
	token_iterator i = first + 1;
	std::string name;
	if (i->type == formula_tokenizer::TK_NAME) {
		name = i->str();
		++i;
	}
	std::vector<std::string> args, types;
	parse_def_arguments(i, last, args, types);
	const token_iterator body_begin = i;
	while (i != last && i->type != formula_tokenizer::TK_SEMICOLON) {
		++i;
	}
	const token_iterator body_end = i;
	const std::string body_text = text_of(body_begin, body_end);

	recursive_function_symbol_table recursive_symbols(name.empty() ? "recurse" : name, args, symbols);
	formula_callable_definition_ptr args_definition;
	if (!name.empty()) {
		args_definition = create_formula_callable_definition(args);
		for (size_t n = 0; n != types.size(); ++n) {
			if (types[n].empty()) {
				continue;
			}
			formula_callable_definition::entry* e =
			    args_definition->get_modifiable_entry(static_cast<int>(n));
			if (e == nullptr) {
				parse_error("FORMULA FUNCTION TYPE ARGS MIS-MATCH\n");
			}
			e->type_definition = get_formula_callable_definition(types[n]);
			if (e->type_definition == nullptr) {
				parse_error("TYPE NOT FOUND: " + types[n] + "\n");
			}
		}
	}
	formula_ptr body(new formula(body_begin == body_end
	                                 ? zml::value(body_text)
	                                 : internal::text_in_parsed_formula(body_text, body_begin->begin),
	                             &recursive_symbols, args_definition.get()));
	// Slot reads in the body borrow the definition: the body keeps it alive.
	body->keep_definition(args_definition);
	recursive_symbols.resolve_recursive_calls(body);

	if (name.empty()) {
		body->set_function_args(args);
		return expression_ptr(new internal::lambda_function_expression(body));
	}
	if (symbols == nullptr) {
		parse_error("ERROR: function '" + name +
		            "' defined in a formula that has no function symbol table\n");
	}
	symbols->add_formula_function(name, body, formula::create_optional_formula(zml::value("")), args);
	if (i == last || i + 1 == last) {
		return expression_ptr(new internal::function_list_expression(symbols));
	}
	return internal::parse_expression(i + 1, last, symbols, def, foldable);
}

} // namespace

void check_non_static()
{
	if (static_evaluation_depth != 0) {
		throw non_static_expression_exception();
	}
}

void check_count_within(std::int64_t count, std::int64_t max, const char* what, const char* unit,
                        const char* limit)
{
	if (count <= max) {
		return;
	}
	check_non_static();
	std::cerr << "ERROR: " << what << " of " << count << " " << unit << " is more than the " << max << " "
	          << limit << "\n";
	throw formula_error();
}

namespace internal
{

namespace
{

// Whether an expression of these tokens can leave something holding the scope
// it is evaluated in. Names, numbers, plain strings, operators, lists and
// indexing only read values; a call (a built-in may hand the scope out or
// close over it), a function definition, a map or a string with substitutions
// might, and so might anything else.
bool may_keep_scope(token_iterator first, token_iterator last)
{
	using namespace formula_tokenizer;
	for (token_iterator i = first; i != last; ++i) {
		switch (i->type) {
		case TK_OPERATOR:
		case TK_CONSTANT_NAME:
		case TK_NAME:
		case TK_INTEGER:
		case TK_DECIMAL:
		case TK_OPEN_SQUARE:
		case TK_CLOSE_SQUARE:
		case TK_COMMA:
		case TK_WHITESPACE:
		case TK_COMMENT:
			break;
		case TK_STRING:
			if (std::find(i->begin, i->end, '{') != i->end) {
				return true;
			}
			break;
		default:
			return true;
		}
	}
	return false;
}

// Kept out of line: its locals would otherwise take room in the frame of
// every level of a nested formula, run or no run.
[[gnu::noinline]] expression_ptr parse_operator_run(token_iterator first, token_iterator last,
                                                   const std::vector<token_iterator>& ops,
                                                   function_symbol_table* symbols,
                                                   const formula_callable_definition* def, bool* foldable);

expression_ptr parse_raw_expression(token_iterator first, token_iterator last, function_symbol_table* symbols,
                                    const formula_callable_definition* def, bool* foldable)
{
	using namespace formula_tokenizer;
	if (first == last) {
		parse_error("empty expression\n");
	}
	if (first->type == TK_KEYWORD && is_text(*first, "def") && first + 1 != last &&
	    ((first + 1)->type == TK_NAME || (first + 1)->type == TK_OPEN_PAREN)) {
		return parse_definition(first, last, symbols, def, foldable);
	}

	int depth = 0;
	token_iterator call_bracket = last;
	token_iterator op = last;
	int op_precedence = 0; // of op, once set
	// Every operator outside brackets of op's precedence, op the last: each
	// but the first is the loosest operator of the text before it, and so a
	// + b + c is read in one pass, as it would be split one operator at a time.
	std::vector<token_iterator> run;
	// How many operators outside brackets share op's precedence: each of an
	// operator that is no run's is one level below the next.
	size_t chained = 0;
	for (token_iterator i = first; i != last; ++i) {
		if (call_bracket != last && i + 1 == last && i->type != TK_CLOSE_PAREN) {
			call_bracket = last;
		}
		if (i->type == TK_OPEN_PAREN) {
			if (depth == 0 && i != first) {
				call_bracket = i;
			}
			++depth;
		} else if (i->type == TK_OPEN_BRACE) {
			++depth;
		} else if (i->type == TK_OPEN_SQUARE) {
			if (depth == 0 && i != first && (i - 1)->type != TK_OPERATOR &&
			    (op == last || op_precedence >= call_precedence)) {
				op = i;
				op_precedence = call_precedence;
			}
			++depth;
		} else if (is_close(*i)) {
			--depth;
			if (depth == 0 && i + 1 != last) {
				call_bracket = last;
			}
		} else if (depth == 0 && i->type == TK_OPERATOR) {
			const int precedence = operator_precedence(*i);
			if (op == last || op_precedence >= precedence) {
				if (op == last || op_precedence != precedence || op->type != TK_OPERATOR) {
					run.clear();
					chained = 0;
				}
				++chained;
				// Only operators read as runs are kept: the rest split one at a time, and
				// a list of them at every level of a chain of them would take memory of
				// the square of its length before the depth bound is met.
				if (precedence >= lowest_run_precedence && precedence < call_precedence) {
					run.push_back(i);
				}
				op = i;
				op_precedence = precedence;
			}
		}
	}

	if (op != last && op->type == TK_OPEN_SQUARE) {
		op = last;
	}
	if (op != last && call_bracket != last && op_precedence >= call_precedence) {
		op = call_bracket;
	}
	// A chain of them deeper than the bound is told now, not after a scan of
	// the rest of the text at every level on the way down.
	if (op != last && op->type == TK_OPERATOR &&
	    (op_precedence < lowest_run_precedence || op_precedence >= call_precedence) &&
	    chained > bracket_depth_limit()) {
		report_bracket_depth();
	}

	if (op == last) {
		if (first->type == TK_OPEN_PAREN && (last - 1)->type == TK_CLOSE_PAREN) {
			return parse_expression(first + 1, last - 1, symbols, def, foldable);
		}
		if ((last - 1)->type == TK_CLOSE_SQUARE) {
			int count = 0;
			token_iterator match = last - 1;
			while (match != first) {
				--match;
				if (match->type == TK_CLOSE_SQUARE) {
					++count;
				} else if (match->type == TK_OPEN_SQUARE) {
					if (count == 0) {
						break;
					}
					--count;
				}
			}
			if (match == first && first->type == TK_OPEN_SQUARE) {
				std::vector<expression_ptr> items;
				parse_argument_list(first + 1, last - 1, items, symbols, def, foldable);
				return expression_ptr(new list_expression(items));
			}
			if (match->type == TK_OPEN_SQUARE) {
				token_iterator colon = last;
				int level = 0;
				for (token_iterator i = last - 1; i - 1 != match;) {
					--i;
					if (i->type == TK_CLOSE_SQUARE || i->type == TK_CLOSE_PAREN) {
						++level;
					} else if (i->type == TK_OPEN_SQUARE || i->type == TK_OPEN_PAREN) {
						--level;
					} else if (i->type == TK_COLON) {
						if (level == 0 && colon == last) {
							colon = i;
						} else if (level == 0) {
							warn_quoting("more than one colon inside a slice [:]: ", first + 1, last);
						} else {
							warn_quoting("mismatching brackets or parentheses inside [ ]: ", first + 1, last);
						}
					}
				}
				if (colon != last) {
					expression_ptr start, end;
					if (colon - match > 1) {
						start = parse_expression(match + 1, colon, symbols, def, foldable);
					}
					if ((last - 1) - colon > 1) {
						end = parse_expression(colon + 1, last - 1, symbols, def, foldable);
					}
					expression_ptr value = parse_expression(first, match, symbols, def, foldable);
					return expression_ptr(new slice_square_bracket_expression(value, start, end));
				}
				expression_ptr value = parse_expression(first, match, symbols, def, foldable);
				expression_ptr key = parse_expression(match + 1, last - 1, symbols, def, foldable);
				return expression_ptr(new square_bracket_expression(value, key));
			}
		}
		if (first->type == TK_OPEN_BRACE && (last - 1)->type == TK_CLOSE_BRACE) {
			std::vector<expression_ptr> entries;
			parse_map_entries(first + 1, last - 1, entries, symbols);
			return expression_ptr(new map_expression(entries));
		}
		if (last - first == 1) {
			switch (first->type) {
			case TK_KEYWORD:
				if (is_text(*first, "functions")) {
					return expression_ptr(new function_list_expression(symbols));
				}
				break;
			case TK_CONSTANT_NAME:
				return expression_ptr(new const_identifier_expression(first->str()));
			case TK_NAME:
				if (foldable) {
					*foldable = false;
				}
				return expression_ptr(new identifier_expression(first->str(), def));
			case TK_INTEGER:
				return expression_ptr(new integer_expression(parse_integer_text(first->str())));
			case TK_DECIMAL:
				return expression_ptr(new decimal_expression(parse_decimal_text(first->str())));
			case TK_STRING:
				return expression_ptr(new string_expression(std::string(first->begin + 1, first->end - 1),
				                                            *first->begin == '~'));
			default:
				break;
			}
		} else if (first->type == TK_NAME && (first + 1)->type == TK_OPEN_PAREN &&
		           (last - 1)->type == TK_CLOSE_PAREN) {
			int opens = 0, closes = 0;
			for (token_iterator i = first; i != last; ++i) {
				opens += i->type == TK_OPEN_PAREN;
				closes += i->type == TK_CLOSE_PAREN;
			}
			if (opens == closes) {
				const std::string name = first->str();
				std::vector<expression_ptr> args;
				parse_argument_list(first + 2, last - 1, args, symbols,
				                    function_args_use_caller_definition(name) ? def : nullptr, foldable);
				expression_ptr result = create_function(name, args, symbols, def);
				if (result) {
					return result;
				}
			}
		}
		if (call_bracket == last) {
			if (first->type == TK_NAME && last - first > 1 && (first + 1)->type == TK_OPEN_PAREN) {
				int count = 0;
				token_iterator i = first + 2;
				for (; i != last; ++i) {
					if (i->type == TK_OPEN_PAREN) {
						++count;
					} else if (i->type == TK_CLOSE_PAREN) {
						if (count == 0) {
							break;
						}
						--count;
					}
				}
				if (i == last) {
					parse_error_quoting("no closing parenthesis to function call: ", first, last);
				}
				parse_error_quoting("unexpected tokens after function call: ", i + 1, last);
			}
			parse_error_quoting("could not parse expression: ", first, last);
		}
		op = call_bracket;
	}

	if (op == first) {
		if (last - first == 2 && is_text(*op, "-") && (op + 1)->type == TK_INTEGER) {
			return expression_ptr(new integer_expression(parse_negated_integer_text((op + 1)->str())));
		}
		expression_ptr operand = parse_expression(op + 1, last, symbols, def, foldable);
		return expression_ptr(new unary_operator_expression(op->str(), operand));
	}
	if (op->type == TK_OPEN_PAREN) {
		if (op + 1 == last) {
			parse_error("MISSING PARENS IN FORMULA\n");
		}
		std::vector<expression_ptr> args;
		parse_argument_list(op + 1, last - 1, args, symbols, def, foldable);
		expression_ptr fn = parse_expression(first, op, symbols, def, foldable);
		return expression_ptr(new function_call_expression(fn, args));
	}
	if (is_text(*op, ".")) {
		expression_ptr left = parse_expression(first, op, symbols, def, foldable);
		expression_ptr right = parse_expression(op + 1, last, symbols, left->get_type_definition(), foldable);
		return expression_ptr(new dot_expression(left, right));
	}
	if (is_text(*op, "where")) {
		where_bindings_ptr bindings(new where_bindings);
		parse_where_clauses(op + 1, last, *bindings, symbols, def);
		expression_ptr body = parse_expression(first, op, symbols, def, foldable);
		return expression_ptr(new where_expression(body, bindings, may_keep_scope(first, op)));
	}
	// An operator at the start is the unary one of the first operand.
	if (!run.empty() && run.front() == first) {
		run.erase(run.begin());
	}
	if (run.size() > 1 && run.back() == op && op_precedence >= lowest_run_precedence &&
	    op_precedence < call_precedence) {
		return parse_operator_run(first, last, run, symbols, def, foldable);
	}
	expression_ptr left = parse_expression(first, op, symbols, def, foldable);
	expression_ptr right = parse_expression(op + 1, last, symbols, def, foldable);
	return expression_ptr(new operator_expression(op->str(), left, right));
}

// Replaces a node that reads nothing by its value, computed now.
expression_ptr fold(const expression_ptr& node)
{
	const unsigned int seed = rng::get_seed();
	try {
		boost::intrusive_ptr<static_formula_callable> variables(new static_formula_callable);
		// The fold is over once its evaluation is, even when something the
		// evaluation made still holds the variables (which refuses the fold).
		struct fold_end {
			~fold_end() { folding_mark = false; }
		} end_mark;
		variant value;
		++static_evaluation_depth;
		try {
			value = node->static_evaluate(*variables);
		} catch (...) {
			--static_evaluation_depth;
			throw;
		}
		--static_evaluation_depth;
		if (seed == rng::get_seed() && variables->refcount() == 1) {
			return expression_ptr(new variant_expression(value));
		}
	} catch (non_static_expression_exception&) {
	}
	return node;
}

} // namespace

// Deeper trees than any formula a person writes; past it the parser, the
// evaluation and the tree's destruction would recurse without bound.
const int max_parse_depth = 1000;
thread_local int parse_depth = 0;

[[noreturn]] void nested_too_deeply()
{
	parse_report() << "formula nested more than " << max_parse_depth << " levels deep\n";
	throw formula_error();
}

struct parse_depth_guard {
	parse_depth_guard()
	{
		if (++parse_depth > max_parse_depth) {
			--parse_depth;
			nested_too_deeply();
		}
	}
	~parse_depth_guard() { --parse_depth; }
};

size_t bracket_depth_limit()
{
	return static_cast<size_t>(max_parse_depth - parse_depth);
}

void report_bracket_depth()
{
	nested_too_deeply();
}

// Runs of up to this many operands are the tree of operator nodes the parser
// has always made, each node a level of its depth, so that what a formula is
// optimised to stays the same; a longer run is one operator_chain_expression,
// one level however long it is: a flat sum is not nesting.
const size_t longest_operator_tree = 16;

// Raises the parse depth while the operands of a run are read as deep as they
// lie in its tree.
struct parse_depth_raise {
	explicit parse_depth_raise(int by) : by_(by) { parse_depth += by_; }
	~parse_depth_raise() { parse_depth -= by_; }
	parse_depth_raise(const parse_depth_raise&) = delete;
	parse_depth_raise& operator=(const parse_depth_raise&) = delete;
	const int by_;
};

namespace
{

// What becomes of every node parsed from the text [first, last): it is named
// by that text, folded to its value where it can be, and optimised. Out of
// line, so that the text is no part of the frame of every nesting level.
[[gnu::noinline]] expression_ptr finished_node(expression_ptr node, token_iterator first, token_iterator last,
                                               bool foldable)
{
	const std::string text = text_of(first, last);
	node->set_str(text);
	if (foldable) {
		node = fold(node);
	}
	expression_ptr replacement = node->optimize();
	if (replacement) {
		replacement->set_str(text);
		node = replacement;
	}
	return node;
}

// The run [first, last) split at ops, as parse_expression would read it
// one operator at a time: the nodes of the text before each operator made,
// named, folded and optimised as it makes them.
expression_ptr parse_operator_run(token_iterator first, token_iterator last,
                                  const std::vector<token_iterator>& ops, function_symbol_table* symbols,
                                  const formula_callable_definition* def, bool* foldable)
{
	const size_t n = ops.size();
	const auto operand_end = [&](size_t k) { return k == n ? last : ops[k]; };
	bool run_foldable = true;
	if (n + 1 > longest_operator_tree) {
		std::vector<expression_ptr> operands;
		std::vector<std::string> names;
		operands.reserve(n + 1);
		names.reserve(n);
		operands.push_back(parse_expression(first, ops[0], symbols, def, &run_foldable));
		for (size_t k = 0; k != n; ++k) {
			names.push_back(ops[k]->str());
			operands.push_back(parse_expression(ops[k] + 1, operand_end(k + 1), symbols, def, &run_foldable));
		}
		if (foldable && !run_foldable) {
			*foldable = false;
		}
		return expression_ptr(new operator_chain_expression(std::move(operands), names));
	}
	// Node k (1 to n) joins the text before ops[k - 1] to the operand after
	// it, n - k levels below this one; the first two operands lie below node 1.
	if (static_cast<int>(n) - 1 > max_parse_depth - parse_depth) {
		nested_too_deeply();
	}
	expression_ptr node;
	{
		const parse_depth_raise below(static_cast<int>(n) - 1);
		node = parse_expression(first, ops[0], symbols, def, &run_foldable);
	}
	for (size_t k = 1; k <= n; ++k) {
		expression_ptr right;
		{
			const parse_depth_raise below(static_cast<int>(n - k));
			right = parse_expression(ops[k - 1] + 1, operand_end(k), symbols, def, &run_foldable);
		}
		node = expression_ptr(new operator_expression(ops[k - 1]->str(), node, right));
		if (k == n) {
			break;
		}
		// What parse_expression does with the node it is given back.
		node = finished_node(node, first, ops[k], run_foldable);
	}
	if (foldable && !run_foldable) {
		*foldable = false;
	}
	return node;
}

} // namespace

expression_ptr parse_expression(token_iterator first, token_iterator last, function_symbol_table* symbols,
                                const formula_callable_definition* def, bool* foldable)
{
	const parse_depth_guard depth;
	bool local_foldable = true;
	expression_ptr node = parse_raw_expression(first, last, symbols, def, &local_foldable);
	node = finished_node(node, first, last, local_foldable);
	if (foldable && !local_foldable) {
		*foldable = false;
	}
	return node;
}

} // namespace internal

} // namespace game_logic
