// Tests of a custom object's cycle: the order of its events, physics, the position schedule, and the stepped
// movement against a small level: landing, ceilings, getting stuck, slopes, walls and carrying platforms.
#include "objects/custom_object.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formula/map_formula_callable.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_commands.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/level_interface.hpp"
#include "objects/object_events.hpp"
#include "support/object_type_fixture.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace
{

typedef boost::intrusive_ptr<custom_object> object_ptr;

std::vector<std::string>& log_lines()
{
	static std::vector<std::string> v;
	return v;
}

// Appends its label and, with a key, the event argument's value of it (a
// dotted key reads on: "collide_with.label").
class record_command : public custom_object_command_callable
{
  public:
	explicit record_command(const std::string& label, const std::string& key = "") : label_(label), key_(key)
	{
	}
	void execute(level&, custom_object& ob) const override
	{
		if (key_.empty()) {
			log_lines().push_back(label_);
			return;
		}
		variant v = ob.get_value("arg");
		std::string::size_type start = 0;
		for (;;) {
			const std::string::size_type dot = key_.find('.', start);
			v = v.get_member(key_.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
			if (dot == std::string::npos) {
				break;
			}
			start = dot + 1;
		}
		log_lines().push_back(label_ + " " + v.to_debug_string());
	}

  private:
	std::string label_, key_;
};

const char* const recorded_events[] = {"load",         "create", "done_create", "become_active",
                                       "process",      "timer",  "end_anim",    "collide_head",
                                       "collide_side", "stuck",  "jumped_on"};

std::string handlers()
{
	std::string text;
	for (const char* e : recorded_events) {
		text += std::string("on_") + e + "=\"rec_" + e + "\"\n";
	}
	return text + "on_collide_feet=\"rec_collide_feet\"\non_change_solid_dimensions_fail=\"rec_dims\"\n";
}

class custom_object_cycle : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		log_lines().clear();
		const std::string animation =
		    "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\n[/animation]\n";
		object("plain", handlers() + "timer_frequency=2\n" + animation, false);
		object("floaty", handlers() + "friction=1000\n" + animation, false);
		// A 16 by 16 body on legs that narrow to a point.
		object("walker", handlers() + "solid_area=\"0,0,7,7\"\n" + animation, false);
		object("rider", handlers() + "solid_area=\"0,0,7,7\"\nfriction=1000\n" + animation, false);
		object("brick", handlers() + "solid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n" + animation, false);
		object("raft",
		       handlers() + "solid_area=\"0,0,15,3\"\nsolid_shape=\"rect\"\nhas_feet=no\nbody_harmful=no\n"
		                    "surface_friction=1000\n[animation]\nid=\"normal\"\nrect=\"0,0,15,3\"\n"
		                    "duration=\"1000\"\n[/animation]\n",
		       false);
		lvl_.set_as_current_level();
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
	}

	object_ptr make(const std::string& type, int x, int y, bool face_right = true)
	{
		object_ptr o(new custom_object(type, x, y, face_right));
		for (const char* e : recorded_events) {
			o->set_value(std::string("rec_") + e, variant(new record_command(e)));
		}
		o->set_value("rec_collide_feet", variant(new record_command("collide_feet", "collide_with")));
		o->set_value("rec_dims", variant(new record_command("dims", "collide_with.label")));
		return o;
	}

	// The rider stands on the raft, which drifts right at 3 pixels a cycle; both are past their
	// first cycles.
	void stand_on_drifting_raft(const object_ptr& raft, const object_ptr& rider)
	{
		lvl_.add_character(raft);
		lvl_.add_character(rider);
		rider->move_to_standing(lvl_);
		raft->set_value("velocity_x", variant(300));
		raft->set_value("cycle", variant(5));
		rider->set_value("cycle", variant(5));
	}

	level lvl_;
};

TEST_F(custom_object_cycle, events_of_the_first_cycles_in_order)
{
	const object_ptr o = make("plain", 0, 0);
	lvl_.set_cycle(6);
	o->process(lvl_);
	EXPECT_EQ(log_lines(),
	          (std::vector<std::string>{"become_active", "load", "create", "done_create", "process"}));
	log_lines().clear();
	lvl_.set_cycle(7);
	o->process(lvl_);
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"process", "timer"}));

	// A new object at level cycle 3 is not told it became active.
	log_lines().clear();
	const object_ptr early = make("plain", 0, 0);
	lvl_.set_cycle(3);
	early->process(lvl_);
	EXPECT_EQ(log_lines().front(), "load");

	// A copy has been loaded and created already.
	log_lines().clear();
	const entity_ptr copy = o->backup();
	lvl_.set_cycle(8);
	copy->process(lvl_);
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"become_active", "process"}));
}

TEST_F(custom_object_cycle, friction_and_gravity)
{
	lvl_.set_resistances(10, 100);
	const struct {
		const char* type;
		int vx, vy, accel_y;
		int expected_vx, expected_vy;
	} cases[] = {
	    {"floaty", 0, 400, 0, 0, 398},   {"floaty", 0, -400, 0, 0, -396}, {"floaty", 400, 0, 0, 396, 0},
	    {"floaty", -400, 0, 0, -396, 0}, {"plain", 0, 0, 100, 0, 100},    {"plain", 0, 50, -30, 0, 20},
	};
	for (const auto& c : cases) {
		const object_ptr o = make(c.type, 0, 0);
		o->set_value("velocity_x", variant(c.vx));
		o->set_value("velocity_y", variant(c.vy));
		o->set_value("accel_y", variant(c.accel_y));
		o->process(lvl_);
		EXPECT_EQ(o->velocity_x(), c.expected_vx) << c.type << " " << c.vx << "," << c.vy;
		EXPECT_EQ(o->velocity_y(), c.expected_vy) << c.type << " " << c.vx << "," << c.vy;
	}
}

