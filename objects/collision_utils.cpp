// Objects against the level's solidity and against each other, standing points, placement, ground probes.
#include "objects/collision_utils.hpp"

#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "objects/level_interface.hpp"

namespace
{

// Names keep their place (a deque does not move its elements), so the
// references get_solid_dimension_key hands out stay valid.
std::deque<std::string>& solid_dimension_ids()
{
	static std::deque<std::string> ids;
	return ids;
}

std::map<std::string, int>& solid_dimension_map()
{
	static std::map<std::string, int> ids;
	return ids;
}

// Object types are also built on level loader threads.
threading::mutex& solid_dimension_mutex()
{
	static threading::mutex* m = new threading::mutex;
	return *m;
}

// The test is symmetric: one bit shared between either object's weak mask and the other's strong
// mask is enough. Two objects that share bits between their weak masks alone do not block each
// other.
bool solid_dimensions_overlap(const entity& a, const entity& b)
{
	return (a.weak_solid_dimensions() & b.solid_dimensions()) != 0 ||
	       (a.solid_dimensions() & b.weak_solid_dimensions()) != 0;
}

int drawn_width(const entity& e)
{
	const frame& f = e.current_frame();
	return f.width() * f.scale();
}

// A rectangle given in object pixels, placed in the level by position and facing.
rect place_in_level(const entity& e, const rect& r)
{
	if (e.face_right()) {
		return rect(e.x() + r.x(), e.y() + r.y(), r.w(), r.h());
	}
	// Facing left, the rectangle is measured from the frame's right edge. With the object at x
	// 100, a drawn width of 40 and r starting at 5 and 10 wide, the left edge is 100 + 40 - 5 - 10
	// = 125.
	return rect(e.x() + drawn_width(e) - r.x() - r.w(), e.y() + r.y(), r.w(), r.h());
}

// The object pixel under a level pixel.
point object_pixel(const entity& e, int x, int y)
{
	if (e.face_right()) {
		return point(x - e.x(), y - e.y());
	}
	// The extra 1 is there because this maps a pixel, not an edge: for an object at x 100 drawn 40
	// wide, level column 100 is object column 39 and level column 139 is object column 0.
	return point(e.x() + drawn_width(e) - 1 - x, y - e.y());
}

MOVE_DIRECTION mirrored_direction(const entity& e, MOVE_DIRECTION dir)
{
	// A mirrored mask's left side faces right.
	if (!e.face_right()) {
		if (dir == MOVE_LEFT) {
			return MOVE_RIGHT;
		}
		if (dir == MOVE_RIGHT) {
			return MOVE_LEFT;
		}
	}
	return dir;
}

// f for each object of the level's solid list that may meet r, in list order,
// until it answers true; whether one did. The objects left out are those whose
// solid and platform rectangles do not meet r, which every query below passes
// over before it looks at anything else.
template <class F>
bool any_solid_object_near(const level& lvl, const rect& r, const F& f)
{
	const std::vector<entity_ptr>& solids = lvl.get_solid_chars();
	// A null answer means there is no narrowed list, and the whole solid list is walked instead.
	// The numbers are indices into the list fetched above, so f must not change that list.
	if (const std::vector<int>* near = lvl.solid_chars_near(r)) {
		for (const int slot : *near) {
			if (f(solids[slot])) {
				return true;
			}
		}
		return false;
	}
	for (const entity_ptr& o : solids) {
		if (f(o)) {
			return true;
		}
	}
	return false;
}

} // namespace

int get_solid_dimension_id(const std::string& key)
{
	// Held over both the search and the insertion, so two threads that bring the same new name
	// cannot give it two ids.
	threading::lock lock(solid_dimension_mutex());
	std::map<std::string, int>& ids = solid_dimension_map();
	std::map<std::string, int>::const_iterator i = ids.find(key);
	if (i != ids.end()) {
		return i->second;
	}
	std::deque<std::string>& names = solid_dimension_ids();
	// The id is the name's index in the deque, which is what get_solid_dimension_key relies on:
	// the map and the deque have to grow together.
	const int id = static_cast<int>(names.size());
	ids[key] = id;
	names.push_back(key);
	return id;
}

