// Object types asked for on several threads at once, as level loader threads do beside the main thread:
// every thread gets the one cached type of an id, fully built.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "objects/custom_object_type.hpp"
#include "formula/formula.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "support/object_type_fixture.hpp"

namespace
{

using objects_test::object_text;

// Adds nothing to the fixture it derives from; it gives these tests a suite name of their own.
class object_type_threads : public objects_test::object_type_fixture
{
};

TEST_F(object_type_threads, threads_getting_types_at_once_share_one_complete_type_per_id)
{
	// Traction, the process handler and the duration of 6 are written only here. The objects name
	// this prototype and leave those values out, so finding them later shows that the merge was
	// complete.
	prototype_file("walker.cfg", "[walker]\ntraction=\"800\"\non_process=\"1\"\n"
	                             "[animation]\nid=\"walk\"\nduration=\"6\"\n[/animation]\n[/walker]\n");
	const int num_types = 12;
	for (int n = 0; n < num_types; ++n) {
		const std::string id = "t" + std::to_string(n);
		object(id, "prototype=\"walker\"\nhitpoints=\"" + std::to_string(n) + "\"\n" +
		               "solid_dimensions=\"thread_dim_" + std::to_string(n) + "\"\n"
		               "on_die=\"" + std::to_string(n) + " * 2\"\n"
		               "[object_type]\nid=\"part\"\n[animation]\nid=\"normal\"\n[/animation]\n[/object_type]\n"
		               "[object_variation]\nid=\"big\"\n[set]\n_target=self\nmass=\"99\"\n[/set]\n[/object_variation]\n"
		               "[animation]\nid=\"walk\"\n[/animation]\n");
	}

	const int num_threads = 4;
	// Each thread writes only to its own inner vector, so no lock is needed. The outer vectors get
	// their full size before the first thread starts and do not move afterwards.
	std::vector<std::vector<const_custom_object_type_ptr>> seen(num_threads);
	std::vector<std::vector<const_custom_object_type_ptr>> varied(num_threads);
	std::atomic<int> ready(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < num_threads; ++t) {
		// The index is captured by value, since the loop changes t while earlier threads are
		// already running.
		threads.emplace_back([&, t]() {
			++ready;
			// Holds every thread until all have started, so that their first requests fall close
			// together.
			while (ready < num_threads) {
			}
			// Each thread walks all the ids in its own order (the steps are
			// prime to the number of types).
			static const int steps[] = {1, 5, 7, 11};
			for (int k = 0; k < num_types; ++k) {
				// Thread 1 has step 5 and visits 1, 6, 11, 4 and so on. A step with no common
				// factor with 12 reaches all twelve types before it repeats.
				const int n = (k * steps[t] + t) % num_types;
				const std::string id = "t" + std::to_string(n);
				const const_custom_object_type_ptr type = custom_object_type::get(id);
				seen[t].push_back(type);
				// The result is dropped; the call only puts requests for sub-types among the
				// others.
				custom_object_type::get(id + ".part");
				varied[t].push_back(type->get_variation(std::vector<std::string>{"big"}));
			}
		});
	}
	// The joins must come before the checks, as the threads write to the vectors read below and
	// use locals of this function.
	for (std::thread& th : threads) {
		th.join();
	}

	for (int n = 0; n < num_types; ++n) {
		const std::string id = "t" + std::to_string(n);
		const const_custom_object_type_ptr type = custom_object_type::get(id);
		GTEST_ASSERT_TRUE(type);
		EXPECT_EQ(type->hitpoints(), n);
		EXPECT_EQ(type->traction(), 800);
		EXPECT_EQ(type->get_frame("walk").frame_duration(), 6);
		EXPECT_EQ(type->find_sub_object("part")->id(), id + ".part");
		EXPECT_EQ(type->get_event_handler(OBJECT_EVENT_DIE)->str(), std::to_string(n) + " * 2");
		const const_custom_object_type_ptr big = type->get_variation(std::vector<std::string>{"big"});
		EXPECT_EQ(big->mass(), 99);
		for (int t = 0; t < num_threads; ++t) {
			for (std::size_t k = 0; k < seen[t].size(); ++k) {
				if (seen[t][k]->id() == id) {
					EXPECT_EQ(seen[t][k], type) << id << " on thread " << t;
					// Both lists were filled in the same round of the loop, so index k means the
					// same type in each.
					EXPECT_EQ(varied[t][k], big) << id << " on thread " << t;
				}
			}
		}
	}
	// Every thread saw every type once.
	for (int t = 0; t < num_threads; ++t) {
		std::set<std::string> ids;
		for (const const_custom_object_type_ptr& type : seen[t]) {
			ids.insert(type->id());
		}
		// A thread stores twelve entries, so twelve different ids mean that none came twice.
		EXPECT_EQ(ids.size(), static_cast<std::size_t>(num_types)) << "thread " << t;
	}
}

} // namespace
