// The fatal assertion forms: exact report lines, abort for invariants, exit for bad data.
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "core/thread.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace {

// GoogleTest matches death output with a POSIX extended regex: quote the literal.
std::string literal(const std::string& text)
{
	std::string out;
	for (const char c : text) {
		if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
			out += '\\';
		}
		out += c;
	}
	return out;
}

std::string report(const std::string& text) { return literal(__FILE__) + ":[0-9]+" + literal(text) + "\n"; }

int three() { return 3; }

} // namespace

TEST(asserts_death, comparison_forms_print_expressions_and_values_with_the_failing_operator)
{
	struct row {
		void (*fail)();
		const char* text;
	};
	static const row rows[] = {
	    {[] { ASSERT_EQ(1 + 1, three()); }, " ASSERT EQ FAILED: 1 + 1 != three(): 2 != 3"},
	    {[] { ASSERT_NE(three(), 3); }, " ASSERT NE FAILED: three() == 3: 3 == 3"},
	    {[] { ASSERT_LT(three(), 3); }, " ASSERT LT FAILED: three() >= 3: 3 >= 3"},
	    {[] { ASSERT_GT(2, three()); }, " ASSERT GT FAILED: 2 <= three(): 2 <= 3"},
	    {[] { ASSERT_LE(4, three()); }, " ASSERT LE FAILED: 4 > three(): 4 > 3"},
	    {[] { ASSERT_GE(2, three()); }, " ASSERT GE FAILED: 2 < three(): 2 < 3"},
	    {[] { ASSERT_LOG(three() == 4, "wanted " << 4 << " got " << three()); },
	     " ASSERTION FAILED: wanted 4 got 3"},
	    {[] {
		     const std::vector<int> values_(3);
		     const int slot = 3;
		     ASSERT_INDEX_INTO_VECTOR(slot, values_);
	     },
	     " ASSERT INDEX INTO VECTOR FAILED: slot indexes values_: 3 indexes 3"},
	    {[] {
		     const std::vector<int> v(2);
		     ASSERT_INDEX_INTO_VECTOR(-1, v);
	     },
	     " ASSERT INDEX INTO VECTOR FAILED: -1 indexes v: -1 indexes 2"},
	};
	for (const row& r : rows) {
		EXPECT_EXIT(r.fail(), ::testing::KilledBySignal(SIGABRT), "^" + report(r.text) + "$") << r.text;
	}
}

TEST(asserts, holding_conditions_do_nothing)
{
	int evaluated = 0;
	const auto count = [&evaluated](int v) {
		++evaluated;
		return v;
	};
	ASSERT_EQ(count(2), 2);
	ASSERT_NE(count(2), 3);
	ASSERT_LT(count(2), 3);
	ASSERT_GT(count(3), 2);
	ASSERT_LE(count(3), 3);
	ASSERT_GE(count(3), 3);
	ASSERT_LOG(count(1) == 1, "never");
	const std::vector<int> v(3);
	ASSERT_INDEX_INTO_VECTOR(count(0), v);
	ASSERT_INDEX_INTO_VECTOR(std::size_t(2), v);
	// Each operand is evaluated exactly once when the check holds.
	EXPECT_EQ(evaluated, 8);
}

TEST(asserts_death, data_failures_exit_with_failure_instead_of_aborting)
{
	EXPECT_EXIT(DATA_ASSERT_LOG(three() < 0, "Could not read file: " << "x.cfg"), ::testing::ExitedWithCode(1),
	            "^DATA ERROR: Could not read file: x\\.cfg\n$");
}

// A worker meeting bad data ends the program without the static teardown,
// which would otherwise run under the feet of the main thread.
TEST(asserts_death, data_failures_on_a_worker_thread_end_without_static_teardown)
{
	EXPECT_EXIT(
	    {
		    std::atexit([] { std::fputs("static teardown ran\n", stderr); });
		    std::thread worker([] { DATA_ASSERT_LOG(three() < 0, "Could not read file: " << "y.cfg"); });
		    worker.join();
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(1), "^DATA ERROR: Could not read file: y\\.cfg\n$");
}

// On the main thread too while the body of one of the program's threads is at work (a loader reading a
// neighbour's level ahead): the teardown would free what the body reads. Once no body is at work, the
// teardown runs as before.
TEST(asserts_death, data_failures_on_the_main_thread_end_without_static_teardown_while_a_thread_works)
{
	EXPECT_EXIT(
	    {
		    std::atexit([] { std::fputs("static teardown ran\n", stderr); });
		    // Never woken: the body is still at work when the program ends.
		    threading::mutex m;
		    threading::condition never;
		    threading::thread loader([&m, &never] {
			    threading::lock l(m);
			    never.wait(m);
		    });
		    DATA_ASSERT_LOG(three() < 0, "Could not read file: z.cfg");
	    },
	    ::testing::ExitedWithCode(1), "^DATA ERROR: Could not read file: z\\.cfg\n$");
	EXPECT_EXIT(
	    {
		    std::atexit([] { std::fputs("static teardown ran\n", stderr); });
		    {
			    threading::thread done([] {});
		    }
		    DATA_ASSERT_LOG(three() < 0, "Could not read file: z.cfg");
	    },
	    ::testing::ExitedWithCode(1), "^DATA ERROR: Could not read file: z\\.cfg\nstatic teardown ran\n$");
}

// Inside the scope a data error unwinds on the thread that made the scope, leaving its line, unwritten,
// to the catcher; other threads, and the same thread once the scope is left, end as before.
TEST(asserts_death, a_data_error_unwinds_inside_its_threads_scope_only)
{
	testing::internal::CaptureStderr();
	std::string caught;
	try {
		const data_errors_unwind_scope unwind;
		DATA_ASSERT_LOG(three() < 0, "data/level/cut.cfg line 3: unexpected end");
	} catch (const data_error& e) {
		caught = e.what();
	}
	EXPECT_EQ(caught, "DATA ERROR: data/level/cut.cfg line 3: unexpected end");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	// A worker with a scope of its own carries its error back.
	std::thread worker([&caught] {
		try {
			const data_errors_unwind_scope unwind;
			DATA_ASSERT_LOG(three() < 0, "on the worker");
		} catch (const data_error& e) {
			caught = e.what();
		}
	});
	worker.join();
	EXPECT_EQ(caught, "DATA ERROR: on the worker");

	EXPECT_EXIT(
	    {
		    const data_errors_unwind_scope unwind;
		    std::thread other([] { DATA_ASSERT_LOG(three() < 0, "another thread"); });
		    other.join();
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(1), "^DATA ERROR: another thread\n$");
	EXPECT_EXIT(
	    {
		    {
			    const data_errors_unwind_scope unwind;
		    }
		    DATA_ASSERT_LOG(three() < 0, "after the scope");
	    },
	    ::testing::ExitedWithCode(1), "^DATA ERROR: after the scope\n$");
}
