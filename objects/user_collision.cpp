// Collision-area events between objects: the per-cycle pass, the area tests and the event argument.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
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

namespace
{

// The events' argument for one pass: one callable serves every collision of
// the pass, refilled for each, unless a handler kept it (it is then the
// handler's, and the next collision gets a callable of its own).
class collision_argument
{
  public:
	const user_collision_callable& fill(const entity_ptr& me, const entity_ptr& other, const std::string& area,
	                                    const std::string& other_area)
	{
		if (callable_ && callable_->refcount() == 1) {
			callable_->refill(me, other, area, other_area);
		} else {
			callable_.reset(new user_collision_callable(me, other, area, other_area));
		}
		return *callable_;
	}

  private:
	boost::intrusive_ptr<user_collision_callable> callable_;
};

// What the pass takes part in: the active objects that have collision areas
// and collide in some dimension, in list order, held for the whole pass, since
// handlers may remove objects from the level.
void collision_candidates(const level& lvl, std::vector<entity_ptr>& candidates)
{
	for (const entity_ptr& e : lvl.active_chars()) {
		// The frame first: most objects have no collision areas, and their
		// dimensions lie in a line their cycle does not otherwise read.
		if (e->current_frame().has_collision_areas() && e->weak_collide_dimensions() != 0) {
			candidates.push_back(e);
		}
	}
}

// The events of one pair of candidates, a before b: both hear of each pair of
// their areas that collide, a first. True when a handler ran, which may have
// moved any object or changed its frame.
bool fire_collisions(const entity_ptr& a, const entity_ptr& b, collision_argument& arg)
{
	static const int collide_object_id = get_object_event_id("collide_object");
	if (a == b || !collide_dimensions_overlap(*a, *b)) {
		return false;
	}
	collision_pair pairs[max_area_pairs];
	int n = entity_user_collision(*a, *b, pairs, max_area_pairs);
	if (n > max_area_pairs) {
		n = max_area_pairs;
	}
	bool handled = false;
	for (int k = 0; k < n; ++k) {
		const frame::collision_area& p = *pairs[k].first;
		const frame::collision_area& q = *pairs[k].second;

		// Most objects handle neither event: they need no argument.
		if (a->may_handle_event(collide_object_id) || a->may_handle_event(p.event_id)) {
			const user_collision_callable& for_a = arg.fill(a, b, p.name, q.name);
			handled |= a->handle_event(collide_object_id, &for_a);
			handled |= a->handle_event(p.event_id, &for_a);
		}
		if (b->may_handle_event(collide_object_id) || b->may_handle_event(q.event_id)) {
			const user_collision_callable& for_b = arg.fill(b, a, q.name, p.name);
			handled |= b->handle_event(collide_object_id, &for_b);
			handled |= b->handle_event(q.event_id, &for_b);
		}
	}
	return handled;
}

// Whether handle_event could do anything with one of the events the object may
// hear in the pass (its frame's areas are the ones it has now).
bool may_hear(const entity& e, int collide_object_id)
{
	if (e.may_handle_event(collide_object_id)) {
		return true;
	}
	for (const frame::collision_area& a : e.current_frame().collision_areas()) {
		if (e.may_handle_event(a.event_id)) {
			return true;
		}
	}
	return false;
}

// The pairs of candidates that the pass must take: those whose frame
// rectangles meet (no other pair collides) and one of which may handle an
// event (a pair of objects that handle none hears nothing). Found by a sweep
// over the rectangles sorted along the axis over which the candidates spread
// the most, from each object that may handle an event; in the order of the
// pass, i then j by place in the list, i before j.
class pairs_to_hear
{
  public:
	void find(const std::vector<entity_ptr>& candidates, int collide_object_id)
	{
		pairs_.clear();
		extents_.clear();
		int lo_x = INT_MAX, hi_x = INT_MIN, lo_y = INT_MAX, hi_y = INT_MIN;
		bool any_hears = false;
		for (std::size_t i = 0; i != candidates.size(); ++i) {
			const rect& r = candidates[i]->frame_rect();
			// rects_intersect: an empty rectangle meets nothing.
			if (r.w() == 0 || r.h() == 0) {
				continue;
			}
			const bool hears = may_hear(*candidates[i], collide_object_id);
			any_hears |= hears;
			extents_.push_back(extent{r.x(), r.x2(), r.y(), r.y2(), std::uint32_t(i), hears});
			lo_x = std::min(lo_x, r.x());
			hi_x = std::max(hi_x, r.x());
			lo_y = std::min(lo_y, r.y());
			hi_y = std::max(hi_y, r.y());
		}
		if (!any_hears) {
			return;
		}
		if (std::int64_t(hi_y) - lo_y > std::int64_t(hi_x) - lo_x) {
			for (extent& e : extents_) {
				std::swap(e.lead, e.cross);
				std::swap(e.lead_end, e.cross_end);
			}
		}
		std::sort(extents_.begin(), extents_.end(),
		          [](const extent& a, const extent& b) { return a.lead < b.lead; });
		int longest = 0;
		for (const extent& e : extents_) {
			longest = std::max(longest, e.lead_end - e.lead);
		}
		for (const extent& h : extents_) {
			if (!h.hears) {
				continue;
			}
			// Those that start before h ends and end after it starts: none
			// starts more than the longest extent before h.
			const int from = int(std::max<std::int64_t>(INT_MIN, std::int64_t(h.lead) - longest + 1));
			auto o = std::lower_bound(extents_.begin(), extents_.end(), from,
			                          [](const extent& e, int lead) { return e.lead < lead; });
			for (; o != extents_.end() && o->lead < h.lead_end; ++o) {
				if (&*o == &h || o->lead_end <= h.lead || o->cross >= h.cross_end || h.cross >= o->cross_end) {
					continue;
				}
				// A pair of two that hear is found from both: kept once.
				if (o->hears && o->index < h.index) {
					continue;
				}
				const std::uint64_t i = std::min(h.index, o->index), j = std::max(h.index, o->index);
				pairs_.push_back(i << 32 | j);
			}
		}
		std::sort(pairs_.begin(), pairs_.end());
	}

