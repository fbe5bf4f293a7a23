// The sweep of extreme numbers: every numeric attribute the level and object type readers take, and every
// property a formula may set, set one at a time to each of the values below on a small level of the
// sample's objects, which then plays and draws some cycles. Nothing may end the run (a signal, a
// sanitizer report) and memory stays under a bound; a data error the engine reports is a normal end of a
// case. The keys are not listed here: they are those the readers ask of the elements while the level and
// its object types load (zml::set_attr_read_observer) and the names of the property slot table, so that
// a field added to a reader or to the table is swept without a new case.
//
// The cases are dealt to shards: QUILLBY_SWEEP_SHARD=i QUILLBY_SWEEP_SHARDS=n runs every n-th case from
// the i-th (CMakeLists.txt runs the shards as tests of their own).
//
// Beside each number alone, the sweep sets every number of one element at once (two large numbers on
// one object add up), reads the level as a save writes it, the GUI art of data/gui.cfg under a speech
// dialog, the fonts of data/fonts.cfg, the tile patterns of a tile file, a GUI script's draw calls, every
// numeric argument of the object functions and of add(), and the properties of the objects' particle
// systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_fwd.hpp"
#include "game/draw_scene.hpp"
#include "game/load_level.hpp"
#include "game/screen_position.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/gui_section.hpp"
#include "level/level.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_read_observer.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// The ends of int and their neighbours, the position bound, a value whose doubling or sum with another
// reaches the end (2^30), and the small ones.
const int swept_values[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 1 << 30, 1 << 24, -(1 << 24), -1, 0};
const int cycles_per_case = 12;
// Resident memory after a case: the level and its pictures take some tens of megabytes (the sanitizer
// build several times that); a count that is not held takes gigabytes.
const long memory_bound_bytes = 1536L << 20;

// The sample's objects of each kind, each always active (the test's window shows less than the level, and
// an object off the screen would never create its particle systems): the hedgehog, creatures, particle
// systems of every type, a light, a fan's current, a raft, a crate, and a chain whose links follow their
// parent; and the level's parts: a tile layer, an inline background with a layer, a portal, water, a solid
// rect, the air resistance and a moving camera.
const char level_text[] = R"([level]
id="sweep.cfg"
gui="default"
title="Sweep"
dimensions="0,0,799,599"
air_resistance="20"
water_resistance="100"
auto_move_camera="0,0"
[background]
top="7fb2e0"
bottom="2e5c6e"
width="800"
height="440"
[layer]
image="backgrounds/hills-far.png"
xscale="25"
yscale="25"
yoffset="172"
color_below="2e5c6e"
[/layer]
[/background]
[tile_map]
x="0"
y="448"
x_speed="100"
y_speed="100"
zorder="0"
unique_tiles="g"
tiles="g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g
g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g,g"
[/tile_map]
[solid_rect]
rect="-32,-200,-1,599"
friction="20"
traction="1000"
[/solid_rect]
[water]
[area]
rect="500,420,640,479"
color="0,40,90,110"
[/area]
[/water]
[portal]
rect="700,380,731,447"
dest="64,400"
automatic="yes"
[/portal]
[character]
always_active="yes"
type="quillby_playable"
x="100"
y="380"
face_right="yes"
is_human="yes"
label="quillby"
[/character]
[character]
always_active="yes"
type="ant_black"
x="200"
y="400"
[/character]
[character]
always_active="yes"
type="bee"
x="300"
y="300"
[/character]
[character]
always_active="yes"
type="grasshopper"
x="360"
y="400"
[/character]
[character]
always_active="yes"
type="campfire"
x="420"
y="400"
[/character]
[character]
always_active="yes"
type="sparkler"
x="460"
y="380"
[/character]
[character]
always_active="yes"
type="raincloud"
x="400"
y="200"
[/character]
[character]
always_active="yes"
type="leaky_pipe"
x="520"
y="300"
[/character]
[character]
always_active="yes"
type="lamp_post"
x="600"
y="360"
[/character]
[character]
always_active="yes"
type="fan"
x="240"
y="400"
[/character]
[character]
always_active="yes"
type="crate"
x="160"
y="400"
activation_border="100"
[/character]
[character]
always_active="yes"
type="raft"
x="540"
y="410"
[/character]
[character]
always_active="yes"
type="chain_base"
x="300"
y="100"
[/character]
[/level]
)";

