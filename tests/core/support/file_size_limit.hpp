// Runs a step of a test with no file allowed past a few bytes, as a full disk or "ulimit -f" would
// refuse the writes it makes; the limit and the signal's handling are put back after it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support
{

template <typename Step> void with_file_size_limit(rlim_t bytes, const Step& step)
{
	struct rlimit old_limit;
	getrlimit(RLIMIT_FSIZE, &old_limit);
	struct rlimit small = old_limit;
	small.rlim_cur = bytes;
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &small);
	step();
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
}

} // namespace test_support
