// What the object type sources share among themselves and nobody else needs.
#pragma once

#include <mutex>

namespace custom_object_type_internal {

// Held by every operation that builds types (get, load, the variations, the
// cache's clearing, the constructor itself): construction changes
// process-wide state, and loader threads load types too. Recursive, since a
// type's construction builds its sub-types.
std::recursive_mutex& construction_mutex();

} // namespace custom_object_type_internal
