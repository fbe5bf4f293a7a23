// The registry of object event names and their ids: 32 built-in events, new names appended on first use.
#pragma once

#include <deque>
#include <map>
#include <string>

enum OBJECT_EVENT_ID {
	OBJECT_EVENT_START_LEVEL,
	OBJECT_EVENT_PLAYER_DEATH,
	OBJECT_EVENT_LOAD,
	OBJECT_EVENT_LOAD_CHECKPOINT,
	OBJECT_EVENT_CREATE,
	OBJECT_EVENT_DONE_CREATE,
	OBJECT_EVENT_BECOME_ACTIVE,
	OBJECT_EVENT_SURFACE_DAMAGE,
	OBJECT_EVENT_ENTER_ANIM,
	OBJECT_EVENT_END_ANIM,
	OBJECT_EVENT_COLLIDE_LEVEL,
	OBJECT_EVENT_COLLIDE_HEAD,
	OBJECT_EVENT_COLLIDE_FEET,
	OBJECT_EVENT_COLLIDE_DAMAGE,
	OBJECT_EVENT_COLLIDE_SIDE,
	OBJECT_EVENT_STUCK,
	OBJECT_EVENT_JUMPED_ON,
	OBJECT_EVENT_GET_HIT,
	OBJECT_EVENT_PROCESS,
	OBJECT_EVENT_TIMER,
	OBJECT_EVENT_ENTER_WATER,
	OBJECT_EVENT_EXIT_WATER,
	OBJECT_EVENT_CHANGE_SOLID_DIMENSIONS_FAIL,
	OBJECT_EVENT_ADD_OBJECT_FAIL,
	OBJECT_EVENT_CHANGE_ANIMATION_FAILURE,
	OBJECT_EVENT_DIE,
	OBJECT_EVENT_INTERACT,
	OBJECT_EVENT_CHILD_SPAWNED,
	OBJECT_EVENT_SPAWNED,
	OBJECT_EVENT_DRAW,
	OBJECT_EVENT_BEGIN_DIALOG,
	OBJECT_EVENT_COSMIC_SHIFT,
	NUM_OBJECT_BUILTIN_EVENT_IDS,
};

// The names in id order; starts with exactly the built-in names and only grows
// at its end. Entries never move (a deque grows without relocating), so the
// references get_object_event_str hands out stay valid for the whole run.
const std::deque<std::string>& object_event_names();
// Name to id, always agreeing with object_event_names(). Neither table is
// locked when read through these two: read them only while no other thread
// can register names (the two functions below are the thread-safe way in).
const std::map<std::string, int>& object_event_ids();

// The id of an event name; a name never seen before is appended and gets the
// next id. Never fails. Safe to call from loader threads.
int get_object_event_id(const std::string& name);

// The name of an id handed out by get_object_event_id or of a built-in event.
// Any other id is a fatal index assertion.
const std::string& get_object_event_str(int id);
