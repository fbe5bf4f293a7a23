// Shared fixtures of the level tests: a texture manager, images written in code, markup from text, the
// object-test fixtures (a concrete test object), and seeds that make the C library's rand() give chosen
// values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <utility>

#include "game/load_level.hpp"
#include "level/level_object.hpp"
#include "level/tile_map.hpp"
#include "tests/core/support/scratch_cwd.hpp"
#include "tests/level/support/plain_gui_script.hpp"
#include "tests/objects/support/objects_test_support.hpp"
#include "zml/zml_fwd.hpp"

namespace level_test
{

// Textures may be built only while a texture manager exists; one is made on
// the first call and lives until the process ends, unless the window tests
// said that theirs is in charge.
void ensure_texture_manager();
void texture_manager_is_external();

// Empties the image caches, which are keyed by path: a test that writes an
// image in a directory of its own must not get another test's picture.
void forget_images();

// Writes "images/" + path below the working directory as an RGBA PNG;
// pixel(x, y) gives 0xRRGGBBAA.
void write_image(const std::string& path, int w, int h, const std::function<std::uint32_t(int, int)>& pixel);

// A sheet w x h where every texel of cell n (16x16 cells, T per row = larger
// side / 16) is cell_colour(n), opaque.
std::uint32_t cell_colour(int n);
void write_cell_sheet(const std::string& path, int w, int h);

// The root of a markup text.
zml::node_ptr parse(const std::string& text);

// A working directory of its own holding "data/tiles/", "images/", the tile
// index and a plain "default" GUI script; the tile tables are reset from the index.
class tile_dir : public test_support::scratch_cwd
{
  public:
	tile_dir();
	// Writes the tile index (attributes of the root) and resets the tables.
	void set_index(const std::string& attributes);
	void write_tile_file(const std::string& name, const std::string& content);
};

// Object types, level markup and the level directory forgotten, levels read
// from their sources: the next level comes afresh from the working directory.
void reset_level_caches();

// The current level released while the tables its objects use still exist
// (not at exit), then the caches emptied: the end of a test that loaded levels.
void release_levels();

// A working directory of its own holding a copy of the sample game's "data"
// and "images" (the directory the test started in is the sample), with the
// caches reset and the tile index read: the sample's levels may be loaded,
// played and written without touching the sample.
class sample_game_copy : public test_support::scratch_cwd
{
  public:
	explicit sample_game_copy(const std::filesystem::path& sample = std::filesystem::current_path());

  private:
	// The level and markup loaders read the copy: they end before it is removed.
	level_loader_manager loaders_;
};

// A layer read from a node of these attributes' text (e.g. "tiles=\"a,b\"").
tile_map make_layer(const std::string& attributes);

// The placed tiles as "x,y,zorder,id,face" lines, sorted, for comparing builds.
std::vector<std::string> describe(const std::vector<level_tile>& tiles);

// A seed whose first rand() draws, each taken modulo its modulus, give these
// values; a test failure when none is found.
unsigned seed_for(const std::vector<std::pair<int, int>>& draws);

} // namespace level_test
