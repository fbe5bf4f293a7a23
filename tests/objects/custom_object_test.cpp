// Tests of custom objects: construction from a type and from a character element, the writer and the round
// trip through it, copies, property reads and writes by name and by slot, and their fatal texts.
#include "objects/custom_object.hpp"

#include "core/unit_test.hpp"

#include <boost/regex.hpp>
#include <climits>

#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "game/controls.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/map_formula_callable.hpp"
#include "graphics/color_utils.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace
{

// The reference count sits inside the object, so the raw pointer from new can be handed over
// directly, and a test may compare o.get() with a callable read back from a property.
typedef boost::intrusive_ptr<custom_object> object_ptr;

// Flattens the attributes of one element into a sorted map, so that a comparison does not depend
// on the order they were written in. Child elements are left out: a test that cares about them
// reads them by get_child or compares whole texts.
std::map<std::string, std::string> attributes_of(const zml::const_node_ptr& n)
{
	std::map<std::string, std::string> m;
	for (const auto& a : n->attributes()) {
		m[a.first] = a.second.str();
	}
	return m;
}

// Gives every test the same four object types. Numbers such as 200, 50, 10 and 3 in the tests come
// from these definitions, so a change here moves expected values throughout the file.
class custom_object_test : public objects_test::object_type_fixture
{
  protected:
	// Runs before each test body. The base class's SetUp comes first, and the types are registered
	// after it, so that a test finds them by name.
	void SetUp() override
	{
		object_type_fixture::SetUp();
		// No motion, no solidity, nothing that differs from the defaults.
		object("box", "");
		// The type with something to see in every field. Its "normal" animation sets a velocity,
		// an acceleration and a duration of 10 cycles, while "default" sets none of them. It has
		// no solid area, so walls do not hold it. The frame is 8 pixels wide (0 to 7) and drawn at
		// twice that, hence the 16 in the tests of width and activity.
		object("ant",
		       "hitpoints=3\nzorder=5\nzsub_order=4\nactivation_border=50\ntags=\"enemy,small\"\n"
		       "solid_dimensions=\"player,~enemy\"\n[vars]\nspeed=3\n[/vars]\n"
		       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nvelocity_x=\"200\"\naccel_y=\"50\"\n"
		       "duration=\"10\"\n[/animation]\n"
		       "[animation]\nid=\"default\"\nrect=\"0,0,3,3\"\n[/animation]\n",
		       false);
		// Differs from "box" in the one respawn setting, for the round trip of a character that
		// says the opposite of its type.
		object("ghost", "respawns=\"no\"");
		// The same frame as the ant's with a solid over all of it, and no duration. It is the type
		// to use where a wall must stop something, or where an animation of duration -1 is wanted.
		object("block",
		       "solid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n"
		       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n",
		       false);
	}

	// Builds an object from element text as a level would place it. The attributes are separated
	// by newlines; the children must end in one, because the closing tag is put straight after
	// them. The text is parsed without a file name, so a data error from such an object has no
	// place to report.
	object_ptr character(const std::string& attrs, const std::string& children = "")
	{
		return object_ptr(
		    new custom_object(zml::parse_zml("[character]\n" + attrs + "\n" + children + "[/character]\n")));
	}

	// Written, read back and written again: the two texts must agree.
	void expect_round_trip(const custom_object& o)
	{
		// Comparing the two outputs covers child elements as well as attributes. It cannot notice
		// something the first write already dropped, since both texts then lack it; the lists of
		// written and absent keys in the round trip test are there for that.
		const zml::node_ptr first = o.write_to_zml();
		const object_ptr again(new custom_object(first));
		EXPECT_EQ(zml::output(again->write_to_zml()), zml::output(first));
	}
};

TEST_F(custom_object_test, fresh_object_from_a_type)
{
	const object_ptr ant(new custom_object("ant", 10, -3, false));
	// Positions are kept in hundredths of a pixel: 10 pixels become 1000 and -3 become -300.
	EXPECT_EQ(ant->centi_x(), 1000);
	EXPECT_EQ(ant->centi_y(), -300);
	EXPECT_EQ(ant->velocity_x(), -200); // mirrored for a left-facing object
	EXPECT_EQ(ant->accel_y(), 50);
	EXPECT_EQ(ant->accel_x(), 0);
	EXPECT_EQ(ant->hitpoints(), 3);
	// The type gives hitpoints and no maximum of its own, so the maximum follows the hitpoints.
	EXPECT_EQ(ant->get_value("max_hitpoints").as_int(), 3);
	EXPECT_EQ(ant->zorder(), 5);
	EXPECT_EQ(ant->zsub_order(), 4);
	EXPECT_EQ(ant->parallax_scale_millis_x(), 1000);
	ASSERT_NE(ant->parallax_scale_millis(), nullptr);
	EXPECT_EQ(ant->frame_name(), "normal");
	EXPECT_EQ(ant->time_in_frame(), 0);
	EXPECT_EQ(ant->cycle(), 0);
	// An object made from a type gets a generated label: an underscore and then lower-case hex
	// digits. The digits differ from run to run, so the test matches the form.
	EXPECT_TRUE(boost::regex_match(ant->label(), boost::regex("_[0-9a-f]+"))) << ant->label();
	EXPECT_EQ(ant->get_value("speed").as_int(), 3);
	// The weak set contains the strong one. Of "player,~enemy" the strong mask holds the player
	// bit, and the weak mask holds both.
	EXPECT_EQ(ant->weak_solid_dimensions(),
	          ant->solid_dimensions() | solid_dimension_bit(get_solid_dimension_id("enemy")));

	std::vector<game_logic::formula_input> inputs;
	ant->get_inputs(&inputs);
	ASSERT_EQ(inputs.size(), 4u);
	EXPECT_EQ(inputs[0].name, "time_in_animation");
	EXPECT_EQ(inputs[0].access, 2);
	EXPECT_EQ(inputs[3].name, "hitpoints");
}

TEST_F(custom_object_test, a_fresh_object_writes_only_what_a_reload_needs)
{
	const object_ptr box(new custom_object("box", 10, -3, true));
	// The whole map is compared, so an attribute too many fails as surely as one missing. The
	// label is taken from the object because it is generated. Values such as zorder or hitpoints,
	// which a reload gets from the type again, must not appear.
	const std::map<std::string, std::string> expected = {{"parallax_scale_x", "1000"},
	                                                     {"parallax_scale_y", "1000"},
	                                                     {"label", box->label()},
	                                                     {"custom", "yes"},
	                                                     {"type", "box"},
	                                                     {"x", "10"},
	                                                     {"y", "-3"},
	                                                     {"velocity_x", "0"},
	                                                     {"velocity_y", "0"},
	                                                     {"face_right", "yes"},
	                                                     {"time_in_frame", "0"}};
	const zml::node_ptr n = box->write_to_zml();
	EXPECT_EQ(n->name(), "character");
	EXPECT_EQ(attributes_of(n), expected);
	EXPECT_TRUE(n->children().empty());
}

TEST_F(custom_object_test, character_elements_round_trip)
{
	// Each row is read, written and checked key by key. A value equal to the type's is left out:
	// the ant's zorder=5 is not written, while its zsub_order=0 is, because the type says 4. A
	// frame's motion wins over the element's: velocity_x=300 on a right-facing ant comes out as
	// 200. A strong dimension is written in both forms, so "a,~b" becomes "a,~a,~b".
	const struct {
		const char* attrs;
		const char* children;
		std::map<std::string, std::string> written; // keys that must come out like this
		// Keys that must not be written at all. An empty list means that nothing is claimed about
		// the other keys, not that there are none.
		std::vector<std::string> absent;
	} cases[] = {
	    {"type=box\nx=-150\ny=199",
	     "",
	     {{"x", "-150"}, {"y", "199"}},
	     {"hitpoints", "cycle", "current_frame"}},
	    {"type=ant\nface_right=yes\nvelocity_x=300",
	     "",
	     {{"velocity_x", "200"}, {"accel_y", "50"}},
	     {"zorder"}},
	    {"type=ant\ncurrent_frame=default\nlabel=worker\ncycle=2",
	     "",
	     {{"current_frame", "default"}, {"label", "worker"}, {"cycle", "2"}},
	     {}},
	    {"type=ant\nzsub_order=0\nzorder=5\nhitpoints=3\nmax_hitpoints=5",
	     "",
	     {{"zsub_order", "0"}, {"hitpoints", "3"}, {"max_hitpoints", "5"}},
	     {"zorder"}},
	    {"type=box\naccel_x=7\ngravity_shift=-20\ncycle=1\ngroup=0",
	     "",
	     {{"accel_x", "7"}, {"gravity_shift", "-20"}, {"group", "0"}},
	     {"cycle", "accel_y"}},
	    {"type=box\nrespawn=no\nupside_down=yes\ntime_in_frame_delta=3",
	     "",
	     {{"respawn", "no"}, {"upside_down", "yes"}, {"time_in_frame_delta", "3"}},
	     {}},
	    {"type=ghost\nrespawn=yes", "", {}, {"respawn"}},
	    {"type=ant\nsolid_dim=level_only\ncollide_dim=\"~ghosts\"",
	     "",
	     {{"solid_dim", "level_only"}, {"collide_dim", "~ghosts"}},
	     {}},
	    {"type=box\nsolid_dim=\"a,~b\"", "", {{"solid_dim", "a,~a,~b"}}, {"collide_dim"}},
	    {"type=box\nx_schedule=\"1,x,3\"\nrotation_schedule=1500\nschedule_speed=4",
	     "",
	     {{"x_schedule", "1"}, {"rotation_schedule", "1500"}, {"schedule_speed", "4"}},
	     {"y_schedule"}},
	    {"type=box\ndraw_area=\"1,2,10,8\"\ndraw_scale=1500\nclip_area=\"0,0,4,4\"\nactivation_area=\"5,5,9,"
	     "9\"",
	     "",
	     {{"draw_area", "1,2,10,8"}, {"draw_scale", "1500"}, {"clip_area", "0,0,4,4"}},
	     {}},
	    {"type=box\nplatform_area=\"0,0,15,0\"\nalways_active=yes\nmin_difficulty=1\npivot=hand",
	     "",
	     {{"platform_area", "0,0,15,0"},
	      {"always_active", "yes"},
	      {"min_difficulty", "1"},
	      {"pivot", "hand"}},
	     {"max_difficulty"}},
	    {"type=box\nparallax_scale_x=500\ndraw_color=\"300,10,0,200\"\nplatform_motion_x=-4",
	     "",
	     {{"parallax_scale_x", "500"},
	      {"parallax_scale_y", "1000"},
	      {"draw_color", "300,10,0,200"},
	      {"platform_motion_x", "-4"}},
	     {}},
	    {"type=box\non_create=\"1+2\"\non_blink=\"3\"", "", {{"on_create", "1+2"}, {"on_blink", "3"}}, {}},
	    {"type=ant", "[vars]\nfood=7\n[/vars]\n[tags]\nqueen=1\n[/tags]\n", {}, {}},
	};
	for (const auto& c : cases) {
		// The object is built afresh for each row, so nothing carries over from one set of
		// attributes to the next.
		const object_ptr o = character(c.attrs, c.children);
		const zml::node_ptr n = o->write_to_zml();
		const std::map<std::string, std::string> a = attributes_of(n);
		for (const auto& w : c.written) {
			const auto it = a.find(w.first);
			// A missing key is reported and the loop goes on. Reading through the iterator without
			// this test would dereference end().
			if (it == a.end()) {
				ADD_FAILURE() << c.attrs << ": no " << w.first;
			} else {
				EXPECT_EQ(it->second, w.second) << c.attrs << ": " << w.first;
			}
		}
		for (const std::string& key : c.absent) {
			EXPECT_EQ(a.count(key), 0u) << c.attrs << ": " << key;
		}
		// Run for every row, so that the shortened output is shown to be enough to build an object
		// that writes the same text again.
		expect_round_trip(*o);
	}
}

TEST_F(custom_object_test, element_reading)
{
	// An element without face_right makes a left-facing object, so the animation's 200 is read as
	// -200. The time_in_frame=7 given without a current_frame does not take: the animation starts
	// at 0.
	const object_ptr plain = character("type=ant\ntime_in_frame=7");
	EXPECT_FALSE(plain->face_right());
	EXPECT_EQ(plain->time_in_frame(), 0);
	EXPECT_EQ(plain->velocity_x(), -200);
	EXPECT_EQ(plain->hitpoints(), 3);
	EXPECT_EQ(plain->zsub_order(), 4);
	EXPECT_EQ(plain->get_value("tags").as_callable()->query_value("enemy").as_int(), 1);

	const object_ptr tagged = character("type=ant", "[tags]\nqueen=1\n[/tags]\n");
	// A [tags] child replaces the tags of the type: with "queen" given, the type's "enemy" is
	// gone. Variables behave differently, as the next object shows.
	EXPECT_TRUE(tagged->get_value("tags").as_callable()->query_value("enemy").is_null());

	const object_ptr vars = character("type=ant", "[vars]\nfood=7\n[/vars]\n");
	// A [vars] child is laid over the variables of the type: "food" is new, and "speed" keeps the
	// type's 3.
	EXPECT_EQ(vars->get_value("food").as_int(), 7);
	EXPECT_EQ(vars->get_value("speed").as_int(), 3);
	// Adding a variable writes all of them.
	const zml::const_node_ptr written = vars->write_to_zml()->get_child("vars");
	ASSERT_TRUE(written);
	EXPECT_EQ(attributes_of(written).size(), 2u);

	// With no schedule_speed the schedule advances at speed 1, and the axes not mentioned stay
	// empty.
	const object_ptr sched = character("type=box\nx_schedule=\"4,5,6\"");
	ASSERT_NE(sched->schedule(), nullptr);
	EXPECT_EQ(sched->schedule()->speed, 1);
	EXPECT_EQ(sched->schedule()->x, (std::vector<int>{4, 5, 6}));
	EXPECT_TRUE(sched->schedule()->y.empty());

	// Here the element carries its whole type as a child and has no type attribute. No type called
	// "private" is registered, so the written element must contain the [type] child again, or it
	// could not be read back.
	const object_ptr own = character(
	    "x=3", "[type]\nid=\"private\"\nhitpoints=9\n[animation]\nid=\"normal\"\n[/animation]\n[/type]\n");
	EXPECT_EQ(own->type_id(), "private");
	EXPECT_EQ(own->hitpoints(), 9);
	ASSERT_TRUE(own->write_to_zml()->get_child("type"));
	expect_round_trip(*own);

	// A handler for on_interact given in the element is enough to make an object interactive; the
	// plain ant, which has none, is not.
	const object_ptr interact = character("type=box\non_interact=\"1\"");
	EXPECT_TRUE(interact->is_interactive());
	EXPECT_FALSE(plain->is_interactive());
}

TEST_F(custom_object_test, saved_velocities_and_cycles_past_what_the_physics_computes_in_are_held)
{
	// Shared by the velocity, acceleration and platform motion rows, whose messages must agree
	// word for word with this text.
	const std::string speeds = "-1000000 to 1000000, the hundredths of a pixel an object moves in a cycle";
	const struct {
		const char* key;
		const char* text;
		// The value the object must end up with: the nearest end of the range when the text lies
		// outside it, otherwise the number as written. The ends themselves are inside, so -1000000
		// and 1073741824 (1 << 30) pass without a message.
		int held;
		std::string range; // empty: read as it is, nothing said
	} cases[] = {
	    {"velocity_x", "2147483647", 1000000, speeds},
	    {"velocity_x", "-99999999999", -1000000, speeds},
	    {"velocity_y", "1000001", 1000000, speeds},
	    {"velocity_y", "-1000000", -1000000, ""},
	    {"cycle", "2147483647", 1 << 30, "0 to 1073741824, the cycles an object counts"},
	    {"cycle", "-1", 0, "0 to 1073741824, the cycles an object counts"},
	    {"cycle", "1073741824", 1 << 30, ""},
	    // An acceleration and a shift of gravity are added to the velocity every cycle.
	    {"accel_x", "2147483647", 1000000, speeds},
	    {"accel_y", "-2147483648", -1000000, speeds},
	    {"accel_y", "1000000", 1000000, ""},
	    {"platform_motion_x", "-2147483648", -1000000, speeds},
	    {"gravity_shift", "99999999999", 1000000,
	     "-1000000 to 1000000, the thousandths gravity is shifted by"},
	    {"parallax_scale_x", "2147483647", 10000,
	     "-10000 to 10000, the thousandths of the camera's movement an object follows"},
	    {"parallax_scale_y", "-10001", -10000,
	     "-10000 to 10000, the thousandths of the camera's movement an object follows"},
	};
	for (const auto& c : cases) {
		const std::string text =
		    std::string("[character]\ntype=\"box\"\n") + c.key + "=\"" + c.text + "\"\n[/character]\n";
		// The message is printed while the constructor runs, so capturing has to start before the
		// object is made and end right after it.
		testing::internal::CaptureStderr();
		const object_ptr o(new custom_object(zml::parse_zml_of_file("userdata/save.cfg", text)));
		// For a value in range the captured text must be empty. For one outside, the message
		// repeats the text as written, even where it does not fit an int: -99999999999 is quoted
		// in full and read as -1000000, not as a wrapped number.
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          c.range.empty()
		              ? std::string()
		              : "userdata/save.cfg line 3: " + std::string(c.key) + "=\"" + c.text +
		                    "\" lies outside " + c.range + ": read as " + std::to_string(c.held) + "\n");
		const std::string key = c.key;
		// The two parallax factors are read through their accessors, the other keys as properties
		// by name.
		const int read = key == "parallax_scale_x"   ? o->parallax_scale_millis_x()
		                 : key == "parallax_scale_y" ? o->parallax_scale_millis_y()
		                                             : o->get_value(c.key).as_int();
		EXPECT_EQ(read, c.held) << c.key << "=" << c.text;
	}
}