TEST_F(custom_object_cycle, position_schedule)
{
	const struct {
		int speed;
		std::vector<int> xs;
		int cycle; // after the cycle's count goes up
		int expected_x;
	} cases[] = {
	    {10, {0, 100}, 5, 50},
	    {10, {0, 100}, 10, 100},
	    {10, {0, 100}, 15, 100},
	    {10, {0, 100}, 20, 0},
	    {10, {0, 100}, 35, 50},
	    {1, {7, 8, 9}, 4, 8},
	    // A speed below 1 counts as 1; a negative cycle still picks an entry.
	    {0, {7, 8, 9}, 4, 8},
	    {-5, {7, 8, 9}, 4, 8},
	    {1, {7, 8, 9}, -3, 7},
	    {1, {7, 8, 9}, -1, 9},
	};
	for (const auto& c : cases) {
		const object_ptr o = make("plain", 0, 0);
		std::vector<variant> xs;
		for (int x : c.xs) {
			xs.push_back(variant(x));
		}
		o->set_value("x_schedule", variant(&xs));
		o->set_value("schedule_speed", variant(c.speed));
		o->set_value("cycle", variant(c.cycle - 1));
		o->process(lvl_);
		EXPECT_EQ(o->x(), c.expected_x) << "speed " << c.speed << " cycle " << c.cycle;
		EXPECT_EQ(o->y(), 0);
	}
}

TEST_F(custom_object_cycle, landing_and_ceilings)
{
	lvl_.add_solid_rect(-100, 100, 200, 140, 0, 0, 0);
	lvl_.add_solid_rect(-100, 0, 200, 40, 0, 0, 0);

	const object_ptr faller = make("brick", 0, 60);
	lvl_.add_character(faller);
	faller->set_value("velocity_y", variant(3000));
	faller->process(lvl_);
	EXPECT_EQ(faller->y(), 84);
	EXPECT_EQ(log_lines(),
	          (std::vector<std::string>{"load", "create", "done_create", "collide_feet (null)", "process"}));
	EXPECT_EQ(faller->velocity_y(), 3000);
	log_lines().clear();
	faller->process(lvl_);
	EXPECT_EQ(faller->velocity_y(), 0);
	EXPECT_EQ(faller->y(), 84);
	EXPECT_EQ(log_lines(), std::vector<std::string>{"process"});
	lvl_.remove_character(faller);

	log_lines().clear();
	const object_ptr riser = make("brick", 0, 60);
	lvl_.add_character(riser);
	riser->set_value("velocity_y", variant(-3000));
	riser->process(lvl_);
	EXPECT_EQ(riser->y(), 40);
	EXPECT_EQ(log_lines(),
	          (std::vector<std::string>{"load", "create", "done_create", "collide_head", "process"}));
}

TEST_F(custom_object_cycle, a_body_caught_beside_its_feet_slides_or_is_stuck)
{
	const struct {
		int block_x2; // the block below spans x from -40 up to this (exclusive)
		int expected_x, expected_y;
		std::vector<std::string> events;
	} cases[] = {
	    // Under the left edge only: one pixel to the right is free.
	    {1, 1, 60 + 30, {}},
	    // Under the left half: neither side is free.
	    {7, 0, 84, {"stuck", "collide_feet (null)"}},
	};
	for (const auto& c : cases) {
		level lvl;
		lvl.set_as_current_level();
		lvl.set_boundaries(rect(-1000, -1000, 3000, 3000));
		lvl.add_solid_rect(-40, 100, c.block_x2, 140, 0, 0, 0);
		log_lines().clear();
		const object_ptr o = make("brick", 0, 60);
		o->set_value("cycle", variant(5)); // no creation events
		o->set_value("velocity_y", variant(3000));
		o->process(lvl);
		EXPECT_EQ(o->x(), c.expected_x) << c.block_x2;
		EXPECT_EQ(o->y(), c.expected_y) << c.block_x2;
		std::vector<std::string> expected = {"load"};
		expected.insert(expected.end(), c.events.begin(), c.events.end());
		expected.push_back("process");
		EXPECT_EQ(log_lines(), expected) << c.block_x2;
	}
	lvl_.set_as_current_level();
}

TEST_F(custom_object_cycle, a_stuck_body_gathers_no_fall_speed_and_walks_off_at_its_own_pace)
{
	level lvl;
	lvl.set_as_current_level();
	lvl.set_boundaries(rect(-1000, -1000, 3000, 3000));
	lvl.add_solid_rect(-40, 100, 7, 140, 0, 0, 0);
	lvl.add_solid_rect(-400, 300, 400, 340, 0, 0, 0);
	const object_ptr o = make("brick", 0, 60);
	o->set_value("cycle", variant(5));
	o->set_value("accel_y", variant(80));
	o->set_value("velocity_y", variant(3000));
	for (int i = 0; i != 200; ++i) {
		o->process(lvl);
		if (o->velocity_y() > 100) {
			ADD_FAILURE() << "fall speed " << o->velocity_y() << " at cycle " << i;
			break;
		}
	}
	EXPECT_EQ(o->y(), 84);
	// Pushed off the edge it falls from rest: a few pixels in the first cycles, not a fling.
	o->set_value("velocity_x", variant(1000));
	o->process(lvl);
	o->set_value("velocity_x", variant(0));
	for (int i = 0; i != 5; ++i) {
		o->process(lvl);
	}
	EXPECT_GT(o->y(), 84);
	EXPECT_LT(o->y(), 84 + 20);
	lvl_.set_as_current_level();
}

