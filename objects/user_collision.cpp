// Collision-area events between objects: the per-cycle pass, the area tests and the event argument.
#include <map>
#include <vector>

#include "core/thread.hpp"
#include "objects/level_interface.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision_callable.hpp"

namespace
{

const int max_area_pairs = 16;

bool collide_dimensions_overlap(const entity& a, const entity& b)
{
	return (a.weak_collide_dimensions() & b.collide_dimensions()) != 0 ||
	       (a.collide_dimensions() & b.weak_collide_dimensions()) != 0;
}

rect place_area(const entity& e, const rect& a)
{
	const frame& f = e.current_frame();
	if (e.face_right()) {
		return rect(e.x() + a.x(), e.y() + a.y(), a.w(), a.h());
	}
	return rect(e.x() + f.width() * f.scale() - a.x() - a.w(), e.y() + a.y(), a.w(), a.h());
}

bool opaque_at(const entity& e, int x, int y)
{
	return !e.current_frame().is_alpha(x - e.x(), y - e.y(), e.time_in_frame(), e.face_right());
}

} // namespace

variant user_collision_callable::get_value(const std::string& key) const
{
	if (key == "collide_with") {
		return variant(collide_with_.get());
	}
	if (key == "area") {
		return variant(area_);
	}
	if (key == "collide_with_area") {
		return variant(collide_with_area_);
	}
	return variant();
}

int get_collide_object_event_id(const std::string& area)
{
	// Script functions and object types may ask from loader threads too.
	static threading::mutex* ids_mutex = new threading::mutex;
	static std::map<std::string, int> ids;
	threading::lock lock(*ids_mutex);
	std::map<std::string, int>::const_iterator i = ids.find(area);
	if (i != ids.end()) {
		return i->second;
	}
	const int id = get_object_event_id("collide_object_" + area);
	ids[area] = id;
	return id;
}

int entity_user_collision(const entity& a, const entity& b, collision_pair* areas_colliding, int buf_size)
{
	if (!rects_intersect(a.frame_rect(), b.frame_rect())) {
		return 0;
	}
	const frame& fa = a.current_frame();
	const frame& fb = b.current_frame();
	if (!fa.has_collision_areas() || !fb.has_collision_areas()) {
		return 0;
	}

	int count = 0;
	for (const frame::collision_area& p : fa.collision_areas()) {
		const rect pa = place_area(a, p.area);
		for (const frame::collision_area& q : fb.collision_areas()) {
			const rect qb = place_area(b, q.area);
			if (!rects_intersect(pa, qb)) {
				continue;
			}
			// Sprites are drawn at twice their size: one pixel of each 2 by 2
			// block is enough to find a contact.
			const rect overlap = intersection_rect(pa, qb);
			bool hit = false;
			for (int y = overlap.y(); y < overlap.y2() && !hit; y += 2) {
				for (int x = overlap.x(); x < overlap.x2() && !hit; x += 2) {
					hit =
					    (p.no_alpha_check || opaque_at(a, x, y)) && (q.no_alpha_check || opaque_at(b, x, y));
				}
			}
			if (hit) {
				++count;
				if (buf_size > 0) {
					*areas_colliding++ = collision_pair(&p, &q);
					--buf_size;
				}
			}
		}
	}
	return count;
}

bool entity_user_collision_specific_areas(const entity& a, const std::string& area_a, const entity& b,
                                          const std::string& area_b)
{
	if (&a == &b) {
		return false;
	}
	const frame& fa = a.current_frame();
	const frame& fb = b.current_frame();
	if (!fa.has_collision_areas() || !fb.has_collision_areas()) {
		return false;
	}
	const rect ra(a.x(), a.y(), fa.width() * fa.scale(), fa.height() * fa.scale());
	const rect rb(b.x(), b.y(), fb.width() * fb.scale(), fb.height() * fb.scale());
	if (!rects_intersect(ra, rb)) {
		return false;
	}

	const frame::collision_area* pa = nullptr;
	for (const frame::collision_area& area : fa.collision_areas()) {
		if (area.name == area_a) {
			pa = &area;
			break;
		}
	}
	const frame::collision_area* pb = nullptr;
	for (const frame::collision_area& area : fb.collision_areas()) {
		if (area.name == area_b) {
			pb = &area;
			break;
		}
	}
	if (!pa || !pb) {
		return false;
	}

	const rect placed_a = place_area(a, pa->area);
	const rect placed_b = place_area(b, pb->area);
	if (!rects_intersect(placed_a, placed_b)) {
		return false;
	}
	const rect overlap = intersection_rect(placed_a, placed_b);
	for (int y = overlap.y(); y < overlap.y2(); ++y) {
		for (int x = overlap.x(); x < overlap.x2(); ++x) {
			if (opaque_at(a, x, y) && opaque_at(b, x, y)) {
				return true;
			}
		}
	}
	return false;
}

void detect_user_collisions(level& lvl)
{
	static const int collide_object_id = get_object_event_id("collide_object");

	// Held for the whole pass: handlers may remove objects from the level.
	std::vector<entity_ptr> candidates;
	for (const entity_ptr& e : lvl.active_chars()) {
		// The frame first: most objects have no collision areas, and their
		// dimensions lie in a line their cycle does not otherwise read.
		if (e->current_frame().has_collision_areas() && e->weak_collide_dimensions() != 0) {
			candidates.push_back(e);
		}
	}

	collision_pair pairs[max_area_pairs];
	for (std::size_t i = 0; i < candidates.size(); ++i) {
		for (std::size_t j = i + 1; j < candidates.size(); ++j) {
			const entity_ptr& a = candidates[i];
			const entity_ptr& b = candidates[j];
			if (a == b || !collide_dimensions_overlap(*a, *b)) {
				continue;
			}
			int n = entity_user_collision(*a, *b, pairs, max_area_pairs);
			if (n > max_area_pairs) {
				n = max_area_pairs;
			}
			for (int k = 0; k < n; ++k) {
				const frame::collision_area& p = *pairs[k].first;
				const frame::collision_area& q = *pairs[k].second;

				boost::intrusive_ptr<user_collision_callable> for_a(
				    new user_collision_callable(a, b, p.name, q.name));
				a->handle_event(collide_object_id, for_a.get());
				a->handle_event(get_collide_object_event_id(p.name), for_a.get());

				boost::intrusive_ptr<user_collision_callable> for_b(
				    new user_collision_callable(b, a, q.name, p.name));
				b->handle_event(collide_object_id, for_b.get());
				b->handle_event(get_collide_object_event_id(q.name), for_b.get());
			}
		}
	}
}
