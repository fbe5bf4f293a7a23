// The entity base: construction, labels, the command queue, attached objects, and the shared geometry.
#include "objects/entity.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/asserts.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "objects/entity_feet.hpp"
#include "objects/frame.hpp"
#include "objects/light_interface.hpp"
#include "objects/object_pool.hpp"
#include "objects/player_info.hpp"
#include "objects/solid_map.hpp"
#include "objects/solid_object_grid.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

bool read_bool(const zml::node& node, const std::string& key, bool default_value)
{
	if (!node.has_attr(key)) {
		return default_value;
	}
	const std::string& s = node.attr(key).str();
	return s == "yes" || s == "true";
}

int read_int(const zml::node& node, const std::string& key, int default_value)
{
	return node.has_attr(key) ? std::atoi(node.attr(key).str().c_str()) : default_value;
}

// A whole-pixel coordinate in hundredths, read like atoi; a coordinate too far
// out is held at the edge of where objects may stand, and said.
int read_position(const zml::node& node, const std::string& key)
{
	if (!node.has_attr(key)) {
		return 0;
	}
	const zml::value& v = node.attr(key);
	const std::string place = "object " + node.attr("type").str();
	if (!zml::is_int_list(v.str(), 1, 1)) {
		zml::report_unreadable_value(v, place, key, "a whole number of pixels");
	}
	return zml::read_int_within(v, place, key, -entity::max_position, entity::max_position,
	                            entity::positions) *
	       100;
}

// The labels live objects hold, with their counts: generated labels must not
// repeat one of them. Objects are built on loader threads too.
std::mutex label_mutex;
std::map<std::string, int>& live_labels()
{
	static std::map<std::string, int>* const m = new std::map<std::string, int>;
	return *m;
}

// The labels generate_label has tried, under the lock.
std::uint64_t label_steps_taken = 0;

// Where the generated labels of a start went on to (see generate_label); under the same lock.
std::unordered_map<std::uint32_t, std::uint32_t>& label_cursors()
{
	static std::unordered_map<std::uint32_t, std::uint32_t>* const m =
	    new std::unordered_map<std::uint32_t, std::uint32_t>;
	return *m;
}

void hold_label(const std::string& label)
{
	if (!label.empty()) {
		const std::lock_guard<std::mutex> lock(label_mutex);
		++live_labels()[label];
	}
}

void release_label(const std::string& label)
{
	if (label.empty()) {
		return;
	}
	const std::lock_guard<std::mutex> lock(label_mutex);
	const auto it = live_labels().find(label);
	if (it != live_labels().end() && --it->second <= 0) {
		live_labels().erase(it);
		// A label free again is the next one its start gives, as when no start went on from any.
		label_cursors().clear();
	}
}

} // namespace

std::uint64_t entity::label_steps()
{
	const std::lock_guard<std::mutex> lock(label_mutex);
	return label_steps_taken;
}

int entity::label_holders(const std::string& label)
{
	const std::lock_guard<std::mutex> lock(label_mutex);
	const auto it = live_labels().find(label);
	return it == live_labels().end() ? 0 : it->second;
}

void entity::set_label(const std::string& label)
{
	if (label == label_) {
		return;
	}
	hold_label(label);
	release_label(label_);
	label_ = label;
}

entity::entity(int x, int y, bool face_right)
    : game_logic::zml_serializable_formula_callable(true), x_(x * 100), y_(y * 100), solid_(nullptr),
      group_(-1), face_right_(face_right), upside_down_(false), respawn_(true), id_(-1), solid_dimensions_(0),
      weak_solid_dimensions_(0), platform_motion_x_(0), controls_(), collide_dimensions_(0),
      weak_collide_dimensions_(0), prev_feet_x_(no_feet_record), prev_feet_y_(no_feet_record),
      platform_(nullptr)
{
}

