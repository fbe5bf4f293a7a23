// Writing a custom object as the "character" element its markup constructor reads back.
#include "objects/custom_object.hpp"

#include <cstdio>
#include <sstream>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/map_formula_callable.hpp"
#include "graphics/color_utils.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_value.hpp"

namespace
{

int floor100(int v)
{
	return v >= 0 ? v / 100 : -((-(v + 1)) / 100) - 1;
}

std::string int_text(int n)
{
	std::ostringstream s;
	s << n;
	return s.str();
}

std::string int_list(const std::vector<int>& v)
{
	return join_ints(v.data(), static_cast<int>(v.size()));
}

// The id the level's writer gives the object, as its "_addr" says.
std::string address_text(const void* p)
{
	return object_id_text(p);
}

// Only dimensions with a name are written: a "_not_in" write sets bits that
// no dimension has, and they would not read back as anything.
std::string dimension_text(std::uint32_t strong, std::uint32_t weak)
{
	std::vector<std::string> pieces;
	const int named = std::min(32, get_num_solid_dimensions());
	for (int n = 0; n < named; ++n) {
		if (strong & solid_dimension_bit(n)) {
			pieces.push_back(get_solid_dimension_key(n));
		}
		if (weak & solid_dimension_bit(n)) {
			pieces.push_back("~" + get_solid_dimension_key(n));
		}
	}
	return pieces.empty() ? "level_only" : join(pieces, ',');
}

bool same_map(const std::map<std::string, variant>& a, const std::map<std::string, variant>& b)
{
	if (a.size() != b.size()) {
		return false;
	}
	for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
		if (i->first != j->first || !(i->second == j->second)) {
			return false;
		}
	}
	return true;
}

} // namespace

