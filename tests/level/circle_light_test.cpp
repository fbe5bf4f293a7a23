// Tests of circle lights: reading and writing, following the owner, and outliving it.
#include "level/circle_light.hpp"

#include <gtest/gtest.h>

#include "tests/level/support/level_test_support.hpp"
#include "zml/zml_node.hpp"

using objects_test::make_node;

namespace
{

// The image file does not exist: the lights need only the owner's position and frame size.
objects_test::test_object_ptr make_owner(int x, int y)
{
	return objects_test::test_object_ptr(new objects_test::test_object(
	    objects_test::make_frame({{"image", "no-such-image.png"}, {"w", "20"}, {"h", "10"}}), x, y));
}

} // namespace

TEST(circle_light, create_light_by_type)
{
	const auto owner = make_owner(100, 50);
	struct row {
		objects_test::attributes attrs;
		bool made;
		int radius;
	};
	// The type alone decides whether a light is made. The radius is its leading number, so "40px"
	// gives 40, and text without one, or no key, gives 0 and still makes a light.
	const row rows[] = {
	    {{{"type", "circle"}, {"radius", "40"}}, true, 40},
	    {{{"type", "circle"}, {"radius", "40px"}}, true, 40},
	    {{{"type", "circle"}, {"radius", "wide"}}, true, 0},
	    {{{"type", "circle"}}, true, 0},
	    {{{"type", "square"}, {"radius", "40"}}, false, 0},
	    {{{"radius", "40"}}, false, 0},
	};
	for (const row& r : rows) {
		// An unknown or missing type gives a null pointer, not an exception.
		const light_ptr l = light::create_light(*owner, make_node("light", r.attrs));
		EXPECT_EQ(bool(l), r.made);
		// A cast of null gives null, so the rows that make no light skip the checks inside.
		if (const circle_light* c = dynamic_cast<const circle_light*>(l.get())) {
			EXPECT_EQ(c->radius(), r.radius);
			// The frame is 20 by 10 at scale 2: its middle is 20, 10 in.
			EXPECT_EQ(c->position(), point(120, 60));
			const zml::node_ptr n = c->write();
			EXPECT_EQ(n->name(), "light");
			EXPECT_EQ(n->attr("type").str(), "circle");
			EXPECT_EQ(n->attr("radius").str(), std::to_string(r.radius));
			const light_ptr back = light::create_light(*owner, n);
			ASSERT_TRUE(back);
			EXPECT_EQ(static_cast<const circle_light&>(*back).radius(), r.radius);
			EXPECT_TRUE(c->get_value("radius").is_null());
			// Even a one pixel area far away counts: a circle light does not rule itself out by
			// distance.
			EXPECT_TRUE(c->on_screen(rect(-5000, -5000, 1, 1)));
		}
	}
}

TEST(circle_light, follows_its_owner_after_the_owners_cycle)
{
	auto owner = make_owner(0, 0);
	boost::intrusive_ptr<circle_light> l(new circle_light(*owner, 10));
	EXPECT_EQ(l->position(), point(20, 10));
	// The light stores its position when built and refreshes it in process(), so moving the owner
	// alone changes nothing.
	owner->set_pos(300, 400);
	EXPECT_EQ(l->position(), point(20, 10));
	l->process();
	EXPECT_EQ(l->position(), point(320, 410));
}

TEST(circle_light, outlives_its_owner_at_the_last_position)
{
	auto owner = make_owner(0, 0);
	auto other = make_owner(500, 500);
	// Taken before the light exists, to show that building one leaves the count as it was.
	const int owner_refs = owner->refcount();
	boost::intrusive_ptr<circle_light> l(new circle_light(*owner, 10));
	boost::intrusive_ptr<circle_light> kept(new circle_light(*other, 5));
	EXPECT_EQ(owner->refcount(), owner_refs) << "a light does not hold its owner";
	owner->set_pos(40, 0);
	// Records the last position the owner will have: 40 plus 20 across, 0 plus 10 down.
	l->process();
	EXPECT_EQ(l->owner(), owner.get());
	// Drops the last reference, which destroys the owner. The light must learn of it, or the
	// process() below would follow a dangling pointer.
	owner.reset();
	EXPECT_EQ(l->owner(), nullptr);
	l->process();
	EXPECT_EQ(l->position(), point(60, 10));
	// The other object's light still follows its own owner.
	other->set_pos(0, 0);
	kept->process();
	EXPECT_EQ(kept->position(), point(20, 10));
	// A light released before its owner leaves the owner's record too.
	kept.reset();
	other.reset();
}

TEST(circle_light, fade_length_setter_restores)
{
	EXPECT_EQ(light_fade_length(), 64);
	{
		// Setters nest and undo themselves at the end of their scope in reverse order: 12 goes
		// back to 0, then 0 to 64.
		light_fade_length_setter s(0);
		EXPECT_EQ(light_fade_length(), 0);
		{
			light_fade_length_setter t(12);
			EXPECT_EQ(light_fade_length(), 12);
		}
		EXPECT_EQ(light_fade_length(), 0);
	}
	EXPECT_EQ(light_fade_length(), 64);
}