entity::entity(zml::const_node_ptr node_ptr)
    : game_logic::zml_serializable_formula_callable(true), x_(0), y_(0), solid_(nullptr), group_(-1),
      face_right_(false), upside_down_(false), respawn_(true), id_(-1), solid_dimensions_(0),
      weak_solid_dimensions_(0), platform_motion_x_(0), controls_(), collide_dimensions_(0),
      weak_collide_dimensions_(0), prev_feet_x_(no_feet_record), prev_feet_y_(no_feet_record),
      platform_(nullptr)
{
	ASSERT_LOG(node_ptr, "a character node is required");
	const zml::node& node = *node_ptr;
	x_ = read_position(node, "x");
	y_ = read_position(node, "y");
	face_right_ = read_bool(node, "face_right", false);
	upside_down_ = read_bool(node, "upside_down", false);
	// A group is a slot of the level's list of groups: a file's number is held to what a level makes.
	group_ = node.has_attr("group") ? zml::read_int_within(node.attr("group"), "an object", "group", -1,
	                                                       max_group, "the groups a level's objects form")
	                                : -1;
	respawn_ = read_bool(node, "respawn", true);
	platform_motion_x_ = read_int(node, "platform_motion_x", 0);
}

entity::entity(const entity& o)
    : game_logic::zml_serializable_formula_callable(o), x_(o.x_), y_(o.y_), solid_(o.solid_),
      frame_rect_(o.frame_rect_), group_(o.group_), face_right_(o.face_right_), upside_down_(o.upside_down_),
      respawn_(o.respawn_), label_(o.label_), id_(o.id_), solid_dimensions_(o.solid_dimensions_),
      weak_solid_dimensions_(o.weak_solid_dimensions_), platform_motion_x_(o.platform_motion_x_),
      current_generator_(o.current_generator_), attached_objects_(o.attached_objects_),
      platform_rect_(o.platform_rect_), solid_rect_(o.solid_rect_),
      collide_dimensions_(o.collide_dimensions_), weak_collide_dimensions_(o.weak_collide_dimensions_),
      scheduled_commands_(o.scheduled_commands_), prev_feet_x_(o.prev_feet_x_), prev_feet_y_(o.prev_feet_y_),
      platform_(o.platform_)
{
	for (int i = 0; i < NUM_CONTROLS; ++i) {
		controls_[i] = o.controls_[i];
	}
	hold_label(label_);
}

void* entity::operator new(std::size_t size)
{
	return object_pool::allocate(size);
}

void entity::operator delete(void* p, std::size_t size)
{
	object_pool::release(p, size);
}

// Members go in reverse order of declaration: the commands first, then the
// attached objects, the current generator and last the label.
entity::~entity()
{
	release_label(label_);
	// The object's lights follow it without holding it; they stay where they are.
	light::owner_destroyed(*this);
}

void entity::generate_label(const std::string& seed)
{
	release_label(label_);
	label_.clear();
	// A hash of what the object is and where it stands, not a random draw: a
	// level whose objects have no labels then saves the same labels every run.
	const std::string text = seed + "@" + std::to_string(x_) + "," + std::to_string(y_);
	std::uint32_t h = 2166136261u;
	for (const unsigned char c : text) {
		h = (h ^ c) * 16777619u;
	}
	// Objects of one type at one place start alike: each goes on from the label the last of them took
	// (until a label is freed: then all start afresh), so that a thousand of them at a spot cost a step each,
	// not a step for each before them. Kept for the starts that met a label taken, a bounded number of them.
	static const std::size_t max_label_cursors = 1 << 16;
	const std::uint32_t start = h;
	char buf[32];
	const std::lock_guard<std::mutex> lock(label_mutex);
	std::unordered_map<std::uint32_t, std::uint32_t>& cursors = label_cursors();
	const auto cursor = cursors.find(start);
	if (cursor != cursors.end()) {
		h = cursor->second;
	}
	for (;; h = h * 16777619u + 1) {
		++label_steps_taken;
		std::snprintf(buf, sizeof(buf), "_%x", static_cast<unsigned>(h == 0 ? 1 : h));
		if (live_labels().count(buf) == 0) {
			++live_labels()[buf];
			break;
		}
	}
	if (h != start) {
		if (cursors.size() >= max_label_cursors) {
			cursors.clear();
		}
		cursors[start] = h;
	}
	label_ = buf;
}

