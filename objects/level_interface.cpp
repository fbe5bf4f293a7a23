// The current-level record and the level's membership test.
#include "objects/level_interface.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/asserts.hpp"
#include "objects/frame.hpp"

level* level::current_ = nullptr;

void level::no_current_level()
{
	ASSERT_LOG(false, "Tried to query current level when there is none");
	std::abort();
}

void level::forget_if_current(level* lvl)
{
	if (current_ == lvl) {
		current_ = nullptr;
	}
}

void level::make_current()
{
	current_ = this;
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