zml::node_ptr custom_object::write_to_zml() const
{
	zml::node_ptr res(new zml::node("character"));
	zml::node& n = *res;
	const auto set = [&n](const std::string& key, const std::string& value) {
		n.set_attr(key, zml::value(value));
	};

	set("parallax_scale_x", int_text(parallax_scale_millis_.first));
	set("parallax_scale_y", int_text(parallax_scale_millis_.second));
	const rare_state& rare = rare_or_none();
	if (rare.platform_area) {
		set("platform_area", rare.platform_area->to_string());
	}
	if (always_active_) {
		set("always_active", "yes");
	}
	if (activation_border_ != type_->activation_border()) {
		set("activation_border", int_text(activation_border_));
	}
	if (position_schedule_) {
		set("schedule_speed", int_text(position_schedule_->speed));
		if (!position_schedule_->x.empty()) {
			set("x_schedule", int_list(position_schedule_->x));
		}
		if (!position_schedule_->y.empty()) {
			set("y_schedule", int_list(position_schedule_->y));
		}
		if (!position_schedule_->rotation.empty()) {
			std::vector<int> raw;
			for (decimal d : position_schedule_->rotation) {
				raw.push_back(d.value());
			}
			set("rotation_schedule", int_list(raw));
		}
	}
	if (!attached_objects_.empty()) {
		std::vector<std::string> refs;
		// An attached object that is none of the level's own (one read from
		// the serialized objects) is written among them, where the reader
		// finds it again; one of the level's is written there once, as itself.
		const bool scoped = zml_formula_callable_serialization_scope::is_active();
		for (const entity_ptr& e : attached_objects_) {
			refs.push_back(scoped ? zml_formula_callable_serialization_scope::require_serialized_object(e)
			                      : address_text(e.get()));
		}
		set("attached_objects", join(refs, ','));
	}
	if (!current_variation_.empty()) {
		set("variations", join(current_variation_, ','));
	}
	if (draw_color_) {
		set("draw_color", draw_color_->to_string());
	}
	if (!label_.empty()) {
		set("label", label_);
	}
	if (cycle_ > 1) {
		set("cycle", int_text(cycle_));
	}
	// The reader's default is "normal": every other name is written, so an
	// animation called "default" comes back too.
	if (frame_name_ != "normal") {
		set("current_frame", frame_name_);
	}
	set("custom", "yes");
	set("type", type_->id());
	set("x", int_text(floor100(x_)));
	set("y", int_text(floor100(y_)));
	set("velocity_x", int_text(velocity_x_));
	set("velocity_y", int_text(velocity_y_));
	// Kept for the reload, which reads them; the frame may override them again.
	if (accel_x_) {
		set("accel_x", int_text(accel_x_));
	}
	if (accel_y_) {
		set("accel_y", int_text(accel_y_));
	}
	if (gravity_shift_) {
		set("gravity_shift", int_text(gravity_shift_));
	}
	if (platform_motion_x()) {
		set("platform_motion_x", int_text(platform_motion_x()));
	}
	if (solid_dimensions_ != type_->solid_dimensions() ||
	    weak_solid_dimensions_ != type_->weak_solid_dimensions()) {
		set("solid_dim", dimension_text(solid_dimensions_, weak_solid_dimensions_));
	}
	if (collide_dimensions_ != type_->collide_dimensions() ||
	    weak_collide_dimensions_ != type_->weak_collide_dimensions()) {
		set("collide_dim", dimension_text(collide_dimensions_, weak_collide_dimensions_));
	}
	if (hitpoints_ != type_->hitpoints() || hitpoints_ != max_hitpoints_) {
		set("hitpoints", int_text(hitpoints_));
		set("max_hitpoints", int_text(max_hitpoints_));
	}
	if (!vertex_shaders_.empty()) {
		set("vertex_shaders", join(vertex_shaders_, ','));
	}
	if (!fragment_shaders_.empty()) {
		set("fragment_shaders", join(fragment_shaders_, ','));
	}
	if (zorder_ != type_->zorder()) {
		set("zorder", int_text(zorder_));
	}
	// The reader's default is the type's: a 0 unlike it must be written too.
	if (zsub_order_ != 0 || zsub_order_ != type_->zsub_order()) {
		set("zsub_order", int_text(zsub_order_));
	}
	set("face_right", face_right_ ? "yes" : "no");
	if (upside_down_) {
		set("upside_down", "yes");
	}
	set("time_in_frame", int_text(time_in_frame_));
	if (time_in_frame_delta_ != 1) {
		set("time_in_frame_delta", int_text(time_in_frame_delta_));
	}
	if (has_feet_ != type_->has_feet()) {
		set("has_feet", has_feet_ ? "yes" : "no");
	}
	if (group_ >= 0) {
		set("group", int_text(group_));
	}
	// The reader takes the element's flag only while the type respawns.
	if (!respawn_ && type_->respawns()) {
		set("respawn", "no");
	}
	for (std::size_t id = 0; id < event_handlers_.size(); ++id) {
		if (event_handlers_[id]) {
			n.set_attr("on_" + get_object_event_str(static_cast<int>(id)),
			           zml::value(event_handlers_[id]->str()));
		}
	}

	// What a save tells of a variable or tag it cannot write.
	const std::string owner = "the object of type '" + message_quote(type_->id()) + "'";
	if (!vars_->equal_to(type_->variables())) {
		zml::node_ptr vars(new zml::node("vars"));
		vars_->write(vars, owner);
		n.add_child(vars);
	}
	if (!same_map(tags_->values(), type_->tags())) {
		zml::node_ptr tags(new zml::node("tags"));
		tags_->write(tags, owner, "tag");
		n.add_child(tags);
	}
	if (type_node_) {
		n.add_child(zml::deep_copy(type_node_));
	}
	if (const custom_object_text* t = rare.text.get()) {
		zml::node_ptr text(new zml::node("text"));
		text->set_attr("text", zml::value(t->text));
		if (t->font) {
			text->set_attr("font", zml::value(t->font->id()));
		}
		text->set_attr("size", zml::value(int_text(t->size)));
		if (t->centered) {
			text->set_attr("centered", zml::value("yes"));
		}
		n.add_child(text);
	}

	if (rare.draw_area) {
		set("draw_area", rare.draw_area->to_string());
	}
	if (draw_scale_) {
		set("draw_scale", int_text(draw_scale_->value()));
	}
	if (rare.activation_area) {
		set("activation_area", rare.activation_area->to_string());
	}
	if (clip_area_) {
		set("clip_area", clip_area_->to_string());
	}
	std::vector<std::string> saved;
	for (const auto& system : rare.particle_systems) {
		if (system.second->should_save()) {
			saved.push_back(system.first);
		}
	}
	if (!saved.empty()) {
		set("particles", join(saved, ','));
	}
	for (const light_ptr& l : rare.lights) {
		n.add_child(l->write());
	}
	if (parent_) {
		set("parent", address_text(parent_.get()));
	}
	if (!parent_pivot_.empty()) {
		set("pivot", parent_pivot_);
	}
	if (min_difficulty_ != -1) {
		set("min_difficulty", int_text(min_difficulty_));
	}
	if (max_difficulty_ != -1) {
		set("max_difficulty", int_text(max_difficulty_));
	}
	return res;
}
