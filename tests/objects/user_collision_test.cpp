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

namespace
{

// Every event the objects of a crowd heard, in the order they heard them.
struct heard {
	const entity* by;
	int id;
	const game_logic::formula_callable* collide_with;
	std::string area, collide_with_area;
	bool operator==(const heard& o) const
	{
		return by == o.by && id == o.id && collide_with == o.collide_with && area == o.area &&
		       collide_with_area == o.collide_with_area;
	}
};

std::ostream& operator<<(std::ostream& out, const heard& h)
{
	return out << h.by << " heard " << h.id << " from " << h.collide_with << " (" << h.area << " on "
	           << h.collide_with_area << ")";
}

// The first difference of two logs, if any.
::testing::AssertionResult same_log(const std::vector<heard>& a, const std::vector<heard>& b)
{
	for (std::size_t i = 0; i != std::min(a.size(), b.size()); ++i) {
		if (!(a[i] == b[i])) {
			return ::testing::AssertionFailure() << "event " << i << ": " << a[i] << " against " << b[i];
		}
	}
	if (a.size() != b.size()) {
		return ::testing::AssertionFailure() << a.size() << " events against " << b.size();
	}
	return ::testing::AssertionSuccess();
}

class crowd_member;
typedef boost::intrusive_ptr<crowd_member> crowd_member_ptr;

// What the members share: the log, the members and how often a handler
// changes one of them.
struct crowd_state {
	std::vector<heard> log;
	std::vector<crowd_member_ptr> members;
	std::uint32_t seed = 0;
	int change_percent = 0;
};

// A member of a random crowd. One that hears handles every event, and with
// the crowd's chance changes a member chosen from the log's length (the same
// in both passes as long as they agree): moves it, turns it, changes its
// dimensions or whether it hears, which the rest of the pass must see.
class crowd_member : public test_object
{
  public:
	crowd_member(boost::shared_ptr<frame> f, int x, int y, bool face_right, crowd_state& crowd, bool hears)
	    : test_object(f, x, y, face_right), crowd_(crowd), hears_(hears)
	{
	}

	bool may_handle_event(int) const override { return hears_; }
	bool handle_event(int event_id, const game_logic::formula_callable* context) override
	{
		if (!hears_) {
			return false;
		}
		const variant with = context->query_value("collide_with");
		crowd_.log.push_back(heard{this, event_id, with.as_callable(), context->query_value("area").as_string(),
		                           context->query_value("collide_with_area").as_string()});
		const std::uint32_t h = objects_test::draws::mix(crowd_.seed + std::uint32_t(crowd_.log.size()));
		if (int(h % 100) < crowd_.change_percent) {
			crowd_member& m = *crowd_.members[(h >> 8) % crowd_.members.size()];
			switch ((h >> 24) % 4) {
			case 0:
				m.set_pos(m.x() + int((h >> 4) % 81) - 40, m.y() + int((h >> 12) % 41) - 20);
				break;
			case 1:
				m.set_face_right(!m.face_right());
				break;
			case 2:
				m.set_collide_dimensions((h >> 4) % 4, (h >> 6) % 4);
				break;
			default:
				m.hears_ = !m.hears_;
				break;
			}
		}
		return true;
	}

	// What a handler may change, to put back between the two passes.
	struct state {
		int x, y;
		bool face_right;
		std::uint32_t strong, weak;
		bool hears;
		bool operator==(const state& o) const
		{
			return x == o.x && y == o.y && face_right == o.face_right && strong == o.strong && weak == o.weak &&
			       hears == o.hears;
		}
	};
	state get_state() const
	{
		return state{x(), y(), face_right(), collide_dimensions(), weak_collide_dimensions(), hears_};
	}
	void set_state(const state& s)
	{
		set_face_right(s.face_right);
		set_pos(s.x, s.y);
		set_collide_dimensions(s.strong, s.weak);
		hears_ = s.hears;
	}

