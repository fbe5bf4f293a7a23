// Tests of the entity base: reading a character node, the command queue, copies, and the shared geometry.
#include "objects/entity.hpp"

#include <climits>
#include <set>

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include "objects/level_interface.hpp"
#include "objects/solid_map.hpp"
#include "support/objects_test_support.hpp"

using objects_test::make_frame;
using objects_test::make_node;
using objects_test::test_object;
using objects_test::test_object_ptr;

namespace
{

// A 16 by 16 picture at scale 2 (drawn 32 by 32) with its feet at (10, 12).
boost::shared_ptr<frame> plain_frame()
{
	// Built once and shared by the tests. Areas are given by inclusive corners and doubled:
	// collide 2,1,5,9 is 4 by 9, so the body is 8 by 18 at (4, 2); attack_area becomes 8 by 4 at
	// (16, 8), and the feet (20, 24).
	static boost::shared_ptr<frame> f = make_frame({{"id", "stand"},
	                                                {"rect", "0,0,15,15"},
	                                                {"feet_x", "10"},
	                                                {"feet_y", "12"},
	                                                {"collide", "2,1,5,9"},
	                                                {"attack_area", "8,4,11,5"},
	                                                {"pivot_hand", "3,4"}});
	return f;
}

TEST(entity, reads_a_character_node)
{
	// Positions are read as whole pixels and held in hundredths: "12.7" loses its fraction and
	// becomes 1200, and "abc" reads as 0. platform_motion_x isn't multiplied. Only the exact texts
	// "yes" and "true" are seen to switch a flag on, so respawn="TRUE" means false, while an empty
	// respawn keeps its default of true. The y of -21474837 would give -2147483700, just below the
	// smallest int, if it weren't held at the edge first.
	const struct {
		objects_test::attributes attrs;
		int x, y;
		bool face_right, upside_down, respawn;
		int group, platform_motion_x;
	} cases[] = {
	    {{}, 0, 0, false, false, true, -1, 0},
	    {{{"x", "-3"}, {"y", "12.7"}}, -300, 1200, false, false, true, -1, 0},
	    {{{"x", "abc"}, {"y", " 5"}}, 0, 500, false, false, true, -1, 0},
	    {{{"face_right", "yes"}, {"upside_down", "true"}}, 0, 0, true, true, true, -1, 0},
	    {{{"face_right", "Yes"}, {"respawn", "no"}}, 0, 0, false, false, false, -1, 0},
	    {{{"respawn", "TRUE"}, {"group", "4"}}, 0, 0, false, false, false, 4, 0},
	    {{{"respawn", ""}, {"group", ""}, {"platform_motion_x", "-250"}}, 0, 0, false, false, true, -1, -250},
	    // Coordinates past where objects may stand (2^24 pixels either way) are held at the edge, so that
	    // a cycle's movement from there stays within int.
	    {{{"x", "99999999999"}, {"y", "-21474837"}}, 1677721600, -1677721600, false, false, true, -1, 0},
	    {{{"x", "16777216"}, {"y", "-16777216"}}, 1677721600, -1677721600, false, false, true, -1, 0},
	    {{{"x", "16777217"}, {"y", "-2147483648"}}, 1677721600, -1677721600, false, false, true, -1, 0},
	};
	for (const auto& c : cases) {
		test_object_ptr e(new test_object(plain_frame(), make_node("character", c.attrs)));
		EXPECT_EQ(e->centi_x(), c.x);
		EXPECT_EQ(e->centi_y(), c.y);
		EXPECT_EQ(e->face_right(), c.face_right);
		EXPECT_EQ(e->upside_down(), c.upside_down);
		EXPECT_EQ(e->respawn(), c.respawn);
		EXPECT_EQ(e->group(), c.group);
		EXPECT_EQ(e->platform_motion_x(), c.platform_motion_x);
		// The remaining checks are the same for each case: what a newly read object holds before a
		// level or a script touches it.
		EXPECT_EQ(e->get_id(), -1);
		EXPECT_EQ(e->label(), "");
		EXPECT_EQ(e->last_move_x(), 0);
		EXPECT_EQ(e->solid_dimensions(), 0u);
		EXPECT_TRUE(e->has_self());
	}
}

// A command is due once its cycle is reached, and taking it removes it. The commands are added out
// of order to show that the cycle decides.
TEST(entity, scheduled_commands_come_out_by_cycle)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	e->add_scheduled_command(10, variant("ten"));
	e->add_scheduled_command(5, variant("five"));
	const struct {
		int cycle;
		const char* expected; // null: nothing due
	} steps[] = {{4, nullptr}, {5, "five"}, {9, nullptr}, {10, "ten"}, {11, nullptr}};
	for (const auto& s : steps) {
		variant v = e->get_scheduled_command(s.cycle);
		if (s.expected) {
			ASSERT_TRUE(v.is_string()) << s.cycle;
			EXPECT_EQ(v.as_string(), s.expected);
		} else {
			EXPECT_TRUE(v.is_null()) << s.cycle;
		}
	}

