#!/bin/bash
# Measures one level cycle of a crowded level (the level_crowd_cycle benchmark: 60 % black ants, 20 %
# bees, 10 % grasshoppers and 10 % crates spread evenly over the long meadow's 1,920 pixels of ground,
# facing alternately) for several object counts: instructions and time per active object per cycle,
# as measure-cycle.sh measures the scripted cycle (same arguments and environment).
#
# Usage: scripts/measure-crowd.sh [build-dir] [object count...]   (counts by default 250 1000 2000 5000)
CYCLE_BENCHMARK=level_crowd_cycle exec "$(dirname "$0")/measure-cycle.sh" "$@"
