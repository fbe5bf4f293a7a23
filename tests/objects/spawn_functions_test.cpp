// Tests of spawning and of the commands that move objects into, out of and around a level: centring,
// events and their order, placement failures, late removal, object values, add/remove/find, teleport,
// groups and the level shift.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

// Drives the commands that create, place, remove, find, group and shift objects, and checks the
// level and the objects afterwards. The types written in SetUp have event handlers that store what
// they were given in their own variables, and the tests read those back through formulas. Most
// commands are executed by one object, the nest, which also acts as the spawner. Evaluating a
// formula only builds a command; it takes effect when passed to execute_command. Because handlers
// store references to other objects, TearDown has to break the cycles before the level goes.
typedef boost::intrusive_ptr<custom_object> object_ptr;

// Compiles the text against the custom object definition and evaluates it with o as the context. A
// command comes back unexecuted, so the same helper serves for reading variables and for building
// commands.
variant eval_on(custom_object& o, const std::string& text)
{
	static const custom_object_callable def;
	game_logic::formula f(text, get_custom_object_functions_symbol_table(), &def);
	return f.execute(o);
}

// Null both for a value that is not callable and for a callable of another class, so an unset
// variable can be passed straight in. The pointer holds no reference: something else, such as a
// variable or the level, must keep the object alive.
custom_object* as_object(const variant& v)
{
	return v.is_callable() ? dynamic_cast<custom_object*>(v.mutable_callable()) : nullptr;
}

class spawn_functions : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		// 32 by 20 at scale 2; 5 by 3 at scale 1.
		object("box",
		       "solid_area=\"0,0,31,19\"\nsolid_shape=\"rect\"\n"
		       "on_spawned=\"[set(vars.seen, 1), set(vars.spawner_got, arg.spawner.vars.got), "
		       "set(vars.my_spawner, arg.spawner), set(vars.my_child, arg.child)]\"\n"
		       "on_add_object_fail=\"[set(vars.fails, vars.fails + 1), set(vars.hit, arg.collide_with), "
		       "set(hitpoints, vars.hp_after_fail)]\"\n"
		       "on_cosmic_shift=\"set(vars.shift, [arg.xshift, arg.yshift])\"\n"
		       "[animation]\nid=\"normal\"\nrect=\"0,0,31,19\"\nscale=2\nduration=\"1000\"\n[/animation]\n",
		       false);
		object("bit",
		       "[animation]\nid=\"normal\"\nrect=\"0,0,4,2\"\nscale=1\nduration=\"1000\"\n[/animation]\n",
		       false);
		// Its own handler fills the ground around it, from 5 pixels above and left of its corner
		// to past its 64 by 40 body, so a child that was placed well is stuck once on_spawned has
		// run.
		object("sinker",
		       "solid_area=\"0,0,31,19\"\nsolid_shape=\"rect\"\n"
		       "on_spawned=\"[set(vars.seen, 1), set_solid(x - 5, y - 5, x + 80, y + 60, 1)]\"\n"
		       "[animation]\nid=\"normal\"\nrect=\"0,0,31,19\"\nscale=2\nduration=\"1000\"\n[/animation]\n",
		       false);
		// kid_seen copies the child's seen flag at the moment the nest is told, which reveals
		// whether the child's on_spawned has run yet. kids collects every child, so that TearDown
		// can reach those that have left the level.
		object("nest", "on_child_spawned=\"[set(vars.got, 1), set(vars.kid_seen, arg.child.vars.seen), "
		               "set(vars.kid, arg.child), set(vars.kids, vars.kids + [arg.child]), "
		               "set(vars.kid_spawner, arg.spawner)]\"\n"
		               "on_add_object_fail=\"[set(vars.fails, vars.fails + 1), set(vars.failed_object, "
		               "arg.object)]\"\n");
		lvl_.set_as_current_level();
		// Wide enough for the negative positions and for the ground the tests add down to y 1900.
		lvl_.set_boundaries(rect(-1000, -1000, 3000, 3000));
		nest_ = make("nest", 500, 500);
		lvl_.add_character(nest_);
	}

	// Objects that hold each other (or themselves) in variables would never be freed.
	void TearDown() override
	{
		// Every variable name that may hold an object. A handler or test that stores an object
		// under a new name must add it here, or a cycle can survive the test.
		const char* const held[] = {"kid", "kid_spawner", "my_spawner", "my_child", "failed_object",
		                            "box", "stuck",       "hit",        "other"};
		// Taken as a list of references first, so that no object is freed while the loop below is
		// still clearing the variables that held it.
		std::vector<entity_ptr> objects = lvl_.get_chars();
		objects.push_back(nest_);
		// These may be outside the level, built by object() or removed again, so get_chars would
		// miss them. Meeting an object twice is harmless, as clearing is repeatable.
		for (const char* name : {"kid", "box", "stuck"}) {
			if (custom_object* o = as_object(nest_->vars()->get_value(name))) {
				objects.push_back(entity_ptr(o));
			}
		}
		const variant kids = nest_->vars()->get_value("kids");
		for (std::size_t i = 0; i < kids.num_elements(); ++i) {
			objects.push_back(entity_ptr(as_object(kids[i])));
		}
		// Cleared apart from the others because only the nest has this list.
		nest_->vars()->set_value("kids", variant());
		for (const entity_ptr& e : objects) {
			if (e->vars()) {
				for (const char* name : held) {
					e->vars()->set_value(name, variant());
				}
			}
		}
		object_type_fixture::TearDown();
	}

	// Builds an object without adding it to a level. fails starts at 0 so the handler can count up
	// from it, and hp_after_fail of 1 keeps a box alive after a failed placement; a test sets it
	// to 0 to have the handler kill the box.
	object_ptr make(const std::string& type, int x, int y)
	{
		object_ptr o(new custom_object(type, x, y, true));
		o->vars()->set_value("fails", variant(0));
		o->vars()->set_value("hp_after_fail", variant(1));
		return o;
	}

	// Runs the formula's commands on the nest; the object spawned last, or null.
	custom_object* spawn(const std::string& text)
	{
		// Forgets the previous child, so that null afterwards means on_child_spawned was not
		// delivered, rather than returning an older child. The nest's variables keep the returned
		// object alive.
		nest_->vars()->set_value("kid", variant());
		nest_->execute_command(eval_on(*nest_, text));
		return as_object(eval_on(*nest_, "vars.kid"));
	}

	level lvl_;
	object_ptr nest_;
};

