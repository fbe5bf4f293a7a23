// Resetting the achievement caches, for tests that read several catalogues or registries in one process.
#pragma once

namespace achievements_internal {

// Forgets the catalogue and the attained list, so both are read again on their next use.
void reset_caches();

} // namespace achievements_internal
