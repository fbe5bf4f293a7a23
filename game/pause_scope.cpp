// The pause-scope clock and the dialog-skip counter.
#include "game/pause_scope.hpp"

namespace {

int dialog_skip_counter = 0;
int paused_ticks = 0;
bool pause_scope_active = false;

} // namespace

// Members are set before the body runs, so only the outermost scope finds the flag clear and
// becomes active; 500 ms nested inside 2000 ms still adds 2000 in total.
pause_scope::pause_scope() : start_ticks_(SDL_GetTicks()), active_(!pause_scope_active) { pause_scope_active = true; }

pause_scope::~pause_scope()
{
	if (active_) {
		paused_ticks += static_cast<int>(SDL_GetTicks() - start_ticks_);
		pause_scope_active = false;
	}
}

int paused_ticks_total() { return paused_ticks; }

void start_skipping_dialogs() { ++dialog_skip_counter; }

// Clears the whole count, so one stop ends skipping however many starts came before it.
void stop_skipping_dialogs() { dialog_skip_counter = 0; }

bool is_skipping_dialogs() { return dialog_skip_counter > 0; }