	// Overdue commands come one per call, oldest cycle first.
	e->add_scheduled_command(7, variant(7));
	e->add_scheduled_command(3, variant(3));
	e->add_scheduled_command(3, variant(1));
	// Of the two commands for cycle 3, 1 comes out before 3 although 3 was added first: within one
	// cycle the order of adding isn't kept.
	EXPECT_EQ(e->get_scheduled_command(8).as_int(), 1);
	EXPECT_EQ(e->get_scheduled_command(8).as_int(), 3);
	EXPECT_EQ(e->get_scheduled_command(8).as_int(), 7);
	EXPECT_TRUE(e->get_scheduled_command(8).is_null());
}

TEST(entity, generated_labels)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	e->generate_label();
	// regex_match tests the whole label: an underscore, then lower-case hexadecimal digits. The
	// next check rules out a leading zero.
	EXPECT_TRUE(boost::regex_match(e->label(), boost::regex("_[0-9a-f]+"))) << e->label();
	EXPECT_NE(e->label().substr(0, 2), "_0");
}

// Objects of one type at one place start their labels alike: each takes a step or two to find its own,
// however many came before it, and every label is its own.
TEST(entity, labels_at_one_place_cost_a_step_each)
{
	const int n = 3000;
	std::vector<test_object_ptr> objects;
	std::set<std::string> labels;
	// The step counter runs on across objects, so only its difference is compared.
	const std::uint64_t before = entity::label_steps();
	for (int i = 0; i < n; ++i) {
		// The objects are kept in the vector because a label is taken only as long as its holder
		// lives.
		objects.push_back(new test_object(plain_frame(), 40, 40));
		objects.back()->generate_label("thing");
		labels.insert(objects.back()->label());
	}
	EXPECT_EQ(labels.size(), std::size_t(n));
	// This allows 6000 steps in all. Starting again from the first label for each object would
	// need about 4.5 million (3000 * 2999 / 2).
	EXPECT_LE(entity::label_steps() - before, std::uint64_t(2 * n));
	// One let go leaves its label free, and the next made there takes it, as it would had no label at
	// the place been given before; the one after goes on past the others.
	const std::string freed = objects[n / 2]->label();
	// The vector held the only reference, so this destroys the object and gives up its label.
	objects[n / 2].reset();
	test_object_ptr late(new test_object(plain_frame(), 40, 40));
	late->generate_label("thing");
	EXPECT_EQ(late->label(), freed);
	test_object_ptr later(new test_object(plain_frame(), 40, 40));
	later->generate_label("thing");
	// The set still contains the freed label, now held by late, so later must have found one
	// outside all 3000.
	EXPECT_EQ(labels.count(later->label()), 0u);
	EXPECT_EQ(entity::label_holders(later->label()), 1);
}

