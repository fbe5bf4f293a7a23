// Building a level: from its file on any thread, finished with its objects and segments on the main thread,
// and copied member by member.
#include "level/level.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <tuple>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/controls.hpp"
#include "game/load_level.hpp"
#include "game/multiplayer.hpp"
#include "game/preferences.hpp"
#include "game/stats.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/speech_dialog.hpp"
#include "level/background.hpp"
#include "level/compiled_tiles.hpp"
#include "level/movement_script.hpp"
#include "level/water.hpp"
#include "objects/custom_object_functions.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// An int attribute: atoi of a non-empty text, else the default.
int int_attr(const zml::const_node_ptr& node, const char* key, int def)
{
	const std::string& text = node->attr(key).str();
	return text.empty() ? def : std::atoi(text.c_str());
}

bool bool_attr(const zml::const_node_ptr& node, const char* key)
{
	const std::string& text = node->attr(key).str();
	return text == "yes" || text == "true";
}

// The part of the rect of exclusive edges (which may lie past the range of
// int) inside the boundaries grown by margin on every side; the empty rect
// when none is.
rect part_inside(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 const rect& boundaries, int margin)
{
	const std::int64_t x1 = std::max<std::int64_t>(left, std::int64_t(boundaries.x()) - margin);
	const std::int64_t y1 = std::max<std::int64_t>(top, std::int64_t(boundaries.y()) - margin);
	const std::int64_t x2 = std::min<std::int64_t>(right, std::int64_t(boundaries.x2()) + margin);
	const std::int64_t y2 = std::min<std::int64_t>(bottom, std::int64_t(boundaries.y2()) + margin);
	if (x1 >= x2 || y1 >= y2) {
		return rect();
	}
	// Within the boundaries and the margin, so within the range of int.
	return rect::from_coordinates(int(x1), int(y1), int(x2 - 1), int(y2 - 1));
}

// The same for a rect.
rect part_inside(const rect& r, const rect& boundaries, int margin)
{
	return part_inside(r.x(), r.y(), r.x2(), r.y2(), boundaries, margin);
}

// The 32 by 32 cells the rect covers, wholly or in part.
std::int64_t cells_covered(const rect& r)
{
	if (r.w() <= 0 || r.h() <= 0) {
		return 0;
	}
	const auto span = [](int lo, int hi) {
		return std::int64_t(floor_div(hi - 1, 32)) - std::int64_t(floor_div(lo, 32)) + 1;
	};
	return span(r.x(), r.x2()) * span(r.y(), r.y2());
}

// A problem with a value of a level file is said once in a run of the
// program: the level is built again on every visit, every restart and every
// preload, and each time the file says the same.
void report_once(const zml::value& v, const std::string& fallback_place, const std::string& text)
{
	static threading::mutex said_mutex;
	static std::set<std::string> said;
	{
		threading::lock l(said_mutex);
		if (!said.insert(zml::value_place(v, fallback_place) + ": " + text).second) {
			return;
		}
	}
	zml::report_value_problem(v, fallback_place, text);
}

const char* const level_coordinates = "the coordinates a level holds";

// The level's dimensions, each number held to the coordinates a level holds,
// so that the edges and the sums the level computes with them (an edge and a
// tile's size, the middle of two edges) stay within int.
rect read_dimensions(const zml::value& dimensions, const std::string& place)
{
	int items[4];
	int count = 4;
	split_into_ints(dimensions.str().c_str(), items, &count);
	const int max = tile_map::max_coordinate;
	bool held = false;
	for (int i = 0; i < std::min(count, 4); ++i) {
		const int h = std::clamp(items[i], -max, max);
		held = held || h != items[i];
		items[i] = h;
	}
	if (!held) {
		return rect(dimensions.str());
	}
	const rect r(join_ints(items, std::min(count, 4)));
	zml::report_value_held(dimensions, place, "dimensions",
	                       std::to_string(-max) + " to " + std::to_string(max) + ", " + level_coordinates,
	                       r.to_string());
	return r;
}

// Reports a construction failure as a data error and gives up the level.
[[noreturn]] void construction_failed(const std::string& message)
{
	assert_internal::write_data_error(message);
	throw level_load_error(message);
}

#define LEVEL_LOAD_CHECK(cond, message)                                                                      \
	do {                                                                                                     \
		if (!(cond)) {                                                                                       \
			std::ostringstream level_load_stream_;                                                           \
			level_load_stream_ << message;                                                                   \
			construction_failed(level_load_stream_.str());                                                   \
		}                                                                                                    \
	} while (0)

// Where a saved game placed a sub-level: a whole number of pixels, and no further out than the cells
// of the level's solidity can be moved by; anything else is said, naming its place, and leaves the
// sub-level off.
bool read_sub_level_place(const zml::value& v, const std::string& where, const char* key, int* out)
{
	const long long reach = 1LL << 24;
	const std::string& text = v.str();
	char* end = nullptr;
	const long long n = std::strtoll(text.c_str(), &end, 10);
	if (text.empty() || *end != '\0' || n < -reach || n > reach) {
		zml::report_unreadable_value(v, where, key, "a whole number of pixels from -16777216 to 16777216");
		return false;
	}
	*out = static_cast<int>(n);
	return true;
}