std::uint32_t solid_dimension_bit(int id)
{
	return id >= 0 && id < 32 ? std::uint32_t(1) << id : 0;
}

int get_num_solid_dimensions()
{
	threading::lock lock(solid_dimension_mutex());
	return static_cast<int>(solid_dimension_ids().size());
}

const std::string& get_solid_dimension_key(int id)
{
	threading::lock lock(solid_dimension_mutex());
	const std::deque<std::string>& solid_dimension_ids = ::solid_dimension_ids();
	ASSERT_INDEX_INTO_VECTOR(id, solid_dimension_ids);
	return solid_dimension_ids[id];
}

bool point_standable(const level& lvl, const entity& e, int x, int y, collision_info* info,
                     ALLOW_PLATFORM allow_platform)
{
	int* friction = info ? &info->friction : nullptr;
	int* traction = info ? &info->traction : nullptr;
	int* damage = info ? &info->damage : nullptr;
	const bool hit = allow_platform == SOLID_AND_PLATFORMS ? lvl.standable(x, y, friction, traction, damage)
	                                                       : lvl.solid(x, y, friction, traction, damage);
	if (hit) {
		// Standable without being solid means a one-way surface. With SOLID_ONLY the hit itself
		// came from solid(), so the flag stays as it was.
		if (info && !lvl.solid(x, y)) {
			info->platform = true;
		}
		return true;
	}

	const point p(x, y);
	return any_solid_object_near(lvl, rect(x, y, 1, 1), [&](const entity_ptr& o) {
		if (o.get() == &e || !solid_dimensions_overlap(e, *o)) {
			return false;
		}
		// Each object's platform is tried before its mask, and the first object in list order that
		// answers decides what info reports. A platform whose top is at 50 met at y 53 gives an
		// adjust_y of 3.
		if (allow_platform == SOLID_AND_PLATFORMS && point_in_rect(p, o->platform_rect())) {
			if (info) {
				info->collide_with = o;
				info->friction = o->surface_friction();
				info->traction = o->surface_traction();
				info->platform = true;
				info->adjust_y = y - o->platform_rect().y();
			}
			return true;
		}
		if (point_in_rect(p, o->solid_rect()) && o->cached_solid()) {
			const point local = object_pixel(*o, x, y);
			if (o->cached_solid()->solid_at(local.x, local.y, info ? &info->collide_with_area : nullptr)) {
				if (info) {
					info->collide_with = o;
					info->friction = o->surface_friction();
					info->traction = o->surface_traction();
				}
				return true;
			}
		}
		return false;
	});
}

bool entity_collides(const level& lvl, const entity& e, MOVE_DIRECTION dir, collision_info* info)
{
	if (!e.cached_solid()) {
		return false;
	}
	if (!e.use_image_for_collisions() && entity_collides_with_level(lvl, e, dir, info)) {
		return true;
	}
	// The direction plays no part here: whole masks are compared, so an overlap with another
	// object is reported for each direction asked about.
	return any_solid_object_near(lvl, e.solid_rect(), [&](const entity_ptr& o) {
		if (o.get() == &e || !entity_collides_with_entity(e, *o, info)) {
			return false;
		}
		if (info) {
			info->collide_with = o;
		}
		return true;
	});
}

bool entity_collides_with_level(const level& lvl, const entity& e, MOVE_DIRECTION dir, collision_info* info)
{
	const solid_info* solid = e.cached_solid();
	if (!solid) {
		return false;
	}
	dir = mirrored_direction(e, dir);
	if (!lvl.may_be_solid_in_rect(place_in_level(e, solid->area()))) {
		return false;
	}
	for (const const_solid_map_ptr& m : solid->solid()) {
		if (lvl.solid_for_object(e, m->dimension_points(dir), info ? &info->friction : nullptr,
		                         info ? &info->traction : nullptr, info ? &info->damage : nullptr)) {
			return true;
		}
	}
	return false;
}