// Keeps the arguments of the last call and changes the velocities by fixed amounts, so a test can
// see both what was passed and that the results came back through the pointers.
struct recording_generator : current_generator {
	std::vector<int> args;
	void generate(int cx, int cy, int tx, int ty, int mass, int* vx, int* vy) override
	{
		args = {cx, cy, tx, ty, mass};
		*vx += 1;
		*vy -= 2;
	}
	variant get_value(const std::string&) const override { return variant(); }
};

TEST(entity, copies_share_generator_and_attached_objects)
{
	test_object_ptr e(new test_object(plain_frame(), 3, 4));
	boost::intrusive_ptr<recording_generator> gen(new recording_generator);
	e->set_current_generator(gen.get());
	// One reference is the test's, the other the entity's.
	EXPECT_EQ(gen->refcount(), 2);
	test_object_ptr other(new test_object(plain_frame(), 0, 0));
	e->set_attached_objects({other});
	e->set_label("original");
	e->add_scheduled_command(2, variant(9));

	entity_ptr copy = e->backup();
	// The count belongs to the new object and starts afresh; it isn't copied from the original.
	EXPECT_EQ(copy->refcount(), 1);
	EXPECT_EQ(copy->get_current_generator().get(), gen.get());
	EXPECT_EQ(gen->refcount(), 3);
	GTEST_ASSERT_EQ(copy->attached_objects().size(), 1u);
	EXPECT_EQ(copy->attached_objects()[0], other);
	EXPECT_EQ(copy->label(), "original");
	// The command is taken from the copy's queue, and the original still has its own: the queue is
	// copied, while the generator and the attached objects are shared.
	EXPECT_EQ(copy->get_scheduled_command(5).as_int(), 9);
	EXPECT_EQ(e->scheduled_commands().size(), 1u);

	// Destroying the copy must give back exactly the one reference it took on the generator.
	copy.reset();
	EXPECT_EQ(gen->refcount(), 2);
	e->set_current_generator(nullptr);
	EXPECT_EQ(gen->refcount(), 1);
}

TEST(entity, attached_objects_are_shared_and_replaced)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	test_object_ptr a(new test_object(plain_frame(), 0, 0));
	test_object_ptr b(new test_object(plain_frame(), 0, 0));
	e->set_attached_objects({a, b});
	e->set_attached_objects({a, b});
	// Setting the same list twice leaves one reference from the list besides the test's own: the
	// old list is released when it is replaced.
	EXPECT_EQ(a->refcount(), 2);
	e->set_attached_objects({b, a});
	EXPECT_EQ(e->attached_objects()[0], b);
	EXPECT_EQ(a->refcount(), 2);
	e->set_attached_objects({});
	EXPECT_EQ(a->refcount(), 1);
}

// An object that says when it goes.
class counted_object : public test_object
{
  public:
	// The counter must outlive the object, since the destructor writes to it through the
	// reference.
	explicit counted_object(int& live) : test_object(plain_frame(), 0, 0), live_(live) { ++live_; }
	~counted_object() override { --live_; }

  private:
	int& live_;
};

