// Object types: the shared, read-only definition of one kind of object, read from its object file, merged
// with its prototypes, built once and cached by id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/variant.hpp"
#include "formula/formula_fwd.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_fwd.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/particle_system_interface.hpp"
#include "zml/zml_fwd.hpp"
#include "zml/zml_modifier.hpp"

class frame;
class solid_info;

typedef boost::shared_ptr<custom_object_type> custom_object_type_ptr;
typedef boost::shared_ptr<const custom_object_type> const_custom_object_type_ptr;

class custom_object_type
{
  public:
	// A type the constructor refused (an animation that cannot be read, no
	// animation at all); the loader ends the program with the message.
	struct load_error {
		explicit load_error(const std::string& msg) : message(msg) {}
		std::string message;
	};

	typedef std::vector<boost::shared_ptr<const frame>> frame_list;
	// The most copies of one animation ("duplicates") a type holds; more is read as this.
	static const int max_duplicates = 1024;
	typedef std::vector<game_logic::const_formula_ptr> event_handler_list;

	// The registry. Every operation that builds types holds one recursive
	// lock, so loader threads and the main thread may ask at once.

	// The cached type, loading it on a miss; "a.b" gives the sub-type b of a,
	// or null. An id without a file ends the program.
	static const_custom_object_type_ptr get(const std::string& id);
	// Reads and builds the type afresh, never touching the cache; every
	// failure ends the program.
	static const_custom_object_type_ptr load(const std::string& id);
	// One type per ".cfg" file under the object directory, in file-name order.
	static std::vector<const_custom_object_type_ptr> get_all();
	// The path of an object file ("crate.cfg") or null; valid until clear_cache.
	static const std::string* get_object_path(const std::string& file_name);
	// Whether get finds the type of that id, or for "a.b" the type a, without
	// ending the program for want of its file: cached, or with a file.
	static bool has_type(const std::string& id);
	// "data/compiled/objects/" with compiled data, else "data/objects/".
	static std::string object_directory();
	// Forgets every cached type and both file maps: the next load rescans.
	static void clear_cache();
	// While one lives, types are found and loaded from the source objects ("data/objects/") whatever
	// "--compiled" chose, as the tools that read or write those files need (the object compiler, the
	// object editor); the cache is emptied at both ends, so the game finds its own directory again.
	class source_files_scope
	{
	  public:
		source_files_scope();
		~source_files_scope();
		source_files_scope(const source_files_scope&) = delete;
		source_files_scope& operator=(const source_files_scope&) = delete;

	  private:
		bool compiled_;
	};
	static void remove_from_cache(const std::string& id);
	// How many gets were asked for (start-up's preloading shows in it).
	static int num_requests();

	// The node with its prototypes merged in: the node itself when it names
	// none, else a new tree. A prototype without a file, or a chain that
	// reaches itself, ends the program.
	static zml::node_ptr merge_prototype(zml::node_ptr node);
	static void merge_into_prototype(zml::node_ptr prototype, zml::const_node_ptr node);

	// Fills handlers[id] from the node's "on_" attributes, compiled against
	// the shared handler definition. Symbols default to the object function
	// table. A base handler whose text is byte-identical is shared instead.
	static void init_event_handlers(zml::const_node_ptr node, event_handler_list& handlers,
	                                game_logic::function_symbol_table* symbols = nullptr,
	                                const event_handler_list* base_handlers = nullptr);

	// The definition every handler is compiled against.
	static const custom_object_callable& handler_definition();

	// The node must not be null. base_type is given only for a variation.
	// Throws load_error for a type that cannot be made; formula and
	// markup errors pass through.
	custom_object_type(zml::const_node_ptr node, const custom_object_type* base_type = nullptr);
	~custom_object_type();
	custom_object_type(const custom_object_type&) = delete;
	custom_object_type& operator=(const custom_object_type&) = delete;

	// The varied type of that list of variation names, built once per list.
	// A type without variations ends the program.
	const_custom_object_type_ptr get_variation(const std::vector<std::string>& variations) const;
	// Builds the variations named in "load_variations", one name at a time.
	void load_variations() const;