bool entity_collides_with_entity(const entity& e, const entity& other, collision_info* info)
{
	if (!solid_dimensions_overlap(e, other)) {
		return false;
	}
	if (!rects_intersect(e.solid_rect(), other.solid_rect())) {
		return false;
	}
	if (other.destroyed()) {
		return false;
	}
	const solid_info* our_solid = e.cached_solid();
	const solid_info* other_solid = other.cached_solid();
	ASSERT_LOG(our_solid && other_solid, "our_solid && other_solid");

	const rect overlap = intersection_rect(e.solid_rect(), other.solid_rect());
	for (int y = overlap.y(); y < overlap.y2(); ++y) {
		for (int x = overlap.x(); x < overlap.x2(); ++x) {
			const point ours = object_pixel(e, x, y);
			// info->area is written as soon as our own mask has the pixel, even if the other
			// object then turns out to be empty there, so it means something only after a true
			// answer.
			if (!our_solid->solid_at(ours.x, ours.y, info ? &info->area : nullptr)) {
				continue;
			}
			const point theirs = object_pixel(other, x, y);
			if (other_solid->solid_at(theirs.x, theirs.y, info ? &info->collide_with_area : nullptr)) {
				return true;
			}
		}
	}
	return false;
}

bool non_solid_entity_collides_with_level(const level& lvl, const entity& e)
{
	const frame& f = e.current_frame();
	const int fw = f.width() * f.scale();
	const int fh = f.height() * f.scale();
	if (!lvl.may_be_solid_in_rect(rect(e.x(), e.y(), fw, fh))) {
		return false;
	}
	const int time = e.time_in_frame();
	for (int i = 0; i < fh; ++i) {
		for (int j = 0; j < fw; ++j) {
			// The column is mirrored here, and is_alpha is therefore asked as if the object faced
			// right. With 20 drawn columns and the object facing left, j = 0 reads column 19.
			const int frame_x = e.face_right() ? j : fw - 1 - j;
			if (!f.is_alpha(frame_x, i, time, true) && lvl.solid(e.x() + j, e.y() + i)) {
				return true;
			}
		}
	}
	return false;
}

int entity_collides_with_level_count(const level& lvl, const entity& e, MOVE_DIRECTION dir)
{
	const solid_info* solid = e.cached_solid();
	if (!solid) {
		return 0;
	}
	dir = mirrored_direction(e, dir);
	const int mirror = drawn_width(e) - 1;
	int count = 0;
	for (const const_solid_map_ptr& m : solid->solid()) {
		// Points are counted mask by mask, so a level pixel that lies under points of two masks
		// counts twice.
		for (const point& p : m->dimension_points(dir)) {
			const int x = e.face_right() ? e.x() + p.x : e.x() + mirror - p.x;
			if (lvl.solid(x, e.y() + p.y)) {
				++count;
			}
		}
	}
	return count;
}

bool is_area_free(const level& lvl, const entity* self, const rect& r)
{
	if (lvl.may_be_solid_in_rect(r)) {
		return false;
	}
	// Solid rectangles are compared, not masks or solid dimensions, so an object with gaps in its
	// mask still takes up its whole rectangle. A null self leaves no object out.
	return !any_solid_object_near(lvl, r, [&](const entity_ptr& o) {
		return o.get() != self && rects_intersect(o->solid_rect(), r);
	});
}

