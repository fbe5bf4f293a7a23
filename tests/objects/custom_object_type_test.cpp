// Tests of object types built from markup: the record's keys and defaults, solidity masks, animations and
// the frame choice, handlers, variables, properties, functions, sub-types and the definition registration.
#include "objects/custom_object_type.hpp"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/solid_map.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

using objects_test::object_text;

// Calls the constructor directly, so two calls with the same text give two separate types. The
// texture manager has to exist first, as building a type reads its frames. What the parser or the
// constructor throws passes on to the caller, which the tests of refused types rely on.
custom_object_type_ptr build(const std::string& text)
{
	objects_test::ensure_texture_manager();
	return custom_object_type_ptr(new custom_object_type(zml::parse_zml(text)));
}

// Pass false when the body brings its own animations and their order or number matters, or when
// the type must have none. With true an animation is added, without which the constructor refuses
// the node.
custom_object_type_ptr build_object(const std::string& body, bool add_animation = true)
{
	return build(object_text("crate", body, add_animation));
}

TEST(object_type, a_node_with_one_animation_takes_every_default)
{
	// The corners of the rectangle are inclusive: 0 to 9 is 10 wide and 0 to 4 is 5 high. At scale
	// 2 that makes 20 by 10, so the mass checked below is 200.
	const custom_object_type_ptr t =
	    build_object("[animation]\nid=\"stand\"\ncollide=\"0,0,9,4\"\n[/animation]\n", false);
	EXPECT_EQ(t->id(), "crate");
	EXPECT_EQ(t->hitpoints(), 1);
	// A timer_frequency of 0 is a value of its own in the next test, so the unset state needs a
	// number apart from it.
	EXPECT_EQ(t->timer_frequency(), -1);
	EXPECT_EQ(t->zorder(), 0);
	EXPECT_EQ(t->zsub_order(), 0);
	EXPECT_TRUE(t->body_harmful());
	EXPECT_TRUE(t->respawns());
	EXPECT_TRUE(t->serializable());
	EXPECT_TRUE(t->adjust_feet_on_animation_change());
	EXPECT_TRUE(t->has_feet());
	for (bool flag : {t->is_human(), t->goes_inactive_only_when_standing(), t->dies_on_inactive(),
	                  t->always_active(), t->body_passthrough(), t->ignore_collide(), t->object_level_collisions(),
	                  t->affected_by_currents(), t->is_vehicle(), t->use_image_for_collisions(),
	                  t->no_move_to_standing(), t->reverse_global_vertical_zordering(), t->has_solid()}) {
		EXPECT_FALSE(flag);
	}
	EXPECT_EQ(t->traction(), 1000);
	EXPECT_EQ(t->surface_friction(), 100);
	EXPECT_EQ(t->surface_traction(), 100);
	EXPECT_EQ(t->friction(), 0);
	EXPECT_EQ(t->traction_in_air(), 0);
	EXPECT_EQ(t->traction_in_water(), 0);
	EXPECT_EQ(t->activation_border(), 100);
	// The defaults point in opposite directions: a type without a solid area has no solid bit,
	// while both collide masks have all 32 bits set.
	EXPECT_EQ(t->solid_dimensions(), 0u);
	EXPECT_EQ(t->weak_solid_dimensions(), 0u);
	EXPECT_EQ(t->collide_dimensions(), 0xFFFFFFFFu);
	EXPECT_EQ(t->weak_collide_dimensions(), 0xFFFFFFFFu);
	// The collision rectangle 10 by 5 at the default scale 2.
	EXPECT_EQ(t->mass(), 10 * 2 * 5 * 2);
	EXPECT_EQ(t->parallax_scale_millis(), nullptr);
	EXPECT_TRUE(t->tags().empty());
	EXPECT_FALSE(t->solid());
	EXPECT_FALSE(t->platform());
	EXPECT_FALSE(t->node());
	EXPECT_FALSE(t->editor_info());
	EXPECT_FALSE(t->next_animation_formula());
	// The constants object exists even when the markup has no [consts] element. The assertion
	// stops the test before a null one would be dereferenced.
	GTEST_ASSERT_TRUE(t->consts());
	EXPECT_TRUE(t->consts()->values().empty());
	// Both getters must lead to the same frame object, not to equal copies, so the addresses are
	// compared.
	EXPECT_EQ(&t->default_frame(), t->default_frame_ptr().get());
	EXPECT_EQ(t->default_frame().id(), "stand");

	// Without a collision rectangle the mass is 0.
	EXPECT_EQ(build_object("")->mass(), 0);
}