	// The frame for an animation name: one of several at random (weighted by
	// duplicates); "normal" falls back to the default frame; any other
	// unknown name ends the program.
	const frame& get_frame(const std::string& name) const;
	const frame& default_frame() const;
	// Null when the type has no handler for the id (also out of range).
	game_logic::const_formula_ptr get_event_handler(int event_id) const;
	// Whether it has one, without taking a hold on it: the cheap test that
	// lets the events without a handler pass at little cost.
	bool has_event_handler(int event_id) const { return event_handler_in_place(event_id) != nullptr; }
	// The handler without taking a hold on it; null when none. Only for a
	// caller that keeps the type alive while it uses the handler. Most events
	// of most types have none, and the object's cycle asks for several every
	// cycle: a built-in event is answered by one bit, any other by the
	// table's length, before the table is read.
	const game_logic::formula* event_handler_in_place(int event_id) const
	{
		const unsigned int id = static_cast<unsigned int>(event_id);
		if (id < builtin_handler_bits) {
			return (builtin_handlers_ & std::uint32_t(1) << id) != 0 ? event_handlers_[id].get() : nullptr;
		}
		return id < event_handler_count_ ? event_handlers_[id].get() : nullptr;
	}
	// An unknown name ends the program.
	const_particle_system_factory_ptr get_particle_system_factory(const std::string& name) const;
	const_custom_object_type_ptr find_sub_object(const std::string& name) const;
	// The type's own function table, else the object function table.
	game_logic::function_symbol_table* function_symbols() const;
	// The "child" element of that child_id, or null.
	zml::const_node_ptr get_child(const std::string& child_id) const;

	const custom_object_callable& callable_definition() const { return callable_definition_; }
	const std::string& id() const { return id_; }
	int hitpoints() const { return hitpoints_; }
	int timer_frequency() const { return timer_frequency_; }
	const std::map<std::string, frame_list>& frames() const { return frames_; }
	// Whether no animation lays out a picture (each an empty area on its sheet): a trigger zone, or a new
	// object's file as the object editor writes it before any frames are picked.
	bool drawn_nowhere() const;
	const variant& available_frames() const { return available_frames_; }
	const boost::shared_ptr<const frame>& default_frame_ptr() const { return default_frame_; }
	const game_logic::const_formula_ptr& next_animation_formula() const { return next_animation_formula_; }
	const event_handler_list& event_handlers() const { return event_handlers_; }
	// Null when the type has no parallax keys.
	const std::pair<int, int>* parallax_scale_millis() const { return parallax_scale_millis_.get(); }
	int zorder() const { return zorder_; }
	int zsub_order() const { return zsub_order_; }
	bool is_human() const { return is_human_; }
	bool goes_inactive_only_when_standing() const { return goes_inactive_only_when_standing_; }
	bool dies_on_inactive() const { return dies_on_inactive_; }
	bool always_active() const { return always_active_; }
	bool body_harmful() const { return body_harmful_; }
	bool body_passthrough() const { return body_passthrough_; }
	bool ignore_collide() const { return ignore_collide_; }
	bool object_level_collisions() const { return object_level_collisions_; }
	int surface_friction() const { return surface_friction_; }
	int surface_traction() const { return surface_traction_; }
	int friction() const { return friction_; }
	int traction() const { return traction_; }
	int traction_in_air() const { return traction_in_air_; }
	int traction_in_water() const { return traction_in_water_; }
	int mass() const { return mass_; }
	bool respawns() const { return respawns_; }
	bool affected_by_currents() const { return affected_by_currents_; }
	const std::map<std::string, zml::const_node_ptr>& children() const { return children_; }
	// Kept only when the node has variations.
	const zml::const_node_ptr& node() const { return node_; }
	const std::map<std::string, const_particle_system_factory_ptr>& particle_factories() const
	{
		return particle_factories_;
	}
	bool is_vehicle() const { return is_vehicle_; }
	int passenger_x() const { return passenger_x_; }
	int passenger_y() const { return passenger_y_; }
	int feet_width() const { return feet_width_; }
	bool use_image_for_collisions() const { return use_image_for_collisions_; }
	bool has_feet() const { return has_feet_; }
	bool adjust_feet_on_animation_change() const { return adjust_feet_on_animation_change_; }
	const std::map<std::string, variant>& variables() const { return variables_; }
	const std::map<std::string, variant>& tmp_variables() const { return tmp_variables_; }
	// Never null.
	const game_logic::map_formula_callable_ptr& consts() const { return consts_; }
	const std::map<std::string, variant>& tags() const { return tags_; }
	const std::map<std::string, game_logic::const_formula_ptr>& properties() const { return properties_; }
	int teleport_offset_x() const { return teleport_offset_x_; }
	int teleport_offset_y() const { return teleport_offset_y_; }
	bool no_move_to_standing() const { return no_move_to_standing_; }
	bool reverse_global_vertical_zordering() const { return reverse_global_vertical_zordering_; }
	bool serializable() const { return serializable_; }
	const boost::shared_ptr<const solid_info>& solid() const { return solid_; }
	const boost::shared_ptr<const solid_info>& platform() const { return platform_; }
	bool has_solid() const { return has_solid_; }
	std::uint32_t solid_dimensions() const { return solid_dimensions_; }
	std::uint32_t collide_dimensions() const { return collide_dimensions_; }
	std::uint32_t weak_solid_dimensions() const { return weak_solid_dimensions_; }
	std::uint32_t weak_collide_dimensions() const { return weak_collide_dimensions_; }
	int activation_border() const { return activation_border_; }
	const std::map<std::string, zml::const_modifier_ptr>& variations() const { return variations_; }
	const const_editor_entity_info_ptr& editor_info() const { return editor_info_; }
	const std::map<std::string, const_custom_object_type_ptr>& sub_objects() const { return sub_objects_; }

