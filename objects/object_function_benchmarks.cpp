// The benchmark of object commands in a running level: scripted objects whose "process" handler moves
// them with a slot-bound set. A thousand of them by default; "--benchmarks=object_functions_set_cycle:N"
// runs N, to see how the cost of one object grows with their number.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "core/unit_test.hpp"
#include "graphics/texture.hpp"
#include "level/tile_map.hpp"
#include "zml/zml_parser.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_interface.hpp"
#include "objects/playable_custom_object.hpp"

namespace
{

const int default_drifter_count = 1000;
// The most objects a run takes: more would be minutes per cycle pass.
const int max_drifter_count = 1000000;

// Where drifter n starts: rows of 40 ten pixels apart, 30 rows to a screen;
// every further screenful is one pixel lower, so that all stay on screen (and
// active) and few share a place.
int start_x(int n)
{
	return (n % 40) * 10;
}

int start_y(int n)
{
	return ((n / 40) % 30) * 10 + n / 1200;
}

// One level per count, made on first use and kept for the rest of the run.
const boost::intrusive_ptr<level>& drifter_level(int count)
{
	static std::map<int, boost::intrusive_ptr<level>> levels;
	boost::intrusive_ptr<level>& l = levels[count];
	if (!l) {
		// The level's ground is made of tiles, which a level builds only from a
		// loaded tile index; the program loads it at start, a test run may not.
		if (tile_map::tile_index().empty()) {
			tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
		}
		l.reset(new level("test.cfg"));
		l->finish_loading();
		// The level's own objects but its player leave it: its ant walks
		// the ground every cycle, a cost the same at any count of drifters,
		// which is not the cost being measured (as a falling player's below).
		const std::vector<entity_ptr> own = l->get_chars();
		for (const entity_ptr& e : own) {
			if (!e->is_human()) {
				l->remove_character(e);
			}
		}
		// A level processes its objects only while it has a player. It stands
		// on the ground right of the pit, away from the ant: one falling through
		// the level would cost its stepped fall every cycle, the same at any
		// count of drifters, which is not the cost being measured.
		const entity_ptr player(
		    new playable_custom_object(custom_object("quillby_playable", 520, 300, true)));
		l->add_character(player);
		player->move_to_standing(*l);
		for (int i = 0; i < count; ++i) {
			l->add_character(entity_ptr(new custom_object("drifter", start_x(i), start_y(i), true)));
		}
	}
	return l;
}

// One iteration is one level cycle; the drifters go back to their places
// every 100 cycles so that they stay on screen and active.
void run_drifters(int benchmark_iterations, int count)
{
	graphics::texture::manager::ensure_for_run();
	const boost::intrusive_ptr<level>& lvl = drifter_level(count);
	lvl->set_as_current_level();
	for (int i = 0; i < benchmark_iterations; ++i) {
		if (i % 100 == 0) {
			int n = 0;
			for (const entity_ptr& e : lvl->get_chars()) {
				if (e->type_id() == "drifter") {
					e->set_pos(start_x(n), start_y(n));
					++n;
				}
			}
		}
		lvl->process();
	}
}

// The object count of the argument form; the program stops on anything but a
// whole number from 1 to the cap.
int drifter_count(const std::string& arg)
{
	char* end = nullptr;
	errno = 0;
	const long n = std::strtol(arg.c_str(), &end, 10);
	if (arg.empty() || errno != 0 || *end != '\0' || n < 1 || n > max_drifter_count) {
		std::cerr << "object_functions_set_cycle: the object count must be a whole number from 1 to "
		          << max_drifter_count << ", not '" << arg << "'\n";
		std::exit(EXIT_FAILURE);
	}
	return int(n);
}

} // namespace

BENCHMARK(object_functions_set_cycle)
{
	run_drifters(benchmark_iterations, default_drifter_count);
}

[[maybe_unused]] static int object_functions_set_cycle_count_registration =
    test::register_command_line_benchmark(
        "object_functions_set_cycle",
        [](int iterations, const std::string& count) { run_drifters(iterations, drifter_count(count)); });