// Integers read their leading digits, so "12abc" gives 12 and "abc" gives 0, while an empty text
// counts as not given and leaves hitpoints at 1. For flags "yes" and "true" are true and "YES" and
// "1" are false; an empty text keeps the default. Taking collisions from the image overrides
// has_feet="yes" and makes the type solid.
TEST(object_type, integer_and_flag_texts_read_like_atoi_and_yes_or_true)
{
	// A row sets one of the two member pointers and leaves the other null. Flags share the integer
	// column, where false is 0 and true is 1.
	const struct {
		const char* attrs;
		int (custom_object_type::*get_int)() const;
		bool (custom_object_type::*get_flag)() const;
		int expected;
	} cases[] = {
	    {"hitpoints=\"12abc\"", &custom_object_type::hitpoints, nullptr, 12},
	    {"hitpoints=\"abc\"", &custom_object_type::hitpoints, nullptr, 0},
	    {"hitpoints=\"  -3\"", &custom_object_type::hitpoints, nullptr, -3},
	    {"hitpoints=\"\"", &custom_object_type::hitpoints, nullptr, 1},
	    {"timer_frequency=\"0\"", &custom_object_type::timer_frequency, nullptr, 0},
	    {"mass=\"0\"", &custom_object_type::mass, nullptr, 0},
	    {"traction=\"250\"", &custom_object_type::traction, nullptr, 250},
	    {"activation_border=\"40\"", &custom_object_type::activation_border, nullptr, 40},
	    {"passenger_x=\"7\"", &custom_object_type::passenger_x, nullptr, 7},
	    {"teleport_offset_y=\"-5\"", &custom_object_type::teleport_offset_y, nullptr, -5},
	    {"body_harmful=\"no\"", nullptr, &custom_object_type::body_harmful, false},
	    {"body_harmful=\"\"", nullptr, &custom_object_type::body_harmful, true},
	    {"is_human=\"YES\"", nullptr, &custom_object_type::is_human, false},
	    {"is_human=\"true\"", nullptr, &custom_object_type::is_human, true},
	    {"vehicle=\"yes\"", nullptr, &custom_object_type::is_vehicle, true},
	    {"respawns=\"1\"", nullptr, &custom_object_type::respawns, false},
	    {"has_feet=\"no\"", nullptr, &custom_object_type::has_feet, false},
	    {"has_feet=\"yes\"\nuse_image_for_collisions=\"yes\"", nullptr, &custom_object_type::has_feet, false},
	    {"use_image_for_collisions=\"yes\"", nullptr, &custom_object_type::has_solid, true},
	};
	for (const auto& c : cases) {
		const custom_object_type_ptr t = build_object(c.attrs);
		// The inner parentheses are needed because a call binds tighter than the member pointer
		// operator. Both branches give an int, the flag one by promotion from bool.
		const int got = c.get_int != nullptr ? ((*t).*c.get_int)() : ((*t).*c.get_flag)();
		EXPECT_EQ(got, c.expected) << c.attrs;
	}
}

// With no solid_dimensions text, a solid area, a platform area or image collisions each turn both
// masks to all bits. A given text replaces that default, so "level_only" beside a solid area
// leaves 0. A name marked with ~ goes into the weak mask alone, while a plain name goes into both:
// "t_dim_p, ~t_dim_q" gives p for solid and p | q for weak.
TEST(object_type, solid_masks_take_their_defaults_before_the_animations)
{
	const std::uint32_t all = 0xFFFFFFFFu;
	// Ids are handed out by name for the whole process, so the bit depends on which names came
	// earlier. The expected masks are therefore worked out from the ids and not written as fixed
	// numbers.
	const std::uint32_t p = solid_dimension_bit(get_solid_dimension_id("t_dim_p"));
	const std::uint32_t q = solid_dimension_bit(get_solid_dimension_id("t_dim_q"));
	const struct {
		const char* body;
		std::uint32_t solid, weak_solid;
		bool has_solid;
	} cases[] = {
	    {"", 0, 0, false},
	    {"solid_area=\"0,0,9,9\"", all, all, true},
	    {"use_image_for_collisions=\"yes\"", all, all, true},
	    {"platform_area=\"0,0,9,0\"", all, all, false},
	    {"solid_area=\"0,0,9,9\"\nsolid_dimensions=\"level_only\"", 0, 0, true},
	    {"solid_dimensions=\"~t_dim_p\"", 0, p, false},
	    {"solid_dimensions=\"t_dim_p, ~t_dim_q\"", p, p | q, false},
	    {"solid_dimensions=\" ~t_dim_q,,t_dim_p,level_only\"", p, p | q, false},
	    // A frame's own solid area makes the type solid, but the masks stay.
	    {"[animation]\nid=\"normal\"\nsolid_area=\"0,0,9,9\"\n[/animation]", 0, 0, true},
	};
	for (const auto& c : cases) {
		// The last row brings its own animation, so the helper must not add another. The search in
		// the text decides this row by row.
		const custom_object_type_ptr t = build(object_text("crate", c.body, std::string(c.body).find("[animation]") == std::string::npos));
		EXPECT_EQ(t->solid_dimensions(), c.solid) << c.body;
		EXPECT_EQ(t->weak_solid_dimensions(), c.weak_solid) << c.body;
		EXPECT_EQ(t->has_solid(), c.has_solid) << c.body;
		// No row sets collide_dimensions, so that mask must stay full whatever happens to the
		// solid ones.
		EXPECT_EQ(t->collide_dimensions(), all) << c.body;
	}
	const custom_object_type_ptr collide = build_object("collide_dimensions=\"~t_dim_p,t_dim_q\"");
	// The ~ mark works here as it does for solid masks: t_dim_p is left out of the strict mask and
	// kept in the weak one.
	EXPECT_EQ(collide->collide_dimensions(), q);
	EXPECT_EQ(collide->weak_collide_dimensions(), p | q);

	// A name whose id is 32 or more sets no bit, and is not an error.
	for (int n = get_num_solid_dimensions(); n < 33; ++n) {
		// Registers names until at least 33 are known. With 10 known beforehand the loop adds
		// t_filler_10 to t_filler_32, which is 23 names, and the next new name lies past the 32
		// bits of a mask.
		get_solid_dimension_id("t_filler_" + std::to_string(n));
	}
	get_solid_dimension_id("t_dim_beyond");
	// t_dim_p was registered at the top of the test, before the fillers, so it still has a bit
	// while t_dim_beyond adds none.
	EXPECT_EQ(build_object("solid_dimensions=\"t_dim_beyond,t_dim_p\"")->solid_dimensions(), p);
}