// A GUI script whose every draw call takes the value V for each of its numbers, drawn by the level over
// the scene.
const char draw_script_text[] = R"([gui]
on_draw="[color(V, V, V, V), draw_text('default', 'WWWW', V, V), draw_text('status', V, V),
	draw_number(V, 2, V, V), draw_animation('heart', V, V), draw_animation_area('heart', V, V, V),
	draw_animation_area('heart', V, V, V, V), draw_animation_area('heart', V, V, V, V, V, V)]"
[animation]
id="heart"
image="gui/gui-sheet.png"
rect="32,64,47,79"
frames="2"
duration="16"
scale="3"
[/animation]
[/gui]
)";

// A tile pattern appended to the sample's ground tiles, holding the numbers a tile may have that the
// sample's patterns leave out: solid heights, a solid rect, surface values and a draw area.
const char tile_pattern_text[] = R"([tile_pattern]
id="sweep_shapes"
image="tiles/forest.png"
tiles="04"
solid_heights="4,8,16,32"
friction="100"
traction="100"
damage="0"
draw_area="0,0,15,15"
pattern="
.*, .*, .*,
.*, g, .*,
.*, .*, .*"
[rect]
x="2"
y="2"
w="4"
h="4"
[/rect]
[/tile_pattern]
)";

// Every object function that takes a number, each number written {n} with n the value it has when it is
// not swept; the player runs each call. (The calls the sweep makes elsewhere, text() and cosmic_shift(),
// and the modal dialogs, which wait for a key, are not here.)
const char* const function_calls[] = {
    "add_level_module('pond.cfg', {0}, {0})",
    "add_water({300}, {300}, {400}, {400}, [{70}, {0}, {0}, {50}])",
    "add_wave({550}, {440}, {1}, {10}, {20}, {1}, {1})",
    "blur({10}, {10}, {1})",
    "circle_light(self, {50})",
    "distortion({1}, {1}, {1})",
    "facing({1})",
    "group_size(level, {0})",
    "set(current_generator, radial_current({10}, {50}))",
    "set(current_generator, rect_current({0}, {0}, {100}, {100}, {1}, {1}, {10}))",
    "remove_water({500}, {420}, {640}, {479})",
    "resolve_solid(self, {0}, {-1}, {10})",
    "schedule({2}, set(vars.swept, 1))",
    "screen_flash([{255}, {255}, {255}, {100}], [{0}, {0}, {0}, {-10}], {10})",
    "screen_flash([{255}, {255}, {255}, {100}], {10})",
    "set_group({1})",
    "set_solid({0}, {0}, {10}, {10}, true)",
    "shake_screen({10}, {10}, {1}, {1})",
    "solid(level, {10}, {10}, {1}, {1}, {0})",
    "standable(level, {10}, {10}, {1}, {1})",
    "sound_volume({100})",
    "spawn('ant_black', {100}, {100}, {1})",
    "spawn_player('quillby_playable', {100}, {100}, {1})",
    "object('ant_black', {100}, {100}, {1})",
    "transient_speech_dialog(self, {100}, ['A word'])",
    "title('Swept', {50})",
};

// The call with its i-th number the value (every number when i is -1), the others as written.
std::string call_with(const std::string& call, int i, int v)
{
	std::string out;
	int n = 0;
	for (std::size_t at = 0; at < call.size();) {
		const std::size_t open = call.find('{', at);
		if (open == std::string::npos) {
			out += call.substr(at);
			break;
		}
		const std::size_t close = call.find('}', open);
		out += call.substr(at, open - at);
		out += i == -1 || i == n ? std::to_string(v) : call.substr(open + 1, close - open - 1);
		++n;
		at = close + 1;
	}
	return out;
}

