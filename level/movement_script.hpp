// Movement scripts: named sets of event-handler replacements that a level starts on objects and later undoes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/formula_fwd.hpp"
#include "objects/entity.hpp"
#include "zml/zml_fwd.hpp"

namespace game_logic
{
class formula_callable;
class function_symbol_table;
} // namespace game_logic

class active_movement_script;
typedef std::shared_ptr<active_movement_script> active_movement_script_ptr;

class movement_script
{
  public:
	struct modification {
		// Chooses the objects; null changes none.
		game_logic::const_formula_ptr target;
		// Event name (without "on_") to handler; a null handler leaves the event without an own handler.
		std::map<std::string, game_logic::const_formula_ptr> handlers;
	};

	movement_script() {}
	// Reads a "script" node (not null). The formulas compile against the given
	// function table (the object functions, once the level passes them) and no
	// callable definition; compile errors leave the constructor.
	explicit movement_script(const zml::const_node_ptr& node,
	                         game_logic::function_symbol_table* symbols = nullptr);

	const std::string& id() const { return id_; }
	const std::vector<modification>& modifications() const { return modifications_; }
	zml::node_ptr write() const;

	// Evaluates every target once with the context and installs the handlers on
	// the game objects it names; the result undoes them when released.
	active_movement_script_ptr begin_execution(const game_logic::formula_callable& context) const;

  private:
	std::string id_;
	std::vector<modification> modifications_;
};

// A running script: the handlers it replaced, put back when it is released.
class active_movement_script
{
  public:
	active_movement_script() {}
	// Puts back the saved handlers, newest change first, so that an object changed
	// twice ends with the handler it had before the script began.
	~active_movement_script();
	active_movement_script(const active_movement_script&) = delete;
	active_movement_script& operator=(const active_movement_script&) = delete;

	void modify(const entity_ptr& object,
	            const std::map<std::string, game_logic::const_formula_ptr>& handlers);

  private:
	struct entity_mod {
		entity_ptr object;
		std::map<std::string, game_logic::const_formula_ptr> handlers_backup;
	};
	std::vector<entity_mod> mods_;
};

// Ends every script of a level's stack, newest first, as the level does when it
// goes: overlapping changes then come undone in the reverse of their making.
void end_movement_scripts(std::vector<active_movement_script_ptr>& stack);
