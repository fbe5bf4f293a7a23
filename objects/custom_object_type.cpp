// Building an object type from its node, and what running objects ask of their type.
#include "objects/custom_object_type.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <boost/make_shared.hpp>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type_internal.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/solid_map.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"

namespace {

// An absent or empty attribute gives the default; otherwise atoi's reading.
int read_int(const zml::const_node_ptr& node, const char* key, int default_value)
{
	const std::string& text = node->attr(key).str();
	return text.empty() ? default_value : std::atoi(text.c_str());
}

// A number held to min..max, said with the type's file where it is not.
int read_held(const zml::const_node_ptr& node, const char* key, int default_value, int min, int max,
              const char* what)
{
	if (!node->has_attr(key)) {
		return default_value;
	}
	return zml::read_int_within(node->attr(key), "object " + node->attr("id").str(), key, min, max, what);
}

// A distance in pixels, held to the positions an object may stand at.
int read_position(const zml::const_node_ptr& node, const char* key, int default_value)
{
	return read_held(node, key, default_value, -entity::max_position, entity::max_position, entity::positions);
}

// "yes" and "true" exactly are true, other text false, absent the default.
bool read_flag(const zml::const_node_ptr& node, const char* key, bool default_value)
{
	const std::string& text = node->attr(key).str();
	if (text.empty()) {
		return default_value;
	}
	return text == "yes" || text == "true";
}

std::vector<std::string> read_list(const zml::const_node_ptr& node, const char* key)
{
	return split(node->attr(key).str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES);
}

variant value_text(const zml::value& text, const std::string& name)
{
	variant v;
	game_logic::read_stored_value(v, text, name);
	return v;
}

// Reads a "vars" or "tmp" element into the map and gives the slot's entry a
// definition of those names, so formulas compiled against the type's
// definition know them.
void read_variables(const zml::const_node_ptr& el, std::map<std::string, variant>& values,
                    game_logic::formula_callable_definition::entry* slot_entry)
{
	if (!el) {
		return;
	}
	std::vector<std::string> names;
	for (auto i = el->begin_attr(); i != el->end_attr(); ++i) {
		values[i->first] = value_text(i->second, i->first);
		names.push_back(i->first);
	}
	slot_entry->type_definition_holder = game_logic::create_formula_callable_definition(names);
	slot_entry->type_definition = slot_entry->type_definition_holder.get();
}

const std::string object_type_definition_name = "object_type";

} // namespace

std::recursive_mutex& custom_object_type_internal::construction_mutex()
{
	// Never destroyed: a fatal data error may end the program while it is held.
	static std::recursive_mutex* const m = new std::recursive_mutex;
	return *m;
}

const custom_object_callable& custom_object_type::handler_definition()
{
	// Lives until exit: every compiled handler borrows it.
	static const custom_object_callable* const def = new custom_object_callable;
	return *def;
}

