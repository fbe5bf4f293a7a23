// Where fatal assertion reports are written and the program is ended.
#include "core/asserts.hpp"

#include "core/thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace assert_internal {

namespace {
// Non-local statics are set up before main, on the thread that runs it.
const std::thread::id main_thread_id = std::this_thread::get_id();

// Per thread: a loader building a level ahead ends its own data errors by
// unwinding while the main thread's stay as they are.
thread_local data_error_handler installed_handler = nullptr;

void write_report(const std::string& line)
{
	// Flush whatever ordinary output is pending first, so the report is the
	// last thing seen even when both streams go to one terminal.
	std::cout.flush();
	std::cerr << line;
	std::cerr.flush();
	std::fflush(stderr);
}
} // namespace

void abort_with_report(const std::string& line)
{
	write_report(line);
	std::abort();
}

void write_data_error(const std::string& message)
{
	write_report(QUILLBY_DATA_ERROR_PREFIX + message + "\n");
}

data_error_handler set_data_error_handler(data_error_handler handler)
{
	const data_error_handler previous = installed_handler;
	installed_handler = handler;
	return previous;
}

void offer_to_data_error_handler(const std::string& line)
{
	if (installed_handler) {
		installed_handler(line);
	}
}

void exit_with_report(const std::string& line)
{
	// Taken by a handler, the line is told by whoever catches it, once.
	offer_to_data_error_handler(line);
	write_report(line);
	exit_after_own_report(line);
}

void exit_after_own_report(const std::string& line)
{
	offer_to_data_error_handler(line);
	if (std::this_thread::get_id() != main_thread_id) {
		// Bad data met on a worker (a level loading ahead, say): running the
		// static destructors here would tear down state the main thread is
		// still using. Nothing is lost by ending at once, since the files the
		// program writes go through a temporary file and a rename.
		std::_Exit(EXIT_FAILURE);
	}
	if (threading::threads_at_work()) {
		// The same while another thread is at work (a loader reading a
		// neighbour's level ahead, say): the teardown would free what it reads.
		std::fflush(stdout);
		std::_Exit(EXIT_FAILURE);
	}
	std::exit(EXIT_FAILURE);
}

} // namespace assert_internal

namespace
{

// The report's first line (a type error's report goes on with the formula's
// frames, already written to standard error), without the "ERROR: " a type
// error's begins with.
[[noreturn]] void throw_data_error(const std::string& report)
{
	std::string line = report.substr(0, report.find('\n'));
	const std::string prefix = "ERROR: ";
	if (line.compare(0, prefix.size(), prefix) == 0) {
		line.erase(0, prefix.size());
	}
	throw data_error(line);
}

} // namespace

data_errors_unwind_scope::data_errors_unwind_scope()
    : previous_(assert_internal::set_data_error_handler(throw_data_error))
{
}

data_errors_unwind_scope::~data_errors_unwind_scope()
{
	assert_internal::set_data_error_handler(previous_);
}
