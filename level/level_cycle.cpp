// One game cycle of a level, its objects, players and groups, the draw order, portals and currents.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "game/controls.hpp"
#include "game/load_level.hpp"
#include "game/multiplayer.hpp"
#include "game/screen_position.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/speech_dialog.hpp"
#include "level/level.hpp"
#include "level/water.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"

namespace
{

// How many objects ahead of the one at work the passes ask for the next
// object's memory: enough for a fetch to arrive before its turn, few enough
// that what is fetched is still there then. The activity test is short, an
// object's own cycle long.
const std::size_t activity_prefetch_distance = 8;
const std::size_t cycle_prefetch_distance = 2;
// Last pass's list is in the draw order, not in the level's: its objects
// come from all over the memory the activity test went through.
const std::size_t keys_prefetch_distance = 8;

int floor_div100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

void remove_all(std::vector<entity_ptr>& v, const entity_ptr& e)
{
	v.erase(std::remove(v.begin(), v.end(), e), v.end());
}

void remove_label(std::map<std::string, entity_ptr>& labels, const entity_ptr& e)
{
	if (!e->label().empty()) {
		labels.erase(e->label());
	}
}

// Whether the draw order puts higher objects first: the local player's type
// flag. A current level without a local player (the editor's, say) sorts as
// if the flag were off.
bool draw_order_reversed()
{
	const level* lvl = level::current_ptr();
	if (lvl && lvl->player()) {
		const player_info* info = lvl->player()->is_human();
		return info ? info->get_entity().reverse_global_vertical_zordering()
		            : lvl->player()->reverse_global_vertical_zordering();
	}
	return false;
}

// What the draw order compares, read from an object once per sort. y and x
// are stored so that the smaller comes first in either direction (~v turns
// the order round without the overflow of -v).
struct draw_key {
	int zorder;
	int zsub_order;
	int y;
	int x;
	const entity* object;
	std::size_t index;

	bool operator<(const draw_key& b) const
	{
		if (zorder != b.zorder) {
			return zorder < b.zorder;
		}
		if (zsub_order != b.zsub_order) {
			return zsub_order < b.zsub_order;
		}
		if (y != b.y) {
			return y < b.y;
		}
		if (x != b.x) {
			return x < b.x;
		}
		// Equal in the draw order: the address keeps repeats of one object
		// together, so that they can be dropped. It also makes the order total,
		// so that every way of sorting distinct objects gives the same list.
		return object < b.object;
	}
};

// An object's key at `index` of its list, with its values from one virtual
// call; an object attached to a parent adds one to `attached`.
inline draw_key draw_key_of(const entity& e, std::size_t index, bool reverse, std::size_t& attached)
{
	const entity::draw_values v = e.draw_order_values();
	attached += v.parent_depth != 0;
	return draw_key{v.zorder,
	                v.zsub_order,
	                reverse ? v.midpoint.y : ~v.midpoint.y,
	                reverse ? v.midpoint.x : ~v.midpoint.x,
	                &e,
	                index};
}

// The keys of the objects in their present order, with the player's flag
// read once rather than once per comparison, into a buffer kept for the next
// sort: a level sorts every cycle, and a fresh buffer of a few hundred
// kilobytes would be fresh pages to fault in and to miss on. The count of
// objects attached to a parent comes back. Per thread, as each thread's sorts
// are its own.
std::size_t fill_draw_keys(const std::vector<entity_ptr>& objects, std::vector<draw_key>& keys)
{
	const bool reverse = draw_order_reversed();
	keys.resize(objects.size());
	std::size_t attached = 0;
	for (std::size_t i = 0; i != objects.size(); ++i) {
		keys[i] = draw_key_of(*objects[i], i, reverse, attached);
	}
	return attached;
}

std::vector<draw_key>& draw_key_buffer()
{
	thread_local std::vector<draw_key> keys;
	return keys;
}

// Puts the objects in the order of the sorted keys, dropping repeats when
// asked; a list already in that order is left as it is.
void reorder_by_keys(std::vector<entity_ptr>& objects, const std::vector<draw_key>& keys, bool drop_repeats)
{
	bool same = true;
	for (std::size_t i = 0; i != keys.size() && same; ++i) {
		same = keys[i].index == i && !(drop_repeats && i > 0 && keys[i].object == keys[i - 1].object);
	}
	if (same) {
		return;
	}
	std::vector<entity_ptr> sorted;
	sorted.reserve(objects.size());
	for (std::size_t i = 0; i != keys.size(); ++i) {
		if (drop_repeats && i > 0 && keys[i].object == keys[i - 1].object) {
			continue;
		}
		sorted.push_back(std::move(objects[keys[i].index]));
	}
	objects.swap(sorted);
}

// An insertion sort, which costs one comparison per key and one move per
// step a key travels: the way to sort keys that are nearly in order. False
// when that would take more than `budget` moves; the keys are then in some
// order of the same keys.
bool insertion_sort_within(std::vector<draw_key>::iterator first, std::vector<draw_key>::iterator last,
                           std::size_t budget)
{
	if (first == last) {
		return true;
	}
	for (auto i = first + 1; i != last; ++i) {
		if (!(*i < *(i - 1))) {
			continue;
		}
		const draw_key moving = *i;
		auto j = i;
		do {
			*j = *(j - 1);
			--j;
			if (budget-- == 0) {
				*j = moving;
				return false;
			}
		} while (j != first && moving < *(j - 1));
		*j = moving;
	}
	return true;
}

// Which object pass is running: each takes three marks of its own (see
// level::process_objects). Main thread only, like the passes.
std::uint64_t last_object_pass_mark = 0;

} // namespace

