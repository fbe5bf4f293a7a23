// Time that must not count as game time (pause scopes) and the dialog-skip counter the frame schedule reads.
#pragma once

#include <SDL.h>

// Measures wall-clock time that must not count as game time, such as a wait
// for a remote player. Nested scopes count their time once.
class pause_scope
{
public:
	pause_scope();
	~pause_scope();
	pause_scope(const pause_scope&) = delete;
	pause_scope& operator=(const pause_scope&) = delete;

private:
	Uint32 start_ticks_;
	bool active_;
};

// Milliseconds spent inside pause scopes since the program started.
int paused_ticks_total();

void start_skipping_dialogs();
void stop_skipping_dialogs();
bool is_skipping_dialogs();
