// The sample game's tileset: it loads silently, builds every kind of tile it has, and compiles cell for cell.
#include "level/compiled_tiles_internal.hpp"
#include "level/tile_map.hpp"
#include "level/tile_map_internal.hpp"

#include "game/preferences.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "core/string_utils.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

void init_sample_index()
{
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg", zml::schema::get("tiles")));
}

TEST(sample_tiles, load_silently_and_build_every_kind)
{
	level_test::ensure_texture_manager();
	init_sample_index();
	testing::internal::CaptureStderr();
	tile_map::load_all();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_GE(tile_map::num_tile_patterns(), 10u);
	EXPECT_EQ(multi_tile_pattern::get_all().size(), 1u);

	// Ground with a slope on its left, a step, a tree on it, a ledge on a post and a wall.
	tile_map layer = level_test::make_layer(
	    "unique_tiles=\"g,s,t,T,l,p,w\"\n"
	    "tiles=\",,,,,,l,l\n,,,,,,,p\n,,T,T,,,,p\ns,g,g,g,g,g,g,g,t,,w\n,g,g,g,g,g,g,g\"");
	std::vector<level_tile> tiles;
	layer.build_tiles(tiles);
	std::set<std::string> ids;
	bool tree_part = false;
	for (const level_tile& t : tiles) {
		ids.insert(t.object->id());
		tree_part = tree_part || (t.object->id().empty() && t.y == 0);
	}
	for (const char* id : {"ground_corner", "ground_side", "ground_top", "ground_flowers", "ground", "slope",
	                       "step", "ledge", "post_top", "post", "wall"}) {
		EXPECT_TRUE(ids.count(id)) << id;
	}
	EXPECT_TRUE(tree_part) << "the tree's crown stands above its trunk";
	// The slope has ground on its right: a direct match, drawn as in the sheet, its mask read mirrored.
	for (const level_tile& t : tiles) {
		if (t.object->id() == "slope") {
			EXPECT_EQ(t.x, 0);
			EXPECT_EQ(t.y, 96);
			EXPECT_FALSE(t.face_right) << "direct match: ground lies to its right";
			EXPECT_TRUE(t.is_solid(31, 96))
			    << "the mirrored mask is solid at the top right, next to the ground";
			EXPECT_FALSE(t.is_solid(0, 96));
		}
		if (t.object->id() == "ledge") {
			EXPECT_TRUE(t.object->is_passthrough());
		}
	}
}

// The ground's sides are drawn where it meets empty cells; at a level's left and right ends the ground
// goes on past the edge, so that no side is seen running down the edge of the view.
TEST(sample_tiles, no_level_shows_the_grounds_side_at_its_left_or_right_end)
{
	level_test::ensure_texture_manager();
	init_sample_index();
	tile_map::load_all();
	int levels = 0;
	for (const fs::directory_entry& f : fs::directory_iterator("data/level")) {
		const std::string name = f.path().filename().string();
		// The cellar is put into another level: its sides are the walls of a block in that level.
		if (f.path().extension() != ".cfg" || name == "cottage-cellar.cfg") {
			continue;
		}
		SCOPED_TRACE(name);
		const zml::node_ptr doc = zml::parse_zml_from_file(f.path().string());
		const rect dims(doc->attr("dimensions").str());
		const auto layers = doc->child_equal_range("tile_map");
		for (auto layer = layers.first; layer != layers.second; ++layer) {
			std::vector<level_tile> tiles;
			tile_map(layer->second).build_tiles(tiles);
			for (const level_tile& t : tiles) {
				const std::string id = t.object ? t.object->id() : std::string();
				if (id != "ground_side" && id != "ground_corner") {
					continue;
				}
				EXPECT_FALSE(t.x + 31 >= dims.x() && t.x <= dims.x() + 31) << id << " at " << t.x << "," << t.y;
				EXPECT_FALSE(t.x <= dims.x2() - 1 && t.x + 31 >= dims.x2() - 32) << id << " at " << t.x << "," << t.y;
			}
		}
		++levels;
	}
	EXPECT_GE(levels, 6);
}

