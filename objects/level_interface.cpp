// The current-level record and a level's list of objects.
#include "objects/level_interface.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "formula/formula.hpp"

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

level::level() : cycle_(0), solid_chars_valid_(false), zoom_level_(1) {}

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
	chars_.push_back(e);
	solid_chars_valid_ = false;
}

void level::remove_character(const entity_ptr& e)
{
	chars_.erase(std::remove(chars_.begin(), chars_.end(), e), chars_.end());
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
