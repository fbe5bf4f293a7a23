// Level and statistics files for the tests of the level, segment, layers and statistics dialogs.
#pragma once

#include <string>

namespace editor_test
{

// 12 moves and a death, each move starting in cell (0, 0) or (3, 0), the death in cell (1, 2), and a
// node of no known kind (read as an empty entry, counted nowhere).
inline std::string stats_fixture()
{
	std::string s;
	for (int i = 0; i < 12; ++i) {
		s += std::string("[move]\nsrc=\"") + (i < 7 ? "5,5" : "100,10") + "\"\ndst=\"6,5\"\n[/move]\n";
	}
	s += "[die]\npos=\"40,70\"\n[/die]\n[unheard_of]\n[/unheard_of]\n";
	return s;
}

// Tiles in layers 1000, -100 and 0 (the ground row of layer 0 at y 64 to 95), 128 by 96 pixels.
inline std::string three_layer_level(const std::string& id)
{
	const auto layer = [](int zorder, const std::string& rows) {
		return "[tile_map]\nx=\"0\"\ny=\"0\"\nzorder=\"" + std::to_string(zorder) + "\"\ntiles=\"\n" + rows +
		       "\"\n[/tile_map]\n";
	};
	return "[level]\nid=\"" + id + "\"\ndimensions=\"0,0,127,95\"\n" + layer(1000, "g,,,\n,,,\n,,,") +
	       layer(-100, ",,,g\n,,,\n,,,") + layer(0, ",,,\n,,,\ng,g,g,g") + "[/level]\n";
}

} // namespace editor_test
