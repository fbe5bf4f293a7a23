// Ctrl+C and SIGTERM during a compile: the compile ends within moments, with a last line that says so, and
// leaves the compiled data as the last compile that finished left it.
#pragma once

#include <string>

// While it lives, SIGINT and SIGTERM stop the compile that holds it, whatever handler was there before (the
// window library's makes a quit event of them, which a compile never reads, so that it ran on to its end).
// Until compile_writing_begins() nothing of the compile is on disk: a signal ends the process at once,
// after the closing line "WHO: STOPPED BY SIGINT; NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS".
// From then on a signal is noted (compile_stop_signal()); the file set's staging and commit refuse to go on,
// and the compile, having taken back what it staged or put back what its commit had replaced, ends with
// end_stopped_compile(). A signal the process was started ignoring (nohup) stays ignored.
class compile_stopper
{
  public:
	explicit compile_stopper(const std::string& who);
	~compile_stopper();
	compile_stopper(const compile_stopper&) = delete;
	compile_stopper& operator=(const compile_stopper&) = delete;
};

// From here on the compile changes files (the compile session calls it once it holds the lock, before it
// puts back a stopped commit): a signal is noted, to be acted on between two steps.
void compile_writing_begins();

// The signal that asked the running compile to stop (SIGINT or SIGTERM), or 0.
int compile_stop_signal();

// Ends the compile a signal stopped: "WHO: STOPPED BY SIGINT; NOTHING WAS COMPILED; OUTCOME" as its last
// line, then the process ends by the signal, as it ends a program with no handler for it.
[[noreturn]] void end_stopped_compile(const std::string& outcome);