TEST_F(custom_object_cycle, walking_into_steps_and_walls)
{
	const struct {
		int step; // pixels the ground rises at x 60
		bool climbs;
	} cases[] = {{1, true}, {2, true}, {3, false}, {6, false}};
	for (const auto& c : cases) {
		level lvl;
		lvl.set_as_current_level();
		lvl.set_boundaries(rect(-1000, -1000, 3000, 3000));
		lvl.add_solid_rect(-100, 100, 300, 140, 0, 0, 0);
		lvl.add_solid_rect(60, 100 - c.step, 300, 100, 0, 0, 0);
		const object_ptr o = make("walker", 0, 84);
		o->move_to_standing(lvl);
		const int start_y = o->y();
		o->set_value("cycle", variant(5));
		o->set_value("velocity_x", variant(400));
		log_lines().clear();
		for (int i = 0; i < 30; ++i) {
			o->process(lvl);
		}
		const bool side_hit =
		    std::find(log_lines().begin(), log_lines().end(), "collide_side") != log_lines().end();
		if (c.climbs) {
			EXPECT_GT(o->x(), 100) << c.step;
			EXPECT_EQ(o->y(), start_y - c.step) << c.step;
			EXPECT_FALSE(side_hit) << c.step;
		} else {
			EXPECT_LT(o->x(), 60) << c.step;
			EXPECT_EQ(o->y(), start_y) << c.step;
			EXPECT_TRUE(side_hit) << c.step;
		}
	}
	lvl_.set_as_current_level();
}

TEST_F(custom_object_cycle, walking_up_a_slope)
{
	lvl_.add_solid_rect(-100, 100, 300, 140, 0, 0, 0);
	// One pixel up for every two to the right, from x 40 to 100.
	for (int x = 40; x < 100; ++x) {
		lvl_.add_solid_rect(x, 100 - (x - 38) / 2, x + 1, 100, 0, 0, 0);
	}
	lvl_.add_solid_rect(100, 69, 300, 100, 0, 0, 0);
	const object_ptr o = make("walker", 0, 84);
	o->move_to_standing(lvl_);
	const int start_y = o->y();
	o->set_value("cycle", variant(5));
	o->set_value("velocity_x", variant(200));
	for (int i = 0; i < 60; ++i) {
		o->process(lvl_);
		EXPECT_NE(o->is_standing(lvl_), 0) << "cycle " << i << " at " << o->x() << "," << o->y();
	}
	EXPECT_EQ(o->x(), 120);
	EXPECT_EQ(o->y(), start_y - 31);
	EXPECT_EQ(std::count(log_lines().begin(), log_lines().end(), "collide_side"), 0);
}

TEST_F(custom_object_cycle, walking_down_a_steep_one_way_slope)
{
	// Ground that can be stood on from above only: flat to x 40, then two pixels down for every
	// pixel to the right until x 70, then flat again 60 pixels lower.
	const auto ground_at = [](int x) { return x < 40 ? 100 : x < 70 ? 100 + 2 * (x - 40) : 160; };
	for (int x = -100; x < 300; ++x) {
		lvl_.set_standable(x, ground_at(x), 0, 0, 0);
	}
	const object_ptr o = make("walker", 0, 60);
	o->move_to_standing(lvl_);
	GTEST_ASSERT_NE(o->is_standing(lvl_), 0);
	const int feet_above_ground = ground_at(o->feet_x()) - o->feet_y();
	o->set_value("cycle", variant(5));
	o->set_value("velocity_x", variant(200));
	for (int i = 0; i < 60; ++i) {
		o->process(lvl_);
		EXPECT_NE(o->is_standing(lvl_), 0) << "cycle " << i << " at " << o->x() << "," << o->y();
		EXPECT_EQ(ground_at(o->feet_x()) - o->feet_y(), feet_above_ground)
		    << "cycle " << i << " at " << o->x() << "," << o->y();
	}
	EXPECT_GT(o->feet_x(), 70);
	EXPECT_EQ(o->feet_y(), 160 - feet_above_ground);
}

TEST_F(custom_object_cycle, a_moving_platform_carries_what_stands_on_it)
{
	const object_ptr raft = make("raft", 0, 100);
	const object_ptr rider = make("rider", 0, 60);
	stand_on_drifting_raft(raft, rider);
	for (int i = 0; i < 10; ++i) {
		log_lines().clear();
		raft->process(lvl_);
		rider->process(lvl_);
		if (i == 0) {
			// The raft hears who landed on it.
			EXPECT_EQ(std::count(log_lines().begin(), log_lines().end(), "jumped_on"), 1);
			EXPECT_EQ(rider->standing_on(), raft);
		}
	}
	// Landing takes the raft's motion off the rider's velocity; once friction
	// has worn that off, the rider moves with the raft.
	const int raft_x = raft->x(), rider_x = rider->x();
	for (int i = 0; i < 5; ++i) {
		raft->process(lvl_);
		rider->process(lvl_);
	}
	EXPECT_EQ(raft->x() - raft_x, 15);
	EXPECT_EQ(rider->x() - rider_x, 15);
	EXPECT_EQ(rider->standing_on(), raft);

	// Jumping off keeps the raft's motion.
	rider->set_value("velocity_y", variant(-1000));
	raft->process(lvl_);
	rider->process(lvl_);
	EXPECT_EQ(rider->standing_on(), entity_ptr());
	EXPECT_EQ(rider->velocity_x(), 300);
}