TEST_F(spawn_functions, the_child_is_centred_with_truncated_halves_and_faces_as_asked)
{
	const struct {
		const char* call;
		int x, y;
		bool right;
	} cases[] = {
	    {"spawn('box', 100, 100, 1)", 68, 80, true},     {"spawn('box', 100.9, -100.9, 5)", 68, -120, true},
	    {"spawn('box', 0, 0, 2.5)", -32, -20, true},     {"spawn('box', 0, 0, 0)", -32, -20, false},
	    {"spawn('box', 0, 0, -3)", -32, -20, false},     {"spawn('box', 0, 0, 0.9)", -32, -20, false},
	    {"spawn('box', 0, 0, null())", -32, -20, false}, {"spawn('bit', 0, 0, 1)", -2, -1, true},
	    {"spawn('bit', 7, 7, 1)", 5, 6, true},
	};
	for (const auto& c : cases) {
		custom_object* child = spawn(c.call);
		GTEST_ASSERT_NE(child, nullptr) << c.call;
		EXPECT_EQ(child->x(), c.x) << c.call;
		EXPECT_EQ(child->y(), c.y) << c.call;
		EXPECT_EQ(child->face_right(), c.right) << c.call;
		EXPECT_TRUE(lvl_.has_character(child));
		// Out of the way of the next child.
		lvl_.remove_character(entity_ptr(child));
	}
}

TEST_F(spawn_functions, the_spawner_hears_first_and_both_see_the_same_argument)
{
	custom_object* child = spawn("spawn('box', 100, 100, 1, [set_var('tag', 5), set(x, 3)])");
	GTEST_ASSERT_NE(child, nullptr);
	// The commands ran on the child before the events.
	EXPECT_EQ(eval_on(*child, "vars.tag"), variant(5));
	// Centring had put x at 68; the command list ran after that and its value stays.
	EXPECT_EQ(child->x(), 3);
	// Null because the box had not yet set seen when the nest was told.
	EXPECT_TRUE(eval_on(*nest_, "vars.kid_seen").is_null());
	// The other half of the order: the nest had already set got when the box's handler read it.
	EXPECT_EQ(eval_on(*child, "vars.spawner_got"), variant(1));
	EXPECT_EQ(as_object(eval_on(*child, "vars.my_spawner")), nest_.get());
	EXPECT_EQ(as_object(eval_on(*child, "vars.my_child")), child);
	EXPECT_EQ(as_object(eval_on(*nest_, "vars.kid_spawner")), nest_.get());
	// Every execution makes a new child.
	const variant cmd = eval_on(*nest_, "spawn('box', 300, 100, 1)");
	nest_->execute_command(cmd);
	custom_object* first = as_object(eval_on(*nest_, "vars.kid"));
	nest_->execute_command(cmd);
	// Comparing addresses is sound here because kids still holds the first child, so its memory
	// cannot have been reused.
	EXPECT_NE(as_object(eval_on(*nest_, "vars.kid")), first);
}