int numbers_of(const std::string& call)
{
	return static_cast<int>(std::count(call.begin(), call.end(), '{'));
}

std::string with_value(std::string text, int v)
{
	for (std::size_t at; (at = text.find('V')) != std::string::npos;) {
		text.replace(at, 1, std::to_string(v));
	}
	return text;
}

// What a shard is told to run.
int env_number(const char* name, int otherwise)
{
	const char* v = std::getenv(name);
	return v == nullptr || *v == '\0' ? otherwise : std::atoi(v);
}

long resident_bytes()
{
	std::ifstream statm("/proc/self/statm");
	long pages = 0, resident = 0;
	statm >> pages >> resident;
	return resident * 4096L;
}

struct data_error_end {
	std::string line;
};

[[noreturn]] void unwind_data_error(const std::string& line)
{
	throw data_error_end{line};
}

// Runs body; a data error the engine reports ends it normally (false).
bool runs_through(const std::function<void()>& body)
{
	try {
		body();
		return true;
	} catch (const data_error_end& e) {
		// Said, so that a case a data error ends early is seen in the log.
		std::cout << "SWEEP DATA ERROR: " << e.line << std::endl;
	} catch (const zml::parse_error&) {
	} catch (const game_logic::formula_error&) {
	} catch (const level_load_error&) {
	} catch (const tile_data_error&) {
	}
	return false;
}

typedef std::set<std::pair<std::string, std::string>> key_set;
key_set* recording = nullptr;

void record_key(const zml::node& element, const std::string& name)
{
	if (recording != nullptr) {
		recording->insert(std::make_pair(element.name(), name));
	}
}

// Every element of the tree, the root first.
void each_element(const zml::node_ptr& root, const std::function<void(zml::node&)>& f)
{
	f(*root);
	for (const zml::node_ptr& child : root->children()) {
		each_element(child, f);
	}
}

bool is_number_list(const std::string& text)
{
	if (text.empty()) {
		return false;
	}
	for (const std::string& piece : split(text, ',', STRIP_PIECES)) {
		const std::string& p = piece;
		if (p.empty() || p.find_first_not_of("-0123456789") != std::string::npos) {
			return false;
		}
	}
	return true;
}

// The value written in the shape of what the attribute holds: one number, or as many as its list.
std::string shaped(const std::string& current, int value)
{
	const std::size_t n = current.empty() ? 1 : split(current, ',', STRIP_PIECES).size();
	std::string out;
	for (std::size_t i = 0; i < n; ++i) {
		out += (i ? "," : "") + std::to_string(value);
	}
	return out;
}

// Keys that hold numbers somewhere in the documents (or nowhere yet: a reader asked for them and the
// sample leaves them to their defaults).
std::vector<std::pair<std::string, std::string>> numeric_keys(const key_set& asked,
                                                              const std::vector<zml::node_ptr>& docs)
{
	std::map<std::pair<std::string, std::string>, int> seen; // 1 number, 2 other text
	std::set<std::string> element_names;
	for (const zml::node_ptr& doc : docs) {
		each_element(doc, [&](zml::node& e) {
			element_names.insert(e.name());
			for (const auto& a : e.attributes()) {
				int& kind = seen[std::make_pair(e.name(), a.first)];
				kind = std::max(kind, is_number_list(a.second.str()) ? 1 : 2);
			}
		});
	}
	std::vector<std::pair<std::string, std::string>> keys;
	for (const auto& k : asked) {
		const auto it = seen.find(k);
		// An event handler or a formula reads no number from its text.
		if (element_names.count(k.first) &&
		    (it == seen.end() ? k.second.compare(0, 3, "on_") != 0 : it->second == 1)) {
			keys.push_back(k);
		}
	}
	return keys;
}

