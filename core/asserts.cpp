// Where fatal assertion reports are written and the program is ended.
#include "core/asserts.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace assert_internal {

namespace {
// Non-local statics are set up before main, on the thread that runs it.
const std::thread::id main_thread_id = std::this_thread::get_id();

data_error_handler installed_handler = nullptr;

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
	if (installed_handler && std::this_thread::get_id() == main_thread_id) {
		installed_handler(line);
	}
}

void exit_with_report(const std::string& line)
{
	write_report(line);
	offer_to_data_error_handler(line);
	if (std::this_thread::get_id() != main_thread_id) {
		// Bad data met on a worker (a level loading ahead, say): running the
		// static destructors here would tear down state the main thread is
		// still using. Nothing is lost by ending at once, since the files the
		// program writes go through a temporary file and a rename.
		std::_Exit(EXIT_FAILURE);
	}
	std::exit(EXIT_FAILURE);
}

} // namespace assert_internal
