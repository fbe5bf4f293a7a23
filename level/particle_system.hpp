// The two bases of every particle effect: the system an object carries and the read-only factory of its type.
#pragma once

#include "objects/particle_system_interface.hpp"