TEST_F(custom_object_cycle, a_solidity_change_that_collides_is_undone)
{
	const object_ptr a = make("brick", 0, 0);
	const object_ptr b = make("brick", 8, 0);
	b->set_label("other");
	lvl_.add_character(a);
	lvl_.add_character(b);
	std::vector<variant> none;
	a->set_value("solid_dimensions_in", variant(&none));
	EXPECT_EQ(a->solid_dimensions(), 0u);
	EXPECT_TRUE(log_lines().empty());
	std::vector<variant> dims = {variant("player")};
	a->set_value("solid_dimensions_in", variant(&dims));
	EXPECT_EQ(a->solid_dimensions(), 0u);
	EXPECT_EQ(log_lines(), std::vector<std::string>{"dims 'other'"});

	// Out of the level the change stands.
	lvl_.remove_character(a);
	log_lines().clear();
	std::vector<variant> again = {variant("player")};
	a->set_value("solid_dimensions_in", variant(&again));
	EXPECT_EQ(a->solid_dimensions(), solid_dimension_bit(get_solid_dimension_id("player")));
	EXPECT_TRUE(log_lines().empty());
}

TEST_F(custom_object_cycle, changing_type_keeps_the_variables)
{
	object(
	    "beetle",
	    "hitpoints=8\n[vars]\nshell=2\n[/vars]\n[animation]\nid=\"crawl\"\nrect=\"0,0,3,3\"\n[/animation]\n",
	    false);
	const object_ptr o = make("plain", 12, 0);
	o->set_value("food", variant(4));
	o->set_value("hitpoints", variant(2));
	o->set_value("type", variant("beetle"));
	EXPECT_EQ(o->type_id(), "beetle");
	EXPECT_EQ(o->get_value("food").as_int(), 4);
	EXPECT_EQ(o->get_value("shell").as_int(), 2);
	EXPECT_EQ(o->frame_name(), "crawl");
	EXPECT_EQ(o->hitpoints(), 2);
	EXPECT_EQ(o->x(), 12);
	EXPECT_EQ(o->base_type()->id(), "plain");
}

// Changes the object's animation back to the one the failure names.
class restore_animation_command : public custom_object_command_callable
{
  public:
	void execute(level&, custom_object& ob) const override
	{
		log_lines().push_back("restore " + ob.get_value("previous_animation").as_string());
		ob.set_frame(ob.get_value("previous_animation").as_string());
	}
};

TEST_F(custom_object_cycle, an_animation_change_into_a_wall_is_resolved_or_fatal)
{
	const std::string animations = "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nsolid_area=\"0,0,7,7\"\n"
	                               "solid_shape=\"rect\"\n[/animation]\n"
	                               "[animation]\nid=\"wide\"\nrect=\"0,0,15,7\"\nsolid_area=\"0,0,15,7\"\n"
	                               "solid_shape=\"rect\"\n[/animation]\n";
	object("shifter",
	       "adjust_feet_on_animation_change=no\non_change_animation_failure=\"restore\"\n"
	       "on_enter_anim=\"rec_enter\"\n" +
	           animations,
	       false);
	object("stubborn", "adjust_feet_on_animation_change=no\n" + animations, false);
	lvl_.add_solid_rect(20, 0, 60, 40, 0, 0, 0);

	const object_ptr o = make("shifter", 0, 0);
	o->set_value("restore", variant(new restore_animation_command));
	o->set_value("rec_enter", variant(new record_command("enter")));
	// Out of the level nothing is checked.
	o->set_frame("wide");
	EXPECT_EQ(o->frame_name(), "wide");
	o->set_frame("normal");
	log_lines().clear();

	lvl_.add_character(o);
	o->set_frame("wide");
	EXPECT_EQ(o->frame_name(), "normal");
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"restore normal", "enter", "enter"}));

	const object_ptr s = make("stubborn", 0, 0);
	lvl_.add_character(s);
	EXPECT_DEATH(s->set_frame("wide"),
	             "DATA ERROR: Object 'stubborn' has different solid areas when changing "
	             "from frame normal to wide and doesn't handle it properly");
	// A dead object is not held to it.
	s->die_silently();
	s->set_frame("wide");
	EXPECT_EQ(s->frame_name(), "wide");
}

TEST_F(custom_object_cycle, variations_vary_the_base_type)
{
	object("morph",
	       handlers() +
	           "hitpoints=2\nzorder=1\non_reset_variations=\"rec_reset\"\non_set_variations=\"rec_set\"\n"
	           "[object_variation]\nid=\"tough\"\n[set]\n_target=self\nzorder=\"9\"\nmass=\"99\"\n"
	           "parallax_scale_x=\"500\"\n[/set]\n[/object_variation]\n"
	           "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n",
	       false);
	object_ptr o(
	    new custom_object(zml::parse_zml("[character]\ntype=morph\nvariations=tough\n[/character]\n")));
	// Read before the variations: the plain type's; after them: the varied type's.
	EXPECT_EQ(o->zorder(), 1);
	EXPECT_EQ(o->parallax_scale_millis_x(), 500);
	EXPECT_EQ(o->mass(), 99);
	EXPECT_EQ(o->get_type()->zorder(), 9);
	EXPECT_EQ(o->base_type()->zorder(), 1);
	EXPECT_EQ(o->write_to_zml()->attr("variations").str(), "tough");
	const object_ptr again(new custom_object(o->write_to_zml()));
	EXPECT_EQ(again->mass(), 99);

	o = make("morph", 0, 0);
	o->set_value("rec_reset", variant(new record_command("reset")));
	o->set_value("rec_set", variant(new record_command("set")));
	o->set_value("variations", variant("tough"));
	EXPECT_EQ(o->mass(), 99);
	EXPECT_EQ(log_lines(), (std::vector<std::string>{"reset", "set"}));
	std::vector<variant> none;
	o->set_value("variations", variant(&none));
	EXPECT_EQ(o->get_type(), o->base_type());
	EXPECT_EQ(o->get_value("variations").num_elements(), 0u);
}

