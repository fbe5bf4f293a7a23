// The sample game's object types, loaded the way the game loads them: merged with their prototypes, checked
// against the game's schema and built, with their editor categories and loaded variations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/map_formula_callable.hpp"
#include "level/circle_light.hpp"
#include "level/tile_map.hpp"
#include "level/point_particle_system.hpp"
#include "level/simple_particle_system.hpp"
#include "level/water_particle_system.hpp"
#include "level/weather_particle_system.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "objects/object_functions_internal.hpp"
#include "support/objects_test_support.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace
{

// The tests run in the sample game's directory.
class sample_object_types : public ::testing::Test
{
  protected:
	// Emptying the cache makes each test load its types anew, under the schema and functions it
	// has set up itself. The texture manager comes first because the types' frames need their
	// pictures.
	void SetUp() override
	{
		objects_test::ensure_texture_manager();
		custom_object_type::clear_cache();
	}
	// Types of the sample game must not stay behind for other tests that define types under the
	// same ids.
	void TearDown() override { custom_object_type::clear_cache(); }
};

// Loads every type with the game's schema in force and exits 3 when the ids
// and editor categories are the sample game's, 4 when not.
void load_all_with_schema()
{
	// The schema has to be in force before get_all(), since the types are checked against it while
	// they load.
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	std::set<std::string> ids;
	std::set<std::string> categories;
	for (const const_custom_object_type_ptr& t : custom_object_type::get_all()) {
		ids.insert(t->id());
		// A type need not have editor information; one without it adds no category.
		if (t->editor_info()) {
			categories.insert(t->editor_info()->category());
		}
	}
	// Sets compare without regard to load order. A sub-object such as crate.lid is not listed
	// here, though it can be fetched by its full id.
	const std::set<std::string> expected_ids = {"ant_black",
	                                            "anthill",
	                                            "bee",
	                                            "burrow",
	                                            "campfire",
	                                            "caption",
	                                            "cellar_lever",
	                                            "chain_base",
	                                            "crate",
	                                            "drifter",
	                                            "dummy_gui_object",
	                                            "fan",
	                                            "glowworm",
	                                            "grasshopper",
	                                            "hedgehog_statue",
	                                            "lamp_post",
	                                            "leaky_pipe",
	                                            "leaf",
	                                            "quillby_playable",
	                                            "raft",
	                                            "raincloud",
	                                            "save_stone",
	                                            "saved_game_stone",
	                                            "segment_keeper",
	                                            "signpost",
	                                            "sparkler",
	                                            "sugar"};
	const std::set<std::string> expected_categories = {"effects", "enemies", "player", "props"};
	// Code 3 is one that neither a normal end (0) nor a fatal data error (1) gives, so a load that
	// breaks off early cannot look like success.
	std::exit(ids == expected_ids && categories == expected_categories ? 3 : 4);
}

TEST_F(sample_object_types, every_type_loads_against_the_schema_with_its_editor_category)
{
	// In a fresh process, so that the schema is there at the first load.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The empty pattern matches whatever is written to the error stream, so only the exit code
	// decides.
	EXPECT_EXIT(load_all_with_schema(), ::testing::ExitedWithCode(3), "");
}

TEST_F(sample_object_types, creatures_take_what_their_prototypes_share)
{
	const const_custom_object_type_ptr ant = custom_object_type::get("ant_black");
	GTEST_ASSERT_TRUE(ant);
	// Its own keys win over both prototypes; walker's grip and hittable's
	// constants come through.
	EXPECT_EQ(ant->hitpoints(), 1);
	EXPECT_EQ(ant->mass(), 60);
	EXPECT_EQ(ant->traction(), 800);
	EXPECT_EQ(ant->feet_width(), 3);
	EXPECT_EQ(ant->consts()->get_value("INVINCIBLE_TIME"), variant(50));
	EXPECT_EQ(ant->variables().at("walk_speed"), variant(150));
	// A yes/no setting is held as an int, so true compares equal to 1. Its boolean type is known
	// only to the editor information, checked further down.
	EXPECT_EQ(ant->variables().at("turns_at_cliffs"), variant(1));
	EXPECT_EQ(ant->tmp_variables().at("invincible_cycles"), variant(0));
	// The walker's animation timing merged into the ant's pictures by id.
	EXPECT_EQ(ant->get_frame("walk").frame_duration(), 6);
	EXPECT_EQ(ant->get_frame("walk").num_frames(), 4);
	EXPECT_EQ(ant->default_frame().id(), "walk");
	GTEST_ASSERT_TRUE(ant->get_event_handler(get_object_event_id("end_walk_anim")));
	// This compares the text of the handler's formula. Two empty lists hold no command, so the end
	// of the walk animation does nothing by itself.
	EXPECT_EQ(ant->get_event_handler(get_object_event_id("end_walk_anim"))->str(), "[[], []]");
	EXPECT_TRUE(ant->get_event_handler(OBJECT_EVENT_GET_HIT));
	EXPECT_NE(ant->solid_dimensions(), 0u);
	EXPECT_EQ(ant->editor_info()->get_var_info("turns_at_cliffs")->type(),
	          editor_variable_info::type_boolean);

	const const_custom_object_type_ptr chain = custom_object_type::get("chain_base");
	GTEST_ASSERT_TRUE(chain);
	EXPECT_EQ(chain->hitpoints(), 10);
	EXPECT_FALSE(chain->body_harmful());
	EXPECT_TRUE(chain->get_event_handler(OBJECT_EVENT_CREATE));
	// One frame id may stand for several frames; "link" has three.
	EXPECT_EQ(chain->frames().at("link").size(), 3u);

	const const_custom_object_type_ptr hedgehog = custom_object_type::get("quillby_playable");
	EXPECT_TRUE(hedgehog->is_human());
	EXPECT_EQ(hedgehog->get_frame("stand").frame_duration(), 20);
	EXPECT_TRUE(hedgehog->get_event_handler(get_object_event_id("ctrl_jump")));

	const const_custom_object_type_ptr dummy = custom_object_type::get("dummy_gui_object");
	EXPECT_FALSE(dummy->serializable());
	EXPECT_TRUE(dummy->always_active());
}

TEST_F(sample_object_types, the_crate_has_its_lid_and_its_heavy_variation_ready)
{
	const const_custom_object_type_ptr crate = custom_object_type::get("crate");
	GTEST_ASSERT_TRUE(crate);
	EXPECT_EQ(crate->tags().size(), 2u);
	EXPECT_TRUE(crate->platform());
	// The lid is defined inside the crate, and its id is the crate's id, a dot and its own name.
	const const_custom_object_type_ptr lid = custom_object_type::get("crate.lid");
	GTEST_ASSERT_TRUE(lid);
	EXPECT_EQ(lid->id(), "crate.lid");
	EXPECT_EQ(lid->hitpoints(), 1);
	// Built while loading: asking for it builds nothing more.
	const game_logic::formula_callable_definition* registered =
	    game_logic::get_formula_callable_definition("object_type");
	// The pointer fetched before serves as a marker: building a type registers a new definition
	// under "object_type", so an unchanged pointer afterwards shows that the variation was already
	// built.
	const const_custom_object_type_ptr heavy = crate->get_variation(std::vector<std::string>{"heavy"});
	EXPECT_EQ(game_logic::get_formula_callable_definition("object_type"), registered);
	EXPECT_EQ(heavy->hitpoints(), 6);
	EXPECT_EQ(heavy->mass(), 4000);
	// A variation changes values such as hitpoints and mass but keeps the id of the type it comes
	// from.
	EXPECT_EQ(heavy->id(), "crate");
}

// The garden's props as the level starts them: each makes its effect when it
// is created, and the fan's current blows the leaves away from it.
TEST_F(sample_object_types, the_garden_props_start_their_effects)
{
	// The ground the leaves lie on.
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	boost::intrusive_ptr<level> lvl(new level("lantern-garden.cfg"));
	lvl->finish_loading();
	lvl->set_as_current_level();
	// The pointers kept here hold the objects alive even if the level drops them while it runs.
	// Looking a type up with at() throws when the level has none, which fails the test at that
	// point.
	std::map<std::string, std::vector<boost::intrusive_ptr<custom_object>>> by_type;
	for (const entity_ptr& e : lvl->get_chars()) {
		custom_object* o = dynamic_cast<custom_object*>(e.get());
		GTEST_ASSERT_NE(o, nullptr);
		by_type[o->type_id()].push_back(o);
	}
	std::map<boost::intrusive_ptr<custom_object>, int> leaf_distance;
	const boost::intrusive_ptr<custom_object> fan = by_type.at("fan").at(0);
	for (const boost::intrusive_ptr<custom_object>& leaf : by_type.at("leaf")) {
		// The distance is taken before the first cycle and without its sign, so the later
		// comparison works for leaves on either side of the fan.
		leaf_distance[leaf] = std::abs(leaf->midpoint().x - fan->midpoint().x);
	}
	// The current reports its work on the error stream, so that stream is captured only around the
	// cycles.
	testing::internal::CaptureStderr();
	for (int i = 0; i != 30; ++i) {
		lvl->process();
	}
	const std::string currents = testing::internal::GetCapturedStderr();
	EXPECT_NE(currents.find("DO_CURRENT: "), std::string::npos);

	const struct {
		const char* type;
		const char* key;
		bool (*is_kind)(const particle_system*);
	} systems[] = {
	    {"campfire", "smoke",
	     [](const particle_system* s) { return dynamic_cast<const simple_particle_system*>(s) != nullptr; }},
	    {"sparkler", "sparks",
	     [](const particle_system* s) { return dynamic_cast<const point_particle_system*>(s) != nullptr; }},
	    {"raincloud", "rain",
	     [](const particle_system* s) { return dynamic_cast<const weather_particle_system*>(s) != nullptr; }},
	    {"leaky_pipe", "drips",
	     [](const particle_system* s) { return dynamic_cast<const water_particle_system*>(s) != nullptr; }},
	};
	for (const auto& c : systems) {
		const boost::intrusive_ptr<custom_object>& o = by_type.at(c.type).at(0);
		// Checked before at() below, so that a missing system fails with the type's name in place
		// of an exception.
		GTEST_ASSERT_EQ(o->particle_systems().count(c.key), 1u) << c.type;
		EXPECT_TRUE(c.is_kind(o->particle_systems().at(c.key).get())) << c.type;
	}
	// The pipe's drops fall in the strip under it.
	const boost::intrusive_ptr<custom_object>& pipe = by_type.at("leaky_pipe").at(0);
	// The strip is placed relative to the pipe: with the pipe at 100,50 it runs from 108,82 to
	// 155,282.
	EXPECT_EQ(dynamic_cast<const water_particle_system&>(*pipe->particle_systems().at("drips")).area(),
	          rect::from_coordinates(pipe->x() + 8, pipe->y() + 32, pipe->x() + 55, pipe->y() + 232));

	// The placed lamp keeps the light it was placed with.
	const boost::intrusive_ptr<custom_object>& lamp = by_type.at("lamp_post").at(0);
	GTEST_ASSERT_EQ(lamp->lights().size(), 1u);
	// The radius tells the two origins apart: 80 comes from the level's data, 48 from the create
	// handler. Finding one light of 80 shows that creation neither replaced the placed light nor
	// added a second.
	EXPECT_EQ(dynamic_cast<const circle_light&>(*lamp->lights()[0]).radius(), 80);
	// One made in play lights itself as it is created.
	const boost::intrusive_ptr<custom_object> made(new custom_object("lamp_post", 100, 100, true));
	// This lamp is never added to the level, so its create event has to be fired by hand.
	made->handle_event(OBJECT_EVENT_CREATE);
	GTEST_ASSERT_EQ(made->lights().size(), 1u);
	EXPECT_EQ(dynamic_cast<const circle_light&>(*made->lights()[0]).radius(), 48);

	EXPECT_TRUE(fan->get_current_generator());
	const std::vector<entity_ptr>& in_level = lvl->get_chars();
	for (const auto& l : leaf_distance) {
		// A leaf that had left the level could pass the distance check without having been blown
		// along, so its presence is checked as well.
		EXPECT_NE(std::find(in_level.begin(), in_level.end(), entity_ptr(l.first)), in_level.end())
		    << l.second;
		// The distance must have grown: a leaf that began 40 away fails at 40 and passes at 41.
		EXPECT_GT(std::abs(l.first->midpoint().x - fan->midpoint().x), l.second) << l.second;
	}
}

// The hedgehog's key handlers read its speeds from the table document through
// the game's user functions, read as at start-up: schemas first, then the
// functions, then the types.
TEST_F(sample_object_types, the_hedgehog_runs_and_jumps_at_the_speeds_of_its_table)
{
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
	// Fetched after the functions are read, because the formulas below look up their names in this
	// table.
	game_logic::function_symbol_table* table = get_custom_object_functions_symbol_table();
	// Only the direction of the argument counts: -3 gives -400, the same speed as the ctrl_left
	// handler, and not three times as much.
	EXPECT_EQ(game_logic::formula("run_velocity(-3)", table).execute(), variant(-400));
	EXPECT_EQ(game_logic::formula("hedgehog_moves().jump_speed", table).execute(), variant(1700));

	const boost::intrusive_ptr<custom_object> hedgehog(new custom_object("quillby_playable", 0, 0, true));
	const struct {
		const char* event;
		int slot_value;
	} cases[] = {{"ctrl_left", -400}, {"ctrl_right", 400}};
	for (const auto& c : cases) {
		const game_logic::const_formula_ptr handler =
		    hedgehog->get_type()->get_event_handler(get_object_event_id(c.event));
		GTEST_ASSERT_TRUE(handler) << c.event;
		// Executing the handler only works out its commands, with the hedgehog supplying the names
		// the formula uses. The commands are not run, so the object stays unchanged from one case
		// to the next.
		const variant commands = handler->execute(*hedgehog);
		GTEST_ASSERT_EQ(commands.num_elements(), 2u) << c.event;
		// The second command is the one that sets the speed. The cast gives null for any other
		// kind of command, which the next line turns into a failure.
		const slot_command* velocity = dynamic_cast<const slot_command*>(commands[1].as_callable());
		GTEST_ASSERT_TRUE(velocity) << c.event;
		EXPECT_EQ(velocity->value(), variant(c.slot_value)) << c.event;
	}
}

} // namespace
