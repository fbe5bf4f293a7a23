// Event names and ids: the built-in table and the run-time registry of every other name.
#include "objects/object_events.hpp"

#include <iterator>

#include "core/asserts.hpp"
#include "core/thread.hpp"

namespace
{

const char* const builtin_event_names[] = {
    "start_level",
    "player_death",
    "load",
    "load_checkpoint",
    "create",
    "done_create",
    "become_active",
    "surface_damage",
    "enter_anim",
    "end_anim",
    "collide_level",
    "collide_head",
    "collide_feet",
    "collide_damage",
    "collide_side",
    "stuck",
    "jumped_on",
    "get_hit",
    "process",
    "timer",
    "enter_water",
    "exit_water",
    "change_solid_dimensions_fail",
    "add_object_fail",
    "change_animation_failure",
    "die",
    "interact",
    "child_spawned",
    "spawned",
    "draw",
    "begin_dialog",
    "cosmic_shift",
};

std::deque<std::string>& mutable_names()
{
	static std::deque<std::string> res = [] {
		std::deque<std::string> res(std::begin(builtin_event_names), std::end(builtin_event_names));
		ASSERT_EQ(res.size(), NUM_OBJECT_BUILTIN_EVENT_IDS);
		return res;
	}();
	return res;
}

std::map<std::string, int>& mutable_ids()
{
	static std::map<std::string, int> res = [] {
		std::map<std::string, int> ids;
		const std::deque<std::string>& names = mutable_names();
		for (int i = 0; i < static_cast<int>(names.size()); ++i) {
			ids[names[i]] = i;
		}
		return ids;
	}();
	return res;
}

// Level loader threads name events too (their GUI scripts build frames), so
// the lookup-and-append is one critical section.
threading::mutex& registry_mutex()
{
	// Never destroyed: names may still be looked up while statics go away.
	static threading::mutex* m = new threading::mutex;
	return *m;
}

} // namespace

const std::deque<std::string>& object_event_names()
{
	return mutable_names();
}

const std::map<std::string, int>& object_event_ids()
{
	return mutable_ids();
}

int get_object_event_id(const std::string& name)
{
	threading::lock lock(registry_mutex());
	std::map<std::string, int>& ids = mutable_ids();
	std::map<std::string, int>::const_iterator i = ids.find(name);
	if (i != ids.end()) {
		return i->second;
	}
	std::deque<std::string>& names = mutable_names();
	const int id = static_cast<int>(names.size());
	ids[name] = id;
	names.push_back(name);
	return id;
}

const std::string& get_object_event_str(int id)
{
	threading::lock lock(registry_mutex());
	const std::deque<std::string>& names = mutable_names();
	ASSERT_INDEX_INTO_VECTOR(id, names);
	return names[id];
}
