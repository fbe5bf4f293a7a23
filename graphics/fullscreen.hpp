// Switching the window between full screen and windowed mode.
#pragma once

// Flips the full-screen preference and sets the video mode again at the present
// drawing size; true when the new mode was set.
bool toggle_fullscreen();
