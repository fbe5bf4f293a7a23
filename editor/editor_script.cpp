// The editor scripts: their four functions and commands, the callables a script sees (the selected cells
// and their tiles), loading "data/editor/scripts.cfg" and running a script inside one command group.
#include "editor/editor_script.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <new>
#include <stdexcept>

#include <boost/intrusive_ptr.hpp>

#include "editor/editor.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "game/scene_overlays.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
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

// What the commands of one run reached beyond the level, told once at its end:
// a script may ask for every cell of the level, each beyond it.
struct reach_notes {
	// The first command's cells and the level's, as they are told.
	std::string first;
	int commands = 0;
	bool any_inside = false;
};

// A change a script asks for; applied after the formula has been evaluated.
// Every command of a run is checked before any is applied, so that a fault
// found then (an unknown object type) leaves the level as it was.
class editor_command : public formula_callable
{
  public:
	variant get_value(const std::string&) const override { return variant(); }
	// Throws what is wrong with the command; the default finds nothing.
	virtual void check() const {}
	// What the command has to tell goes into the run's notes.
	virtual void execute(editor& e, reach_notes& notes) = 0;
};

// A cell coordinate a script gives, in the range of the level's cells.
long long clamp_cell(long long cell, int first, int last)
{
	return std::max<long long>(first, std::min<long long>(last, cell));
}

class tile_rect_command : public editor_command
{
  public:
	// Cells, not pixels: a script may name any int, whose pixel would not fit one.
	tile_rect_command(const std::string& tile, long long x1, long long y1, long long x2, long long y2,
	                  bool erase)
	    : tile_(tile), x1_(x1), y1_(y1), x2_(x2), y2_(y2), erase_(erase)
	{
	}
	void execute(editor& e, reach_notes& notes) override
	{
		// Held to the level's cells: a stray coordinate must not make a layer
		// of more cells than memory holds.
		const rect& b = e.get_level().boundaries();
		const int first_x = tile_grid_floor(b.x()) / 32, last_x = tile_grid_floor(b.x2() - 1) / 32;
		const int first_y = tile_grid_floor(b.y()) / 32, last_y = tile_grid_floor(b.y2() - 1) / 32;
		const long long left = std::min(x1_, x2_), right = std::max(x1_, x2_);
		const long long top = std::min(y1_, y2_), bottom = std::max(y1_, y2_);
		const bool inside = right >= first_x && left <= last_x && bottom >= first_y && top <= last_y;
		if (!inside || left < first_x || right > last_x || top < first_y || bottom > last_y) {
			if (notes.commands++ == 0) {
				notes.first = "the cells " + std::to_string(x1_) + "," + std::to_string(y1_) + " to " +
				              std::to_string(x2_) + "," + std::to_string(y2_) +
				              " reach beyond the level's cells " + std::to_string(first_x) + "," +
				              std::to_string(first_y) + " to " + std::to_string(last_x) + "," +
				              std::to_string(last_y);
			}
			notes.any_inside = notes.any_inside || inside;
		}
		if (!inside) {
			return;
		}
		// The code picks the layer; removing paints the empty code there.
		e.add_tile_rect(
		    editor::get_tile_zorder(tile_), erase_ ? std::string() : tile_,
		    int(clamp_cell(left, first_x, last_x) * 32), int(clamp_cell(top, first_y, last_y) * 32),
		    int(clamp_cell(right, first_x, last_x) * 32), int(clamp_cell(bottom, first_y, last_y) * 32));
	}

  private:
	std::string tile_;
	long long x1_, y1_, x2_, y2_;
	bool erase_;
};