bool is_saved_game(const std::string& name)
{
	return name == "save.cfg" || name == "autosave.cfg";
}

// Whether the level name has a file load_level_zml can read (a missing level
// file would end the program there).
bool level_file_exists(const std::string& name)
{
	return file_exists(level_zml_path(name));
}

bool tiles_in_order(const std::vector<level_tile>& tiles)
{
	for (std::size_t n = tiles.size(); n > 1; --n) {
		const level_tile& a = tiles[n - 2];
		const level_tile& b = tiles[n - 1];
		if (std::tie(a.zorder, a.y, a.x) > std::tie(b.zorder, b.y, b.x)) {
			return false;
		}
	}
	return true;
}

// The sub-levels being constructed on this thread, outermost first: a level
// named again inside its own chain is refused instead of recursing forever.
thread_local std::vector<std::string>* sub_level_chain = nullptr;

} // namespace

bool level_tiles_in_order(const std::vector<level_tile>& tiles)
{
	return tiles_in_order(tiles);
}

void sort_level_tiles(std::vector<level_tile>& tiles)
{
	if (!tiles_in_order(tiles)) {
		std::sort(tiles.begin(), tiles.end(), [](const level_tile& a, const level_tile& b) {
			return std::tie(a.zorder, a.y, a.x) < std::tie(b.zorder, b.y, b.x);
		});
	}
}

level::level()
    : formula_callable(true), cycle_(0), time_freeze_(0), in_dialog_(false), x_resolution_(0),
      y_resolution_(0), highlight_layer_(INT_MIN), num_compiled_tiles_(0), entered_portal_active_(false),
      widest_tile_(0), highest_tile_(0), xscale_(100), yscale_(100), editor_(false), show_foreground_(true),
      show_background_(true), dark_(false), dark_color_(0, 0, 0, 0), air_resistance_(20),
      water_resistance_(100), end_game_(false), tile_rebuild_freeze_count_(0), gui_algorithm_name_("default"),
      zoom_level_(1), palettes_used_(0), background_palette_(-1), segment_width_(0), segment_height_(0),
      load_millis_(-1)
{
	boundaries_ = rect(0, 0, 800, 600);
	layers_.insert(0);
}

// Out of memory, the file is named once what was built of the level has been
// given back (the handler of a constructor's try block runs after that), so
// that the message itself finds room.
level::level(const std::string& level_cfg)
try : level() {
	id_ = level_cfg;
	read_document(level_cfg);
} catch (const out_of_memory&) {
	// Named where it ran out: a sub-level's file, say.
	throw;
} catch (const std::bad_alloc&) {
	throw out_of_memory_reading(level_zml_path(level_cfg));
}

level::level(const std::string& level_cfg, const zml::const_node_ptr& doc)
try : level() {
	id_ = level_cfg;
	read_document(level_cfg, doc);
} catch (const out_of_memory&) {
	throw;
} catch (const std::bad_alloc&) {
	throw out_of_memory_reading(level_zml_path(level_cfg));
}

std::string level::why_text_would_not_load(const std::string& level_cfg, const std::string& text)
{
	const data_errors_unwind_scope unwind;
	try {
		const zml::node_ptr doc = parse_level_text(level_zml_path(level_cfg), text);
		const level_ptr read_back(new level(level_cfg, doc));
		return std::string();
	} catch (const zml::parse_error& e) {
		return e.message.substr(0, e.message.find('\n'));
	} catch (const std::exception& e) {
		// A level refused (level_load_error), bad data met while building it (data_error), or no memory
		// left to read it with.
		const std::string what = e.what();
		return what.substr(0, what.find('\n'));
	}
}

void level::read_document(const std::string& level_cfg)
{
	const zml::const_node_ptr doc = load_level_zml(level_cfg);
	LEVEL_LOAD_CHECK(doc, "LOAD LEVEL ZML FOR " << level_cfg << " FAILED");
	read_document(level_cfg, doc);
}

