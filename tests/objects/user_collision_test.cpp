// Tests of collision-area events: which pairs of objects hear them, in which order, with which argument.
#include <memory>

#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision_callable.hpp"
#include "support/objects_test_support.hpp"

using objects_test::make_frame;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

// Areas marked "solid:" count everywhere, so no picture is needed.
boost::shared_ptr<frame> attacker_frame()
{
	static boost::shared_ptr<frame> f =
	    make_frame({{"id", "attacker"}, {"rect", "0,0,19,19"}, {"attack_area", "solid:0,0,4,4"}});
	return f;
}

boost::shared_ptr<frame> victim_frame()
{
	static boost::shared_ptr<frame> f =
	    make_frame({{"id", "victim"}, {"rect", "0,0,19,19"}, {"body_area", "solid:0,0,19,19"}});
	return f;
}

test_object_ptr collider(boost::shared_ptr<frame> f, int x, int y, std::uint32_t strong = 1,
                         std::uint32_t weak = 1, bool face_right = true)
{
	test_object_ptr e(new test_object(f, x, y, face_right));
	e->set_collide_dimensions(strong, weak);
	return e;
}

TEST(user_collision, both_objects_hear_each_pair_in_order)
{
	level lvl;
	test_object_ptr a = collider(attacker_frame(), 0, 0);
	test_object_ptr b = collider(victim_frame(), 5, 5);
	lvl.set_active_chars({a, b});
	detect_user_collisions(lvl);

	const int collide_object = get_object_event_id("collide_object");
	GTEST_ASSERT_EQ(a->events().size(), 2u);
	EXPECT_EQ(a->events()[0].id, collide_object);
	EXPECT_EQ(a->events()[1].id, get_object_event_id("collide_object_attack"));
	for (const auto& ev : a->events()) {
		EXPECT_EQ(ev.collide_with, b.get());
		EXPECT_EQ(ev.area, "attack");
		EXPECT_EQ(ev.collide_with_area, "body");
	}
	GTEST_ASSERT_EQ(b->events().size(), 2u);
	EXPECT_EQ(b->events()[0].id, collide_object);
	EXPECT_EQ(b->events()[1].id, get_collide_object_event_id("body"));
	for (const auto& ev : b->events()) {
		EXPECT_EQ(ev.collide_with, a.get());
		EXPECT_EQ(ev.area, "body");
		EXPECT_EQ(ev.collide_with_area, "attack");
	}

	// No memory of earlier contacts: the next pass tells them again.
	detect_user_collisions(lvl);
	EXPECT_EQ(a->events().size(), 4u);
}