// One parallax attribute is enough to make the pair, and the missing half becomes 1000. An empty
// text counts as not given, so it makes no pair at all, whereas "0" is a real value.
TEST(object_type, parallax_tags_children_and_consts)
{
	const struct {
		const char* attrs;
		int x, y; // -1: no pair
	} parallax[] = {
	    {"parallax_scale_x=\"500\"", 500, 1000},
	    {"parallax_scale_y=\"250\"", 1000, 250},
	    {"parallax_scale_x=\"0\"\nparallax_scale_y=\"3x\"", 0, 3},
	    {"parallax_scale_x=\"\"", -1, -1},
	};
	for (const auto& c : parallax) {
		const custom_object_type_ptr t = build_object(c.attrs);
		if (c.x < 0) {
			EXPECT_EQ(t->parallax_scale_millis(), nullptr) << c.attrs;
		} else {
			// Stops the test here on null, since the next line dereferences the pointer.
			GTEST_ASSERT_NE(t->parallax_scale_millis(), nullptr) << c.attrs;
			EXPECT_EQ(*t->parallax_scale_millis(), std::make_pair(c.x, c.y)) << c.attrs;
		}
	}

	const custom_object_type_ptr t = build_object("tags=\" heavy,, wooden , heavy\"\n"
	                                              "[child]\nchild_id=\"lid\"\nn=\"1\"\n[/child]\n"
	                                              "[child]\nchild_id=\"lid\"\nn=\"2\"\n[/child]\n"
	                                              "[consts]\nSPEED=\"3\"\nlower=\"'x'\"\n[/consts]\n");
	// The tag text is split at commas, trimmed and stripped of empty pieces, and the repeated
	// "heavy" falls onto the same key. Four commas' worth of pieces thus leave two tags.
	GTEST_ASSERT_EQ(t->tags().size(), 2u);
	EXPECT_EQ(t->tags().at("heavy"), variant(1));
	EXPECT_EQ(t->tags().at("wooden"), variant(1));
	GTEST_ASSERT_TRUE(t->get_child("lid"));
	// Two [child] elements share the id "lid", and the later one replaces the earlier.
	EXPECT_EQ(t->get_child("lid")->attr("n").str(), "2");
	EXPECT_FALSE(t->get_child("box"));
	EXPECT_EQ(t->consts()->values().size(), 2u);
	EXPECT_EQ(t->consts()->get_value("SPEED"), variant(3));
	// Constant texts are evaluated as formulas, so the inner quotes make the value the string x.
	// Lower-case names are kept as well.
	EXPECT_EQ(t->consts()->get_value("lower"), variant("x"));
}