bool zorder_compare(const entity_ptr& a, const entity_ptr& b)
{
	const bool reverse = draw_order_reversed();
	if (a->zorder() != b->zorder()) {
		return a->zorder() < b->zorder();
	}
	if (a->zsub_order() != b->zsub_order()) {
		return a->zsub_order() < b->zsub_order();
	}
	const point ma = a->midpoint();
	const point mb = b->midpoint();
	if (ma.y != mb.y) {
		return reverse ? ma.y < mb.y : ma.y > mb.y;
	}
	if (ma.x != mb.x) {
		return reverse ? ma.x < mb.x : ma.x > mb.x;
	}
	return false;
}

void sort_into_draw_order(std::vector<entity_ptr>& objects, bool drop_repeats)
{
	std::vector<draw_key>& keys = draw_key_buffer();
	fill_draw_keys(objects, keys);
	// A merge sort: the objects often come in close to the reverse of the draw
	// order (added row by row from the top), which drove the quicksort of
	// std::sort into its slow heap fallback.
	std::stable_sort(keys.begin(), keys.end());
	reorder_by_keys(objects, keys, drop_repeats);
}

namespace
{

// Sorts keys of which the first first_added were in order a moment ago.
void sort_restored_keys(std::vector<draw_key>& keys, std::size_t first_added)
{
	const auto added = keys.begin() + std::ptrdiff_t(first_added);
	// Objects barely move between cycles, so last cycle's order is a few steps
	// from this one's. Past a few steps per object it is no longer close, and
	// the merge sort is the cheaper way.
	if (!insertion_sort_within(keys.begin(), added, 4 * first_added + 64)) {
		std::stable_sort(keys.begin(), added);
	}
	if (added != keys.end()) {
		std::stable_sort(added, keys.end());
		std::inplace_merge(keys.begin(), added, keys.end());
	}
}

// The object pass's list: the objects of `previous` marked `chosen`, kept in
// their order, then those of `added` so marked, each marked `placed` (which
// drops repeats), with their keys, read while each object is at hand: one
// visit of each for both. The objects that dropped out are released;
// `first_added` is where the newcomers start. Gives the count attached to a
// parent. Out of the pass's own body, so that this loop keeps its values in
// registers.
__attribute__((noinline)) std::size_t place_chosen(std::vector<entity_ptr>& previous,
                                                   std::vector<entity_ptr>& added, std::uint64_t chosen,
                                                   std::uint64_t placed, std::vector<draw_key>& keys,
                                                   std::size_t& first_added)
{
	keys.resize(previous.size() + added.size());
	const bool reverse = draw_order_reversed();
	std::size_t attached = 0;
	std::size_t n = 0;
	const std::size_t listed = previous.size();
	for (std::size_t i = 0; i != listed; ++i) {
		if (i + keys_prefetch_distance < listed) {
			previous[i + keys_prefetch_distance]->prefetch_draw_state();
		}
		entity& e = *previous[i];
		if (e.object_pass_mark() != chosen) {
			continue;
		}
		e.set_object_pass_mark(placed);
		keys[n] = draw_key_of(e, n, reverse, attached);
		if (n != i) {
			previous[n].swap(previous[i]);
		}
		++n;
	}
	// Past the kept ones are the objects that dropped out.
	previous.resize(n);
	first_added = n;
	for (entity_ptr& e : added) {
		if (e->object_pass_mark() == chosen) {
			e->set_object_pass_mark(placed);
			keys[n] = draw_key_of(*e, n, reverse, attached);
			previous.push_back(std::move(e));
			++n;
		}
	}
	keys.resize(n);
	return attached;
}

} // namespace