// Objects attached to each other, around a ring of any length, would hold each other for ever: the
// attachment that would close the ring is left out, and the objects go when the last outside holder
// lets them go. Lists that share objects without a ring keep them all.
TEST(entity, attached_objects_never_hold_each_other_in_a_ring)
{
	// In "a ring among others" object 3 asks for 0 and 2 last. 0 already reaches 3 through 1, and
	// 2 holds 3 directly, so both are left out and 3 ends with an empty list. In "itself" only the
	// object's own entry is dropped and 1 stays.
	const struct {
		const char* what;
		std::vector<std::vector<int>> attached; // set in this order: the holder, then what it holds
		std::vector<std::vector<int>> expected; // each object's list at the end
	} cases[] = {
	    {"a pair", {{0, 1}, {1, 0}}, {{1}, {}}},
	    {"a ring of three", {{0, 1}, {1, 2}, {2, 0}}, {{1}, {2}, {}}},
	    {"a ring among others", {{0, 1}, {1, 2, 3}, {2, 3}, {3, 0, 2}}, {{1}, {2, 3}, {3}, {}}},
	    {"itself", {{0, 0, 1}}, {{1}, {}}},
	    {"shared, no ring", {{0, 1, 2}, {1, 2}, {3, 0, 2}}, {{1, 2}, {2}, {}, {0, 2}}},
	};
	for (const auto& c : cases) {
		// Declared outside the block below, so that it is still there when the objects are
		// destroyed and can be read afterwards.
		int live = 0;
		{
			std::vector<boost::intrusive_ptr<counted_object>> objects;
			for (std::size_t i = 0; i < c.expected.size(); ++i) {
				objects.push_back(new counted_object(live));
			}
			// The order of these calls matters: earlier attachments stay, and the one that would
			// close the ring is refused.
			for (const std::vector<int>& set : c.attached) {
				std::vector<entity_ptr> held;
				for (std::size_t k = 1; k < set.size(); ++k) {
					held.push_back(objects[set[k]]);
				}
				objects[set[0]]->set_attached_objects(held);
			}
			for (std::size_t i = 0; i < objects.size(); ++i) {
				std::vector<entity_ptr> expected;
				for (int k : c.expected[i]) {
					expected.push_back(objects[k]);
				}
				EXPECT_EQ(objects[i]->attached_objects(), expected) << c.what << ", object " << i;
			}
			EXPECT_EQ(live, int(objects.size())) << c.what;
		}
		EXPECT_EQ(live, 0) << c.what << ": objects still held after the last outside holder went";
	}
}

TEST(entity, pixel_position_rounds_down)
{
	// Division of ints in C++ rounds towards zero and would give 0 for -1 and -1 for -150. The
	// pixel must be -1 and -2 instead, or objects would move unevenly across the origin.
	const struct {
		int centi, pixel;
	} cases[] = {{0, 0},     {99, 0},    {100, 1},   {250, 2},  {-1, -1},
	             {-100, -1}, {-101, -2}, {-150, -2}, {-200, -2}};
	for (const auto& c : cases) {
		test_object_ptr e(new test_object(plain_frame(), 0, 0));
		e->set_centi_pos(c.centi, c.centi);
		EXPECT_EQ(e->x(), c.pixel) << c.centi;
		EXPECT_EQ(e->y(), c.pixel) << c.centi;
		EXPECT_EQ(e->frame_rect(), rect(c.pixel, c.pixel, 32, 32)) << c.centi;
	}
}

TEST(entity, move_by_recomputes_only_on_whole_pixels)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	e->set_solid_shape(solid_info::create_platform(rect(0, 0, 4, 1)));
	// move_by() returns whether the pixel position changed. 50 hundredths stay within pixel 0, so
	// the rectangles are left alone; the next 50 reach 100, which is pixel 1.
	EXPECT_FALSE(e->move_by(50, 0));
	EXPECT_EQ(e->centi_x(), 50);
	EXPECT_EQ(e->solid_rect().x(), 0);
	EXPECT_TRUE(e->move_by(50, 0));
	EXPECT_EQ(e->centi_x(), 100);
	EXPECT_EQ(e->solid_rect().x(), 1);
	EXPECT_EQ(e->frame_rect().x(), 1);

	test_object_ptr f(new test_object(plain_frame(), 0, 0));
	// One hundredth to the left of 0 is already pixel -1, because of the rounding down.
	EXPECT_TRUE(f->move_by(-1, 0));
	EXPECT_EQ(f->frame_rect().x(), -1);
	EXPECT_FALSE(f->move_by(0, 99));
	EXPECT_TRUE(f->move_by(0, 1));
}

