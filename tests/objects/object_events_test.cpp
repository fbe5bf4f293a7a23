// Tests of the event name registry: built-in ids, appended names and the name lookup.
#include "objects/object_events.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

TEST(object_events, builtin_names_have_fixed_ids)
{
	// The ids have gaps because this is a sample: 3, for instance, is not checked here.
	const struct {
		const char* name;
		int id;
	} cases[] = {
	    {"start_level", 0},
	    {"player_death", 1},
	    {"load", 2},
	    {"create", 4},
	    {"done_create", 5},
	    {"end_anim", 9},
	    {"collide_level", 10},
	    {"collide_side", 14},
	    {"stuck", 15},
	    {"get_hit", 17},
	    {"process", 18},
	    {"timer", 19},
	    {"change_animation_failure", 24},
	    {"die", 25},
	    {"interact", 26},
	    {"draw", 29},
	    {"cosmic_shift", 31},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(get_object_event_id(c.name), c.id) << c.name;
		// The returned std::string is compared with the C string by content, not by address.
		EXPECT_EQ(get_object_event_str(c.id), c.name);
	}
	EXPECT_EQ(OBJECT_EVENT_PROCESS, 18);
	EXPECT_EQ(NUM_OBJECT_BUILTIN_EVENT_IDS, 32);
}

TEST(object_events, new_names_are_appended_once_and_compared_exactly)
{
	// The registry outlives a single test, so sizes are measured against this starting value
	// rather than a fixed number.
	const std::size_t before = object_event_names().size();
	GTEST_ASSERT_GE(before, 32u);

	const int up = get_object_event_id("ctrl_up_for_events_test");
	// A new name takes the old size as its id: with 32 names present, ids 0 to 31 are taken and
	// this one gets 32.
	EXPECT_EQ(up, static_cast<int>(before));
	const int next = get_object_event_id("ctrl_down_for_events_test");
	EXPECT_EQ(next, up + 1);
	EXPECT_EQ(get_object_event_id("ctrl_up_for_events_test"), up);

	// Case and trailing blanks make new names; so does the empty name.
	const int upper = get_object_event_id("Process");
	const int blank = get_object_event_id("process ");
	const int empty = get_object_event_id("");
	// An id above 31 shows that "Process" did not match the built-in "process", which is 18.
	EXPECT_GT(upper, 31);
	EXPECT_NE(upper, blank);
	EXPECT_NE(blank, empty);
	EXPECT_EQ(get_object_event_str(empty), "");
	EXPECT_EQ(get_object_event_str(upper), "Process");

	// Five names are new: the two ctrl ones, "Process", "process " and the empty one. The repeated
	// lookup adds nothing.
	EXPECT_EQ(object_event_names().size(), before + 5);
	// Both tables agree on every entry.
	for (int i = 0; i < static_cast<int>(object_event_names().size()); ++i) {
		EXPECT_EQ(object_event_ids().at(object_event_names()[i]), i);
	}
}

TEST(object_events, names_by_id_append_nothing_and_stay_in_place)
{
	const std::size_t before = object_event_names().size();
	const std::string& first = get_object_event_str(0);
	EXPECT_EQ(first, "start_level");
	EXPECT_EQ(object_event_names().size(), before);

	// References handed out stay valid while many names are appended.
	const int id = get_object_event_id("stable_reference_test");
	const std::string& ref = get_object_event_str(id);
	for (int i = 0; i < 2000; ++i) {
		get_object_event_id("filler_" + std::to_string(i));
	}
	EXPECT_EQ(ref, "stable_reference_test");
	// Equal text could also come from a copy elsewhere; equal addresses show the stored string
	// never moved.
	EXPECT_EQ(&ref, &get_object_event_str(id));
}

TEST(object_events, threads_register_names_consistently)
{
	const std::size_t before = object_event_names().size();
	// Each thread appends only to its own vector, so the registry is the only shared state being
	// written.
	std::vector<int> ids[4];
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([t, &ids] {
			// Every thread asks for names of one set of 300, in its own order.
			for (int i = 0; i < 300; ++i) {
				// The step is 7, 14, 21 or 28 by thread. Only 7 shares no factor with 300, so
				// thread 0 alone reaches all 300 names; thread 1 reaches the 150 even ones, each
				// twice.
				const int n = (i * (t + 1) * 7) % 300;
				ids[t].push_back(get_object_event_id("threaded_" + std::to_string(n)));
			}
		});
	}
	for (std::thread& th : threads) {
		th.join();
	}
	// Two threads adding the same name twice would push the size past 300 more.
	EXPECT_EQ(object_event_names().size(), before + 300);
	for (int t = 0; t < 4; ++t) {
		for (int i = 0; i < 300; ++i) {
			const int n = (i * (t + 1) * 7) % 300;
			EXPECT_EQ(get_object_event_str(ids[t][i]), "threaded_" + std::to_string(n));
		}
	}
}

TEST(object_events_death, unknown_id_is_fatal)
{
	// The pattern leaves the table size open, since it depends on which tests ran before.
	EXPECT_DEATH(get_object_event_str(-1), "ASSERT INDEX INTO VECTOR FAILED: id indexes names: -1 indexes [0-9]+");
	EXPECT_DEATH(get_object_event_str(1 << 20),
	             "ASSERT INDEX INTO VECTOR FAILED: id indexes names: 1048576 indexes [0-9]+");
}

} // namespace
