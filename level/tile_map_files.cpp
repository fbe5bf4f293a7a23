// The tile index, tile files loaded once on demand, and tile patterns read from "tile_pattern" nodes.
#include "level/tile_map.hpp"
#include "level/tile_map_internal.hpp"
#include "level/tile_tables_internal.hpp"

#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

#include <boost/regex.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{

// A tile pattern that cannot be laid out: refused on its own, the rest of its
// file loads.
struct pattern_refused : tile_data_error {
	explicit pattern_refused(const std::string& m) : tile_data_error(m) {}
};

void register_pattern_tiles(const tile_pattern& p)
{
	for (const const_level_object_ptr& v : p.variations) {
		level_object::register_by_id(v);
	}
	for (const tile_pattern::added_tile& a : p.added_tiles) {
		level_object::register_by_id(a.tile);
	}
}

} // namespace

namespace tile_map_internal
{

tables& get()
{
	static tables* t = new tables;
	return *t;
}

} // namespace tile_map_internal

void tile_map::init(const zml::const_node_ptr& index)
{
	tile_tables::lock l;
	tile_map_internal::tables& t = tile_map_internal::get();
	t.index.clear();
	t.named_at.clear();
	for (const auto& attr : index->attributes()) {
		t.index[attr.first] = split(attr.second.str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
		for (const std::string& file : t.index[attr.first]) {
			t.named_at.emplace(file, zml::value_place(attr.second, ""));
		}
	}
	t.patterns.clear();
	t.loaded_files.clear();
	multi_tile_pattern::init(index);
	++t.generation;
	t.reset_generation = t.generation;
}

void tile_map::load(const std::string& name)
{
	tile_tables::lock l;
	tile_map_internal::tables& t = tile_map_internal::get();
	if (!t.loaded_files.insert(name).second) {
		return;
	}
	// Patterns read before a failure stay in the list, which may have grown:
	// the generation goes up on every way out so that no layer keeps an index
	// into the old list.
	struct raise_generation {
		~raise_generation() { ++tile_map_internal::get().generation; }
	} raise;

	const std::string file = "data/tiles/" + name;
	zml::node_ptr root;
	try {
		root = zml::parse_zml_from_file(file);
	} catch (zml::parse_error& e) {
		// A file that cannot be read is named where the index asks for it.
		const auto named = t.named_at.find(name);
		if (named != t.named_at.end()) {
			zml::name_where_asked(e, named->second);
		}
		throw;
	}
	// Named in messages by its start: a file name read from the tile index may be megabytes long.
	const std::string path = file_name_quote(file);
	level_object::palette_scope scope(root->attr("palettes").str());
	try {
		for (const zml::const_node_ptr& child :
		     zml::get_children(zml::const_node_ptr(root), "tile_pattern")) {
			try {
				t.patterns.push_back(load_tile_pattern(child));
			} catch (const pattern_refused& e) {
				std::cerr << path << ": TILE PATTERN REFUSED: " << e.what() << "\n";
				continue;
			}
			register_pattern_tiles(t.patterns.back());
		}
		const std::size_t before = multi_tile_pattern::get_all().size();
		multi_tile_pattern::load(root);
		std::vector<const_level_object_ptr> tiles;
		for (std::size_t i = before; i < multi_tile_pattern::get_all().size(); ++i) {
			multi_tile_pattern::get_all()[i].all_tiles(tiles);
		}
		for (const const_level_object_ptr& tile : tiles) {
			level_object::register_by_id(tile);
		}
	} catch (const tile_data_error& e) {
		throw tile_data_error(path + ": " + e.what());
	} catch (const boost::regex_error& e) {
		throw tile_data_error(path + ": bad cell expression: " + e.what());
	} catch (const game_logic::formula_error&) {
		throw tile_data_error(path + ": a filter formula does not compile");
	}
}

void tile_map::load_all()
{
	tile_tables::lock l;
	// A copy: loading does not change the index, but the loop must not depend on it.
	const auto index = tile_map_internal::get().index;
	for (const auto& entry : index) {
		for (const std::string& file : entry.second) {
			load(file);
		}
	}
}

std::map<std::string, std::vector<std::string>> tile_map::tile_index()
{
	tile_tables::lock l;
	return tile_map_internal::get().index;
}

int tile_map::pattern_generation()
{
	tile_tables::lock l;
	return tile_map_internal::get().generation;
}

std::size_t tile_map::num_tile_patterns()
{
	tile_tables::lock l;
	return tile_map_internal::get().patterns.size();
}

tile_pattern tile_map::load_tile_pattern(const zml::const_node_ptr& node)
{
	tile_tables::lock l;
	tile_pattern p;
	p.tile.reset(new level_object(node));
	p.reverse = node->attr("reverse").str() != "no";
	p.empty = node->attr("empty").str() == "yes";
	p.filter = game_logic::formula::create_optional_formula(node->attr("filter"));
	p.variations.push_back(p.tile);
	p.pattern_text = node->attr("pattern").str();

	std::string work;
	for (char c : p.pattern_text) {
		if (!std::isspace(static_cast<unsigned char>(c))) {
			work.push_back(c);
		}
	}
	const std::vector<std::string> cells = split(work, ',', 0);
	const int n = int(cells.size());
	const std::string& width_text = node->attr("pattern_width").str();
	int w = width_text.empty() ? int(std::sqrt(double(n))) : std::atoi(width_text.c_str());
	if (w < 1) {
		throw pattern_refused("pattern_width " + width_text + " is below 1 in pattern '" + p.pattern_text +
		                      "'");
	}
	int centre = n / 2;
	int x0 = -(w / 2);
	int y0 = -((n / w) / 2);
	if (n == 12 && width_text.empty()) {
		w = 3;
		centre = 4;
		x0 = -1;
		y0 = -1;
	}
	p.tile_regex =
	    get_regex_from_pool(cells[std::size_t(centre)].empty() ? "^$" : cells[std::size_t(centre)]);
	for (int j = 0; j < n; ++j) {
		if (j == centre) {
			continue;
		}
		p.surrounding_tiles.push_back(tile_pattern::surrounding_tile{
		    (j % w) + x0, (j / w) + y0, get_regex_from_pool(cells[std::size_t(j)])});
	}
	for (const zml::const_node_ptr& v : zml::get_children(node, "variation")) {
		p.variations.push_back(const_level_object_ptr(new level_object(v)));
	}
	for (const zml::const_node_ptr& a : zml::get_children(node, "tile")) {
		const std::string& z = a->attr("zorder").str();
		p.added_tiles.push_back(tile_pattern::added_tile{const_level_object_ptr(new level_object(a)),
		                                                 z.empty() ? 0 : std::atoi(z.c_str())});
	}
	return p;
}