void level::read_document(const std::string& level_cfg, zml::const_node_ptr doc)
{
	const Uint32 start_time = SDL_GetTicks();
	if (!doc->attr("id").str().empty()) {
		id_ = doc->attr("id").str();
	}

	zml::const_node_ptr saved_player;
	if (preferences::load_compiled() && is_saved_game(level_cfg) &&
	    doc->attr("version").str() != preferences::version()) {
		for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
			if ((*it)->name() == "character" && bool_attr(*it, "is_human")) {
				saved_player = *it;
				break;
			}
		}
		zml::node_ptr current;
		const std::string& saved_id = doc->attr("id").str();
		if (!saved_id.empty()) {
			// A saved game naming a level that is no longer there keeps its
			// own document rather than ending the program.
			if (level_file_exists(saved_id)) {
				current = load_level_zml(saved_id);
			}
		} else {
			for (const std::string& f : level_files_in_dir("data/compiled/level/")) {
				if (is_saved_game(f) || !level_file_exists(f)) {
					continue;
				}
				zml::node_ptr candidate = load_level_zml(f);
				if (candidate && candidate->attr("title").str() == doc->attr("title").str() &&
				    candidate->attr("dimensions").str() == doc->attr("dimensions").str()) {
					current = candidate;
					break;
				}
			}
		}
		if (current) {
			// The cached document is shared with every later load of the level.
			current = zml::deep_copy(current);
			const zml::const_node_ptr saved_objects = doc->get_child("serialized_objects");
			const zml::node_ptr current_objects = current->get_child("serialized_objects");
			if (saved_objects && current_objects) {
				for (auto it = saved_objects->begin_children(); it != saved_objects->end_children(); ++it) {
					if ((*it)->name() == "character") {
						current_objects->add_child(zml::deep_copy(*it));
					}
				}
			}
			doc = current;
		} else {
			saved_player.reset();
		}
	}

	dark_color_ = graphics::color_transform(0, 0, 0, 0);
	dark_ = bool_attr(doc, "dark");
	no_save_ = bool_attr(doc, "no_save");
	if (!doc->attr("dark_color").str().empty()) {
		dark_color_ = graphics::color_transform(doc->attr("dark_color").str());
	}

	if (const zml::const_node_ptr vars = doc->get_child("vars")) {
		for (auto it = vars->begin_attr(); it != vars->end_attr(); ++it) {
			variant v;
			game_logic::read_stored_value(v, it->second, it->first);
			vars_[it->first] = v;
		}
	}

	// Told where the file says it (a saved game's own file, not the level it was saved in).
	const auto segment_key_place = [&](const char* key) {
		const zml::value& v = doc->attr(key);
		return zml::value_place(v, level_zml_path(level_cfg)) + ": " + key + "=\"" +
		       zml::quoted_prefix(v.str()) + "\"";
	};
	segment_width_ = int_attr(doc, "segment_width", 0);
	LEVEL_LOAD_CHECK(segment_width_ % 32 == 0, segment_key_place("segment_width")
	                                               << " is not divisible by 32");
	segment_height_ = int_attr(doc, "segment_height", 0);
	LEVEL_LOAD_CHECK(segment_height_ % 32 == 0, segment_key_place("segment_height")
	                                                << " is not divisible by 32");
	for (const char* key : {"segment_width", "segment_height"}) {
		const zml::value& v = doc->attr(key);
		if (!v.str().empty()) {
			segment_key_place_ =
			    zml::value_place(v, id_) + ": " + key + "=\"" + zml::quoted_prefix(v.str()) + "\"";
			break;
		}
	}

	music_ = doc->attr("music").str();
	replay_data_ = doc->attr("replay_data").str();
	cycle_ = doc->attr("cycle").str().empty() ? 0
	                                          : zml::read_int_within(doc->attr("cycle"), id_, "cycle", 0,
	                                                                 max_cycle, "the cycles a level counts");
	// The window the level asks for: one the display cannot make would end the program.
	for (const char* key : {"x_resolution", "y_resolution"}) {
		const zml::value& v = doc->attr(key);
		(key[0] == 'x' ? x_resolution_ : y_resolution_) =
		    v.str().empty() ? 0
		                    : zml::read_int_within(v, id_, key, 0, max_resolution, "the pixels of a window");
	}
	title_ = doc->attr("title").str();

	if (!doc->attr("dimensions").str().empty()) {
		const zml::value& dimensions = doc->attr("dimensions");
		if (!zml::is_int_list(dimensions.str(), 2, 4)) {
			zml::report_unreadable_value(dimensions, id_, "dimensions", "four whole numbers x,y,x2,y2");
		}
		boundaries_ = read_dimensions(dimensions, id_);
	} else {
		const auto size = [&](const char* key, int def) {
			const zml::value& v = doc->attr(key);
			return v.str().empty() ? def
			                       : zml::read_int_within(v, id_, key, -tile_map::max_coordinate,
			                                              tile_map::max_coordinate, level_coordinates);
		};
		boundaries_ = rect(0, 0, size("width", 800), size("height", 600));
	}
	if (!doc->attr("lock_screen").str().empty()) {
		lock_screen_.reset(new point(doc->attr("lock_screen").str()));
	}
	if (!doc->attr("opaque_rects").str().empty()) {
		for (const std::string& r : split(doc->attr("opaque_rects").str(), ':', 3)) {
			opaque_rects_.push_back(rect(r));
		}
	}
	xscale_ = int_attr(doc, "xscale", 100);
	yscale_ = int_attr(doc, "yscale", 100);
	auto_move_camera_ = point(doc->attr("auto_move_camera").str());
	air_resistance_ = int_attr(doc, "air_resistance", 20);
	water_resistance_ = int_attr(doc, "water_resistance", 100);
	camera_rotation_ = game_logic::formula::create_optional_formula(doc->attr("camera_rotation"));
	preloads_ = split(doc->attr("preloads").str(), ',', 3);

	std::int64_t solid_rect_cells = 0;
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "solid_rect") {
			continue;
		}
		solid_rect r;
		const zml::value& area = (*it)->attr("rect");
		r.area = rect(area.str());
		r.file_rect = area.str();
		r.friction = int_attr(*it, "friction", 100);
		r.traction = int_attr(*it, "traction", 100);
		r.damage = int_attr(*it, "damage", 0);
		const std::string what = "solid_rect rect=\"" + zml::quoted_prefix(area.str()) + "\"";
		const std::string held = "the level's dimensions and the " + std::to_string(solid_rect_margin) +
		                         " pixels around them";
		if (r.area.w() > 0 && r.area.h() > 0) {
			const rect inside = part_inside(r.area, boundaries_, solid_rect_margin);
			if (inside.w() == 0) {
				report_once(area, id_, what + " lies past " + held + ": it fills nothing");
				r.area = rect();
			} else if (inside != r.area) {
				report_once(area, id_,
				            what + " reaches past " + held + ": it fills " + inside.to_string() + " only");
				r.area = inside;
			}
		}
		const std::int64_t cells = cells_covered(r.area);
		if (solid_rect_cells + cells > max_solid_rect_cells) {
			report_once(area, id_,
			            what + " would take the level's solid rectangles past the " +
			                std::to_string(max_solid_rect_cells) +
			                " cells of 32 by 32 pixels they may fill together: it fills nothing");
			r.area = rect();
		}
		solid_rect_cells += cells_covered(r.area);
		// Kept even when it fills nothing, so that writing the level gives the
		// file back its rectangle.
		solid_rects_.push_back(r);
		add_solid_rect(r.area.x(), r.area.y(), r.area.x2(), r.area.y2(), r.friction, r.traction, r.damage);
	}

	widest_tile_ = highest_tile_ = 0;
	layers_.insert(0);
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "tile") {
			continue;
		}
		level_tile t = level_object::build_tile(*it);
		if (!t.object) {
			// A tile of an unknown id has nothing to draw or to stand on.
			const zml::value& tile = (*it)->attr("tile");
			std::cerr << zml::value_place(tile, level_cfg) + ": UNKNOWN TILE ID IN " + file_name_quote(id_) +
			                 ": '" + zml::quoted_prefix(tile.str()) + "' at " + std::to_string(t.x) + "," +
			                 std::to_string(t.y) + "\n";
			continue;
		}
		LEVEL_LOAD_CHECK(tiles_.size() < max_tiles, zml::value_place((*it)->attr("tile"), level_cfg)
		                                                << ": the level's [tile] elements pass the " << max_tiles
		                                                << " tiles a level may have");
		tiles_.push_back(t);
		layers_.insert(t.zorder);
		add_tile_solid(t);
	}
	const std::size_t first_built = tiles_.size();
	std::uint64_t grid_cells = 0;

	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "tile_map") {
			continue;
		}
		tile_map m(*it);
		const char* const outside = m.key_outside_level_coordinates();
		LEVEL_LOAD_CHECK(!outside, zml::value_place((*it)->attr(outside), level_cfg)
		                               << ": tile_map's " << outside << " puts tiles outside the "
		                               << -tile_map::max_coordinate << " to " << tile_map::max_coordinate
		                               << " pixels a level can hold: " << outside << "=\""
		                               << zml::quoted_prefix((*it)->attr(outside).str()) << "\"");
		const std::string tiles_place = zml::value_place((*it)->attr("tiles"), level_cfg);
		// What a build looks at: every cell of the grid's rows by its longest row, empty ones included.
		const std::uint64_t rows = m.map().size(), columns = m.columns();
		LEVEL_LOAD_CHECK(rows * columns <= max_tile_map_cells - grid_cells,
		                 tiles_place << ": tile_map's " << rows << " rows of " << columns
		                             << " cells bring the level's tile layers to "
		                             << grid_cells + rows * columns << " cells, more than the "
		                             << max_tile_map_cells << " they may have");
		grid_cells += rows * columns;
		// A layer's tiles are its painted cells and what its tile patterns put around them: the painted
		// ones are counted before any tile is made, and what the build made after it.
		const std::size_t before = tiles_.size();
		const auto too_many_tiles = [&](std::size_t layer_tiles) {
			return tiles_place + ": tile_map's " + std::to_string(layer_tiles) +
			       " tiles bring the level to " + std::to_string(before + layer_tiles) +
			       " tiles, more than the " + std::to_string(max_tiles) + " a level may have";
		};
		const std::size_t painted = m.painted_cells();
		LEVEL_LOAD_CHECK(painted <= max_tiles - before, too_many_tiles(painted));
		const int z = m.zorder();
		tile_maps_[z] = m;
		tile_maps_[z].build_tiles(tiles_);
		LEVEL_LOAD_CHECK(tiles_.size() - before <= max_tiles - before,
		                 too_many_tiles(tiles_.size() - before));
	}

	num_compiled_tiles_ = int_attr(doc, "num_compiled_tiles", 0);
	LEVEL_LOAD_CHECK(num_compiled_tiles_ >= 0, "INCORRECT NUMBER OF COMPILED TILES");
	LEVEL_LOAD_CHECK(std::size_t(num_compiled_tiles_) <= max_tiles - tiles_.size(),
	                 zml::value_place(doc->attr("num_compiled_tiles"), level_cfg)
	                     << ": num_compiled_tiles=\"" << num_compiled_tiles_ << "\" brings the level to "
	                     << tiles_.size() + num_compiled_tiles_ << " tiles, more than the " << max_tiles
	                     << " a level may have");
	// Room is made for the count the file names only where its rows can hold it, three bytes a tile:
	// a count the file does not hold takes no memory.
	std::size_t compiled_bytes = 0;
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() == "compiled_tiles") {
			compiled_bytes += (*it)->attr("tiles").str().size();
		}
	}
	LEVEL_LOAD_CHECK(std::size_t(num_compiled_tiles_) <= compiled_bytes / 3,
	                 "INCORRECT NUMBER OF COMPILED TILES");
	std::size_t cursor = tiles_.size();
	tiles_.resize(tiles_.size() + num_compiled_tiles_);
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "compiled_tiles") {
			continue;
		}
		compiled_tiles::read_row(*it, tiles_, cursor);
		compiled_tiles_nodes_.push_back(*it);
	}
	LEVEL_LOAD_CHECK(cursor == tiles_.size(), "INCORRECT NUMBER OF COMPILED TILES");
	for (std::size_t n = first_built; n < tiles_.size(); ++n) {
		add_tile_solid(tiles_[n]);
		layers_.insert(tiles_[n].zorder);
	}
	sort_level_tiles(tiles_);

	if (!doc->attr("palettes").str().empty()) {
		for (const std::string& name : split(doc->attr("palettes").str(), ',', 3)) {
			const int id = get_palette_id(name);
			if (id >= 0 && id < 32) {
				palettes_used_ |= 1u << id;
			}
		}
	}
	if (!doc->attr("background_palette").str().empty()) {
		background_palette_ = get_palette_id(doc->attr("background_palette").str());
	}

	prepare_tiles_for_drawing();

	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() == "character" && !(saved_player && bool_attr(*it, "is_human"))) {
			object_nodes_.push_back(*it);
		}
	}
	if (saved_player) {
		object_nodes_.push_back(saved_player);
	}
	if (const zml::const_node_ptr serialized = doc->get_child("serialized_objects")) {
		object_nodes_.push_back(serialized);
	}

	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "portal") {
			continue;
		}
		portal p;
		p.area = rect((*it)->attr("rect").str());
		p.level_dest = (*it)->attr("level").str();
		p.named_at = zml::value_place((*it)->attr("level"), "");
		p.dest = point((*it)->attr("dest").str());
		p.dest_starting_pos = (*it)->attr("dest_starting_pos").str() == "yes";
		const std::string& automatic = (*it)->attr("automatic").str();
		p.automatic = automatic.empty() || automatic == "yes" || automatic == "true";
		p.transition = (*it)->attr("transition").str();
		portals_.push_back(p);
	}
	if (!doc->attr("next_level").str().empty()) {
		set_next_level(doc->attr("next_level").str());
		right_portal_.named_at = zml::value_place(doc->attr("next_level"), "");
	}
	if (!doc->attr("previous_level").str().empty()) {
		set_previous_level(doc->attr("previous_level").str());
		left_portal_.named_at = zml::value_place(doc->attr("previous_level"), "");
	}

	if (const zml::const_node_ptr bg = doc->get_child("background")) {
		background_.reset(new background(bg, background_palette_));
	} else if (!doc->attr("background").str().empty()) {
		background_ = background::get(doc->attr("background").str(), background_palette_);
		// Kept here, not in the shared background: a level preloaded on another
		// thread would otherwise move the horizon of the level on screen.
		background_offset_ = point(doc->attr("background_offset").str());
	}

	if (const zml::const_node_ptr w = doc->get_child("water")) {
		water_.reset(new water(w));
		water_->hold_areas(*this);
	}
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() == "script") {
			// Handlers run as object handlers do, so they see the object functions.
			movement_script s(*it, get_custom_object_functions_symbol_table());
			movement_scripts_[s.id()] = s;
		}
	}

	load_millis_ = int(SDL_GetTicks() - start_time);

	gui_algorithm_name_ = doc->attr("gui").str();
	gui_algorithm_named_at_ = zml::value_place(doc->attr("gui"), "");
	if (gui_algorithm_name_.empty()) {
		gui_algorithm_name_ = "default";
	}

	read_sub_levels(doc, level_cfg);
	// A saved game names the sub-levels that were switched on; files without the key read as before.
	for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
		if ((*it)->name() != "sub_level_on") {
			continue;
		}
		saved_sub_level_on on;
		on.name = (*it)->attr("name").str();
		on.place = zml::value_place((*it)->attr("name"), id_);
		if (!read_sub_level_place((*it)->attr("x"), id_, "x", &on.x) ||
		    !read_sub_level_place((*it)->attr("y"), id_, "y", &on.y)) {
			continue;
		}
		for (const std::string& piece : split((*it)->attr("copies_addr").str(), ',', 3)) {
			on.objects.push_back(parse_object_id(piece));
		}
		saved_sub_levels_on_.push_back(on);
	}
}

