// The dialog that rebinds the player's control keys: up, down, left, right, jump and tongue, kept on "Back".
#pragma once

#include "gui/dialog.hpp"
#include "gui/key_button.hpp"

namespace gui
{

// Builds the dialog from the bindings current now and runs it modally. Only
// "Back" stores the keys; Return, Escape and quitting keep the old ones.
void show_controls_dialog();
// The handler of "Back": every control takes its key button's key, then the dialog closes.
void end_controls_dialog(dialog* d);
// The key buttons of the last dialog, by control (0 up, 1 down, 2 left, 3
// right, 4 attack, 5 jump, 6 tongue); empty before the first.
const key_button_ptr& control_key_button(int control);
// Drops the key buttons; the video shutdown calls it before the textures go.
void release_control_key_buttons();

} // namespace gui