// Sets the key on every element of that name in the document; false when there was none.
bool set_everywhere(const zml::node_ptr& doc, const std::pair<std::string, std::string>& key, int value)
{
	bool any = false;
	each_element(doc, [&](zml::node& e) {
		if (e.name() == key.first) {
			e.set_attr(key.second, zml::value(shaped(e.attr(key.second).str(), value)));
			any = true;
		}
	});
	return any;
}

std::string object_path(const std::string& type)
{
	for (const char* folder : {"characters", "effects", "enemies", "props"}) {
		const std::string path = std::string("data/objects/") + folder + "/" + type + ".cfg";
		if (file_exists(path)) {
			return path;
		}
	}
	return std::string();
}

class value_sweep : public graphics_test::gl_test
{
  protected:
	void SetUp() override
	{
		gl_test::SetUp();
		level_test::texture_manager_is_external();
		assert_internal::set_data_error_handler(unwind_data_error);
		copy_.reset(new level_test::sample_game_copy(QUILLBY_SAMPLE_DIR));
		gui_doc_ = zml::parse_zml_from_file("data/gui.cfg");
		init_gui(gui_doc_);
		fonts_doc_ = zml::parse_zml_from_file("data/fonts.cfg");
		tiles_doc_ = zml::parse_zml_from_file(tile_file);
		tiles_doc_->add_child(zml::parse_zml(tile_pattern_text));
		write_file(tile_file, zml::output(tiles_doc_));
		tiles_doc_ = zml::parse_zml_from_file(tile_file);
		tile_index_ = zml::parse_zml_from_file("data/tiles.cfg");
		write_file("data/level/sweep.cfg", level_text);
		level_doc_ = zml::parse_zml(level_text);
		each_element(level_doc_, [&](zml::node& e) {
			if (e.name() == "character") {
				types_.insert(e.attr("type").str());
			}
		});
		for (const std::string& type : types_) {
			const std::string path = object_path(type);
			ASSERT_FALSE(path.empty()) << "the sample has no object file for " << type;
			type_files_[path] = zml::parse_zml_from_file(path);
		}
	}
	void TearDown() override
	{
		recording = nullptr;
		zml::set_attr_read_observer(nullptr);
		level_test::release_levels();
		copy_.reset();
	}

	// The GUI art of data/gui.cfg, as the program reads it at its start.
	static void init_gui(const zml::node_ptr& doc)
	{
		gui_section::init(doc);
		framed_gui_element::init(doc);
	}

	// Loads the level afresh and plays it, with the given commands run by each object once it is the
	// current level (and what change does to each object first); false when a data error ended it.
	bool play(const std::function<std::string(custom_object&)>& commands = nullptr,
	          const std::function<void(custom_object&)>& change = nullptr)
	{
		return runs_through([&] {
			clear_level_zml_cache();
			level_ptr lvl(new level("sweep.cfg"));
			lvl->finish_loading();
			lvl->set_as_current_level();
			screen_position pos;
			// One cycle first: the objects' creation events add their particle systems.
			lvl->process();
			if (commands || change) {
				const std::vector<entity_ptr> chars = lvl->get_chars();
				for (const entity_ptr& e : chars) {
					custom_object* o = dynamic_cast<custom_object*>(e.get());
					if (o && change) {
						runs_through([&] { change(*o); });
					}
					if (o && commands) {
						// Each command by itself: one a data error ends leaves the next to run.
						for (const std::string& command : split(commands(*o), '\n', DROP_EMPTY_PIECES)) {
							runs_through([&] { objects_test::run_on(*o, command); });
						}
					}
				}
			}
			for (int c = 0; c != cycles_per_case; ++c) {
				lvl->process();
				draw_scene(*lvl, pos, lvl->player().get());
			}
			systems_ = 0;
			for (const entity_ptr& e : lvl->get_chars()) {
				if (custom_object* o = dynamic_cast<custom_object*>(e.get())) {
					systems_ += static_cast<int>(o->particle_systems().size());
				}
			}
		});
	}

