// Shared fixtures of the object tests: markup built in code, a texture manager, and a concrete test object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "objects/light_interface.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"

class custom_object;

namespace objects_test
{

typedef std::initializer_list<std::pair<std::string, std::string>> attributes;

// A new element with the given attributes.
zml::node_ptr make_node(const std::string& name, attributes attrs);

// Textures may be built only while a texture manager exists; one is made on
// the first call and lives until the process ends, unless the window tests
// said that theirs is in charge.
void ensure_texture_manager();
void texture_manager_is_external();

// A frame read from an "animation" element with these attributes.
boost::shared_ptr<frame> make_frame(attributes attrs);
// A frame of a picture 20 by 20 drawn 40 by 40, made once.
boost::shared_ptr<frame> box_frame();

// The smallest concrete object: a frame, an optional solid and platform shape,
// a time in the frame, and a log of the events it receives.
class test_object : public entity
{
  public:
	struct event_record {
		int id;
		// Not a reference: two objects that met would keep each other alive.
		const game_logic::formula_callable* collide_with;
		std::string area;
		std::string collide_with_area;
	};

	test_object(boost::shared_ptr<frame> f, int x, int y, bool face_right = true);
	test_object(boost::shared_ptr<frame> f, zml::const_node_ptr node);

	void set_solid_shape(const_solid_info_ptr s);
	void set_platform_shape(const_solid_info_ptr s);
	void set_time_in_frame(int t) { time_in_frame_ = t; }
	void set_destroyed(bool d) { destroyed_ = d; }
	void set_surface(int friction, int traction);
	void set_image_collisions(bool value) { use_image_ = value; }
	// Records the feet position as the start of a cycle does.
	void start_cycle();

	const std::vector<event_record>& events() const { return events_; }

	zml::node_ptr write_to_zml() const override;
	void draw() const override {}
	void draw_label_and_group(const rect&) const override {}
	bool execute_command(const variant&) override { return true; }
	void set_zsub_order(int) override {}
	bool destroyed() const override { return destroyed_; }
	int surface_friction() const override { return friction_; }
	int surface_traction() const override { return traction_; }
	bool point_collides(int, int) const override { return false; }
	bool rect_collides(const rect&) const override { return false; }
	const frame& default_frame() const override { return *frame_; }
	const frame& current_frame() const override { return *frame_; }
	rect draw_rect() const override { return frame_rect(); }
	int time_in_frame() const override { return time_in_frame_; }
	void die_silently() override { destroyed_ = true; }
	bool is_active(const rect&) const override { return true; }
	void set_sound_volume(int) override {}
	int mass() const override { return mass_; }
	void set_mass(int m) { mass_ = m; }
	entity_ptr backup() const override { return entity_ptr(new test_object(*this)); }
	bool handle_event(int event_id, const game_logic::formula_callable* context = nullptr) override;
	const std::string& type_id() const override { return type_; }
	const std::vector<light_ptr>& lights() const override { return lights_; }
	void swap_lights(std::vector<light_ptr>& l) override { lights_.swap(l); }
	bool appears_at_difficulty(int) const override { return true; }
	const solid_info* solid() const override { return solid_shape_.get(); }
	const solid_info* platform() const override { return platform_shape_.get(); }
	bool use_image_for_collisions() const override { return use_image_; }
	variant get_value(const std::string& key) const override;

  private:
	boost::shared_ptr<frame> frame_;
	const_solid_info_ptr solid_shape_;
	const_solid_info_ptr platform_shape_;
	int time_in_frame_ = 0;
	bool destroyed_ = false;
	int friction_ = 0;
	int traction_ = 0;
	int mass_ = 100;
	bool use_image_ = false;
	std::string type_ = "test_object";
	std::vector<light_ptr> lights_;
	std::vector<event_record> events_;
};

typedef boost::intrusive_ptr<test_object> test_object_ptr;

// Repeatable draws for tests over random cases: the same seed gives the same
// sequence on every machine.
class draws
{
  public:
	explicit draws(std::uint32_t seed) : state_(seed) {}
	// From 0 to n - 1 (n above 0).
	int next(int n)
	{
		state_ = mix(state_ + 0x9e3779b9U);
		return int(state_ % std::uint32_t(n));
	}
	std::uint32_t state() const { return state_; }
	// A well-stirred function of v.
	static std::uint32_t mix(std::uint32_t v)
	{
		v ^= v >> 16;
		v *= 0x7feb352dU;
		v ^= v >> 15;
		v *= 0x846ca68bU;
		v ^= v >> 16;
		return v;
	}

  private:
	std::uint32_t state_;
};

// The value of a formula compiled as object handlers are (the object
// functions, the object's properties), evaluated on the object.
variant eval_on(custom_object& o, const std::string& text);
// The same, with the commands it gives run by the object.
void run_on(custom_object& o, const std::string& text);

} // namespace objects_test