TEST_F(custom_object_cycle, standing_on_one_foot_or_two)
{
	object("wide_feet",
	       "feet_width=\"8\"\nsolid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n"
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n",
	       false);
	// The feet are at x + 8 and y + 16; the front foot 8 to the right when facing right.
	const struct {
		const char* type;
		bool face_right;
		int floor_x1, floor_x2;
		int expected;
	} cases[] = {
	    {"brick", true, -100, 200, 2},     {"brick", true, 9, 200, 0},
	    {"wide_feet", true, -100, 200, 2}, {"wide_feet", true, -100, 10, 1},
	    {"wide_feet", true, 10, 200, 2},   {"wide_feet", true, 1, 15, 0},
	    {"wide_feet", false, -100, 10, 2}, {"wide_feet", false, 10, 200, 1},
	};
	for (const auto& c : cases) {
		level lvl;
		lvl.set_as_current_level();
		lvl.add_solid_rect(c.floor_x1, 100, c.floor_x2, 140, 0, 0, 0);
		const object_ptr o(new custom_object(c.type, 0, 84, c.face_right));
		EXPECT_EQ(o->is_standing(lvl), c.expected)
		    << c.type << " " << c.face_right << " " << c.floor_x1 << ".." << c.floor_x2;
	}
	lvl_.set_as_current_level();
}

TEST_F(custom_object_cycle, dropping_onto_the_ground)
{
	lvl_.add_solid_rect(-100, 100, 200, 140, 0, 0, 0);
	const struct {
		int start_y, expected_y;
	} cases[] = {{44, 84}, {84, 84}, {87, 84}, {-500, 84}};
	for (const auto& c : cases) {
		const object_ptr o = make("brick", 0, c.start_y);
		o->move_to_standing(lvl_);
		EXPECT_EQ(o->y(), c.expected_y) << c.start_y;
		EXPECT_EQ(o->is_standing(lvl_), 2) << c.start_y;
	}
	// No ground below: the object keeps its height.
	const object_ptr over_gap = make("brick", 400, 20);
	over_gap->move_to_standing(lvl_);
	EXPECT_EQ(over_gap->y(), 20);
}

TEST_F(custom_object_cycle, slope_under_the_feet)
{
	lvl_.add_solid_rect(-100, 100, 300, 140, 0, 0, 0);
	const object_ptr flat = make("brick", 0, 84);
	EXPECT_EQ(flat->get_value("slope_standing_on").as_int(), 0);
	// Ground rising one pixel per pixel to the right of x 0.
	for (int x = 0; x < 60; ++x) {
		lvl_.add_solid_rect(100 + x, 100 - x, 101 + x, 100, 0, 0, 0);
	}
	const object_ptr up = make("brick", 100 - 8, 84);
	ASSERT_NE(up->is_standing(lvl_), 0);
	// Front ground 6 higher, back ground level: (0 - (-6)) * 45 / 12, and facing right reads minus that.
	EXPECT_EQ(up->get_value("slope_standing_on").as_int(), -(6 * 45 / 12));
	const object_ptr facing_left(new custom_object("brick", 100 - 8, 84, false));
	EXPECT_EQ(facing_left->get_value("slope_standing_on").as_int(), -(6 * 45 / 12));
}

TEST_F(custom_object_cycle, a_driver_leaving_a_vehicle_faces_by_its_speed)
{
	object("cart",
	       "vehicle=yes\npassenger_x=\"4\"\npassenger_y=\"-10\"\n"
	       "[animation]\nid=\"normal\"\nrect=\"0,0,15,7\"\n[/animation]\n",
	       false);
	const struct {
		int velocity;
		bool driver_face_right; // the driver starts facing right
	} cases[] = {{100, true}, {-100, true}, {101, false}, {-101, true}, {0, true}};
	for (const auto& c : cases) {
		const object_ptr cart = make("cart", 50, 50);
		const object_ptr driver = make("plain", 0, 0);
		lvl_.add_character(driver);
		EXPECT_TRUE(cart->is_vacant_vehicle());
		cart->board_vehicle(lvl_, driver);
		EXPECT_FALSE(lvl_.has_character(driver));
		EXPECT_FALSE(cart->is_vacant_vehicle());
		cart->move_driver();
		EXPECT_EQ(driver->x(), 54);
		EXPECT_EQ(driver->y(), 40);
		cart->set_value("velocity_x", variant(c.velocity));
		cart->unboard_vehicle(lvl_);
		EXPECT_EQ(driver->face_right(), c.driver_face_right) << c.velocity;
		EXPECT_TRUE(lvl_.has_character(driver));
		EXPECT_FALSE(cart->driver());
		lvl_.remove_character(driver);
	}
}

// Sets one of the object's properties when its event fires.
class set_command : public custom_object_command_callable
{
  public:
	set_command(const std::string& key, const variant& value) : key_(key), value_(value) {}
	void execute(level&, custom_object& ob) const override { ob.set_value(key_, value_); }

  private:
	std::string key_;
	variant value_;
};