TEST(user_collision, who_takes_part)
{
	const struct {
		const char* name;
		std::uint32_t a_strong, a_weak, b_strong, b_weak;
		int bx;
		bool events;
	} cases[] = {
	    {"shared strong dimension", 1, 1, 1, 1, 5, true},
	    {"strong meets weak", 2, 2, 0, 2, 5, true},
	    {"both only weak", 0, 2, 0, 2, 5, false},
	    {"no dimensions at all", 0, 0, 1, 1, 5, false},
	    {"different dimensions", 1, 1, 2, 2, 5, false},
	    // The attack area is 10 wide: at x = 10 the areas only touch.
	    {"areas touching", 1, 1, 1, 1, 10, false},
	    {"areas overlapping by one", 1, 1, 1, 1, 9, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		level lvl;
		test_object_ptr a = collider(attacker_frame(), 0, 0, c.a_strong, c.a_weak);
		test_object_ptr b = collider(victim_frame(), c.bx, 0, c.b_strong, c.b_weak);
		lvl.set_active_chars({a, b});
		detect_user_collisions(lvl);
		EXPECT_EQ(a->events().empty(), !c.events);
		EXPECT_EQ(b->events().empty(), !c.events);
	}

	// Objects that are not active, or whose frame has no areas, take no part.
	level lvl;
	test_object_ptr a = collider(attacker_frame(), 0, 0);
	test_object_ptr b = collider(victim_frame(), 5, 5);
	test_object_ptr plain = collider(make_frame({{"rect", "0,0,19,19"}}), 0, 0);
	lvl.set_active_chars({a, plain, a});
	lvl.add_character(b);
	detect_user_collisions(lvl);
	EXPECT_TRUE(a->events().empty());
	EXPECT_TRUE(plain->events().empty());
}

TEST(user_collision, areas_are_mirrored_for_objects_facing_left)
{
	// The attack area (0, 0, 10, 10) of a 40 wide frame facing left lies at 30..39.
	test_object_ptr a = collider(attacker_frame(), 0, 0, 1, 1, false);
	boost::shared_ptr<frame> small = make_frame({{"rect", "0,0,19,19"}, {"body_area", "solid:0,0,0,0"}});
	test_object_ptr probe = collider(small, 35, 5);
	collision_pair pairs[4];
	EXPECT_EQ(entity_user_collision(*a, *probe, pairs, 4), 1);
	probe->set_pos(25, 5);
	EXPECT_EQ(entity_user_collision(*a, *probe, pairs, 4), 0);
	a->set_face_right(true);
	a->set_pos(20, 0);
	EXPECT_EQ(entity_user_collision(*a, *probe, pairs, 4), 1);
}

TEST(user_collision, at_most_sixteen_pairs_are_reported)
{
	// Five areas each, all overlapping: 25 pairs.
	boost::shared_ptr<frame> many = make_frame({{"rect", "0,0,19,19"},
	                                            {"a_area", "solid:0,0,9,9"},
	                                            {"b_area", "solid:0,0,9,9"},
	                                            {"c_area", "solid:0,0,9,9"},
	                                            {"d_area", "solid:0,0,9,9"},
	                                            {"e_area", "solid:0,0,9,9"}});
	test_object_ptr a = collider(many, 0, 0);
	test_object_ptr b = collider(many, 2, 2);
	collision_pair pairs[16];
	const collision_pair empty(nullptr, nullptr);
	pairs[3] = empty;
	EXPECT_EQ(entity_user_collision(*a, *b, pairs, 3), 25);
	EXPECT_EQ(pairs[3], empty);
	EXPECT_EQ(pairs[0].first->name, "a");
	EXPECT_EQ(pairs[0].second->name, "a");
	EXPECT_EQ(pairs[2].first->name, "a");
	EXPECT_EQ(pairs[2].second->name, "c");

	level lvl;
	lvl.set_active_chars({a, b});
	detect_user_collisions(lvl);
	GTEST_ASSERT_EQ(a->events().size(), 32u);
	// The sixteenth pair is (d, a): a's fourth area against b's first.
	EXPECT_EQ(a->events()[30].area, "d");
	EXPECT_EQ(a->events()[30].collide_with_area, "a");
	EXPECT_EQ(a->events()[31].id, get_collide_object_event_id("d"));
	EXPECT_EQ(b->events().size(), 32u);
	EXPECT_EQ(b->events()[31].id, get_collide_object_event_id("a"));
}

TEST(user_collision, event_argument)
{
	test_object_ptr a = collider(attacker_frame(), 0, 0);
	test_object_ptr b = collider(victim_frame(), 0, 0);
	// The names are the callable's own: the strings it was made from may go.
	std::unique_ptr<std::string> area(new std::string("attack")), other(new std::string("body"));
	boost::intrusive_ptr<user_collision_callable> arg(new user_collision_callable(a, b, *area, *other));
	area.reset();
	other.reset();
	EXPECT_EQ(arg->query_value("collide_with").as_callable(), b.get());
	EXPECT_EQ(arg->query_value("area").as_string(), "attack");
	EXPECT_EQ(arg->query_value("collide_with_area").as_string(), "body");
	EXPECT_TRUE(arg->query_value("me").is_null());
	EXPECT_TRUE(arg->query_value("x").is_null());
	// It keeps both objects alive.
	EXPECT_EQ(a->refcount(), 2);
	EXPECT_EQ(b->refcount(), 2);

	EXPECT_EQ(get_collide_object_event_id("body"), get_object_event_id("collide_object_body"));
	EXPECT_EQ(get_collide_object_event_id("body"), get_collide_object_event_id("body"));
}

} // namespace
