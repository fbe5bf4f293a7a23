// Threads, mutexes and conditions over SDL: a real producer and consumer, joins, time-outs, failures.
#include <gtest/gtest.h>

#include "core/thread.hpp"

#include <atomic>
#include <csignal>
#include <deque>
#include <stdexcept>
#include <vector>

namespace {

// A queue guarded by one mutex and one condition, as the engine's workers use them.
struct work_queue {
	threading::mutex m;
	threading::condition ready;
	std::deque<int> items;
	bool finished = false;
};

} // namespace

TEST(threading, producer_and_consumer_hand_over_every_item_in_order)
{
	work_queue q;
	std::vector<int> consumed;
	const int count = 5000;

	threading::thread consumer([&q, &consumed] {
		for (;;) {
			threading::lock l(q.m);
			while (q.items.empty() && !q.finished) {
				q.ready.wait(q.m);
			}
			if (q.items.empty()) {
				return;
			}
			consumed.push_back(q.items.front());
			q.items.pop_front();
		}
	});
	{
		threading::thread producer([&q] {
			for (int i = 1; i <= count; ++i) {
				threading::lock l(q.m);
				q.items.push_back(i);
				q.ready.notify_one();
			}
		});
	} // the producer's destructor joins it
	{
		threading::lock l(q.m);
		q.finished = true;
		EXPECT_TRUE(q.ready.notify_all());
	}
	consumer.join();

	GTEST_ASSERT_EQ(consumed.size(), static_cast<std::size_t>(count));
	for (int i = 0; i < count; ++i) {
		EXPECT_EQ(consumed[i], i + 1);
	}
}

TEST(threading, lock_excludes_other_threads)
{
	threading::mutex m;
	long counter = 0;
	std::atomic<int> inside(0);
	std::atomic<int> overlaps(0);
	const auto body = [&] {
		for (int i = 0; i < 20000; ++i) {
			threading::lock l(m);
			if (inside.fetch_add(1) != 0) {
				++overlaps;
			}
			++counter;
			inside.fetch_sub(1);
		}
	};
	{
		threading::thread a(body), b(body), c(body), d(body);
	}
	EXPECT_EQ(counter, 80000);
	EXPECT_EQ(overlaps.load(), 0);
}

TEST(threading, timed_wait_reports_time_out_and_signal)
{
	threading::mutex m;
	threading::condition cond;
	{
		threading::lock l(m);
		::testing::internal::CaptureStderr();
		const Uint32 start = SDL_GetTicks();
		EXPECT_EQ(cond.wait_timeout(m, 30), 1);
		EXPECT_GE(SDL_GetTicks() - start, 25u);
		EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
	}

	bool signalled = false;
	bool waiting = false;
	int result = -1;
	threading::thread waiter([&] {
		threading::lock l(m);
		waiting = true;
		while (!signalled) {
			result = cond.wait_timeout(m, 10000);
			if (result != 0) {
				return;
			}
		}
	});
	// The waiter sets its flag and starts waiting under the one lock: once the
	// flag shows here it is inside the wait, so the signal cannot come too
	// early however slowly the thread starts.
	for (;;) {
		{
			threading::lock l(m);
			if (waiting) {
				signalled = true;
				EXPECT_TRUE(cond.notify_one());
				break;
			}
		}
		SDL_Delay(1);
	}
	waiter.join();
	EXPECT_EQ(result, 0);

	// Nobody waits: signalling still succeeds.
	EXPECT_TRUE(cond.notify_one());
	EXPECT_TRUE(cond.notify_all());
}

TEST(threading, join_is_idempotent_and_destruction_waits_for_the_body)
{
	std::atomic<bool> done(false);
	{
		threading::thread t([&done] {
			SDL_Delay(50);
			done = true;
		});
	}
	EXPECT_TRUE(done.load());

	std::atomic<int> runs(0);
	threading::thread t([&runs] { ++runs; });
	t.join();
	t.join();
	EXPECT_EQ(runs.load(), 1);
}

TEST(threading, detached_threads_are_waited_for_together)
{
	std::atomic<int> finished(0);
	for (int i = 0; i < 3; ++i) {
		threading::thread t([&finished] {
			SDL_Delay(30);
			++finished;
		});
		t.detach();
		t.join(); // nothing left to join
	}
	threading::join_detached_threads();
	EXPECT_EQ(finished.load(), 3);
	threading::join_detached_threads(); // the list is empty now: returns at once
}

TEST(threading, kill_stops_a_thread_that_never_ends)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "killing a thread cancels it asynchronously, which AddressSanitizer cannot follow";
#endif
	std::atomic<long> beats(0);
	threading::thread t([&beats] {
		for (;;) {
			++beats;
			SDL_Delay(1);
		}
	});
	while (beats.load() < 3) {
		SDL_Delay(1);
	}
	t.kill();
	const long at_kill = beats.load();
	SDL_Delay(50);
	EXPECT_LE(beats.load(), at_kill + 1);
	t.join(); // the handle is gone: returns at once
}

TEST(threading_death, an_escaping_exception_ends_the_program_loudly)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    threading::thread t([] { throw std::runtime_error("disk on fire"); });
		    t.join();
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(1), "ERROR: a thread ended with an uncaught exception: disk on fire");
	EXPECT_EXIT(
	    {
		    threading::thread t([] { throw 42; });
		    t.join();
		    std::exit(0);
	    },
	    ::testing::KilledBySignal(SIGABRT), "terminate called after throwing an instance of 'int'");
	EXPECT_EXIT(
	    {
		    threading::thread t{boost::function<void()>()};
		    t.join();
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(1), "uncaught exception: call to empty boost::function");
}