TEST_F(custom_object_cycle, an_acceleration_acts_from_the_cycle_it_appears_in)
{
	const std::string animation = "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n";
	object("glider", "traction_in_air=500\n" + animation, false);
	object("stiff", animation, false);
	object("mover",
	       "on_create=\"go\"\ntraction=800\nsolid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n"
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n",
	       false);
	// Ground whose surface traction is 500, under the standing cases.
	lvl_.add_solid_rect(-100, 100, 200, 140, 0, 500, 0);
	const struct {
		const char* type;
		int y;
		bool face_right;
		const char* key; // set before the cycle, or by the "create" handler for "mover"
		int value;
		int expected_vx, expected_vy;
	} cases[] = {
	    // In the air: traction_in_air times the acceleration, signed by the facing.
	    {"glider", 0, true, "accel_x", 200, 100, 0},
	    {"glider", 0, false, "accel_x", 200, -100, 0},
	    {"stiff", 0, true, "accel_x", 200, 0, 0},
	    // Set by a handler of the cycle's own events, before the physics: felt the same cycle.
	    {"mover", 84, true, "accel_x", 300, 300 * 800 / 1000 * 500 / 1000, 0},
	    {"mover", 0, true, "accel_y", 300, 0, 300},
	    // Standing, a downward acceleration adds nothing; an upward one does.
	    {"mover", 84, true, "accel_y", 300, 0, 0},
	    {"mover", 84, true, "accel_y", -300, 0, -300},
	};
	for (const auto& c : cases) {
		const object_ptr o(new custom_object(c.type, 0, c.y, c.face_right));
		if (std::string(c.type) == "mover") {
			o->set_value("go", variant(new set_command(c.key, variant(c.value))));
		} else {
			o->set_value("cycle", variant(5));
			o->set_value(c.key, variant(c.value));
		}
		o->process(lvl_);
		EXPECT_EQ(o->velocity_x(), c.expected_vx) << c.type << " " << c.key << " " << c.value;
		EXPECT_EQ(o->velocity_y(), c.expected_vy) << c.type << " " << c.key << " " << c.value;
	}
}

TEST_F(custom_object_cycle, the_feet_are_recorded_where_the_cycle_starts)
{
	object("tall", "[animation]\nid=\"normal\"\nrect=\"0,0,9,19\"\nfeet_x=3\nfeet_y=17\n[/animation]\n",
	       false);
	for (const char* type : {"tall", "brick"}) {
		for (const bool face_right : {true, false}) {
			const object_ptr o = make(type, 10, -40, face_right);
			o->set_value("cycle", variant(5));
			o->set_value("velocity_x", variant(300));
			o->set_value("velocity_y", variant(-200));
			o->process(lvl_);
			EXPECT_EQ(o->x(), 13) << type << " " << face_right;
			EXPECT_EQ(o->last_move_x(), 3) << type << " " << face_right;
			EXPECT_EQ(o->last_move_y(), -2) << type << " " << face_right;
			// Moved between cycles, still: the record is taken at the new place.
			o->set_value("velocity_x", variant(0));
			o->set_value("velocity_y", variant(0));
			o->set_pos(50, 60);
			const int feet_x = o->feet_x(), feet_y = o->feet_y();
			o->process(lvl_);
			EXPECT_EQ(o->feet_x(), feet_x) << type << " " << face_right;
			EXPECT_EQ(o->feet_y(), feet_y) << type << " " << face_right;
			EXPECT_EQ(o->last_move_x(), 0) << type << " " << face_right;
			EXPECT_EQ(o->last_move_y(), 0) << type << " " << face_right;
		}
	}
}

TEST_F(custom_object_cycle, a_rider_that_loses_its_feet_leaves_the_platform_with_its_motion)
{
	object("sack",
	       "has_feet=no\nsolid_area=\"0,0,7,7\"\n"
	       "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n",
	       false);
	const object_ptr raft = make("raft", 0, 100);
	const object_ptr rider = make("rider", 0, 60);
	stand_on_drifting_raft(raft, rider);
	for (int i = 0; i < 8; ++i) {
		raft->process(lvl_);
		rider->process(lvl_);
	}
	GTEST_ASSERT_EQ(rider->standing_on(), raft);
	rider->set_value("type", variant("sack"));
	const int vx = rider->velocity_x();
	raft->process(lvl_);
	rider->process(lvl_);
	EXPECT_EQ(rider->standing_on(), entity_ptr());
	// Its own speed (a sack has no friction) and the raft's motion of the cycle it left.
	EXPECT_EQ(rider->velocity_x(), vx + 300);
	// Without feet it is never carried again.
	for (int i = 0; i < 3; ++i) {
		raft->process(lvl_);
		rider->process(lvl_);
		EXPECT_EQ(rider->standing_on(), entity_ptr());
	}
}

TEST_F(custom_object_cycle, frame_events_fire_at_their_time)
{
	object("kicker",
	       handlers() + "on_kick=\"rec_kick\"\n[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n"
	                    "duration=\"10\"\nevents=\"2:kick,4:kick\"\n[/animation]\n",
	       false);
	const object_ptr o = make("kicker", 0, 0);
	o->set_value("rec_kick", variant(new record_command("kick")));
	o->set_value("cycle", variant(5));
	std::vector<int> kicks;
	for (int i = 1; i <= 6; ++i) {
		log_lines().clear();
		o->process(lvl_);
		if (std::count(log_lines().begin(), log_lines().end(), "kick") != 0) {
			kicks.push_back(i);
		}
	}
	EXPECT_EQ(kicks, (std::vector<int>{2, 4}));
	EXPECT_EQ(o->time_in_frame(), 6);
}

// A time step near the top of int, added to a time already under way, still reaches the end of the
// animation: the sum is past int, and the animation ends instead of starting over.
TEST_F(custom_object_cycle, a_time_step_near_the_top_of_int_ends_the_animation)
{
	object("ender",
	       handlers() + "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"10\"\n[/animation]\n",
	       false);
	for (const int step : {2147483647, 2147483646, 2147483640}) {
		SCOPED_TRACE(step);
		const object_ptr o = make("ender", 0, 0);
		o->set_value("cycle", variant(5));
		o->process(lvl_);
		o->process(lvl_);
		ASSERT_EQ(o->time_in_frame(), 2);
		o->set_value("time_in_animation_delta", variant(step));
		log_lines().clear();
		o->process(lvl_);
		EXPECT_EQ(o->time_in_frame(), 10);
		EXPECT_EQ(std::count(log_lines().begin(), log_lines().end(), "end_anim"), 1);
	}
}

