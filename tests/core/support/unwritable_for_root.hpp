// A scope in which even root cannot write a new file: read-only folders stop everyone else, and root,
// who writes into them regardless, is left without a file descriptor to spare.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace test_support {

// Open descriptors stay usable; only opening another one fails, for root alone.
class unwritable_for_root {
public:
	unwritable_for_root()
	{
		getrlimit(RLIMIT_NOFILE, &saved_);
		if (geteuid() == 0) {
			rlimit none = saved_;
			none.rlim_cur = 3;
			setrlimit(RLIMIT_NOFILE, &none);
		}
	}
	~unwritable_for_root() { setrlimit(RLIMIT_NOFILE, &saved_); }
	unwritable_for_root(const unwritable_for_root&) = delete;
	unwritable_for_root& operator=(const unwritable_for_root&) = delete;

private:
	rlimit saved_;
};

} // namespace test_support
