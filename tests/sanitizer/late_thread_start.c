/* Preloaded into one replay of the sanitizer build: every thread made through SDL starts its body
 * only after a pause (QUILLBY_THREAD_START_DELAY_US microseconds, 200000 by default), so that a
 * thread the program leaves at work when it ends is still at work while the static teardown runs,
 * where AddressSanitizer sees what it reads then, every time instead of now and then. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*thread_body)(void*);

struct late_start {
	thread_body body;
	void* data;
};

static int start_late(void* p)
{
	const struct late_start start = *(struct late_start*)p;
	const char* delay = getenv("QUILLBY_THREAD_START_DELAY_US");
	free(p);
	usleep(delay ? (useconds_t)atoi(delay) : 200000);
	return start.body(start.data);
}

void* SDL_CreateThread(thread_body body, void* data)
{
	static void* (*create)(thread_body, void*) = 0;
	struct late_start* start = malloc(sizeof *start);
	if (!create) {
		create = (void* (*)(thread_body, void*))dlsym(RTLD_NEXT, "SDL_CreateThread");
	}
	start->body = body;
	start->data = data;
	return create(start_late, start);
}
