// Data from outside the object: "eval" runs a formula held in a string, "get_document" reads a markup file
// of the game into a node view that formulas can query, read once per document and schema.
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "objects/object_functions_internal.hpp"
#include "zml/zml_formula_adapter.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"
#include "zml/zml_value.hpp"

using game_logic::formula_callable;
using object_functions::eval;

namespace
{

// Documents by (name, schema name); null while none has been read, so a
// reading that failed is tried again. Only the main thread evaluates object
// formulas, so the map needs no lock.
std::map<std::pair<std::string, std::string>, variant>& get_document_cache()
{
	static std::map<std::pair<std::string, std::string>, variant> cache;
	return cache;
}

// Whether the file the name leads to, links resolved, lies inside the game's
// directory (the working directory all data paths are relative to).
bool stays_in_game_directory(const std::string& name)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	const fs::path root = fs::canonical(fs::current_path(ec), ec);
	if (ec) {
		return false;
	}
	const fs::path target = fs::weakly_canonical(root / name, ec);
	if (ec) {
		return false;
	}
	auto r = root.begin();
	auto t = target.begin();
	for (; r != root.end(); ++r, ++t) {
		if (t == target.end() || *r != *t) {
			return false;
		}
	}
	return true;
}

} // namespace

// Only the built-in functions: the text is compiled without the object
// function table, anew at every evaluation.
variant eval_function::execute(const formula_callable& variables) const
{
	const std::string text = eval(args()[0], variables).as_string();
	const game_logic::formula_ptr f = game_logic::formula::create_optional_formula(zml::value(text));
	DATA_ASSERT_LOG(f, "INVALID FORMULA PASSED TO EVAL: " << message_quote(text));
	if (args().size() == 1) {
		return f->execute();
	}
	const variant context = eval(args()[1], variables);
	context.must_be(variant::TYPE_OBJECT);
	return f->execute(*context.as_callable());
}

variant get_document_function::execute(const formula_callable& variables) const
{
	const std::string name = eval(args()[0], variables).as_string();
	const std::string schema_name =
	    args().size() > 1 ? eval(args()[1], variables).as_string() : std::string();
	variant& entry = get_document_cache()[std::make_pair(name, schema_name)];
	if (!entry.is_null()) {
		return entry;
	}
	DATA_ASSERT_LOG(!name.empty(), "DOCUMENT NAME GIVEN TO get_document() IS EMPTY");
	DATA_ASSERT_LOG(name[0] != '/', "DOCUMENT NAME BEGINS WITH / " << message_quote(name));
	DATA_ASSERT_LOG(name.find("..") == std::string::npos,
	                "DOCUMENT NAME CONTAINS ADJACENT PERIODS " << message_quote(name));
	// A link inside the game's folder must not lead a script out of it either.
	DATA_ASSERT_LOG(stays_in_game_directory(name),
	                "DOCUMENT NAME LEADS OUT OF THE GAME DIRECTORY " << message_quote(name));
	const zml::schema* schema = nullptr;
	if (!schema_name.empty()) {
		schema = zml::schema::get(schema_name);
		DATA_ASSERT_LOG(schema, "COULD NOT FIND SCHEMA: " << message_quote(schema_name));
	}
	const zml::node_ptr doc = zml::parse_zml_from_file(name, schema);
	entry = variant(new zml::node_callable(doc));
	return entry;
}
