// Start-up registration of the user functions of "data/functions.cfg".
#include "objects/custom_object_functions.hpp"

#include "formula/formula_function.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_value.hpp"

namespace {

std::vector<std::string>& names()
{
	static std::vector<std::string> n;
	return n;
}

} // namespace

void init_custom_object_functions(const zml::const_node_ptr& doc)
{
	const auto range = doc->child_equal_range("function");
	for (auto it = range.first; it != range.second; ++it) {
		names().push_back(it->second->attr("name").str());
	}
}

const std::vector<std::string>& custom_object_function_names() { return names(); }

game_logic::function_symbol_table* get_custom_object_functions_symbol_table()
{
	static game_logic::function_symbol_table* const table = new game_logic::function_symbol_table;
	return table;
}
