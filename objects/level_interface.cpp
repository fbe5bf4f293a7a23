// The current-level record and a level's list of objects.
#include "objects/level_interface.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include <cstdlib>

namespace
{
level* current_level = nullptr;
}

level& level::current()
{
	ASSERT_LOG(current_level, "Tried to query current level when there is none");
	return *current_level;
}

level* level::current_ptr()
{
	return current_level;
}

level::level()
    : cycle_(0), air_resistance_(20), water_resistance_(100), solid_chars_valid_(false), zoom_level_(1)
{
}

level::level(const std::string& name) : level()
{
	node_ = zml::parse_zml_from_file(preferences::level_path() + name);
	id_ = node_->has_attr("id") ? node_->attr("id").str() : name;
	if (node_->has_attr("dimensions")) {
		boundaries_ = rect(node_->attr("dimensions").str());
	}
	if (node_->has_attr("air_resistance")) {
		air_resistance_ = std::atoi(node_->attr("air_resistance").str().c_str());
	}
	if (node_->has_attr("water_resistance")) {
		water_resistance_ = std::atoi(node_->attr("water_resistance").str().c_str());
	}
}

void level::finish_loading()
{
	if (!node_) {
		return;
	}
	const auto range = node_->child_equal_range("character");
	for (auto it = range.first; it != range.second; ++it) {
		entity_ptr e = entity::build(it->second);
		add_character(e);
		if (!e->is_human()) {
			e->set_id(static_cast<int>(chars_.size()));
		}
	}
}

void level::add_player(const entity_ptr& p)
{
	if (std::find(chars_.begin(), chars_.end(), p) == chars_.end()) {
		chars_.push_back(p);
		solid_chars_valid_ = false;
	}
	players_.erase(std::remove(players_.begin(), players_.end(), player_), players_.end());
	players_.push_back(p);
	player_ = p;
}

level::~level()
{
	if (current_level == this) {
		current_level = nullptr;
	}
}

void level::set_as_current_level()
{
	current_level = this;
}

void level::add_character(const entity_ptr& e)
{
	if (e->is_human()) {
		add_player(e);
		return;
	}
	chars_.push_back(e);
	solid_chars_valid_ = false;
}

void level::remove_character(const entity_ptr& e)
{
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
	players_.erase(std::remove(players_.begin(), players_.end(), e), players_.end());
	if (player_ == e) {
		player_ = players_.empty() ? entity_ptr() : players_.front();
	}
	active_chars_.erase(std::remove(active_chars_.begin(), active_chars_.end(), e), active_chars_.end());
	solid_chars_valid_ = false;
}

const std::vector<entity_ptr>& level::get_solid_chars() const
{
	if (!solid_chars_valid_) {
		solid_chars_.clear();
		for (const entity_ptr& e : chars_) {
			if (e->solid() || e->platform()) {
				solid_chars_.push_back(e);
			}
		}
		solid_chars_valid_ = true;
	}
	return solid_chars_;
}

bool level::has_character(const entity_ptr& e) const
{
	return std::find(chars_.begin(), chars_.end(), e) != chars_.end();
}

bool level::current_has_character(const entity_ptr& e)
{
	return current().has_character(e);
}

variant level::get_value(const std::string& key) const
{
	if (key == "cycle") {
		return variant(cycle_);
	}
	if (key == "player") {
		return variant(player_.get());
	}
	return variant();
}

int level::camera_rotation() const
{
	return camera_rotation_ ? camera_rotation_->execute(*this).as_int() : 0;
}

void level::remove_speech_dialog()
{
	if (!speech_dialogs_.empty()) {
		speech_dialogs_.pop_back();
	}
}

boost::shared_ptr<speech_dialog> level::current_speech_dialog() const
{
	return speech_dialogs_.empty() ? boost::shared_ptr<speech_dialog>() : speech_dialogs_.back();
}