TEST_F(custom_object_cycle, the_blur_trail_runs_from_the_pixel_the_cycle_started_at)
{
	// Three images a cycle: the last is a third of the way from the end to the start, which shows
	// the start rounded down (-3 for -2.5) rather than toward zero.
	const blur_info trail(1.0, 0.5, 3);
	const object_ptr o = make("plain", 0, 0);
	o->set_centi_pos(-250, -250);
	o->set_value("cycle", variant(5));
	o->set_value("velocity_x", variant(300));
	o->set_blur(&trail);
	o->process(lvl_);
	ASSERT_TRUE(o->blur());
	ASSERT_EQ(o->blur()->frames().size(), 3u);
	EXPECT_EQ(o->blur()->frames()[0].x, 0);
	EXPECT_EQ(o->blur()->frames()[2].x, (0 + 2 * -3) / 3);
	EXPECT_EQ(o->blur()->frames()[2].y, -3);
}

// Puts another object somewhere else when the event fires.
class move_command : public custom_object_command_callable
{
  public:
	move_command(const entity_ptr& target, int x, int y) : target_(target), x_(x), y_(y) {}
	void execute(level&, custom_object&) const override { target_->set_pos(x_, y_); }

  private:
	entity_ptr target_;
	int x_, y_;
};

// The cycle tests where an object stands twice: before its events and after its movement. When
// nothing ran in between, the second answer is the first; this checks everything that may run in
// between and take the ground away, and that an object left alone stays on what it stands on.
TEST_F(custom_object_cycle, what_an_object_stands_on_is_tested_again_after_anything_that_may_move_it)
{
	const std::string body = handlers() + "on_kick=\"rec_kick\"\nsolid_area=\"0,0,7,7\"\n";
	object("restless",
	       body + "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\n[/animation]\n", false);
	object("kicking",
	       body + "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"1000\"\nevents=\"2:kick\"\n[/"
	              "animation]\n",
	       false);
	object("brief", body + "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\nduration=\"2\"\n[/animation]\n",
	       false);
	enum trigger {
		by_none,
		by_load,
		by_create,
		by_scheduled_command,
		by_schedule,
		by_frame_event,
		by_animation_end,
		by_movement
	};
	const struct {
		const char* name;
		const char* type;
		trigger what;
		bool stays;
	} cases[] = {
	    {"nothing", "restless", by_none, true},
	    {"load", "restless", by_load, false},
	    {"create", "restless", by_create, false},
	    {"scheduled command", "restless", by_scheduled_command, false},
	    {"position schedule", "restless", by_schedule, false},
	    {"frame event", "kicking", by_frame_event, false},
	    {"end of the animation", "brief", by_animation_end, false},
	    {"walking off the edge", "restless", by_movement, false},
	};
	for (const auto& c : cases) {
		level lvl;
		lvl.set_as_current_level();
		lvl.set_boundaries(rect(-1000, -1000, 3000, 3000));
		const object_ptr raft = make("raft", 0, 100);
		const object_ptr o = make(c.type, 0, 40);
		lvl.add_character(raft);
		lvl.add_character(o);
		const variant away(new move_command(raft, 300, 100));
		if (c.what != by_load) {
			// A first cycle in the air, which loads and creates the object.
			o->process(lvl);
		}
		o->move_to_standing(lvl);
		GTEST_ASSERT_EQ(o->is_standing(lvl), 2) << c.name;
		switch (c.what) {
		case by_none:
			break;
		case by_load:
			o->set_value("rec_load", away);
			break;
		case by_create:
			o->set_value("cycle", variant(0));
			o->set_value("rec_create", away);
			break;
		case by_scheduled_command:
			o->add_scheduled_command(lvl.cycle(), away);
			break;
		case by_schedule: {
			std::vector<variant> xs = {variant(200)};
			o->set_value("x_schedule", variant(&xs));
			break;
		}
		case by_frame_event:
			o->set_value("rec_kick", away);
			break;
		case by_animation_end:
			o->set_value("rec_end_anim", away);
			break;
		case by_movement:
			o->set_value("velocity_x", variant(3000));
			break;
		}
		log_lines().clear();
		o->process(lvl);
		EXPECT_EQ(o->standing_on(), c.stays ? entity_ptr(raft) : entity_ptr()) << c.name;
		EXPECT_EQ(std::count(log_lines().begin(), log_lines().end(), "jumped_on"), c.stays ? 1 : 0) << c.name;
	}
	lvl_.set_as_current_level();
}

TEST_F(custom_object_cycle, the_level_lists_the_objects_with_a_solid_or_a_platform_in_order)
{
	object("ledge",
	       "platform_area=\"0,0,15,1\"\n[animation]\nid=\"normal\"\nrect=\"0,0,15,7\"\n[/animation]\n",
	       false);
	const auto bare = [] { return objects_test::make_frame({{"id", "normal"}, {"rect", "0,0,7,7"}}); };
	const boost::intrusive_ptr<objects_test::test_object> other_kind(
	    new objects_test::test_object(bare(), 0, 0));
	other_kind->set_platform_shape(solid_info::create_platform(rect(0, 0, 4, 1)));
	const boost::intrusive_ptr<objects_test::test_object> other_bare(
	    new objects_test::test_object(bare(), 0, 0));
	const object_ptr plain = make("plain", 0, 0);
	const object_ptr brick = make("brick", 0, 0);
	const object_ptr ledge = make("ledge", 0, 0);
	// An area of its own, even an empty one, takes the place of the type's platform.
	const object_ptr hidden_ledge = make("ledge", 0, 0);
	hidden_ledge->set_platform_area(rect(0, 0, 0, 0));
	const object_ptr own_ledge = make("plain", 0, 0);
	own_ledge->set_platform_area(rect(0, 0, 8, 2));
	const entity_ptr in_level_order[] = {plain,        ledge,      other_bare, brick,
	                                     hidden_ledge, other_kind, own_ledge};
	for (const entity_ptr& e : in_level_order) {
		lvl_.add_character(e);
	}
	EXPECT_EQ(lvl_.get_solid_chars(), (std::vector<entity_ptr>{ledge, brick, other_kind, own_ledge}));
	// Until the objects change: then it is chosen again.
	lvl_.remove_character(brick);
	EXPECT_EQ(lvl_.get_solid_chars(), (std::vector<entity_ptr>{ledge, other_kind, own_ledge}));
}

