// Compiled tile rows of a level: the reader of "compiled_tiles" nodes and the encoder the level writer uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/level_object.hpp"
#include "zml/zml_fwd.hpp"

namespace compiled_tiles
{

// The value of three compiled index characters (a character outside the
// alphabet counts as 0).
int decode_index(const char* chars);
// The three characters of a compiled index below 262144.
std::string encode_index(int index);

// Reads one "compiled_tiles" row into tiles[cursor], tiles[cursor + 1], ...,
// advancing cursor by one per reference. Throws tile_data_error with
// "NOT ENOUGH COMPILED TILES REPORTED" when a reference finds no reserved tile
// left, "ILLEGAL TILE FOUND" for a reference cut short, and the compiled tile
// loader's error for an index that does not load.
void read_row(const zml::const_node_ptr& row, std::vector<level_tile>& tiles, std::size_t& cursor);

// Encodes a level's placed tiles, sorted by zorder, then y, then x, as
// "compiled_tiles" rows (one per zorder, appended to rows) under the level's
// palette mask (applied to every definition first), and returns the number of
// references written, the level's "num_compiled_tiles". A tile whose draw_flag
// is set and whose definition has no solidity is left out when it is the first
// of its cell's stack. Throws tile_data_error when a tile lies off its group's
// 32-pixel grid or a compiled index does not fit in three characters.
int write_rows(const std::vector<level_tile>& tiles, std::uint32_t palette_mask,
               std::vector<zml::node_ptr>& rows);

} // namespace compiled_tiles
