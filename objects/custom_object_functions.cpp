// The object function registry: creators and help texts filled in table order at static initialisation,
// the one object function symbol table, the help utility and the start-up user functions.
#include "objects/custom_object_functions.hpp"

#include <algorithm>
#include <iostream>
#include <memory>

#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_value.hpp"

std::map<std::string, function_creator*>& function_creators()
{
	static std::map<std::string, function_creator*> creators;
	return creators;
}

std::vector<std::string>& function_help_texts()
{
	static std::vector<std::string> texts;
	return texts;
}

int register_function_help(const std::string& help)
{
	function_help_texts().push_back(help);
	return static_cast<int>(function_help_texts().size());
}

namespace
{

// Owns every creator ever registered, a replaced one too, until exit; the
// table only refers to them.
std::vector<std::unique_ptr<function_creator>>& creator_store()
{
	static std::vector<std::unique_ptr<function_creator>> store;
	return store;
}

} // namespace

int register_function_creator(const std::string& name, function_creator* creator)
{
	creator_store().emplace_back(creator);
	function_creators()[name] = creator;
	return static_cast<int>(function_creators().size());
}

custom_object_function_symbol_table::~custom_object_function_symbol_table() {}

game_logic::expression_ptr custom_object_function_symbol_table::create_function(
    const std::string& fn, const std::vector<game_logic::expression_ptr>& args,
    const game_logic::formula_callable_definition* callable_def) const
{
	if (fn == "set") {
		return game_logic::expression_ptr(new set_function(args, callable_def));
	}
	if (fn == "add") {
		return game_logic::expression_ptr(new add_function(args, callable_def));
	}
	const auto i = function_creators().find(fn);
	if (i != function_creators().end()) {
		return game_logic::expression_ptr(i->second->create(args));
	}
	return function_symbol_table::create_function(fn, args, callable_def);
}

game_logic::function_symbol_table* get_custom_object_functions_symbol_table()
{
	static custom_object_function_symbol_table table;
	return &table;
}

namespace
{

std::vector<std::unique_ptr<game_logic::recursive_function_symbol_table>>& recursion_tables()
{
	static std::vector<std::unique_ptr<game_logic::recursive_function_symbol_table>> tables;
	return tables;
}

} // namespace

void init_custom_object_functions(const zml::const_node_ptr& doc)
{
	init_custom_object_functions(doc, *get_custom_object_functions_symbol_table());
}

void init_custom_object_functions(const zml::const_node_ptr& doc, game_logic::function_symbol_table& into)
{
	game_logic::function_symbol_table* const table = &into;
	// Children of other names, and the root's attributes, are no functions.
	const auto range = doc->child_equal_range("function");
	for (auto it = range.first; it != range.second; ++it) {
		const zml::node& fn = *it->second;
		const std::string name = fn.attr("name").str();
		const std::vector<std::string> arg_names =
		    split(fn.attr("args").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
		const game_logic::formula_callable_definition_ptr def =
		    game_logic::create_formula_callable_definition(arg_names);
		// The body reaches its own name through the recursion table and
		// everything registered so far through the object table; functions
		// further down the file are not known yet. The recursion table is kept
		// until exit: a body may hold on to the table it was compiled with.
		recursion_tables().emplace_back(
		    new game_logic::recursive_function_symbol_table(name, arg_names, table));
		game_logic::recursive_function_symbol_table& recursion = *recursion_tables().back();
		const game_logic::formula_ptr body(
		    new game_logic::formula(fn.attr("formula"), &recursion, def.get()));
		body->keep_definition(def);
		table->add_formula_function(name, body, game_logic::formula_ptr(), arg_names);
		recursion.resolve_recursive_calls(body);
	}
}

std::vector<std::string> custom_object_function_names()
{
	return get_custom_object_functions_symbol_table()->function_names();
}

std::string document_object_functions_text()
{
	std::vector<std::string>& texts = function_help_texts();
	std::sort(texts.begin(), texts.end());
	std::string out;
	for (const std::string& text : texts) {
		out += "  * ";
		const std::string::size_type colon = text.find(':');
		if (colon == std::string::npos) {
			out += text;
		} else {
			out += "{{{ " + text.substr(0, colon) + " }}}" + text.substr(colon);
		}
		out += "\n";
	}
	return out;
}

namespace
{

void document_object_functions(const std::vector<std::string>&)
{
	std::cout << document_object_functions_text();
}

// Every row's help text, then its creator, in table order; then the utility.
struct registration {
	registration()
	{
#define OBJECT_FUNCTION(fn, min_args, max_args, help)                                                        \
	register_function_help(help);                                                                            \
	register_function_creator(#fn, new specific_function_creator<fn##_function>);
#include "objects/object_function_table.hpp"
#undef OBJECT_FUNCTION
		test::register_utility("document_object_functions", document_object_functions,
		                       test::ignored_arguments);
	}
};

const registration registered;

} // namespace

namespace object_functions
{

entity_ptr entity_or_null(const variant& v)
{
	if (!v.is_callable()) {
		return entity_ptr();
	}
	return entity_ptr(dynamic_cast<entity*>(v.mutable_callable()));
}

entity_ptr entity_value(const variant& v)
{
	v.must_be(variant::TYPE_OBJECT);
	entity_ptr e = entity_or_null(v);
	if (!e) {
		throw type_error("could not convert type");
	}
	return e;
}

const level& level_value(const variant& v)
{
	v.must_be(variant::TYPE_OBJECT);
	const level* lvl = dynamic_cast<const level*>(v.as_callable());
	if (!lvl) {
		throw type_error("could not convert type");
	}
	return *lvl;
}

} // namespace object_functions
