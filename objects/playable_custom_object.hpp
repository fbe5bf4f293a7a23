// The object the player controls: a custom object with the player's record, control events, a few player
// settings for scripts, a control lock and a save point.
#pragma once

#include <memory>
#include <string>

#include "objects/custom_object.hpp"
#include "objects/player_info.hpp"

namespace controls
{
class local_controls_lock;
}

class playable_custom_object : public custom_object
{
  public:
	// From a "character" element that carries "is_human": also reads
	// "difficulty", "underwater_controls" and the destroyed-object lists.
	explicit playable_custom_object(zml::const_node_ptr node);
	// A spawned object or a boarded vehicle becoming a player: a fresh record.
	explicit playable_custom_object(const custom_object& obj);
	// The record is copied and points at the copy; the save point is shared.
	playable_custom_object(const playable_custom_object& p);
	playable_custom_object& operator=(const playable_custom_object&) = delete;
	~playable_custom_object() override;

	void set_value(const std::string& key, const variant& value) override;
	variant get_value(const std::string& key) const override;
	zml::node_ptr write_to_zml() const override;

	const player_info* is_human() const override { return &player_info_; }
	player_info* is_human() override { return &player_info_; }

	// Reads this cycle's controls and fires an event for each change, then
	// the custom object's own cycle.
	void process(level& lvl) override;
	// The player is processed wherever it is.
	bool is_active(const rect& screen_area) const override;
	int vertical_look() const override { return vertical_look_; }

	// Both keep the label.
	entity_ptr clone() const override;
	entity_ptr backup() const override;

	// The save point becomes a fresh copy of the player (holding no save
	// point of its own, so that checkpoints do not chain); a player without
	// hit points left keeps the save point it had.
	void save_game() override;
	entity_ptr save_condition() const override { return save_condition_; }
	// Down minus up.
	int vertical_control_input() const override;

	int difficulty() const { return difficulty_; }
	bool underwater_controls() const { return underwater_controls_; }
	int can_interact() const { return can_interact_; }
	bool has_control_lock() const { return control_lock_ != nullptr; }

  private:
	void set_control_lock(const variant& value);

	player_info player_info_;
	int difficulty_;
	entity_ptr save_condition_;
	int vertical_look_;
	int underwater_ctrl_x_, underwater_ctrl_y_;
	bool underwater_controls_;
	int can_interact_;
	bool reverse_ab_;
	std::unique_ptr<controls::local_controls_lock> control_lock_;
};