// An object's own platform, set by a formula as wide as a position may be, is held as a type's is, and
// the same area set again (every cycle, say) keeps the platform made for it.
TEST_F(custom_object_cycle, an_own_platform_is_held_and_kept_while_its_area_stays)
{
	const object_ptr o = make("plain", 0, 0);
	const int m = solid_info::max_feet_width;
	const auto area = [](int x, int y, int w) {
		std::vector<variant> v{variant(x), variant(y), variant(w)};
		return variant(&v);
	};
	o->set_value("platform_area", area(-16777216, 0, 33554432));
	ASSERT_TRUE(o->platform());
	EXPECT_EQ(o->platform()->area(), rect(-2 * m, 0, 4 * m, 1));
	EXPECT_EQ(o->platform_rect().w(), 4 * m);
	const solid_info* const made = o->platform();
	o->set_value("platform_area", area(-16777216, 0, 33554432));
	EXPECT_EQ(o->platform(), made);
	o->set_value("platform_area", area(0, 0, 4));
	ASSERT_TRUE(o->platform());
	EXPECT_EQ(o->platform()->area(), rect(0, 0, 8, 1));
}

TEST_F(custom_object_cycle, an_object_that_gains_a_solid_or_a_platform_is_listed_from_then_on)
{
	// The level passes over objects that can have neither: each row gives one
	// object a solid or a platform in another way, or takes it away, and the
	// list chosen afresh must be what asking every object gives.
	const std::string animation = "[animation]\nid=\"normal\"\nrect=\"0,0,7,7\"\n[/animation]\n";
	object("shifter",
	       animation +
	           "[object_variation]\nid=\"hard\"\n[set]\n_target=self\nsolid_area=\"'0,0,7,7'\"\n[/set]\n"
	           "[/object_variation]\n[object_variation]\nid=\"flat\"\n[set]\n_target=self\n"
	           "platform_area=\"'0,0,7,1'\"\n[/set]\n[/object_variation]",
	       false);
	// A solid in one animation only: the type has one, the object only in that frame.
	object("hatch",
	       animation + "[animation]\nid=\"shut\"\nrect=\"0,0,7,7\"\nsolid_area=\"0,0,7,7\"\n[/animation]\n",
	       false);
	std::map<std::string, object_ptr> objects;
	for (const char* name : {"to_brick", "hard", "flat", "own_area", "hatch"}) {
		const std::string name_text = name;
		objects[name] = make(name_text == "hard" || name_text == "flat" ? "shifter"
		                     : name_text == "hatch"                     ? "hatch"
		                                                                : "plain",
		                     0, 0);
		objects[name]->set_label(name);
		lvl_.add_character(objects[name]);
	}
	const auto listed = [&] {
		lvl_.solid_chars_changed();
		std::vector<entity_ptr> asked;
		for (const entity_ptr& e : lvl_.get_chars()) {
			if (e->has_solid_or_platform()) {
				asked.push_back(e);
			}
		}
		std::vector<std::string> labels;
		for (const entity_ptr& e : lvl_.get_solid_chars()) {
			labels.push_back(e->label());
		}
		EXPECT_EQ(lvl_.get_solid_chars(), asked);
		return labels;
	};
	const struct {
		const char* step;
		std::function<void()> change;
		std::vector<std::string> listed;
	} steps[] = {
	    {"nothing yet", [] {}, {}},
	    {"a new type with a solid",
	     [&] { objects["to_brick"]->set_value("type", variant("brick")); },
	     {"to_brick"}},
	    {"a variation with a solid",
	     [&] { objects["hard"]->set_value("variations", variant("hard")); },
	     {"to_brick", "hard"}},
	    {"a variation with a platform",
	     [&] { objects["flat"]->set_value("variations", variant("flat")); },
	     {"to_brick", "hard", "flat"}},
	    {"a platform area of its own",
	     [&] { objects["own_area"]->set_platform_area(rect(0, 0, 8, 2)); },
	     {"to_brick", "hard", "flat", "own_area"}},
	    {"the frame with a solid",
	     [&] { objects["hatch"]->set_frame("shut"); },
	     {"to_brick", "hard", "flat", "own_area", "hatch"}},
	    {"copies: the solid stays, the own platform area does not",
	     [&] {
		     for (const char* name : {"to_brick", "own_area"}) {
			     const entity_ptr copy = objects[name]->backup();
			     copy->set_label(std::string(name) + "_copy");
			     lvl_.add_character(copy);
		     }
	     },
	     {"to_brick", "hard", "flat", "own_area", "hatch", "to_brick_copy"}},
	    {"each taken away again",
	     [&] {
		     objects["to_brick"]->set_value("type", variant("plain"));
		     std::vector<variant> none;
		     objects["hard"]->set_value("variations", variant(&none));
		     objects["flat"]->set_value("variations", variant(&none));
		     objects["own_area"]->set_platform_area(rect(0, 0, 0, 0));
		     objects["hatch"]->set_frame("normal");
	     },
	     {"to_brick_copy"}},
	};
	for (const auto& step : steps) {
		step.change();
		EXPECT_EQ(listed(), step.listed) << step.step;
	}
}

} // namespace