std::size_t restore_draw_order(std::vector<entity_ptr>& objects, std::size_t first_added)
{
	ASSERT_LOG(first_added <= objects.size(), "first_added <= objects.size()");
	std::vector<draw_key>& keys = draw_key_buffer();
	const std::size_t attached = fill_draw_keys(objects, keys);
	sort_restored_keys(keys, first_added);
	reorder_by_keys(objects, keys, false);
	return attached;
}

bool parent_depth_compare(const entity_ptr& a, const entity_ptr& b)
{
	return a->parent_depth() < b->parent_depth();
}

void sort_by_parent_depth(std::vector<entity_ptr>& objects)
{
	// Most levels attach nothing: every depth is 0 and the objects stay in
	// their order. Otherwise objects of one depth keep their relative order.
	if (std::all_of(objects.begin(), objects.end(),
	                [](const entity_ptr& e) { return e->parent_depth() == 0; })) {
		return;
	}
	std::vector<std::pair<int, std::size_t>> depths;
	depths.reserve(objects.size());
	for (std::size_t i = 0; i != objects.size(); ++i) {
		depths.emplace_back(objects[i]->parent_depth(), i);
	}
	if (std::is_sorted(depths.begin(), depths.end())) {
		return;
	}
	std::sort(depths.begin(), depths.end());
	std::vector<entity_ptr> sorted;
	sorted.reserve(objects.size());
	for (const auto& d : depths) {
		sorted.push_back(std::move(objects[d.second]));
	}
	objects.swap(sorted);
}

void level::process()
{
	if (gui_algorithm_) {
		gui_algorithm_->process(*this);
	}
	if (cycle_ >= 0 && cycle_ % 500 == 0 && std::size_t(cycle_ / 500) < preloads_.size()) {
		preload_level(preloads_[cycle_ / 500]);
	}
	controls::read_local_controls();
	multiplayer::exchange_packets();
	process_objects();
	if (!speech_dialogs_.empty() && speech_dialogs_.top()->process()) {
		speech_dialogs_.pop();
	}
}

struct level::processing_list {
	// active_chars_, or `held`.
	const std::vector<entity_ptr>* objects;
	std::vector<entity_ptr> held;
	processing_list* outer;
};

void level::hold_processing_lists()
{
	for (processing_list* p = processing_; p; p = p->outer) {
		if (p->objects == &active_chars_) {
			p->held = active_chars_;
			p->objects = &p->held;
		}
	}
}