  private:
	void read_dimensions(const std::string& text, std::uint32_t& strong, std::uint32_t& weak);
	// Fills builtin_handlers_ and event_handler_count_ from the table.
	void index_event_handlers();

	// Declared first so that it outlives every formula compiled against it.
	custom_object_callable callable_definition_;
	std::string id_;
	int hitpoints_;
	int timer_frequency_;
	std::map<std::string, frame_list> frames_;
	variant available_frames_;
	boost::shared_ptr<const frame> default_frame_;
	game_logic::const_formula_ptr next_animation_formula_;
	event_handler_list event_handlers_;
	// Fixed with the table when the type is built (it never changes after): a
	// bit for each of the first ids that has a handler, and the table's length.
	static const unsigned int builtin_handler_bits = 32;
	std::uint32_t builtin_handlers_ = 0;
	unsigned int event_handler_count_ = 0;
	boost::shared_ptr<game_logic::function_symbol_table> function_symbols_;
	std::unique_ptr<std::pair<int, int>> parallax_scale_millis_;
	int zorder_;
	int zsub_order_;
	bool is_human_;
	bool goes_inactive_only_when_standing_;
	bool dies_on_inactive_;
	bool always_active_;
	bool body_harmful_;
	bool body_passthrough_;
	bool ignore_collide_;
	bool object_level_collisions_;
	int surface_friction_;
	int surface_traction_;
	int friction_;
	int traction_;
	int traction_in_air_;
	int traction_in_water_;
	int mass_;
	bool respawns_;
	bool affected_by_currents_;
	std::map<std::string, zml::const_node_ptr> children_;
	zml::const_node_ptr node_;
	std::map<std::string, const_particle_system_factory_ptr> particle_factories_;
	bool is_vehicle_;
	int passenger_x_;
	int passenger_y_;
	int feet_width_;
	bool use_image_for_collisions_;
	bool has_feet_;
	bool adjust_feet_on_animation_change_;
	std::map<std::string, variant> variables_;
	std::map<std::string, variant> tmp_variables_;
	game_logic::map_formula_callable_ptr consts_;
	std::map<std::string, variant> tags_;
	std::map<std::string, game_logic::const_formula_ptr> properties_;
	int teleport_offset_x_;
	int teleport_offset_y_;
	bool no_move_to_standing_;
	bool reverse_global_vertical_zordering_;
	bool serializable_;
	boost::shared_ptr<const solid_info> solid_;
	boost::shared_ptr<const solid_info> platform_;
	bool has_solid_;
	std::uint32_t solid_dimensions_;
	std::uint32_t collide_dimensions_;
	std::uint32_t weak_solid_dimensions_;
	std::uint32_t weak_collide_dimensions_;
	int activation_border_;
	std::map<std::string, zml::const_modifier_ptr> variations_;
	// Filled by get_variation under the construction lock; an entry without a
	// type is a build that failed and is tried again.
	mutable std::map<std::vector<std::string>, const_custom_object_type_ptr> variations_cache_;
	const_editor_entity_info_ptr editor_info_;
	std::map<std::string, const_custom_object_type_ptr> sub_objects_;
};