void entity::add_scheduled_command(int cycle, const variant& cmd)
{
	// Insertion into the sorted queue instead of sorting it again: the same
	// order for a consistent value ordering, and always in bounds even when
	// command values do not order consistently (std::sort would not be).
	const std::pair<int, variant> entry(cycle, cmd);
	std::size_t pos = scheduled_commands_.size();
	while (pos > 0 && entry < scheduled_commands_[pos - 1]) {
		--pos;
	}
	scheduled_commands_.insert(scheduled_commands_.begin() + pos, entry);
}

variant entity::get_scheduled_command(int cycle)
{
	if (scheduled_commands_.empty() || scheduled_commands_.front().first > cycle) {
		return variant();
	}
	variant res = scheduled_commands_.front().second;
	scheduled_commands_.erase(scheduled_commands_.begin());
	return res;
}

void entity::set_attached_objects(const std::vector<entity_ptr>& v)
{
	// An object that holds this one, itself or through the objects it holds (a file's or a formula's
	// list may name it), would make a ring of objects holding each other for ever, freed with nothing:
	// it is left out. The objects found not to lead back here are not searched again.
	std::unordered_set<const entity*> cleared;
	std::vector<const entity*> path;
	const auto leads_here = [&](const entity* from) {
		std::unordered_set<const entity*> seen{from};
		path.assign(1, from);
		while (!path.empty()) {
			const entity* o = path.back();
			path.pop_back();
			if (o == this) {
				return true;
			}
			for (const entity_ptr& held : o->attached_objects_) {
				if (!cleared.count(held.get()) && seen.insert(held.get()).second) {
					path.push_back(held.get());
				}
			}
		}
		cleared.insert(seen.begin(), seen.end());
		return false;
	};
	std::vector<entity_ptr> others;
	for (const entity_ptr& e : v) {
		if (e && !leads_here(e.get())) {
			others.push_back(e);
		}
	}
	if (others != attached_objects_) {
		attached_objects_.swap(others);
	}
}

void entity::set_current_generator(current_generator* generator)
{
	// The intrusive pointer takes the new reference before it drops the old.
	current_generator_ = generator;
}

void entity::read_controls(int cycle)
{
	if (player_info* player = is_human()) {
		player->read_controls(cycle);
	}
}

void entity::set_pos(int x, int y)
{
	set_centi_pos(x * 100, y * 100);
}

void entity::set_centi_pos(int x, int y)
{
	x_ = x;
	y_ = y;
	recalculate_rects();
}

void entity::set_solid_dimensions(std::uint32_t strong, std::uint32_t weak)
{
	solid_dimensions_ = strong;
	weak_solid_dimensions_ = weak | strong;
}

void entity::set_collide_dimensions(std::uint32_t strong, std::uint32_t weak)
{
	collide_dimensions_ = strong;
	weak_collide_dimensions_ = weak | strong;
}

void entity::recalculate_rects()
{
	recalculate_rects(current_frame(), solid(), platform());
}

void entity::recalculate_rects(const frame& f, const solid_info* const solid,
                               const solid_info* const platform)
{
	// An object without a solid or a platform, before and now, keeps its empty
	// rectangles unwritten: their line is one the cycle of such an object does
	// not read.
	if (solid || platform || solid_ || platform_) {
		recalculate_shape_rects(f, solid, platform);
		return;
	}
	frame_rect_ = rect(x(), y(), f.width() * f.scale(), f.height() * f.scale());
}

