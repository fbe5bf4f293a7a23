// A level's GUI script: a small markup file whose "on_process" formula acts through a hidden object and
// whose "on_draw" formula draws the status layer over the scene, every second cycle, with included
// scripts and named animations.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_fwd.hpp"
#include "objects/custom_object_fwd.hpp"
#include "zml/zml_fwd.hpp"

class frame;
class level;
class gui_algorithm;
typedef boost::intrusive_ptr<gui_algorithm> gui_algorithm_ptr;

class gui_algorithm : public game_logic::formula_callable
{
  public:
	// The script of that name, loaded on first use and kept for the rest of
	// the run. A name that is absolute or holds a ".." piece, and a script
	// that includes itself (directly or not), are refused like a missing
	// file; a load that failed is tried again by the next call.
	static gui_algorithm_ptr get(const std::string& name);
	// Reads "data/gui/NAME.cfg" (or the compiled folder, chosen at the first
	// load for the whole run) and builds a script from it.
	static gui_algorithm_ptr create(const std::string& name);
	// Drops every cached script, while the video they drew with still exists.
	static void release_cache();

	explicit gui_algorithm(const zml::const_node_ptr& node);
	~gui_algorithm() override;
	gui_algorithm(const gui_algorithm&) = delete;
	gui_algorithm& operator=(const gui_algorithm&) = delete;

	// A newly loaded level: the cycle starts again and a fresh dummy object
	// replaces the old one here and in the includes. Main thread only.
	void new_level();
	// One game cycle: both formulas run on even cycles.
	void process(level& lvl);
	// One drawn frame: the cached draw value is replayed, or evaluated again
	// on even cycles and whenever it is null.
	void draw(const level& lvl);
	// Runs the GUI commands of a draw value, lists depth first; anything else is skipped.
	void execute_command(const variant& v) const;

	void set_object(const custom_object_ptr& obj);
	const custom_object_ptr& get_object() const { return object_; }

	// The script's own animation of that id (not its includes'), or empty.
	boost::shared_ptr<frame> get_frame(const std::string& id) const;

	// A type's animation (or the script's own when the type id is empty or the
	// type lacks it) at (x, y); cycle -1 plays it by the script's cycle.
	void draw_animation(const std::string& object_type, const std::string& anim, int x, int y,
	                    int cycle) const;
	// The current colour, each channel 0..255.
	void color(int r, int g, int b, int a) const;

	int cycle() const { return cycle_; }
	// The draw value the frames replay: the last evaluation of "on_draw".
	const variant& cached_draw() const { return cached_draw_; }
	const std::vector<gui_algorithm_ptr>& includes() const { return includes_; }

	variant get_value(const std::string& key) const override;
	variant get_value_by_slot(int slot) const override;

  private:
	const level* level_;
	game_logic::formula_ptr on_draw_;
	game_logic::formula_ptr on_process_;
	int cycle_;
	std::map<std::string, boost::shared_ptr<frame>> animations_;
	custom_object_ptr object_;
	variant cached_draw_;
	std::vector<gui_algorithm_ptr> includes_;
	// The scripts a process or a draw of this one runs, itself and each include
	// as often as it is reached through the includes.
	std::size_t runs_;
};

// The five values a script's formulas read: "level", "object", "cycle",
// "screen_width", "screen_height".
class gui_algorithm_definition : public game_logic::formula_callable_definition
{
  public:
	static const gui_algorithm_definition& instance();

	int get_slot(const std::string& name) const override;
	const entry* get_entry(int slot) const override;
	int num_slots() const override;

  private:
	gui_algorithm_definition();

	std::vector<entry> entries_;
	std::map<std::string, int> slots_;
	// The type and level definitions the entries borrow, kept alive with them.
	boost::shared_ptr<const void> object_type_;
	game_logic::const_formula_callable_definition_ptr level_definition_;
};
