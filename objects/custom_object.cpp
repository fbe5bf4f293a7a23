// The custom object's life: construction from a type or a saved element, copies, events and commands,
// animation changes, standing, platforms, vehicles and the other small operations of one object.
#include "objects/custom_object.hpp"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <typeinfo>
#include <vector>

#include "core/asserts.hpp"
#include "core/out_of_memory.hpp"
#include "core/string_utils.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/map_formula_callable.hpp"
#include "game/controls.hpp"
#include "game/sound.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_commands.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_functions_internal.hpp"
#include "objects/object_events.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"
#include "objects/solid_map.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace
{

// Main thread only, like all object work.
int events_handled = 0;

// How many animation-change failure resolutions are in progress, nested
// through handlers that change the animation again. Main thread only.
int animation_failure_depth = 0;

// Which of the command bases a callable's class derives from; "unusual" for
// a class whose command base is not where a static cast puts it (several
// callable bases), which takes the dynamic casts every time.
enum class command_kind { none, custom_object, entity, swallow, unusual };

// Handlers return commands of a few classes, over and over, so the kind is
// kept per class and per callable base within it: a failed dynamic_cast walks
// the class chain comparing type names, which costs more than the command it
// finds. Per thread: level loader threads may run handlers too.
struct command_kind_entry {
	// Type and offset form the key together: a class with several callable bases has one type_info
	// but a different offset for each base, and the right cast can differ between them.
	const std::type_info* type;
	std::ptrdiff_t offset;
	command_kind kind;
};
thread_local std::vector<command_kind_entry> command_kinds;

// Whether the callable is the command base's own callable base, so that a
// static cast from it reaches the command.
template <typename Base> bool static_cast_is_exact(const game_logic::formula_callable& c, const Base* found)
{
	return static_cast<const game_logic::formula_callable*>(found) == &c;
}

command_kind find_command_kind(const game_logic::formula_callable& c)
{
	const std::type_info* const type = &typeid(c);
	// Where this callable base sits in the whole object (cheap: no name is compared).
	const std::ptrdiff_t offset =
	    reinterpret_cast<const char*>(&c) - static_cast<const char*>(dynamic_cast<const void*>(&c));
	// The type_info addresses are compared, not the names. Should one class have two such
	// addresses, it just gets a second entry with the same kind.
	for (const command_kind_entry& entry : command_kinds) {
		if (entry.type == type && entry.offset == offset) {
			return entry.kind;
		}
	}
	command_kind kind = command_kind::none;
	if (const auto* command = dynamic_cast<const custom_object_command_callable*>(&c)) {
		kind = static_cast_is_exact(c, command) ? command_kind::custom_object : command_kind::unusual;
	} else if (const auto* command = dynamic_cast<const entity_command_callable*>(&c)) {
		kind = static_cast_is_exact(c, command) ? command_kind::entity : command_kind::unusual;
	} else if (dynamic_cast<const swallow_object_command_callable*>(&c)) {
		// A swallow command is not executed, just recognised, so no static cast is made from it
		// and its base's place does not matter.
		kind = command_kind::swallow;
	}
	command_kinds.push_back(command_kind_entry{type, offset, kind});
	return kind;
}

bool read_bool(const zml::node& node, const std::string& key, bool default_value)
{
	if (!node.has_attr(key)) {
		return default_value;
	}
	// An attribute that is present decides alone: any text other than "yes" or "true", the empty
	// one included, reads as false even when the default is true.
	const std::string& s = node.attr(key).str();
	return s == "yes" || s == "true";
}

int read_int(const zml::node& node, const std::string& key, int default_value)
{
	// The default stands in for an absent attribute only; text that does not start with a number
	// reads as 0.
	return node.has_attr(key) ? std::atoi(node.attr(key).str().c_str()) : default_value;
}

// A saved number held to what the physics computes in (min..max).
int read_held(const zml::node& node, const std::string& key, const std::string& type, int default_value,
              int min, int max, const char* what)
{
	if (!node.has_attr(key)) {
		return default_value;
	}
	return zml::read_int_within(node.attr(key), "object " + type, key, min, max, what);
}

// A saved velocity or acceleration: a velocity gains its acceleration, scaled
// by traction or gravity, every cycle.
int read_speed(const zml::node& node, const std::string& key, const std::string& type)
{
	return read_held(node, key, type, 0, -custom_object::max_speed, custom_object::max_speed,
	                 custom_object::speeds);
}

std::vector<int> read_int_list(const std::string& text)
{
	// One more than the number of commas is the most pieces there can be, so "10,20,30" gets room
	// for 3. n passes that room in and brings the number found back, and the list is then cut to
	// it.
	int count = 1;
	for (char c : text) {
		count += c == ',';
	}
	std::vector<int> v(count);
	int n = count;
	split_into_ints(text.c_str(), v.data(), &n);
	v.resize(std::min(n, count));
	return v;
}

// Strong and weak masks from a dimension list; "level_only" stands for none.
void read_dimension_list(const std::string& text, std::uint32_t& strong, std::uint32_t& weak)
{
	// Both masks are cleared first, so a list replaces what the caller had in them and adds
	// nothing to it. "player,~crate" gives the strong bit of "player" and the weak bit of "crate".
	// Names not met before receive an id here.
	strong = weak = 0;
	for (const std::string& piece : split(text, ',', 3)) {
		if (piece == "level_only") {
			continue;
		}
		if (piece[0] == '~') {
			weak |= solid_dimension_bit(get_solid_dimension_id(piece.substr(1)));
		} else {
			strong |= solid_dimension_bit(get_solid_dimension_id(piece));
		}
	}
}

int floor100(int v)
{
	// Rounds down where plain division rounds towards zero: -1 and -100 give -1, -101 gives -2.
	// Adding 1 before the negation keeps INT_MIN from overflowing.
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

} // namespace

int custom_object::events_handled_count()
{
	return events_handled;
}

int custom_object::hold_setting(const std::string& type_id, long long value, int min, int max,
                                const char* key, const char* what)
{
	// For values already known to lie outside min..max: whatever is not below min is taken to be
	// above max.
	const int held = value < min ? min : max;
	// Once for each type and key: a formula that sets the value sets it
	// again every cycle, on every object of its type.
	if (!first_time_told("set by a formula\n" + type_id + "\n" + key)) {
		return held;
	}
	// A sub-object is defined in its parent's file, so the id is cut at the first dot: "crate.lid"
	// looks up "crate.cfg". Without a known path the message names the type instead.
	const std::string* const path =
	    custom_object_type::get_object_path(type_id.substr(0, type_id.find('.')) + ".cfg");
	std::cerr << (path ? *path : "object " + type_id) + ": " + key + "=" + std::to_string(value) +
	                 " set by a formula lies outside " + std::to_string(min) + " to " + std::to_string(max) +
	                 ", " + what + ": set as " + std::to_string(held) + "\n";
	return held;
}

void custom_object::reset_events_handled_count()
{
	events_handled = 0;
}

custom_object::custom_object(const std::string& type, int x, int y, bool face_right)
    : entity(x, y, face_right), velocity_x_(0), velocity_y_(0), accel_x_(0), accel_y_(0), time_in_frame_(0),
      time_in_frame_delta_(1), type_(custom_object_type::get(type)), frame_(nullptr), always_active_(false),
      was_underwater_(false), loaded_(false), last_cycle_active_(0), previous_y_(y), cycle_(0),
      invincible_(0), gravity_shift_(0), fall_through_platforms_(0), event_depth_(0), event_arg_(nullptr),
      base_type_(type_), frame_name_("normal"), sound_volume_(128), animation_change_count_(0),
      standing_on_prev_x_(INT_MIN), standing_on_prev_y_(INT_MIN), interactive_(false),
      parent_prev_facing_(true), shader_program_(0), parent_prev_x_(0), parent_prev_y_(0),
      min_difficulty_(-1), max_difficulty_(-1)
{
	// Checked before anything else, as the rest of the constructor draws its settings from the
	// type.
	ASSERT_LOG(type_.get(), "type_.get()");
	note_solid_sources();
	frame_ = &type_->default_frame();
	const std::pair<int, int>* parallax = type_->parallax_scale_millis();
	// Factors are in thousandths, and 1000 means that the object moves with the level, without
	// parallax.
	parallax_scale_millis_ = parallax ? *parallax : std::make_pair(1000, 1000);
	zorder_ = type_->zorder();
	zsub_order_ = type_->zsub_order();
	hitpoints_ = max_hitpoints_ = type_->hitpoints();
	has_feet_ = type_->has_feet();
	vars_.reset(new game_logic::formula_variable_storage(type_->variables()));
	tmp_.reset(new game_logic::formula_variable_storage(type_->tmp_variables()));
	tags_.reset(new game_logic::map_formula_callable(type_->tags()));
	activation_border_ = type_->activation_border();

	set_solid_dimensions(type_->solid_dimensions(), type_->weak_solid_dimensions());
	set_collide_dimensions(type_->collide_dimensions(), type_->weak_collide_dimensions());
	generate_label(type_->id());
	init_from_type_frame();
	next_animation_formula_ = type_->next_animation_formula();
}

// The last steps of both constructors: the current frame by name, its motion
// values over what was read, and the rectangles.
void custom_object::init_from_type_frame()
{
	frame_ = &type_->get_frame(frame_name_);
	time_in_frame_ = 0;
	// INT_MIN marks a value the frame does not set, and then the object's own value stays. The
	// horizontal velocity is written for facing right and changes sign when the object faces left;
	// the accelerations are taken as they are.
	if (frame_->velocity_x() != INT_MIN) {
		velocity_x_ = frame_->velocity_x() * (face_right_ ? 1 : -1);
	}
	if (frame_->velocity_y() != INT_MIN) {
		velocity_y_ = frame_->velocity_y();
	}
	if (frame_->accel_x() != INT_MIN) {
		accel_x_ = frame_->accel_x();
	}
	if (frame_->accel_y() != INT_MIN) {
		accel_y_ = frame_->accel_y();
	}
	recalculate_rects();
}

custom_object::custom_object(zml::const_node_ptr node_ptr)
    : entity(node_ptr), frame_(nullptr), was_underwater_(false), loaded_(false), last_cycle_active_(0),
      previous_y_(0), invincible_(0), fall_through_platforms_(0), event_depth_(0), event_arg_(nullptr),
      rotate_(), sound_volume_(128), animation_change_count_(0), standing_on_prev_x_(INT_MIN),
      standing_on_prev_y_(INT_MIN), interactive_(false), parent_prev_facing_(true), shader_program_(0),
      parent_prev_x_(0), parent_prev_y_(0)
{
	const zml::node& node = *node_ptr;
	// y_ is in hundredths and is known only once the entity base has read the node; 12345 gives
	// pixel 123.
	previous_y_ = floor100(y_);

	if (zml::const_node_ptr type_node = node.get_child("type")) {
		// The object may carry its type inline, in which case no type name is looked up. The deep
		// copy keeps the element independent of the tree it was read from.
		type_node_ = zml::deep_copy(type_node);
		type_.reset(new custom_object_type(type_node));
	} else {
		// Named where the object is placed (a level, a saved game): the file
		// to mend is that one, not an object file.
		const zml::value& type_name = node.attr("type");
		// Without a type the element is named, and what it lacks.
		const bool untyped = !node.has_attr("type");
		const std::string place = untyped ? zml::element_place(node, "") : zml::value_place(type_name, "");
		DATA_ASSERT_LOG(custom_object_type::has_type(type_name.str()),
		                (place.empty() ? "" : place + ": ")
		                    << (untyped ? "[" + node.name() + "] without type=: " : "")
		                    << "Could not find file for object '" << message_quote(type_name.str()) << "'");
		type_ = custom_object_type::get(type_name.str());
	}
	// A type of a known file is there or its load ended the program; a
	// sub-object the type does not have ("crate.lid") is the data's mistake,
	// told where it is placed.
	if (!type_) {
		const std::string place = zml::value_place(node.attr("type"), "");
		DATA_ASSERT_LOG(false, (place.empty() ? "" : place + ": ")
		                           << "UNKNOWN OBJECT TYPE: '" << message_quote(node.attr("type").str())
		                           << "'");
	}
	note_solid_sources();
	// Keeps the type without variations, which is what get_variation starts from below once type_
	// has been replaced.
	base_type_ = type_;

	frame_ = &type_->default_frame();
	frame_name_ = node.has_attr("current_frame") ? node.attr("current_frame").str() : "normal";
	time_in_frame_ = read_int(node, "time_in_frame", 0);
	time_in_frame_delta_ = read_int(node, "time_in_frame_delta", 1);
	velocity_x_ = read_speed(node, "velocity_x", type_->id());
	velocity_y_ = read_speed(node, "velocity_y", type_->id());
	accel_x_ = read_speed(node, "accel_x", type_->id());
	accel_y_ = read_speed(node, "accel_y", type_->id());
	// Added to what stands on the object every cycle, as a velocity is.
	set_platform_motion_x(read_speed(node, "platform_motion_x", type_->id()));
	gravity_shift_ = read_held(node, "gravity_shift", type_->id(), 0, -custom_object::max_speed,
	                           custom_object::max_speed, "the thousandths gravity is shifted by");

	// Defaults of the unvaried type: the variations come later.
	zorder_ = read_int(node, "zorder", type_->zorder());
	zsub_order_ = read_int(node, "zsub_order", type_->zsub_order());
	hitpoints_ = read_int(node, "hitpoints", type_->hitpoints());
	max_hitpoints_ = read_int(node, "max_hitpoints", type_->hitpoints());
	has_feet_ = read_bool(node, "has_feet", type_->has_feet());
	vars_.reset(new game_logic::formula_variable_storage(type_->variables()));
	tmp_.reset(new game_logic::formula_variable_storage(type_->tmp_variables()));
	cycle_ = node.has_attr("cycle")
	             ? zml::read_int_within(node.attr("cycle"), "object " + type_->id(), "cycle", 0, max_cycle,
	                                    "the cycles an object counts")
	             : 0;
	activation_border_ = read_held(node, "activation_border", type_->id(), type_->activation_border(),
	                               -max_position, max_position, positions);
	fragment_shaders_ = split(node.attr("fragment_shaders").str(), ',', 3);
	vertex_shaders_ = split(node.attr("vertex_shaders").str(), ',', 3);
	always_active_ = read_bool(node, "always_active", false);
	parent_pivot_ = node.attr("pivot").str();
	min_difficulty_ = read_int(node, "min_difficulty", -1);
	max_difficulty_ = read_int(node, "max_difficulty", -1);

	if (node.has_attr("platform_area")) {
		set_platform_area(held_area(rect(node.attr("platform_area").str())));
	}

	const char* const schedule_keys[] = {"x_schedule", "y_schedule", "rotation_schedule"};
	for (int i = 0; i < 3; ++i) {
		if (!node.has_attr(schedule_keys[i])) {
			continue;
		}
		position_schedule& s = schedule_for_write();
		const std::vector<int> values = read_int_list(node.attr(schedule_keys[i]).str());
		if (i == 0) {
			s.x = values;
		} else if (i == 1) {
			s.y = values;
		} else {
			// Rotations are stored as the raw integers of decimals and are taken over without
			// scaling, unlike the x and y lists, which hold plain positions.
			s.rotation.clear();
			for (int v : values) {
				s.rotation.push_back(decimal::from_raw_value(v));
			}
		}
	}
	// The speed belongs to a schedule: without one of the three lists above, a "schedule_speed" is
	// passed over and no schedule is made for it.
	if (position_schedule_ && node.has_attr("schedule_speed")) {
		position_schedule_->speed = read_int(node, "schedule_speed", 1);
	}

	if (node.has_attr("draw_area")) {
		rare().draw_area.reset(new rect(held_area(rect(node.attr("draw_area").str()))));
	}
	if (node.has_attr("draw_scale")) {
		draw_scale_.reset(new decimal(decimal::from_raw_value(read_int(node, "draw_scale", 0))));
	}
	if (node.has_attr("activation_area")) {
		rare().activation_area.reset(new rect(node.attr("activation_area").str()));
	}
	if (node.has_attr("clip_area")) {
		clip_area_.reset(new rect(node.attr("clip_area").str()));
	}

	if (node.has_attr("variations")) {
		current_variation_ = split(node.attr("variations").str(), ',', 3);
		// From here on type_ is the varied type. Parallax, dimension masks, tags, label and frames
		// below fall back on its values, while layers, hitpoints and variables above took theirs
		// from the base type.
		type_ = base_type_->get_variation(current_variation_);
		ASSERT_LOG(type_.get(), "type_.get()");
	}

	const std::pair<int, int>* parallax = type_->parallax_scale_millis();
	const std::pair<int, int> type_parallax = parallax ? *parallax : std::make_pair(1000, 1000);
	const auto parallax_of = [&](const char* key, int type_value) {
		return read_held(node, key, type_->id(), type_value, -max_parallax, max_parallax, parallax_factors);
	};
	parallax_scale_millis_ = std::make_pair(parallax_of("parallax_scale_x", type_parallax.first),
	                                        parallax_of("parallax_scale_y", type_parallax.second));

	// The storage already holds the type's variables, so this puts the saved values over the
	// defaults.
	vars_->read(node.get_child("vars"));

	std::uint32_t solid = type_->solid_dimensions(), weak_solid = type_->weak_solid_dimensions();
	std::uint32_t collide = type_->collide_dimensions(), weak_collide = type_->weak_collide_dimensions();
	// The attribute replaces both masks at once: a "solid_dim" without any "~" name also clears
	// the weak mask taken from the type. "level_only" leaves both empty.
	if (node.has_attr("solid_dim")) {
		read_dimension_list(node.attr("solid_dim").str(), solid, weak_solid);
	}
	if (node.has_attr("collide_dim")) {
		read_dimension_list(node.attr("collide_dim").str(), collide, weak_collide);
	}
	set_solid_dimensions(solid, weak_solid);
	set_collide_dimensions(collide, weak_collide);

	if (zml::const_node_ptr tags = node.get_child("tags")) {
		tags_.reset(new game_logic::map_formula_callable(tags));
	} else {
		tags_.reset(new game_logic::map_formula_callable(type_->tags()));
	}
	if (node.has_attr("draw_color")) {
		draw_color_.reset(new graphics::color_transform(node.attr("draw_color").str()));
	}
	if (node.has_attr("label")) {
		set_label(node.attr("label").str());
	} else {
		generate_label(type_->id());
	}
	// The type can only take respawning away; where it allows it, the value set by the entity base
	// stands.
	if (!type_->respawns()) {
		respawn_ = false;
	}

	// Checked after the variations and before init_from_type_frame looks the frame up, so that an
	// unknown name is reported with its place. "normal" is exempt from this check.
	if (frame_name_ != "normal") {
		// Named where it is placed (a saved game, say), as an unknown type is; the
		// variations may bring frames of their own.
		const auto found = type_->frames().find(frame_name_);
		const std::string place = zml::value_place(node.attr("current_frame"), "");
		DATA_ASSERT_LOG(found != type_->frames().end() && !found->second.empty(),
		                (place.empty() ? "" : place + ": ") << "UNKNOWN FRAME " << message_quote(frame_name_)
		                                                    << " IN " << message_quote(type_->id()));
	}
	init_from_type_frame();
	next_animation_formula_ = type_->next_animation_formula();

	// Handlers written on the placed element become the object's own. They run before those of the
	// type and can keep them from running.
	custom_object_type::event_handler_list handlers;
	custom_object_type::init_event_handlers(node_ptr, handlers);
	event_handlers_.assign(handlers.begin(), handlers.end());
	// The size is tested first, because the list reaches no further than it was filled and may end
	// before this event's id.
	interactive_ = event_handlers_.size() > OBJECT_EVENT_INTERACT && event_handlers_[OBJECT_EVENT_INTERACT];

	if (zml::const_node_ptr text = node.get_child("text")) {
		// Told where the text names it, as set_text cannot.
		const std::string font_place =
		    text->has_attr("font") ? zml::value_place(text->attr("font"), "") : zml::element_place(*text, "");
		DATA_ASSERT_LOG(graphical_font::get(text->attr("font").str()),
		                (font_place.empty() ? "" : font_place + ": ")
		                    << "UNKNOWN FONT: " << message_quote(text->attr("font").str()));
		set_text(text->attr("text").str(), text->attr("font").str(),
		         read_held(*text, "size", type_->id(), 2, 0, max_text_size, text_sizes),
		         read_bool(*text, "centered", false));
	}
	if (node.has_attr("particles")) {
		for (const std::string& name : split(node.attr("particles").str(), ',', 3)) {
			// The name serves both as key and as type, so the systems are made anew by the type's
			// factories.
			add_particle_system(name, name);
		}
	}
	const auto lights = node.child_equal_range("light");
	for (auto it = lights.first; it != lights.second; ++it) {
		if (light_ptr l = light::create_light(*this, it->second)) {
			rare().lights.push_back(l);
		}
	}
}

// The copy shares type, frame, parent, driver and handlers with the original, but has its own
// variable storages, tags and draw colour, so setting a variable on one leaves the other's alone.
// It starts outside any event, with depth 0 and no argument, even when it is made while a handler
// of the original runs. Members missing from the list, such as the position schedule and the clip
// area, start empty.
custom_object::custom_object(const custom_object& o)
    : entity(o), velocity_x_(o.velocity_x_), velocity_y_(o.velocity_y_), accel_x_(o.accel_x_),
      accel_y_(o.accel_y_), time_in_frame_(o.time_in_frame_), time_in_frame_delta_(o.time_in_frame_delta_),
      type_(o.type_), frame_(o.frame_), parent_(o.parent_), zorder_(o.zorder_), zsub_order_(o.zsub_order_),
      parallax_scale_millis_(o.parallax_scale_millis_), activation_border_(o.activation_border_),
      always_active_(o.always_active_), has_feet_(o.has_feet_), was_underwater_(o.was_underwater_),
      loaded_(o.loaded_), rare_(copied_rare_state(o.rare_.get())), hitpoints_(o.hitpoints_),
      last_cycle_active_(0), previous_y_(o.previous_y_), cycle_(o.cycle_), invincible_(o.invincible_),
      gravity_shift_(o.gravity_shift_), standing_on_(o.standing_on_), driver_(o.driver_),
      event_handlers_(o.event_handlers_), fall_through_platforms_(o.fall_through_platforms_), event_depth_(0),
      event_arg_(nullptr), next_animation_formula_(o.next_animation_formula_), type_node_(o.type_node_),
      base_type_(o.base_type_), current_variation_(o.current_variation_), frame_name_(o.frame_name_),
      rotate_(o.rotate_), max_hitpoints_(o.max_hitpoints_), sound_volume_(o.sound_volume_),
      animation_change_count_(o.animation_change_count_), standing_on_prev_x_(o.standing_on_prev_x_),
      standing_on_prev_y_(o.standing_on_prev_y_), interactive_(o.interactive_),
      parent_prev_facing_(o.parent_prev_facing_), shader_program_(o.shader_program_),
      parent_prev_x_(o.parent_prev_x_), parent_prev_y_(o.parent_prev_y_), min_difficulty_(o.min_difficulty_),
      max_difficulty_(o.max_difficulty_), vars_(new game_logic::formula_variable_storage(*o.vars_)),
      tmp_(new game_logic::formula_variable_storage(*o.tmp_)),
      tags_(new game_logic::map_formula_callable(o.tags_->values())), last_hit_by_(o.last_hit_by_),
      distortion_(o.distortion_),
      draw_color_(o.draw_color_ ? new graphics::color_transform(*o.draw_color_) : nullptr),
      fragment_shaders_(o.fragment_shaders_), vertex_shaders_(o.vertex_shaders_),
      parent_pivot_(o.parent_pivot_)
{
	// Without its platform area the copy's platform is the type's again.
	note_solid_sources();
	recalculate_rects();
}

custom_object::~custom_object()
{
	// The sounds are tied to the object by its address, so they have to stop before that address
	// can belong to something else.
	sound::stop_looped_sounds(this);
}

const custom_object::rare_state& custom_object::no_rare_state()
{
	// One shared empty state stands in for objects that have none, so that readers can take a
	// reference without a null test. It is const, as it serves all of them.
	static const rare_state none;
	return none;
}

std::unique_ptr<custom_object::rare_state> custom_object::copied_rare_state(const rare_state* of)
{
	// Text, particle systems and blur trail are carried over, and the copy shares them with the
	// original. Areas and lights are left behind, so an object that has nothing but those gives
	// null.
	if (!of || (!of->text && of->particle_systems.empty() && !of->blur)) {
		return nullptr;
	}
	std::unique_ptr<rare_state> copy(new rare_state);
	copy->text = of->text;
	copy->particle_systems = of->particle_systems;
	copy->blur = of->blur;
	return copy;
}

void custom_object::get_inputs(std::vector<game_logic::formula_input>* inputs) const
{
	inputs->push_back(game_logic::formula_input("time_in_animation", game_logic::FORMULA_READ_WRITE));
	inputs->push_back(game_logic::formula_input("level", game_logic::FORMULA_READ_ONLY));
	inputs->push_back(game_logic::formula_input("animation", game_logic::FORMULA_READ_ONLY));
	inputs->push_back(game_logic::formula_input("hitpoints", game_logic::FORMULA_READ_WRITE));
}

// Events.

game_logic::const_formula_ptr custom_object::get_event_handler(int event_id) const
{
	// The list grows on demand, so an id past its end is an ordinary case and means that the
	// object has no handler of its own.
	if (event_id < 0 || static_cast<std::size_t>(event_id) >= event_handlers_.size()) {
		return game_logic::const_formula_ptr();
	}
	return event_handlers_[event_id];
}

void custom_object::set_event_handler(int event_id, game_logic::const_formula_ptr handler)
{
	ASSERT_LOG(event_id >= 0, "event ids are not negative: " << event_id);
	if (static_cast<std::size_t>(event_id) >= event_handlers_.size()) {
		event_handlers_.resize(event_id + 1);
	}
	// The old handler may be the very one that is running, so it is put aside before it is
	// overwritten and lives on until the outermost event ends.
	retire_while_in_event(event_handlers_[event_id]);
	event_handlers_[event_id] = handler;
}

bool custom_object::handle_event(const std::string& event, const game_logic::formula_callable* context)
{
	return handle_event(get_object_event_id(event), context);
}

// While alive, one more level of the object's events is in progress, with its
// argument as "arg". The end of the outermost event lets go of what its
// handlers replaced.
class custom_object::event_level
{
  public:
	event_level(custom_object& ob, const game_logic::formula_callable* arg)
	    : ob_(ob), hidden_arg_(ob.event_arg_)
	{
		++ob_.event_depth_;
		ob_.event_arg_ = arg;
	}
	~event_level()
	{
		// Events nest, so the argument of the outer one comes back here and its handler goes on
		// with the "arg" it started with.
		ob_.event_arg_ = hidden_arg_;
		if (--ob_.event_depth_ == 0 && !ob_.retired_.empty()) {
			ob_.retired_.clear();
		}
	}
	event_level(const event_level&) = delete;
	event_level& operator=(const event_level&) = delete;

  private:
	custom_object& ob_;
	const game_logic::formula_callable* const hidden_arg_;
};

// The same, with the object and the argument held, so a handler that removes
// the object from its level, or keeps "arg", frees nothing still in use. The
// holds are taken before the level starts and let go after it ends.
class custom_object::held_event_level
{
  public:
	held_event_level(custom_object& ob, const game_logic::formula_callable* arg)
	    : self_(game_logic::hold_if_counted(ob)),
	      arg_(arg ? game_logic::hold_if_counted(*arg) : game_logic::const_formula_callable_ptr()),
	      level_(ob, arg)
	{
	}

  private:
	// The order of these three members matters: they are built top down and destroyed bottom up,
	// so level_ has to stay last for the holds to outlast it.
	const game_logic::const_formula_callable_ptr self_;
	const game_logic::const_formula_callable_ptr arg_;
	const event_level level_;
};

bool custom_object::dispatch_with_own_handlers(int event_id, const game_logic::formula_callable* context,
                                               bool hold_self)
{
	const game_logic::formula* const own = static_cast<std::size_t>(event_id) < event_handlers_.size()
	                                           ? event_handlers_[event_id].get()
	                                           : nullptr;
	const game_logic::formula* const of_type = type_->event_handler_in_place(event_id);
	// Leaves before any scope is set up, so an event that nobody handles costs two lookups.
	if (own == nullptr && of_type == nullptr) {
		return false;
	}
	// Without hold_self the context is not passed on and no reference is taken: the handlers run
	// without an argument, and the caller has to keep the object alive until they are done.
	return hold_self ? fire_event(event_id, context, own, of_type) : fire_cycle_event(event_id, own, of_type);
}

template <class Scope>
bool custom_object::run_event(int event_id, const game_logic::formula_callable* context,
                              const game_logic::formula* own, const game_logic::formula* of_type)
{
	// An object without hitpoints still hears its die event and nothing else. The answer false
	// then means that no handler ran, just as when there is none.
	if (hitpoints_ <= 0 && event_id != OBJECT_EVENT_DIE) {
		return false;
	}
	// Both were chosen before either runs. Not held: a handler that replaces
	// the object's handlers or its type retires the old ones
	// (retire_while_in_event), which keeps them alive until the outermost
	// event ends.
	if (event_depth_ >= max_event_depth) {
		// Named where it is fired: the formula of the event the object is in.
		const std::string place = game_logic::last_executed_formula_place();
		std::cerr << "ERROR: " << (place.empty() ? "" : place + ": ") << "events of object type '"
		          << message_quote(type_->id()) << "' nest more than " << max_event_depth
		          << " deep at event '" << get_object_event_str(event_id) << "'\n";
		throw game_logic::formula_error();
	}
	// Made after the depth check, so the throw above leaves the depth untouched. Its destructor
	// restores depth and argument when a handler throws.
	const Scope scope(*this, context);
	try {
		// The object's own handler goes first. If its result contains a swallow command,
		// run_handler answers false and the type's handler is skipped, but the event still counts
		// as handled.
		if (own && !run_handler(*own)) {
			return true;
		}
		if (of_type) {
			run_handler(*of_type);
		}
	} catch (const out_of_memory&) {
		// An event inside this one named it already.
		throw;
	} catch (const std::bad_alloc&) {
		// Named here, where the object and its event are known.
		throw out_of_memory("running the event '" + get_object_event_str(event_id) +
		                    "' of an object of type '" + type_->id() + "'");
	}
	return true;
}

bool custom_object::fire_event(int event_id, const game_logic::formula_callable* context,
                               const game_logic::formula* own, const game_logic::formula* of_type)
{
	return run_event<held_event_level>(event_id, context, own, of_type);
}

bool custom_object::fire_cycle_event(int event_id, const game_logic::formula* own,
                                     const game_logic::formula* of_type)
{
	return run_event<event_level>(event_id, nullptr, own, of_type);
}

bool custom_object::run_handler(const game_logic::formula& handler)
{
	// Counts handlers, not events: an event that both the object and its type handle adds 2.
	++events_handled;
	// A handler that is one set or add of a slot, the commonest kind, runs its
	// command without making the value that would carry it.
	if (const property_function* call = property_function::whole_slot_handler(handler)) {
		call->run_as_handler(handler, *this);
		return true;
	}
	return run_general_handler(handler);
}

// Apart, so that the lone set or add needs no room for the value.
__attribute__((noinline)) bool custom_object::run_general_handler(const game_logic::formula& handler)
{
	// The variant keeps the commands alive until the last of them has run.
	const variant result = handler.execute(*this);
	return execute_command(result);
}

bool custom_object::execute_command(const variant& cmd)
{
	if (cmd.is_list()) {
		bool result = true;
		const std::size_t n = cmd.num_elements();
		for (std::size_t i = 0; i < n; ++i) {
			// Hold the element: a command may replace what holds the list.
			const variant element = cmd[i];
			// The call stands before && so that it is made in any case: a swallow command early in
			// a list does not stop the commands after it, it just turns the final answer to false.
			result = execute_command(element) && result;
		}
		return result;
	}
	// A handler may return something that is no command, such as a number or null. That does
	// nothing and does not swallow the event.
	if (!cmd.is_callable()) {
		return true;
	}
	const game_logic::formula_callable* c = cmd.as_callable();
	if (!c) {
		return true;
	}
	switch (find_command_kind(*c)) {
	case command_kind::custom_object:
		// The static cast is valid because find_command_kind gives this kind only where the
		// callable is that base's own; the remaining cases come as "unusual" and are cast
		// dynamically below.
		static_cast<const custom_object_command_callable*>(c)->execute(level::current(), *this);
		break;
	case command_kind::entity:
		static_cast<const entity_command_callable*>(c)->execute(level::current(), *this);
		break;
	case command_kind::swallow:
		return false;
	case command_kind::none:
		break;
	case command_kind::unusual:
		if (const auto* command = dynamic_cast<const custom_object_command_callable*>(c)) {
			command->execute(level::current(), *this);
		} else if (const auto* command = dynamic_cast<const entity_command_callable*>(c)) {
			command->execute(level::current(), *this);
		}
		break;
	}
	return true;
}

void custom_object::die()
{
	// Set before the event, so that for as long as the hitpoints stay at 0 the die handlers cannot
	// set off other events on this object: run_event turns them away.
	hitpoints_ = 0;
	handle_event(OBJECT_EVENT_DIE);
}

// Animation changes.

void custom_object::set_frame(const std::string& name)
{
	// Copied, because frame_name_ is overwritten below while the failure event and the error
	// message still need the old name.
	const std::string old_name = frame_name_;
	// Setting the current animation again restarts it without a leave event, though the enter
	// events at the end are fired all the same.
	if (frame_ && name != frame_name_) {
		handle_event(frame_->leave_event_id());
	}
	// Measured after the leave event, whose handlers may have moved the object, and before the
	// frame is exchanged.
	const int start_x = feet_x();
	const int start_y = feet_y();

	// One choice among the frames of that name, so the feet adjustment below
	// is measured on the frame that is kept.
	const frame& chosen = type_->get_frame(name);
	frame_ = &chosen;
	recalculate_rects();
	++animation_change_count_;

	// How far the exchange of frames moved the feet, in pixels. If they went from x 120 to 126, dx
	// is 6 and the object moves by -600 hundredths, which puts the feet back on the same spot.
	const int dx = feet_x() - start_x;
	const int dy = feet_y() - start_y;
	if (type_->adjust_feet_on_animation_change()) {
		move_by(-dx * 100, -dy * 100);
	}

	frame_name_ = name;
	time_in_frame_ = 0;
	if (frame_->velocity_x() != INT_MIN) {
		velocity_x_ = frame_->velocity_x() * (face_right_ ? 1 : -1);
	}
	if (frame_->velocity_y() != INT_MIN) {
		velocity_y_ = frame_->velocity_y();
	}
	if (frame_->accel_x() != INT_MIN) {
		accel_x_ = frame_->accel_x();
	}
	if (frame_->accel_y() != INT_MIN) {
		accel_y_ = frame_->accel_y();
	}
	recalculate_rects();
	frame_->play_sound(this);

	level* lvl = level::current_ptr();
	// An object that is not in the current level, such as a copy or one still being built, may
	// change to a frame that overlaps something without any failure event.
	if (lvl && entity_collides(*lvl, *this, MOVE_NONE) && lvl->has_character(this)) {
		boost::intrusive_ptr<game_logic::map_formula_callable> arg(new game_logic::map_formula_callable);
		arg->add("previous_animation", variant(old_name));
		// Handlers may change the animation again and come back here. Depths 0 to 4 pass, so the
		// sixth resolution nested within the others stops with the message.
		DATA_ASSERT_LOG(animation_failure_depth <= 4, "OBJECT "
		                                                  << message_quote(type_->id())
		                                                  << " FAILS TO RESOLVE ANIMATION CHANGE FAILURES");
		// Counts down in a destructor, so the depth is also right again when a handler throws.
		struct depth_scope {
			depth_scope() { ++animation_failure_depth; }
			~depth_scope() { --animation_failure_depth; }
		};
		{
			const depth_scope depth;
			// First the general event, then one for the animation in question. The name of the
			// second is put together after the first has run, so it follows an animation change
			// made there.
			handle_event(OBJECT_EVENT_CHANGE_ANIMATION_FAILURE, arg.get());
			handle_event("change_animation_failure_" + frame_name_, arg.get());
		}
		// The handlers have to leave the object either destroyed or free of overlap; anything else
		// is an error in the object's data.
		DATA_ASSERT_LOG(destroyed() || !entity_collides(*lvl, *this, MOVE_NONE),
		                "Object '" << type_->id() << "' has different solid areas when changing from frame "
		                           << old_name << " to " << frame_name_ << " and doesn't handle it properly");
	}

	// Fired last, so that these handlers find feet, motion values and rectangles of the new frame
	// settled and any overlap resolved.
	handle_event(OBJECT_EVENT_ENTER_ANIM);
	handle_event(frame_->enter_event_id());
}

// Accessors answered by the type.

int custom_object::surface_friction() const
{
	return type_->surface_friction();
}
int custom_object::surface_traction() const
{
	return type_->surface_traction();
}
const frame& custom_object::default_frame() const
{
	return type_->default_frame();
}
bool custom_object::body_harmful() const
{
	return type_->body_harmful();
}
bool custom_object::body_passthrough() const
{
	return type_->body_passthrough();
}
int custom_object::teleport_offset_x() const
{
	return type_->teleport_offset_x();
}
int custom_object::teleport_offset_y() const
{
	return type_->teleport_offset_y();
}
bool custom_object::no_move_to_standing() const
{
	return type_->no_move_to_standing();
}
bool custom_object::reverse_global_vertical_zordering() const
{
	return type_->reverse_global_vertical_zordering();
}
bool custom_object::dies_on_inactive() const
{
	return type_->dies_on_inactive();
}
bool custom_object::is_vacant_vehicle() const
{
	return type_->is_vehicle() && !driver_;
}
int custom_object::mass() const
{
	return type_->mass();
}
const_editor_entity_info_ptr custom_object::editor_info() const
{
	return type_->editor_info();
}
bool custom_object::serializable() const
{
	return type_->serializable();
}
const std::string& custom_object::type_id() const
{
	return type_->id();
}
bool custom_object::use_image_for_collisions() const
{
	return type_->use_image_for_collisions();
}

bool custom_object::appears_at_difficulty(int difficulty) const
{
	// -1 stands for no bound, and both bounds are inclusive: with 1 and 2, the object appears at
	// difficulties 1 and 2 but not at 0 or 3.
	if (min_difficulty_ != -1 && difficulty < min_difficulty_) {
		return false;
	}
	return max_difficulty_ == -1 || difficulty <= max_difficulty_;
}

void custom_object::set_sound_volume(int volume)
{
	sound::change_volume(this, volume);
	sound_volume_ = volume;
}

// Copies.

entity_ptr custom_object::backup() const
{
	return entity_ptr(new custom_object(*this));
}

entity_ptr custom_object::clone() const
{
	entity_ptr copy(new custom_object(*this));
	// This label is what sets a clone apart from a backup, which is returned exactly as the copy
	// constructor made it.
	copy->generate_label(type_->id());
	return copy;
}

// Areas.

const solid_info* custom_object::frame_or_type_solid() const
{
	// A solid shape on the current frame takes precedence; the type's shape serves the frames that
	// have none, and may be null too.
	if (const solid_info* s = frame_->solid().get()) {
		return s;
	}
	return type_->solid().get();
}

void custom_object::set_platform_area(const rect& area)
{
	// A formula may set the same area every cycle: the platform made for it stays.
	if (rare_ && rare_->platform_area && *rare_->platform_area == area) {
		return;
	}
	rare().platform_area.reset(new rect(area));
	// An area less than a pixel wide or high is the way to have no platform: the area itself is
	// still stored, so setting it again returns early, but no solid shape is made for it.
	if (area.w() >= 1 && area.h() >= 1) {
		platform_solid_info_ = solid_info::create_platform(area);
	} else {
		platform_solid_info_.reset();
	}
	note_solid_sources();
	recalculate_rects();
}

void custom_object::set_blur(const blur_info* blur)
{
	if (!blur) {
		if (rare_) {
			rare_->blur.reset();
		}
	} else if (rare_ && rare_->blur) {
		// A running trail keeps its images and just takes over the new settings, so a repeated
		// call does not cut it off. A null blur, in contrast, drops the trail together with its
		// images.
		rare_->blur->copy_settings(*blur);
	} else {
		rare().blur.reset(new blur_info(*blur));
	}
}

void custom_object::add_particle_system(const std::string& key, const std::string& type)
{
	particle_system_ptr system;
	try {
		system = type_->get_particle_system_factory(type)->create(*this);
	} catch (const std::bad_alloc&) {
		throw out_of_memory("making the particle system '" + type + "' of an object of type '" + type_->id() +
		                    "'");
	}
	// Stored once it has been made, so a failure above leaves a system already under this key in
	// place. Otherwise the new one replaces it.
	rare().particle_systems[key] = system;
}

// Standing and surfaces.

int custom_object::feet_standing(const level& lvl, collision_info* info) const
{
	const ALLOW_PLATFORM allow = fall_through_platforms_ ? SOLID_ONLY : SOLID_AND_PLATFORMS;
	const int w = type_->feet_width();
	// Without a feet width there is a single probe at the middle, and a hit counts as 2, like the
	// front foot.
	if (w <= 0) {
		return ::point_standable(lvl, *this, feet_x(), feet_y(), info, allow) ? 2 : 0;
	}
	// The front foot is tried first and gives 2, the back foot gives 1. With the feet at x 100, a
	// width of 4 and the object facing left, the probes are at 96 and then 104.
	const int f = face_right_ ? w : -w;
	if (::point_standable(lvl, *this, feet_x() + f, feet_y(), info, allow)) {
		return 2;
	}
	if (::point_standable(lvl, *this, feet_x() - f, feet_y(), info, allow)) {
		return 1;
	}
	return 0;
}

bool custom_object::point_standable(int x, int y, int* friction, int* traction, int* adjust_y) const
{
	if (!body_passthrough() && !body_harmful() && point_collides(x, y)) {
		if (friction) {
			*friction = type_->surface_friction();
		}
		if (traction) {
			*traction = type_->surface_traction();
		}
		if (adjust_y) {
			if (type_->use_image_for_collisions()) {
				int adjust = 0;
				// Bounded by the picture: above it every pixel is transparent.
				while (point_collides(x, y - adjust - 1)) {
					--adjust;
				}
				*adjust_y = adjust;
			} else {
				*adjust_y = y - body_rect().y();
			}
		}
		return true;
	}

	const rect& p = frame_->platform_rect();
	const int s = frame_->scale();
	if (p.w() <= 0) {
		return false;
	}
	// The platform is hit anywhere between its top one position ago and its top now, so one that
	// moves several pixels at once does not slip past a point. With y going from 100 to 106, p.y()
	// 4 and scale 2, the tops are 108 and 114, and any y from 108 to 114 counts.
	const int top_now = floor100(y_) + p.y() * s;
	const int top_before = previous_y_ + p.y() * s;
	const int lo = std::min(top_now, top_before), hi = std::max(top_now, top_before);
	const int left = floor100(x_) + p.x() * s;
	if (y < lo || y > hi || x < left || x >= left + p.w() * s) {
		return false;
	}
	if (friction) {
		*friction = type_->surface_friction();
	}
	if (traction) {
		*traction = type_->surface_traction();
	}
	if (adjust_y) {
		*adjust_y = top_now - y;
	}
	return true;
}

bool custom_object::point_collides(int x, int y) const
{
	if (type_->use_image_for_collisions()) {
		// Any pixel that is not transparent at this moment of the animation counts. The facing is
		// handed on, so x is counted from the object's left edge either way.
		return !frame_->is_alpha(x - floor100(x_), y - floor100(y_), time_in_frame_, face_right_);
	}
	return point_in_rect(point(x, y), body_rect());
}

bool custom_object::rect_collides(const rect& r) const
{
	if (!type_->use_image_for_collisions()) {
		return rects_intersect(r, body_rect());
	}
	const rect drawn(floor100(x_), floor100(y_), frame_width(), frame_height());
	if (!rects_intersect(drawn, r)) {
		return false;
	}
	// Only the overlap is scanned pixel by pixel, which bounds the work by the smaller of the two
	// rectangles.
	const rect area = intersection_rect(drawn, r);
	for (int y = area.y(); y < area.y2(); ++y) {
		for (int x = area.x(); x < area.x2(); ++x) {
			if (point_collides(x, y)) {
				return true;
			}
		}
	}
	return false;
}

int custom_object::frame_width() const
{
	return frame_->width() * frame_->scale();
}

int custom_object::frame_height() const
{
	return frame_->height() * frame_->scale();
}

void custom_object::move_to_standing(level& lvl)
{
	const int start_y = floor100(y_);
	// Each step also drops the hundredths, so the object ends on a whole pixel in both directions.
	const auto step = [this](int dy) {
		x_ = floor100(x_) * 100;
		y_ = (floor100(y_) + dy) * 100;
		recalculate_rects();
	};
	for (;;) {
		bool stood_at_once = is_standing(lvl) != 0;
		if (!stood_at_once) {
			int n = 0;
			while (n < 10000 && !is_standing(lvl)) {
				step(1);
				++n;
			}
			if (!is_standing(lvl)) {
				// No ground within 10000 pixels below: the object goes back to the height it had
				// when the method was called, less the fraction.
				x_ = floor100(x_) * 100;
				y_ = start_y * 100;
				recalculate_rects();
			}
			return;
		} else {
			int n = 0;
			while (n < 10000 && is_standing(lvl)) {
				step(-1);
				++n;
			}
			// Still in solid ground after 10000 pixels upwards: the object stays where it got to.
			if (is_standing(lvl)) {
				return;
			}
			// The climb ended one pixel clear of the ground, so one step down puts the feet back
			// on its surface.
			step(1);
		}
		// A surface at or below the level's upper edge is accepted. One above it is the top of
		// something that reaches out of the level, so the object passes down through it and the
		// loop looks for the next ground.
		if (floor100(y_) >= lvl.boundaries().y()) {
			return;
		}
		// Standing inside solid ground above the level: go down through it.
		for (int n = 0; n < 10000 && is_standing(lvl); ++n) {
			step(1);
		}
	}
}

int custom_object::slope_standing_on(int range) const
{
	(void)range;
	level* lvl = level::current_ptr();
	if (!lvl || !is_standing(*lvl)) {
		return 0;
	}
	const int fx = feet_x();
	const int fy = feet_y();
	// The ground is sought from the feet to 10 pixels below them; when none is standable there,
	// the probes start from the lowest of these heights.
	int gy = fy + 10;
	for (int y = fy; y <= fy + 10; ++y) {
		if (lvl->standable(fx, y)) {
			gy = y;
			break;
		}
	}
	const int f = face_right_ ? 1 : -1;
	static const struct {
		int offset, depth, divisor;
	} attempts[] = {{6, 7, 12}, {6, 7, 10}, {5, 6, 8}, {4, 5, 6}, {3, 4, 4}, {2, 3, 2}};
	// Both sides need ground within the depth, or the next attempt is made, so the narrow ones
	// serve small footholds. An object that finds ground on both sides in none of them counts as
	// standing level.
	for (const auto& a : attempts) {
		const int front = find_ground_level(*lvl, fx + f * a.offset, gy, a.depth);
		const int back = find_ground_level(*lvl, fx - f * a.offset, gy, a.depth);
		if (front != INT_MIN && back != INT_MIN) {
			// Positive when the ground rises ahead, as y grows downwards. In the first attempt the
			// probes are 12 pixels apart: front 97 and back 103 give 6 * 45 / 12 = 22, and a rise
			// as long as the run gives 45.
			return (back - front) * 45 / a.divisor;
		}
	}
	return 0;
}

bool custom_object::is_active(const rect& screen_area) const
{
	// With more than one player, all objects are active wherever they are, and the screen area is
	// not looked at.
	if (controls::num_players() > 1 || always_active()) {
		return true;
	}
	// Most objects have none of the rarer reasons to be active, and are
	// active where their frame is near the screen; the rest take the long way.
	if (type_->goes_inactive_only_when_standing() || rare_) {
		return is_active_by_own_rules(screen_area);
	}
	return frame_near_screen(screen_area);
}

bool custom_object::is_active_by_own_rules(const rect& screen_area) const
{
	if (type_->goes_inactive_only_when_standing()) {
		level* lvl = level::current_ptr();
		// In the air, or without a level to stand in, the object stays active at any distance.
		// Once it stands, the tests below decide.
		if (!lvl || !is_standing(*lvl)) {
			return true;
		}
	}
	const rare_state& r = rare_or_none();
	// An activation area decides alone, whatever the frame does. A text can only add a reason to
	// be active, while a draw area takes the place of the frame's test.
	if (r.activation_area) {
		return rects_intersect(*r.activation_area, screen_area);
	}
	if (r.text &&
	    rects_intersect(rect(floor100(x_), floor100(y_), r.text->dimensions.w(), r.text->dimensions.h()),
	                    screen_area)) {
		return true;
	}
	if (r.draw_area) {
		return rects_intersect(
		    rect(frame_rect_.x(), frame_rect_.y(), r.draw_area->w() * 2, r.draw_area->h() * 2), screen_area);
	}
	return frame_near_screen(screen_area);
}

bool custom_object::frame_meets_parallax_screen(const rect& screen_area) const
{
	const int px = parallax_scale_millis_.first, py = parallax_scale_millis_.second;
	const int sx = screen_area.x(), sy = screen_area.y();
	// In 64 bits: a factor of up to max_parallax times a far screen leaves int.
	// A type's factors are its file's, any int: the screen moved is held where a rect may go.
	const auto moved_to = [](int s, int p) {
		// The screen is moved instead of the object. At s 1000, a factor of 500 gives 1000 - 1000
		// * (500 - 1000) / 1000 = 1500, and a factor of 1000 leaves the screen where it is.
		const std::int64_t far = std::int64_t(1) << 30;
		return static_cast<int>(
		    std::clamp<std::int64_t>(s - std::int64_t(s) * (std::int64_t(p) - 1000) / 1000, -far, far));
	};
	const rect moved(moved_to(sx, px), moved_to(sy, py), screen_area.w(), screen_area.h());
	// The activation border is not applied here: an object with parallax is active only where its
	// frame meets the moved screen itself.
	return rects_intersect(frame_rect_, moved);
}

bool custom_object::frame_near_screen(const rect& screen_area) const
{
	if (parallax_scale_millis_.first != 1000 || parallax_scale_millis_.second != 1000) {
		return frame_meets_parallax_screen(screen_area);
	}
	const int b = activation_border_;
	// The border widens the screen on all four sides, and touching edges do not count. With a
	// screen from x 0 to 800 and a border of 100, a frame that starts at 899 is active and one at
	// 900 is not.
	return frame_rect_.x() < screen_area.x2() + b && frame_rect_.x2() > screen_area.x() - b &&
	       frame_rect_.y() < screen_area.y2() + b && frame_rect_.y2() > screen_area.y() - b;
}

// Vehicles.

void custom_object::board_vehicle(level& lvl, const entity_ptr& player)
{
	player->boarded_vehicle();
	// A player boarding becomes a player copy of the vehicle, which plays on
	// with the boarding player's record. Any other rider leaves the level.
	if (player_info* rider = player->is_human()) {
		const boost::intrusive_ptr<playable_custom_object> vehicle(new playable_custom_object(*this));
		vehicle->set_driver(player);
		lvl.add_player(vehicle);
		// The record of destroyed objects passes to the vehicle, which is the player from now on;
		// unboard_vehicle swaps it back.
		vehicle->is_human()->swap_objects_destroyed(*rider);
		// Comes last, because the level may hold the last reference to this object: nothing of it
		// may be used after this line.
		lvl.remove_character(entity_ptr(this));
		return;
	}
	// The vehicle takes its reference first, so the rider is still held when the level lets go of
	// it.
	driver_ = player;
	lvl.remove_character(player);
}

void custom_object::unboard_vehicle(level& lvl)
{
	ASSERT_LOG(driver_, "px != 0");
	// Above 100 hundredths, which is one pixel a cycle, the driver gets off facing against the
	// motion. At slower speeds the facing stays as it was.
	if (velocity_x_ > 100) {
		driver_->set_face_right(false);
	} else if (velocity_x_ < -100) {
		driver_->set_face_right(true);
	}
	if (player_info* vehicle_record = is_human()) {
		boost::intrusive_ptr<custom_object> copy(new custom_object(*this));
		// The copy constructor copied the driver too. Without this the vehicle left in the level
		// would not count as vacant and could not be told from an occupied one.
		copy->driver_.reset();
		lvl.add_character(copy);
		lvl.add_player(driver_);
		driver_->unboarded_vehicle();
		player_info* driver_record = driver_->is_human();
		ASSERT_LOG(driver_record, "a player vehicle's driver is a player");
		driver_record->swap_objects_destroyed(*vehicle_record);
		return;
	}
	// Added to the level before driver_ is reset, so that a reference to the driver remains
	// throughout.
	lvl.add_character(driver_);
	driver_->unboarded_vehicle();
	driver_.reset();
}

void custom_object::move_driver()
{
	if (!driver_) {
		return;
	}
	driver_->set_face_right(face_right_);
	const frame& df = driver_->current_frame();
	const int driver_w = df.width() * df.scale();
	const int px = floor100(x_);
	// The seat is mirrored with the vehicle. At x 100 with a frame 60 wide, a passenger_x of 10
	// and a driver 20 wide, the driver stands at 110 facing right and at 100 + 60 - 10 - 20 = 130
	// facing left.
	const int dx =
	    face_right_ ? px + type_->passenger_x() : px + frame_width() - type_->passenger_x() - driver_w;
	driver_->set_centi_pos(dx * 100, (floor100(y_) + type_->passenger_y()) * 100);
}

// Shifting, references and parents.

void custom_object::shift_position(int dx, int dy)
{
	entity::shift_position(dx, dy);
	// INT_MIN means that no position is remembered; adding to it would turn it into one that looks
	// real.
	if (standing_on_prev_x_ != INT_MIN) {
		standing_on_prev_x_ += dx;
	}
	if (standing_on_prev_y_ != INT_MIN) {
		standing_on_prev_y_ += dy;
	}
	// Scheduled positions are level coordinates and move along with the object. The rotation list
	// is no place and stays as it is.
	if (position_schedule_) {
		for (int& x : position_schedule_->x) {
			x += dx;
		}
		for (int& y : position_schedule_->y) {
			y += dy;
		}
	}
	if (rare_ && rare_->activation_area) {
		const rect& a = *rare_->activation_area;
		rare_->activation_area.reset(new rect(a.x() + dx, a.y() + dy, a.w(), a.h()));
	}
}

void custom_object::map_object_references(const std::map<entity_ptr, entity_ptr>& mapping)
{
	if (last_hit_by_) {
		// An object that the mapping does not contain stays referenced as it was.
		const auto it = mapping.find(last_hit_by_);
		if (it != mapping.end()) {
			last_hit_by_ = it->second;
		}
	}
}

void custom_object::set_parent(const entity_ptr& parent, const std::string& pivot)
{
	parent_ = parent;
	parent_pivot_ = pivot;
	// The pivot's place and the parent's facing are noted at the moment of attaching, so they
	// describe this parent and not the one before. A null parent detaches the object.
	if (parent_) {
		const point p = parent_->pivot(parent_pivot_);
		parent_prev_x_ = p.x;
		parent_prev_y_ = p.y;
		parent_prev_facing_ = parent_->face_right();
	} else {
		parent_prev_x_ = parent_prev_y_ = 0;
	}
}

// The entity's prefetch extents name parts of this class's layout; a member
// moved across their ends must move them too.
void custom_object::check_prefetch_extents()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
	static_assert(offsetof(custom_object, scheduled_commands_) == cycle_state_begin,
	              "the cycle's prefetch starts at what every object's cycle reads of the entity");
	static_assert(offsetof(custom_object, next_animation_formula_) + sizeof(next_animation_formula_) ==
	                  cycle_state_end,
	              "the cycle's prefetch ends with the object's cycle fields");
	static_assert(offsetof(custom_object, type_) == activity_state_begin,
	              "the activity test's prefetch starts at the type");
	static_assert(offsetof(custom_object, rare_) + sizeof(rare_) == activity_state_end,
	              "the activity test's prefetch ends with the rare parts' pointer");
	static_assert(offsetof(custom_object, type_) % 64 == 0 &&
	                  offsetof(custom_object, rare_) + sizeof(rare_) == offsetof(custom_object, type_) + 64,
	              "what the level's passes read past the first group fills one line of an object that "
	              "starts a line");
	static_assert(offsetof(custom_object, frame_) == draw_state_begin,
	              "the draw keys' prefetch starts at the frame");
	static_assert(offsetof(custom_object, parent_) >= draw_state_begin &&
	                  offsetof(custom_object, zsub_order_) + sizeof(zsub_order_) == draw_state_end,
	              "the draw keys' prefetch ends with the layers, past the parent");
#pragma GCC diagnostic pop
}

entity::draw_values custom_object::draw_order_values() const
{
	const point half = frame_->scaled_half_size();
	// Without a solid shape the middle of the drawn frame stands in for the solid's midpoint.
	const point m = solid_ ? solid_midpoint() : point(x() + half.x, y() + half.y);
	return {zorder_, zsub_order_, m, parent_ ? parent_depth(0) : 0};
}

int custom_object::parent_depth(int n) const
{
	// The depth is the number of ancestors: an object with a parent and a grandparent gets 2. The
	// limit ends the recursion when parents form a ring; two objects that are each other's parent
	// give 11.
	if (parent_ && n <= 10) {
		if (const custom_object* p = dynamic_cast<const custom_object*>(parent_.get())) {
			return p->parent_depth(n + 1);
		}
		// A parent that is not a custom object counts as one level, and its own ancestors are not
		// followed.
		return n + 1;
	}
	return n;
}

// Any text at all in "is_human" ("no" included) makes a player object.
entity_ptr entity::build(zml::const_node_ptr node)
{
	ASSERT_LOG(node, "a character node is required");
	if (node->has_attr("is_human")) {
		return entity_ptr(new playable_custom_object(node));
	}
	return entity_ptr(new custom_object(node));
}
