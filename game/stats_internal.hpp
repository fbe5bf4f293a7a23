// Access to the statistics writer's pending records, for tests that must see or clear what was never written.
#pragma once

#include "game/stats.hpp"

namespace stats {
namespace internal {

// Takes every pending record out of the queue (under the statistics mutex).
level_records take_pending_records();
// True while the writer thread waits for a flush, the time-out or shut-down.
bool writer_is_waiting();

} // namespace internal
} // namespace stats
