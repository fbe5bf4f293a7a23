// Threads, mutexes, scoped locks and condition variables: thin owning wrappers over SDL 1.2.
#pragma once

#include <SDL.h>
#include <SDL_thread.h>

#include <boost/function.hpp>

namespace threading {

// Creating the SDL mutex cannot fail quietly: failure ends the program with a report.
class mutex {
public:
	mutex();
	~mutex();
	mutex(const mutex&) = delete;
	mutex& operator=(const mutex&) = delete;

	SDL_mutex* sdl_mutex() const { return m_; }

private:
	SDL_mutex* m_;
};

// Holds the mutex locked for the scope it lives in.
class lock {
public:
	explicit lock(mutex& m);
	~lock();
	lock(const lock&) = delete;
	lock& operator=(const lock&) = delete;

private:
	mutex& m_;
};

// Every wait takes the mutex the caller holds locked; SDL releases it during
// the wait and takes it again before returning.
class condition {
public:
	condition();
	~condition();
	condition(const condition&) = delete;
	condition& operator=(const condition&) = delete;

	// True when woken normally.
	bool wait(mutex& m);
	// 0 when signalled, 1 when the time ran out, 2 on an SDL error (reported).
	int wait_timeout(mutex& m, Uint32 timeout_ms);
	bool notify_one();
	bool notify_all();

private:
	SDL_cond* cond_;
};

// Starts the body on a new thread at once. Destroying an attached thread waits
// for its body to finish. A body that lets a std::exception escape ends the
// whole program with a report on standard error and a failure status, rather
// than leaving a half-done job that nobody notices; any other exception goes
// to the C++ runtime, which reports it and aborts.
class thread {
public:
	explicit thread(const boost::function<void()>& fn);
	~thread();
	thread(const thread&) = delete;
	thread& operator=(const thread&) = delete;

	void join();
	// Lets the thread run on unobserved; join_detached_threads waits for it.
	void detach();
	// Cancels the thread wherever it is (asynchronously, as SDL does): it may
	// die holding a lock or in the middle of an allocation. Nothing in the
	// engine uses it.
	void kill();

private:
	boost::function<void()> fn_;
	SDL_Thread* thread_;
};

// Waits for every detached thread, first detached first, and empties the list.
void join_detached_threads();

// Whether the body of a thread made here has not returned yet (a killed
// thread's counts as running): the program's end must then not run the static
// teardown, which would destroy what the body reads.
bool threads_at_work();

// What SDL runs on a new thread: takes ownership of the heap copy of a body.
int thread_entry(void* data);

} // namespace threading