void level::read_sub_levels(const zml::const_node_ptr& doc, const std::string& level_cfg)
{
	sub_level_str_ = doc->attr("sub_levels").str();
	if (sub_level_str_.empty()) {
		return;
	}
	std::vector<std::string> own_chain;
	std::vector<std::string>* const outer = sub_level_chain;
	std::vector<std::string>& chain = outer ? *outer : own_chain;
	if (!outer) {
		chain.push_back(level_cfg);
	}
	sub_level_chain = &chain;
	try {
		for (const std::string& name : split(sub_level_str_, ',', 3)) {
			const std::string file = name + ".cfg";
			if (std::find(chain.begin(), chain.end(), file) != chain.end() ||
			    std::find(chain.begin(), chain.end(), name) != chain.end()) {
				std::string text;
				for (const std::string& c : chain) {
					text += file_name_quote(c) + " -> ";
				}
				sub_level_chain = outer;
				LEVEL_LOAD_CHECK(false, "SUB LEVEL CYCLE: " << text << file_name_quote(file));
			}
			// A saved game may outlive a sub-level's file: it is named where the
			// save (or the level) names it, not by the file it cannot find.
			LEVEL_LOAD_CHECK(level_file_exists(file), zml::value_place(doc->attr("sub_levels"), level_cfg)
			                                              << ": the sub-level " << file_name_quote(name)
			                                              << " has no level file "
			                                              << file_name_quote(level_zml_path(file)));
			chain.push_back(file);
			sub_level_data& data = sub_levels_[name];
			data = sub_level_data();
			data.lvl.reset(new level(file));
			chain.pop_back();
			layers_.insert(data.lvl->layers_.begin(), data.lvl->layers_.end());
		}
	} catch (...) {
		sub_level_chain = outer;
		throw;
	}
	sub_level_chain = outer;
}

