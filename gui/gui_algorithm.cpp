// GUI scripts: the process-wide cache by name, loading with includes and animations, the even-cycle
// evaluation of both formulas with the replay of the last draw value, and the values formulas read.
#include "gui/gui_algorithm.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_formula_functions.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace
{

const char* const dummy_object_type = "dummy_gui_object";

// The five names formulas read, in slot order.
const std::string slot_names[] = {"level", "object", "cycle", "screen_width", "screen_height"};
enum { SLOT_LEVEL, SLOT_OBJECT, SLOT_CYCLE, SLOT_SCREEN_WIDTH, SLOT_SCREEN_HEIGHT, NUM_SLOTS };

struct cache_entry {
	gui_algorithm_ptr script;
	// Set while the script is being built, so that an include leading back
	// to it is seen as the cycle it is instead of recursing without end.
	bool loading = false;
};

// Levels may be built away from the main thread, so the cache has a lock.
// It is held while a script loads, includes and all: SDL's mutexes are
// recursive, so the includes' own fetches on the same thread take it again,
// and another thread waits instead of seeing a half-built entry.
threading::mutex& cache_mutex()
{
	static threading::mutex m;
	return m;
}

std::map<std::string, cache_entry>& cache()
{
	static std::map<std::string, cache_entry> c;
	return c;
}

// Scripts loaded through one another's includes, the outermost counted. Each
// costs its construction's frames of the stack, so a chain of thousands
// would exhaust it; real scripts include one or two.
const std::size_t max_include_depth = 64;

// The scripts one process or draw runs, an include reached twice counted
// twice: a script including the next one twice, each of them, runs twice as
// many scripts at every step of a chain however short its files are.
const std::size_t max_include_runs = 4096;

// The names being loaded on the way to the current one, outermost first.
std::vector<std::string>& loading_chain()
{
	static std::vector<std::string> chain;
	return chain;
}

// The error a missing file gives, so that a refused name reads and ends the
// program the same way.
[[noreturn]] void refuse(const char* file, int line, const std::string& why)
{
	std::ostringstream report;
	report << file << ":" << line << " ASSERTION FAILED: " << why << "\n";
	zml::parse_error e(report.str());
	e.file_report = true;
	throw e;
}

// A name is a path below the GUI folder: never absolute, never leading out of it.
bool refused_name(const std::string& name)
{
	if (name.empty() || name[0] == '/') {
		return true;
	}
	const std::vector<std::string> pieces = split(name, '/', 0);
	return std::find(pieces.begin(), pieces.end(), "..") != pieces.end();
}

// Where the node's text lies ("file line N", at its earliest attribute); ""
// for a node made in memory.
std::string place_of(const zml::const_node_ptr& node)
{
	return zml::element_place(*node, "");
}

// The loop an include of name would close while name is still being built
// ("a -> b -> a"), or "" when it closes none.
std::string include_loop(const std::string& name)
{
	const auto found = cache().find(name);
	if (found == cache().end() || !found->second.loading) {
		return std::string();
	}
	std::string chain;
	const std::vector<std::string>& names = loading_chain();
	for (auto it = std::find(names.begin(), names.end(), name); it != names.end(); ++it) {
		chain += *it + " -> ";
	}
	return chain + name;
}

// A loop of includes, or a chain past the bound, is bad data: told, as a file
// that cannot be read is, at the "includes" that closes or passes it
// ("data/gui/b.cfg line 2: ...").
[[noreturn]] void refuse_include(const std::string& why, const std::string& place)
{
	zml::parse_error e((place.empty() ? std::string() : place + ": ") + why + "\n");
	e.file_report = true;
	throw e;
}

[[noreturn]] void refuse_include_loop(const std::string& loop, const std::string& place)
{
	refuse_include("GUI script includes itself: " + loop, place);
}

custom_object_ptr new_dummy_object()
{
	return custom_object_ptr(new custom_object(dummy_object_type, 0, 0, true));
}

} // namespace

gui_algorithm_ptr gui_algorithm::get(const std::string& name)
{
	const threading::lock l(cache_mutex());
	cache_entry& entry = cache()[name];
	if (entry.script) {
		return entry.script;
	}
	if (entry.loading) {
		refuse_include_loop(include_loop(name), std::string());
	}
	entry.loading = true;
	loading_chain().push_back(name);
	try {
		gui_algorithm_ptr script = create(name);
		entry.loading = false;
		loading_chain().pop_back();
		entry.script = script;
		return script;
	} catch (...) {
		// Left empty: the next fetch of the name reads the file again.
		entry.loading = false;
		loading_chain().pop_back();
		throw;
	}
}