TEST(entity, turning_round_keeps_the_feet_in_place)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	e->set_centi_pos(1050, 0);
	// The position 10.5 rounds down to pixel 10, and the feet are 20 further on. Facing left they
	// are 32 - 20 = 12 from the picture's left edge, so the object must move to pixel 18; the half
	// pixel is kept, giving 1850.
	EXPECT_EQ(e->feet_x(), 30);
	e->set_face_right(false);
	EXPECT_EQ(e->centi_x(), 1850);
	EXPECT_EQ(e->feet_x(), 30);
	EXPECT_EQ(e->frame_rect().x(), 18);
	e->set_face_right(true);
	EXPECT_EQ(e->centi_x(), 1050);

	// With a solid shape the feet are the bottom centre of its area.
	test_object_ptr s(new test_object(plain_frame(), 0, 0));
	s->set_solid_shape(
	    solid_info::create(make_node("a", {{"solid_area", "1,2,4,9"}, {"solid_shape", "rect"}})));
	// The corners 1,2 to 4,9 make 4 by 8 pixels, doubled to 8 by 16 at (2, 4). The feet are then
	// at x 2 + 4 = 6 and y 4 + 16 = 20.
	GTEST_ASSERT_EQ(s->cached_solid()->area(), rect(2, 4, 8, 16));
	EXPECT_EQ(s->feet_x(), 6);
	EXPECT_EQ(s->feet_y(), 20);
	EXPECT_EQ(s->midpoint(), point(6, 12));
	s->set_face_right(false);
	EXPECT_EQ(s->feet_x(), 6);
	// Mirrored, the solid area starts 32 - 2 - 8 = 22 from the left edge and its centre lies at
	// 26. Keeping the feet at 6 takes the object to 6 - 26 = -20 pixels.
	EXPECT_EQ(s->centi_x(), -2000);
	EXPECT_EQ(s->solid_rect(), rect(-20 + 32 - 2 - 8, 4, 8, 16));
}

TEST(entity, facing_left_mirrors_everything_but_the_platform)
{
	const_solid_info_ptr solid =
	    solid_info::create(make_node("a", {{"solid_area", "1,2,4,9"}, {"solid_shape", "rect"}}));
	const_solid_info_ptr platform = solid_info::create_platform(rect(1, 0, 3, 1));
	// Facing left, an area's offset becomes 32 - offset - width: the solid area goes from 102 to
	// 122, the body from 104 to 120 and the attack area from 116 to 108. Upside down, only the
	// body changes here, from y 52 to 50 + 32 - 2 - 18 = 62. The platform is doubled in width but
	// stays 1 high.
	const struct {
		bool face_right, upside_down;
		rect solid_rect, body, attack, platform;
		point pivot, unknown_pivot;
		int feet_x;
	} cases[] = {
	    {true, false, rect(102, 54, 8, 16), rect(104, 52, 8, 18), rect(116, 58, 8, 4), rect(102, 50, 6, 1),
	     point(103, 54), point(120, 74), 106},
	    {false, false, rect(122, 54, 8, 16), rect(120, 52, 8, 18), rect(108, 58, 8, 4), rect(102, 50, 6, 1),
	     point(129, 54), point(112, 74), 126},
	    {true, true, rect(102, 54, 8, 16), rect(104, 62, 8, 18), rect(116, 58, 8, 4), rect(102, 50, 6, 1),
	     point(103, 54), point(120, 74), 106},
	};
	for (const auto& c : cases) {
		// Built facing left, the object isn't shifted to hold its feet as set_face_right() does:
		// the picture stays at 100 and the feet differ, 106 against 126.
		test_object_ptr e(new test_object(plain_frame(), 100, 50, c.face_right));
		e->set_upside_down(c.upside_down);
		e->set_solid_shape(solid);
		e->set_platform_shape(platform);
		EXPECT_EQ(e->solid_rect(), c.solid_rect);
		EXPECT_EQ(e->body_rect(), c.body);
		EXPECT_EQ(e->attack_rect(), c.attack);
		EXPECT_EQ(e->platform_rect(), c.platform);
		// A named pivot is used unscaled, (3, 4) from the corner or 32 - 3 = 29 across when
		// mirrored. An unknown name falls back to the scaled feet point, and an empty one to the
		// midpoint.
		EXPECT_EQ(e->pivot("hand"), c.pivot);
		EXPECT_EQ(e->pivot("nothing"), c.unknown_pivot);
		EXPECT_EQ(e->pivot(""), e->midpoint());
		EXPECT_EQ(e->feet_x(), c.feet_x);
	}
}