void level::process_objects()
{
	// Objects run into each other and stand on each other all through the
	// pass: the queries find the few near each place.
	const solid_grid_scope solid_grid_in_use(*this);
	if (cycle_ == 0) {
		const std::vector<entity_ptr> chars = chars_;
		for (const entity_ptr& e : chars) {
			e->handle_event(OBJECT_EVENT_START_LEVEL);
		}
	}
	++cycle_;
	detect_user_collisions(*this);
	// Last pass's choice, in draw order: the starting point of this pass's order.
	std::vector<entity_ptr> previous;
	hold_processing_lists();
	previous.swap(active_chars_);
	// The mark its objects carry, if that is known; the level's list is
	// without one until this pass has placed a new list there.
	std::uint64_t listed = active_chars_mark_;
	active_chars_mark_ = 0;
	if (!player_) {
		return;
	}
	std::vector<entity_ptr> added;
	added.swap(spare_added_chars_);

	const screen_position& pos = last_draw_position();
	const rect screen_area(pos.x / 100, pos.y / 100, graphics::screen_width(), graphics::screen_height());

	// Three marks of this pass: listed by the last pass, chosen by this one,
	// placed in its list. They sort the chosen objects into those of last
	// pass's order and newcomers, and drop repeats (members of one group).
	// The last pass's list carries its placing mark, which no other object
	// has; only a list set from outside needs a mark of its own.
	if (listed == 0) {
		listed = ++last_object_pass_mark;
		for (const entity_ptr& e : previous) {
			e->set_object_pass_mark(listed);
		}
	}
	const std::uint64_t chosen = ++last_object_pass_mark;
	const std::uint64_t placed = ++last_object_pass_mark;
	const auto choose = [&](const entity_ptr& e) {
		const std::uint64_t mark = e->object_pass_mark();
		if (mark != chosen) {
			if (mark != listed) {
				added.push_back(e);
			}
			e->set_object_pass_mark(chosen);
		}
	};

	// The checksum of the positions goes along: nothing in this loop moves an
	// object, and those that leave the level here are not counted.
	// 32 bits, wrapping: summed unsigned so that overflow is defined.
	unsigned checksum = 0;
	// Whether an object left the level here, leaving its place in chars_ empty.
	bool any_dropped = false;
	// Nothing in the loop adds to chars_ or takes from it (a leaver's place
	// is emptied, and the empty places go after the loop).
	const std::size_t count = chars_.size();
	for (std::size_t i = 0; i != count; ++i) {
		if (i + activity_prefetch_distance < count) {
			chars_[i + activity_prefetch_distance]->prefetch_activity_state();
		}
		entity_ptr& c = chars_[i];
		if (c->is_active(screen_area)) {
			if (c->group() < 0) {
				choose(c);
			} else {
				ASSERT_LOG(std::size_t(c->group()) < groups_.size(), "c->group() < groups_.size()");
				for (const entity_ptr& member : groups_[c->group()]) {
					choose(member);
				}
			}
		} else if (c->dies_on_inactive()) {
			if (!c->label().empty()) {
				c->die_silently();
				chars_by_label_.erase(c->label());
			}
			c.reset();
			any_dropped = true;
			continue;
		}
		checksum += unsigned(floor_div100(c->centi_x())) + unsigned(floor_div100(c->centi_y()));
	}
	if (any_dropped) {
		chars_.erase(std::remove(chars_.begin(), chars_.end(), entity_ptr()), chars_.end());
	}

	// The chosen objects of last pass's list in its order, kept in place, then
	// the newcomers, each once, with their draw keys.
	std::vector<draw_key>& keys = draw_key_buffer();
	std::size_t first_added = 0;
	const std::size_t attached = place_chosen(previous, added, chosen, placed, keys, first_added);
	sort_restored_keys(keys, first_added);
	reorder_by_keys(previous, keys, false);
	active_chars_.swap(previous);
	active_chars_mark_ = placed;
	added.clear();
	spare_added_chars_.swap(added);

	controls::set_checksum(cycle_, int(checksum));

	// The objects go through their cycles in the draw order, in place unless
	// the parents must go first or time stands still for all but a few.
	processing_list list{&active_chars_, {}, processing_};
	if (time_freeze_ >= 1000) {
		time_freeze_ -= 1000;
		list.held = chars_immune_from_freeze_;
		list.objects = &list.held;
	} else if (attached != 0) {
		// Nothing has run since the draw order read the depths.
		list.held.swap(spare_processed_chars_);
		list.held.assign(active_chars_.begin(), active_chars_.end());
		sort_by_parent_depth(list.held);
		list.objects = &list.held;
	}
	struct innermost {
		level& lvl;
		processing_list& list;
		innermost(level& l, processing_list& p) : lvl(l), list(p) { lvl.processing_ = &list; }
		~innermost() { lvl.processing_ = list.outer; }
	} in_progress(*this, list);
	// The list may change places (to a held copy), never its length.
	const std::size_t processed = list.objects->size();
	for (std::size_t i = 0; i != processed; ++i) {
		if (i + cycle_prefetch_distance < processed) {
			(*list.objects)[i + cycle_prefetch_distance]->prefetch_cycle_state();
		}
		entity& e = *(*list.objects)[i];
		if (!e.destroyed() || e.is_human()) {
			e.process(*this);
		}
		// The object's cycle may have moved the pass onto a held copy.
		const entity_ptr& c = (*list.objects)[i];
		if (c->destroyed() && !c->is_human()) {
			if (!c->respawn() && c->get_id() != -1 && player_) {
				if (player_info* info = player_->is_human()) {
					info->object_destroyed(id_, c->get_id());
				}
			}
			remove_dead_character(c);
		}
	}
	if (water_) {
		water_->process(*this);
	}
	solid_chars_changed();
	list.held.clear();
	if (spare_processed_chars_.capacity() < list.held.capacity()) {
		spare_processed_chars_.swap(list.held);
	}
}

