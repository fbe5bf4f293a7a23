// SDL-backed threads and synchronisation, with loud failures instead of silent ones.
#include "core/thread.hpp"

#include "core/asserts.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

namespace threading {

namespace {

// Constant-initialised and trivially destroyed: it outlives every static.
std::atomic<int> bodies_at_work(0);

std::vector<SDL_Thread*>& detached_threads()
{
	static std::vector<SDL_Thread*> threads;
	return threads;
}

[[noreturn]] void end_program_from_thread(const std::string& what)
{
	std::cerr << "ERROR: a thread ended with an uncaught exception: " << what
	          << "; ending the program\n";
	std::cerr.flush();
	std::fflush(stdout);
	// Other threads are still running: leave without static destructors.
	std::_Exit(EXIT_FAILURE);
}

} // namespace

mutex::mutex() : m_(SDL_CreateMutex())
{
	ASSERT_LOG(m_ != nullptr, "SDL_CreateMutex failed: " << SDL_GetError());
}

mutex::~mutex() { SDL_DestroyMutex(m_); }

lock::lock(mutex& m) : m_(m) { SDL_mutexP(m_.sdl_mutex()); }

lock::~lock() { SDL_mutexV(m_.sdl_mutex()); }

condition::condition() : cond_(SDL_CreateCond())
{
	ASSERT_LOG(cond_ != nullptr, "SDL_CreateCond failed: " << SDL_GetError());
}

condition::~condition() { SDL_DestroyCond(cond_); }

bool condition::wait(mutex& m) { return SDL_CondWait(cond_, m.sdl_mutex()) == 0; }

int condition::wait_timeout(mutex& m, Uint32 timeout_ms)
{
	const int res = SDL_CondWaitTimeout(cond_, m.sdl_mutex(), timeout_ms);
	if (res == 0) {
		return 0;
	}
	if (res == SDL_MUTEX_TIMEDOUT) {
		return 1;
	}
	std::cerr << "SDL_CondWaitTimeout: " << SDL_GetError() << "\n";
	return 2;
}

bool condition::notify_one()
{
	if (SDL_CondSignal(cond_) >= 0) {
		return true;
	}
	std::cerr << "SDL_CondSignal: " << SDL_GetError() << "\n";
	return false;
}

bool condition::notify_all()
{
	if (SDL_CondBroadcast(cond_) >= 0) {
		return true;
	}
	std::cerr << "SDL_CondBroadcast: " << SDL_GetError() << "\n";
	return false;
}

int thread_entry(void* data)
{
	// The heap copy is freed however the body ends.
	std::unique_ptr<boost::function<void()>> fn(static_cast<boost::function<void()>*>(data));
	// Only typed handlers here: a catch-all would also catch the unwinding of
	// a killed thread, which must go on. Anything that is no std::exception
	// reaches the C++ runtime, which reports it and aborts.
	try {
		(*fn)();
	} catch (const std::exception& e) {
		end_program_from_thread(e.what());
	}
	--bodies_at_work;
	return 0;
}

bool threads_at_work()
{
	return bodies_at_work.load() != 0;
}

thread::thread(const boost::function<void()>& fn) : fn_(fn), thread_(nullptr)
{
	std::unique_ptr<boost::function<void()>> copy(new boost::function<void()>(fn_));
	// Counted before it can start, so that no body runs uncounted.
	++bodies_at_work;
	thread_ = SDL_CreateThread(thread_entry, copy.get());
	ASSERT_LOG(thread_ != nullptr, "SDL_CreateThread failed: " << SDL_GetError());
	// The new thread owns the copy now.
	copy.release();
}

thread::~thread() { join(); }

void thread::join()
{
	if (thread_ != nullptr) {
		SDL_WaitThread(thread_, nullptr);
		thread_ = nullptr;
	}
}

void thread::detach()
{
	detached_threads().push_back(thread_);
	thread_ = nullptr;
}

void thread::kill()
{
	if (thread_ != nullptr) {
		SDL_KillThread(thread_);
		thread_ = nullptr;
	}
}

void join_detached_threads()
{
	// SDL frees each handle when its wait returns, so the list is emptied:
	// a second call must not wait on freed handles.
	std::vector<SDL_Thread*> threads;
	threads.swap(detached_threads());
	for (SDL_Thread* t : threads) {
		if (t != nullptr) {
			SDL_WaitThread(t, nullptr);
		}
	}
}

} // namespace threading