level::level(const level& o)
    : formula_callable(true), id_(o.id_), music_(o.music_), replay_data_(o.replay_data_), cycle_(o.cycle_),
      time_freeze_(o.time_freeze_), in_dialog_(o.in_dialog_), x_resolution_(o.x_resolution_),
      y_resolution_(o.y_resolution_), vars_(o.vars_), solid_(), standable_(), title_(o.title_),
      boundaries_(o.boundaries_), solid_rects_(o.solid_rects_), tiles_(o.tiles_), layers_(o.layers_),
      hidden_layers_(o.hidden_layers_), highlight_layer_(o.highlight_layer_), blit_cache_(o.blit_cache_),
      solid_color_rects_(o.solid_color_rects_), opaque_rects_(o.opaque_rects_), chars_(o.chars_),
      active_chars_(o.active_chars_), solid_chars_(o.solid_chars_),
      chars_immune_from_freeze_(o.chars_immune_from_freeze_), chars_by_label_(o.chars_by_label_),
      player_(o.player_), last_touched_player_(o.last_touched_player_), players_(o.players_),
      object_nodes_(o.object_nodes_), compiled_tiles_nodes_(o.compiled_tiles_nodes_),
      num_compiled_tiles_(o.num_compiled_tiles_), groups_(o.groups_), left_portal_(o.left_portal_),
      right_portal_(o.right_portal_), portals_(o.portals_), entered_portal_active_(o.entered_portal_active_),
      entered_portal_(o.entered_portal_), background_(o.background_),
      background_offset_(o.background_offset_), widest_tile_(o.widest_tile_), highest_tile_(o.highest_tile_),
      tile_maps_(o.tile_maps_), xscale_(o.xscale_), yscale_(o.yscale_), editor_(o.editor_),
      editor_highlight_(o.editor_highlight_), editor_selection_(o.editor_selection_),
      show_foreground_(o.show_foreground_), show_background_(o.show_background_), dark_(o.dark_),
      dark_color_(o.dark_color_), no_save_(o.no_save_), auto_move_camera_(o.auto_move_camera_),
      air_resistance_(o.air_resistance_), water_resistance_(o.water_resistance_),
      camera_rotation_(o.camera_rotation_), end_game_(o.end_game_), preloads_(o.preloads_), water_(o.water_),
      movement_scripts_(o.movement_scripts_), active_movement_scripts_(o.active_movement_scripts_),
      lock_screen_(o.lock_screen_), tile_rebuild_freeze_count_(o.tile_rebuild_freeze_count_),
      gui_algorithm_name_(o.gui_algorithm_name_), gui_algorithm_named_at_(o.gui_algorithm_named_at_),
      gui_algorithm_(o.gui_algorithm_), zoom_level_(o.zoom_level_), focus_override_(o.focus_override_),
      speech_dialogs_(o.speech_dialogs_), palettes_used_(o.palettes_used_),
      background_palette_(o.background_palette_), segment_width_(o.segment_width_),
      segment_height_(o.segment_height_), sub_level_str_(o.sub_level_str_), sub_levels_(o.sub_levels_),
      load_millis_(-1)
{
	arrival_pending_ = o.arrival_pending_;
	held_exits_ = o.held_exits_;
}