gui_algorithm_ptr gui_algorithm::create(const std::string& name)
{
	// Chosen once, at the first load, for the rest of the run.
	static const std::string prefix = preferences::load_compiled() ? "data/compiled/gui/" : "data/gui/";
	if (refused_name(name)) {
		refuse(__FILE__, __LINE__,
		       "Could not read GUI script '" + name +
		           "': a name may be neither absolute nor hold a '..' piece");
	}
	return gui_algorithm_ptr(new gui_algorithm(zml::parse_zml_from_file(prefix + name + ".cfg")));
}

void gui_algorithm::release_cache()
{
	const threading::lock l(cache_mutex());
	cache().clear();
}

gui_algorithm::gui_algorithm(const zml::const_node_ptr& node)
    : formula_callable(true), level_(nullptr),
      on_process_(game_logic::formula::create_optional_formula(node->attr("on_process"),
                                                               get_custom_object_functions_symbol_table(),
                                                               &gui_algorithm_definition::instance())),
      cycle_(0), object_(new_dummy_object()), runs_(1)
{
	gui_command_function_symbol_table symbols(this);
	const zml::value& includes = node->attr("includes");
	for (const std::string& inc : split(includes.str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		// Under the cache's lock, which get takes again on this thread.
		const threading::lock l(cache_mutex());
		const std::string loop = include_loop(inc);
		if (!loop.empty()) {
			refuse_include_loop(loop, zml::value_place(includes, std::string()));
		}
		const auto cached = cache().find(inc);
		if (loading_chain().size() >= max_include_depth &&
		    (cached == cache().end() || !cached->second.script)) {
			refuse_include("GUI scripts include one another more than " + std::to_string(max_include_depth) +
			                   " deep at '" + inc + "'",
			               zml::value_place(includes, std::string()));
		}
		includes_.push_back(get(inc));
		runs_ += includes_.back()->runs_;
		if (runs_ > max_include_runs) {
			refuse_include("GUI scripts include one another so that a frame would run more than " +
			                   std::to_string(max_include_runs) + " of them, at '" + inc + "'",
			               zml::value_place(includes, std::string()));
		}
	}
	set_object(object_);
	for (auto it = node->begin_children(); it != node->end_children(); ++it) {
		if ((*it)->name() != "animation") {
			continue;
		}
		try {
			animations_[(*it)->attr("id").str()].reset(new frame(*it));
		} catch (const frame::error& e) {
			// Ends the load as an unreadable file does, naming the script (the animation's own error
			// names the line at fault when it was read from the file).
			const std::string place = place_of(*it);
			const std::string file = place.substr(0, place.rfind(" line ")) + " line ";
			const std::size_t placed = e.message.find(": ");
			if (!place.empty() && e.message.compare(0, file.size(), file) == 0 &&
			    placed != std::string::npos) {
				throw zml::parse_error(e.message.substr(0, placed + 2) +
				                       "GUI script animation: " + e.message.substr(placed + 2));
			}
			throw zml::parse_error((place.empty() ? std::string() : place + ": ") +
			                       "GUI script animation: " + e.message);
		}
	}
	// The table is only read while parsing; the function nodes keep what they need.
	on_draw_ = game_logic::formula::create_optional_formula(node->attr("on_draw"), &symbols,
	                                                        &gui_algorithm_definition::instance());
}

gui_algorithm::~gui_algorithm() {}

void gui_algorithm::new_level()
{
	cycle_ = 0;
	set_object(new_dummy_object());
}

void gui_algorithm::set_object(const custom_object_ptr& obj)
{
	object_ = obj;
	for (const gui_algorithm_ptr& inc : includes_) {
		inc->set_object(obj);
	}
}

void gui_algorithm::process(level& lvl)
{
	level_ = &lvl;
	++cycle_;
	if (cycle_ % 2 == 0 && on_process_) {
		object_->execute_command(on_process_->execute(*this));
	}
	for (const gui_algorithm_ptr& inc : includes_) {
		inc->process(lvl);
	}
}

void gui_algorithm::draw(const level& lvl)
{
	level_ = &lvl;
	if (cycle_ % 2 == 0) {
		cached_draw_ = variant();
	}
	if (cached_draw_.is_null() && on_draw_) {
		cached_draw_ = on_draw_->execute(*this);
	}
	const variant commands = cached_draw_;
	execute_command(commands);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	for (const gui_algorithm_ptr& inc : includes_) {
		inc->draw(lvl);
	}
}

void gui_algorithm::execute_command(const variant& v) const
{
	if (v.is_list()) {
		for (std::size_t n = 0; n < v.num_elements(); ++n) {
			execute_command(v[n]);
		}
		return;
	}
	if (v.is_callable()) {
		if (const gui_command* cmd = dynamic_cast<const gui_command*>(v.as_callable())) {
			cmd->execute(*this);
		}
	}
}

boost::shared_ptr<frame> gui_algorithm::get_frame(const std::string& id) const
{
	const auto it = animations_.find(id);
	return it == animations_.end() ? boost::shared_ptr<frame>() : it->second;
}

void gui_algorithm::draw_animation(const std::string& object_type, const std::string& anim, int x, int y,
                                   int cycle) const
{
	const_custom_object_type_ptr type;
	const frame* f = nullptr;
	if (!object_type.empty()) {
		type = custom_object_type::get(object_type);
		if (type) {
			f = &type->get_frame(anim);
		}
	}
	const boost::shared_ptr<frame> own = f ? boost::shared_ptr<frame>() : get_frame(anim);
	if (!f) {
		f = own.get();
	}
	if (!f) {
		return;
	}
	int time = cycle;
	if (cycle == -1) {
		// A frame of no duration has only its first picture to show.
		const int duration = f->duration();
		time = duration > 0 ? cycle_ % duration : 0;
	}
	f->draw(x, y, true, false, time, 0.0f);
}

void gui_algorithm::color(int r, int g, int b, int a) const
{
	const GLfloat scale = 1.0f / 255.0f;
	glColor4f(GLfloat(r) * scale, GLfloat(g) * scale, GLfloat(b) * scale, GLfloat(a) * scale);
}

variant gui_algorithm::get_value(const std::string& key) const
{
	const int slot = gui_algorithm_definition::instance().get_slot(key);
	return slot < 0 ? variant() : get_value_by_slot(slot);
}

variant gui_algorithm::get_value_by_slot(int slot) const
{
	switch (static_cast<unsigned>(slot)) {
	case SLOT_LEVEL:
		return level_ ? variant(level_) : variant();
	case SLOT_OBJECT:
		return variant(object_.get());
	case SLOT_CYCLE:
		return variant(cycle_);
	case SLOT_SCREEN_WIDTH:
		return variant(graphics::screen_width());
	case SLOT_SCREEN_HEIGHT:
		return variant(graphics::screen_height());
	default:
		return variant();
	}
}

const gui_algorithm_definition& gui_algorithm_definition::instance()
{
	static const gui_algorithm_definition def;
	return def;
}

gui_algorithm_definition::gui_algorithm_definition()
{
	for (int n = 0; n < NUM_SLOTS; ++n) {
		entries_.push_back(entry(slot_names[n]));
		slots_[slot_names[n]] = n;
	}
	const const_custom_object_type_ptr type = custom_object_type::get(dummy_object_type);
	object_type_ = type;
	entries_[SLOT_OBJECT].type_definition = &type->callable_definition();
	level_definition_ = level::get_formula_definition();
	entries_[SLOT_LEVEL].type_definition = level_definition_.get();
}

int gui_algorithm_definition::get_slot(const std::string& name) const
{
	const auto it = slots_.find(name);
	return it == slots_.end() ? -1 : it->second;
}

const game_logic::formula_callable_definition::entry* gui_algorithm_definition::get_entry(int slot) const
{
	return slot >= 0 && slot < NUM_SLOTS ? &entries_[slot] : nullptr;
}

int gui_algorithm_definition::num_slots() const
{
	return NUM_SLOTS;
}

BENCHMARK(gui_algorithm_bench)
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl = [] {
		// The self-test runner reads no start-up data; the title's captions need the fonts.
		if (!graphical_font::get("default")) {
			graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		}
		const boost::intrusive_ptr<level> l(new level("titlescreen.cfg"));
		l->finish_loading();
		l->set_as_current_level();
		return l;
	}();
	static const gui_algorithm_ptr script = gui_algorithm::get("default");
	for (int i = 0; i < benchmark_iterations; ++i) {
		script->draw(*lvl);
	}
}
