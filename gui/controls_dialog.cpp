// The controls dialog: key buttons in an inverted T for the directions, jump and tongue below, "Back" to keep
// them.
#include "gui/controls_dialog.hpp"

#include "core/i18n.hpp"
#include "game/controls.hpp"
#include "game/preferences.hpp"
#include "gui/button.hpp"
#include "gui/graphical_font_label.hpp"

#include <boost/bind/bind.hpp>

namespace gui
{

namespace
{

// Builds one key button per control from the current bindings, lays them out by the dialog's add
// cursor and runs the dialog. The buttons sit in a file-wide array indexed by this enum, where the
// handler of "Back" reads the chosen keys. They stay there after the dialog closes, until the next
// dialog replaces them or they are released.
enum { UP, DOWN, LEFT, RIGHT, ATTACK, JUMP, TONGUE, NUM_CONTROLS };

key_button_ptr control_key_buttons[NUM_CONTROLS];

const char* const font = "door_label";

widget_ptr caption(const std::string& text)
{
	return widget_ptr(new graphical_font_label(i18n::translate(text), font, 2));
}

} // namespace

const key_button_ptr& control_key_button(int control)
{
	// The index is not checked: it must lie from 0 to NUM_CONTROLS - 1.
	return control_key_buttons[control];
}

void release_control_key_buttons()
{
	for (key_button_ptr& b : control_key_buttons) {
		b.reset();
	}
}

void end_controls_dialog(dialog* d)
{
	for (int i = 0; i < NUM_CONTROLS; ++i) {
		// The attack button is never added to the dialog, so it writes back the key it was built
		// with.
		controls::set_keycode(i, control_key_buttons[i]->get_key());
	}
	d->close();
}

void show_controls_dialog()
{
	const int vw = preferences::view_width(), vh = preferences::view_height();
	// A view 600 high gives y 60 and height 480; one 480 high gives y 10 and height 460.
	const int y = vh > 480 ? 60 : 10;
	const int h = vh > 480 ? vh - 120 : vh - 20;
	dialog d(200, y, vw - 400, h);

	for (int i = 0; i < NUM_CONTROLS; ++i) {
		control_key_buttons[i].reset(
		    new key_button(SDLKey(controls::get_keycode(i)), BUTTON_RESOLUTION_DOUBLE));
		control_key_buttons[i]->set_dim(70, 60);
	}
	const widget_ptr directions = caption("Directions");
	const widget_ptr jump = caption("Jump");
	const widget_ptr tongue = caption("Tongue");
	// The attack control keeps its key: its button and caption are made, not shown.
	const widget_ptr attack = caption("Attack");
	// The handler holds a plain pointer to the local dialog, which stays alive throughout
	// show_modal.
	const widget_ptr back(new button(caption("Back"), boost::bind(end_controls_dialog, &d),
	                                 BUTTON_STYLE_DEFAULT, BUTTON_RESOLUTION_DOUBLE));
	back->set_dim(230, 60);

	const int W = d.width(), H = d.height(), pad = d.padding();
	const int bw = control_key_buttons[UP]->width(), bh = control_key_buttons[UP]->height();
	const int lh = directions->height(), jh = jump->height(), kh = control_key_buttons[JUMP]->height();
	// Left edge of a row of three buttons centred on the dialog: with W 400, padding 10 and width
	// 70 it is 200 - 10 - 105 = 85, and the middle column xm is 165.
	const int xl = int(double(W / 2) - pad - 1.5 * bw);
	const int xm = W / 2 - bw / 2;
	const int top = (H - 4 * bh - 2 * lh - 7 * pad) / 2;
	// Leaves three paddings between the direction keys and the captions below them.
	const int r2 = top + 5 * pad + lh + 2 * bh;

	d.add_widget(directions, xl, top, dialog::MOVE_DOWN);
	d.add_widget(control_key_buttons[UP], xm, top + pad + lh, dialog::MOVE_DOWN);
	// Moving the cursor right puts the down key at 85 + 70 + 10 = 165, directly under the up key,
	// and the right key after it.
	d.add_widget(control_key_buttons[LEFT], xl, top + 2 * pad + lh + bh, dialog::MOVE_RIGHT);
	d.add_widget(control_key_buttons[DOWN], dialog::MOVE_RIGHT);
	d.add_widget(control_key_buttons[RIGHT], dialog::MOVE_DOWN);
	d.add_widget(jump, xl, r2, dialog::MOVE_DOWN);
	d.add_widget(control_key_buttons[JUMP], dialog::MOVE_DOWN);
	d.add_widget(tongue, xm, r2, dialog::MOVE_DOWN);
	d.add_widget(control_key_buttons[TONGUE], dialog::MOVE_DOWN);
	d.add_widget(back, W / 2 - back->width() / 2, r2 + 3 * pad + jh + kh, dialog::MOVE_DOWN);
	d.show_modal();
}

} // namespace gui