TEST_F(spawn_functions, a_child_that_does_not_fit_is_dropped_and_one_that_ends_in_ground_leaves)
{
	// Ground from y 1000 to 1900. The box asked for at 0, 1400 has its top at 1380, so it lies
	// wholly inside, far from any free spot.
	lvl_.add_solid_rect(-900, 1000, 900, 1900, 0, 0, 0);
	const std::size_t before = lvl_.get_chars().size();
	EXPECT_EQ(spawn("spawn('box', 0, 1400, 1)"), nullptr);
	EXPECT_EQ(lvl_.get_chars().size(), before);
	// A dropped child sends no event, so even the spawner's first flag is unset.
	EXPECT_TRUE(eval_on(*nest_, "vars.got").is_null());

	custom_object* sunk = spawn("spawn('sinker', 0, 200, 1)");
	GTEST_ASSERT_NE(sunk, nullptr);
	// Both events were delivered; then the child left the level.
	EXPECT_EQ(eval_on(*sunk, "vars.seen"), variant(1));
	// The sinker fitted when it was placed; its own handler then buried it, and the check after
	// the events took it out.
	EXPECT_FALSE(lvl_.has_character(sunk));
}

TEST_F(spawn_functions, spawn_player_makes_the_levels_player)
{
	custom_object* child = spawn("spawn_player('box', 100, 100, 1)");
	GTEST_ASSERT_NE(child, nullptr);
	EXPECT_TRUE(child->is_human());
	// Being human alone is not enough: the level must also have taken the child as its player.
	EXPECT_EQ(lvl_.player().get(), child);
}

// Left-out arguments fall back to position 0, 0 and facing right. In the last case centring gives
// -22, 0; the property map then replaces x with 7 and leaves y alone.
TEST_F(spawn_functions, object_builds_an_object_outside_the_level)
{
	const struct {
		const char* call;
		int x, y, hitpoints;
		bool right;
	} cases[] = {
	    {"object('box')", -32, -20, 1, true},
	    {"object('box', 100, 100, 0)", 68, 80, 1, false},
	    // Missing position and facing take the one-argument form's values.
	    {"object('box', 100)", 68, -20, 1, true},
	    {"object('box', 100, 100)", 68, 80, 1, true},
	    // Properties after the centring, in key order.
	    {"object('box', 10, 20, 1, {'hitpoints' -> 5, 'x' -> 7})", 7, 0, 5, true},
	};
	for (const auto& c : cases) {
		// v holds the reference that keeps the object alive through the checks, since it is in no
		// level.
		const variant v = eval_on(*nest_, c.call);
		custom_object* o = as_object(v);
		GTEST_ASSERT_NE(o, nullptr) << c.call;
		EXPECT_EQ(o->x(), c.x) << c.call;
		EXPECT_EQ(o->y(), c.y) << c.call;
		EXPECT_EQ(o->hitpoints(), c.hitpoints) << c.call;
		EXPECT_EQ(o->face_right(), c.right) << c.call;
		EXPECT_FALSE(lvl_.has_character(o));
	}
	// Never folded into one object while the formula compiles.
	game_logic::formula f("object('box')", get_custom_object_functions_symbol_table());
	// Both results live until the end of the comparison, so equal addresses could only mean one
	// shared object.
	EXPECT_NE(f.execute().as_callable(), f.execute().as_callable());
	EXPECT_EXIT(eval_on(*nest_, "object('box', 1, 2, 1, [1])"), ::testing::ExitedWithCode(1), "expected map");
}

