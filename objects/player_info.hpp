// The record of a player object: its control slot, its level, and the objects it destroyed in each level.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zml/zml_fwd.hpp"

class entity;

// Held by value inside its player object and copied with it; the copy's owner
// points the copied record at itself.
class player_info
{
  public:
	explicit player_info(entity& owner);
	// Also reads the "objects_destroyed" children of a saved player; a
	// non-integer object id throws zml::parse_error naming level and text.
	player_info(entity& owner, zml::const_node_ptr node);

	entity& get_entity() { return *entity_; }
	const entity& get_entity() const { return *entity_; }
	void set_entity(entity& owner) { entity_ = &owner; }

	// Sets the owner's seven controls to those recorded for the cycle; left
	// and right held together count as neither.
	void read_controls(int cycle);

	// The level's ids, sorted and without repeats (the stored list itself is
	// tidied); a level never asked for gets an empty list.
	const std::vector<int>& get_objects_destroyed(const std::string& level_id) const;
	// Repeats are allowed until the list is asked for or written.
	void object_destroyed(const std::string& level_id, int object_id);
	// One "objects_destroyed" child per level, in level id order.
	void write(zml::node_ptr node) const;

	// A player boarding or leaving a vehicle hands its lists over this way.
	void swap_objects_destroyed(player_info& other);

	int player_slot() const { return player_slot_; }
	void set_player_slot(int slot) { player_slot_ = slot; }
	const std::string& current_level() const { return current_level_; }
	void set_current_level(const std::string& level_id) { current_level_ = level_id; }

  private:
	entity* entity_;
	// Tidied in place by queries and writes, which do not change what it holds.
	mutable std::map<std::string, std::vector<int>> objects_destroyed_;
	int player_slot_;
	std::string current_level_;
};