TEST(entity, geometry_without_a_solid_shape)
{
	test_object_ptr e(new test_object(plain_frame(), 10, 20));
	// has_feet() is false without a solid shape, yet feet_x() and feet_y() still answer, from the
	// frame's feet point: 10 + 20 and 20 + 24. The midpoint is then the centre of the 32 by 32
	// picture.
	EXPECT_FALSE(e->has_feet());
	EXPECT_EQ(e->solid_rect(), rect());
	EXPECT_EQ(e->platform_rect(), rect());
	EXPECT_EQ(e->feet_x(), 30);
	EXPECT_EQ(e->feet_y(), 44);
	EXPECT_EQ(e->midpoint(), point(26, 36));
	// An unknown pivot is the scaled feet point: the feet of a shapeless object.
	EXPECT_EQ(e->pivot("none"), point(e->feet_x(), e->feet_y()));
	e->set_face_right(false);
	EXPECT_EQ(e->pivot("none"), point(e->feet_x(), e->feet_y()));

	test_object_ptr no_attack(new test_object(make_frame({{"rect", "0,0,3,3"}}), 0, 0));
	EXPECT_EQ(no_attack->attack_rect(), rect());
}

// The cycle's start records the feet where feet_x() and feet_y() put them, and
// taking a shape away empties its rectangle however the object moved since.
TEST(entity, the_cycle_records_the_feet_and_lost_shapes_leave_empty_rectangles)
{
	const_solid_info_ptr solid =
	    solid_info::create(make_node("a", {{"solid_area", "1,2,4,9"}, {"solid_shape", "rect"}}));
	const_solid_info_ptr platform = solid_info::create_platform(rect(1, 0, 3, 1));
	for (const bool face_right : {true, false}) {
		// The feet come from the solid area or from the frame, mirrored or not. If start_cycle()
		// and feet_x() took them from different places, the last move would be off in one of these
		// four combinations.
		for (const bool with_solid : {true, false}) {
			test_object_ptr e(new test_object(plain_frame(), 13, -7, face_right));
			if (with_solid) {
				e->set_solid_shape(solid);
			}
			e->start_cycle();
			e->move_by(300, -200);
			EXPECT_EQ(e->last_move_x(), 3) << face_right << with_solid;
			EXPECT_EQ(e->last_move_y(), -2) << face_right << with_solid;
			// A second start without a move in between measures from the new place, so the move
			// drops to 0.
			e->start_cycle();
			EXPECT_EQ(e->last_move_x(), 0) << face_right << with_solid;
			EXPECT_EQ(e->last_move_y(), 0) << face_right << with_solid;
		}
		test_object_ptr e(new test_object(plain_frame(), 100, 50, face_right));
		e->set_solid_shape(solid);
		e->set_platform_shape(platform);
		// Checks that there are rectangles to lose, without which the comparisons below would
		// prove nothing.
		ASSERT_NE(e->solid_rect(), rect());
		ASSERT_NE(e->platform_rect(), rect());
		e->move_by(700, 0);
		e->set_solid_shape(nullptr);
		e->set_platform_shape(nullptr);
		EXPECT_EQ(e->solid_rect(), rect()) << face_right;
		EXPECT_EQ(e->platform_rect(), rect()) << face_right;
		// Moving a shapeless object must not shift the empty rectangles either, as they would then
		// no longer equal rect().
		e->move_by(0, 500);
		EXPECT_EQ(e->solid_rect(), rect()) << face_right;
		EXPECT_EQ(e->platform_rect(), rect()) << face_right;
		// A shape given back is placed at the object's present position: 50 + 5 moved + 4 within
		// the picture = 59.
		e->set_solid_shape(solid);
		EXPECT_EQ(e->solid_rect().y(), 59) << face_right;
	}
}

