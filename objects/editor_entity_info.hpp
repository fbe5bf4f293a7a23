// What an object type tells the level editor: its palette category, a help text and the variables the
// designer may set on each placed object.
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "formula/formula_fwd.hpp"
#include "zml/zml_fwd.hpp"

// One "var" element of "editor_info".
class editor_variable_info
{
  public:
	// The "type" texts, matched exactly; anything else is a number.
	enum variable_type { type_number, type_x, type_y, type_level, type_label, type_text, type_boolean };

	// A "value" text that does not compile raises the formula's error.
	explicit editor_variable_info(const zml::const_node_ptr& node);

	// A "var" element with "name", "info" when not empty and "type" unless a number.
	zml::node_ptr write() const;

	const std::string& variable_name() const { return name_; }
	variable_type type() const { return type_; }
	// For a label variable: the property naming the level whose labels are offered.
	const std::string& info() const { return info_; }
	const std::string& help() const { return help_; }
	// Null when "value" is absent or empty.
	const game_logic::const_formula_ptr& value() const { return value_; }

  private:
	std::string name_;
	variable_type type_;
	std::string info_;
	std::string help_;
	game_logic::const_formula_ptr value_;
};

class editor_entity_info
{
  public:
	explicit editor_entity_info(const zml::const_node_ptr& node);

	// An "editor_info" element with "category" and one "var" child per variable.
	zml::node_ptr write() const;

	const std::string& category() const { return category_; }
	const std::vector<editor_variable_info>& vars() const { return vars_; }
	const std::string& help() const { return help_; }

	// The first variable of that name (exact match), or null; points into vars().
	const editor_variable_info* get_var_info(const std::string& var_name) const;

  private:
	std::string category_;
	std::vector<editor_variable_info> vars_;
	std::string help_;
};

typedef boost::shared_ptr<editor_entity_info> editor_entity_info_ptr;
typedef boost::shared_ptr<const editor_entity_info> const_editor_entity_info_ptr;
