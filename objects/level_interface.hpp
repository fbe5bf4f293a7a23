// The level as the objects and collisions see it: the level model itself, whose public header is
// level/level.hpp (the current level, its objects and players, its solidity grids and queries).
#pragma once

#include "level/level.hpp"
