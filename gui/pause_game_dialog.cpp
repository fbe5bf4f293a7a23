// The pause menu: the two volume sliders, the controls dialog, resuming, the title screen and leaving,
// laid out in one column, or in two when the view is lower than 600.
#include "gui/pause_game_dialog.hpp"

#include <boost/bind/bind.hpp>

#include "core/i18n.hpp"
#include "game/preferences.hpp"
#include "game/sound.hpp"
#include "gui/button.hpp"
#include "gui/controls_dialog.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/slider.hpp"

namespace
{

gui::widget_ptr label(const char* text)
{
	return gui::widget_ptr(new gui::graphical_font_label(i18n::translate(text), "door_label", 2));
}

gui::widget_ptr menu_button(const char* text, const boost::function<void()>& action,
                            gui::BUTTON_STYLE style = gui::BUTTON_STYLE_NORMAL)
{
	gui::widget_ptr b(new gui::button(label(text), action, style, gui::BUTTON_RESOLUTION_DOUBLE));
	b->set_dim(232, 50);
	return b;
}

} // namespace

void set_pause_game_result(gui::dialog* d, PAUSE_GAME_RESULT* result, PAUSE_GAME_RESULT value)
{
	*result = value;
	d->close();
}

gui::dialog_ptr build_pause_game_dialog(PAUSE_GAME_RESULT* result)
{
	using boost::placeholders::_1;
	const gui::widget_ptr music_label = label("Music Volume:");
	const gui::widget_ptr music_slider(new gui::slider(200, &sound::set_music_volume, sound::music_volume()));
	const gui::widget_ptr sound_label = label("Sound Volume:");
	const gui::widget_ptr sound_slider(new gui::slider(200, &sound::set_sound_volume, sound::sound_volume()));

	const int hl = music_label->height();
	const int hs = music_slider->height();
	const bool two_columns = preferences::view_height() < 600;
	const int w = two_columns ? 564 : 312;
	const int h = two_columns ? hl + hs + 240 : 2 * (hl + 140 + hs) + 140;
	// Even, so that a half-size view does not cut the frame between pixels.
	const int x = (preferences::view_width() / 2 - w / 2) & ~1;
	const int y = (preferences::view_height() / 2 - h / 2) & ~1;
	gui::dialog_ptr d(new gui::dialog(x, y, w, h));
	gui::dialog* const dp = d.get();

	// Resume is the button Return stands for, and looks it; leaving the game takes its own click.
	const gui::widget_ptr resume =
	    menu_button("Resume", boost::bind(set_pause_game_result, dp, result, PAUSE_GAME_CONTINUE),
	                gui::BUTTON_STYLE_DEFAULT);
	const gui::widget_ptr controls = menu_button("Controls...", &gui::show_controls_dialog);
	const gui::widget_ptr title =
	    menu_button("Return to Titlescreen",
	                boost::bind(set_pause_game_result, dp, result, PAUSE_GAME_GO_TO_TITLESCREEN));
	const gui::widget_ptr quit =
	    menu_button("Exit Game", boost::bind(set_pause_game_result, dp, result, PAUSE_GAME_QUIT));

	// Each gap is the space left below the widget it comes before.
	d->set_padding(4);
	d->add_widget(music_label, 40, 40);
	d->set_padding(36);
	d->add_widget(music_slider);
	if (two_columns) {
		d->set_padding(20);
		d->add_widget(resume);
		d->add_widget(controls);
		d->set_padding(4);
		d->add_widget(sound_label, 292, 40);
		d->set_padding(36);
		d->add_widget(sound_slider);
		d->set_padding(20);
		d->add_widget(title);
		d->add_widget(quit);
	} else {
		d->set_padding(4);
		d->add_widget(sound_label);
		d->set_padding(36);
		d->add_widget(sound_slider);
		d->set_padding(20);
		d->add_widget(resume);
		d->add_widget(controls);
		d->add_widget(title);
		d->add_widget(quit);
	}
	d->set_on_quit(boost::bind(set_pause_game_result, dp, result, PAUSE_GAME_QUIT));
	return d;
}

PAUSE_GAME_RESULT show_pause_game_dialog()
{
	// Escape and Return both close the menu without a button: play goes on. A
	// stray Return must not end the game and lose what was not saved; only
	// "Exit Game" and a closed window quit.
	PAUSE_GAME_RESULT result = PAUSE_GAME_CONTINUE;
	const gui::dialog_ptr d = build_pause_game_dialog(&result);
	d->show_modal();
	return result;
}