TEST(object_type, animations_by_id_with_duplicates_and_the_first_as_default)
{
	// The duplicates count is the total number of entries, not the number of extra ones: 3 gives
	// three entries for the first "walk", and the second "walk" adds one more to the same list,
	// making 4. Values below 1, such as -4, still give one entry.
	const custom_object_type_ptr t = build_object("[animation]\nid=\"walk\"\nduplicates=\"3\"\nduration=\"1\"\n[/animation]\n"
	                                              "[animation]\nid=\"walk\"\nduration=\"2\"\n[/animation]\n"
	                                              "[animation]\nid=\"normal\"\nduplicates=\"1\"\n[/animation]\n"
	                                              "[animation]\nid=\"alone\"\nduplicates=\"-4\"\n[/animation]\n",
	                                              false);
	GTEST_ASSERT_EQ(t->frames().size(), 3u);
	const custom_object_type::frame_list& walk = t->frames().at("walk");
	GTEST_ASSERT_EQ(walk.size(), 4u);
	// Pointers are compared: the duplicates are entries that share one frame object, while the
	// second "walk" element has a frame of its own.
	EXPECT_EQ(walk[0], walk[1]);
	EXPECT_EQ(walk[0], walk[2]);
	EXPECT_NE(walk[0], walk[3]);
	EXPECT_EQ(walk[3]->frame_duration(), 2);
	EXPECT_EQ(t->frames().at("normal").size(), 1u);
	EXPECT_EQ(t->frames().at("alone").size(), 1u);
	// Ids in key order, each once; the first element is the default, not "normal".
	GTEST_ASSERT_EQ(t->available_frames().num_elements(), 3u);
	EXPECT_EQ(t->available_frames()[0], variant("alone"));
	EXPECT_EQ(t->available_frames()[1], variant("normal"));
	EXPECT_EQ(t->available_frames()[2], variant("walk"));
	// The default follows the order in the markup. In key order "alone" would come first.
	EXPECT_EQ(t->default_frame_ptr(), walk[0]);
	// An animation really called "normal" is found under its id. The fallback to the default frame
	// applies only when there is none, as the frame choice test shows.
	EXPECT_EQ(&t->get_frame("normal"), t->frames().at("normal")[0].get());
}

// Each copy of an animation is held: a count past what a choice needs is read as the bound and said,
// instead of taking gigabytes before the type is made.
TEST(object_type, duplicates_past_the_bound_are_held_to_it)
{
	// The rows sit on both sides of the bound: 1024 passes silently and 1025 is the first to be
	// cut. The last number does not fit in 32 bits and must also end at 1024, not wrap round to
	// something small.
	const struct {
		const char* duplicates;
		std::size_t copies;
		bool said;
	} cases[] = {
	    {"1024", 1024, false}, {"1025", 1024, true}, {"2147483647", 1024, true}, {"99999999999", 1024, true}};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		const custom_object_type_ptr t = build_object(
		    std::string("[animation]\nid=\"walk\"\nduplicates=\"") + c.duplicates + "\"\n[/animation]\n", false);
		// The capture is ended before the checks, so that it covers the build alone. Googletest
		// allows one stderr capture at a time, so each round has to close its own before the next
		// opens.
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(t->frames().at("walk").size(), c.copies) << c.duplicates;
		// The message quotes the attribute as it was written, so even a number too large for an
		// int appears in full. When nothing was cut, the output must be empty.
		EXPECT_EQ(said, c.said ? std::string("object crate: duplicates=\"") + c.duplicates +
		                             "\" lies outside the 1024 copies an animation may have: read as 1024\n"
		                       : std::string())
		    << c.duplicates;
	}
}

TEST(object_type, the_frame_choice_draws_from_rand_only_among_several)
{
	// The "walk" list holds four entries, three for the frame of duration 1 and one for the frame
	// of duration 2. That is where the weights come from. "spin" has three entries for a single
	// frame, and "stand" has one.
	const custom_object_type_ptr t = build_object("[animation]\nid=\"walk\"\nduplicates=\"3\"\nduration=\"1\"\n[/animation]\n"
	                                              "[animation]\nid=\"walk\"\nduration=\"2\"\n[/animation]\n"
	                                              "[animation]\nid=\"stand\"\n[/animation]\n"
	                                              "[animation]\nid=\"spin\"\nduplicates=\"3\"\n[/animation]\n",
	                                              false);
	const custom_object_type::frame_list& walk = t->frames().at("walk");

	// The same sequence drawn by hand picks the same frames, weighted 3 to 1.
	std::srand(17);
	std::vector<const frame*> picked;
	for (int n = 0; n < 200; ++n) {
		picked.push_back(&t->get_frame("walk"));
	}
	std::srand(17);
	int first = 0;
	for (int n = 0; n < 200; ++n) {
		// One draw is made per choice and taken modulo the list length. A draw of 7 gives 7 % 4 =
		// 3, the second element's frame, while remainders 0 to 2 all give the first one.
		const unsigned int r = static_cast<unsigned int>(std::rand());
		EXPECT_EQ(picked[n], walk[r % 4].get()) << n;
		first += picked[n] == walk[0].get();
	}
	// About 150 of 200 picks are expected to be the first frame. The bounds are loose because the
	// sequence of rand depends on the C library; below 200 means the other frame was picked too.
	EXPECT_GT(first, 100);
	EXPECT_LT(first, 200);

	// One candidate: no draw, so the sequence goes on where it was.
	std::srand(5);
	// Notes the first number after seed 5, then seeds again so that the same number is next in
	// line. If the call in between draws, the number is used up and the comparison shows it.
	const int expected = std::rand();
	std::srand(5);
	EXPECT_EQ(&t->get_frame("stand"), t->frames().at("stand")[0].get());
	EXPECT_EQ(std::rand(), expected);
	// One element with duplicates: always that frame, but a draw is made.
	std::srand(5);
	// The decision to draw depends on the length of the list, not on how many different frames are
	// in it.
	EXPECT_EQ(&t->get_frame("spin"), t->frames().at("spin")[0].get());
	EXPECT_NE(std::rand(), expected);
	// "normal" falls back to the first animation.
	EXPECT_EQ(&t->get_frame("normal"), walk[0].get());
}

