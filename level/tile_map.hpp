// Tile layers: grids of tile codes that tile patterns turn into placed tiles; the tile files and pattern
// tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_fwd.hpp"
#include "level/level_object.hpp"
#include "level/multi_tile_pattern.hpp"
#include "zml/zml_fwd.hpp"

// A tile pattern of a tile file: the neighbourhood of one cell as regexes over
// tile codes and what a matching cell gets.
struct tile_pattern {
	struct surrounding_tile {
		int x_offset;
		int y_offset;
		regex_handle regex;
	};
	struct added_tile {
		const_level_object_ptr tile;
		// 0 is the layer's own zorder.
		int zorder;
	};

	regex_handle tile_regex;
	std::vector<surrounding_tile> surrounding_tiles;
	std::string pattern_text;
	const_level_object_ptr tile;
	// Element 0 is tile.
	std::vector<const_level_object_ptr> variations;
	bool reverse;
	bool empty;
	std::vector<added_tile> added_tiles;
	game_logic::const_formula_ptr filter;
};

class tile_map : public game_logic::formula_callable
{
  public:
	// A tile code: up to four characters, padded with zero bytes.
	struct unique_tile {
		char code[4];
		std::vector<regex_handle> matched_handles;
		std::string text() const;
	};
	// What one cell query found.
	struct match {
		const tile_pattern* pattern = nullptr;
		bool mirrored = false;
	};
	// Per building pass: centre code text -> candidate patterns.
	typedef std::map<std::string, std::vector<const tile_pattern*>> candidate_cache;
	// The records one build fills from multi-tile patterns: the cells they claim
	// at the layer's zorder, and their tiles at other zorders by (column, row, zorder).
	typedef std::map<std::pair<int, int>, const_level_object_ptr> claimed_grid;
	typedef std::map<std::tuple<int, int, int>, const_level_object_ptr> other_zorder_tiles;

	// The tile index and pattern tables.

	// Resets the tables from the parsed "data/tiles.cfg": code -> tile files.
	static void init(const zml::const_node_ptr& index);
	// Loads "data/tiles/" + name once until the next init. Errors name the file:
	// tile_data_error for bad data, zml::parse_error for bad markup.
	static void load(const std::string& name);
	// Loads every file of the index.
	static void load_all();
	// The index: code -> the tile files listed for it.
	static std::map<std::string, std::vector<std::string>> tile_index();
	// Raised by every load and init.
	static int pattern_generation();
	// How many tile patterns are loaded.
	static std::size_t num_tile_patterns();
	// One "tile_pattern" node read into a record (the tile file loader appends it).
	static tile_pattern load_tile_pattern(const zml::const_node_ptr& node);

	// The sum of rows 1, 0, 2 and 3 of the hash table at the low 8 bits of a, b, c, d.
	static int position_hash(int a, int b, int c, int d);
	// Whether the code's text matches the handle in full (through the match cache).
	static bool tile_code_matches(const std::string& code, regex_handle handle);

	// An empty layer.
	tile_map();
	// A layer read from a "tile_map" node; loads the tile files of its codes.
	// Throws tile_data_error "TILE PATTERN IS TOO LONG: ..." (after the file and
	// line of the code's row, when the node was read from a file) for a code of
	// more than four characters, and passes the tile file loader's errors on.
	explicit tile_map(const zml::const_node_ptr& node);
	tile_map(const tile_map& o);
	tile_map& operator=(const tile_map& o) = default;

	zml::node_ptr write() const;

	// Tiles lie within this many pixels of the origin either way: a level's
	// coordinates, and the distance between any two of them, then fit an int.
	static constexpr int max_coordinate = 1 << 29;
	// The key ("x", "y" or "tiles") that puts tiles of the layer outside the
	// coordinates a level can hold, or null when every tile is inside them.
	const char* key_outside_level_coordinates() const;