void level::fire_draw_event()
{
	const std::vector<entity_ptr> chars = active_chars_;
	for (const entity_ptr& c : chars) {
		c->handle_event(OBJECT_EVENT_DRAW);
	}
}

void level::load_character(const zml::const_node_ptr& node)
{
	const entity_ptr e = entity::build(node);
	chars_.push_back(e);
	layers_.insert(e->zorder());
	if (player_info* info = e->is_human()) {
		if (int(players_.size()) == multiplayer::slot()) {
			player_ = last_touched_player_ = e;
		}
		players_.push_back(e);
		info->set_player_slot(int(players_.size()) - 1);
	} else {
		e->set_id(int(chars_.size()));
	}
	const int g = e->group();
	if (g >= 0) {
		if (std::size_t(g) >= groups_.size()) {
			groups_.resize(g + 1);
		}
		groups_[g].push_back(e);
	}
	if (!e->label().empty()) {
		chars_by_label_[e->label()] = e;
	}
	solid_chars_changed();
}

void level::add_character(const entity_ptr& c)
{
	ASSERT_LOG(c, "add_character: no object");
	if (!solid_chars_.empty() && c->solid()) {
		solid_chars_.push_back(c);
		solid_grid_.add(*c, int(solid_chars_.size()) - 1);
	}
	if (!c->label().empty()) {
		chars_by_label_[c->label()] = c;
	}
	if (c->is_human()) {
		add_player(c);
	} else {
		chars_.push_back(c);
	}
	layers_.insert(c->zorder());
}

void level::add_player(const entity_ptr& p)
{
	ASSERT_LOG(p, "add_player: no object");
	if (player_) {
		remove_all(chars_, player_);
	}
	player_ = last_touched_player_ = p;
	player_info* info = p->is_human();
	if (info) {
		info->set_player_slot(0);
	}
	if (players_.empty()) {
		players_.push_back(p);
	} else {
		players_[0] = p;
	}
	chars_.push_back(p);
	if (editor_) {
		// The editor shows every object, whatever the player has destroyed or
		// the difficulty; a player put back by an undo must not take any away.
		return;
	}

	if (info) {
		// Objects destroyed on an earlier visit stay away.
		const std::vector<int>& destroyed = info->get_objects_destroyed(id_);
		for (entity_ptr& c : chars_) {
			if (c && !c->respawn() && std::binary_search(destroyed.begin(), destroyed.end(), c->get_id())) {
				remove_label(chars_by_label_, c);
				c.reset();
			}
		}
	}
	const int difficulty = player_difficulty();
	for (entity_ptr& c : chars_) {
		if (c && !c->appears_at_difficulty(difficulty)) {
			c.reset();
		}
	}
	chars_.erase(std::remove(chars_.begin(), chars_.end(), entity_ptr()), chars_.end());
}

void level::add_multi_player(const entity_ptr& p)
{
	ASSERT_LOG(p && p->is_human(), "add_multi_player: not a player object");
	if (!player_) {
		// The first player of a level that had none is its player.
		player_ = p;
	}
	last_touched_player_ = p;
	p->is_human()->set_player_slot(int(players_.size()));
	players_.push_back(p);
	chars_.push_back(p);
	if (!p->label().empty()) {
		chars_by_label_[p->label()] = p;
	}
	layers_.insert(p->zorder());
}

void level::remove_multi_player(const entity_ptr& p)
{
	ASSERT_LOG(p, "remove_multi_player: no object");
	remove_label(chars_by_label_, p);
	remove_all(chars_, p);
	remove_all(players_, p);
	for (std::size_t slot = 0; slot < players_.size(); ++slot) {
		if (player_info* info = players_[slot]->is_human()) {
			info->set_player_slot(int(slot));
		}
	}
	if (player_ == p) {
		player_ = players_.empty() ? entity_ptr() : players_.front();
	}
	if (last_touched_player_ == p) {
		last_touched_player_ = player_;
	}
	solid_chars_changed();
}