TEST(object_type_death, unknown_frames_and_particle_systems_end_the_program)
{
	const custom_object_type_ptr t = build_object("");
	// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run and
	// t stays usable for the next check. Only "normal" has a fallback; another unknown id is
	// fatal.
	EXPECT_EXIT(t->get_frame("jump"), ::testing::ExitedWithCode(1), "DATA ERROR: UNKNOWN FRAME jump IN crate\n");
	EXPECT_EXIT(t->get_particle_system_factory("smoke"), ::testing::ExitedWithCode(1),
	            "DATA ERROR: Unknown particle system type in crate: smoke\n");
	// The type has no variations, so even an empty list of names is refused.
	EXPECT_EXIT(t->get_variation(std::vector<std::string>()), ::testing::ExitedWithCode(1),
	            "DATA ERROR: tried to set variation in object which has no variations\n");
	// A kind no system has stops the type's reading by name.
	EXPECT_DEATH(build_object("[particle_system]\nid=\"smoke\"\ntype=\"sparks\"\n[/particle_system]"),
	             "ASSERTION FAILED: Unrecognized particle system type: sparks\n");
}

TEST(object_type, a_node_without_animation_is_refused_by_name)
{
	// A try block is used in place of EXPECT_THROW because the text of the error is checked too:
	// it must name the type.
	try {
		build_object("mass=\"10\"", false);
		// Reached only when the constructor returns, which is the failure this test looks for.
		ADD_FAILURE() << "built a type without animation";
	} catch (const custom_object_type::load_error& e) {
		EXPECT_EQ(e.message, "OBJECT TYPE 'crate' HAS NO ANIMATION");
	}
}

// A factory that makes nothing: the type only keeps it by name.
class fake_factory : public particle_system_factory
{
  public:
	explicit fake_factory(const std::string& type) : type(type) {}
	particle_system_ptr create(const entity&) const override { return particle_system_ptr(); }
	// Holds the type attribute the maker was given, so that the test can tell one factory from the
	// other.
	std::string type;
};

TEST(object_type, particle_factories_come_from_the_installed_maker_by_id)
{
	// The maker is shared by the whole process, so the old one is kept and put back for the tests
	// that follow.
	const particle_system_factory::maker old = particle_system_factory::set_maker([](zml::const_node_ptr node) {
		return const_particle_system_factory_ptr(new fake_factory(node->attr("type").str()));
	});
	const custom_object_type_ptr t = build_object("[particle_system]\nid=\"smoke\"\ntype=\"simple\"\n[/particle_system]\n"
	                                              "[particle_system]\nid=\"rain\"\ntype=\"weather\"\n[/particle_system]\n");
	// The maker can go back before the lookups, because the factories are made while the type is
	// built and the lookups only find them by id.
	particle_system_factory::set_maker(old);
	EXPECT_EQ(t->particle_factories().size(), 2u);
	// The cast gives null if the factory did not come from the maker above, so it also checks who
	// made it.
	const auto* smoke = dynamic_cast<const fake_factory*>(t->get_particle_system_factory("smoke").get());
	GTEST_ASSERT_NE(smoke, nullptr);
	EXPECT_EQ(smoke->type, "simple");
	EXPECT_EQ(dynamic_cast<const fake_factory*>(t->get_particle_system_factory("rain").get())->type, "weather");
}

