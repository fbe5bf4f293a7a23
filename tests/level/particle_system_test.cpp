// Tests of the particle systems without a window: factories by kind, spawning, expiry, frames, colours,
// wrapping.
#include "level/particle_system.hpp"

#include <gtest/gtest.h>

#include "zml/zml_parser.hpp"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "core/decimal.hpp"
#include "graphics/graphics_prefs.hpp"
#include "level/particle_share.hpp"
#include "level/point_particle_system.hpp"
#include "level/simple_particle_system.hpp"
#include "level/water_particle_system.hpp"
#include "level/weather_particle_system.hpp"
#include "tests/graphics/support/graphics_test_support.hpp"
#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

using objects_test::make_node;

namespace
{

// Makes each kind of particle system from settings given as text, runs it cycle by cycle with
// process, and compares the particles it holds with numbers worked out by hand. A test goes from a
// settings node to a factory, from the factory to a system for the fixture's owner object, and
// then reads the concrete system's particles. Three things are shared by the whole process: the
// rand() sequence, the double-scale flag and the particle budget. So tests seed just before the
// draws they predict, set the flag before making a factory, and measure the budget from what is
// already held.
class particles : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		// The frame size matters to the mirroring test: 32 pixels at scale 2 make the object 64
		// wide, which is the width a spawn is reflected across when the object faces left.
		owner_.reset(new objects_test::test_object(
		    objects_test::make_frame({{"image", "no-such-image.png"}, {"w", "32"}, {"h", "16"}}), 0, 0));
	}
	// The flag belongs to the process, not to the fixture. Tests set it to -1 or -2 and leave it
	// so; without this reset, a later test in the same run would get other dot sizes.
	void TearDown() override { graphics::prefs::set_double_scale_flag_for_testing(0); }

	// Settings left out of attrs take the defaults of the system kind, which several tests rely
	// on. Each entry of animations becomes one child node, in order, so a simple system's frames
	// can be matched by index.
	const_particle_system_factory_ptr factory(objects_test::attributes attrs,
	                                          std::vector<objects_test::attributes> animations = {})
	{
		zml::node_ptr n = make_node("particle_system", attrs);
		for (const auto& a : animations) {
			n->add_child(make_node("animation", a));
		}
		return particle_system_factory::create_factory(n);
	}

	template <typename System> boost::intrusive_ptr<System> create(const const_particle_system_factory_ptr& f)
	{
		particle_system_ptr p = f->create(*owner_);
		// The cast gives tests the accessors of the concrete class, such as particles(). The new
		// intrusive pointer takes its own reference, so the system outlives p. A system of another
		// kind fails the check and comes back as null.
		boost::intrusive_ptr<System> s(dynamic_cast<System*>(p.get()));
		EXPECT_TRUE(s);
		return s;
	}

	objects_test::test_object_ptr owner_;
};

// An animation without an image: texture fractions are then plain pixel positions.
const objects_test::attributes plain_animation = {
    {"image", "no-such-image.png"},    {"x", "0"}, {"y", "0"}, {"w", "4"}, {"h", "4"},
    {"no_remove_alpha_borders", "yes"}};

// Gives the net change in the number of particles over each cycle. That equals the number born
// only while none expire, so callers need a time to live longer than the cycles they run.
std::vector<int> counts_per_cycle(simple_particle_system& s, const entity& e, int cycles)
{
	std::vector<int> res;
	for (int i = 0; i != cycles; ++i) {
		const std::size_t before = s.particles().size();
		s.process(e);
		res.push_back(static_cast<int>(s.particles().size() - before));
	}
	return res;
}

} // namespace

TEST_F(particles, factory_kind_follows_type)
{
	EXPECT_TRUE(dynamic_cast<const simple_particle_system_factory*>(
	    factory({{"type", "simple"}}, {plain_animation}).get()));
	EXPECT_TRUE(dynamic_cast<const point_particle_system_factory*>(factory({{"type", "point"}}).get()));
	EXPECT_TRUE(dynamic_cast<const weather_particle_system_factory*>(factory({{"type", "weather"}}).get()));
	EXPECT_TRUE(dynamic_cast<const water_particle_system_factory*>(factory({{"type", "water"}}).get()));
	// The match is case-sensitive, and a node with no type at all is refused with nothing after
	// the colon. EXPECT_DEATH runs its statement in a child process, so the test itself goes on.
	EXPECT_DEATH(factory({{"type", "Simple"}}), "Unrecognized particle system type: Simple");
	EXPECT_DEATH(factory({{"id", "x"}}), "Unrecognized particle system type: \n");
}

TEST_F(particles, systems_keep_their_factory_alive)
{
	const_particle_system_factory_ptr f =
	    factory({{"type", "simple"}, {"spawn_rate", "2000"}, {"time_to_live", "3"}}, {plain_animation});
	// A weak pointer sees whether the factory still exists without keeping it alive. After f is
	// reset below, the system s is the only holder left, so the watch shows exactly what s holds.
	const boost::weak_ptr<const particle_system_factory> watch = f;
	particle_system_ptr s = f->create(*owner_);
	particle_system_ptr p = factory({{"type", "point"}, {"generation_rate_millis", "1000"}})->create(*owner_);
	particle_system_ptr w = factory({{"type", "weather"}, {"number_of_particles", "3"}})->create(*owner_);
	particle_system_ptr wa = factory({{"type", "water"}, {"number_of_particles", "3"}})->create(*owner_);
	f.reset();
	EXPECT_FALSE(watch.expired());
	// The particles point into the factory's animations: processing must still reach them.
	for (int i = 0; i != 5; ++i) {
		s->process(*owner_);
		p->process(*owner_);
		w->process(*owner_);
		wa->process(*owner_);
	}
	// Two particles are born each cycle and live 3, so after 5 cycles front() exists. Reading the
	// width goes through the particle's pointer into the factory: 4 pixels at scale 2 give 8.
	EXPECT_EQ(static_cast<simple_particle_system&>(*s).particles().front().anim->width(), 8);
	s.reset();
	// With the last system gone the factory goes too, so the two do not keep each other alive in a
	// cycle of references.
	EXPECT_TRUE(watch.expired());
}