TEST_F(custom_object_test, unnamed_dimension_bits_stay_out_of_the_text)
{
	const object_ptr o(new custom_object("box", 0, 0, true));
	std::vector<variant> names = {variant("player")};
	o->set_value("collide_dimensions_not_in", variant(&names));
	// Setting "not in player" gives the complement of one bit, so bits that belong to no named
	// dimension are set as well. Those have no text to be written as, and the writer has to pass
	// over them.
	EXPECT_EQ(o->collide_dimensions(), ~solid_dimension_bit(get_solid_dimension_id("player")));
	const std::string text = attributes_of(o->write_to_zml())["collide_dim"];
	std::vector<std::string> expected;
	// The expected text is built from the table of names as it stands at run time, so the test
	// does not depend on which dimensions exist. The mask has 32 bits, hence the second bound.
	for (int id = 0; id < get_num_solid_dimensions() && id < 32; ++id) {
		// "player" is in the weak set but not in the strong one, so it appears as "~player" alone.
		// Each other name gives two entries, the plain one first.
		if (get_solid_dimension_key(id) != "player") {
			expected.push_back(get_solid_dimension_key(id));
		}
		expected.push_back("~" + get_solid_dimension_key(id));
	}
	std::string joined;
	for (const std::string& s : expected) {
		joined += (joined.empty() ? "" : ",") + s;
	}
	EXPECT_EQ(text, joined);
	expect_round_trip(*o);
}