level::~level()
{
	// Newest first, so that scripts that changed the same handler leave the
	// object with the one it had before the first of them began.
	end_movement_scripts(active_movement_scripts_);
	forget_if_current(this);
}

std::int64_t level::segment_columns() const
{
	const int seg_w = segment_width_ > 0 ? segment_width_ : boundaries_.w();
	const std::int64_t from = boundaries_.x(), to = boundaries_.x2();
	return seg_w > 0 && to > from ? (to - from + seg_w - 1) / seg_w : 0;
}

std::int64_t level::segment_rows() const
{
	const int seg_h = segment_height_ > 0 ? segment_height_ : boundaries_.h();
	const std::int64_t from = boundaries_.y(), to = boundaries_.y2();
	return seg_h > 0 && to > from ? (to - from + seg_h - 1) / seg_h : 0;
}

std::int64_t level::segment_count() const
{
	return segment_width_ > 0 || segment_height_ > 0 ? segment_columns() * segment_rows() : 0;
}

void level::cut_segments()
{
	const int seg_w = segment_width_ > 0 ? segment_width_ : boundaries_.w();
	const int seg_h = segment_height_ > 0 ? segment_height_ : boundaries_.h();
	if (seg_w <= 0 || seg_h <= 0) {
		return;
	}
	const std::int64_t left = boundaries_.x(), top = boundaries_.y();
	const std::int64_t columns = segment_columns();
	const std::int64_t rows = segment_rows();
	LEVEL_LOAD_CHECK(columns * rows <= max_segments,
	                 segment_key_place_ << " cuts the level's " << boundaries_.w() << " by " << boundaries_.h()
	                                    << " pixels into " << columns * rows << " segments, more than the "
	                                    << max_segments << " a level may have");

	// Each tile goes to the segment holding its position, in order; a
	// segment is a level holding its own tiles only, so that it costs what
	// it holds, not a copy of the whole level.
	std::map<std::int64_t, std::vector<level_tile>> tiles_of;
	for (const level_tile& t : tiles_) {
		if (t.x < left || t.y < top) {
			continue;
		}
		const std::int64_t column = (t.x - left) / seg_w, row = (t.y - top) / seg_h;
		if (column < columns && row < rows) {
			tiles_of[row * columns + column].push_back(t);
		}
	}
	// Only the parallax speeds of the layers, which their drawing needs.
	std::map<int, tile_map> layer_speeds;
	for (const auto& entry : tile_maps_) {
		tile_map& m = layer_speeds[entry.first];
		m.set_zorder(entry.second.zorder());
		m.set_speed(entry.second.x_speed(), entry.second.y_speed());
	}

	std::vector<sub_level_data> segments;
	segments.reserve(std::size_t(columns * rows));
	for (std::int64_t row = 0; row < rows; ++row) {
		for (std::int64_t column = 0; column < columns; ++column) {
			const int x = int(left + column * seg_w), y = int(top + row * seg_h);
			level_ptr seg(new level);
			seg->id_ = id_;
			seg->boundaries_ = rect(x, y, seg_w, seg_h);
			seg->segment_width_ = segment_width_;
			seg->segment_height_ = segment_height_;
			seg->palettes_used_ = palettes_used_;
			seg->xscale_ = xscale_;
			seg->yscale_ = yscale_;
			seg->tile_maps_ = layer_speeds;
			const auto held = tiles_of.find(row * columns + column);
			if (held != tiles_of.end()) {
				seg->tiles_.swap(held->second);
				tiles_of.erase(held);
			}
			for (const level_tile& t : seg->tiles_) {
				seg->layers_.insert(t.zorder);
				seg->add_tile_solid(t);
			}
			seg->prepare_tiles_for_drawing();
			sub_level_data data;
			data.lvl = seg;
			data.xbase = x;
			data.ybase = y;
			segments.push_back(data);
		}
	}
	solid_.clear();
	standable_.clear();
	tiles_.clear();
	prepare_tiles_for_drawing();
	for (std::size_t i = 0; i < segments.size(); ++i) {
		sub_levels_[std::to_string(i)] = segments[i];
	}
}