TEST_F(spawn_functions, add_object_places_the_object_or_tells_both_objects_why_not)
{
	nest_->vars()->set_value("box", eval_on(*nest_, "object('box', 100, 100, 1)"));
	custom_object* box = as_object(eval_on(*nest_, "vars.box"));
	// object() does not go through make, so the counter gets its zero here.
	box->vars()->set_value("fails", variant(0));
	nest_->execute_command(eval_on(*nest_, "add_object(vars.box)"));
	EXPECT_TRUE(lvl_.has_character(box));
	EXPECT_EQ(eval_on(*box, "vars.fails"), variant(0));
	// Already in the level: still one entry.
	const std::size_t count = lvl_.get_chars().size();
	nest_->execute_command(eval_on(*nest_, "add_object(vars.box)"));
	// Adding twice must not list the object twice.
	EXPECT_EQ(lvl_.get_chars().size(), count);
	// remove_object takes it out; the kept reference can bring it back.
	nest_->execute_command(eval_on(*nest_, "remove_object(vars.box)"));
	EXPECT_FALSE(lvl_.has_character(box));
	nest_->execute_command(eval_on(*nest_, "add_object(vars.box)"));
	EXPECT_TRUE(lvl_.has_character(box));

	// Buried in ground beyond single-pixel moves.
	lvl_.add_solid_rect(-900, 1000, 900, 1900, 0, 0, 0);
	// Centred at -32, 1380, with ground on every side.
	nest_->vars()->set_value("stuck", eval_on(*nest_, "object('box', 0, 1400, 1)"));
	custom_object* stuck = as_object(eval_on(*nest_, "vars.stuck"));
	// The handler copies this into hitpoints. With 1 the object survives its own event, and the
	// nest is then told as well.
	stuck->vars()->set_value("hp_after_fail", variant(1));
	nest_->execute_command(eval_on(*nest_, "add_object(vars.stuck)"));
	EXPECT_FALSE(lvl_.has_character(stuck));
	EXPECT_EQ(eval_on(*stuck, "vars.fails"), variant(1));
	// Ground stopped it, not another object, so there is nothing to name as collide_with.
	EXPECT_TRUE(eval_on(*stuck, "vars.hit").is_null());
	EXPECT_EQ(eval_on(*nest_, "vars.fails"), variant(1));
	EXPECT_EQ(as_object(eval_on(*nest_, "vars.failed_object")), stuck);
	// Its handler kills it: the caller hears nothing.
	stuck->vars()->set_value("hp_after_fail", variant(0));
	nest_->execute_command(eval_on(*nest_, "add_object(vars.stuck)"));
	EXPECT_EQ(eval_on(*stuck, "vars.fails"), variant(2));
	// Still 1 while the object's own count went to 2: the caller's event is skipped once the
	// object has died in its handler.
	EXPECT_EQ(eval_on(*nest_, "vars.fails"), variant(1));

	// Values that are not objects give null instead of a type error, and that includes vars, which
	// is callable but no object.
	for (const char* nothing : {"add_object(5)", "add_object(null())", "remove_object(null())",
	                            "remove_object('x')", "add_object(vars)"}) {
		EXPECT_TRUE(eval_on(*nest_, nothing).is_null()) << nothing;
	}
}

TEST_F(spawn_functions, get_object_finds_by_label_in_the_given_level)
{
	// Formulas reading "level" take references to it; this one is not on the heap.
	lvl_.add_ref();
	const object_ptr o = make("box", 100, 100);
	o->set_label("t_found");
	lvl_.add_character(o);
	EXPECT_EQ(as_object(eval_on(*nest_, "get_object(level, 't_found')")), o.get());
	EXPECT_TRUE(eval_on(*nest_, "get_object(level, 't_nobody')").is_null());
	// Without a level the label is not evaluated: a division by zero would end the program.
	nest_->vars()->set_value("zero", variant(0));
	EXPECT_TRUE(eval_on(*nest_, "get_object(null(), 1 / vars.zero)").is_null());
	EXPECT_TRUE(eval_on(*nest_, "get_object(3, 1 / vars.zero)").is_null());
	// An object is callable yet no level, so it is treated like null or a number.
	EXPECT_TRUE(eval_on(*nest_, "get_object(self, 't_found')").is_null());
	// With a real level the label is evaluated and must be a string.
	EXPECT_EXIT(eval_on(*nest_, "get_object(level, 5)"), ::testing::ExitedWithCode(1), "expected string");
}