TEST_F(custom_object_test, copies_share_and_own_by_the_rules)
{
	const object_ptr src =
	    character("type=ant\ndraw_area=\"0,0,3,3\"\nclip_area=\"0,0,3,3\"\nx_schedule=\"1,2\"\n"
	              "platform_area=\"0,0,7,0\"\ndraw_color=\"10,20,30,40\"\nlabel=orig");
	blur_info b(0.5, 0.1, 2);
	// The blur is a local of the test and the object is handed its address; the comparisons
	// further down use the pointer the object itself holds.
	src->set_blur(&b);
	const entity_ptr backup = src->backup();
	const entity_ptr clone = src->clone();
	// A backup comes back as a plain entity pointer. The cast down is valid because it was made
	// from a custom_object.
	const custom_object& copy = static_cast<const custom_object&>(*backup);
	// The two kinds of copy differ in the label: a backup stands for the same object and keeps
	// "orig", a clone is a new object and gets a generated label.
	EXPECT_EQ(copy.label(), "orig");
	EXPECT_NE(clone->label(), "orig");
	EXPECT_TRUE(boost::regex_match(clone->label(), boost::regex("_[0-9a-f]+")));
	// The schedule, the platform area, the draw area and the clip area do not go over to the copy.
	// The trail of the blur is shared, which the equal pointers show, and the colour is copied by
	// value.
	EXPECT_EQ(copy.schedule(), nullptr);
	EXPECT_EQ(copy.platform_area(), nullptr);
	EXPECT_EQ(copy.blur().get(), src->blur().get());
	EXPECT_EQ(copy.get_value("red").as_int(), 10);
	EXPECT_EQ(copy.write_to_zml()->attr("draw_area").str(), "");
	EXPECT_EQ(copy.write_to_zml()->attr("clip_area").str(), "");

	// Variables are equal and then independent.
	backup->set_value("speed", variant(9));
	EXPECT_EQ(src->get_value("speed").as_int(), 3);
	EXPECT_EQ(backup->get_value("speed").as_int(), 9);
	// The colour of the copy is its own: red becomes 99 there and stays 10 in the source.
	backup->set_value("red", variant(99));
	EXPECT_EQ(src->get_value("red").as_int(), 10);
}

