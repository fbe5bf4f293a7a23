// One frame of a level seen through a camera: the camera moved one step, the scene and its overlays drawn.
#pragma once

#include "game/screen_position.hpp"
#include "objects/entity.hpp"

#include <vector>

class level;

// Moves pos one step toward focus (null: the level's human player) and, when
// do_draw is set and pos had been placed already, draws the frame. pos is
// copied into last_draw_position() on entry. The caller swaps the buffers.
void draw_scene(const level& lvl, screen_position& pos, const entity* focus = nullptr, bool do_draw = true);

// What the camera reads this frame of the level and the followed object;
// null entries of the level's focus list are skipped.
camera_input scene_camera_input(const level& lvl, const entity& focus);
// The feet of the listed objects that are not null.
std::vector<point> focus_feet(const std::vector<entity_ptr>& objects);