	// The pairs as i << 32 | j, in order.
	const std::vector<std::uint64_t>& pairs() const { return pairs_; }

  private:
	struct extent {
		int lead, lead_end, cross, cross_end;
		std::uint32_t index;
		bool hears;
	};
	std::vector<extent> extents_;
	std::vector<std::uint64_t> pairs_;
};

// What a pass works in, kept from one pass to the next for its room; a pass
// run from inside another (a handler's dialog runs the level) takes its own.
struct pass_room {
	std::vector<entity_ptr> candidates;
	pairs_to_hear to_hear;
};

class held_pass_room
{
  public:
	held_pass_room()
	{
		if (spare_.empty()) {
			room_.reset(new pass_room);
		} else {
			room_ = std::move(spare_.back());
			spare_.pop_back();
		}
	}
	~held_pass_room()
	{
		room_->candidates.clear();
		spare_.push_back(std::move(room_));
	}
	held_pass_room(const held_pass_room&) = delete;
	held_pass_room& operator=(const held_pass_room&) = delete;
	pass_room* operator->() const { return room_.get(); }

  private:
	static thread_local std::vector<std::unique_ptr<pass_room>> spare_;
	std::unique_ptr<pass_room> room_;
};

thread_local std::vector<std::unique_ptr<pass_room>> held_pass_room::spare_;

// After this many handlers have run in one pass, the rest of the pass takes
// every pair, as finding the pairs again each time would cost more.
const int max_fresh_finds = 16;

} // namespace

void detect_user_collisions(level& lvl)
{
	static const int collide_object_id = get_object_event_id("collide_object");
	const held_pass_room room;
	std::vector<entity_ptr>& candidates = room->candidates;
	collision_candidates(lvl, candidates);
	if (candidates.size() < 2) {
		return;
	}
	collision_argument arg;
	pairs_to_hear& to_hear = room->to_hear;
	to_hear.find(candidates, collide_object_id);
	int finds = 1;
	for (std::size_t k = 0; k < to_hear.pairs().size();) {
		const std::uint64_t key = to_hear.pairs()[k];
		const std::size_t i = std::size_t(key >> 32), j = std::size_t(key & 0xffffffffu);
		if (!fire_collisions(candidates[i], candidates[j], arg)) {
			++k;
			continue;
		}
		// A handler may have moved any object, changed its frame or its
		// handlers: the rest of the pass as they are now.
		if (finds == max_fresh_finds) {
			for (std::size_t b = j + 1; b < candidates.size(); ++b) {
				fire_collisions(candidates[i], candidates[b], arg);
			}
			for (std::size_t a = i + 1; a < candidates.size(); ++a) {
				for (std::size_t b = a + 1; b < candidates.size(); ++b) {
					fire_collisions(candidates[a], candidates[b], arg);
				}
			}
			return;
		}
		to_hear.find(candidates, collide_object_id);
		++finds;
		k = std::size_t(std::upper_bound(to_hear.pairs().begin(), to_hear.pairs().end(), key) -
		                to_hear.pairs().begin());
	}
}

void detect_user_collisions_all_pairs(level& lvl)
{
	std::vector<entity_ptr> candidates;
	collision_candidates(lvl, candidates);
	collision_argument arg;
	for (std::size_t i = 0; i < candidates.size(); ++i) {
		for (std::size_t j = i + 1; j < candidates.size(); ++j) {
			fire_collisions(candidates[i], candidates[j], arg);
		}
	}
}
