// The argument of a collision-area event: the other object and the two area names.
#pragma once

#include <string>

#include "formula/formula_callable.hpp"
#include "objects/entity.hpp"

class user_collision_callable : public game_logic::formula_callable
{
  public:
	// The area names must outlive the callable (they belong to the frames of
	// the object types, which live for the run).
	user_collision_callable(const entity_ptr& me, const entity_ptr& collide_with, const std::string& area,
	                        const std::string& collide_with_area)
	    : me_(me), collide_with_(collide_with), area_(area), collide_with_area_(collide_with_area)
	{
	}

	// "collide_with", "area", "collide_with_area"; null for anything else.
	variant get_value(const std::string& key) const override;

  private:
	entity_ptr me_;
	entity_ptr collide_with_;
	const std::string& area_;
	const std::string& collide_with_area_;
};