TEST_F(particles, simple_spawn_counts)
{
	struct row {
		const char* rate;
		std::vector<int> counts;
	};
	// Rates are in thousandths of a particle per cycle, and the remainder is carried over. At 2500
	// the first cycle makes 2 and keeps 500; the next has 3000 and makes 3. At 400 the sums run
	// 400, 800, 1200 (one born, 200 kept), 600, 1000 (one born), 400.
	const row rows[] = {
	    {"2500", {2, 3, 2, 3, 2, 3}},
	    {"1000", {1, 1, 1, 1, 1, 1}},
	    {"400", {0, 0, 1, 0, 1, 0}},
	    {"0", {0, 0, 0, 0, 0, 0}},
	    // A negative count spawns nothing, and leaves no generation, as 0 does.
	    {"-2500", {0, 0, 0, 0, 0, 0}},
	};
	for (const row& r : rows) {
		// A time to live of 100 outlasts the six cycles, so nothing expires and the differences in
		// size are births alone.
		auto s = create<simple_particle_system>(factory(
		    {{"type", "simple"}, {"spawn_rate", r.rate}, {"time_to_live", "100"}}, {plain_animation}));
		const std::vector<int> counts = counts_per_cycle(*s, *owner_, 6);
		EXPECT_EQ(counts, r.counts) << r.rate;
		// One generation for each cycle that spawned, in order.
		std::vector<int> members;
		// Cycles without a birth must leave no generation. At rate 400 the counts 0, 0, 1, 0, 1, 0
		// must therefore be recorded as just two generations of 1.
		for (int c : counts) {
			if (c > 0) {
				members.push_back(c);
			}
		}
		std::vector<int> recorded;
		for (const auto& g : s->generations()) {
			recorded.push_back(g.members);
		}
		EXPECT_EQ(recorded, members) << r.rate;
	}
	// The default rate: the first particle in cycle 1000, pre-run cycles included.
	auto d = create<simple_particle_system>(factory(
	    {{"type", "simple"}, {"pre_pump_cycles", "999"}, {"time_to_live", "5000"}}, {plain_animation}));
	// Each cycle adds 1 thousandth at the default rate, so the 999 cycles run at creation leave
	// 999 carried and no particle. The next cycle reaches 1000 and makes one; the one after has
	// only 1 to carry.
	EXPECT_EQ(d->particles().size(), 0u);
	d->process(*owner_);
	EXPECT_EQ(d->particles().size(), 1u);
	EXPECT_EQ(d->cycle(), 1000);
	d->process(*owner_);
	EXPECT_EQ(d->particles().size(), 1u);
}

// A system runs its pre_pump_cycles as it is made, held to 1,000 of them: past that it is said once,
// with the file and line, and the system runs 1,000.
TEST_F(particles, pre_pump_cycles_are_held)
{
	// Both ends of the range, 0 and 1000, are accepted without a word. Outside it the count moves
	// to the nearer end, so -7 runs none and is reported, while 0 runs none in silence.
	const struct {
		const char* cycles;
		int run;
		bool said;
	} cases[] = {
	    {"1000", 1000, false}, {"1001", 1000, true}, {"2147483647", 1000, true},
	    {"-7", 0, true},       {"0", 0, false},
	};
	for (const auto& c : cases) {
		const std::string file = std::string("data/objects/pump") + c.cycles + ".cfg";
		const zml::node_ptr n = zml::parse_zml_of_file(
		    file,
		    std::string("[particle_system]\ntype=\"simple\"\npre_pump_cycles=\"") + c.cycles +
		        "\"\n[animation]\nimage=\"white.png\"\nx=\"0\"\ny=\"0\"\nw=\"1\"\nh=\"1\"\n[/animation]\n"
		        "[/particle_system]\n");
		// The same node is read twice: the first reading may report the setting, the second must
		// stay silent yet still run the held number of cycles.
		for (int twice = 0; twice != 2; ++twice) {
			testing::internal::CaptureStderr();
			const auto s = create<simple_particle_system>(particle_system_factory::create_factory(n));
			const std::string said = testing::internal::GetCapturedStderr();
			EXPECT_EQ(s->cycle(), c.run) << c.cycles;
			const std::string told =
			    file + " line 3: pre_pump_cycles=\"" + c.cycles +
			    "\" lies outside 0 to 1000, the cycles a system runs as it is made: read as " +
			    std::to_string(c.run) + "\n";
			// Only the lines of the cycles count here (a missing image is said apart).
			std::string lines;
			std::istringstream in(said);
			for (std::string l; std::getline(in, l);) {
				if (l.find("pre_pump_cycles") != std::string::npos) {
					lines += l + "\n";
				}
			}
			EXPECT_EQ(lines, c.said && twice == 0 ? told : std::string()) << c.cycles;
		}
	}
}

TEST_F(particles, simple_expiry_and_end)
{
	auto s = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"spawn_rate", "1000"}, {"time_to_live", "50"}}, {plain_animation}));
	// One particle is born in each of cycles 1 to 50. At the end of cycle 50 the oldest has an age
	// of 49, so all 50 are still there.
	for (int i = 0; i != 50; ++i) {
		s->process(*owner_);
	}
	EXPECT_EQ(s->particles().size(), 50u);
	EXPECT_EQ(s->generations().front().created_at, 1);
	s->process(*owner_);
	// In cycle 51 the particle of cycle 1 reaches age 50 and goes while a new one is born. The
	// size stays 50, so only created_at of the front generation shows that one was replaced.
	EXPECT_EQ(s->particles().size(), 50u);
	EXPECT_EQ(s->generations().front().created_at, 2);

	// Never expiring with a time to live of 0.
	auto forever = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"spawn_rate", "1000"}, {"time_to_live", "0"}}, {plain_animation}));
	for (int i = 0; i != 80; ++i) {
		forever->process(*owner_);
	}
	EXPECT_EQ(forever->particles().size(), 80u);

	auto short_lived = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"system_time_to_live", "1"}}, {plain_animation}));
	EXPECT_FALSE(short_lived->is_destroyed());
	short_lived->process(*owner_);
	EXPECT_TRUE(short_lived->is_destroyed());

	// A negative rate: not saved any more, and ended once the last particle has gone.
	s->set_value("spawn_rate", variant(-1));
	// A negative rate marks a system that is running out: it is no longer saved, but it is not
	// destroyed while particles remain.
	EXPECT_FALSE(s->should_save());
	int cycles = 0;
	// The limit of 100 turns a system that does not end into a failed count instead of an endless
	// loop. Counted from cycle 52, the 50th call is cycle 101, in which the last particles expire.
	while (!s->is_destroyed() && cycles < 100) {
		s->process(*owner_);
		++cycles;
	}
	EXPECT_EQ(cycles, 50) << "the last particles were born in cycle 51 and expire at the start of 101";
	EXPECT_TRUE(s->particles().empty());
}

// Every particle is drawn with one of the system's animations: a system without one (a
// campfire copied by halves) is bad data, said when its object type is read, not a crash in play.
TEST_F(particles, a_simple_system_without_an_animation_is_a_data_error)
{
	// Making the factory alone must exit with code 1, before any system exists. The spawn rate of
	// 0 shows that the animation is demanded even when no particle would be born. The brackets are
	// escaped because the text is a regular expression.
	EXPECT_EXIT(
	    factory({{"type", "simple"}, {"spawn_rate", "0"}}), ::testing::ExitedWithCode(1),
	    "DATA ERROR: a particle system: a simple particle system needs an \\[animation\\] inside it\n");
}

