// The current-level record and the level's membership test.
#include "objects/level_interface.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "objects/frame.hpp"

namespace
{
// The level being played. Not a counted reference: whoever made the level
// keeps it alive, and a level forgets itself here when it is destroyed, so
// the record never points at a level that is gone.
level* current_level = nullptr;
} // namespace

level& level::current()
{
	ASSERT_LOG(current_level, "Tried to query current level when there is none");
	return *current_level;
}

level* level::current_ptr()
{
	return current_level;
}

void level::forget_if_current(level* lvl)
{
	if (current_level == lvl) {
		current_level = nullptr;
	}
}

void level::make_current()
{
	current_level = this;
}

bool level::has_character(const entity* e) const
{
	for (const entity_ptr& c : chars_) {
		if (c.get() == e) {
			return true;
		}
	}
	return false;
}

bool level::current_has_character(const entity_ptr& e)
{
	return current().has_character(e);
}
