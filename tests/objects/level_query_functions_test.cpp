// Tests of the script functions that answer at once: group sizes counted over the active objects, the
// refusals of the collision queries, and the statistics records of report_, also written from an event
// that fire_event raises.
#include <gtest/gtest.h>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "game/stats_internal.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/level_interface.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

// Evaluates script functions on a "bug" object in a loaded level, then checks the returned value,
// the message printed on exit or the statistics records left pending. The pending records live
// outside the fixture, so they are emptied before and after each test; otherwise one test's
// records would be counted in the next. report_ queues its record while the formula is evaluated,
// whereas fire_event only returns a command, and the "hello" handler writes its record once the
// object executes that command. Tests that depend on active objects set the active list themselves
// after adding characters.
typedef boost::intrusive_ptr<custom_object> object_ptr;

using objects_test::eval_on;

class level_queries : public objects_test::object_type_fixture
{
  protected:
	void SetUp() override
	{
		object_type_fixture::SetUp();
		object("bug", "solid_area=\"0,0,7,7\"\nsolid_shape=\"rect\"\n"
		              "on_hello=\"report_(level, self, 'said', 'hello')\"\n");
		dir_.write("data/level/quiet.cfg", "[level]\nid=\"quiet\"\n[/level]\n");
		lvl_.reset(new level("quiet.cfg"));
		lvl_->set_as_current_level();
		stats::internal::take_pending_records();
	}
	void TearDown() override
	{
		stats::internal::take_pending_records();
		lvl_.reset();
		object_type_fixture::TearDown();
	}

	object_ptr make(int x = 0, int y = 0)
	{
		object_ptr o(new custom_object("bug", x, y, true));
		lvl_->add_character(o);
		return o;
	}

	boost::intrusive_ptr<level> lvl_;
};

TEST_F(level_queries, group_size_counts_the_active_members_only)
{
	const object_ptr a = make(), b = make(), c = make(), d = make(), e = make();
	const int g0 = lvl_->add_group();
	const int g1 = lvl_->add_group();
	lvl_->set_character_group(a, g0);
	lvl_->set_character_group(b, g0);
	lvl_->set_character_group(c, g1);
	// b (group 0) and e (no group) are not active this cycle.
	lvl_->set_active_chars({a, c, d});

	// With a, c and d active, groups 0, 1 and -1 (no group) have one active member each, so these
	// rows expect 1. Group 2 was never added and gives 0 rather than an error.
	const struct {
		const char* formula;
		int expected;
	} cases[] = {
	    {"group_size(level, 0)", 1},      {"group_size(level, 1)", 1},   {"group_size(level, -1)", 1},
	    {"group_size(level, 2)", 0},      {"group_size(level, 0.9)", 1}, {"group_size(level, -0.9)", 1},
	    {"group_size(level, null())", 1},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(eval_on(*a, c.formula), variant(c.expected)) << c.formula;
	}
	// Membership is unchanged here; only the active list grows. Group 0 now counts a and b, and -1
	// counts d and e.
	lvl_->set_active_chars({a, b, c, d, e});
	EXPECT_EQ(eval_on(*a, "group_size(level, 0)"), variant(2));
	EXPECT_EQ(eval_on(*a, "group_size(level, -1)"), variant(2));
}

TEST_F(level_queries, wrong_arguments_stop_at_the_first_one_that_fails)
{
	const object_ptr a = make();
	a->vars()->set_value("map", eval_on(*a, "{'a' -> 1}"));
	// Several rows hold two bad arguments, and the message shows which was checked first. In
	// collides(level, 5, self, 'body') the conversion error for level comes before the string
	// error for 5, so arguments are checked from left to right.
	const struct {
		const char* formula;
		const char* message;
	} cases[] = {
	    {"group_size(self, 0)", "could not convert type"},
	    {"group_size(null(), 0)", "expected object"},
	    {"group_size(level, 'one')", "expected int"},
	    {"collides(level, 5, self, 'body')", "could not convert type"},
	    {"collides(self, 5, self, 'body')", "expected string"},
	    {"collides(self, 'body', vars, 5)", "could not convert type"},
	    {"collides(self, 'body', self, 5)", "expected string"},
	    {"collides_with_level(null())", "expected object"},
	    {"collides_with_level(level)", "could not convert type"},
	    {"collides_with_level(vars.map)", "expected object"},
	};
	for (const auto& c : cases) {
		// EXPECT_EXIT runs the formula in a child process, so the exit with code 1 does not end
		// the test program.
		EXPECT_EXIT(eval_on(*a, c.formula), ::testing::ExitedWithCode(1), c.message) << c.formula;
	}
}