// In name order the attributes are on_, on_process, on_t_aa_event, on_t_empty_event, on_t_zz_event
// and onx. on_process is built in and takes no new id, and onx lacks the prefix. That leaves three
// new ids in a row, one of them for the empty text, which gets an id but no handler.
TEST(object_type, handlers_get_event_ids_in_attribute_name_order)
{
	// Names never seen before in this process: ids are handed out as the
	// attributes are met, by name.
	const int before = get_object_event_id("t_handlers_probe");
	const custom_object_type_ptr t =
	    build_object("on_t_zz_event=\"2\"\non_t_aa_event=\"1\"\non_=\"3\"\non_t_empty_event=\"\"\non_process=\"4\"\nonx=\"5\"");
	// The type's frame events come first; then the handlers' names, by name.
	const int after = get_object_event_id("t_after_probe");
	// These lookups must come after the one for the probe. A name the type had not registered
	// would get its id only here, above the probe's, and the check on zz + 1 would fail.
	const int aa = get_object_event_id("t_aa_event");
	const int empty = get_object_event_id("t_empty_event");
	const int zz = get_object_event_id("t_zz_event");
	// Only "greater" can be asked here, because the frame events of the type may take ids between
	// the probe and the first handler.
	EXPECT_GT(aa, before);
	EXPECT_EQ(empty, aa + 1);
	EXPECT_EQ(zz, aa + 2);
	// "on_" alone names nothing: no event was made for the empty name by it.
	EXPECT_EQ(after, zz + 1);

	// The table reaches just far enough for the highest id with a handler.
	GTEST_ASSERT_EQ(t->event_handlers().size(), static_cast<std::size_t>(zz + 1));
	GTEST_ASSERT_TRUE(t->get_event_handler(aa));
	EXPECT_EQ(t->get_event_handler(aa)->str(), "1");
	EXPECT_EQ(t->get_event_handler(zz)->str(), "2");
	EXPECT_EQ(t->get_event_handler(OBJECT_EVENT_PROCESS)->str(), "4");
	EXPECT_EQ(t->get_event_handler(aa)->execute(), variant(1));
	// This id lies inside the table, where its entry is null. The ids zz + 1 and -1 lie outside
	// it, and they must answer null too instead of reading past the ends.
	EXPECT_FALSE(t->get_event_handler(empty));
	EXPECT_FALSE(t->get_event_handler(OBJECT_EVENT_DIE));
	EXPECT_FALSE(t->get_event_handler(zz + 1));
	EXPECT_FALSE(t->get_event_handler(-1));
}

TEST(object_type, the_handler_test_answers_as_the_table_for_every_id)
{
	// The test reads a bit for the first ids and the table's length for the
	// rest: handlers at both ends of the bit range and past it, an empty text
	// (no handler) on each side, and a variation, whose type is built from the
	// merged node.
	const custom_object_type_ptr t = build_object(
	    "on_start_level=\"1\"\non_cosmic_shift=\"2\"\non_die=\"3\"\non_timer=\"\"\non_t_probe_named=\"4\"\n"
	    "on_t_probe_empty=\"\"\n"
	    "[object_variation]\nid=\"lit\"\n[set]\n_target=self\non_process=\"5\"\n"
	    "on_t_probe_lit=\"6\"\n[/set]\n[/object_variation]");
	// The variation keeps the handlers of crate and adds two from its [set] element, so its table
	// and its bits must both be built anew.
	const const_custom_object_type_ptr lit = t->get_variation(std::vector<std::string>{"lit"});
	GTEST_ASSERT_TRUE(lit);
	const int named = get_object_event_id("t_probe_named");
	const int lit_named = get_object_event_id("t_probe_lit");
	// Makes sure that the named event really lies past the built-in ids, so that the part of the
	// test on table length is reached.
	EXPECT_GE(named, static_cast<int>(NUM_OBJECT_BUILTIN_EVENT_IDS));

	// The events with empty texts, timer and t_probe_empty, are missing from both lists on
	// purpose.
	const struct {
		const char* name;
		const custom_object_type* type;
		std::vector<int> handled;
	} cases[] = {
	    {"crate", t.get(), {OBJECT_EVENT_START_LEVEL, OBJECT_EVENT_DIE, OBJECT_EVENT_COSMIC_SHIFT, named}},
	    {"lit", lit.get(),
	     {OBJECT_EVENT_START_LEVEL, OBJECT_EVENT_PROCESS, OBJECT_EVENT_DIE, OBJECT_EVENT_COSMIC_SHIFT, named,
	      lit_named}},
	};
	for (const auto& c : cases) {
		// The loop runs from -2 to two ids past the last entry, so the three ways of asking are
		// also compared where there is no table entry.
		const int end = static_cast<int>(c.type->event_handlers().size()) + 3;
		std::vector<int> handled;
		for (int id = -2; id < end; ++id) {
			const game_logic::const_formula_ptr h = c.type->get_event_handler(id);
			// This getter hands out a bare pointer. It must be the very handler that the counted
			// pointer holds, or null where there is none.
			EXPECT_EQ(c.type->event_handler_in_place(id), h.get()) << c.name << " " << id;
			EXPECT_EQ(c.type->has_event_handler(id), h != nullptr) << c.name << " " << id;
			if (h) {
				handled.push_back(id);
			}
		}
		std::vector<int> expected = c.handled;
		// The loop collects ids in rising order, while the table above lists them without regard
		// to their numbers.
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(handled, expected) << c.name;
	}
}

