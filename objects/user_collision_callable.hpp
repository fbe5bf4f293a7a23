// The argument of a collision-area event: the other object and the two area names.
#pragma once

#include <string>

#include "formula/formula_callable.hpp"
#include "objects/entity.hpp"

class user_collision_callable : public game_logic::formula_callable
{
  public:
	// The area names are copied: scripts may keep the callable longer than
	// the frames that named the areas live.
	user_collision_callable(const entity_ptr& me, const entity_ptr& collide_with, const std::string& area,
	                        const std::string& collide_with_area)
	    : me_(me), collide_with_(collide_with), area_(area), collide_with_area_(collide_with_area)
	{
	}

	// The same callable for another collision. Only for one that nothing
	// else holds (the pass's own, which handlers did not keep): the names'
	// room is reused, so that this allocates nothing once it has held names
	// as long.
	void refill(const entity_ptr& me, const entity_ptr& collide_with, const std::string& area,
	            const std::string& collide_with_area)
	{
		me_ = me;
		collide_with_ = collide_with;
		area_ = area;
		collide_with_area_ = collide_with_area;
	}

	// "collide_with", "area", "collide_with_area"; null for anything else.
	variant get_value(const std::string& key) const override;

  private:
	entity_ptr me_;
	entity_ptr collide_with_;
	std::string area_;
	std::string collide_with_area_;
};
