// A tile map's tiles drawn scaled down to the widget: the editor's tileset choosers show one per tileset.
#pragma once

#include "gui/widget.hpp"
#include "level/level_object.hpp"

#include <string>
#include <vector>

class tile_map;

namespace gui
{

// The tiles are built once, at construction; a resize changes only the scale.
class preview_tileset_widget : public widget
{
  public:
	explicit preview_tileset_widget(const tile_map& map);
	void handle_draw() const override;
	// The extent of the tiles from the map's origin.
	int tiles_width() const { return width_; }
	int tiles_height() const { return height_; }

  private:
	std::vector<level_tile> tiles_;
	int width_ = 0;
	int height_ = 0;
};

} // namespace gui

// True for the empty name and names starting with "_": the hidden labels.
bool is_hidden_name(const std::string& name);