TEST_F(spawn_functions, teleport_forces_a_portal_at_the_next_check)
{
	const struct {
		const char* call;
		const char* level_name;
		const char* label;
		const char* transition;
	} cases[] = {
	    {"teleport(null())", "", "", ""},
	    {"teleport('cave.cfg', 'door')", "cave.cfg", "door", ""},
	    {"teleport('cave.cfg', 'door', 'fade')", "cave.cfg", "door", "fade"},
	};
	// Executing the command does not change level by itself; it leaves a portal for get_portal to
	// hand out. A null level gives empty names.
	for (const auto& c : cases) {
		nest_->execute_command(eval_on(*nest_, c.call));
		const level::portal* p = lvl_.get_portal();
		GTEST_ASSERT_NE(p, nullptr) << c.call;
		EXPECT_EQ(p->level_dest, c.level_name);
		EXPECT_EQ(p->dest_label, c.label);
		EXPECT_EQ(p->transition, c.transition);
		// The forced portal is handed out once, so a second check finds none and the next case
		// starts fresh.
		EXPECT_EQ(lvl_.get_portal(), nullptr);
	}
	// The label is evaluated before the level name.
	EXPECT_EXIT(eval_on(*nest_, "teleport(1, 2)"), ::testing::ExitedWithCode(1),
	            "expected string but found int \\(2\\)");
}

TEST_F(spawn_functions, set_group_joins_makes_or_keeps_groups)
{
	const object_ptr a = make("box", 100, 100);
	lvl_.add_character(a);
	// Groups are numbered by their index, so the present count is the number the next new group
	// gets.
	const int existing = static_cast<int>(lvl_.groups().size());
	a->execute_command(eval_on(*a, "set_group()"));
	EXPECT_EQ(a->group(), existing);
	// Already in a group: without an argument, or a negative one, nothing changes.
	a->execute_command(eval_on(*a, "set_group()"));
	a->execute_command(eval_on(*a, "set_group(-4)"));
	EXPECT_EQ(a->group(), existing);
	EXPECT_EQ(static_cast<int>(lvl_.groups().size()), existing + 1);
	const object_ptr b = make("box", 200, 100);
	lvl_.add_character(b);
	b->execute_command(eval_on(*b, "set_group(-1)"));
	// For an object without a group a negative number makes a new one, whereas the same argument
	// left a in its group above.
	EXPECT_EQ(b->group(), existing + 1);
	// Null is group 0, not "no group".
	b->execute_command(eval_on(*b, "set_group(vars.g)"));
	EXPECT_EQ(b->group(), 0);
	b->vars()->set_value("g", variant(existing));
	b->execute_command(eval_on(*b, "set_group(vars.g)"));
	EXPECT_EQ(b->group(), existing);
	EXPECT_EQ(lvl_.groups()[existing].size(), 2u);
	// The group b left stays as an empty slot, so the numbers of other groups do not shift.
	EXPECT_TRUE(lvl_.groups()[existing + 1].empty());
	// A group the level does not have is refused with a line naming it.
	testing::internal::CaptureStderr();
	b->execute_command(eval_on(*b, "set_group(40)"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "set_group: the level has no group 40\n");
	// The refused call leaves b where it was.
	EXPECT_EQ(b->group(), existing);
}

TEST_F(spawn_functions, cosmic_shift_moves_every_object_and_tells_each)
{
	const object_ptr a = make("box", 100, 100);
	lvl_.add_character(a);
	nest_->execute_command(eval_on(*nest_, "cosmic_shift(0, 0)"));
	// A shift of zero still sends the event, so handlers must expect 0, 0.
	EXPECT_EQ(eval_on(*a, "vars.shift"), eval_on(*a, "[0, 0]"));
	nest_->execute_command(eval_on(*nest_, "cosmic_shift(10, -5.5)"));
	// -5.5 is truncated to -5, and the event reports the same whole numbers that the objects move
	// by: y goes from 100 to 95.
	EXPECT_EQ(eval_on(*a, "vars.shift"), eval_on(*a, "[10, -5]"));
	EXPECT_EQ(a->x(), 110);
	EXPECT_EQ(a->y(), 95);
	// The object that ran the command is shifted too, from 500 to 510.
	EXPECT_EQ(nest_->x(), 510);
}

} // namespace