TEST_F(custom_object_test, slot_reads)
{
	level lvl;
	lvl.set_as_current_level();
	const object_ptr o(new custom_object("ant", 0, 0, true));
	// Reading a pixel position rounds down, not towards zero: -150 hundredths are pixel -2, and
	// 150 are pixel 1. The expected midpoint of -2 + 8 follows from that and from the width of 16.
	o->set_centi_pos(-150, 150);
	// Every pair of axes holds different values, so that a read of the wrong one shows.
	o->set_value("velocity_y", variant(-35));
	o->set_value("accel_x", variant(7));
	const struct {
		const char* name;
		variant expected;
	} cases[] = {
	    {"x", variant(-2)},
	    {"y", variant(1)},
	    {"velocity_x", variant(200)},
	    {"velocity_y", variant(-35)},
	    {"accel_x", variant(7)},
	    {"accel_y", variant(50)},
	    {"type", variant("ant")},
	    {"animation", variant("normal")},
	    {"hitpoints", variant(3)},
	    {"facing", variant(1)},
	    {"upside_down", variant(-1)},
	    {"down", variant(1)},
	    {"group", variant(-1)},
	    {"scale", variant(decimal::from_int(1))},
	    {"midpoint_x", variant(-2 + 8)},
	    {"img_w", variant(16)},
	    {"red", variant(255)},
	    {"text_alpha", variant(255)},
	    {"activation_area", variant()},
	    {"is_standing", variant(0)},
	    {"is_standing_on_platform", variant(0)},
	    {"standing_on", variant()},
	    {"destroyed", variant(0)},
	    {"activation_border", variant(50)},
	    {"speed", variant(3)},
	    {"xxxx", variant()},
	    {"arg", variant()},
	    // Written, never read: null.
	    {"draw_area", variant()},
	    {"platform_area", variant()},
	    {"schedule_speed", variant()},
	    {"brightness", variant()},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(o->get_value(c.name), c.expected) << c.name;
		const int slot = custom_object_callable::lookup_slot(c.name);
		// The lookup gives a negative number for a name without a slot of its own, such as a
		// variable of the type, and such names can be read by name only.
		if (slot >= 0) {
			EXPECT_EQ(o->get_value_by_slot(slot), c.expected) << c.name;
		}
	}
	// The table compares values; this line also fixes the kind, so that formulas dividing by the
	// scale work in decimals.
	EXPECT_TRUE(o->get_value("scale").is_decimal());
	// An object that nothing drives gives itself as its driver.
	EXPECT_EQ(o->get_value("driver").as_callable(), o.get());
	EXPECT_EQ(o->get_value("self").as_callable(), o.get());
	// Two reads must give one and the same shader object. The first result is kept in a variable
	// while the second is compared with it.
	const variant shader = o->get_value("shader");
	EXPECT_EQ(o->get_value("shader").as_callable(), shader.as_callable());

	// A built-in name hides a variable of the same name.
	o->set_value_by_slot(custom_object_callable::lookup_slot("group"), variant(3));
	// The variable is added behind the property's back, directly in the storage. Reading "x" must
	// still give the position and not 77.
	o->vars()->add("x", variant(77));
	EXPECT_EQ(o->get_value("x").as_int(), -2);
}