	// Tiles read afresh: the tile file is loaded again by the next level that names its codes.
	void reload_tiles() { tile_map::init(tile_index_); }

	static constexpr const char* tile_file = "data/tiles/ground.cfg";
	std::unique_ptr<level_test::sample_game_copy> copy_;
	zml::node_ptr gui_doc_;
	zml::node_ptr fonts_doc_;
	zml::node_ptr tiles_doc_;
	zml::node_ptr tile_index_;
	zml::node_ptr level_doc_;
	std::set<std::string> types_;
	std::map<std::string, zml::node_ptr> type_files_;
	// The particle systems the objects held at the end of the last play.
	int systems_ = 0;
};

TEST_F(value_sweep, extreme_numbers_end_no_run_and_take_no_machine)
{
	// What the readers ask: the object types first, then the level, whose types are then known.
	key_set type_keys, level_keys;
	zml::set_attr_read_observer(record_key);
	recording = &type_keys;
	for (const std::string& type : types_) {
		ASSERT_TRUE(custom_object_type::get(type)) << type;
	}
	recording = &level_keys;
	ASSERT_TRUE(play()) << "the sweep's level plays as written";
	GTEST_ASSERT_GE(systems_, 4) << "every kind of particle system runs";
	// The GUI art as the program reads it.
	key_set gui_keys;
	recording = &gui_keys;
	init_gui(gui_doc_);
	// The fonts as the program reads them at its start, and the tile file as a level's layer loads it.
	key_set font_keys;
	recording = &font_keys;
	graphical_font::init(fonts_doc_);
	key_set tile_keys;
	recording = &tile_keys;
	reload_tiles();
	tile_map::load("ground.cfg");
	// The level as a save writes it, played some cycles first: what its objects hold besides what the
	// level's file gives them.
	zml::node_ptr save_doc;
	ASSERT_TRUE(runs_through([&] {
		recording = nullptr;
		clear_level_zml_cache();
		level_ptr lvl(new level("sweep.cfg"));
		lvl->finish_loading();
		lvl->set_as_current_level();
		screen_position pos;
		for (int c = 0; c != cycles_per_case; ++c) {
			lvl->process();
			draw_scene(*lvl, pos, lvl->player().get());
		}
		save_doc = lvl->write();
	}));
	const std::string save_text = zml::output(save_doc);
	key_set save_keys;
	write_file("data/level/sweep.cfg", save_text);
	recording = &save_keys;
	ASSERT_TRUE(play()) << "the sweep's level plays as a save wrote it";
	write_file("data/level/sweep.cfg", level_text);
	recording = nullptr;
	zml::set_attr_read_observer(nullptr);

	std::vector<zml::node_ptr> type_docs;
	for (const auto& f : type_files_) {
		type_docs.push_back(f.second);
	}
	const auto level_attrs = numeric_keys(level_keys, {level_doc_});
	const auto type_attrs = numeric_keys(type_keys, type_docs);
	const auto gui_attrs = numeric_keys(gui_keys, {gui_doc_});
	const auto font_attrs = numeric_keys(font_keys, {fonts_doc_});
	const auto tile_attrs = numeric_keys(tile_keys, {tiles_doc_});
	GTEST_ASSERT_GE(font_attrs.size(), 4u) << "the fonts' reader was heard";
	GTEST_ASSERT_GE(tile_attrs.size(), 8u) << "the tile patterns' reader was heard";
	// The save holds every number of its objects as they were, beside one another.
	const auto save_attrs = numeric_keys(save_keys, {zml::parse_zml(save_text)});
	GTEST_ASSERT_GT(gui_attrs.size(), 3u) << "the GUI art's reader was heard";
	GTEST_ASSERT_GT(save_attrs.size(), 20u) << "the save's reader was heard";
	const std::vector<std::string>& slots = custom_object_callable::slot_names();
	GTEST_ASSERT_GT(level_attrs.size(), 20u) << "the readers were heard";
	GTEST_ASSERT_GT(type_attrs.size(), 20u);

	// The cases, each a label and what it does.
	struct sweep_case {
		std::string label;
		std::function<bool()> run;
	};
	std::vector<sweep_case> cases;
	typedef std::vector<std::pair<std::string, std::string>> key_list;
	// For a document's keys, a case for each key alone and one for every key of an element at once (two
	// large numbers on one object add up), at every value; run sets the keys to the value and plays.
	// With alone false, only the cases of every key of an element at once.
	const auto add_key_cases = [&cases](const std::string& document, const key_list& keys,
	                                    const std::function<void(const key_list&, int)>& run, bool alone) {
		std::map<std::string, key_list> by_element;
		for (const auto& key : keys) {
			by_element[key.first].push_back(key);
			for (int v : swept_values) {
				if (alone) {
					cases.push_back(
					    {document + " [" + key.first + "] " + key.second + "=" + std::to_string(v),
					     [run, key, v] {
						     run({key}, v);
						     return true;
					     }});
				}
			}
		}
		for (const auto& element : by_element) {
			for (int v : swept_values) {
				cases.push_back({document + " [" + element.first + "] every number=" + std::to_string(v),
				                 [run, element, v] {
					                 run(element.second, v);
					                 return true;
				                 }});
			}
		}
	};
	// The level's file, and the level as a save writes it.
	const auto play_level = [this](const std::string& text, const key_list& keys, int v) {
		const zml::node_ptr doc = zml::parse_zml(text);
		for (const auto& key : keys) {
			set_everywhere(doc, key, v);
		}
		write_file("data/level/sweep.cfg", zml::output(doc));
		play();
		write_file("data/level/sweep.cfg", level_text);
	};
	add_key_cases(
	    "level", level_attrs, [play_level](const key_list& keys, int v) { play_level(level_text, keys, v); },
	    true);
	add_key_cases(
	    "save", save_attrs,
	    [play_level, save_text](const key_list& keys, int v) { play_level(save_text, keys, v); }, true);
	// The object types' files; or one of them, so that what one refuses leaves the others' elements with
	// every number at once.
	const auto play_types = [this](const key_list& keys, int v, const std::string& only) {
		for (const auto& f : type_files_) {
			if (!only.empty() && f.first != only) {
				continue;
			}
			zml::node_ptr doc = zml::parse_zml_from_file(f.first);
			bool any = false;
			for (const auto& key : keys) {
				any = set_everywhere(doc, key, v) || any;
			}
			if (any) {
				write_file(f.first, zml::output(doc));
			}
		}
		custom_object_type::clear_cache();
		play();
		for (const auto& f : type_files_) {
			write_file(f.first, zml::output(f.second));
		}
		custom_object_type::clear_cache();
	};
	add_key_cases(
	    "object types", type_attrs, [play_types](const key_list& keys, int v) { play_types(keys, v, ""); },
	    true);
	for (const auto& f : type_files_) {
		std::set<std::string> names;
		each_element(f.second, [&](zml::node& e) { names.insert(e.name()); });
		key_list keys;
		for (const auto& key : type_attrs) {
			if (names.count(key.first)) {
				keys.push_back(key);
			}
		}
		const std::string file = f.first;
		add_key_cases(
		    file, keys, [play_types, file](const key_list& keys, int v) { play_types(keys, v, file); },
		    false);
	}
	// data/gui.cfg, read as the program reads it at its start, while a speech dialog shows over the scene.
	const auto play_gui = [this](const key_list& keys, int v) {
		const zml::node_ptr doc = zml::deep_copy(gui_doc_);
		for (const auto& key : keys) {
			set_everywhere(doc, key, v);
		}
		runs_through([&] { init_gui(doc); });
		play([](custom_object& o) {
			return o.is_human() ? "transient_speech_dialog(self, 100, ['A word', 'and another'])" : "";
		});
		init_gui(gui_doc_);
	};
	add_key_cases("gui", gui_attrs, play_gui, true);
	// data/fonts.cfg, read as the program reads it at its start: the level's title, a speech dialog and
	// an object's text draw with its fonts.
	const auto play_fonts = [this](const key_list& keys, int v) {
		const zml::node_ptr doc = zml::deep_copy(fonts_doc_);
		for (const auto& key : keys) {
			set_everywhere(doc, key, v);
		}
		runs_through([&] { graphical_font::init(doc); });
		play([](custom_object& o) {
			return o.is_human() ? "[transient_speech_dialog(self, 100, ['A word', 'and another']), "
			                      "text('Some words', 'default', 2)]"
			                    : "";
		});
		graphical_font::init(fonts_doc_);
	};
	add_key_cases("fonts", font_attrs, play_fonts, true);
	// The tile patterns of the level's tile file, loaded afresh for the level.
	const auto play_tiles = [this](const key_list& keys, int v) {
		const zml::node_ptr doc = zml::deep_copy(tiles_doc_);
		for (const auto& key : keys) {
			set_everywhere(doc, key, v);
		}
		write_file(tile_file, zml::output(doc));
		reload_tiles();
		play();
		write_file(tile_file, zml::output(tiles_doc_));
		reload_tiles();
	};
	add_key_cases("tiles", tile_attrs, play_tiles, true);
	for (const std::string& slot : slots) {
		for (int v : swept_values) {
			cases.push_back({"set(" + slot + ", " + std::to_string(v) + ")", [this, slot, v] {
				                 // A list property gets a list of the value as long as its own.
				                 play([slot, v](custom_object& o) {
					                 // A list property gets a list of the value as long as its own; one
					                 // that reads as nothing (set only) both a number and a list of four.
					                 const variant now = o.get_value(slot);
					                 const std::string n = std::to_string(v);
					                 const std::size_t length = now.is_list() ? now.num_elements() : 4;
					                 std::string list = "[";
					                 for (std::size_t i = 0; i < length; ++i) {
						                 list += (i ? ", " : "") + n;
					                 }
					                 list += "]";
					                 const std::string as_list = "set(" + slot + ", " + list + ")";
					                 const std::string as_number = "set(" + slot + ", " + n + ")";
					                 return now.is_list()   ? as_list
					                        : now.is_null() ? as_number + "\n" + as_list
					                                        : as_number;
				                 });
				                 return true;
			                 }});
		}
	}

	// The object functions that take a size or a distance as they are, beside the properties; a long
	// text at each size.
	const std::string long_text = "text('" + std::string(4000, 'W') + "', 'default', V)";
	for (const std::string& call : {std::string("text('hello', 'default', V)"), long_text,
	                                std::string("cosmic_shift(V, V)"), std::string("cosmic_shift(V, 0)")}) {
		for (int v : swept_values) {
			const std::string command = with_value(call, v);
			const std::string label = command.size() > 60 ? command.substr(0, 30) + "..." : command;
			cases.push_back({label, [this, command] {
				                 play([command](custom_object&) { return command; });
				                 return true;
			                 }});
		}
	}

	// Each number of each object function alone at each value, and all of a call's numbers at once; the
	// player runs the call.
	for (const char* call : function_calls) {
		for (int i = -1; i != numbers_of(call); ++i) {
			for (int v : swept_values) {
				const std::string command = call_with(call, i, v);
				cases.push_back({command, [this, command] {
					                 play(
					                     [command](custom_object& o) { return o.is_human() ? command : ""; });
					                 return true;
				                 }});
			}
		}
	}
	// add() of each number an object holds, at each value.
	for (const std::string& slot : slots) {
		for (int v : swept_values) {
			cases.push_back({"add(" + slot + ", " + std::to_string(v) + ")", [this, slot, v] {
				                 play([slot, v](custom_object& o) {
					                 const variant now = o.get_value(slot);
					                 return now.is_int() || now.is_decimal()
					                            ? "add(" + slot + ", " + std::to_string(v) + ")"
					                            : std::string();
				                 });
				                 return true;
			                 }});
		}
	}

	// A GUI script's draw calls, every number of them the value, drawn by the level over the scene.
	for (int v : swept_values) {
		cases.push_back({"gui script draw calls with " + std::to_string(v), [this, v] {
			                 write_file("data/gui/sweep_draw.cfg", with_value(draw_script_text, v));
			                 const zml::node_ptr doc = zml::parse_zml(level_text);
			                 doc->set_attr("gui", zml::value("sweep_draw"));
			                 write_file("data/level/sweep.cfg", zml::output(doc));
			                 gui_algorithm::release_cache();
			                 play();
			                 write_file("data/level/sweep.cfg", level_text);
			                 gui_algorithm::release_cache();
			                 return true;
		                 }});
	}

	// The properties a formula sets on the objects' particle systems: each of them (the keys their
	// readers take, and the two properties named otherwise), and all at once, as numbers and as lists.
	std::vector<std::string> system_properties = {"generation_rate", "area"};
	for (const auto& key : type_attrs) {
		if (key.first == "particle_system") {
			system_properties.push_back(key.second);
		}
	}
	GTEST_ASSERT_GT(system_properties.size(), 20u) << "the particle systems' readers were heard";
	const auto set_on_systems = [](const std::vector<std::string>& properties, int v) {
		return [properties, v](custom_object& o) {
			for (const auto& system : o.particle_systems()) {
				for (const std::string& p : properties) {
					runs_through([&] { system.second->set_value(p, variant(v)); });
					std::vector<variant> corners(4, variant(v));
					runs_through([&] { system.second->set_value(p, variant(&corners)); });
				}
			}
		};
	};
	for (const std::string& p : system_properties) {
		for (int v : swept_values) {
			cases.push_back(
			    {"particle system property " + p + "=" + std::to_string(v), [this, set_on_systems, p, v] {
				     play(nullptr, set_on_systems({p}, v));
				     return true;
			     }});
		}
	}
	for (int v : swept_values) {
		cases.push_back({"every particle system property=" + std::to_string(v),
		                 [this, set_on_systems, system_properties, v] {
			                 play(nullptr, set_on_systems(system_properties, v));
			                 return true;
		                 }});
	}

	const int shards = std::max(1, env_number("QUILLBY_SWEEP_SHARDS", 1));
	const int shard = env_number("QUILLBY_SWEEP_SHARD", 0);
	std::cout << "SWEEP: " << level_attrs.size() << " level attributes, " << type_attrs.size()
	          << " object type attributes, " << save_attrs.size() << " save attributes, " << gui_attrs.size()
	          << " GUI art attributes, " << font_attrs.size() << " font attributes, " << tile_attrs.size()
	          << " tile attributes, " << slots.size() << " properties, " << system_properties.size()
	          << " particle system properties; " << cases.size() << " cases, shard " << shard << " of "
	          << shards << std::endl;
	// QUILLBY_SWEEP_MATCH=text runs only the cases whose label holds the text, or one of the texts
	// between its "|"s (to look again at some).
	const char* match_text = std::getenv("QUILLBY_SWEEP_MATCH");
	const std::vector<std::string> matches =
	    match_text == nullptr ? std::vector<std::string>() : split(match_text, '|', DROP_EMPTY_PIECES);
	const auto matched = [&matches](const std::string& label) {
		return std::any_of(matches.begin(), matches.end(),
		                   [&label](const std::string& m) { return label.find(m) != std::string::npos; });
	};
	int run = 0;
	for (std::size_t i = shard; i < cases.size(); i += shards) {
		if (!matches.empty() && !matched(cases[i].label)) {
			continue;
		}
		std::cout << "SWEEP CASE " << i << ": " << cases[i].label << std::endl;
		cases[i].run();
		++run;
		const long resident = resident_bytes();
		GTEST_ASSERT_LT(resident, memory_bound_bytes) << "after " << cases[i].label;
	}
	std::cout << "SWEEP: " << run << " cases run" << std::endl;
	EXPECT_GT(run, 0);
}

} // namespace