// However wide the spread a file gives, the spawn neither divides by zero nor leaves it.
TEST_F(particles, simple_spread_of_any_width_spawns_inside_it)
{
	// Spreads are drawn in thousandths, so a width is multiplied by 1000. 536870912 is 2^29, and
	// times 1000 it is a multiple of 2^32: in 32 bits that leaves 0, a division by zero. The full
	// int range has a width that does not fit an int. 2147483 and 2147484 lie on either side of
	// the point where the product passes 2147483647.
	const struct {
		const char *min, *max;
	} spreads[] = {{"0", "536870912"}, {"-2147483648", "2147483647"}, {"0", "2147483"}, {"0", "2147484"}};
	owner_->set_pos(0, 0);
	for (const auto& c : spreads) {
		SCOPED_TRACE(std::string(c.min) + " to " + c.max);
		auto s = create<simple_particle_system>(factory({{"type", "simple"},
		                                                 {"spawn_rate", "5000"},
		                                                 {"min_x", c.min},
		                                                 {"max_x", c.max},
		                                                 {"min_y", c.min},
		                                                 {"max_y", c.max}},
		                                                {plain_animation}));
		for (int i = 0; i != 4; ++i) {
			s->process(*owner_);
		}
		GTEST_ASSERT_EQ(s->particles().size(), 20u);
		// The limits are compared as floats because 2147483647 has no exact float and rounds to
		// 2147483648. Set against the exact number, a particle at the very edge could seem to lie
		// outside.
		const double lo = std::atof(c.min), hi = std::atof(c.max);
		for (const auto& p : s->particles()) {
			EXPECT_GE(p.y, float(lo));
			EXPECT_LE(p.y, float(hi));
		}
	}
}

// A rate or a time to live past what can be drawn holds the system to its bound of particles, however
// many cycles it runs; a rate set by a formula too.
TEST_F(particles, simple_systems_hold_at_most_their_bound_of_particles)
{
	const std::size_t bound = simple_particle_system::max_particles;
	// A rate of 100000000 asks for 100,000 particles a cycle, more than the bound allows, so a
	// single cycle must fill the system and stop there.
	auto fast = create<simple_particle_system>(factory(
	    {{"type", "simple"}, {"spawn_rate", "100000000"}, {"time_to_live", "50"}}, {plain_animation}));
	fast->process(*owner_);
	EXPECT_EQ(fast->particles().size(), bound);
	// Sixty cycles pass the time to live of 50, so the run covers the full system, the expiry of
	// its first generation and the refilling. The bound is checked after each cycle, not just at
	// the end.
	for (int i = 0; i != 60; ++i) {
		fast->process(*owner_);
		EXPECT_LE(fast->particles().size(), bound);
	}
	// Once the first generation expires, its room is spawned into again.
	EXPECT_EQ(fast->particles().size(), bound);

	auto forever = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"spawn_rate", "1000"}, {"time_to_live", "0"}}, {plain_animation}));
	// The value is in the same thousandths as the file's setting, so this asks for 2 million
	// particles a cycle. The system already exists here, so holding the rate only where the file
	// is read would not be enough.
	forever->set_value("spawn_rate", variant(2000000000));
	for (int i = 0; i != 3; ++i) {
		forever->process(*owner_);
	}
	EXPECT_EQ(forever->particles().size(), bound);
}

// A time to live that is never reached (0, below 0, or lowered under the oldest particle's age) keeps
// particles, held to the system's bound, but no record of the cycles that made none: a system running for
// minutes neither grows nor slows.
TEST_F(particles, simple_records_only_the_cycles_that_spawn)
{
	for (const char* ttl : {"0", "-5"}) {
		SCOPED_TRACE(ttl);
		auto s = create<simple_particle_system>(
		    factory({{"type", "simple"}, {"spawn_rate", "10"}, {"time_to_live", ttl}}, {plain_animation}));
		// A rate of 10 makes one particle in 100 cycles, so 20,000 cycles give 200 particles. One
		// record per cycle would give 20,000 generations instead of 200.
		for (int i = 0; i != 20000; ++i) {
			s->process(*owner_);
		}
		EXPECT_EQ(s->particles().size(), 200u);
		EXPECT_EQ(s->generations().size(), 200u);
	}
	auto lowered = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"spawn_rate", "100"}, {"time_to_live", "50"}}, {plain_animation}));
	for (int i = 0; i != 40; ++i) {
		lowered->process(*owner_);
	}
	// Rate 100 makes one particle every 10 cycles, so the oldest was born in cycle 10 and is 31
	// cycles old at the next process call. It has already passed the new limit of 10 without ever
	// being exactly that old.
	lowered->set_value("time_to_live", variant(10));
	for (int i = 0; i != 10000; ++i) {
		lowered->process(*owner_);
	}
	// No cycle makes more than one particle at this rate, so equal sizes mean that each generation
	// recorded has its particle and none is empty.
	EXPECT_EQ(lowered->generations().size(), lowered->particles().size());
}