TEST_F(custom_object_test, slot_writes)
{
	level lvl;
	lvl.set_as_current_level();
	lvl.add_solid_rect(100, 0, 140, 40, 0, 0, 0);
	// One property is written and another, or the same, is read. A decimal loses its fraction
	// towards zero: 2.9 gives 2 and -2.9 gives -2. A null counts as 0. A time of 25 in the ant's
	// 10 cycles becomes 5, while -3 stays -3, as the C++ remainder has it. Lowering max_hitpoints
	// to 1 pulls the hitpoints down with it. Writes to "consts", "self" and "ctrl_up" change
	// nothing that is read here.
	const struct {
		const char* name;
		variant value;
		const char* read;
		variant expected;
	} cases[] = {
	    {"x", variant(10), "x", variant(10)},
	    {"x", variant(decimal::from_raw_value(2900)), "x", variant(2)},
	    {"x", variant(decimal::from_raw_value(-2900)), "x", variant(-2)},
	    {"x", variant(), "x", variant(0)},
	    {"hitpoints", variant(2), "hitpoints", variant(2)},
	    {"max_hitpoints", variant(1), "hitpoints", variant(1)},
	    {"time_in_animation", variant(25), "time_in_animation", variant(5)},
	    {"time_in_animation", variant(-3), "time_in_animation", variant(-3)},
	    {"facing", variant(decimal::from_raw_value(500)), "facing", variant(-1)},
	    {"upside_down", variant(-1), "upside_down", variant(1)},
	    {"red", variant(300), "red", variant(255)},
	    {"green", variant(-5), "green", variant(0)},
	    {"scale", variant(1), "scale", variant(decimal::from_int(1))},
	    {"scale", variant(2), "scale", variant(decimal::from_int(2))},
	    {"zorder", variant(7), "z", variant(7)},
	    {"cycle", variant(12), "cycle", variant(12)},
	    {"consts", variant(1), "hitpoints", variant(3)},
	    {"self", variant(1), "x", variant(0)},
	    {"ctrl_up", variant(1), "ctrl_up", variant(0)},
	    {"Xray", variant(3), "Xray", variant(3)},
	};
	for (const auto& c : cases) {
		const object_ptr o(new custom_object("ant", 0, 0, true));
		o->set_value(c.name, c.value);
		EXPECT_EQ(o->get_value(c.read), c.expected) << c.name;
		// By slot the same.
		const int slot = custom_object_callable::lookup_slot(c.name);
		if (slot >= 0) {
			// A second fresh object is used, so that the write by slot cannot pass on what the
			// write by name left behind.
			const object_ptr p(new custom_object("ant", 0, 0, true));
			p->set_value_by_slot(slot, c.value);
			EXPECT_EQ(p->get_value(c.read), c.expected) << c.name;
		}
	}

	// An animation without a duration lasts -1 cycles: any time, the least int too, is 0 in it.
	for (const int v : {INT_MIN, INT_MAX, -1, 7}) {
		const object_ptr b(new custom_object("block", 0, 0, true));
		ASSERT_EQ(b->current_frame().duration(), -1);
		b->set_value("time_in_animation", variant(v));
		EXPECT_EQ(b->time_in_frame(), 0) << v;
	}

	const object_ptr o(new custom_object("ant", 0, 0, true));
	// A write to one of these slots is ignored, even for numbers outside the table such as 200 and
	// -1. Reading an unknown slot is fatal, as the test of fatal writes shows.
	for (int slot : {0, 53, 104, 110, 200, -1}) {
		o->set_value_by_slot(slot, variant(5));
	}
	// The attributes are counted, not compared: the object made here faces right and the one read
	// from text faces left, so their values differ although the sets of keys should not.
	EXPECT_EQ(o->write_to_zml()->attributes().size(),
	          character("type=ant\nlabel=" + o->label())->write_to_zml()->attributes().size());

	// Brightness is not clamped; the other channels of a fresh colour are white.
	o->set_value("brightness", variant(300));
	EXPECT_EQ(o->draw_color().r(), 300);
	EXPECT_EQ(o->draw_color().a(), 255);

	// "xscale" multiplies by the old factor and then the new one.
	const object_ptr p(new custom_object("box", 100, 0, true));
	// With the factors in thousandths: 100 * 1.0 * 2.0 = 200, and the second write gives 200 * 2.0
	// * 2.0 = 800. Writing the same factor twice therefore moves the object again.
	p->set_value("xscale", variant(2000));
	EXPECT_EQ(p->x(), 200);
	p->set_value("xscale", variant(2000));
	EXPECT_EQ(p->x(), 800);
	EXPECT_EQ(p->parallax_scale_millis_x(), 2000);
	// The factor is taken as a whole number of thousandths, so the decimal 1.5 is cut to 1.
	p->set_value("yscale", variant(decimal::from_raw_value(1500)));
	EXPECT_EQ(p->parallax_scale_millis_y(), 1);
	// A null is a factor of 0, which takes x to 0 whatever it was.
	p->set_value("xscale", variant());
	EXPECT_EQ(p->x(), 0);

	// A wall in the way of an object in the level keeps the old x.
	const object_ptr in_level(new custom_object("block", 0, 0, true));
	const object_ptr outside(new custom_object("block", 0, 0, true));
	// This is the one difference between the two blocks: solids are tested for an object in the
	// level, and an object outside it moves freely. At x 105 both would lie in the wall that
	// starts at 100.
	lvl.add_character(in_level);
	in_level->set_value("x", variant(105));
	outside->set_value("x", variant(105));
	EXPECT_EQ(outside->x(), 105);
	EXPECT_EQ(in_level->x(), 0);
	// The refused move leaves the object usable: 60 is clear of the wall and is taken.
	in_level->set_value("x", variant(60));
	EXPECT_EQ(in_level->x(), 60);
	std::vector<variant> xy = {variant(5), variant(6)};
	in_level->set_value("xy", variant(&xy));
	EXPECT_EQ(in_level->centi_x(), 500);
	EXPECT_EQ(in_level->centi_y(), 600);

	// Schedules, tags, areas and the platform.
	const object_ptr s(new custom_object("box", 0, 0, true));
	std::vector<variant> xs = {variant(1), variant(2), variant(3)};
	s->set_value("x_schedule", variant(&xs));
	std::vector<variant> rot = {variant(1)};
	// Setting a second axis adds to the schedule that is there; the x list set before must
	// survive. Rotation is kept in decimals, the positions in ints.
	s->set_value("rotation_schedule", variant(&rot));
	ASSERT_NE(s->schedule(), nullptr);
	EXPECT_EQ(s->schedule()->speed, 1);
	EXPECT_EQ(s->schedule()->x, (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(s->schedule()->rotation, std::vector<decimal>{decimal::from_int(1)});
	std::vector<variant> tags = {variant("a"), variant("b")};
	s->set_value("tags", variant(&tags));
	// A list replaces the tags, but a bare string is ignored: "b" is still there afterwards and
	// "c" is not.
	s->set_value("tags", variant("c"));
	EXPECT_EQ(s->get_value("tags").as_callable()->query_value("b").as_int(), 1);
	EXPECT_TRUE(s->get_value("tags").as_callable()->query_value("c").is_null());
	// A draw area needs four numbers. With two the object is left without one, whereas a clip area
	// of the wrong length is fatal.
	std::vector<variant> two = {variant(1), variant(2)};
	s->set_value("draw_area", variant(&two));
	EXPECT_EQ(s->write_to_zml()->attr("draw_area").str(), "");
	// Three numbers are enough for a platform: the height is then 1, so 0, 0, 32 gives a rect 32
	// wide and 1 high.
	std::vector<variant> platform = {variant(0), variant(0), variant(32)};
	s->set_value("platform_area", variant(&platform));
	ASSERT_NE(s->platform_area(), nullptr);
	EXPECT_EQ(*s->platform_area(), rect(0, 0, 32, 1));
	EXPECT_NE(s->platform(), nullptr);
	// A platform of width 0 keeps its area but has no solid to stand on, so a caller must not take
	// a non-null platform_area() to mean that platform() is non-null too.
	std::vector<variant> flat = {variant(0), variant(0), variant(0)};
	s->set_value("platform_area", variant(&flat));
	EXPECT_NE(s->platform_area(), nullptr);
	EXPECT_EQ(s->platform(), nullptr);

	// "~enemy" goes into the weak mask alone, and "player" into both. Writing null empties the
	// strong mask.
	std::vector<variant> dims = {variant("player"), variant("~enemy")};
	s->set_value("solid_dimensions_in", variant(&dims));
	const std::uint32_t player = solid_dimension_bit(get_solid_dimension_id("player"));
	const std::uint32_t enemy = solid_dimension_bit(get_solid_dimension_id("enemy"));
	EXPECT_EQ(s->solid_dimensions(), player);
	EXPECT_EQ(s->weak_solid_dimensions(), player | enemy);
	s->set_value("solid_dimensions_in", variant());
	EXPECT_EQ(s->solid_dimensions(), 0u);
}

// A character naming a sub-object its type does not have is bad data, not a
// fault of the program: it ends with a data error naming the type.
TEST_F(custom_object_test, a_character_of_an_unknown_sub_object_type_is_a_data_error)
{
	// With this style gtest runs the child as a fresh process up to the death test, which does not
	// depend on the state of other threads at a fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (const char* type : {"box.lid", "box.", "box.cfgbox"}) {
		// The exit code matters here: bad data must end in an orderly exit with 1. EXPECT_DEATH
		// would also accept an abort.
		EXPECT_EXIT(character(std::string("type=\"") + type + "\""), ::testing::ExitedWithCode(1),
		            std::string("DATA ERROR: UNKNOWN OBJECT TYPE: '") + type + "'\n")
		    << type;
	}
}

// A placed character's sub-object its type lacks, and its text's font no font has, name where the file
// places them, as a type without a file does.
TEST_F(custom_object_test, an_unknown_sub_object_type_or_text_font_names_where_it_is_placed)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const struct {
		const char* character;
		const char* told;
	} cases[] = {
	    {"x=\"0\"\ntype=\"box.lid\"\n",
	     "^DATA ERROR: data/level/odd\\.cfg line 4: UNKNOWN OBJECT TYPE: 'box\\.lid'\n$"},
	    {"type=\"box\"\n[text]\ntext=\"hi\"\nfont=\"white_outfine\"\n[/text]\n",
	     "^DATA ERROR: data/level/odd\\.cfg line 6: UNKNOWN FONT: white_outfine\n$"},
	    {"type=\"box\"\n[text]\ntext=\"hi\"\n[/text]\n",
	     "^DATA ERROR: data/level/odd\\.cfg line 5: UNKNOWN FONT: \n$"},
	};
	for (const auto& c : cases) {
		const zml::node_ptr placed =
		    zml::parse_zml_of_file("data/level/odd.cfg", std::string("[level]\n[character]\n") + c.character +
		                                                     "[/character]\n[/level]\n");
		// The parsing is done outside the macro, so the exit can come only from constructing the
		// object.
		EXPECT_EXIT(custom_object o(placed->get_child("character")), ::testing::ExitedWithCode(1), c.told)
		    << c.character;
	}
}

// A character of a type the game has no file for is the fault of the file that places it (a level, a
// saved game): the data error names that file and the line of the type; a character made by code has
// no place to name.
TEST_F(custom_object_test, a_character_of_a_type_without_a_file_names_where_it_is_placed)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const zml::node_ptr placed = zml::parse_zml_of_file(
	    "data/level/odd.cfg",
	    "[level]\n[character]\nx=\"0\"\ntype=\"no_such_type\"\n[/character]\n[/level]\n");
	EXPECT_EXIT(custom_object c(placed->get_child("character")), ::testing::ExitedWithCode(1),
	            "^DATA ERROR: data/level/odd\\.cfg line 4: Could not find file for object 'no_such_type'\n$");
	EXPECT_EXIT(character("type=\"no_such_type\""), ::testing::ExitedWithCode(1),
	            "^DATA ERROR: Could not find file for object 'no_such_type'\n$");
	// Without a type the element is named by its first attribute, and what it lacks.
	const zml::node_ptr untyped = zml::parse_zml_of_file(
	    "data/level/odd.cfg", "[level]\n[character]\nx=\"0\"\ny=\"5\"\n[/character]\n[/level]\n");
	EXPECT_EXIT(
	    custom_object c(untyped->get_child("character")), ::testing::ExitedWithCode(1),
	    "^DATA ERROR: data/level/odd\\.cfg line 3: \\[character\\] without type=: Could not find file for "
	    "object ''\n$");
}

