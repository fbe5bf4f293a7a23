// The editor scripts: their four functions and commands, the callables a script sees (the selected cells
// and their tiles), loading "data/editor/scripts.cfg" and running a script inside one command group.
#include "editor/editor_script.hpp"

#include <cstdio>
#include <iostream>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "editor/editor.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "game/scene_overlays.hpp"
#include "objects/custom_object.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace editor_script
{

namespace
{

using game_logic::expression_ptr;
using game_logic::formula_callable;

const char* const scripts_cfg = "data/editor/scripts.cfg";

// A change a script asks for; applied after the formula has been evaluated.
class editor_command : public formula_callable
{
  public:
	variant get_value(const std::string&) const override { return variant(); }
	virtual void execute(editor& e) = 0;
};

class tile_rect_command : public editor_command
{
  public:
	tile_rect_command(const std::string& tile, int x1, int y1, int x2, int y2, bool erase)
	    : tile_(tile), x1_(x1), y1_(y1), x2_(x2), y2_(y2), erase_(erase)
	{
	}
	void execute(editor& e) override
	{
		// The code picks the layer; removing paints the empty code there.
		e.add_tile_rect(editor::get_tile_zorder(tile_), erase_ ? std::string() : tile_, x1_, y1_, x2_, y2_);
	}

  private:
	std::string tile_;
	int x1_, y1_, x2_, y2_;
	bool erase_;
};

class add_object_command : public editor_command
{
  public:
	add_object_command(const std::string& type, int x, int y, bool face_right)
	    : type_(type), x_(x), y_(y), face_right_(face_right)
	{
	}
	void execute(editor& e) override
	{
		e.get_level().add_character(entity_ptr(new custom_object(type_, x_, y_, face_right_)));
		// Not undoable, but a change the save prompt must know of.
		e.history().note_change();
	}

  private:
	std::string type_;
	int x_, y_;
	bool face_right_;
};

class debug_command : public editor_command
{
  public:
	explicit debug_command(const std::string& text) : text_(text) {}
	void execute(editor&) override { add_debug_message(text_); }

  private:
	std::string text_;
};

class tile_rect_function : public game_logic::function_expression
{
  public:
	tile_rect_function(const std::string& name, const args_list& args, bool erase)
	    : function_expression(name, args, 3, 5), erase_(erase)
	{
	}

  private:
	variant execute(const formula_callable& variables) const override
	{
		const std::string tile = args()[0]->evaluate(variables).as_string();
		const int x = args()[1]->evaluate(variables).as_int();
		const int y = args()[2]->evaluate(variables).as_int();
		const int x2 = args().size() >= 4 ? args()[3]->evaluate(variables).as_int() : x;
		const int y2 = args().size() >= 5 ? args()[4]->evaluate(variables).as_int() : y;
		return variant(new tile_rect_command(tile, x * 32, y * 32, x2 * 32, y2 * 32, erase_));
	}
	bool erase_;
};

class add_object_function : public game_logic::function_expression
{
  public:
	explicit add_object_function(const args_list& args) : function_expression("add_object", args, 4, 4) {}

  private:
	variant execute(const formula_callable& variables) const override
	{
		const std::string type = args()[0]->evaluate(variables).as_string();
		const int x = args()[1]->evaluate(variables).as_int();
		const int y = args()[2]->evaluate(variables).as_int();
		const bool face_right = args()[3]->evaluate(variables).as_bool();
		return variant(new add_object_command(type, x, y, face_right));
	}
};

class debug_function : public game_logic::function_expression
{
  public:
	explicit debug_function(const args_list& args) : function_expression("debug", args, 1, -1) {}

  private:
	// It prints at once, so a call with constant arguments must not be folded
	// into a value while the script compiles (the line would show only then).
	variant execute(const formula_callable& variables) const override
	{
		game_logic::check_non_static();
		std::string text;
		for (std::size_t i = 0; i < args().size(); ++i) {
			text += (i ? " " : "") + args()[i]->evaluate(variables).to_debug_string();
		}
		std::fprintf(stderr, "DEBUG FUNCTION: %s\n", text.c_str());
		return variant(new debug_command(text));
	}
};

class editor_command_function_symbol_table : public game_logic::function_symbol_table
{
  public:
	expression_ptr create_function(const std::string& fn, const std::vector<expression_ptr>& args,
	                               const game_logic::formula_callable_definition* def) const override
	{
		if (fn == "remove_tiles") {
			return expression_ptr(new tile_rect_function(fn, args, true));
		}
		if (fn == "add_tiles") {
			return expression_ptr(new tile_rect_function(fn, args, false));
		}
		if (fn == "add_object") {
			return expression_ptr(new add_object_function(args));
		}
		if (fn == "debug") {
			return expression_ptr(new debug_function(args));
		}
		return function_symbol_table::create_function(fn, args, def);
	}
};

// One tile cell of the level, cell (x, y) covering pixels 32x to 32x + 31.
class tile_callable : public formula_callable
{
  public:
	tile_callable(editor& e, int x, int y) : editor_(e), x_(x), y_(y) {}

	variant get_value(const std::string& key) const override
	{
		if (key == "x") {
			return variant(x_);
		}
		if (key == "y") {
			return variant(y_);
		}
		if (key == "tiles") {
			std::map<int, std::vector<std::string>> layers;
			editor_.get_level().get_all_tile_rect(x_ * 32, y_ * 32, x_ * 32, y_ * 32, layers);
			std::vector<variant> codes;
			for (const auto& layer : layers) {
				for (const std::string& code : layer.second) {
					if (!code.empty()) {
						codes.push_back(variant(code));
					}
				}
			}
			return variant(&codes);
		}
		struct neighbour {
			const char* name;
			int dx, dy;
		};
		static const neighbour neighbours[] = {
		    {"up", 0, -1}, {"down", 0, 1}, {"left", -1, 0}, {"right", 1, 0}};
		for (const neighbour& n : neighbours) {
			if (key == n.name) {
				return variant(new tile_callable(editor_, x_ + n.dx, y_ + n.dy));
			}
		}
		return variant();
	}

  private:
	editor& editor_;
	int x_, y_;
};

// The scope of a script's formula: "cells", the selected cells or else
// every cell of the level's boundaries.
class editor_command_callable : public formula_callable
{
  public:
	explicit editor_command_callable(editor& e) : editor_(e) {}

	variant get_value(const std::string& key) const override
	{
		if (key != "cells") {
			return variant();
		}
		std::vector<variant> cells;
		if (!editor_.selection().empty()) {
			for (const point& p : editor_.selection().tiles) {
				cells.push_back(variant(new tile_callable(editor_, p.x, p.y)));
			}
			return variant(&cells);
		}
		const rect& b = editor_.get_level().boundaries();
		for (int y = b.y() - b.y() % 32; y < b.y2(); y += 32) {
			for (int x = b.x() - b.x() % 32; x < b.x2(); x += 32) {
				cells.push_back(variant(new tile_callable(editor_, x / 32, y / 32)));
			}
		}
		return variant(&cells);
	}

  private:
	editor& editor_;
};

struct script_state {
	std::vector<std::string> names;
	std::map<std::string, game_logic::const_formula_ptr> scripts;
};

script_state& state()
{
	static script_state s;
	return s;
}

editor_command_function_symbol_table& symbols()
{
	static editor_command_function_symbol_table table;
	return table;
}

} // namespace

void load_scripts()
{
	script_state& s = state();
	if (!s.names.empty()) {
		return;
	}
	const zml::const_node_ptr doc = zml::parse_zml_from_file(scripts_cfg);
	if (!doc) {
		return;
	}
	for (const zml::const_node_ptr& script : zml::get_children(doc, "script")) {
		const std::string id = script->attr("id").str();
		s.names.push_back(id);
		game_logic::const_formula_ptr& entry = s.scripts[id];
		entry.reset();
		const zml::value& text = script->attr("script");
		try {
			entry.reset(new game_logic::formula(text, &symbols()));
		} catch (const game_logic::formula_error&) {
			// One broken script must not take the others out of the menu.
			const std::string where = std::string(text.filename() ? *text.filename() : scripts_cfg) + ":" +
			                          std::to_string(text.line());
			std::cerr << "ERROR: " << where << ": editor script '" << id << "' does not parse\n";
			add_debug_message(where + ": editor script '" + id + "' does not parse");
		}
	}
}

std::vector<std::string> all_script_names()
{
	load_scripts();
	return state().names;
}

void forget_scripts()
{
	state().names.clear();
	state().scripts.clear();
}

void execute_commands(const variant& result, editor& e)
{
	if (result.is_list()) {
		for (std::size_t i = 0; i < result.num_elements(); ++i) {
			execute_commands(result[i], e);
		}
		return;
	}
	if (!result.is_callable()) {
		return;
	}
	editor_command* cmd = dynamic_cast<editor_command*>(const_cast<formula_callable*>(result.as_callable()));
	if (cmd) {
		cmd->execute(e);
	}
}

void execute(const std::string& id, editor& e)
{
	load_scripts();
	const auto it = state().scripts.find(id);
	if (it == state().scripts.end() || !it->second) {
		return;
	}
	const boost::intrusive_ptr<editor_command_callable> scope(new editor_command_callable(e));
	const variant result = it->second->execute(*scope);
	// Closed however the commands end, so that no tiles stay frozen.
	command_history::group_scope group(e.history());
	execute_commands(result, e);
}

} // namespace editor_script
