// The benchmarks of custom objects: creation with its event, property lookup, formulas and event dispatch.
#include "objects/custom_object.hpp"

#include <memory>

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_value.hpp"

namespace
{

// The ant every lookup benchmark reads, made on first use.
const custom_object& benchmark_ant()
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<custom_object> ant(new custom_object("ant_black", 0, 0, false));
	return *ant;
}

} // namespace

BENCHMARK(custom_object_spike)
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl = [] {
		boost::intrusive_ptr<level> l(new level("test.cfg"));
		l->finish_loading();
		return l;
	}();
	lvl->set_as_current_level();
	for (int i = 0; i < benchmark_iterations; ++i) {
		const boost::intrusive_ptr<custom_object> obj(new custom_object("chain_base", 0, 0, false));
		obj->handle_event(OBJECT_EVENT_CREATE);
	}
}

BENCHMARK_ARG(custom_object_get_attr, const std::string& attr)
{
	const custom_object& ant = benchmark_ant();
	for (int i = 0; i < benchmark_iterations; ++i) {
		ant.query_value(attr);
	}
}

BENCHMARK_ARG_CALL(custom_object_get_attr, easy_lookup, "x");
BENCHMARK_ARG_CALL(custom_object_get_attr, hard_lookup, "xxxx");

BENCHMARK_ARG(custom_object_formula, const std::string& text)
{
	const custom_object& ant = benchmark_ant();
	const game_logic::formula f(zml::value(text), nullptr,
	                            &custom_object_type::get("ant_black")->callable_definition());
	for (int i = 0; i < benchmark_iterations; ++i) {
		f.execute(ant);
	}
}

BENCHMARK_ARG_CALL_COMMAND_LINE(custom_object_formula);

BENCHMARK_ARG(custom_object_handle_event, const std::string& arg)
{
	const std::string::size_type colon = arg.find(':');
	ASSERT_LOG(colon != std::string::npos,
	           "custom_object_event_handle argument must have a colon seperator: " << arg);
	const std::string type = arg.substr(0, colon);
	const std::string event = arg.substr(colon + 1);
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl(new level("titlescreen.cfg"));
	lvl->set_as_current_level();
	static const boost::intrusive_ptr<custom_object> obj(new custom_object(type, 0, 0, false));
	const int event_id = get_object_event_id(event);
	for (int i = 0; i < benchmark_iterations; ++i) {
		obj->handle_event(event_id);
	}
}

BENCHMARK_ARG_CALL(custom_object_handle_event, ant_non_exist, "ant_black:blahblah");
BENCHMARK_ARG_CALL_COMMAND_LINE(custom_object_handle_event);