// Numbers at the ends of int in every parameter a cycle adds to another: the sums are made where they do
// not wrap (the sanitizer build sees any that does), and the system spawns and moves as the nearest
// numbers would.
TEST_F(particles, simple_parameters_at_the_ends_of_int_add_without_wrapping)
{
	const std::string top = "2147483647", least = "-2147483648";
	typedef std::vector<std::pair<std::string, std::string>> settings;
	// Each case puts a setting at an end of int together with whatever is added to it. The
	// velocity cases also spawn 3 particles a cycle, so that there are velocities to check below.
	const std::vector<settings> cases = {
	    {{"spawn_rate", top}, {"spawn_rate_random", top}},
	    {{"spawn_rate", top}},
	    {{"system_time_to_live", least}},
	    {{"velocity_magnitude", top}, {"velocity_magnitude_random", top}, {"spawn_rate", "3000"}},
	    {{"velocity_magnitude", "5"},
	     {"velocity_rotate", top},
	     {"velocity_rotate_random", top},
	     {"spawn_rate", "3000"}},
	    {{"velocity_magnitude", "5"},
	     {"velocity_rotate", least},
	     {"velocity_rotate_random", least},
	     {"spawn_rate", "3000"}},
	};
	for (const settings& c : cases) {
		SCOPED_TRACE(c.front().first + "=" + c.front().second);
		zml::node_ptr n = make_node("particle_system", {{"type", "simple"}});
		for (const auto& a : c) {
			n->set_attr(a.first, zml::value(a.second));
		}
		n->add_child(make_node("animation", plain_animation));
		auto s = create<simple_particle_system>(particle_system_factory::create_factory(n));
		for (int i = 0; i != 5; ++i) {
			s->process(*owner_);
			// No case here has a negative spawn rate, and a system_time_to_live of the least int
			// means no end, so none of these systems may finish.
			EXPECT_FALSE(s->is_destroyed());
		}
		EXPECT_LE(s->particles().size(), std::size_t(simple_particle_system::max_particles));
		for (const auto& p : s->particles()) {
			EXPECT_TRUE(std::isfinite(p.velocity_x) && std::isfinite(p.velocity_y));
		}
	}
	// An acceleration of the least int for an object facing left is that acceleration reversed.
	owner_->set_face_right(false);
	auto left = create<simple_particle_system>(factory(
	    {{"type", "simple"}, {"spawn_rate", "1000"}, {"accel_x", least}}, {plain_animation}));
	for (int i = 0; i != 3; ++i) {
		left->process(*owner_);
	}
	// The front particle is born with no velocity in cycle 1 and accelerated in cycles 2 and 3,
	// hence twice 2147483.648. The reversal cannot be done in int, since 2147483648 does not fit
	// one.
	EXPECT_FLOAT_EQ(left->particles().front().velocity_x, 2147483.648f * 2);
	owner_->set_face_right(true);
	auto ending = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"system_time_to_live", least}}, {plain_animation}));
	ending->process(*owner_);
	// Taking 1 from INT_MIN would wrap to a large positive count, so a value below 0 must be left
	// as it is from cycle to cycle.
	EXPECT_EQ(ending->get_value("system_time_to_live").as_int(), INT_MIN) << "below 0 it never ends";
}

// One point system alone, with the whole budget free, still holds no more than its own bound: at a
// thousand points a cycle that lasts forever it reaches the bound and stays there.
TEST_F(particles, a_point_system_alone_holds_at_most_its_own_points)
{
	auto points = create<point_particle_system>(
	    factory({{"type", "point"}, {"generation_rate_millis", "1000000"}, {"time_to_live", "2147483647"}}));
	// The test needs far more free budget than one point system may hold. Otherwise the shared
	// budget could stop the growth first, and the system's own bound would go untested.
	ASSERT_GT(particle_share::max_particles - particle_share::held_by_all(), 2 * point_particle_system::max_points);
	for (int c = 0; c != 40; ++c) {
		points->process(*owner_);
	}
	EXPECT_EQ(points->particles().size(), std::size_t(point_particle_system::max_points));
}

// However many systems the objects hold, and of whatever kinds, together they hold no more particles than
// one budget; what a system gives back (as its particles expire or as it goes) the others may take.
TEST_F(particles, all_systems_together_hold_at_most_the_budget)
{
	const int budget = particle_share::max_particles;
	// A hundred systems of any of these kinds ask for far more than the budget. Simple and point
	// systems fill up as they are processed, weather and water systems as they are made, so both
	// ways of taking from the budget are covered.
	const const_particle_system_factory_ptr kinds[] = {
	    factory({{"type", "simple"}, {"spawn_rate", "100000000"}, {"time_to_live", "0"}}, {plain_animation}),
	    factory({{"type", "point"}, {"generation_rate_millis", "1000000"}, {"time_to_live", "2147483647"}}),
	    factory({{"type", "weather"}, {"number_of_particles", "100000"}}),
	    factory({{"type", "water"}, {"number_of_particles", "100000"}}),
	};
	// Other systems may be alive in this process, so the sums below are taken relative to what was
	// held at the start.
	const int before = particle_share::held_by_all();
	for (const auto& kind : kinds) {
		std::vector<particle_system_ptr> systems;
		for (int i = 0; i != 100; ++i) {
			systems.push_back(kind->create(*owner_));
		}
		for (int c = 0; c != 20; ++c) {
			for (const auto& s : systems) {
				s->process(*owner_);
			}
		}
		long long held = 0;
		for (const auto& s : systems) {
			// The kinds have no common accessor for their particles, so each is cast in turn.
			// Weather and water share the drifting base class and take one branch.
			if (auto* simple = dynamic_cast<simple_particle_system*>(s.get())) {
				held += simple->particles().size();
			} else if (auto* point = dynamic_cast<point_particle_system*>(s.get())) {
				held += point->particles().size();
				EXPECT_LE(point->particles().size(), std::size_t(point_particle_system::max_points));
			} else if (auto* drift = dynamic_cast<drifting_particle_system*>(s.get())) {
				held += drift->particles().size();
			}
		}
		EXPECT_LE(held, budget - before);
		EXPECT_GE(held, budget / 2) << "the budget is what the systems share, not what one takes";
		// The shared count must match the particles really held. If it drifted upwards, later
		// systems would be refused room that is free; if downwards, the budget would be exceeded.
		EXPECT_EQ(particle_share::held_by_all(), before + held);
		// Destroying the systems must return their whole share, or the next kind in the loop would
		// start with less room than the first.
		systems.clear();
		EXPECT_EQ(particle_share::held_by_all(), before) << "a system gives back what it held as it goes";
	}
	// What a point system's expired dots give back, a new system takes.
	auto points = create<point_particle_system>(
	    factory({{"type", "point"}, {"generation_rate_millis", "1000000"}, {"time_to_live", "3"}}));
	for (int c = 0; c != 10; ++c) {
		points->process(*owner_);
	}
	// Points with a time to live of 3 have been expiring for several cycles by now. Only those
	// still alive may count, so expiry has to give room back as it happens and not when the system
	// goes.
	EXPECT_EQ(particle_share::held_by_all(), before + static_cast<int>(points->particles().size()));
}

