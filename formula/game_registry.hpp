// The one process-wide callable of game-wide variables, kept in the preferences between runs.
#pragma once

#include <string>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "formula/map_formula_callable.hpp"
#include "zml/zml_fwd.hpp"

class game_registry : public game_logic::formula_callable {
public:
	// The registry; made empty on the first call, the same one ever after.
	static game_registry& instance();

	// One attribute per value holding its formula-syntax text.
	void write_contents(const zml::node_ptr& node) const;
	// Replaces every value by the node's attributes read back as values.
	void set_contents(const zml::const_node_ptr& node);

	variant get_value(const std::string& key) const override;
	void set_value(const std::string& key, const variant& value) override;

private:
	game_registry();

	game_logic::map_formula_callable_ptr values_;
};