// Out of line, so that the common case, an object without a solid or a
// platform, takes no part of its cost.
__attribute__((noinline)) void entity::recalculate_shape_rects(const frame& f, const solid_info* const solid,
                                                               const solid_info* const platform)
{
	// While a level's grid of solid objects is in use, it learns where the
	// object went.
	solid_object_grid* const grid = solid_object_grid::listener();
	if (grid) {
		const rect old_solid = solid_rect_;
		const rect old_platform = platform_rect_;
		place_shape_rects(f, solid, platform);
		grid->moved(*this, old_solid, old_platform);
	} else {
		place_shape_rects(f, solid, platform);
	}
}

void entity::place_shape_rects(const frame& f, const solid_info* const solid,
                               const solid_info* const platform)
{
	const int px = x();
	const int py = y();
	const int fw = f.width() * f.scale();
	const int fh = f.height() * f.scale();
	frame_rect_ = rect(px, py, fw, fh);

	const solid_info* const old_solid = solid_;
	solid_ = solid;
	if (!solid_) {
		if (old_solid) {
			solid_rect_ = rect();
		}
	} else {
		const rect& a = solid_->area();
		if (face_right_) {
			solid_rect_ = rect(px + a.x(), py + a.y(), a.w(), a.h());
		} else {
			solid_rect_ = rect(px + fw - a.x() - a.w(), py + a.y(), a.w(), a.h());
		}
	}

	const solid_info* const old_platform = platform_;
	platform_ = platform;
	if (!platform_) {
		if (old_platform) {
			platform_rect_ = rect();
		}
	} else {
		const rect& a = platform_->area();
		if (a.w() == 0 || a.h() == 0) {
			platform_rect_ = rect();
		} else {
			const int dy = last_move_y();
			if (dy < 0) {
				platform_rect_ = rect(px + a.x(), py + a.y(), a.w(), a.h() - dy);
			} else {
				platform_rect_ = rect(px + a.x(), py + a.y(), a.w(), a.h());
			}
		}
	}
}

int entity::feet_x() const
{
	const frame& f = current_frame();
	const int fw = f.width() * f.scale();
	if (solid_) {
		const rect& a = solid_->area();
		const int c = a.x() + a.w() / 2;
		return face_right_ ? x() + c : x() + fw - c;
	}
	return face_right_ ? x() + f.feet_x() * f.scale() : x() + fw - f.feet_x() * f.scale();
}

int entity::feet_y() const
{
	if (solid_) {
		const rect& a = solid_->area();
		return y() + a.y() + a.h();
	}
	const frame& f = current_frame();
	return y() + f.feet_y() * f.scale();
}

rect entity::body_rect() const
{
	const frame& f = current_frame();
	const int s = f.scale();
	const rect& c = f.collide_rect();
	const int fw = f.width() * s;
	const int fh = f.height() * s;
	const int dy = upside_down_ ? fh - c.y() * s - c.h() * s : c.y() * s;
	const int bx = face_right_ ? x() + c.x() * s : x() + fw - c.x() * s - c.w() * s;
	return rect(bx, y() + dy, c.w() * s, c.h() * s);
}

rect entity::attack_rect() const
{
	const frame& f = current_frame();
	const int fw = f.width() * f.scale();
	for (const frame::collision_area& area : f.collision_areas()) {
		if (area.name == "attack") {
			const rect& a = area.area;
			const int ax = face_right_ ? x() + a.x() : x() + fw - a.x() - a.w();
			return rect(ax, y() + a.y(), a.w(), a.h());
		}
	}
	return rect();
}

entity::draw_values entity::draw_order_values() const
{
	return {zorder(), zsub_order(), midpoint(), parent_depth()};
}

point entity::midpoint() const
{
	if (solid_) {
		return solid_midpoint();
	}
	const frame& f = current_frame();
	return corner_midpoint(f.width() * f.scale(), f.height() * f.scale());
}