TEST_F(particles, simple_random_draws_come_in_order)
{
	const const_particle_system_factory_ptr f = factory({{"type", "simple"},
	                                                     {"spawn_rate", "1000"},
	                                                     {"spawn_rate_random", "7"},
	                                                     {"velocity_x", "500"},
	                                                     {"velocity_x_random", "100"},
	                                                     {"velocity_y_random", "50"},
	                                                     {"max_x", "3"},
	                                                     {"min_y", "2"},
	                                                     {"max_y", "5"}},
	                                                    {plain_animation, plain_animation});
	// The frames are needed by address: a particle points at its animation inside the factory, so
	// the drawn index can be checked by comparing pointers.
	const auto& frames = dynamic_cast<const simple_particle_system_factory&>(*f).frames_;
	auto s = create<simple_particle_system>(f);
	owner_->set_pos(10, 20);
	for (unsigned seed : {1234u, 99u, 7u}) {
		std::srand(seed);
		// These draws repeat, in order and with the same divisors, what one spawn takes from
		// rand(): extra rate, x velocity, y velocity, animation, x spread, y spread. Seeding again
		// before process hands it the same numbers. A draw added, dropped or moved in the spawn
		// shifts those after it and fails the test. The spread of 3 pixels is drawn as 3000
		// thousandths.
		const int spawn_extra = std::rand() % 7;
		const int vx = std::rand() % 100;
		const int vy = std::rand() % 50;
		const int anim = std::rand() % 2;
		const int spread_x = std::rand() % 3000;
		const int spread_y = std::rand() % 3000;
		// At most 6 thousandths are carried over per cycle, 18 in all three, far below 1000. So
		// exactly one particle is born each time, and back() is the one these draws belong to.
		GTEST_ASSERT_EQ((1000 + spawn_extra) / 1000, 1);
		std::srand(seed);
		const std::size_t before = s->particles().size();
		s->process(*owner_);
		GTEST_ASSERT_EQ(s->particles().size(), before + 1);
		const auto& p = s->particles().back();
		EXPECT_FLOAT_EQ(p.velocity_x, float(float(0.5) + vx * 0.001)) << seed;
		EXPECT_FLOAT_EQ(p.velocity_y, float(vy * 0.001)) << seed;
		EXPECT_FLOAT_EQ(p.x, float(10 + spread_x * 0.001)) << seed;
		// The owner's y of 20 and the min_y of 2 make 22, to which the drawn thousandths are
		// added.
		EXPECT_FLOAT_EQ(p.y, float(22 + spread_y * 0.001)) << seed;
		EXPECT_EQ(p.anim, &frames[anim]) << seed;
	}
}

TEST_F(particles, simple_mirrors_for_an_object_facing_left)
{
	// The owner's frame is 32 pixels wide at scale 2: 64 pixels.
	auto s = create<simple_particle_system>(factory({{"type", "simple"},
	                                                 {"spawn_rate", "20000"},
	                                                 {"max_x", "10"},
	                                                 {"velocity_x", "2000"},
	                                                 {"velocity_magnitude", "1000"},
	                                                 {"velocity_rotate", "90"},
	                                                 {"accel_x", "1000"}},
	                                                {plain_animation}));
	owner_->set_face_right(false);
	owner_->set_pos(100, 0);
	s->process(*owner_);
	GTEST_ASSERT_EQ(s->particles().size(), 20u);
	// The factor is 3.14 / 180, so 90 degrees come to 1.57 and the sine is just under 1. The
	// magnitude of 1000 thousandths thus adds almost 1 to the x velocity of 2, and the left-facing
	// object turns the sum round to about -3.
	const float extra = float(1.0f * std::sin(float(90 * 0.017444444444444446)));
	for (const auto& p : s->particles()) {
		// The spread of 0 to 10 is measured back from the object's right edge at 64, so it begins
		// at 64 - 10 = 54.
		EXPECT_GE(p.x, float(owner_->x() + 54));
		EXPECT_LT(p.x, float(owner_->x() + 64));
		EXPECT_FLOAT_EQ(p.velocity_x, -(2.0f + extra));
	}
	// New particles join at the end, so front() is the same particle before and after the next
	// cycle and its movement can be measured.
	const float x0 = s->particles().front().x;
	s->process(*owner_);
	// Moved by its velocity, then accelerated away from the facing.
	EXPECT_FLOAT_EQ(s->particles().front().x, x0 - (2.0f + extra));
	EXPECT_FLOAT_EQ(s->particles().front().velocity_x, -(2.0f + extra) - 1.0f);
}

TEST_F(particles, simple_frames_by_age)
{
	struct row {
		const char* frames;
		const char* duration;
		std::vector<int> frame_x_at_age; // ages 0, 4, 5, 9, 10, 15, 100, -3
	};
	// The frame is age / duration, held between the first frame and the last. With 4 frames of 5
	// cycles, age 9 gives frame 1 at x 4, age 15 gives frame 3 at x 12, age 100 stays on frame 3
	// and age -3 on frame 0.
	const row rows[] = {
	    {"4", "5", {0, 0, 4, 4, 8, 12, 12, 0}},
	    {"1", "5", {0, 0, 0, 0, 0, 0, 0, 0}},
	    // A duration of 0 or below stays on the first frame instead of dividing by zero.
	    {"4", "0", {0, 0, 0, 0, 0, 0, 0, 0}},
	    {"4", "-2", {0, 0, 0, 0, 0, 0, 0, 0}},
	    // No frames at all still lays out one.
	    {"0", "5", {0, 0, 0, 0, 0, 0, 0, 0}},
	};
	// Four opaque 4 by 4 cells in a row: cell k starts at x 4k, a quarter of the width.
	graphics_test::scratch_dir dir;
	dir.write_image("cells.png", graphics_test::make_filled(16, 4, 0xFFFFFFFF));
	for (const row& r : rows) {
		const particle_animation a(make_node("animation", {{"image", "cells.png"},
		                                                   {"x", "0"},
		                                                   {"y", "0"},
		                                                   {"w", "4"},
		                                                   {"h", "4"},
		                                                   {"no_remove_alpha_borders", "yes"},
		                                                   {"frames", r.frames},
		                                                   {"duration", r.duration}}));
		std::vector<int> got;
		for (int age : {0, 4, 5, 9, 10, 15, 100, -3}) {
			// tx1 is a fraction of the texture's width. The image is 16 pixels wide, so
			// multiplying by 16 gives back the pixel: frame 1 begins at 0.25, which is 4.
			got.push_back(int(a.frame_at(age).tx1 * 16));
		}
		EXPECT_EQ(got, r.frame_x_at_age) << r.frames << " frames, duration " << r.duration;
		EXPECT_GE(a.frame_count(), 1);
		EXPECT_EQ(a.width(), 8);
		EXPECT_EQ(a.height(), 8);
	}
}

TEST_F(particles, simple_properties)
{
	auto s = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"time_to_live", "12"}}, {plain_animation}));
	EXPECT_EQ(s->get_value("time_to_live"), variant(12));
	EXPECT_EQ(s->get_value("spawn_rate"), variant(1));
	EXPECT_EQ(s->get_value("system_time_to_live"), variant(-1));
	EXPECT_TRUE(s->get_value("no_such_key").is_null());
	// The raw value counts thousandths, so this is 1.5. It is stored as a whole number, and 1 is
	// read back.
	s->set_value("spawn_rate", variant(decimal::from_raw_value(1500)));
	EXPECT_EQ(s->get_value("spawn_rate"), variant(1));
	s->set_value("delta_a", variant(7));
	EXPECT_EQ(s->get_value("delta_a"), variant(7));
	s->set_value("no_such_key", variant(3));
	EXPECT_TRUE(s->get_value("no_such_key").is_null());
	// The factory and other systems keep their values.
	auto other = create<simple_particle_system>(
	    factory({{"type", "simple"}, {"time_to_live", "12"}}, {plain_animation}));
	EXPECT_EQ(other->get_value("delta_a"), variant(0));
}

