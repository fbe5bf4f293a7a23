// Shared fixtures of the object tests.
#include "objects_test_support.hpp"

#include <memory>

#include "formula/formula.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "zml/zml_value.hpp"

namespace objects_test
{

// The formula is compiled afresh on each call, while the definition it is checked against is built
// once and shared. Commands in the result are only returned, not executed.
variant eval_on(custom_object& o, const std::string& text)
{
	static const custom_object_callable definition;
	const game_logic::formula f(text, get_custom_object_functions_symbol_table(), &definition);
	return f.execute(o);
}

// The whole formula is evaluated before any command runs, so a later command in a list cannot see
// in its arguments what an earlier one changed.
void run_on(custom_object& o, const std::string& text)
{
	o.execute_command(eval_on(o, text));
}

zml::node_ptr make_node(const std::string& name, attributes attrs)
{
	zml::node_ptr n(new zml::node(name));
	for (const auto& a : attrs) {
		n->set_attr(a.first, zml::value(a.second));
	}
	return n;
}

namespace
{
bool external_texture_manager = false;
}

// Must be called before the first ensure_texture_manager(): a manager already made there stays
// until the process ends.
void texture_manager_is_external()
{
	external_texture_manager = true;
}

void ensure_texture_manager()
{
	if (!external_texture_manager) {
		static std::unique_ptr<graphics::texture::manager> manager(new graphics::texture::manager);
	}
}

boost::shared_ptr<frame> make_frame(attributes attrs)
{
	ensure_texture_manager();
	return boost::shared_ptr<frame>(new frame(make_node("animation", attrs)));
}

boost::shared_ptr<frame> box_frame()
{
	// Corners are inclusive, so 0 to 19 gives 20 pixels. All callers share this one frame.
	static boost::shared_ptr<frame> f = make_frame({{"id", "box"}, {"rect", "0,0,19,19"}});
	return f;
}

test_object::test_object(boost::shared_ptr<frame> f, int x, int y, bool face_right)
    : entity(x, y, face_right), frame_(f)
{
	// Done here because frame_ does not exist yet while the entity constructor runs.
	recalculate_rects();
}

test_object::test_object(boost::shared_ptr<frame> f, zml::const_node_ptr node) : entity(node), frame_(f)
{
	recalculate_rects();
}

void test_object::set_solid_shape(const_solid_info_ptr s)
{
	solid_shape_ = s;
	recalculate_rects();
}

void test_object::set_platform_shape(const_solid_info_ptr s)
{
	platform_shape_ = s;
	recalculate_rects();
}

void test_object::set_surface(int friction, int traction)
{
	friction_ = friction;
	traction_ = traction;
}

zml::node_ptr test_object::write_to_zml() const
{
	return zml::node_ptr(new zml::node("character"));
}

// Without a context the record keeps a null collide_with and empty areas; an area that is not a
// string is also logged as empty.
bool test_object::handle_event(int event_id, const game_logic::formula_callable* context)
{
	event_record r;
	r.id = event_id;
	r.collide_with = nullptr;
	if (context) {
		r.collide_with = context->query_value("collide_with").as_callable();
		const variant area = context->query_value("area");
		const variant other_area = context->query_value("collide_with_area");
		r.area = area.is_string() ? area.as_string() : "";
		r.collide_with_area = other_area.is_string() ? other_area.as_string() : "";
	}
	events_.push_back(r);
	return true;
}

variant test_object::get_value(const std::string& key) const
{
	if (key == "label") {
		return variant(label());
	}
	return variant();
}

} // namespace objects_test

#include "objects/level_interface.hpp"

void objects_test::test_object::start_cycle()
{
	level lvl;
	// The qualified name runs the base class step itself, with an empty level that lasts just for
	// this call.
	entity::process(lvl);
}