TEST_F(custom_object_test, fatal_writes)
{
	// An empty list and a null are different values to a property, so the null rows need a flag of
	// their own.
	const struct {
		const char* name;
		std::vector<variant> list; // used when not null_value
		bool null_value;
		const char* message;
	} cases[] = {
	    {"xy",
	     {variant(1), variant(2), variant(3)},
	     false,
	     "set xy value of object to a value in incorrect format \\(\\[x,y\\] expected\\): \\[1, 2, 3\\]"},
	    {"xy", {}, true, "set xy value of object to a value in incorrect format"},
	    {"activation_area", {variant(1), variant(2)}, false, "BAD ACTIVATION AREA: \\[1, 2\\]"},
	    {"clip_area", {variant(1)}, false, "BAD CLIP AREA: \\[1\\]"},
	    {"platform_area",
	     {variant(0), variant(0)},
	     false,
	     "ASSERT GE FAILED: value.num_elements\\(\\) < 3: 2 < 3"},
	    {"platform_area",
	     {variant(0), variant(0), variant(32), variant(5), variant(6)},
	     false,
	     "ASSERT LE FAILED: value.num_elements\\(\\) > 4: 5 > 4"},
	};
	for (const auto& c : cases) {
		const object_ptr o(new custom_object("box", 0, 0, true));
		// The variant is built from a pointer to a list that is not const, and the table is const,
		// so each row works on a copy.
		std::vector<variant> list = c.list;
		const variant v = c.null_value ? variant() : variant(&list);
		// The statement runs in a child process, so the object in this one is untouched by it. The
		// patterns escape brackets and parentheses, since they are regular expressions.
		EXPECT_DEATH(o->set_value(c.name, v), c.message) << c.name;
	}
	const object_ptr o(new custom_object("box", 0, 0, true));
	EXPECT_DEATH(o->get_value_by_slot(111), "ASSERTION FAILED: UNKNOWN SLOT QUERIED FROM OBJECT: 111");
	EXPECT_DEATH(o->set_text("hi", "no_such_font", 2, false), "DATA ERROR: UNKNOWN FONT: no_such_font");
	EXPECT_DEATH(o->set_frame("fly"), "UNKNOWN FRAME fly IN box");
}

} // namespace

namespace
{

TEST(blur_info, a_trail_that_never_fades_is_capped)
{
	// Each row gives the starting alpha, the fade per cycle and the frames added per call, then
	// the size of the trail after one call and after 1001. With no fade, or a negative one, no
	// frame ever expires and the cap is what stops growth.
	const struct {
		double alpha, fade;
		int granularity;
		std::size_t after_one, after_many;
	} cases[] = {
	    {0.5, 0.0, 1, 1, blur_info::max_frames},
	    {0.0, -0.5, 3, 3, blur_info::max_frames},
	    // 0.01 per cycle from 0.01: drawn once, gone the next cycle.
	    {0.0, 0.01, 1, 1, 1},
	    {0.5, 0.1, 0, 0, 0},
	};
	for (const auto& c : cases) {
		blur_info b(c.alpha, c.fade, c.granularity);
		b.next_frame(0, 0, 5, 0, nullptr, boost::shared_ptr<const void>(), 0, true, false, 0);
		EXPECT_EQ(b.frames().size(), c.after_one) << c.fade;
		for (int i = 0; i < 1000; ++i) {
			b.next_frame(0, 0, 5, 0, nullptr, boost::shared_ptr<const void>(), 0, true, false, 0);
		}
		EXPECT_EQ(b.frames().size(), c.after_many) << c.fade;
		// With a granularity of 0 nothing is ever added, and the empty trail counts as finished.
		EXPECT_EQ(b.destroyed(), c.granularity == 0);
	}
}

TEST_F(custom_object_test, set_blur_keeps_or_drops_the_trail)
{
	const object_ptr o(new custom_object("box", 0, 0, true));
	blur_info first(0.5, 0.1, 2);
	// One call with a granularity of 2 leaves two frames, which are what the next step must
	// preserve.
	first.next_frame(0, 0, 4, 0, nullptr, boost::shared_ptr<const void>(), 0, true, false, 0);
	o->set_blur(&first);
	ASSERT_TRUE(o->blur());
	EXPECT_EQ(o->blur()->frames().size(), 2u);
	const blur_info second(0.9, 0.2, 0);
	// Setting another blur takes over its settings but not its frames: the two old frames stay and
	// can fade out, while the granularity of 0 stops new ones. Only a null pointer removes the
	// trail at once.
	o->set_blur(&second);
	EXPECT_EQ(o->blur()->frames().size(), 2u);
	EXPECT_EQ(o->blur()->granularity(), 0);
	EXPECT_EQ(o->blur()->start_alpha(), 0.9);
	o->set_blur(nullptr);
	EXPECT_FALSE(o->blur());
}

} // namespace

namespace
{

TEST(custom_object_benchmarks, an_event_argument_needs_a_colon)
{
	// Benchmarks that take an argument are kept apart from those with fixed names, so the test
	// looks in both registries.
	const auto& registry = test::command_line_benchmark_registry();
	const auto found = registry.find("custom_object_handle_event");
	// Ends the test if the name is missing, because the iterator is dereferenced further down.
	GTEST_ASSERT_TRUE(found != registry.end());
	for (const char* name :
	     {"custom_object_spike", "custom_object_get_attr easy_lookup", "custom_object_get_attr hard_lookup",
	      "custom_object_handle_event ant_non_exist"}) {
		EXPECT_EQ(test::benchmark_registry().count(name), 1u) << name;
	}
	EXPECT_EQ(registry.count("custom_object_formula"), 1u);
	EXPECT_DEATH(
	    found->second(1, "ant_black"),
	    "ASSERTION FAILED: custom_object_event_handle argument must have a colon seperator: ant_black");
}

} // namespace

