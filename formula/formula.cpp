// Formula construction (tokens, bracket check, parse) and execution, with the last-executed record.
#include "formula/formula.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <sstream>
#include <vector>

#include "core/string_utils.hpp"
#include "formula/formula_internal.hpp"
#include "formula/formula_tokenizer.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_utils.hpp"

namespace game_logic
{

formula_error::formula_error() {}

namespace
{

// Per thread: level loader threads compile and run formulas beside the main
// thread, and the editor's literal mode is for the levels its own thread builds.
// The outermost formula this thread began to execute last: a type error met in the commands of its
// value, once it has returned, names it.
thread_local const formula* last_executed_formula = nullptr;
// The formula this thread is parsing or executing, the innermost of them: a type error names it
// (rather than a formula that ran before, a user function called by another object, say), also one
// met while a constant part is folded as its formula is read.
thread_local const formula* innermost_formula = nullptr;
thread_local bool string_literal_mode_on = false;
// The stored value this thread is reading, told after a type error's report.
thread_local const reading_place_scope* reading_place = nullptr;
// The quiet_parse_scopes alive on this thread.
thread_local int quiet_parses = 0;

// Formulas executing inside one another (user functions, function values,
// substitutions, handlers that run handlers). No real script comes near this;
// unbounded recursion would otherwise run the thread out of stack.
const int max_execution_depth = 1000;
// A word the width of a pointer: it indexes executing below without a widening.
thread_local std::ptrdiff_t execution_depth = 0;

// The formula this thread is parsing, for the place of a def's body in its
// file; formulas parsed inside it (those bodies) stand in for it meanwhile.
thread_local const formula* parsing_formula = nullptr;

// Where a text being read as a formula is, for its parse reports: its file
// and line ("data/a.cfg:4"); a text made in play (the one given to eval) is
// the data's mistake where the formula that made it is; "UNKNOWN" and the line
// when neither has a file.
std::string text_place(const std::string* file, int line)
{
	if (file != nullptr && !file->empty()) {
		return *file + ":" + std::to_string(line);
	}
	const std::string maker = last_executed_formula_place();
	return maker.empty() ? "UNKNOWN:" + std::to_string(line) : maker + " (a formula text made there)";
}

struct parsing_scope {
	explicit parsing_scope(const formula* f) : outer(parsing_formula), outer_innermost(innermost_formula)
	{
		parsing_formula = f;
		innermost_formula = f;
	}
	~parsing_scope()
	{
		parsing_formula = outer;
		innermost_formula = outer_innermost;
	}
	parsing_scope(const parsing_scope&) = delete;
	parsing_scope& operator=(const parsing_scope&) = delete;
	const formula* const outer;
	const formula* const outer_innermost;
};

// The formula error leaving this thread's formulas whose formula has been
// named: the innermost formula it leaves names itself, those around it add
// nothing, so that a script's mistake is reported at its own file and line.
thread_local std::exception_ptr named_error;

// The formulas executing, outermost first, execution_depth of them: the
// handler of an error leaving one finds it here, so that the evaluation keeps
// no register for it.
thread_local const formula* executing[max_execution_depth];

// From the handler of a formula error leaving the innermost formula executing.
__attribute__((noinline, cold)) void name_formula_of_error()
{
	const std::exception_ptr error = std::current_exception();
	if (error != named_error) {
		executing[execution_depth - 1]->output_debug_info();
		named_error = error;
	}
	if (execution_depth == 1) {
		// It leaves the outermost formula; the next error is another one.
		named_error = nullptr;
	}
}

// Out of the way of the evaluation, which then needs no room for it.
[[noreturn]] __attribute__((noinline, cold)) void executions_nested_too_deeply(const formula& f)
{
	std::cerr << "formula executions nested more than " << max_execution_depth
	          << " levels deep (unbounded recursion?)\n";
	f.output_debug_info();
	// Named already: the formulas it leaves do not name themselves.
	named_error = std::make_exception_ptr(formula_error());
	std::rethrow_exception(named_error);
}

struct execution_depth_guard {
	explicit execution_depth_guard(const formula& f) : outer_innermost(innermost_formula)
	{
		if (execution_depth >= max_execution_depth) {
			executions_nested_too_deeply(f);
		}
		if (execution_depth == 0) {
			last_executed_formula = &f;
		}
		executing[execution_depth] = &f;
		++execution_depth;
		innermost_formula = &f;
	}
	~execution_depth_guard()
	{
		--execution_depth;
		innermost_formula = outer_innermost;
	}
	const formula* const outer_innermost;
	execution_depth_guard(const execution_depth_guard&) = delete;
	execution_depth_guard& operator=(const execution_depth_guard&) = delete;
};

struct call_stack_scope {
	explicit call_stack_scope(const char* text) { push_call_stack(text); }
	// What pop_call_stack does, less its test for an empty stack: the scope's
	// own frame is there to pop.
	~call_stack_scope()
	{
		using namespace call_stack_detail;
		if (--size >= fixed_frames) {
			pop_deeper();
		}
	}
};

// The two frames of a part's evaluation, the formula's text and the part's,
// pushed and popped together: what call_stack_scope and the part's own
// evaluate do, one after the other, with one test of the stack's depth each way.
struct call_stack_pair_scope {
	call_stack_pair_scope(const char* outer, const char* inner)
	{
		using namespace call_stack_detail;
		if (size + 2 <= fixed_frames) {
			fixed[size] = outer;
			fixed[size + 1] = inner;
			size += 2;
		} else {
			push_call_stack(outer);
			push_call_stack(inner);
		}
	}
	~call_stack_pair_scope()
	{
		using namespace call_stack_detail;
		if (size >= 2 && size <= fixed_frames) {
			size -= 2;
		} else {
			pop_call_stack();
			pop_call_stack();
		}
	}
	call_stack_pair_scope(const call_stack_pair_scope&) = delete;
	call_stack_pair_scope& operator=(const call_stack_pair_scope&) = delete;
};

} // namespace

variant call_function_value(const formula& body, const std::string* names_begin, const std::string* names_end,
                            const formula_callable& closure, const std::vector<variant>& args)
{
	map_formula_callable* scope = new map_formula_callable(&closure);
	const variant holder(scope);
	// A function value made in the body closes over this scope and may outlive
	// the call, and with it the value whose closure this is.
	scope->keep_fallback_alive();
	const size_t n = std::min(static_cast<size_t>(names_end - names_begin), args.size());
	for (size_t i = 0; i != n; ++i) {
		scope->add(names_begin[i], args[i]);
	}
	return body.execute(*scope);
}

namespace internal
{

zml::value text_in_parsed_formula(const std::string& text, std::string::const_iterator at)
{
	const formula* const f = parsing_formula;
	if (f == nullptr || f->source_file() == nullptr) {
		return zml::value(text);
	}
	const int line = f->source_line() + static_cast<int>(std::count(f->str().begin(), at, '\n'));
	return zml::value(text, f->source_file(), line);
}

} // namespace internal

void print_last_executed_formula()
{
	const formula* const f = innermost_formula != nullptr ? innermost_formula : last_executed_formula;
	if (f != nullptr) {
		f->output_debug_info();
	}
	if (reading_place != nullptr) {
		std::cerr << zml::value_place(reading_place->text, "a stored value") << ": reading the value of '"
		          << reading_place->name << "'\n";
	}
}

reading_place_scope::reading_place_scope(const zml::value& text, const std::string& name)
    : text(text), name(name), outer_(reading_place)
{
	reading_place = this;
}

reading_place_scope::~reading_place_scope()
{
	reading_place = outer_;
}

quiet_parse_scope::quiet_parse_scope()
{
	++quiet_parses;
}

quiet_parse_scope::~quiet_parse_scope()
{
	--quiet_parses;
}

std::ostream& parse_report()
{
	// A stream without a buffer writes nothing.
	thread_local std::ostream nowhere(nullptr);
	return quiet_parses != 0 ? nowhere : std::cerr;
}

std::string last_executed_formula_place()
{
	const formula* const f = innermost_formula != nullptr ? innermost_formula : last_executed_formula;
	if (f == nullptr || f->source_file() == nullptr || f->source_file()->empty()) {
		return std::string();
	}
	return *f->source_file() + " line " + std::to_string(f->source_line());
}

void set_string_literal_mode(bool on)
{
	string_literal_mode_on = on;
}
bool string_literal_mode()
{
	return string_literal_mode_on;
}

formula_ptr formula::create_optional_formula(const zml::value& val, function_symbol_table* symbols,
                                             const formula_callable_definition* definition)
{
	if (val.str().empty()) {
		return formula_ptr();
	}
	try {
		return formula_ptr(new formula(val, symbols, definition));
	} catch (...) {
		if (val.filename() != nullptr) {
			std::cerr << *val.filename() << " " << val.line() << ": ";
		}
		std::cerr << "ERROR parsing optional formula: '" << message_quote(val.str()) << "'\n";
		throw formula_error();
	}
}

formula_ptr formula::create_string_formula(const std::string& text)
{
	formula_ptr result(new formula);
	result->expression_.reset(new internal::string_expression(text, false));
	return result;
}

formula::formula(const zml::value& val, function_symbol_table* symbols,
                 const formula_callable_definition* definition)
    : text_(val.str()), source_file_(val.filename()), source_line_(val.line())
{
	using namespace formula_tokenizer;
	std::vector<token> tokens;
	std::string::const_iterator i1 = text_.begin();
	const std::string::const_iterator i2 = text_.end();
	try {
		while (i1 != i2) {
			token t = get_token(i1, i2);
			if (t.type != TK_WHITESPACE && t.type != TK_COMMENT) {
				tokens.push_back(t);
			}
		}
	} catch (token_error&) {
		throw formula_error();
	}

	std::vector<int> open_types;
	std::vector<size_t> open_positions;
	long error_pos = -1;
	std::string error_message;
	const size_t depth_limit = internal::bracket_depth_limit();
	for (size_t n = 0; n != tokens.size(); ++n) {
		const int type = tokens[n].type;
		if (type == TK_OPEN_PAREN || type == TK_OPEN_SQUARE || type == TK_OPEN_BRACE) {
			open_types.push_back(type);
			open_positions.push_back(n);
			if (open_types.size() > depth_limit) {
				internal::report_bracket_depth();
			}
		} else if (type == TK_CLOSE_PAREN || type == TK_CLOSE_SQUARE || type == TK_CLOSE_BRACE) {
			if (open_types.empty()) {
				error_pos = static_cast<long>(n);
				error_message = "UNEXPECTED TOKEN: " + tokens[n].str();
			} else if (open_types.back() + 1 == type) {
				open_types.pop_back();
				open_positions.pop_back();
			} else {
				error_pos = static_cast<long>(open_positions.back());
				error_message = "UNMATCHED BRACKET: " + tokens[open_positions.back()].str();
			}
		}
	}
	if (!open_types.empty()) {
		error_pos = static_cast<long>(open_positions.back());
		error_message = "UNMATCHED BRACKET: " + tokens[open_positions.back()].str();
	}

	if (error_pos != -1) {
		const token& bad = tokens[error_pos];
		std::string::const_iterator line_begin = tokens.front().begin;
		int line = source_line_;
		for (std::string::const_iterator i = tokens.front().begin; i != bad.begin; ++i) {
			if (*i == '\n') {
				++line;
				line_begin = i + 1;
			}
		}
		std::string::const_iterator line_end = line_begin;
		while (line_end != tokens.back().end && *line_end != '\n') {
			++line_end;
		}
		std::string::const_iterator text_begin = line_begin;
		while (text_begin != line_end && std::isspace(static_cast<unsigned char>(*text_begin))) {
			++text_begin;
		}
		// The line is shown as far as the message quotes a text each way from
		// the bad token, so that a long line does not bury the message.
		const std::ptrdiff_t shown = 40;
		const bool cut_before = bad.begin - text_begin > shown;
		const std::string::const_iterator shown_begin = cut_before ? bad.begin - shown : text_begin;
		const bool cut_after = line_end - bad.begin > shown;
		const std::string::const_iterator shown_end = cut_after ? bad.begin + shown : line_end;
		const std::string before =
		    (cut_before ? "..." : "") + std::string(shown_begin, std::max(shown_begin, bad.begin));
		const std::string indent(before.size(), ' ');
		parse_report() << before << "\n";
		parse_report() << "ERROR WHILE PARSING FORMULA AT " << text_place(source_file_, line) << " "
		               << error_message << "\n"
		               << (cut_before ? "..." : "") << std::string(shown_begin, shown_end)
		               << (cut_after ? "..." : "") << "\n"
		               << indent << "^\n\n";
		// The report is complete; the caller decides whether a bad formula is fatal.
		throw formula_error();
	}

	if (tokens.empty()) {
		expression_.reset(new internal::null_expression);
		return;
	}
	try {
		const parsing_scope parsing(this);
		expression_ = internal::parse_expression(tokens.begin(), tokens.end(), symbols, definition, nullptr);
	} catch (formula_error&) {
		parse_report() << "ERROR WHILE PARSING AT " << text_place(source_file_, source_line_) << "::\n"
		               << message_quote(text_) << "\n";
		throw;
	}
}

formula::~formula()
{
	if (last_executed_formula == this) {
		last_executed_formula = nullptr;
	}
}

variant formula::execute(const formula_callable& variables) const
{
	const execution_depth_guard depth(*this);
	call_stack_scope scope(expression_->str().c_str());
	try {
		return expression_->execute(variables);
	} catch (const formula_error&) {
		name_formula_of_error();
		throw;
	}
}

variant formula::execute_part(const formula_expression& part, const formula_callable& variables) const
{
	const execution_depth_guard depth(*this);
	// As execute's frame and then part.evaluate's.
	const call_stack_pair_scope scope(expression_->str().c_str(), part.str().c_str());
	try {
		return part.execute(variables);
	} catch (const formula_error&) {
		name_formula_of_error();
		throw;
	}
}

variant formula::execute() const
{
	map_formula_callable* empty = new map_formula_callable;
	const variant holder(empty);
	return execute(*empty);
}

void formula::output_debug_info() const
{
	std::cerr << "FORMULA: ";
	if (source_file_ != nullptr) {
		std::cerr << *source_file_ << " " << source_line_ << ": ";
	}
	std::cerr << message_quote(text_) << "\n";
}

} // namespace game_logic