void level::remove_character(const entity_ptr& e)
{
	ASSERT_LOG(e, "remove_character: no object");
	remove_label(chars_by_label_, e);
	remove_all(chars_, e);
	// A removed object must not go on blocking others through the cache.
	solid_chars_changed();
}

void level::restore_character_order(const std::vector<entity_ptr>& order)
{
	std::vector<entity_ptr> sorted;
	sorted.reserve(chars_.size());
	for (const entity_ptr& e : order) {
		if (std::find(chars_.begin(), chars_.end(), e) != chars_.end()) {
			sorted.push_back(e);
		}
	}
	for (const entity_ptr& e : chars_) {
		if (std::find(order.begin(), order.end(), e) == order.end()) {
			sorted.push_back(e);
		}
	}
	chars_.swap(sorted);
	// The players stand in the objects' order, as a load of the level makes
	// them: the first is the player.
	std::vector<entity_ptr> players;
	for (const entity_ptr& e : chars_) {
		if (std::find(players_.begin(), players_.end(), e) != players_.end()) {
			players.push_back(e);
		}
	}
	if (players.size() == players_.size()) {
		players_.swap(players);
		for (std::size_t slot = 0; slot < players_.size(); ++slot) {
			players_[slot]->is_human()->set_player_slot(int(slot));
		}
		if (!players_.empty() && player_ != players_.front()) {
			if (last_touched_player_ == player_) {
				last_touched_player_ = players_.front();
			}
			player_ = players_.front();
		}
	}
}

void level::relabel_character(const entity_ptr& e, const std::string& label)
{
	ASSERT_LOG(e, "relabel_character: no object");
	const auto held = chars_by_label_.find(e->label());
	if (held != chars_by_label_.end() && held->second == e) {
		chars_by_label_.erase(held);
	}
	e->set_label(label);
	if (!label.empty()) {
		chars_by_label_[label] = e;
	}
}

void level::remove_dead_character(const entity_ptr& e)
{
	ASSERT_LOG(e, "remove_dead_character: no object");
	remove_label(chars_by_label_, e);
	remove_all(chars_, e);
	if (e->group() >= 0) {
		ASSERT_LOG(std::size_t(e->group()) < groups_.size(), "c->group() < groups_.size()");
		remove_all(groups_[e->group()], e);
	}
	solid_chars_changed();
}

void level::find_solid_chars() const
{
	for (const entity_ptr& e : chars_) {
		if (e->may_have_solid_or_platform() && e->has_solid_or_platform()) {
			solid_chars_.push_back(e);
		}
	}
}

void level::set_character_group(const entity_ptr& c, int group_num)
{
	ASSERT_LOG(group_num < int(groups_.size()), "group_num < groups_.size()");
	if (c->group() >= 0) {
		ASSERT_LOG(std::size_t(c->group()) < groups_.size(), "c->group() < groups_.size()");
		remove_all(groups_[c->group()], c);
	}
	c->set_group(group_num);
	if (group_num >= 0) {
		groups_[group_num].push_back(c);
	}
}

int level::add_group()
{
	groups_.push_back(std::vector<entity_ptr>());
	return int(groups_.size()) - 1;
}

int level::group_size(int group) const
{
	int n = 0;
	for (const entity_ptr& c : active_chars_) {
		if (c->group() == group) {
			++n;
		}
	}
	return n;
}

void level::set_multiplayer_slot(int slot)
{
	ASSERT_INDEX_INTO_VECTOR(slot, players_);
	player_ = last_touched_player_ = players_[slot];
	controls::new_level(cycle_, int(players_.size()), slot);
}

int level::player_difficulty() const
{
	if (last_touched_player_ && last_touched_player_->is_human()) {
		return last_touched_player_->query_value("difficulty").as_int();
	}
	return 0;
}

entity_ptr level::get_entity_by_label(const std::string& label) const
{
	const auto it = chars_by_label_.find(label);
	return it == chars_by_label_.end() ? entity_ptr() : it->second;
}