// The base list serves as a store of compiled formulas. An attribute whose text equals the base's
// takes the base's formula object, and another text is compiled anew, even if only a space differs
// as in "2*3" and "2* 3".
TEST(object_type, base_handlers_are_shared_only_for_byte_identical_texts)
{
	custom_object_type::event_handler_list base;
	custom_object_type::init_event_handlers(zml::parse_zml("[x]\non_process=\"1 + 2\"\non_die=\"2*3\"\non_create=\"4\"\n[/x]\n"),
	                                        base);
	// The three null entries must reach OBJECT_EVENT_LOAD, which is written by index below.
	// Entries beyond them are made by init_event_handlers when an attribute needs them.
	custom_object_type::event_handler_list handlers(3);
	const game_logic::const_formula_ptr kept(new game_logic::formula(zml::value("9")));
	handlers[OBJECT_EVENT_LOAD] = kept;
	custom_object_type::init_event_handlers(zml::parse_zml("[x]\non_process=\"1 + 2\"\non_die=\"2* 3\"\non_timer=\"5\"\n[/x]\n"),
	                                        handlers, nullptr, &base);
	EXPECT_EQ(handlers[OBJECT_EVENT_PROCESS], base[OBJECT_EVENT_PROCESS]);
	GTEST_ASSERT_TRUE(handlers[OBJECT_EVENT_DIE]);
	EXPECT_NE(handlers[OBJECT_EVENT_DIE], base[OBJECT_EVENT_DIE]);
	EXPECT_EQ(handlers[OBJECT_EVENT_DIE]->str(), "2* 3");
	EXPECT_EQ(handlers[OBJECT_EVENT_TIMER]->str(), "5");
	// Entries no attribute names keep what they held.
	EXPECT_EQ(handlers[OBJECT_EVENT_LOAD], kept);
	// The base has a handler for create, but the new node does not name it. Base handlers are not
	// inherited by this call, only reused.
	EXPECT_FALSE(handlers[OBJECT_EVENT_CREATE]);

	// A text that does not compile passes its error on; what came before stays.
	custom_object_type::event_handler_list partial;
	EXPECT_THROW(custom_object_type::init_event_handlers(
	                 zml::parse_zml("[x]\non_create=\"1\"\non_die=\"1 +\"\n[/x]\n"), partial),
	             game_logic::formula_error);
	// Attributes are read by name, so on_create is compiled before on_die. The list has already
	// grown to hold the die entry when its text fails, which leaves that entry null.
	GTEST_ASSERT_EQ(partial.size(), static_cast<std::size_t>(OBJECT_EVENT_DIE + 1));
	EXPECT_TRUE(partial[OBJECT_EVENT_CREATE]);
	EXPECT_FALSE(partial[OBJECT_EVENT_DIE]);
}

TEST(object_type, variables_properties_and_the_definitions_that_know_them)
{
	// Variable texts are evaluated at once to values, while properties stay formulas. A second
	// [properties] element adds to the first, and its "fast" replaces the earlier one.
	const custom_object_type_ptr t = build_object("[vars]\nspeed=\"3\"\nname=\"'ant'\"\n[/vars]\n"
	                                              "[tmp]\ncount=\"0\"\n[/tmp]\n"
	                                              "[properties]\nfast=\"vars.speed * 2\"\nnothing=\"\"\n[/properties]\n"
	                                              "[properties]\nfast=\"vars.speed * 3\"\n[/properties]\n");
	EXPECT_EQ(t->variables().size(), 2u);
	EXPECT_EQ(t->variables().at("speed"), variant(3));
	EXPECT_EQ(t->variables().at("name"), variant("ant"));
	EXPECT_EQ(t->tmp_variables().at("count"), variant(0));

	const auto* vars = t->callable_definition().get_entry(custom_object_callable::lookup_slot("vars"));
	GTEST_ASSERT_NE(vars, nullptr);
	GTEST_ASSERT_NE(vars->type_definition, nullptr);
	// Slots follow the order of the keys, not that of the markup: "name" comes before "speed".
	// "count" is a [tmp] variable, so the definition for vars answers -1 for it.
	EXPECT_EQ(vars->type_definition->get_slot("name"), 0);
	EXPECT_EQ(vars->type_definition->get_slot("speed"), 1);
	EXPECT_EQ(vars->type_definition->get_slot("count"), -1);
	const auto* tmp = t->callable_definition().get_entry(custom_object_callable::lookup_slot("tmp"));
	GTEST_ASSERT_NE(tmp->type_definition, nullptr);
	EXPECT_EQ(tmp->type_definition->get_slot("count"), 0);
	// Another type's table, and the shared handler table, are untouched.
	EXPECT_EQ(build_object("")->callable_definition().get_entry(custom_object_callable::lookup_slot("vars"))->type_definition,
	          nullptr);
	EXPECT_EQ(custom_object_type::handler_definition().get_entry(custom_object_callable::lookup_slot("vars"))->type_definition,
	          nullptr);

	GTEST_ASSERT_EQ(t->properties().size(), 2u);
	EXPECT_EQ(t->properties().at("fast")->str(), "vars.speed * 3");
	// The empty property keeps its key, so it counts towards the two entries, but its formula is
	// null.
	EXPECT_FALSE(t->properties().at("nothing"));
}

