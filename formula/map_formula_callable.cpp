// The map callable: named values with an optional borrowed fallback, readable from and writable to markup.
#include "formula/map_formula_callable.hpp"

#include "formula/formula_variable_storage.hpp"
#include "zml/zml_node.hpp"

namespace game_logic
{

// Keeps named values in a map and answers a lookup from the map first, then from the fallback,
// then with a default-made variant. Writes go to the map only, so a name set here hides the
// fallback's value without changing it. The map starts empty, as a copy of another map, or from a
// node's attributes, and write turns its entries back into attributes.
map_formula_callable::map_formula_callable(const formula_callable* fallback)
    : formula_callable(false), fallback_(fallback)
{
}

map_formula_callable::map_formula_callable(const std::map<std::string, variant>& values)
    : formula_callable(false), values_(values), fallback_(nullptr)
{
}

map_formula_callable::map_formula_callable(const zml::const_node_ptr& node)
    : formula_callable(false), fallback_(nullptr)
{
	// A null node gives an empty map.
	if (!node) {
		return;
	}
	for (zml::node::const_attr_iterator i = node->begin_attr(); i != node->end_attr(); ++i) {
		variant value;
		read_stored_value(value, i->second, i->first);
		values_[i->first] = value;
	}
}

map_formula_callable::~map_formula_callable() {}

map_formula_callable& map_formula_callable::add(const std::string& key, const variant& value)
{
	values_[key] = value;
	return *this;
}

variant& map_formula_callable::get_or_add(const std::string& key)
{
	// A missing key is added with a default-made variant, which from then on hides the fallback's
	// value of that name.
	return values_[key];
}

void map_formula_callable::keep_fallback_alive()
{
	if (fallback_ != nullptr) {
		fallback_holder_ = hold_if_counted(*fallback_);
	}
}

void map_formula_callable::write(const zml::node_ptr& node, const std::string& owner, const char* what) const
{
	for (const auto& entry : values_) {
		set_stored_value(*node, owner, what, entry.first, entry.second);
	}
}

void map_formula_callable::get_inputs(std::vector<formula_input>* inputs) const
{
	if (fallback_) {
		// The fallback's names go in first; a name that both hold is not merged.
		fallback_->get_inputs(inputs);
	}
	for (const auto& entry : values_) {
		inputs->push_back(formula_input(entry.first, FORMULA_READ_WRITE));
	}
}

void map_formula_callable::set_value(const std::string& key, const variant& value)
{
	values_[key] = value;
}

variant map_formula_callable::get_value(const std::string& key) const
{
	auto i = values_.find(key);
	if (i != values_.end()) {
		return i->second;
	}
	if (fallback_) {
		return fallback_->query_value(key);
	}
	return variant();
}

} // namespace game_logic