TEST_F(particles, point_generation_and_lifetime)
{
	struct row {
		const char* rate;
		std::vector<int> emitted;
	};
	// The remainder is carried as in the simple system: 250 reaches 1000 in every fourth cycle,
	// while 1500 gives 1 with 500 left, then 2 with nothing left.
	const row rows[] = {{"250", {0, 0, 0, 1, 0, 0, 0, 1}},
	                    {"1500", {1, 2, 1, 2, 1, 2, 1, 2}},
	                    {"0", {0, 0, 0, 0, 0, 0, 0, 0}}};
	for (const row& r : rows) {
		auto s = create<point_particle_system>(
		    factory({{"type", "point"}, {"generation_rate_millis", r.rate}, {"time_to_live", "100"}}));
		std::vector<int> got;
		for (int i = 0; i != 8; ++i) {
			const std::size_t before = s->particles().size();
			s->process(*owner_);
			got.push_back(int(s->particles().size() - before));
		}
		EXPECT_EQ(got, r.emitted) << r.rate;
	}
	// A time to live of 0: present for exactly the cycle it was emitted in.
	auto s = create<point_particle_system>(factory({{"type", "point"}, {"generation_rate_millis", "1000"}}));
	s->process(*owner_);
	GTEST_ASSERT_EQ(s->particles().size(), 1u);
	// With emission stopped, an empty list after the next cycle can only mean that the first point
	// expired. Otherwise a new point would take its place.
	s->set_value("generation_rate", variant(0));
	EXPECT_EQ(s->particles()[0].time_to_live, 0);
	s->process(*owner_);
	EXPECT_TRUE(s->particles().empty());
	// A negative time to live is still shown once.
	auto neg = create<point_particle_system>(
	    factory({{"type", "point"}, {"generation_rate_millis", "1000"}, {"time_to_live", "-5"}}));
	neg->process(*owner_);
	GTEST_ASSERT_EQ(neg->particles().size(), 1u);
	neg->set_value("generation_rate", variant(0));
	neg->process(*owner_);
	EXPECT_TRUE(neg->particles().empty());
}

TEST_F(particles, point_positions_velocities_and_channels)
{
	auto s = create<point_particle_system>(factory({{"type", "point"},
	                                                {"generation_rate_millis", "1000"},
	                                                {"time_to_live", "100"},
	                                                {"velocity_x", "-3"},
	                                                {"velocity_y", "0"},
	                                                {"accel_x", "1000"},
	                                                {"accel_y", "500"},
	                                                {"alpha", "255"},
	                                                {"alpha_delta", "1"},
	                                                {"red", "300"},
	                                                {"pos_x", "2"}}));
	owner_->set_face_right(false);
	owner_->set_centi_pos(1050, -1050);
	s->process(*owner_);
	GTEST_ASSERT_EQ(s->particles().size(), 1u);
	const auto p0 = s->particles()[0];
	// Points are kept in 1024ths of a pixel. The owner's 10.50 pixels count as 10, and pos_x adds
	// 2 pixels, or 2048, even though the object faces left.
	EXPECT_EQ(p0.x, 10 * 1024 + 2048);
	// -10.50 pixels round down to -11, not towards zero to -10.
	EXPECT_EQ(p0.y, -11 * 1024);
	// A channel is one byte, so the 300 in the settings becomes 300 - 256 = 44.
	EXPECT_EQ(p0.rgba[0], 44);
	EXPECT_EQ(p0.rgba[3], 255);
	s->set_value("generation_rate", variant(0));
	s->process(*owner_);
	const auto p1 = s->particles()[0];
	// The point moves by the velocity it had before this cycle's acceleration. The -3 is not
	// mirrored for the left-facing object; only the acceleration is, as the next check shows.
	EXPECT_EQ(p1.x, p0.x - 3);
	// Facing left: -3 - 1; the vertical 0 + 0.5 truncates to 0.
	EXPECT_EQ(p1.velocity_x, -4);
	EXPECT_EQ(p1.velocity_y, 0);
	EXPECT_EQ(p1.rgba[3], 0) << "channels wrap";
	owner_->set_face_right(true);
	s->process(*owner_);
	// Facing right, the same acceleration counts forwards: -4 + 1 = -3. The facing is thus read
	// anew in each cycle and not fixed when the point is emitted.
	EXPECT_EQ(s->particles()[0].velocity_x, -3);

	// set_value of the offsets takes pixels, decimals truncated.
	s->set_value("pos_x", variant(decimal::from_raw_value(2700)));
	s->set_value("generation_rate", variant(1000));
	owner_->set_centi_pos(0, 0);
	s->process(*owner_);
	EXPECT_EQ(s->particles().back().x, 2 * 1024);
	EXPECT_TRUE(s->get_value("generation_rate").is_null());
}

TEST_F(particles, point_random_ranges)
{
	auto s = create<point_particle_system>(factory({{"type", "point"},
	                                                {"generation_rate_millis", "200000"},
	                                                {"time_to_live", "10"},
	                                                {"time_to_live_rand", "5"},
	                                                {"velocity_x_rand", "-4"},
	                                                {"pos_y_rand", "3"},
	                                                {"green_rand", "16"}}));
	// The fixed seed makes the draws repeatable, and 200 points are enough for each value of the
	// small ranges to turn up. The checks below ask for the complete sets, not just for values
	// inside the limits.
	std::srand(5);
	s->process(*owner_);
	GTEST_ASSERT_EQ(s->particles().size(), 200u);
	std::set<int> ttl, vx, green;
	for (const auto& p : s->particles()) {
		ttl.insert(p.time_to_live);
		vx.insert(p.velocity_x);
		green.insert(p.rgba[1]);
		EXPECT_GE(p.y, 0);
		EXPECT_LT(p.y, 3 * 1024);
	}
	EXPECT_EQ(ttl, (std::set<int>{10, 11, 12, 13, 14}));
	// In C++ the sign of a remainder follows the left operand, so a draw from rand() taken modulo
	// -4 still gives 0 to 3.
	EXPECT_EQ(vx, (std::set<int>{0, 1, 2, 3})) << "a negative range behaves like its magnitude";
	EXPECT_EQ(*green.begin(), 0);
	EXPECT_EQ(*green.rbegin(), 15);
}