// Copies what the tileset needs into a scratch directory.
void copy_sample(const fs::path& from, const fs::path& to)
{
	for (const char* part :
	     {"data/tiles.cfg", "data/schema.cfg", "data/tiles", "images/tiles", "images/palette"}) {
		fs::create_directories((to / part).parent_path());
		fs::copy(from / part, to / part, fs::copy_options::recursive);
	}
}

// The 16x16 texels of a cell of an engine-layout surface.
std::vector<std::uint8_t> texels(const surface& s, int x0, int y0)
{
	std::vector<std::uint8_t> res;
	for (int y = 0; y < 16; ++y) {
		const std::uint8_t* row = static_cast<const std::uint8_t*>(s->pixels) + (y0 + y) * s->pitch + x0 * 4;
		res.insert(res.end(), row, row + 64);
	}
	return res;
}

TEST(sample_tiles, compile_into_sheets_whose_slots_hold_their_cells)
{
	level_test::ensure_texture_manager();
	const fs::path sample = fs::current_path();
	test_support::scratch_cwd dir("quillby-compile-");
	copy_sample(sample, dir.path());
	preferences::set_compiling_tiles(true);
	init_sample_index();
	testing::internal::CaptureStderr();
	tile_map::load_all();
	// Every definition the tileset brought, tree parts included.
	std::vector<const_level_object_ptr> defs;
	for (const tile_pattern& p : tile_map_internal::get().patterns) {
		defs.insert(defs.end(), p.variations.begin(), p.variations.end());
		for (const tile_pattern::added_tile& a : p.added_tiles) {
			defs.push_back(a.tile);
		}
	}
	for (const multi_tile_pattern& m : multi_tile_pattern::get_all()) {
		m.all_tiles(defs);
	}
	std::sort(defs.begin(), defs.end());
	defs.erase(std::unique(defs.begin(), defs.end()), defs.end());
	for (const const_level_object_ptr& d : defs) {
		level_object::record_zorder(d, 0);
	}
	const bool written = level_object::write_compiled();
	testing::internal::GetCapturedStderr();
	preferences::set_compiling_tiles(false);
	ASSERT_TRUE(written);
	ASSERT_TRUE(dir.exists("images/tiles-compiled-0.png"));
	ASSERT_TRUE(dir.exists("data/compiled/tiles/0.cfg"));

	const surface sheet =
	    graphics::convert_to_engine_format(surface_cache::get_no_cache("tiles-compiled-0.png"));
	ASSERT_TRUE(sheet);
	const compiled_tiles_internal::records& rec = compiled_tiles_internal::get();
	int compared = 0;
	bool saw_palette = false;
	for (const const_level_object_ptr& d : defs) {
		std::vector<int> palettes(1, -1);
		d->get_palettes_recognized(palettes);
		for (std::size_t k = 0; k < palettes.size(); ++k) {
			const zml::node& copy = *rec.nodes[std::size_t(d->tile_index()) + k];
			EXPECT_EQ(copy["image"].str(), "tiles-compiled-0.png") << d->id();
			surface source = graphics::convert_to_engine_format(surface_cache::get_no_cache(d->image()));
			GTEST_ASSERT_NE(source.get(), nullptr);
			if (palettes[k] >= 0) {
				source = map_palette(source, palettes[k]);
				saw_palette = true;
			}
			graphics::apply_transparent_key_colors(source);
			const std::vector<std::string> slots = split(copy["tiles"].str(), '|', DROP_EMPTY_PIECES);
			GTEST_ASSERT_EQ(slots.size(), d->tiles().size()) << d->id();
			for (std::size_t i = 0; i < slots.size(); ++i) {
				const int slot = std::atoi(slots[i].c_str() + 1);
				const int cell = d->tiles()[i];
				const int per_row = std::max(source->w, source->h) / 16;
				EXPECT_EQ(texels(sheet, (slot % 64) * 16, (slot / 64) * 16),
				          texels(source, (cell % per_row) * 16, (cell / per_row) * 16))
				    << d->id() << " palette " << palettes[k] << " cell " << cell;
				++compared;
			}
		}
	}
	EXPECT_GE(compared, 12 + 12) << "the tree's twelve cells among them";
	EXPECT_TRUE(saw_palette) << "the wall compiles a mossy copy";
}

} // namespace
