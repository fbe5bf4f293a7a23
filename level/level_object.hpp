// Tile definitions of tilesets: sheet cells, solidity, surface values, palettes, compiled copies; placed
// tiles.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/blit_queue.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/texture.hpp"
#include "zml/zml_fwd.hpp"

class file_set;
class level_object;
typedef boost::shared_ptr<level_object> level_object_ptr;
typedef boost::shared_ptr<const level_object> const_level_object_ptr;

struct tile_corner;

// Bad tile data (a tile file, a compiled tile file or compiled rows); the text
// names what is wrong, and the tile file loader adds the file's name.
struct tile_data_error : std::runtime_error {
	explicit tile_data_error(const std::string& message) : std::runtime_error(message) {}
};

// One tile definition put at a level pixel position. face_right draws the cell
// mirrored, yet reads the solidity mask unmirrored: the two senses are opposite.
struct level_tile {
	int x = 0;
	int y = 0;
	// The zorder of the tile layer that built the tile; 0 for one read from a node.
	int layer_from = 0;
	int zorder = 0;
	const_level_object_ptr object;
	bool face_right = false;
	// Kept by the level's drawing: drawn as a plain colour or hidden by an opaque tile.
	bool draw_flag = false;

	// Whether level pixel (x, y) is solid in this tile; the tile needs a definition.
	bool is_solid(int px, int py) const;
};

// One 32x32 tile kind, built from one markup node and read-only afterwards,
// except for the palette applied to its texture and, while tiles are being
// compiled, its compile records.
class level_object
{
  public:
	// Makes the palettes named in a tile file's "palettes" (comma-separated) the
	// default of every definition built while the scope is open; scopes nest.
	class palette_scope
	{
	  public:
		explicit palette_scope(const std::string& palettes);
		// A scope with the mask itself.
		explicit palette_scope(std::uint32_t mask);
		~palette_scope();
		palette_scope(const palette_scope&) = delete;
		palette_scope& operator=(const palette_scope&) = delete;

	  private:
		std::uint32_t saved_;
	};

	// The palettes a definition built now accepts when it names none itself.
	static std::uint32_t current_palettes();

	// The definitions registered by id, in id order.
	static std::vector<const_level_object_ptr> all();
	// Registers a definition under its id (the first one of an id stays);
	// definitions without an id are not registered.
	static void register_by_id(const const_level_object_ptr& obj);
	// A placed tile from a level's "tile" node; no definition when its id is unknown.
	static level_tile build_tile(const zml::const_node_ptr& node);

	// Applies the palette mask to every definition that accepts palettes.
	static void set_current_palette(std::uint32_t mask);

	// Which of a definition's cells a tile at level pixel (x, y) shows: an
	// index before reduction by the number of cells (0..198).
	static int variation_hash(int x, int y);
	// The placed tile's quad into the four reserved corners: 4, or 0 with
	// nothing written.
	static int queue_draw(tile_corner* corners, const level_tile& t);
	// Appends the placed tile's quad to the queue, whose texture becomes the tile's sheet.
	static void draw(graphics::blit_queue& queue, const level_tile& t);

	// node must not be null. Throws tile_data_error for a sheet whose larger
	// side is not a multiple of 16 when a cell names it by row and column.
	explicit level_object(const zml::const_node_ptr& node);
	~level_object();
	level_object(const level_object&) = delete;
	level_object& operator=(const level_object&) = delete;

	int width() const { return 32; }
	int height() const { return 32; }
	// False outside 0..31 or with an empty mask.
	bool is_solid(int x, int y) const;

	const std::string& id() const { return id_; }
	const std::string& image() const { return image_; }
	const graphics::texture& texture() const { return t_; }
	const std::vector<int>& tiles() const { return tiles_; }
	const std::vector<bool>& solid() const { return solid_; }
	bool all_solid() const { return all_solid_; }
	bool is_passthrough() const { return passthrough_; }
	bool flipped() const { return flip_; }
	int damage() const { return damage_; }
	int friction() const { return friction_; }
	int traction() const { return traction_; }
	bool is_opaque() const { return opaque_; }
	const rect& draw_area() const { return draw_area_; }
	const graphics::color* solid_color() const { return solid_color_.get(); }
	int tile_index() const { return tile_index_; }
	const std::vector<int>& zorders() const { return zorders_; }
	std::uint32_t palettes_recognized() const { return palettes_recognized_; }
	std::uint32_t applied_palettes() const { return current_palettes_; }

	// Appends the ids of the accepted palettes, ascending.
	void get_palettes_recognized(std::vector<int>& ids) const;
	// Applies the mask to this definition: the lowest accepted palette in it, or the plain sheet.
	void set_palette(std::uint32_t mask);

	// draw_area_ becomes the union of the cells' non-transparent areas; true
	// when it differs from the whole cell.
	bool calculate_draw_area();
	bool calculate_opaque() const;
	// Whether every cell is one opaque colour (the last cell's colour is left in colour).
	bool calculate_is_solid_color(graphics::color& colour) const;

	// Compiled tiles (compiled_tiles.cpp).

	// The compiled index under the applied palette as three characters and a
	// zero byte. False, with "000" written, when the index does not fit in
	// three characters (262144 or more).
	bool write_compiled_index(char* buf) const;
	// Records that the definition is placed at zorder; null when its own copies
	// serve that zorder, else the definition made for it.
	static const_level_object_ptr record_zorder(const const_level_object_ptr& obj, int zorder);
	// What write_compiled wrote: "data/compiled/tiles/N.cfg" files and "images/tiles-compiled-N.png" sheets.
	struct compiled_files {
		int definition_files = 0;
		int sheets = 0;
	};
	// Packs the tile sheets and writes the compiled definition files; false when
	// the compile fails (a zorder needing more than one sheet, a write that fails).
	// Given a set of files, they are staged in it for its commit (with the levels
	// written with them), else committed together at once.
	static bool write_compiled(compiled_files* written = nullptr, file_set* into = nullptr);
	// The definition of three compiled index characters, its file loaded on first
	// use; throws tile_data_error "COULD NOT LOAD COMPILED TILE: ..." when there is none.
	static const_level_object_ptr get_compiled(const char* chars);

  private:
	void record_compiled_copies(const zml::const_node_ptr& node);

	std::string id_;
	std::string image_;
	graphics::texture t_;
	std::vector<int> tiles_;
	std::vector<bool> solid_;
	bool all_solid_;
	bool passthrough_;
	bool flip_;
	int damage_;
	int friction_;
	int traction_;
	bool opaque_;
	rect draw_area_;
	boost::intrusive_ptr<graphics::color> solid_color_;
	int tile_index_;
	// Compile records: the zorders the definition is placed at.
	mutable std::vector<int> zorders_;
	std::uint32_t palettes_recognized_;
	std::uint32_t current_palettes_;
};