	int x() const { return x_; }
	int y() const { return y_; }
	int x_speed() const { return x_speed_; }
	int y_speed() const { return y_speed_; }
	int zorder() const { return zorder_; }
	void set_x(int v) { x_ = v; }
	void set_y(int v) { y_ = v; }
	void set_speed(int x_speed, int y_speed)
	{
		x_speed_ = x_speed;
		y_speed_ = y_speed;
	}
	void set_zorder(int z) { zorder_ = z; }

	// The code text of a grid cell; empty outside the grid.
	std::string get_tile(int row, int col) const;
	const unique_tile& get_unique_tile(int row, int col) const;
	// Note the order: column first.
	int get_variation(int col, int row) const;
	// The code under a level pixel.
	std::string get_tile_from_pixel_pos(int x, int y) const;
	// What edits of the layer changed, step by step, so that they can be taken
	// back exactly: the cells overwritten, how far the grid grew, the codes added
	// to the table. It holds what changed, never a copy of the layer.
	class edit_log
	{
	  public:
		bool empty() const { return steps_.empty(); }
		// The memory the log holds.
		std::size_t bytes() const { return steps_.capacity() * sizeof(step); }
		void shrink() { steps_.shrink_to_fit(); }

	  private:
		friend class tile_map;
		enum step_kind { GREW_LEFT, GREW_UP, ROWS_ADDED, TABLE_GREW, ROW_LENGTHENED, CELL, VARIATION };
		struct step {
			step_kind kind;
			int a, b, c;
		};
		std::vector<step> steps_;
	};

	// Puts the first three characters of the text at a level pixel, growing the
	// grid; true when the grid changed. What it changes goes into the log when
	// one is given.
	bool set_tile(int x, int y, const std::string& text, edit_log* log = nullptr);
	// Takes back what the log noted, newest first: the layer must stand as the
	// edits left it.
	void undo_edits(const edit_log& log);
	int get_unique_tile_index(const std::string& code);
	// At a level tile position (pixels / 32): the matching pattern's number of
	// variations, 0 when none matches.
	int get_variations(int x, int y);
	// Steps the chosen variation of a level tile position by delta, wrapping.
	void flip_variation(int x, int y, int delta);

	// Appends the layer's placed tiles; with r only the rows (and for pattern
	// tiles the columns) whose pixel position lies inside r, both ends included.
	void build_tiles(std::vector<level_tile>& tiles, const rect* r = nullptr);

	void rebuild_pattern_index();
	const std::vector<const tile_pattern*>& relevant_patterns();
	const std::vector<const multi_tile_pattern*>& relevant_multi_patterns() const
	{
		return relevant_multi_patterns_;
	}
	// The pattern for a grid cell (either may be -1 or past the grid).
	match get_matching_pattern(int x, int y, candidate_cache& cache);
	// One trial of a multi-tile pattern with its top left at column x (which may
	// advance past columns where it cannot fit) and row y.
	void apply_multi_tile_pattern(int& x, int y, const multi_tile_pattern& p, claimed_grid& claimed,
	                              other_zorder_tiles& others) const;

	// Every name reads as null.
	variant get_value(const std::string& key) const override;

	const std::vector<std::vector<int>>& map() const { return map_; }
	// The cells of the longest row: the grid is map().size() rows of this many.
	std::size_t columns() const;
	// The cells that hold a code: the tiles the layer is painted with.
	std::size_t painted_cells() const;
	const std::vector<unique_tile>& unique_tiles() const { return unique_tiles_; }
	const std::vector<std::vector<int>>& variations() const { return variations_; }

  private:
	const unique_tile& unique_at(int col, int row) const;
	bool cell_matches(int col, int row, regex_handle h) const;
	int get_unique_tile_index_locked(const std::string& code);

	int x_;
	int y_;
	int x_speed_;
	int y_speed_;
	int zorder_;
	std::vector<std::vector<int>> map_;
	std::vector<unique_tile> unique_tiles_;
	std::vector<const multi_tile_pattern*> relevant_multi_patterns_;
	std::vector<const tile_pattern*> relevant_patterns_;
	int pattern_generation_;
	std::vector<std::vector<int>> variations_;
};
