// The benchmark of object commands in a running level: a thousand objects whose "process" handler moves
// them with a slot-bound set.
#include <memory>

#include "core/unit_test.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_interface.hpp"
#include "objects/playable_custom_object.hpp"

namespace
{

const int drifter_count = 1000;

} // namespace

// One iteration is one level cycle; the drifters go back to their places
// every 100 cycles so that they stay on screen and active.
BENCHMARK(object_functions_set_cycle)
{
	graphics::texture::manager::ensure_for_run();
	static const boost::intrusive_ptr<level> lvl = [] {
		boost::intrusive_ptr<level> l(new level("test.cfg"));
		l->finish_loading();
		// A level processes its objects only while it has a player.
		l->add_character(
		    entity_ptr(new playable_custom_object(custom_object("quillby_playable", 400, 300, true))));
		for (int i = 0; i < drifter_count; ++i) {
			l->add_character(entity_ptr(new custom_object("drifter", (i % 40) * 10, (i / 40) * 10, true)));
		}
		return l;
	}();
	lvl->set_as_current_level();
	for (int i = 0; i < benchmark_iterations; ++i) {
		if (i % 100 == 0) {
			int n = 0;
			for (const entity_ptr& e : lvl->get_chars()) {
				if (e->type_id() == "drifter") {
					e->set_pos((n % 40) * 10, (n / 40) * 10);
					++n;
				}
			}
		}
		lvl->process();
	}
}
