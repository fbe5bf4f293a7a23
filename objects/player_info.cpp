// The player record: reading a cycle's controls, and the per-level lists of destroyed objects.
#include "objects/player_info.hpp"

#include <algorithm>

#include <boost/lexical_cast.hpp>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "game/controls.hpp"
#include "objects/entity.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// std::unique drops only neighbouring repeats, so the sort has to come first: 7,3,7 becomes 3,7,7
// and then 3,7.
void sort_unique(std::vector<int>& ids)
{
	std::sort(ids.begin(), ids.end());
	ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace

// Only the owner's address is stored and nothing is called on it, so an owner may pass itself
// while it is still being constructed.
player_info::player_info(entity& owner) : entity_(&owner), player_slot_(0) {}

player_info::player_info(entity& owner, zml::const_node_ptr node) : entity_(&owner), player_slot_(0)
{
	for (auto i = node->child_equal_range("objects_destroyed"); i.first != i.second; ++i.first) {
		const zml::node& child = *i.first->second;
		std::vector<int> ids;
		// Empty pieces are dropped before the cast, so "4,,9" gives 4 and 9 instead of an error.
		for (const std::string& piece :
		     split(child.attr("objects").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
			int id = 0;
			try {
				id = boost::lexical_cast<int>(piece);
			} catch (const boost::bad_lexical_cast&) {
				// A damaged save is bad data like any other, named where it lies.
				const std::string place = zml::value_place(child.attr("objects"), "");
				DATA_ASSERT_LOG(false, (place.empty() ? "" : place + ": ")
				                           << "BAD OBJECT ID IN objects_destroyed OF LEVEL '"
				                           << message_quote(child.attr("level").str()) << "': '"
				                           << message_quote(child.attr("objects").str()) << "'");
			}
			ids.push_back(id);
		}
		// A second child for the same level replaces the first one's ids; the two lists are not
		// merged. The ids stay in file order here, since queries and writes sort them.
		objects_destroyed_[child.attr("level").str()].swap(ids);
	}
}

void player_info::read_controls(int cycle)
{
	// The loop below casts each index from one enum to the other, so the items must also stand in
	// the same order; this checks only their number.
	static_assert(static_cast<int>(controls::NUM_CONTROLS) == static_cast<int>(entity::NUM_CONTROLS),
	              "the control history and the object hold the same controls");
	bool status[controls::NUM_CONTROLS];
	controls::get_controls_for_cycle(cycle, player_slot_, status);
	if (status[controls::CONTROL_LEFT] && status[controls::CONTROL_RIGHT]) {
		status[controls::CONTROL_LEFT] = status[controls::CONTROL_RIGHT] = false;
	}
	for (int i = 0; i < controls::NUM_CONTROLS; ++i) {
		entity_->set_control_status(static_cast<entity::CONTROL_ITEM>(i), status[i]);
	}
}

// The reference points into the stored map, so a later object_destroyed for that level changes the
// list the caller is looking at. Copy it if it must stay fixed.
const std::vector<int>& player_info::get_objects_destroyed(const std::string& level_id) const
{
	// Asking makes no entry: an empty one would be saved as an empty "objects_destroyed".
	static const std::vector<int> none;
	const auto found = objects_destroyed_.find(level_id);
	if (found == objects_destroyed_.end()) {
		return none;
	}
	sort_unique(found->second);
	return found->second;
}

void player_info::object_destroyed(const std::string& level_id, int object_id)
{
	// The first destruction in a level creates its entry.
	objects_destroyed_[level_id].push_back(object_id);
}

void player_info::write(zml::node_ptr node) const
{
	for (auto& level : objects_destroyed_) {
		// Ids destroyed in the order 7,3,7 are written as "3,7", the form the reading constructor
		// splits again.
		sort_unique(level.second);
		std::string text;
		for (int id : level.second) {
			if (!text.empty()) {
				text += ",";
			}
			text += std::to_string(id);
		}
		zml::node_ptr child(new zml::node("objects_destroyed"));
		child->set_attr("level", level.first);
		child->set_attr("objects", text);
		node->add_child(child);
	}
}

// The exchange goes both ways and covers the lists alone: owner, slot and current level stay with
// each record.
void player_info::swap_objects_destroyed(player_info& other)
{
	objects_destroyed_.swap(other.objects_destroyed_);
}