namespace
{

TEST_F(custom_object_test, a_generated_label_is_not_one_a_live_object_holds)
{
	// Labels are drawn from std::rand, so the same seed leads to the same first candidate. Seeding
	// again before the second object forces a clash with the first, and the second must settle on
	// another label.
	std::srand(77);
	object_ptr first(new custom_object("box", 0, 0, true));
	const std::string label = first->label();
	EXPECT_EQ(entity::label_holders(label), 1);
	std::srand(77);
	const object_ptr second(new custom_object("box", 0, 0, true));
	EXPECT_NE(second->label(), label);
	// A backup keeps the label, so two live objects hold it. Each way of giving it up is then
	// tried: destroying the first object leaves one holder, and renaming the copy leaves none.
	const entity_ptr copy = first->backup();
	EXPECT_EQ(entity::label_holders(label), 2);
	first.reset();
	EXPECT_EQ(entity::label_holders(label), 1);
	copy->set_label("renamed");
	EXPECT_EQ(entity::label_holders(label), 0);
	// Once no object holds the label, the same seed must give it out again. A count that was not
	// lowered somewhere above would show here.
	std::srand(77);
	const object_ptr third(new custom_object("box", 0, 0, true));
	EXPECT_EQ(third->label(), label);
}

TEST_F(custom_object_test, the_feet_stay_put_on_the_frame_chosen)
{
	// Three "walk" animations with different feet; the type keeps the feet in place.
	object("legs",
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nfeet_x=\"4\"\nfeet_y=\"7\"\n[/animation]\n"
	       "[animation]\nid=\"walk\"\nrect=\"0,0,7,7\"\nfeet_x=\"1\"\nfeet_y=\"2\"\n[/animation]\n"
	       "[animation]\nid=\"walk\"\nrect=\"0,0,7,9\"\nfeet_x=\"6\"\nfeet_y=\"9\"\n[/animation]\n"
	       "[animation]\nid=\"walk\"\nrect=\"0,0,7,5\"\nfeet_x=\"3\"\nfeet_y=\"5\"\n[/animation]\n",
	       false);
	// The feet of "normal" are at 4,7 in the frame and those of the first "walk" at 1,2, so the
	// position has to shift to make up the difference. It must use the feet of the animation
	// actually chosen among the three, not of the first by that name.
	const object_ptr o(new custom_object("legs", 50, 50, true));
	const int fx = o->feet_x(), fy = o->feet_y();
	for (int i = 0; i < 40; ++i) {
		// Even turns set "normal" and odd ones "walk", so the first turn sets the frame that is
		// already showing. It counts as a change too, which is why the total is 40. The many turns
		// give each of the three walks a chance to be picked.
		o->set_frame(i % 2 ? "walk" : "normal");
		EXPECT_EQ(o->feet_x(), fx) << i;
		EXPECT_EQ(o->feet_y(), fy) << i;
		EXPECT_EQ(o->time_in_frame(), 0);
	}
	EXPECT_EQ(o->animation_change_count(), 40);
}

// A custom object recomputes its rectangles with its own frame and shapes, and
// moves without a solid skip the collision test: after every kind of change to
// the frame, the type, the platform area and the facing, a move by slot leaves
// what the general recalculation gives, and only a solid is ever held back.
TEST_F(custom_object_test, moves_by_slot_leave_the_rectangles_the_general_recalculation_gives)
{
	object("plank", "platform_area=\"0,2,15,2\"");
	// Solid in "hard" and not in "normal", so a change of frame alone makes a solid appear or
	// vanish.
	object("shifter",
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n"
	       "[animation]\nid=\"hard\"\nrect=\"0,0,15,7\"\nsolid_area=\"2,1,5,6\"\n[/animation]\n",
	       false);
	level lvl;
	lvl.set_as_current_level();
	// One wall to the right, from x 100, and one below, from y 200. The moves in the loop stay
	// clear of both until the last two steps run into them on purpose.
	lvl.add_solid_rect(100, 0, 140, 40, 0, 0, 0);
	lvl.add_solid_rect(0, 200, 60, 240, 0, 0, 0);
	const int x_slot = custom_object_callable::lookup_slot("x");
	const int y_slot = custom_object_callable::lookup_slot("y");
	std::vector<variant> own_platform = {variant(1), variant(0), variant(6)};
	std::vector<variant> flat = {variant(0), variant(0), variant(0)};
	const struct {
		const char* type;
		const char* change; // "", "hard", "normal", "left", "platform", "flat", or a type to become
		bool solid_after;
		bool platform_after;
	} cases[] = {
	    {"box", "", false, false},        {"block", "", true, false},          {"plank", "", false, true},
	    {"shifter", "hard", true, false}, {"shifter", "normal", false, false}, {"block", "left", true, false},
	    {"plank", "flat", false, false},  {"box", "platform", false, true},    {"block", "box", false, false},
	    {"box", "block", true, false},
	};
	// The rectangles as they are, against what entity's own recalculation, with
	// the shapes read through the virtual calls, makes of the same object.
	const auto expect_as_general = [](custom_object& o, const std::string& what) {
		// The rectangles are copied by value first, because the recalculation overwrites them in
		// the object. The solids are compared as pointers: the same cached shape must be found,
		// not just an equal one.
		const rect frame_rect = o.frame_rect(), solid_rect = o.solid_rect(),
		           platform_rect = o.platform_rect();
		const solid_info* const solid = o.cached_solid();
		const solid_info* const platform = o.cached_platform();
		static_cast<entity&>(o).recalculate_rects();
		EXPECT_EQ(o.frame_rect(), frame_rect) << what;
		EXPECT_EQ(o.solid_rect(), solid_rect) << what;
		EXPECT_EQ(o.platform_rect(), platform_rect) << what;
		EXPECT_EQ(o.cached_solid(), solid) << what;
		EXPECT_EQ(o.cached_platform(), platform) << what;
	};
	for (const auto& c : cases) {
		const std::string what = std::string(c.type) + " " + c.change;
		const object_ptr o(new custom_object(c.type, 0, 0, true));
		// Without this the moves into the walls would succeed for solid objects too.
		lvl.add_character(o);
		const std::string change = c.change;
		if (change == "hard") {
			o->set_frame("hard");
		} else if (change == "normal") {
			// The object is made solid and moved before it goes back to "normal", so that a solid
			// really is cached and has to be dropped.
			o->set_frame("hard");
			o->set_value_by_slot(x_slot, variant(3));
			o->set_frame("normal");
		} else if (change == "left") {
			o->set_face_right(false);
		} else if (change == "platform") {
			o->set_value("platform_area", variant(&own_platform));
		} else if (change == "flat") {
			o->set_value("platform_area", variant(&flat));
		} else if (!change.empty()) {
			// Moves once under the old type, so that whatever was cached for it must give way when
			// the type changes.
			o->set_value_by_slot(x_slot, variant(3));
			o->set_value("type", variant(change));
		}
		expect_as_general(*o, what);
		// The last turn leaves the object at 20,25, the position the wall checks start from.
		for (const int x : {12, -31, 20}) {
			o->set_value_by_slot(x_slot, variant(x));
			o->set_value_by_slot(y_slot, variant(x + 5));
			EXPECT_EQ(o->x(), x) << what;
			EXPECT_EQ(o->frame_rect().x(), x) << what;
			EXPECT_EQ(o->frame_rect().y(), x + 5) << what;
			EXPECT_EQ(o->cached_solid() != nullptr, c.solid_after) << what;
			EXPECT_EQ(o->cached_platform() != nullptr, c.platform_after) << what;
			EXPECT_EQ(o->solid_rect() != rect(), c.solid_after) << what;
			expect_as_general(*o, what);
		}
		// Into a wall: only an object with a solid stays where it was.
		o->set_value_by_slot(y_slot, variant(205));
		// At x 20 the lower wall is in the way. A solid object keeps its 25, and one without a
		// solid arrives at 205.
		EXPECT_EQ(o->y(), c.solid_after ? 25 : 205) << what;
		// Puts the objects that did move back to 25, so that all of them meet the right-hand wall
		// at the same height.
		o->set_value_by_slot(y_slot, variant(25));
		o->set_value_by_slot(x_slot, variant(104));
		EXPECT_EQ(o->x(), c.solid_after ? 20 : 104) << what;
		// The level outlives the row, and the next object is to meet the two walls and nothing
		// else.
		lvl.remove_character(o);
	}
}

// The draw order reads an object's layers, midpoint and parent depth in one
// call: it must give what each accessor gives, however the object changed.
TEST_F(custom_object_test, the_draw_order_values_are_what_each_accessor_gives)
{
	// "tall" has another size and a scale of 3, so switching to it moves the midpoint without
	// moving the object.
	object("legs",
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n"
	       "[animation]\nid=\"tall\"\nrect=\"0,0,4,12\"\nscale=\"3\"\n[/animation]\n",
	       false);
	const object_ptr grandparent(new custom_object("box", 0, 0, true));
	const object_ptr parent(new custom_object("box", 10, 10, true));
	// Gives a chain of two: an object whose parent is "parent" has depth 2, and one put directly
	// under "grandparent" has depth 1.
	parent->set_parent(grandparent, "");
	const struct {
		const char* attrs;
		const char* change;
	} cases[] = {
	    {"type=box\nx=3\ny=4", ""},
	    {"type=ant\nx=-7\ny=-101\nface_right=no", ""},
	    {"type=block\nx=20\ny=-3", ""},
	    {"type=block\nx=20\ny=-3\nface_right=no", "move"},
	    {"type=legs\nx=5\ny=5", "tall"},
	    {"type=legs\nx=-1\ny=-1", "move"},
	    {"type=ant\nx=1\ny=2", "layers"},
	    {"type=box\nx=30\ny=30", "parent"},
	    {"type=box\nx=30\ny=30", "grandparent"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.attrs) + " " + c.change);
		const object_ptr o = character(c.attrs);
		const std::string change = c.change;
		if (change == "move") {
			o->set_pos(-33, 47);
		} else if (change == "tall") {
			o->set_frame("tall");
		} else if (change == "layers") {
			o->set_value("zorder", variant(-2));
			o->set_zsub_order(9);
		} else if (change == "parent") {
			o->set_parent(grandparent, "");
		} else if (change == "grandparent") {
			o->set_parent(parent, "");
		}
		// Both sides are read through the base class, which is how code that holds plain entities
		// sees them.
		const entity& e = *o;
		const entity::draw_values v = e.draw_order_values();
		EXPECT_EQ(v.zorder, e.zorder());
		EXPECT_EQ(v.zsub_order, e.zsub_order());
		EXPECT_EQ(v.midpoint, e.midpoint());
		EXPECT_EQ(v.parent_depth, e.parent_depth());
	}
	// The cases do reach apart: layers, a solid's midpoint, a parent chain.
	const object_ptr moved = character("type=ant\nx=1\ny=2");
	moved->set_value("zorder", variant(-2));
	EXPECT_EQ(moved->draw_order_values().zorder, -2);
	const object_ptr child = character("type=box\nx=30\ny=30");
	child->set_parent(parent, "");
	EXPECT_EQ(child->draw_order_values().parent_depth, 2);
	EXPECT_NE(character("type=block\nx=20\ny=-3")->cached_solid(), nullptr);
	EXPECT_EQ(character("type=box\nx=3\ny=4")->cached_solid(), nullptr);
}

} // namespace

