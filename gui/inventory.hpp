// The powerup selector: a full-screen modal overlay showing the player's powerups three to a row, one to
// pick.
#pragma once

#include "objects/entity.hpp"

#include <vector>

class level;

namespace gui
{

// Runs until Escape, Space or a quit; jump on a slot calls the player's
// powerup hook with its powerup as many times as the player holds it. The
// level is not read.
void show_inventory(level* lvl, entity& player);

// The shown list: runs of one powerup collapsed, reversed, then filled with
// the empty powerup (when it exists) to six entries at least.
std::vector<const_powerup_ptr> inventory_entries(const std::vector<const_powerup_ptr>& held,
                                                 const const_powerup_ptr& empty);
// The slot after a control key (0 up, 1 down, 2 left, 3 right) from slot s of
// the two rows of three.
int inventory_move(int s, int control);

} // namespace gui
