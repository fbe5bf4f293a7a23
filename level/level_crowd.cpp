// A crowded level and its benchmark: creatures and crates spread over the long meadow's ground, most of
// them on screen and active at once, so that what they do to each other (collision-area events, running
// into each other while they move) is a large part of a cycle. "--benchmarks=level_crowd_cycle:N" runs N
// objects (250 by default); each pass also prints the active objects of the cycles so far, for the cost per
// active object. "--benchmarks=level_particles_cycle:N" does the same with objects holding particle systems.
#include "level/level_crowd.hpp"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "core/unit_test.hpp"
#include "graphics/texture.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object.hpp"
#include "objects/playable_custom_object.hpp"
#include "zml/zml_parser.hpp"

namespace
{

const int default_crowd_count = 250;
const int max_crowd_count = 100000;
// The long meadow's width, and a row just above its ground.
const int meadow_width = 1920;
const int crowd_y = 368;

// Of every ten objects: six ants, two bees, a grasshopper and a crate.
const char* crowd_type(int n)
{
	static const char* const types[10] = {"ant_black", "ant_black", "ant_black", "ant_black", "ant_black",
	                                      "ant_black", "bee",       "bee",       "grasshopper", "crate"};
	return types[n % 10];
}

struct crowd_place {
	int x;
	bool face_right;
};

// Evenly spread over the meadow, facing alternately.
crowd_place crowd_start(int n, int count)
{
	return crowd_place{int(static_cast<long long>(n) * meadow_width / count), n % 2 == 0};
}

} // namespace

namespace
{

// Of every four objects: a campfire, a sparkler, a leaky pipe and a rain cloud, each making its particle
// system as it is created.
const char* particle_crowd_type(int n)
{
	static const char* const types[4] = {"campfire", "sparkler", "leaky_pipe", "raincloud"};
	return types[n % 4];
}

crowd make_crowd_of(int count, const char* (*type)(int))
{
	// The ground is made of tiles, which a level builds only from a loaded
	// tile index; the program loads it at start, a test run may not.
	if (tile_map::tile_index().empty()) {
		tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	}
	crowd c;
	c.lvl.reset(new level("long-meadow.cfg"));
	c.lvl->set_editor();
	c.lvl->finish_loading();
	c.lvl->set_editor(false);
	const std::vector<entity_ptr> own = c.lvl->get_chars();
	for (const entity_ptr& e : own) {
		c.lvl->remove_character(e);
	}
	// On top of the wall left of the level, where no creature comes: a
	// player among them would be hurt, thrown about and die.
	const entity_ptr player(new playable_custom_object(custom_object("quillby_playable", -40, -300, true)));
	c.lvl->add_character(player);
	player->move_to_standing(*c.lvl);
	for (int i = 0; i < count; ++i) {
		const crowd_place p = crowd_start(i, count);
		const entity_ptr e(new custom_object(type(i), p.x, crowd_y, p.face_right));
		c.lvl->add_character(e);
		c.members.push_back(e);
	}
	return c;
}

} // namespace

crowd make_crowd(int count)
{
	return make_crowd_of(count, crowd_type);
}

void reset_crowd(const crowd& c)
{
	const int count = int(c.members.size());
	for (int n = 0; n != count; ++n) {
		const crowd_place p = crowd_start(n, count);
		c.members[n]->set_face_right(p.face_right);
		c.members[n]->set_pos(p.x, crowd_y);
	}
}

namespace
{

struct measured_crowd {
	crowd c;
	// Over every cycle run so far, for the cost per active object.
	long long cycles = 0;
	long long active = 0;
};

// One crowd per kind and count, made on first use and kept for the rest of the run.
measured_crowd& crowd_of(int count, const char* (*type)(int))
{
	static std::map<std::pair<const char* (*)(int), int>, measured_crowd> crowds;
	measured_crowd& m = crowds[{type, count}];
	if (!m.c.lvl) {
		m.c = make_crowd_of(count, type);
	}
	return m;
}

// One iteration is one level cycle; every 100 cycles the crowd goes back to
// its places, so that it stays as spread out and as busy as it started.
void run_crowd(int benchmark_iterations, int count, const char* (*type)(int) = crowd_type)
{
	graphics::texture::manager::ensure_for_run();
	measured_crowd& m = crowd_of(count, type);
	m.c.lvl->set_as_current_level();
	for (int i = 0; i < benchmark_iterations; ++i) {
		if (i % 100 == 0) {
			reset_crowd(m.c);
		}
		m.c.lvl->process();
		m.active += static_cast<long long>(m.c.lvl->active_chars().size());
		++m.cycles;
	}
	// What measure-cycle.sh divides by: the active objects of all the cycles
	// run so far (the player among them).
	std::cerr << "ACTIVE " << m.active << " over " << m.cycles << " cycles\n";
}

int crowd_count(const std::string& arg)
{
	char* end = nullptr;
	errno = 0;
	const long n = std::strtol(arg.c_str(), &end, 10);
	if (arg.empty() || errno != 0 || *end != '\0' || n < 1 || n > max_crowd_count) {
		std::cerr << "level_crowd_cycle: the object count must be a whole number from 1 to " << max_crowd_count
		          << ", not '" << arg << "'\n";
		std::exit(EXIT_FAILURE);
	}
	return int(n);
}

} // namespace

BENCHMARK(level_crowd_cycle)
{
	run_crowd(benchmark_iterations, default_crowd_count);
}

[[maybe_unused]] static int level_crowd_cycle_count_registration = test::register_command_line_benchmark(
    "level_crowd_cycle", [](int iterations, const std::string& count) { run_crowd(iterations, crowd_count(count)); });

// The particle systems' own cycle: "--benchmarks=level_particles_cycle:N" runs N objects that each hold
// a system (a quarter of them rain clouds, whose weather follows the view), spread over the meadow.
[[maybe_unused]] static int level_particles_cycle_registration = test::register_command_line_benchmark(
    "level_particles_cycle",
    [](int iterations, const std::string& count) { run_crowd(iterations, crowd_count(count), particle_crowd_type); });
