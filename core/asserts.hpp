// Fatal assertions: one line on standard error naming the source line, then abort; bad data: one line
// naming the fault, then exit.
#pragma once

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace assert_internal {

// Writes the finished report line to standard error and aborts. Never returns.
[[noreturn]] void abort_with_report(const std::string& line);

// Writes the finished report line to standard error and ends the program with a
// failure exit status, for bad data (not broken invariants), which must end the
// program in an orderly way.
[[noreturn]] void exit_with_report(const std::string& line);

// A thread that can go on without what it was reading (the editor opening a
// level, the game's loader building one ahead, a fuzz target) ends a data
// error by unwinding instead of exiting: exit_with_report hands the line to
// the handler installed on the calling thread instead of writing it, and the
// handler must throw; whoever catches that tells the fault. Each thread has
// its own handler; null, the default, keeps the exit. Answers the handler it
// replaces, so that a scope can put it back.
typedef void (*data_error_handler)(const std::string& line);
data_error_handler set_data_error_handler(data_error_handler handler);
// For the other data errors that end the program (the formula type errors,
// which write their own report first): hands the report line to the calling
// thread's handler when it has one; returns when not.
void offer_to_data_error_handler(const std::string& line);

// For bad data whose own report is written already (a formula that does not parse tells where and
// why): hands the line to the calling thread's handler when it has one, else ends the program as
// exit_with_report does, without writing the line, so that the fault is said once.
[[noreturn]] void exit_after_own_report(const std::string& line);

// Writes the finished line "DATA ERROR: " + message to standard error and
// returns: for bad data whose caller recovers (a level or a tile pattern
// refused by an exception), so that the line reads as the data error it is,
// not as a broken invariant of the program.
void write_data_error(const std::string& message);

// True when index is a valid position in a container of the given size;
// works for signed and unsigned index types without sign-compare traps.
template <typename Index> bool index_in_range(const Index& index, std::size_t size)
{
	if constexpr (std::is_signed<Index>::value) {
		if (index < 0) {
			return false;
		}
	}
	return static_cast<unsigned long long>(index) < static_cast<unsigned long long>(size);
}

} // namespace assert_internal

// What a data error becomes inside a data_errors_unwind_scope: the first line
// of its report ("DATA ERROR: " and what is wrong, naming the file and line at
// fault where the data has them; a type error's without its "ERROR: ").
struct data_error : std::runtime_error {
	explicit data_error(const std::string& report) : std::runtime_error(report) {}
};

// While one is alive, bad data met on this thread (a data assertion in a
// level or object file, a formula's type error) throws data_error instead of
// ending the program, for a caller with something to go back to: a level or
// a script that fails must not take the designer's unsaved work, nor the
// player's game, with it. Other threads keep their own handling.
class data_errors_unwind_scope
{
  public:
	data_errors_unwind_scope();
	~data_errors_unwind_scope();
	data_errors_unwind_scope(const data_errors_unwind_scope&) = delete;
	data_errors_unwind_scope& operator=(const data_errors_unwind_scope&) = delete;

  private:
	assert_internal::data_error_handler previous_;
};

// The report is built with the stream insertion operator, so a message may be
// a chain of values: ASSERT_LOG(ok, "bad value " << v).
#define QUILLBY_ASSERT_REPORT_(finish, text_expr)                                                             \
	do {                                                                                                       \
		std::ostringstream assert_stream_;                                                                     \
		assert_stream_ << __FILE__ << ":" << __LINE__ << text_expr << "\n";                                    \
		assert_internal::finish(assert_stream_.str());                                                         \
	} while (0)

#define ASSERT_LOG(cond, message)                                                                              \
	do {                                                                                                       \
		if (!(cond)) {                                                                                         \
			QUILLBY_ASSERT_REPORT_(abort_with_report, " ASSERTION FAILED: " << message);                       \
		}                                                                                                      \
	} while (0)