class add_object_command : public editor_command
{
  public:
	add_object_command(const std::string& type, int x, int y, bool face_right)
	    : type_(type), x_(x), y_(y), face_right_(face_right)
	{
	}
	void check() const override
	{
		// Looked up here, before anything is applied; an unknown type is a data
		// error, which the run turns into the script's fault.
		if (!custom_object_type::get(type_)) {
			throw std::runtime_error("add_object: no object type '" + type_ + "'");
		}
	}
	void execute(editor& e, reach_notes&) override
	{
		// A command like any other, so that the script's group holds it: the
		// undo of the script takes the object away, and nothing before it.
		editor* const ed = &e;
		const entity_ptr obj(new custom_object(type_, x_, y_, face_right_));
		e.execute_command([ed, obj] { ed->add_object(obj); }, [ed, obj] { ed->remove_object(obj); });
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
	void execute(editor&, reach_notes&) override { add_debug_message(text_); }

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
	// Made when the script runs, never folded while it is read: a fault in the
	// arguments is then the run's, told by the script's name, with its undo.
	variant execute(const formula_callable& variables) const override
	{
		game_logic::check_non_static();
		const std::string tile = args()[0]->evaluate(variables).as_string();
		const int x = args()[1]->evaluate(variables).as_int();
		const int y = args()[2]->evaluate(variables).as_int();
		const int x2 = args().size() >= 4 ? args()[3]->evaluate(variables).as_int() : x;
		const int y2 = args().size() >= 5 ? args()[4]->evaluate(variables).as_int() : y;
		return variant(new tile_rect_command(tile, x, y, x2, y2, erase_));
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
		game_logic::check_non_static();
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
	// Where each script is written and its name, as its reports begin:
	// "data/editor/scripts.cfg:12: editor script 'fill'".
	std::map<std::string, std::string> places;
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
	zml::const_node_ptr doc;
	try {
		doc = zml::parse_zml_from_file(scripts_cfg);
	} catch (const zml::parse_error& e) {
		// A game folder made without scripts, or a file that does not read: the
		// menu has none, and the editor goes on with every level's unsaved work.
		// Nothing is kept, so the next opening of the menu reads the file again.
		editor_error("no editor scripts: " + data_report_line(e.message));
		return;
	}
	if (!doc) {
		return;
	}
	for (const zml::const_node_ptr& script : zml::get_children(doc, "script")) {
		const std::string id = script->attr("id").str();
		s.names.push_back(id);
		game_logic::const_formula_ptr& entry = s.scripts[id];
		entry.reset();
		const zml::value& text = script->attr("script");
		const std::string where = std::string(text.filename() ? *text.filename() : scripts_cfg) + ":" +
		                          std::to_string(text.line()) + ": editor script '" + id + "'";
		s.places[id] = where;
		// One broken script must not take the others out of the menu, nor end the editor.
		try {
			const data_errors_unwind_scope unwind;
			entry.reset(new game_logic::formula(text, &symbols()));
		} catch (const game_logic::formula_error&) {
			editor_error(where + " does not parse");
		} catch (const std::exception& e) {
			editor_error(where + " does not load: " + e.what());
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
	state().places.clear();
}

namespace
{

// The commands of a script's value, in order: a list is walked, and values
// that are no command are passed over.
void collect_commands(const variant& result, std::vector<editor_command*>& out)
{
	if (result.is_list()) {
		for (std::size_t i = 0; i < result.num_elements(); ++i) {
			collect_commands(result[i], out);
		}
		return;
	}
	if (!result.is_callable()) {
		return;
	}
	editor_command* cmd = dynamic_cast<editor_command*>(const_cast<formula_callable*>(result.as_callable()));
	if (cmd) {
		out.push_back(cmd);
	}
}

} // namespace

void execute_commands(const variant& result, editor& e, const std::string& where)
{
	std::vector<editor_command*> commands;
	collect_commands(result, commands);
	for (const editor_command* cmd : commands) {
		cmd->check();
	}
	reach_notes notes;
	for (editor_command* cmd : commands) {
		cmd->execute(e, notes);
	}
	if (notes.commands > 0) {
		const std::string others =
		    notes.commands == 1
		        ? std::string()
		        : ", and so do those of " + std::to_string(notes.commands - 1) + " more commands";
		editor_notice(where + ": " + notes.first + others +
		              (notes.any_inside ? ": only those inside change" : ": nothing changes"));
	}
}

void execute(const std::string& id, editor& e)
{
	load_scripts();
	const auto it = state().scripts.find(id);
	if (it == state().scripts.end() || !it->second) {
		return;
	}
	const std::string& where = state().places[id];
	const std::size_t undo_entries = e.history().undo_stack().size();
	bool grouped = false;
	try {
		const data_errors_unwind_scope unwind;
		const boost::intrusive_ptr<editor_command_callable> scope(new editor_command_callable(e));
		const variant result = it->second->execute(*scope);
		// Closed however the commands end, so that no tiles stay frozen.
		command_history::group_scope group(e.history());
		grouped = true;
		execute_commands(result, e, where);
		return;
	} catch (const game_logic::formula_error&) {
		editor_error(where + " failed: its formula could not be evaluated");
	} catch (const std::bad_alloc&) {
		editor_error(where + " failed: it asked for more memory than there is");
	} catch (const std::exception& failure) {
		editor_error(where + " failed: " + failure.what());
	}
	// The group closed as the scope was left: undone whole, what the script
	// managed to change goes.
	if (grouped && e.history().undo_stack().size() > undo_entries) {
		e.undo();
	}
}

} // namespace editor_script