bool level::is_segment(const std::string& name) const
{
	return (segment_width_ > 0 || segment_height_ > 0) && !name.empty() &&
	       name.find_first_not_of("0123456789") == std::string::npos;
}

void level::switch_saved_sub_levels_on(std::vector<entity_ptr>* copies)
{
	if (saved_sub_levels_on_.empty()) {
		return;
	}
	for (const saved_sub_level_on& on : saved_sub_levels_on_) {
		auto it = sub_levels_.find(on.name);
		if (it == sub_levels_.end()) {
			// The level file no longer names it: the game goes on without its ground, as a script's
			// unknown name does.
			std::cerr << on.place << ": SUB LEVEL NOT FOUND: " << file_name_quote(on.name) << "\n";
			continue;
		}
		sub_level_data& data = it->second;
		data.active = true;
		data.xoffset = on.x - data.xbase;
		data.yoffset = on.y - data.ybase;
		data.objects.clear();
		// The copies were saved among the level's own objects: they are this sub-level's again, so
		// that switching it off takes them away as before the save. A player is never a copy.
		for (const variant::object_id id : on.objects) {
			const game_logic::formula_callable_ptr obj =
			    zml_formula_callable_read_scope::get_serialized_object(id);
			entity* e = dynamic_cast<entity*>(obj.get());
			if (e && !e->is_human()) {
				data.objects.push_back(entity_ptr(e));
				copies->push_back(entity_ptr(e));
			}
		}
	}
	saved_sub_levels_on_.clear();
	build_solid_from_sub_levels();
}