void level::get_all_labels(std::vector<std::string>& labels) const
{
	for (const auto& entry : chars_by_label_) {
		labels.push_back(entry.first);
	}
}

const level::portal* level::get_portal()
{
	if (entered_portal_active_) {
		entered_portal_active_ = false;
		return &entered_portal_;
	}
	if (!player_) {
		return nullptr;
	}
	const rect body = player_->body_rect();
	// Exit n: 0 the left edge, 1 the right edge, then the portals.
	const std::size_t count = portals_.size() + 2;
	const auto exit_at = [this](std::size_t n) -> const portal& {
		return n == 0 ? left_portal_ : n == 1 ? right_portal_ : portals_[n - 2];
	};
	const auto touches = [&](std::size_t n) {
		if (n == 0) {
			return body.x() < boundaries_.x() && !left_portal_.level_dest.empty();
		}
		if (n == 1) {
			return boundaries_.x2() < body.x2() && !right_portal_.level_dest.empty();
		}
		const portal& p = portals_[n - 2];
		return p.automatic && rects_intersect(p.area, body);
	};
	// The editor may have added or taken away portals since.
	held_exits_.resize(count, 0);
	for (std::size_t n = 0; n != count; ++n) {
		const bool touched = touches(n);
		if (arrival_pending_ || !touched) {
			held_exits_[n] = touched;
		} else if (!held_exits_[n]) {
			return &exit_at(n);
		}
	}
	arrival_pending_ = false;
	return nullptr;
}

point level::get_dest_from_str(const std::string& key) const
{
	int y = 0;
	if (player_) {
		const player_info* info = player_->is_human();
		y = floor_div100(info ? info->get_entity().centi_y() : player_->centi_y());
	}
	if (key == "left") {
		return point(boundaries_.x() + 32, y);
	}
	if (key == "right") {
		return point(boundaries_.x2() - 128, y);
	}
	return point(0, 0);
}

void level::get_current(const entity& e, int* velocity_x, int* velocity_y) const
{
	const int mass = e.mass();
	if (mass == 0) {
		return;
	}
	int dx = 0, dy = 0;
	if (water_ && water_->is_underwater(e.body_rect())) {
		int vx = *velocity_x, vy = *velocity_y;
		water_->get_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	dx /= e.mass();
	dy /= e.mass();
	for (const entity_ptr& o : active_chars_) {
		if (o.get() == &e) {
			continue;
		}
		int vx = *velocity_x + dx, vy = *velocity_y + dy;
		o->generate_current(e, &vx, &vy);
		dx = vx - *velocity_x;
		dy = vy - *velocity_y;
	}
	*velocity_x += dx;
	*velocity_y += dy;
}

void level::editor_select_object(const entity_ptr& c)
{
	if (c) {
		editor_selection_.push_back(c);
	}
}

void level::editor_clear_selection()
{
	editor_selection_.clear();
}

std::vector<entity_ptr> level::get_characters_at_point(int x, int y, int camera_x, int camera_y) const
{
	std::vector<entity_ptr> res;
	for (const entity_ptr& c : chars_) {
		const int xp =
		    x + static_cast<int>((1000 - c->parallax_scale_millis_x()) * std::int64_t(camera_x) / 1000);
		const int yp =
		    y + static_cast<int>((1000 - c->parallax_scale_millis_y()) * std::int64_t(camera_y) / 1000);
		if (!c->point_is_transparent(xp, yp)) {
			res.push_back(c);
		}
	}
	return res;
}

entity_ptr level::get_next_character_at_point(int x, int y, int camera_x, int camera_y) const
{
	const std::vector<entity_ptr> v = get_characters_at_point(x, y, camera_x, camera_y);
	if (v.empty()) {
		return entity_ptr();
	}
	if (!editor_selection_.empty()) {
		const auto it = std::find(v.begin(), v.end(), editor_selection_.back());
		if (it != v.end() && it + 1 != v.end()) {
			return *(it + 1);
		}
	}
	return v.front();
}

std::vector<entity_ptr> level::get_characters_in_rect(const rect& r) const
{
	std::vector<entity_ptr> res;
	for (const entity_ptr& c : chars_) {
		if (point_in_rect(point(floor_div100(c->centi_x()), floor_div100(c->centi_y())), r)) {
			res.push_back(c);
		}
	}
	return res;
}
