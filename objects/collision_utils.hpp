// Solidity questions of the game: objects against the level and each other, standing points, free areas,
// moving stuck objects out, collision-area events between objects, and the ground probes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/geometry.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/solid_map.hpp"

class level;

// What a test hit; built by the caller with everything zero or null, written
// by the tests, meaningful only after a true answer.
struct collision_info {
	collision_info()
	    : friction(0), traction(0), damage(0), adjust_y(0), platform(false), area(nullptr),
	      collide_with_area(nullptr)
	{
	}

	int friction;
	int traction;
	int damage;
	// On an object's platform: the point's y minus the platform's top.
	int adjust_y;
	// The point stood on is a one-way surface or an object's platform.
	bool platform;
	const solid_map* area;
	entity_ptr collide_with;
	const solid_map* collide_with_area;
};

enum ALLOW_PLATFORM { SOLID_ONLY = 0, SOLID_AND_PLATFORMS = 1 };

// Solid dimension names: ids 0, 1, ... in order of first use. A name with an
// id of 32 or more has no bit in the dimension masks.
int get_solid_dimension_id(const std::string& key);
// The mask bit of a dimension id; 0 for an id without a bit (negative, or 32
// and above), so callers never shift by 32 or more.
std::uint32_t solid_dimension_bit(int id);
int get_num_solid_dimensions();
const std::string& get_solid_dimension_key(int id);

bool point_standable(const level& lvl, const entity& e, int x, int y, collision_info* info = nullptr,
                     ALLOW_PLATFORM allow_platform = SOLID_AND_PLATFORMS);

// The object's masks against the level (only the side list of the direction)
// and against every other solid object (whole masks).
bool entity_collides(const level& lvl, const entity& e, MOVE_DIRECTION dir, collision_info* info = nullptr);
bool entity_collides_with_level(const level& lvl, const entity& e, MOVE_DIRECTION dir,
                                collision_info* info = nullptr);
bool entity_collides_with_entity(const entity& e, const entity& other, collision_info* info = nullptr);
// Opaque pixels of the current frame over solid level pixels; masks play no part.
bool non_solid_entity_collides_with_level(const level& lvl, const entity& e);
int entity_collides_with_level_count(const level& lvl, const entity& e, MOVE_DIRECTION dir);

// No solidity cell and no other solid object's solid rectangle under r.
bool is_area_free(const level& lvl, const entity* self, const rect& r);

// Walks the object out of what it overlaps, a pixel at a time; false when it
// cannot, leaving it at the last position tried.
bool place_entity_in_level(level& lvl, entity& e);
// The same, then from positions 4 to 128 pixels away.
bool place_entity_in_level_with_large_displacement(level& lvl, entity& e);

// Collision-area events: once per level cycle, every pair of active objects
// whose areas overlap on opaque pixels hears "collide_object" and
// "collide_object_" + its own area's name. Only pairs whose frames meet are
// looked at, in the order of the list of active objects.
void detect_user_collisions(level& lvl);
// The same by looking at every pair: what the pass is tested against.
void detect_user_collisions_all_pairs(level& lvl);
typedef std::pair<const frame::collision_area*, const frame::collision_area*> collision_pair;
// The number of colliding area pairs (a's area, b's area); the first ones, up
// to the capacity, are stored in areas_colliding.
int entity_user_collision(const entity& a, const entity& b, collision_pair* areas_colliding, int buf_size);
bool entity_user_collision_specific_areas(const entity& a, const std::string& area_a, const entity& b,
                                          const std::string& area_b);
int get_collide_object_event_id(const std::string& area);

// Ground probes over standable pixels (y grows downwards).
// The height of the ground near column x, or INT_MIN when none within the search.
int find_ground_level(const level& lvl, int x, int y, int max_search);
// Whether the column dx pixels away has no ground at y nor |dx| + 5 below.
bool cliff_edge_within(const level& lvl, int x, int y, int dx);
// Steps of dx until the ground drops by two pixels or more; 1000 when never.
int distance_to_cliff(const level& lvl, int x, int y, int dx);