void level::finish_loading()
{
	const bool segmented =
	    (segment_width_ > 0 || segment_height_ > 0) && !editor_ && !preferences::compiling_tiles();
	// The levels named in "sub_levels" get their objects here, so that switching one on has copies to add.
	// Segments are cut afterwards from copies of this level and build no objects of their own.
	for (auto& entry : sub_levels_) {
		if (entry.second.lvl && !entry.second.lvl->object_nodes_.empty()) {
			entry.second.lvl->finish_loading();
		}
	}
	if (segmented) {
		cut_segments();
	}

	graphics::texture::build_textures_from_worker_threads();

	// Fetched here rather than while the level is built: construction also
	// runs on loader threads, and the script is shared with the level being
	// played, whose cycle a preload must not restart. It restarts once the
	// objects are built: a level whose objects cannot be read is given up,
	// and the level being played goes on with its script as it was.
	try {
		gui_algorithm_ = gui_algorithm::get(gui_algorithm_name_);
	} catch (zml::parse_error& e) {
		zml::name_where_asked(e, gui_algorithm_named_at_);
		throw;
	}

	const bool literal_mode = editor_ || preferences::compiling_tiles();
	if (literal_mode) {
		game_logic::set_string_literal_mode(true);
	}

	{
		zml_formula_callable_read_scope read_scope;
		for (const zml::const_node_ptr& node : object_nodes_) {
			if (node->name() != "serialized_objects") {
				continue;
			}
			for (auto it = node->begin_children(); it != node->end_children(); ++it) {
				if ((*it)->name() != "character") {
					continue;
				}
				const entity_ptr e = entity::build(*it);
				zml_formula_callable_read_scope::add_serialized_object(
				    parse_object_id((*it)->attr("_addr").str()), e);
			}
		}
		for (const zml::const_node_ptr& node : object_nodes_) {
			if (node->name() == "serialized_objects") {
				continue;
			}
			load_character(node);
			const entity_ptr& e = chars_.back();
			zml_formula_callable_read_scope::add_serialized_object(parse_object_id(node->attr("_addr").str()),
			                                                       e);
			const std::string& attached = node->attr("attached_objects").str();
			if (!attached.empty()) {
				std::vector<entity_ptr> objects;
				for (const std::string& piece : split(attached, ',', 3)) {
					const game_logic::formula_callable_ptr obj =
					    zml_formula_callable_read_scope::get_serialized_object(parse_object_id(piece));
					if (entity* ent = dynamic_cast<entity*>(obj.get())) {
						objects.push_back(entity_ptr(ent));
					}
				}
				e->set_attached_objects(objects);
			}
		}
		if (literal_mode) {
			game_logic::set_string_literal_mode(false);
		}
		object_nodes_.clear();
		std::vector<entity_ptr> sub_level_copies;
		switch_saved_sub_levels_on(&sub_level_copies);

		gui_algorithm_->new_level();
		controls::new_level(cycle_, players_.empty() ? 1 : int(players_.size()), multiplayer::slot());

		// The editor never walks into a neighbour, whose file may be missing or
		// broken while the designer mends the link: a loader failing on it would
		// end the program.
		if (!editor_ && !left_portal_.level_dest.empty()) {
			preload_level_zml(left_portal_.level_dest);
		}
		if (!editor_ && !right_portal_.level_dest.empty()) {
			preload_level_zml(right_portal_.level_dest);
		}

		if (segmented) {
			const int seg_w = segment_width_ > 0 ? segment_width_ : boundaries_.w();
			const int seg_h = segment_height_ > 0 ? segment_height_ : boundaries_.h();
			for (auto& entry : sub_levels_) {
				sub_level_data& seg = entry.second;
				if (!is_segment(entry.first)) {
					continue;
				}
				const std::vector<entity_ptr> chars = chars_;
				for (const entity_ptr& c : chars) {
					if (c->is_human() || std::find(sub_level_copies.begin(), sub_level_copies.end(), c) !=
					                         sub_level_copies.end()) {
						continue;
					}
					const point mid = c->midpoint();
					if (mid.x >= seg.xbase && mid.x < seg.xbase + seg_w && mid.y >= seg.ybase &&
					    mid.y < seg.ybase + seg_h) {
						seg.lvl->add_character(c);
						remove_character(c);
					}
				}
			}
		}
	}
	record_load_times();
}

void level::record_load_times()
{
	if (load_millis_ >= 0) {
		stats::add_record(id_, stats::record_ptr(new stats::load_level_record(load_millis_)));
		load_millis_ = -1;
	}
	for (auto& entry : sub_levels_) {
		if (entry.second.lvl) {
			entry.second.lvl->record_load_times();
		}
	}
}

namespace
{
level* construct_for_loader(const std::string& name)
{
	return new level(name);
}

void finish_for_loader(level& lvl)
{
	lvl.finish_loading();
}
} // namespace

void level::install_level_builder()
{
	level_builder b;
	b.construct = construct_for_loader;
	b.finish = finish_for_loader;
	set_level_builder(b);
}

level::summary level::get_summary(const std::string& id)
{
	static const std::map<std::string, summary> index = [] {
		std::map<std::string, summary> res;
		const zml::const_node_ptr doc = zml::parse_zml_from_file("data/compiled/level_index.cfg");
		for (auto it = doc->begin_children(); it != doc->end_children(); ++it) {
			if ((*it)->name() != "level") {
				continue;
			}
			summary& s = res[(*it)->attr("level").str()];
			s.music = (*it)->attr("music").str();
			s.title = (*it)->attr("title").str();
		}
		return res;
	}();
	const auto it = index.find(id);
	return it == index.end() ? summary() : it->second;
}

rect level::held_to_level(const rect& r) const
{
	return part_inside(r, boundaries_, solid_rect_margin);
}

rect level::held_to_level(int x1, int y1, int x2, int y2) const
{
	return part_inside(std::min(x1, x2), std::min(y1, y2), std::int64_t(std::max(x1, x2)) + 1,
	                   std::int64_t(std::max(y1, y2)) + 1, boundaries_, solid_rect_margin);
}
