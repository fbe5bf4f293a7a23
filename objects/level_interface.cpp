// The current-level record and the level's membership test.
#include "objects/level_interface.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "objects/frame.hpp"

namespace
{
// The level being played. A level held by level pointers is kept alive by a
// counted reference while it is current; a level nobody counts (one a test
// or tool keeps as a local object) is only pointed at, and forgets itself
// when it is destroyed. The reference is never destroyed: a level still
// current at exit is not torn down after the tables its objects use.
level_ptr& current_level_ref()
{
	static level_ptr* ref = new level_ptr;
	return *ref;
}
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
	// The previous current level is released last, when this one holds the record.
	level_ptr held;
	if (refcount() > 0) {
		held.reset(this);
	}
	current_level = this;
	current_level_ref().swap(held);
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