// What begins the report of bad input data: the fault lies in a file the user
// can mend, not at a line of the program, so no source location is given.
#define QUILLBY_DATA_ERROR_PREFIX "DATA ERROR: "

// Like ASSERT_LOG, but for failures caused by input data: one line
// "DATA ERROR: " and the message (which names the file at fault where
// there is one), then exit with a failure status instead of abort.
#define DATA_ASSERT_LOG(cond, message)                                                                         \
	do {                                                                                                       \
		if (!(cond)) {                                                                                         \
			std::ostringstream assert_stream_;                                                                 \
			assert_stream_ << QUILLBY_DATA_ERROR_PREFIX << message << "\n";                                    \
			assert_internal::exit_with_report(assert_stream_.str());                                           \
		}                                                                                                      \
	} while (0)

// Comparison forms print both expressions and both values, joined by the
// operator that failed to hold (for ASSERT_EQ: "a != b: 1 != 2").
#define QUILLBY_ASSERT_CMP_(a, b, op, kind, failed_op)                                                         \
	do {                                                                                                       \
		if (!((a)op(b))) {                                                                                     \
			QUILLBY_ASSERT_REPORT_(abort_with_report, " ASSERT " kind " FAILED: " #a " " failed_op " " #b ": " \
			                                              << (a) << " " failed_op " " << (b));               \
		}                                                                                                      \
	} while (0)

// These names are the engine's everywhere, GoogleTest files included, so that
// engine code means the same thing in every translation unit: GoogleTest's own
// forms are kept from being defined (or replaced when they already are). In
// tests use EXPECT_EQ or GTEST_ASSERT_EQ and friends for GoogleTest's checks.
#ifndef GTEST_DONT_DEFINE_ASSERT_EQ
#define GTEST_DONT_DEFINE_ASSERT_EQ 1
#endif
#ifndef GTEST_DONT_DEFINE_ASSERT_NE
#define GTEST_DONT_DEFINE_ASSERT_NE 1
#endif
#ifndef GTEST_DONT_DEFINE_ASSERT_LT
#define GTEST_DONT_DEFINE_ASSERT_LT 1
#endif
#ifndef GTEST_DONT_DEFINE_ASSERT_GT
#define GTEST_DONT_DEFINE_ASSERT_GT 1
#endif
#ifndef GTEST_DONT_DEFINE_ASSERT_LE
#define GTEST_DONT_DEFINE_ASSERT_LE 1
#endif
#ifndef GTEST_DONT_DEFINE_ASSERT_GE
#define GTEST_DONT_DEFINE_ASSERT_GE 1
#endif
#undef ASSERT_EQ
#undef ASSERT_NE
#undef ASSERT_LT
#undef ASSERT_GT
#undef ASSERT_LE
#undef ASSERT_GE

#define ASSERT_EQ(a, b) QUILLBY_ASSERT_CMP_(a, b, ==, "EQ", "!=")
#define ASSERT_NE(a, b) QUILLBY_ASSERT_CMP_(a, b, !=, "NE", "==")
#define ASSERT_LT(a, b) QUILLBY_ASSERT_CMP_(a, b, <, "LT", ">=")
#define ASSERT_GT(a, b) QUILLBY_ASSERT_CMP_(a, b, >, "GT", "<=")
#define ASSERT_LE(a, b) QUILLBY_ASSERT_CMP_(a, b, <=, "LE", ">")
#define ASSERT_GE(a, b) QUILLBY_ASSERT_CMP_(a, b, >=, "GE", "<")

// "i indexes v: 7 indexes 3" when i is not a valid index of the container v.
#define ASSERT_INDEX_INTO_VECTOR(index, vec)                                                                   \
	do {                                                                                                       \
		if (!assert_internal::index_in_range((index), (vec).size())) {                                         \
			QUILLBY_ASSERT_REPORT_(abort_with_report, " ASSERT INDEX INTO VECTOR FAILED: " #index " indexes " #vec \
			                                              ": " << (index) << " indexes " << (vec).size());     \
		}                                                                                                      \
	} while (0)