TEST(object_type, functions_compile_into_the_types_own_table)
{
	// A type without functions of its own uses the shared table directly and gets no table to
	// itself.
	const custom_object_type_ptr plain = build_object("on_process=\"1\"");
	EXPECT_EQ(plain->function_symbols(), get_custom_object_functions_symbol_table());

	const custom_object_type_ptr t = build_object("functions=\"def t_triple(n) n * 3; def t_twice(n) n * 2\"\n"
	                                              "on_process=\"t_triple(t_twice(1))\"\n"
	                                              "[consts]\nTHREE=\"3\"\n[/consts]\n"
	                                              "on_die=\"THREE + 1\"");
	game_logic::function_symbol_table* table = t->function_symbols();
	GTEST_ASSERT_NE(table, get_custom_object_functions_symbol_table());
	// Names not found in the type's own table are looked up in the shared one behind it.
	EXPECT_EQ(table->backup(), get_custom_object_functions_symbol_table());
	EXPECT_EQ(table->function_names(), (std::vector<std::string>{"t_triple", "t_twice"}));
	// t_twice(1) is 2 and t_triple(2) is 6, so both functions were known when the handler
	// compiled.
	EXPECT_EQ(t->get_event_handler(OBJECT_EVENT_PROCESS)->execute(), variant(6));
	// Constants were in force while the handlers compiled.
	EXPECT_EQ(t->get_event_handler(OBJECT_EVENT_DIE)->execute(), variant(4));
	// The definitions stay in the type's table.
	EXPECT_TRUE(get_custom_object_functions_symbol_table()->function_names().empty());
}

TEST(object_type, sub_types_are_named_after_their_parent_and_registration_follows_the_last_built)
{
	// The hinge is nested in the lid, not in the crate, so the parent of each level can be told
	// apart in the ids.
	const custom_object_type_ptr t = build_object("[object_type]\nid=\"lid\"\n"
	                                              "[object_type]\nid=\"hinge\"\n[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n"
	                                              "[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n");
	GTEST_ASSERT_EQ(t->sub_objects().size(), 1u);
	const const_custom_object_type_ptr lid = t->find_sub_object("lid");
	GTEST_ASSERT_TRUE(lid);
	EXPECT_EQ(lid->id(), "crate.lid");
	// The prefix is the id as written in the parent's element, so it is "lid" and not "crate.lid".
	// The lookup goes one level down, which is why crate itself does not find the hinge.
	EXPECT_EQ(lid->find_sub_object("hinge")->id(), "lid.hinge");
	EXPECT_FALSE(t->find_sub_object("hinge"));
	// The parent finished last, so the name stands for its definition.
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), &t->callable_definition());

	custom_object_type_ptr first = build(object_text("first", ""));
	custom_object_type_ptr second = build(object_text("second", ""));
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), &second->callable_definition());
	// A type that dies takes back only its own registration.
	first.reset();
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), &second->callable_definition());
	second.reset();
	// The name is not handed back to an earlier type: crate is still alive here, yet the entry
	// ends up null.
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), nullptr);

	// A type whose handlers do not compile is never made: it leaves no
	// registration behind.
	const custom_object_type_ptr third = build(object_text("third", ""));
	// The third type is alive and registered when this build starts. The failing type takes the
	// name over and removes it again on the way out, so the result is null and not the third
	// type's definition.
	EXPECT_THROW(build(object_text("broken", "on_process=\"1 +\"")), game_logic::formula_error);
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), nullptr);
	EXPECT_THROW(build(object_text("broken", "functions=\"def f(\"")), game_logic::formula_error);
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), nullptr);
}

TEST(object_type, editor_information_is_read_from_its_element)
{
	const custom_object_type_ptr t = build_object("[editor_info]\ncategory=\"props\"\nhelp=\"A box.\"\n"
	                                              "[var]\nname=\"target\"\ntype=\"label\"\ninfo=\"dest\"\n[/var]\n"
	                                              "[var]\nname=\"x2\"\ntype=\"x\"\nvalue=\"x + 10\"\n[/var]\n"
	                                              "[var]\nname=\"target\"\ntype=\"text\"\n[/var]\n"
	                                              "[/editor_info]\n");
	GTEST_ASSERT_TRUE(t->editor_info());
	const editor_entity_info& info = *t->editor_info();
	EXPECT_EQ(info.category(), "props");
	EXPECT_EQ(info.help(), "A box.");
	GTEST_ASSERT_EQ(info.vars().size(), 3u);
	// Two variables are called "target". The list keeps both, and the lookup by name gives the
	// first.
	EXPECT_EQ(info.get_var_info("target"), &info.vars()[0]);
	EXPECT_EQ(info.get_var_info("target")->info(), "dest");
	EXPECT_EQ(info.get_var_info("x2")->type(), editor_variable_info::type_x);
	GTEST_ASSERT_TRUE(info.get_var_info("x2")->value());
	EXPECT_EQ(info.get_var_info("x2")->value()->str(), "x + 10");
	// Names are matched with regard to case.
	EXPECT_EQ(info.get_var_info("Target"), nullptr);
}

} // namespace