custom_object_type::custom_object_type(zml::const_node_ptr node, const custom_object_type* base_type)
    : id_(node->attr("id").str()), hitpoints_(read_int(node, "hitpoints", 1)),
      timer_frequency_(read_int(node, "timer_frequency", -1)), zorder_(read_int(node, "zorder", 0)),
      zsub_order_(read_int(node, "zsub_order", 0)), is_human_(read_flag(node, "is_human", false)),
      goes_inactive_only_when_standing_(read_flag(node, "goes_inactive_only_when_standing", false)),
      dies_on_inactive_(read_flag(node, "dies_on_inactive", false)),
      always_active_(read_flag(node, "always_active", false)), body_harmful_(read_flag(node, "body_harmful", true)),
      body_passthrough_(read_flag(node, "body_passthrough", false)),
      ignore_collide_(read_flag(node, "ignore_collide", false)),
      object_level_collisions_(read_flag(node, "object_level_collisions", false)),
      surface_friction_(read_int(node, "surface_friction", 100)),
      surface_traction_(read_int(node, "surface_traction", 100)), friction_(read_int(node, "friction", 0)),
      traction_(read_int(node, "traction", 1000)), traction_in_air_(read_int(node, "traction_in_air", 0)),
      traction_in_water_(read_int(node, "traction_in_water", 0)), mass_(0),
      respawns_(read_flag(node, "respawns", true)), affected_by_currents_(read_flag(node, "affected_by_currents", false)),
      is_vehicle_(read_flag(node, "vehicle", false)), passenger_x_(read_int(node, "passenger_x", 0)),
      passenger_y_(read_int(node, "passenger_y", 0)), feet_width_(read_held(node, "feet_width", 0, 0, solid_info::max_feet_width, "the pixels of an object's feet")),
      use_image_for_collisions_(read_flag(node, "use_image_for_collisions", false)),
      has_feet_(read_flag(node, "has_feet", true) && !use_image_for_collisions_),
      adjust_feet_on_animation_change_(read_flag(node, "adjust_feet_on_animation_change", true)),
      teleport_offset_x_(read_position(node, "teleport_offset_x", 0)),
      teleport_offset_y_(read_position(node, "teleport_offset_y", 0)),
      no_move_to_standing_(read_flag(node, "no_move_to_standing", false)),
      reverse_global_vertical_zordering_(read_flag(node, "reverse_global_vertical_zordering", false)),
      serializable_(read_flag(node, "serializable", true)), has_solid_(false), solid_dimensions_(0),
      collide_dimensions_(0), weak_solid_dimensions_(0), weak_collide_dimensions_(0), activation_border_(100)
{
	// Construction changes process-wide state (the "object_type"
	// registration, the solid dimension names), so one type is built at a
	// time; sub-types nest inside their parent's construction.
	std::lock_guard<std::recursive_mutex> construction_lock(custom_object_type_internal::construction_mutex());

	// Solidity, then the masks' defaults, taken before the animations are read.
	solid_ = solid_info::create(node);
	platform_ = solid_info::create_platform(node);
	has_solid_ = solid_ || use_image_for_collisions_;
	const std::uint32_t all_bits = 0xFFFFFFFFu;
	solid_dimensions_ = weak_solid_dimensions_ = (has_solid_ || platform_) ? all_bits : 0;
	collide_dimensions_ = weak_collide_dimensions_ = all_bits;

	activation_border_ = read_position(node, "activation_border", 100);

	if (zml::const_node_ptr editor_info = node->get_child("editor_info")) {
		editor_info_.reset(new editor_entity_info(editor_info));
	}

	// Open until the end: every formula below sees these constants. Equal
	// constants let a variation share what its base compiled.
	const zml::const_node_ptr consts_node = node->get_child("consts");
	const game_logic::constants_loader scope_consts(consts_node);
	const custom_object_type* const effective_base = scope_consts.same_as_base() ? base_type : nullptr;

	if (node->has_attr("solid_dimensions")) {
		read_dimensions(node->attr("solid_dimensions").str(), solid_dimensions_, weak_solid_dimensions_);
	}
	if (node->has_attr("collide_dimensions")) {
		read_dimensions(node->attr("collide_dimensions").str(), collide_dimensions_, weak_collide_dimensions_);
	}

	for (zml::const_child_range r = zml::get_child_range(node, "animation"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		const zml::const_node_ptr& anim = r.first->second;
		boost::shared_ptr<frame> f;
		try {
			f.reset(new frame(anim));
		} catch (const frame::error&) {
			// The animation has told what is wrong with it: this names the object and where.
			const std::string place = zml::element_place(*anim, "");
			throw load_error("ERROR LOADING FRAME IN OBJECT '" + message_quote(id_) + "'" +
			                 (place.empty() ? std::string() : " (" + place + ")"));
		}
		if (use_image_for_collisions_) {
			f->set_image_as_solid();
		}
		if (f->solid()) {
			has_solid_ = true;
		}
		frame_list& list = frames_[anim->attr("id").str()];
		// Copies weigh an animation in the choice among those of one id: each is held,
		// so the count is held to what a choice needs.
		const zml::value& copies = anim->attr("duplicates");
		const long long asked = std::strtoll(copies.str().c_str(), nullptr, 10);
		if (asked > max_duplicates) {
			zml::report_value_held(copies, "object " + id_, "duplicates",
			                       "the " + std::to_string(max_duplicates) + " copies an animation may have",
			                       std::to_string(max_duplicates));
		}
		const int duplicates = asked > max_duplicates ? max_duplicates : asked > 1 ? int(asked) : 1;
		for (int n = 0; n < duplicates; ++n) {
			list.push_back(f);
		}
		if (!default_frame_) {
			default_frame_ = f;
		}
	}
	std::vector<variant> frame_ids;
	for (const auto& entry : frames_) {
		frame_ids.push_back(variant(entry.first));
	}
	available_frames_ = variant(&frame_ids);

	// The mass and everything an object does come from the default frame.
	if (!default_frame_) {
		throw load_error("OBJECT TYPE '" + message_quote(id_) + "' HAS NO ANIMATION");
	}

	if (!node->has_attr("mass")) {
		const frame& f = *default_frame_;
		// In a double: the product of the collide area's sides may leave any integer.
		mass_ = static_cast<int>(std::clamp(static_cast<double>(f.collide_rect().w()) * f.scale() *
		                                        f.collide_rect().h() * f.scale(),
		                                    double(INT_MIN), double(INT_MAX)));
	} else {
		mass_ = std::atoi(node->attr("mass").str().c_str());
	}

	for (zml::const_child_range r = zml::get_child_range(node, "child"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		children_[r.first->second->attr("child_id").str()] = r.first->second;
	}

	next_animation_formula_ = game_logic::formula::create_optional_formula(
	    node->attr("next_animation"), get_custom_object_functions_symbol_table());

	for (zml::const_child_range r = zml::get_child_range(node, "particle_system"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		particle_factories_[r.first->second->attr("id").str()] =
		    particle_system_factory::create_factory(r.first->second);
	}

	// A variation never builds sub-types, whatever its constants.
	if (base_type == nullptr) {
		for (zml::const_child_range r = zml::get_child_range(node, "object_type"); !zml::child_range_empty(r);
		     zml::child_range_advance(r)) {
			const zml::node_ptr merged = merge_prototype(zml::deep_copy(r.first->second));
			const custom_object_type_ptr sub(new custom_object_type(merged));
			// Named after construction, so the sub-type's own sub-types keep
			// the ids formed inside it.
			sub->id_ = id_ + "." + sub->id_;
			sub_objects_[r.first->second->attr("id").str()] = sub;
		}
	}

	if (node->has_attr("parallax_scale_x") || node->has_attr("parallax_scale_y")) {
		parallax_scale_millis_.reset(new std::pair<int, int>(
		    read_held(node, "parallax_scale_x", 1000, -custom_object::max_parallax, custom_object::max_parallax,
		              custom_object::parallax_factors),
		    read_held(node, "parallax_scale_y", 1000, -custom_object::max_parallax, custom_object::max_parallax,
		              custom_object::parallax_factors)));
	}

	game_logic::formula_callable_definition::entry* const vars_entry =
	    callable_definition_.get_modifiable_entry(custom_object_callable::lookup_slot("vars"));
	ASSERT_LOG(vars_entry != nullptr, "CANNOT FIND VARS ENTRY IN OBJECT");
	read_variables(node->get_child("vars"), variables_, vars_entry);
	game_logic::formula_callable_definition::entry* const tmp_entry =
	    callable_definition_.get_modifiable_entry(custom_object_callable::lookup_slot("tmp"));
	ASSERT_LOG(tmp_entry != nullptr, "CANNOT FIND TMP ENTRY IN OBJECT");
	read_variables(node->get_child("tmp"), tmp_variables_, tmp_entry);

	consts_ = new game_logic::map_formula_callable;
	if (consts_node) {
		for (auto i = consts_node->begin_attr(); i != consts_node->end_attr(); ++i) {
			consts_->add(i->first, value_text(i->second, i->first));
		}
	}

	for (const std::string& tag : read_list(node, "tags")) {
		tags_[tag] = variant(1);
	}

	for (zml::const_child_range r = zml::get_child_range(node, "properties"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		const zml::const_node_ptr& props = r.first->second;
		for (auto i = props->begin_attr(); i != props->end_attr(); ++i) {
			properties_[i->first] = game_logic::formula::create_optional_formula(
			    i->second, get_custom_object_functions_symbol_table(), &callable_definition_);
		}
	}

	for (zml::const_child_range r = zml::get_child_range(node, "object_variation"); !zml::child_range_empty(r);
	     zml::child_range_advance(r)) {
		variations_[r.first->second->attr("id").str()].reset(new zml::modifier(r.first->second));
		node_ = node;
	}

	game_logic::register_formula_callable_definition(object_type_definition_name, &callable_definition_);

	try {
		if (effective_base != nullptr) {
			function_symbols_ = effective_base->function_symbols_;
		} else if (node->has_attr("functions")) {
			function_symbols_.reset(new game_logic::function_symbol_table);
			function_symbols_->set_backup(get_custom_object_functions_symbol_table());
			// Kept only for the functions its definitions add to the table.
			const game_logic::formula definitions(node->attr("functions"), function_symbols_.get());
		}

		init_event_handlers(node, event_handlers_, function_symbols(),
		                    effective_base != nullptr ? &effective_base->event_handlers_ : nullptr);
		index_event_handlers();
	} catch (...) {
		// No destructor runs for a type that was never made: the
		// registration must not outlive the definition it borrows.
		game_logic::unregister_formula_callable_definition(object_type_definition_name, &callable_definition_);
		throw;
	}
}

custom_object_type::~custom_object_type()
{
	// The registration borrows the definition: a dying type takes its own back.
	game_logic::unregister_formula_callable_definition(object_type_definition_name, &callable_definition_);
}

void custom_object_type::read_dimensions(const std::string& text, std::uint32_t& strong, std::uint32_t& weak)
{
	strong = weak = 0;
	for (const std::string& piece : split(text, ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		if (piece == "level_only") {
			continue;
		}
		if (piece[0] == '~') {
			weak |= solid_dimension_bit(get_solid_dimension_id(piece.substr(1)));
		} else {
			strong |= solid_dimension_bit(get_solid_dimension_id(piece));
		}
	}
	weak |= strong;
}

void custom_object_type::init_event_handlers(zml::const_node_ptr node, event_handler_list& handlers,
                                             game_logic::function_symbol_table* symbols,
                                             const event_handler_list* base_handlers)
{
	if (symbols == nullptr) {
		symbols = get_custom_object_functions_symbol_table();
	}
	const custom_object_callable& definition = handler_definition();
	for (auto i = node->begin_attr(); i != node->end_attr(); ++i) {
		const std::string& key = i->first;
		if (key.size() <= 3 || key.compare(0, 3, "on_") != 0) {
			continue;
		}
		const int event_id = get_object_event_id(key.substr(3));
		if (static_cast<std::size_t>(event_id) >= handlers.size()) {
			handlers.resize(event_id + 1);
		}
		if (base_handlers != nullptr && static_cast<std::size_t>(event_id) < base_handlers->size() &&
		    (*base_handlers)[event_id] && (*base_handlers)[event_id]->str() == i->second.str()) {
			handlers[event_id] = (*base_handlers)[event_id];
			continue;
		}
		handlers[event_id] = game_logic::formula::create_optional_formula(i->second, symbols, &definition);
	}
}

void custom_object_type::index_event_handlers()
{
	static_assert(NUM_OBJECT_BUILTIN_EVENT_IDS <= builtin_handler_bits,
	              "every built-in event has its bit in builtin_handlers_");
	builtin_handlers_ = 0;
	for (unsigned int id = 0; id < builtin_handler_bits && id < event_handlers_.size(); ++id) {
		if (event_handlers_[id]) {
			builtin_handlers_ |= std::uint32_t(1) << id;
		}
	}
	event_handler_count_ = static_cast<unsigned int>(event_handlers_.size());
}

const frame& custom_object_type::get_frame(const std::string& name) const
{
	const auto it = frames_.find(name);
	if (it == frames_.end() || it->second.empty()) {
		// Named where it is asked for: the formula that sets the animation.
		const std::string place = game_logic::last_executed_formula_place();
		DATA_ASSERT_LOG(name == "normal", (place.empty() ? "" : place + ": ")
		                                      << "UNKNOWN FRAME " << message_quote(name) << " IN "
		                                      << message_quote(id_));
		return default_frame();
	}
	if (it->second.size() == 1) {
		return *it->second.front();
	}
	const unsigned int r = static_cast<unsigned int>(std::rand());
	return *it->second[r % it->second.size()];
}

const frame& custom_object_type::default_frame() const
{
	ASSERT_LOG(default_frame_, "default_frame_");
	return *default_frame_;
}

game_logic::const_formula_ptr custom_object_type::get_event_handler(int event_id) const
{
	if (static_cast<unsigned int>(event_id) >= event_handlers_.size()) {
		return game_logic::const_formula_ptr();
	}
	return event_handlers_[event_id];
}

const_particle_system_factory_ptr custom_object_type::get_particle_system_factory(const std::string& name) const
{
	const auto it = particle_factories_.find(name);
	DATA_ASSERT_LOG(it != particle_factories_.end(),
	                "Unknown particle system type in " << message_quote(id_) << ": " << message_quote(name));
	return it->second;
}

const_custom_object_type_ptr custom_object_type::find_sub_object(const std::string& name) const
{
	const auto it = sub_objects_.find(name);
	return it == sub_objects_.end() ? const_custom_object_type_ptr() : it->second;
}

game_logic::function_symbol_table* custom_object_type::function_symbols() const
{
	return function_symbols_ ? function_symbols_.get() : get_custom_object_functions_symbol_table();
}

zml::const_node_ptr custom_object_type::get_child(const std::string& child_id) const
{
	const auto it = children_.find(child_id);
	return it == children_.end() ? zml::const_node_ptr() : it->second;
}

bool custom_object_type::drawn_nowhere() const
{
	for (const auto& id : frames_) {
		for (const boost::shared_ptr<const frame>& f : id.second) {
			// The area laid out on the sheet, before clear borders are trimmed: a picture of clear
			// texels is a picture.
			if (f->area().w() > 0 && f->area().h() > 0) {
				return false;
			}
		}
	}
	return true;
}

const_custom_object_type_ptr custom_object_type::get_variation(const std::vector<std::string>& variations) const
{
	std::lock_guard<std::recursive_mutex> construction_lock(custom_object_type_internal::construction_mutex());
	DATA_ASSERT_LOG(node_, "tried to set variation in object which has no variations");

	const_custom_object_type_ptr& entry = variations_cache_[variations];
	if (entry) {
		return entry;
	}
	const zml::node_ptr copy = zml::deep_copy(node_);
	for (const std::string& name : variations) {
		const auto it = variations_.find(name);
		if (it != variations_.end()) {
			it->second->modify(copy);
		}
	}
	// The base's own constants, so that unchanged constants let the varied
	// type share the base's functions and handlers.
	const game_logic::constants_loader scope_consts(node_->get_child("consts"));
	const custom_object_type_ptr varied(new custom_object_type(copy, this));
	// A sub-type's node holds only its bare id: the varied type keeps the
	// base's, so that objects saved with it find their type again.
	varied->id_ = id_;
	entry = varied;
	return entry;
}

void custom_object_type::load_variations() const
{
	if (!node_ || variations_.empty() || !node_->has_attr("load_variations")) {
		return;
	}
	for (const std::string& name : split(node_->attr("load_variations").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		get_variation(std::vector<std::string>(1, name));
	}
}
