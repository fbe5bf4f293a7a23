// Shared fixtures of the level tests. The object tests' fixtures are built in as well (each test program
// links its own copy), then the seed search and the tile fixtures.
#include "tests/objects/support/objects_test_support.cpp"

#include "tests/level/support/level_test_support.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

// Finds rand() seeds and prepares the process-wide tables, caches and scratch directories that
// level tests run on. The fixture constructors change into their own directory first, then fill it
// and read the tile index through relative paths, so files must be written before the step that
// reads them. Sheets go from cell_colour() through write_image() to disk, while layers go from
// text through parse() to a tile_map. The texture manager flag is shared by the whole program and
// counts only if set before the first ensure_texture_manager().
unsigned level_test::seed_for(const std::vector<std::pair<int, int>>& draws)
{
	for (unsigned seed = 1; seed < 50000000u; ++seed) {
		// Reseeding for every candidate makes its draws start afresh. The search leaves rand()
		// part way through a sequence, so the caller must pass the returned seed to srand()
		// itself.
		std::srand(seed);
		bool ok = true;
		for (const auto& d : draws) {
			if (std::rand() % d.first != d.second) {
				ok = false;
				break;
			}
		}
		if (ok) {
			return seed;
		}
	}
	ADD_FAILURE() << "no seed gives these draws";
	// The failure recorded above does not stop the test, so a usable seed is still returned.
	return 1;
}

#include "game/load_level.hpp"
#include "gui/graphical_font.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace level_test
{

namespace
{
bool external_texture_manager = false;
}

void texture_manager_is_external()
{
	external_texture_manager = true;
}

void ensure_texture_manager()
{
	if (!external_texture_manager) {
		// Built when this line is first reached; setting the flag later does not take it away
		// again.
		static std::unique_ptr<graphics::texture::manager> manager(new graphics::texture::manager);
	}
}

void reset_level_caches()
{
	objects_test::texture_manager_is_external();
	custom_object_type::clear_cache();
	clear_level_zml_cache();
	load_level_internal::reset_level_directory();
	preferences::set_load_compiled(false);
}

void release_levels()
{
	// Stands in as the current level while the caches are emptied, and is destroyed only on
	// return.
	level idle;
	idle.set_as_current_level();
	clear_level_zml_cache();
	custom_object_type::clear_cache();
}

sample_game_copy::sample_game_copy(const std::filesystem::path& sample)
{
	for (const char* part : {"data", "images"}) {
		// The working directory has already changed here, so a relative sample path would be
		// looked up in the scratch directory; the default argument is evaluated before that
		// change.
		std::filesystem::copy(sample / part, path() + "/" + part, std::filesystem::copy_options::recursive);
	}
	ensure_texture_manager();
	reset_level_caches();
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	// The title's captions name their fonts.
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
}

void forget_images()
{
	graphics::texture::clear_textures();
	surface_cache::invalidate_cache();
}

void write_image(const std::string& path, int w, int h, const std::function<std::uint32_t(int, int)>& pixel)
{
	const std::filesystem::path full = std::filesystem::path("images") / path;
	std::filesystem::create_directories(full.parent_path());
	surface s = graphics::create_engine_surface(w, h);
	if (!s) {
		throw std::runtime_error("no surface for " + path);
	}
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			graphics::write_rgba(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, pixel(x, y));
		}
	}
	if (save_png(full.string().c_str(), s.get(), 1) != 0) {
		throw std::runtime_error("could not write " + full.string());
	}
}

std::uint32_t cell_colour(int n)
{
	// Red runs from 40 to 239 and does not repeat within 200 consecutive cells, as 37 and 200
	// share no factor. Cell 1 gives 77, 121, 73, that is 0x4D7949FF.
	return (std::uint32_t(40 + (n * 37) % 200) << 24) | (std::uint32_t(30 + (n * 91) % 220) << 16) |
	       (std::uint32_t(20 + (n * 53) % 230) << 8) | 0xffu;
}

void write_cell_sheet(const std::string& path, int w, int h)
{
	// A 32 by 64 sheet counts 4 cells per row though it is 2 wide: its second row starts at cell
	// 4, and cells 2 and 3 have no pixels.
	const int per_row = std::max(w, h) / 16;
	write_image(path, w, h, [per_row](int x, int y) { return cell_colour((y / 16) * per_row + x / 16); });
}

zml::node_ptr parse(const std::string& text)
{
	return zml::parse_zml(text);
}

tile_dir::tile_dir() : test_support::scratch_cwd("quillby-tiles-")
{
	ensure_texture_manager();
	forget_images();
	make_dir("data/tiles");
	make_dir("images");
	set_index("");
	level_test::write_plain_gui_script(*this);
}

void tile_dir::set_index(const std::string& attributes)
{
	write("data/tiles.cfg", "[tiles]\n" + attributes + "\n[/tiles]\n");
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
}

void tile_dir::write_tile_file(const std::string& name, const std::string& content)
{
	write("data/tiles/" + name, "[tiles]\n" + content + "\n[/tiles]\n");
}

tile_map make_layer(const std::string& attributes)
{
	return tile_map(parse("[tile_map]\n" + attributes + "\n[/tile_map]\n"));
}

std::vector<std::string> describe(const std::vector<level_tile>& tiles)
{
	std::vector<std::string> res;
	for (const level_tile& t : tiles) {
		res.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.zorder) + "," +
		              (t.object ? t.object->id() : std::string("-")) + (t.face_right ? ",R" : ",L"));
	}
	// The order is that of text, not numbers: "128,..." comes before "32,...", and expected lists
	// must follow it.
	std::sort(res.begin(), res.end());
	return res;
}

} // namespace level_test
