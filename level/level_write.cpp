// Writing a level back to markup, and the auto-save of the level being played.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "graphics/surface_palette.hpp"
#include "gui/gui_algorithm.hpp"
#include "level/background.hpp"
#include "level/compiled_tiles.hpp"
#include "level/level.hpp"
#include "level/movement_script.hpp"
#include "level/opaque_rects.hpp"
#include "level/water.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace
{

std::string int_text(int n)
{
	std::ostringstream s;
	s << n;
	return s.str();
}

const char* yes_no(bool b)
{
	return b ? "yes" : "no";
}

// The corners of the opaque tiles of layers that do not scroll with parallax: the background need not
// be drawn behind the large areas they cover.
std::vector<point> opaque_cells(const std::vector<level_tile>& tiles, const std::map<int, tile_map>& maps)
{
	std::vector<point> cells;
	for (const level_tile& t : tiles) {
		if (!t.object || !t.object->is_opaque()) {
			continue;
		}
		// A zorder without a tile layer scrolls with the level, as it draws.
		const auto m = maps.find(t.zorder);
		if (m == maps.end() || (m->second.x_speed() == 100 && m->second.y_speed() == 100)) {
			cells.push_back(point(t.x, t.y));
		}
	}
	return cells;
}

} // namespace

zml::node_ptr level::write()
{
	sort_level_tiles(tiles_);
	zml_formula_callable_serialization_scope scope;
	zml::node_ptr res(new zml::node("level"));
	res->set_attr("id", id_);
	res->set_attr("version", preferences::version());
	res->set_attr("title", title_);
	res->set_attr("music", music_);
	res->set_attr("segment_width", int_text(segment_width_));
	res->set_attr("segment_height", int_text(segment_height_));
	res->set_attr("x_resolution", int_text(x_resolution_));
	res->set_attr("y_resolution", int_text(y_resolution_));
	if (gui_algorithm_name_ != "default") {
		res->set_attr("gui", gui_algorithm_name_);
	}
	if (dark_) {
		res->set_attr("dark", "yes");
	}
	if (dark_color_.to_string() != graphics::color_transform(0, 0, 0, 0).to_string()) {
		res->set_attr("dark_color", dark_color_.to_string());
	}
	if (no_save_) {
		res->set_attr("no_save", "yes");
	}
	if (cycle_ != 0) {
		res->set_attr("cycle", int_text(cycle_));
	}
	if (!sub_level_str_.empty()) {
		res->set_attr("sub_levels", sub_level_str_);
	}
	res->set_attr("dimensions", boundaries_.to_string());
	res->set_attr("xscale", int_text(xscale_));
	res->set_attr("yscale", int_text(yscale_));
	res->set_attr("auto_move_camera", auto_move_camera_.to_string());
	res->set_attr("air_resistance", int_text(air_resistance_));
	res->set_attr("water_resistance", int_text(water_resistance_));
	res->set_attr("preloads", join(preloads_, ','));
	if (lock_screen_) {
		res->set_attr("lock_screen", lock_screen_->to_string());
	}
	if (water_) {
		res->add_child(water_->write());
	}
	if (camera_rotation_) {
		res->set_attr("camera_rotation", camera_rotation_->str());
	}

	for (const solid_rect& r : solid_rects_) {
		zml::node_ptr node(new zml::node("solid_rect"));
		node->set_attr("rect", r.file_rect.empty() ? r.area.to_string() : r.file_rect);
		node->set_attr("friction", int_text(r.friction));
		node->set_attr("traction", int_text(r.traction));
		node->set_attr("damage", int_text(r.damage));
		res->add_child(node);
	}
	const bool compiling = preferences::compiling_tiles();
	for (const auto& entry : tile_maps_) {
		zml::node_ptr node = entry.second.write();
		if (compiling) {
			node->set_attr("tiles", "");
			node->set_attr("unique_tiles", "");
		}
		res->add_child(node);
	}
	if (compiling && !tiles_.empty()) {
		std::vector<zml::node_ptr> rows;
		const int count = compiled_tiles::write_rows(tiles_, palettes_used_, rows);
		for (const zml::node_ptr& row : rows) {
			res->add_child(row);
		}
		res->set_attr("num_compiled_tiles", int_text(count));
		const std::vector<rect> opaque = find_opaque_rects(opaque_cells(tiles_, tile_maps_));
		if (!opaque.empty()) {
			std::string text;
			for (const rect& r : opaque) {
				text += r.to_string() + ":";
			}
			res->set_attr("opaque_rects", text);
		}
	}

	// The "_addr" each written object was given, for the sub-levels that are on to name their copies by.
	std::map<const entity*, std::string> written;
	const auto write_object = [&res, &written](const entity_ptr& c) {
		if (!c->serializable()) {
			return;
		}
		const zml::node_ptr node = c->write_to_zml();
		zml_formula_callable_serialization_scope::register_serialized_object(c, node);
		written[c.get()] = node->attr("_addr").str();
		res->add_child(node);
	};
	for (const entity_ptr& c : chars_) {
		write_object(c);
	}
	// A segment's own objects wait there for it to be switched on, when copies of them come into play:
	// they are part of the game as it stands, and reading the level hands them back to their segment.
	for (const auto& entry : sub_levels_) {
		if (is_segment(entry.first) && entry.second.lvl) {
			for (const entity_ptr& c : entry.second.lvl->chars_) {
				write_object(c);
			}
		}
	}
	// A sub-level that is on (the cellar a lever brought, the segments about the player), with the copies
	// of its objects among those written above, which stay its own when read back. Nothing is written
	// while none is on, so such a level reads as before.
	for (const auto& entry : sub_levels_) {
		const sub_level_data& data = entry.second;
		if (!data.active) {
			continue;
		}
		zml::node_ptr node(new zml::node("sub_level_on"));
		node->set_attr("name", entry.first);
		node->set_attr("x", int_text(data.xoffset + data.xbase));
		node->set_attr("y", int_text(data.yoffset + data.ybase));
		std::vector<std::string> copies;
		for (const entity_ptr& c : data.objects) {
			const auto found = written.find(c.get());
			if (found != written.end()) {
				copies.push_back(found->second);
			}
		}
		if (!copies.empty()) {
			node->set_attr("copies_addr", join(copies, ','));
		}
		res->add_child(node);
	}
	for (const portal& p : portals_) {
		zml::node_ptr node(new zml::node("portal"));
		node->set_attr("rect", p.area.to_string());
		node->set_attr("level", p.level_dest);
		node->set_attr("dest_starting_pos", yes_no(p.dest_starting_pos));
		node->set_attr("dest", p.dest.to_string());
		node->set_attr("automatic", yes_no(p.automatic));
		node->set_attr("transition", p.transition);
		res->add_child(node);
	}
	if (!right_portal_.level_dest.empty()) {
		res->set_attr("next_level", right_portal_.level_dest);
	}
	if (!left_portal_.level_dest.empty()) {
		res->set_attr("previous_level", left_portal_.level_dest);
	}
	if (background_) {
		if (background_->id().empty()) {
			res->add_child(background_->write());
		} else {
			res->set_attr("background", background_->id());
			res->set_attr("background_offset", background_offset_.to_string());
		}
	}
	for (const auto& entry : movement_scripts_) {
		res->add_child(entry.second.write());
	}

	// The variables are turned into text before the serialized objects are
	// written, so that an object only a variable refers to is among them; the
	// "vars" child still comes last.
	zml::node_ptr vars;
	if (!vars_.empty()) {
		vars.reset(new zml::node("vars"));
		for (const auto& entry : vars_) {
			game_logic::set_stored_value(*vars, "the level '" + message_quote(id_) + "'", "variable",
			                             entry.first, entry.second);
		}
	}
	res->add_child(scope.write_objects());

	if (num_compiled_tiles_ > 0) {
		res->set_attr("num_compiled_tiles", int_text(num_compiled_tiles_));
		for (const zml::const_node_ptr& node : compiled_tiles_nodes_) {
			res->add_child(zml::deep_copy(node));
		}
	}
	if (palettes_used_) {
		std::vector<std::string> names;
		for (int id = 0; id < 32; ++id) {
			if (palettes_used_ & (1u << id)) {
				names.push_back(get_palette_name(id));
			}
		}
		res->set_attr("palettes", join(names, ','));
	}
	if (background_palette_ != -1) {
		res->set_attr("background_palette", get_palette_name(background_palette_));
	}
	if (vars) {
		res->add_child(vars);
	}
	return res;
}

bool save_game()
{
	const zml::node_ptr node = level::current().write();
	const std::string music = sound::current_music();
	if (!music.empty()) {
		node->set_attr("music", music);
	}
	const std::string path = preferences::auto_save_file_path();
	if (!write_file(path, zml::output(node))) {
		std::cerr << "COULD NOT SAVE GAME TO " << path << "\n";
		return false;
	}
	if (!write_file(path + ".stat", "1")) {
		std::cerr << "COULD NOT WRITE " << path << ".stat\n";
		return false;
	}
	return true;
}
