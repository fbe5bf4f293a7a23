// The handling of Ctrl+C and SIGTERM while a compile runs.
#include "core/compile_stop.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{

const int stopping_signals[2] = {SIGINT, SIGTERM};

volatile sig_atomic_t noted_signal = 0;
volatile sig_atomic_t noting = 0;

// A handler may only write what is made before the signal comes: the closing line of a stop before
// anything was written, for each signal, is made when the stopper is.
struct closing_line {
	char text[512];
	std::size_t size = 0;
};
closing_line before_writing[2];

struct sigaction old_actions[2];
bool replaced[2] = {false, false};

std::string& stopped_who()
{
	static std::string* const who = new std::string;
	return *who;
}

const char* signal_name(int sig)
{
	return sig == SIGINT ? "SIGINT" : "SIGTERM";
}

std::string line_for(int sig, const std::string& outcome)
{
	return stopped_who() + ": STOPPED BY " + signal_name(sig) + "; NOTHING WAS COMPILED; " + outcome + "\n";
}

// The process ends by the signal, as it ends with no handler for it (a shell then knows it was stopped).
[[noreturn]] void end_by(int sig)
{
	struct sigaction ends = {};
	ends.sa_handler = SIG_DFL;
	sigemptyset(&ends.sa_mask);
	::sigaction(sig, &ends, nullptr);
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, sig);
	::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
	::raise(sig);
	::_exit(128 + sig);
}

void on_stopping_signal(int sig)
{
	if (noting == 0) {
		// Nothing of the compile is on disk yet: it ends here.
		const closing_line& line = before_writing[sig == SIGINT ? 0 : 1];
		const ssize_t written = ::write(STDERR_FILENO, line.text, line.size);
		static_cast<void>(written);
		end_by(sig);
	}
	if (noted_signal == 0) {
		noted_signal = sig;
	}
}

} // namespace

compile_stopper::compile_stopper(const std::string& who)
{
	stopped_who() = who;
	noted_signal = 0;
	noting = 0;
	for (int n = 0; n != 2; ++n) {
		const std::string line = line_for(stopping_signals[n], "THE COMPILED DATA IS AS IT WAS");
		before_writing[n].size = std::min(line.size(), sizeof(before_writing[n].text));
		std::memcpy(before_writing[n].text, line.data(), before_writing[n].size);
	}
	for (int n = 0; n != 2; ++n) {
		struct sigaction stops = {};
		stops.sa_handler = on_stopping_signal;
		sigemptyset(&stops.sa_mask);
		for (const int sig : stopping_signals) {
			sigaddset(&stops.sa_mask, sig);
		}
		replaced[n] = ::sigaction(stopping_signals[n], nullptr, &old_actions[n]) == 0 &&
		              old_actions[n].sa_handler != SIG_IGN &&
		              ::sigaction(stopping_signals[n], &stops, nullptr) == 0;
	}
}

compile_stopper::~compile_stopper()
{
	for (int n = 0; n != 2; ++n) {
		if (replaced[n]) {
			::sigaction(stopping_signals[n], &old_actions[n], nullptr);
			replaced[n] = false;
		}
	}
	noting = 0;
	noted_signal = 0;
}

void compile_writing_begins()
{
	noting = 1;
}

int compile_stop_signal()
{
	return noted_signal;
}

void end_stopped_compile(const std::string& outcome)
{
	const int sig = noted_signal != 0 ? int(noted_signal) : SIGTERM;
	std::cout.flush();
	std::cerr << line_for(sig, outcome);
	std::cerr.flush();
	end_by(sig);
}
