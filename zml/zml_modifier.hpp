// Declarative rewriting of markup trees: rules that add, remove or set children and attributes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "formula/formula_fwd.hpp"
#include "zml/zml_fwd.hpp"

namespace zml {

// Built from an element whose "children", "set" and "set_str" children are
// the rules; applies them, in that order of kinds, to any number of trees.
class modifier {
public:
	explicit modifier(const const_node_ptr& node);

	// Applies every rule, in order, changing the tree under root in place.
	void modify(const node_ptr& root) const;

	struct rule {
		game_logic::formula_ptr target_formula;
		std::vector<std::string> children_to_add;
		std::vector<std::string> children_to_add_once;
		std::vector<std::string> children_to_remove;
		std::map<std::string, game_logic::formula_ptr> attribute_formulas;
	};

private:
	std::vector<rule> rules_;
};

typedef boost::shared_ptr<modifier> modifier_ptr;
typedef boost::shared_ptr<const modifier> const_modifier_ptr;

}  // namespace zml