  private:
	crowd_state& crowd_;
	bool hears_;
};

std::vector<crowd_member::state> crowd_states(const crowd_state& crowd)
{
	std::vector<crowd_member::state> states;
	for (const crowd_member_ptr& m : crowd.members) {
		states.push_back(m->get_state());
	}
	return states;
}

// A frame of random size with one to three areas of random places and names,
// some of them overlapping.
boost::shared_ptr<frame> random_frame(objects_test::draws& d)
{
	const auto next = [&d](int n) { return d.next(n); };
	const int w = 4 + next(30), h = 4 + next(30);
	std::string areas[3];
	for (int i = 0; i != 3; ++i) {
		if (i > 0 && next(2) == 0) {
			areas[i] = "none";
			continue;
		}
		const int x = next(w), y = next(h);
		areas[i] = "solid:" + rect(x, y, 1 + next(w - x), 1 + next(h - y)).to_string();
	}
	static const char* const names[] = {"body", "attack", "thrust"};
	return make_frame({{"rect", rect(0, 0, w, h).to_string()},
	                   {std::string(names[next(3)]) + "_area", areas[0]},
	                   {"head_area", areas[1]},
	                   {"tail_area", areas[2]}});
}

// Keeps every argument it is given, as a handler that stores "arg" does.
class keeper : public test_object
{
  public:
	using test_object::test_object;
	bool handle_event(int event_id, const game_logic::formula_callable* context) override
	{
		kept.push_back(game_logic::const_formula_callable_ptr(context));
		return test_object::handle_event(event_id, context);
	}
	std::vector<game_logic::const_formula_callable_ptr> kept;
};

TEST(user_collision, kept_arguments_keep_their_collision)
{
	// One keeper meets two others in one pass; a plain object meets the
	// second one after it.
	level lvl;
	boost::intrusive_ptr<keeper> k(new keeper(victim_frame(), 0, 0));
	k->set_collide_dimensions(1, 1);
	test_object_ptr first = collider(attacker_frame(), 0, 0);
	test_object_ptr second = collider(attacker_frame(), 35, 35);
	test_object_ptr plain = collider(victim_frame(), 42, 42);
	lvl.set_active_chars({k, first, second, plain});
	detect_user_collisions(lvl);

	GTEST_ASSERT_EQ(k->kept.size(), 4u);
	const struct {
		std::size_t index;
		const test_object_ptr& with;
	} cases[] = {{0, first}, {1, first}, {2, second}, {3, second}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.index);
		EXPECT_EQ(k->kept[c.index]->query_value("collide_with").as_callable(), c.with.get());
		EXPECT_EQ(k->kept[c.index]->query_value("area").as_string(), "body");
		EXPECT_EQ(k->kept[c.index]->query_value("collide_with_area").as_string(), "attack");
	}
	// The argument of each collision is its own, and what the others heard
	// afterwards did not change what was kept.
	EXPECT_NE(k->kept[0], k->kept[2]);
	GTEST_ASSERT_EQ(plain->events().size(), 2u);
	EXPECT_EQ(plain->events()[0].collide_with, second.get());
	EXPECT_EQ(plain->events()[0].area, "body");
	// The arguments hold the keeper that holds them.
	k->kept.clear();
}

TEST(user_collision, the_pass_hears_what_looking_at_every_pair_hears)
{
	const struct {
		const char* name;
		int count, width, height;
		// Out of a hundred: members that hear, handlers that change a member.
		int hearing, changing;
		int cycles;
	} cases[] = {
	    {"a few, spread out", 20, 400, 60, 50, 0, 40},
	    {"a crowd, few hearing", 150, 600, 100, 5, 0, 30},
	    {"a crowd, all hearing", 120, 500, 80, 100, 0, 20},
	    {"a tall crowd", 120, 100, 1200, 30, 0, 20},
	    {"handlers that change others", 80, 300, 80, 40, 30, 30},
	    {"handlers that change others all the time", 60, 200, 60, 100, 90, 10},
	    {"all in one place", 40, 1, 1, 50, 10, 10},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		crowd_state crowd;
		crowd.change_percent = c.changing;
		objects_test::draws d(std::uint32_t(c.count * 7919 + c.width));
		const auto next = [&d](int n) { return d.next(n); };
		std::vector<boost::shared_ptr<frame>> frames;
		for (int i = 0; i != 6; ++i) {
			frames.push_back(random_frame(d));
		}
		for (int i = 0; i != c.count; ++i) {
			crowd_member_ptr m(new crowd_member(frames[next(6)], next(c.width), next(c.height), next(2) == 0, crowd,
			                                    next(100) < c.hearing));
			// Mostly strong in dimension 1; some weak only, some in another
			// dimension, some in none.
			static const std::uint32_t dimensions[][2] = {{1, 1}, {1, 1}, {1, 3}, {0, 1}, {2, 2}, {0, 0}};
			const auto& d = dimensions[next(6)];
			m->set_collide_dimensions(d[0], d[1]);
			crowd.members.push_back(m);
		}

		level lvl;
		std::size_t events = 0;
		for (int cycle = 0; cycle != c.cycles; ++cycle) {
			// The list in a new order every cycle, now and then with a repeat.
			std::vector<entity_ptr> active(crowd.members.begin(), crowd.members.end());
			for (std::size_t i = active.size(); i > 1; --i) {
				std::swap(active[i - 1], active[next(int(i))]);
			}
			if (next(4) == 0) {
				active.push_back(active[next(int(active.size()))]);
			}
			lvl.set_active_chars(active);

			crowd.seed = d.state();
			const std::vector<crowd_member::state> before = crowd_states(crowd);
			crowd.log.clear();
			detect_user_collisions(lvl);
			const std::vector<heard> fast = crowd.log;
			const std::vector<crowd_member::state> after = crowd_states(crowd);

			for (std::size_t i = 0; i != crowd.members.size(); ++i) {
				crowd.members[i]->set_state(before[i]);
			}
			crowd.log.clear();
			detect_user_collisions_all_pairs(lvl);
			ASSERT_TRUE(same_log(fast, crowd.log)) << "cycle " << cycle;
			ASSERT_TRUE(after == crowd_states(crowd)) << "cycle " << cycle;
			events += fast.size();

			// On to the next cycle: most walk a little, a few jump far.
			for (const crowd_member_ptr& m : crowd.members) {
				if (next(20) == 0) {
					m->set_pos(next(c.width), next(c.height));
				} else {
					m->set_pos(m->x() + next(9) - 4, m->y() + next(5) - 2);
				}
			}
		}
		// The crowds meet: the comparison is of something.
		EXPECT_GT(events, std::size_t(c.cycles)) << "events over the cycles";
	}
}

} // namespace