point entity::pivot(const std::string& name) const
{
	if (name.empty()) {
		return midpoint();
	}
	const frame& f = current_frame();
	const point offset = f.pivot(name, time_in_frame());
	if (face_right_) {
		return point(x() + offset.x, y() + offset.y);
	}
	return point(x() + f.width() * f.scale() - offset.x, y() + offset.y);
}

bool entity::point_is_transparent(int px, int py) const
{
	return current_frame().is_alpha(px - x(), py - y(), time_in_frame(), face_right_);
}

bool entity::move_by(long long dx, long long dy)
{
	const int start_x = x();
	const int start_y = y();
	x_ = held_centi(x_ + dx);
	y_ = held_centi(y_ + dy);
	if (x() == start_x && y() == start_y) {
		return false;
	}
	recalculate_rects();
	return true;
}

void entity::set_face_right(bool facing)
{
	if (facing == face_right_) {
		return;
	}
	const int start_x = feet_x();
	face_right_ = facing;
	x_ -= (feet_x() - start_x) * 100;
	ASSERT_LOG(feet_x() == start_x, "feet_x() == start_x");
	recalculate_rects();
}

void entity::set_upside_down(bool value)
{
	upside_down_ = value;
}

int entity::last_move_x() const
{
	return prev_feet_x_ == no_feet_record ? 0 : feet_x() - prev_feet_x_;
}

int entity::last_move_y() const
{
	return prev_feet_y_ == no_feet_record ? 0 : feet_y() - prev_feet_y_;
}

void entity::process(level&)
{
	record_feet(current_frame(), x(), y());
}

rect entity::held_area(const rect& r)
{
	const auto held = [](int v) { return std::clamp(v, -max_position, max_position); };
	const int x = held(r.x()), y = held(r.y());
	return rect(x, y, held(r.x2()) - x, held(r.y2()) - y);
}

void entity::shift_position(int dx, int dy)
{
	// A shift (cosmic_shift moves everything by a formula's numbers) stops at the positions an
	// object may stand at; the feet recorded this cycle move as far as the object did.
	const int old_x = x(), old_y = y();
	x_ = held_centi(x_ + 100LL * dx);
	y_ = held_centi(y_ + 100LL * dy);
	if (prev_feet_x_ != no_feet_record) {
		prev_feet_x_ += x() - old_x;
	}
	if (prev_feet_y_ != no_feet_record) {
		prev_feet_y_ += y() - old_y;
	}
	recalculate_rects();
}

void entity::draw_debug_rects() const
{
	if (!preferences::show_hitboxes()) {
		return;
	}
	if (solid_rect_.w() > 0 && solid_rect_.h() > 0) {
		graphics::draw_rect(solid_rect_.sdl_rect(), graphics::color_black(), 170);
	}
	const rect attack = attack_rect();
	if (attack.w() > 0 && attack.h() > 0) {
		graphics::draw_rect(attack.sdl_rect(), graphics::color_red(), 170);
	}
	graphics::draw_rect(rect(feet_x() - 1, feet_y() - 1, 3, 3).sdl_rect(), graphics::color_white(), 255);
}

const_editor_entity_info_ptr entity::editor_info() const
{
	return const_editor_entity_info_ptr();
}

void entity::generate_current(const entity& target, int* velocity_x, int* velocity_y)
{
	if (!current_generator_) {
		return;
	}
	const rect b = body_rect();
	const rect t = target.body_rect();
	current_generator_->generate((b.x() + b.x2()) / 2, (b.y() + b.y2()) / 2, (t.x() + t.x2()) / 2,
	                             (t.y() + t.y2()) / 2, target.mass(), velocity_x, velocity_y);
}

game_logic::const_formula_ptr entity::get_event_handler(int) const
{
	return game_logic::const_formula_ptr();
}

const std::vector<const_powerup_ptr>& entity::powerups() const
{
	static const std::vector<const_powerup_ptr> empty;
	return empty;
}

const std::vector<const_powerup_ptr>& entity::secondary_powerups() const
{
	return powerups();
}