TEST(entity, rising_platforms_reach_down_by_the_rise)
{
	// The top follows the platform while the bottom stays where it was: rising 3 from 104 gives a
	// top of 101 and a height of 4, ending at 105 as before. Standing still or sinking keeps the
	// height of 1.
	const struct {
		int dy;
		int height;
	} cases[] = {{-3, 4}, {0, 1}, {2, 1}};
	for (const auto& c : cases) {
		test_object_ptr e(new test_object(plain_frame(), 0, 100));
		e->set_platform_shape(solid_info::create_platform(rect(0, 2, 8, 1)));
		// Sets the point from which last_move_y() is measured; the rise comes from the move made
		// after it.
		e->start_cycle();
		e->move_by(0, c.dy * 100);
		EXPECT_EQ(e->last_move_y(), c.dy);
		EXPECT_EQ(e->platform_rect(), rect(0, 104 + c.dy, 16, c.height)) << c.dy;
	}

	// A platform of no width is kept as a shape, but its rectangle is the empty one.
	test_object_ptr empty(new test_object(plain_frame(), 0, 0));
	empty->set_platform_shape(solid_info::create_platform(rect(0, 0, 0, 1)));
	EXPECT_NE(empty->cached_platform(), nullptr);
	EXPECT_EQ(empty->platform_rect(), rect());
}

TEST(entity, shifting_keeps_the_last_move)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	// Takes whole pixels, unlike move_by(), and moves the recorded feet along with the object, so
	// a shift never counts as movement.
	e->shift_position(10, -5);
	EXPECT_EQ(e->centi_x(), 1000);
	EXPECT_EQ(e->centi_y(), -500);
	EXPECT_EQ(e->last_move_x(), 0);
	EXPECT_EQ(e->last_move_y(), 0);

	e->start_cycle();
	e->move_by(300, 200);
	EXPECT_EQ(e->last_move_x(), 3);
	EXPECT_EQ(e->last_move_y(), 2);
	e->shift_position(-40, 7);
	EXPECT_EQ(e->last_move_x(), 3);
	EXPECT_EQ(e->last_move_y(), 2);
	EXPECT_EQ(e->frame_rect().x(), 10 + 3 - 40);
}

TEST(entity, current_is_applied_from_body_centre_to_target_centre)
{
	test_object_ptr source(new test_object(plain_frame(), 100, 50));
	test_object_ptr target(new test_object(plain_frame(), 0, 0));
	target->set_mass(7);
	int vx = 10, vy = 10;
	// Without a generator the call leaves the velocities as they were.
	source->generate_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 10);

	boost::intrusive_ptr<recording_generator> gen(new recording_generator);
	source->set_current_generator(gen.get());
	source->generate_current(*target, &vx, &vy);
	EXPECT_EQ(vx, 11);
	EXPECT_EQ(vy, 8);
	// Body rects: source (104, 52, 8, 18), target (4, 2, 8, 18).
	EXPECT_EQ(gen->args, (std::vector<int>{108, 61, 8, 11, 7}));
}

TEST(entity, interface_defaults)
{
	test_object_ptr e(new test_object(plain_frame(), 0, 0));
	// Both accessors return the same container here, which is why addresses are compared.
	EXPECT_EQ(&e->powerups(), &e->secondary_powerups());
	EXPECT_TRUE(e->powerups().empty());
	EXPECT_EQ(e->powerup_count(const_powerup_ptr()), 0);
	EXPECT_FALSE(e->enter_portal_requested());
	EXPECT_EQ(e->parallax_scale_millis_x(), 1000);
	// The pointer is null when no scale has been set, though the getter above still reports 1000.
	EXPECT_EQ(e->parallax_scale_millis(), nullptr);
	EXPECT_EQ(e->is_human(), nullptr);
	EXPECT_FALSE(e->clone());
	EXPECT_EQ(e->hitpoints(), 1);
	EXPECT_TRUE(e->body_harmful());
	EXPECT_TRUE(e->serializable());
	EXPECT_TRUE(e->serialize_to_zml());
	EXPECT_EQ(e->serialize_to_zml()->name(), "character");
}

} // namespace