bool place_entity_in_level(level& lvl, entity& e)
{
	if (!entity_collides(lvl, e, MOVE_NONE)) {
		return true;
	}

	struct way_out {
		MOVE_DIRECTION side;
		int dx, dy;
	};
	static const way_out ways[] = {
	    {MOVE_UP, 0, -1},
	    {MOVE_DOWN, 0, 1},
	    {MOVE_LEFT, -1, 0},
	    {MOVE_RIGHT, 1, 0},
	};
	const way_out* way = nullptr;
	// The first free side wins, in the order up, down, left, right. Since entity_collides tests
	// other objects whatever the side, an overlap with one of them blocks all four, and the walk
	// below serves overlaps with the level.
	for (const way_out& w : ways) {
		if (!entity_collides(lvl, e, w.side)) {
			way = &w;
			break;
		}
	}
	if (!way) {
		return false;
	}

	while (entity_collides(lvl, e, MOVE_NONE)) {
		// Positions are set in hundredths from whole pixels, which drops any fraction. The chosen
		// side is tested again after each step, so the walk ends as soon as that side meets
		// something.
		e.set_centi_pos((e.x() + way->dx) * 100, (e.y() + way->dy) * 100);
		if (entity_collides(lvl, e, way->side)) {
			return false;
		}
	}
	return true;
}

bool place_entity_in_level_with_large_displacement(level& lvl, entity& e)
{
	if (place_entity_in_level(lvl, e)) {
		return true;
	}
	// Read after the failed first attempt, so the distances count from where that walk left the
	// object. They double from 4 to 128, with four directions each: 24 positions at most.
	const int x0 = e.x();
	const int y0 = e.y();
	for (int d = 4; d <= 128; d *= 2) {
		const point tries[] = {point(x0 - d, y0), point(x0 + d, y0), point(x0, y0 - d), point(x0, y0 + d)};
		for (const point& p : tries) {
			e.set_pos(p.x, p.y);
			if (place_entity_in_level(lvl, e)) {
				return true;
			}
		}
	}
	return false;
}

int find_ground_level(const level& lvl, int x, int y, int max_search)
{
	if (lvl.standable(x, y)) {
		while (lvl.standable(x, y - 1)) {
			if (--max_search <= 0) {
				break;
			}
			--y;
		}
		// With a search of 3, a top one or two pixels above y is returned, while ground that goes
		// on for three pixels uses up the count and gives INT_MIN.
		return max_search == 0 ? INT_MIN : y;
	}
	// From open air the search widens by one pixel a turn and looks below before above, so the
	// lower of two equally near grounds is taken.
	for (int i = 1; i < max_search; ++i) {
		if (lvl.standable(x, y + i)) {
			return y + i - 1;
		}
		if (lvl.standable(x, y - i) && !lvl.standable(x, y - i - 1)) {
			return y - i;
		}
	}
	return INT_MIN;
}

bool cliff_edge_within(const level& lvl, int x, int y, int dx)
{
	return !lvl.standable(x + dx, y) && !lvl.standable(x + dx, y + std::abs(dx) + 5);
}

int distance_to_cliff(const level& lvl, int x, int y, int dx)
{
	const int no_cliff = 1000;
	int ground = y;
	// The surface may begin up to two pixels below y. When nothing is found that near, the caller
	// is not over ground and gets the "no cliff" answer.
	while (ground <= y + 2 && !lvl.standable(x, ground)) {
		++ground;
	}
	if (ground > y + 2) {
		return no_cliff;
	}
	while (lvl.standable(x, ground - 1)) {
		--ground;
	}

	for (int i = 0;; ++i) {
		const int column = x + i * dx;
		if (lvl.standable(column, ground) || lvl.standable(column, ground - 1)) {
			// A rise of up to four pixels is followed; five or more is a wall.
			int free_pixel = ground - 1;
			while (free_pixel >= ground - 5 && lvl.standable(column, free_pixel)) {
				--free_pixel;
			}
			if (free_pixel < ground - 5) {
				return no_cliff;
			}
			// With ground at 100, solid pixels 99 to 96 and a free 95 give a new ground of 96. If
			// 95 were solid as well, the test above would have called it a wall.
			ground = free_pixel + 1;
		} else if (lvl.standable(column, ground + 1)) {
			++ground;
		} else {
			return i;
		}
		// Caps the walk, also for a dx of 0, and keeps real answers within 0 to 999, apart from
		// the 1000 that stands for no cliff.
		if (i == 999) {
			return no_cliff;
		}
	}
}