TEST_F(level_queries, collides_with_level_asks_for_the_level_before_its_argument)
{
	const object_ptr a = make();
	// With no current level, the null argument is never reached. The same formula reports
	// "expected object" while a level exists, so the different message proves the order.
	lvl_.reset();
	EXPECT_DEATH(eval_on(*a, "collides_with_level(null())"),
	             "Tried to query current level when there is none");
}

TEST_F(level_queries, report_queues_one_custom_record_at_the_midpoint)
{
	const object_ptr a = make(40, 60);
	EXPECT_EQ(eval_on(*a, "report_(level, self, 'coins', '5')"), variant(1));
	const stats::level_records pending = stats::internal::take_pending_records();
	ASSERT_EQ(pending.size(), 1u);
	ASSERT_EQ(pending.count("quiet"), 1u);
	const std::vector<stats::record_ptr>& records = pending.at("quiet");
	ASSERT_EQ(records.size(), 1u);
	const stats::custom_record* r = dynamic_cast<const stats::custom_record*>(records[0].get());
	ASSERT_TRUE(r);
	EXPECT_EQ(r->key(), "coins");
	EXPECT_EQ(r->value(), "5");
	EXPECT_EQ(r->location(), a->midpoint());
	// Guards the check above: if the midpoint equalled the object's position, a record holding the
	// plain position would pass too.
	EXPECT_NE(r->location(), point(40, 60));

	const struct {
		const char* formula;
		const char* message;
	} refused[] = {
	    {"report_(level, self, 'coins', 5)", "expected string"},
	    {"report_(level, self, 5, '5')", "expected string"},
	    {"report_(self, self, 'coins', '5')", "could not convert type"},
	    {"report_(level, level, 'coins', '5')", "could not convert type"},
	    {"report_(null(), self, 'coins', '5')", "expected object"},
	};
	for (const auto& c : refused) {
		EXPECT_EXIT(eval_on(*a, c.formula), ::testing::ExitedWithCode(1), c.message) << c.formula;
	}
}

TEST_F(level_queries, a_null_first_argument_to_fire_event_fires_nothing_and_evaluates_nothing_more)
{
	const object_ptr a = make();
	// The expected counts are per formula, since the pending records are taken after each one. The
	// last row is the control: two fires with a target leave 2 records, so the 1 in the first rows
	// comes from the first fire alone.
	const struct {
		const char* formula;
		std::size_t records;
	} cases[] = {
	    {"[fire_event('hello'), fire_event(null(), 'hello')]", 1},
	    {"[fire_event(self, 'hello'), fire_event(null(), 'hello', self)]", 1},
	    {"fire_event(null(), report_(level, self, 'never', 'evaluated'))", 0},
	    // A type error, were the later arguments evaluated.
	    {"fire_event(null(), 'hello', report_(level, self, 'k', 5))", 0},
	    {"[fire_event('hello'), fire_event('hello')]", 2},
	};
	for (const auto& c : cases) {
		// A null result, as in the third and fourth rows, executes as nothing and still returns
		// true.
		ASSERT_TRUE(a->execute_command(eval_on(*a, c.formula))) << c.formula;
		const stats::level_records pending = stats::internal::take_pending_records();
		std::size_t n = 0;
		for (const auto& level_records : pending) {
			for (const stats::record_ptr& r : level_records.second) {
				const stats::custom_record* custom = dynamic_cast<const stats::custom_record*>(r.get());
				ASSERT_TRUE(custom);
				// The handler writes the key "said", so a record from an evaluated argument, such
				// as 'never', would fail here.
				EXPECT_EQ(custom->key(), "said");
				++n;
			}
		}
		EXPECT_EQ(n, c.records) << c.formula;
	}
}

} // namespace