namespace
{

TEST_F(custom_object_test, activity_around_the_screen)
{
	level lvl;
	lvl.set_as_current_level();
	const rect screen(0, 0, 800, 600);
	// The screen widened by the border of 50 runs from -50 to 850, and touching an edge is not
	// enough. At x 840 the ant is inside and at 850 it is not. On the left its right edge counts:
	// -65 + 16 = -49 is inside, -66 + 16 = -50 is not.
	const struct {
		const char* attrs;
		bool active;
	} cases[] = {
	    // ant: 16 by 16, activation border 50.
	    {"type=ant\nx=100\ny=100", true},
	    {"type=ant\nx=840\ny=100", true},
	    {"type=ant\nx=850\ny=100", false},
	    {"type=ant\nx=-65\ny=100", true},
	    {"type=ant\nx=-66\ny=100", false},
	    {"type=ant\nx=2000\ny=100\nactivation_border=2000", true},
	    {"type=ant\nx=2000\ny=100\nalways_active=yes", true},
	    {"type=ant\nx=100\ny=100\nactivation_area=\"1000,0,1100,10\"", false},
	    {"type=ant\nx=5000\ny=100\nactivation_area=\"700,0,900,10\"", true},
	    // Half the camera's motion: the screen at x 0 still shows what is there.
	    {"type=ant\nx=100\ny=100\nparallax_scale_x=500", true},
	    {"type=ant\nx=900\ny=100\nparallax_scale_x=500", false},
	    // A draw area (twice its size, from the frame's corner) replaces the border.
	    {"type=ant\nx=790\ny=100\ndraw_area=\"0,0,8,8\"", true},
	    {"type=ant\nx=840\ny=100\ndraw_area=\"0,0,8,8\"", false},
	    {"type=ant\nx=-10\ny=100\ndraw_area=\"0,0,8,8\"", true},
	    {"type=ant\nx=-30\ny=100\ndraw_area=\"0,0,8,8\"", false},
	    // An activation area rules over the parallax too.
	    {"type=ant\nx=100\ny=100\nparallax_scale_x=500\nactivation_area=\"1000,0,1100,10\"", false},
	};
	// In the rows with an activation area the object's own position does not matter: at x 5000 it
	// is active because its area meets the screen, and at x 100 it is inactive because its area
	// does not. A draw area takes the border away, so 840 now lies outside the screen's 800.
	for (const auto& c : cases) {
		EXPECT_EQ(character(c.attrs)->is_active(screen), c.active) << c.attrs;
	}
	{
		// With several players every object takes part, wherever it is.
		const object_ptr far = character("type=ant\nx=5000\ny=100");
		const object_ptr far_area = character("type=ant\nx=100\ny=100\nactivation_area=\"1000,0,1100,10\"");
		// The number of players is shared state, not part of the level object. It has to go back
		// to 1 below, or the checks that follow would find every object active.
		controls::new_level(0, 2, 0);
		EXPECT_TRUE(far->is_active(screen));
		EXPECT_TRUE(far_area->is_active(screen));
		controls::new_level(0, 1, 0);
		EXPECT_FALSE(far->is_active(screen));
		EXPECT_FALSE(far_area->is_active(screen));
	}
	{
		// The rarer rules are read afresh each time: an area that comes or
		// goes after a test counts from the next.
		const object_ptr o = character("type=ant\nx=100\ny=100");
		EXPECT_TRUE(o->is_active(screen));
		std::vector<variant> area = {variant(1000), variant(0), variant(100), variant(10)};
		o->set_value("activation_area", variant(&area));
		EXPECT_FALSE(o->is_active(screen));
		// Null removes the area, and the object is judged by its position again.
		o->set_value("activation_area", variant());
		EXPECT_TRUE(o->is_active(screen));
	}
	// From a camera at x 1000 a factor of 500 looks at the area from 1500 on,
	// with no activation border.
	const rect moved(1000, 0, 800, 600);
	// The area seen runs from 1500 to 2300. An ant at 1480 ends at 1496 and is outside; a border
	// of 50 would have let it in. With the ordinary factor the area starts at 1000, so the ant at
	// 1200 is active in the last check.
	EXPECT_TRUE(character("type=ant\nx=1600\ny=100\nparallax_scale_x=500")->is_active(moved));
	EXPECT_FALSE(character("type=ant\nx=1200\ny=100\nparallax_scale_x=500")->is_active(moved));
	EXPECT_FALSE(character("type=ant\nx=1480\ny=100\nparallax_scale_x=500")->is_active(moved));
	EXPECT_TRUE(character("type=ant\nx=1200\ny=100")->is_active(moved));
}

} // namespace

namespace
{

TEST_F(custom_object_test, the_level_property)
{
	// This level is made with new and held by a counted pointer, since the property can hand out a
	// reference only to an object that is managed that way.
	const boost::intrusive_ptr<level> counted(new level);
	counted->set_as_current_level();
	const object_ptr o(new custom_object("box", 0, 0, true));
	// The current-level record may hold a reference of its own; the property keeps none.
	const int held = counted->refcount();
	// The value read is a temporary and is gone at the end of the statement, so the count compared
	// next shows whether anything was left behind.
	EXPECT_EQ(o->get_value("level").as_callable(), counted.get());
	EXPECT_EQ(counted->refcount(), held) << "reading the property keeps no reference";
	{
		// A level on the stack has no counted owner. A reference to it that was later released
		// would try to delete it, so the property gives null.
		level on_stack;
		on_stack.set_as_current_level();
		EXPECT_TRUE(o->get_value("level").is_null());
	}
	// The level on the stack ended with its block, so a live one is made current again before
	// another property is read.
	counted->set_as_current_level();
	EXPECT_EQ(o->get_value("active").as_int(), 1);
}

} // namespace
