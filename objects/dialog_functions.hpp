// The modal conversation's one seam: a call at the start of each of its frames, through which a test or
// a replay feeds the input a player would give while the box is up.
#pragma once

#include <functional>

class level;

// Called with the level and the frame number (0 at a page's first frame)
// before the frame processes the level and reads the events; empty: none.
void set_speech_dialog_frame_hook(const std::function<void(level&, int)>& hook);