TEST_F(particles, point_colour_lists)
{
	struct row {
		const char* colors;
		const char* expression;
		const char* ttl;
		const char* ttl_rand;
		std::vector<std::pair<int, std::uint32_t>> shown; // time to live, colour
	};
	// The rows fit one rule: the index is the last index less ttl / step, held inside the list,
	// where step is the longest life divided by the last index and at least 1. In the third row
	// four colours over 9 cycles give a step of 3, so ttl 6 shows index 3 - 2 = 1. That row also
	// shows the expression's colours following those of the list, and the second that spaces,
	// blank entries and a 0x prefix are accepted.
	const row rows[] = {
	    {"ff0000ff,0000ffff", "", "10", "0", {{10, 0xff0000ff}, {9, 0x0000ffff}, {0, 0x0000ffff}}},
	    {" 0xff000080 , , 00ff00 ", "", "10", "0", {{10, 0xff000080}, {5, 0x0000ff00}}},
	    {"01,02",
	     "[[255,0,0,255],[0,0,255,128]]",
	     "9",
	     "0",
	     {{9, 0x00000001}, {6, 0x00000002}, {3, 0xff0000ff}, {0, 0x0000ff80}}},
	    // Maximum 8 with four colours: each colour 2 cycles, and 8 itself stays on the first.
	    {"11,22,33,44", "", "4", "4", {{8, 0x11}, {7, 0x11}, {6, 0x11}, {5, 0x22}, {1, 0x44}}},
	    // More colours than cycles of life: one cycle each, never outside the list.
	    {"11,22,33,44,55", "", "2", "0", {{2, 0x33}, {1, 0x44}, {0, 0x55}, {-4, 0x55}, {50, 0x11}}},
	};
	for (const row& r : rows) {
		objects_test::attributes attrs = {{"type", "point"},
		                                  {"colors", r.colors},
		                                  {"time_to_live", r.ttl},
		                                  {"time_to_live_rand", r.ttl_rand},
		                                  {"colors_expression", r.expression}};
		// The factory is kept in a variable because info below is a reference into it.
		const auto f = factory(attrs);
		const point_particle_info& info = dynamic_cast<const point_particle_system_factory&>(*f).info_;
		for (const auto& s : r.shown) {
			EXPECT_EQ(info.color_for(s.first), s.second) << r.colors << " ttl " << s.first;
		}
	}
	// A colour in the expression needs all four channels; one with three ends the process as the
	// factory is made. The optional spaces in the pattern accept either way of printing a list.
	EXPECT_DEATH(factory({{"type", "point"}, {"colors_expression", "[[1,2,3]]"}}),
	             "UNEXPECTED colors_expression: \\[1, ?2, ?3\\]");
}

TEST_F(particles, point_dot_size_follows_double_scale)
{
	EXPECT_EQ(
	    dynamic_cast<const point_particle_system_factory&>(*factory({{"type", "point"}, {"dot_size", "3"}}))
	        .info_.dot_size,
	    6);
	// The size is worked out as the factory is made and stored in its info_, so the flag has to be
	// set before the second factory is created.
	graphics::prefs::set_double_scale_flag_for_testing(-2);
	EXPECT_EQ(
	    dynamic_cast<const point_particle_system_factory&>(*factory({{"type", "point"}, {"dot_size", "3"}}))
	        .info_.dot_size,
	    3);
}

TEST_F(particles, weather_defaults_and_motion)
{
	std::srand(3);
	auto s = create<weather_particle_system>(factory({{"type", "weather"}}));
	GTEST_ASSERT_EQ(s->particles().size(), 1500u);
	std::set<float> speeds;
	for (const auto& p : s->particles()) {
		EXPECT_GE(p.x, 0);
		EXPECT_LT(p.x, 1000);
		EXPECT_GE(p.y, 0);
		EXPECT_LT(p.y, 1000);
		// Starting places are whole pixels, which lets the rows below give exact positions after a
		// number of cycles.
		EXPECT_EQ(p.x, float(int(p.x)));
		speeds.insert(p.speed);
	}
	// The default speed is 5 plus a draw of 0, 1 or 2. Among 1500 particles all three turn up.
	EXPECT_EQ(speeds, (std::set<float>{5, 6, 7}));

	struct row {
		const char* vx;
		const char* vy;
		const char* vrand;
		float dir_x, dir_y;
		std::vector<std::pair<int, int>> draws; // (modulus, value) of the first rand() draws
		std::vector<std::pair<int, std::pair<float, float>>> after; // cycles, position
	};
	// Velocity 3, 4 has a length of 5, hence the direction 0.6, 0.8. From 100, 100 one cycle gives
	// 103, 104, and 40 give 220, 260, which wrap at 200 to 20, 60. Moving left, a position keeps
	// its sign as it wraps: 2 falls to -198 after 40 cycles, and the next step to -203 comes back
	// as -3.
	const row rows[] = {
	    {"3",
	     "4",
	     "0",
	     0.6f,
	     0.8f,
	     {{200, 100}, {200, 100}},
	     {{1, {103, 104}}, {2, {106, 108}}, {40, {20, 60}}}},
	    // Speed 3.236 moves exactly as far as the base speed: the fractions are lost.
	    {"1", "2", "2", 0.4472136f, 0.8944272f, {{200, 100}, {200, 100}, {2, 1}}, {{1, {101, 102}}}},
	    {"-5", "0", "0", -1, 0, {{200, 2}}, {{1, {-3, -1}}, {40, {-198, -1}}, {41, {-3, -1}}}},
	    // No velocity, no direction: the particles stay put.
	    {"0", "0", "0", 0, 0, {{200, 50}, {200, 60}}, {{1, {50, 60}}, {10, {50, 60}}}},
	};
	for (const row& r : rows) {
		std::srand(level_test::seed_for(r.draws));
		auto w = create<weather_particle_system>(factory({{"type", "weather"},
		                                                  {"number_of_particles", "1"},
		                                                  {"repeat_period", "200"},
		                                                  {"velocity_x", r.vx},
		                                                  {"velocity_y", r.vy},
		                                                  {"velocity_rand", r.vrand}}));
		EXPECT_FLOAT_EQ(w->direction_x(), r.dir_x);
		EXPECT_FLOAT_EQ(w->direction_y(), r.dir_y);
		GTEST_ASSERT_EQ(w->particles().size(), 1u);
		int done = 0;
		for (const auto& a : r.after) {
			// The cycle numbers in a row are totals from the start, so done carries on from one
			// check to the next: after checks at 1 and 2, reaching 40 takes 38 more.
			for (; done < a.first; ++done) {
				w->process(*owner_);
			}
			// A negative y in a row means that it is not checked, and the particle is then
			// compared with itself. The leftward row fixes only the first draw, so its y is not
			// known beforehand.
			const float want_y = a.second.second < 0 ? w->particles()[0].y : a.second.second;
			EXPECT_EQ(w->particles()[0].x, a.second.first) << r.vx << "," << r.vy << " after " << a.first;
			EXPECT_EQ(w->particles()[0].y, want_y) << r.vx << "," << r.vy << " after " << a.first;
		}
	}
}

// Velocities of the least int: the base speed is the length of that velocity, and the direction points
// along it.
TEST_F(particles, drifting_velocities_at_the_ends_of_int_have_a_length)
{
	for (const char* kind : {"weather", "water"}) {
		SCOPED_TRACE(kind);
		auto s = create<drifting_particle_system>(factory({{"type", kind},
		                                                  {"number_of_particles", "3"},
		                                                  {"velocity_x", "-2147483648"},
		                                                  {"velocity_y", "-2147483648"}}));
		// The squares of the two components add up to 2^63, one more than a signed 64-bit integer
		// holds, so the length cannot be taken with integer arithmetic.
		EXPECT_FLOAT_EQ(s->base_velocity(), 2147483648.0f * std::sqrt(2.0f));
		EXPECT_FLOAT_EQ(s->direction_x(), -1 / std::sqrt(2.0f));
		EXPECT_FLOAT_EQ(s->direction_y(), -1 / std::sqrt(2.0f));
	}
}

TEST_F(particles, weather_and_water_refuse_unusable_settings)
{
	for (const char* kind : {"weather", "water"}) {
		// Each setting is tried alone, the others keeping their defaults, so that each has to
		// empty the system by itself. A period of 0 would otherwise be a divisor when positions
		// are wrapped.
		for (const objects_test::attributes& attrs :
		     {objects_test::attributes{{"repeat_period", "0"}},
		      objects_test::attributes{{"repeat_period", "-10"}},
		      objects_test::attributes{{"number_of_particles", "-5"}}}) {
			zml::node_ptr n = make_node("particle_system", attrs);
			n->set_attr("type", zml::value(kind));
			particle_system_ptr s = particle_system_factory::create_factory(n)->create(*owner_);
			// Making and processing such a system must both work quietly: the settings are not a
			// data error, they just leave it without particles.
			s->process(*owner_);
			if (auto w = dynamic_cast<weather_particle_system*>(s.get())) {
				EXPECT_TRUE(w->particles().empty()) << kind;
			}
			if (auto w = dynamic_cast<water_particle_system*>(s.get())) {
				EXPECT_TRUE(w->particles().empty()) << kind;
			}
		}
	}
}

TEST_F(particles, water_defaults_area_and_velocity)
{
	std::srand(21);
	auto s = create<water_particle_system>(factory({{"type", "water"}}));
	GTEST_ASSERT_EQ(s->particles().size(), 1500u);
	std::set<float> speeds;
	for (const auto& p : s->particles()) {
		speeds.insert(p.speed);
	}
	EXPECT_EQ(speeds, (std::set<float>{5, 6, 7}));
	EXPECT_FLOAT_EQ(s->direction_y(), -1);
	EXPECT_EQ(s->area(), rect(0, 0, 2, 2));

	s->set_value("area", variant("100,100,299,199"));
	// Both corners belong to the area, so the width is 299 - 100 + 1 = 200 and the height 199 -
	// 100 + 1 = 100.
	EXPECT_EQ(s->area(), rect(100, 100, 200, 100));
	s->set_value("area", variant(5));
	// A value that is neither a text nor a list of four numbers leaves the area as it was; the
	// list of three below is turned down in the same way.
	EXPECT_EQ(s->area(), rect(100, 100, 200, 100));
	std::vector<variant> three = {variant(1), variant(2), variant(3)};
	s->set_value("area", variant(&three));
	EXPECT_EQ(s->area(), rect(100, 100, 200, 100));
	// The area is moved away first. Without this the next check would also pass if the list of
	// corners had been ignored.
	s->set_value("area", variant("0,0,9,9"));
	// The corners come in the wrong order, right and bottom first, and must be sorted to give the
	// same rectangle as the text above.
	std::vector<variant> corners = {variant(299), variant(199), variant(100), variant(100)};
	s->set_value("area", variant(&corners));
	EXPECT_EQ(s->area(), rect(100, 100, 200, 100));
	EXPECT_TRUE(s->get_value("area").is_null());

	auto v = create<water_particle_system>(
	    factory({{"type", "water"}, {"velocity_x", "3"}, {"velocity_y", "4"}, {"velocity_rand", "0"}}));
	EXPECT_FLOAT_EQ(v->direction_x(), 0.6f);
	EXPECT_FLOAT_EQ(v->direction_y(), 0.8f);
	v->set_value("velocity_x", variant(6));
	// The new velocity is divided by the base speed of 5 fixed when the system was made: 6 / 5 =
	// 1.2. The base speed is not worked out again, so y keeps its 0.8 and the direction is no
	// longer of length 1.
	EXPECT_FLOAT_EQ(v->direction_x(), 1.2f);
	EXPECT_FLOAT_EQ(v->direction_y(), 0.8f);

	// A system made still keeps its direction at (0, 0) whatever is set later.
	auto still = create<water_particle_system>(
	    factory({{"type", "water"}, {"velocity_x", "0"}, {"velocity_y", "0"}, {"velocity_rand", "0"}}));
	still->set_value("velocity_x", variant(4));
	EXPECT_EQ(still->direction_x(), 0.0f);
	EXPECT_EQ(still->direction_y(), 0.0f);

	std::srand(level_test::seed_for({{200, 7}, {200, 2}}));
	auto up = create<water_particle_system>(factory(
	    {{"type", "water"}, {"number_of_particles", "1"}, {"repeat_period", "200"}, {"velocity_rand", "0"}}));
	up->process(*owner_);
	// With no random part the default motion is 5 pixels up a cycle, so y goes from 2 to -3. Forty
	// more cycles take it 200 further, to -203, which wraps at the period of 200 to -3 again.
	EXPECT_EQ(up->particles()[0].y, -3);
	for (int i = 0; i != 40; ++i) {
		up->process(*owner_);
	}
	EXPECT_EQ(up->particles()[0].y, -3);
	EXPECT_EQ(up->particles()[0].x, 7);
}

TEST_F(particles, water_dot_size_table)
{
	struct row {
		const char* text;
		int flag;
		int size;
	};
	// A flag of -1 keeps the size given, and -2 halves it, dropping the fraction: 3 gives 1 and 4
	// gives 2. A size of 1 would halve to 0 and is held at 1, so a dot does not vanish.
	const row rows[] = {{"3", -1, 3}, {"3", -2, 1}, {"4", -1, 4}, {"4", -2, 2}, {"1", -2, 1}, {"", -1, 1}};
	for (const row& r : rows) {
		graphics::prefs::set_double_scale_flag_for_testing(r.flag);
		const auto f = factory({{"type", "water"}, {"dot_size", r.text}});
		EXPECT_EQ(dynamic_cast<const water_particle_system_factory&>(*f).info_.dot_size, r.size)
		    << r.text << " " << r.flag;
	}
}
