// Key buttons: the capture of the next key after a click, and the display names of keys.
#include "gui/key_button.hpp"

#include "formula/constant_sources.hpp"
#include "game/touch_controls.hpp"
#include "gui/graphical_font_label.hpp"

#include <cctype>

namespace gui
{

namespace
{

// Shows a key's name and, after a completed click, waits for the next key press to replace it. The
// press sets the pressed frame, a release inside starts the capture, and a key press or a release
// elsewhere ends it. get_key_name supplies the text and is also registered here as the formula
// code's source of key names.
struct fixed_name {
	SDLKey key;
	const char* name;
};

const fixed_name fixed_names[] = {
    {SDLK_BACKSPACE, "BKSP"},    {SDLK_HASH, "HASH"},         {SDLK_LESS, "LESS"},
    {SDLK_GREATER, "GREATER"},   {SDLK_CARET, "CARET"},       {SDLK_DELETE, "DEL"},
    {SDLK_UP, "\xE2\x86\x91"},   {SDLK_DOWN, "\xE2\x86\x93"}, {SDLK_RIGHT, "\xE2\x86\x92"},
    {SDLK_LEFT, "\xE2\x86\x90"}, {SDLK_INSERT, "INS"},        {SDLK_PAGEUP, "PGUP"},
    {SDLK_PAGEDOWN, "PGDN"},     {SDLK_NUMLOCK, "NUM"},       {SDLK_CAPSLOCK, "CAPS"},
    {SDLK_MODE, "ALTGR"},        {SDLK_COMPOSE, "COMP"},
};

// SDL fills its table of key names when its video starts; before that (the
// data tools, tests without a window) every key is "unknown key", though the
// printable keys' names are their own characters there.
std::string sdl_key_name(SDLKey key)
{
	// SDL_WasInit gives 0 when the video subsystem is not up. The printable key codes equal their
	// characters, so key 97 gives "a", which get_key_name then turns into "A".
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
		if (key == SDLK_SPACE) {
			return "space";
		}
		if (key > SDLK_SPACE && key < SDLK_DELETE) {
			return std::string(1, char(key));
		}
	}
	return SDL_GetKeyName(key);
}

const std::string capture_text = "...";
const char* const key_font = "door_label";

int install_key_names()
{
	// Starts from the current sources and replaces one entry, so the others stay as they were set.
	game_logic::constant_sources sources = game_logic::get_constant_sources();
	sources.get_key_name = [](int key) { return get_key_name(SDLKey(key)); };
	game_logic::set_constant_sources(sources);
	return 0;
}

// Exists for its initializer, which does the registration; the value itself means nothing.
[[maybe_unused]] const int key_names_installed = install_key_names();

} // namespace

std::string get_key_name(SDLKey key)
{
	for (const fixed_name& f : fixed_names) {
		if (f.key == key) {
			return f.name;
		}
	}
	std::string name = sdl_key_name(key);
	for (char& c : name) {
		// The cast matters because toupper is undefined for negative values, which a plain char
		// may hold.
		c = char(std::toupper(static_cast<unsigned char>(c)));
	}
	const std::size_t space = name.find(' ');
	if (space != std::string::npos) {
		// In "LEFT SHIFT" the space is at 4, so the four characters from index 1, "EFT ", go. Only
		// the first space is looked for.
		name.erase(1, space);
	}
	return name;
}

key_button::key_button(SDLKey key, BUTTON_RESOLUTION resolution)
    : resolution_(resolution), label_(new graphical_font_label(get_key_name(key), key_font, 2)), key_(key),
      frames_(BUTTON_STYLE_NORMAL), current_frame_(frames_.normal)
{
	// Measured once, from the first name: a later name changes the label but not the button's
	// size.
	widget::set_dim(label_->width() + 20, label_->height() + 8);
}

bool key_button::in_button(int px, int py) const
{
	// Changes only this call's own copies of the coordinates.
	touch_controls::translate_mouse_coords(&px, &py);
	return px > x() && px < x() + width() && py > y() && py < y() + height();
}

const std::string& key_button::shown_name() const
{
	// The cast relies on label_ holding the graphical_font_label made in the constructor;
	// set_label_text needs the same.
	return static_cast<graphical_font_label&>(*label_).text();
}

void key_button::set_label_text(const std::string& text)
{
	static_cast<graphical_font_label&>(*label_).set_text(text);
}

void key_button::handle_draw() const
{
	draw_framed_label(*this, label_, *current_frame_, resolution_);
}

bool key_button::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		current_frame_ = frames_.normal;
	}
	switch (event.type) {
	case SDL_MOUSEMOTION:
		// A pressed or capturing button keeps its frame while the mouse moves.
		if (!capturing_ && current_frame_ != frames_.pressed) {
			current_frame_ = in_button(mouse_x(event), mouse_y(event)) ? frames_.focus : frames_.normal;
		}
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		if (in_button(mouse_x(event), mouse_y(event))) {
			current_frame_ = frames_.pressed;
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		if (current_frame_ == frames_.pressed) {
			if (in_button(mouse_x(event), mouse_y(event))) {
				current_frame_ = frames_.focus;
				capturing_ = true;
				set_label_text(capture_text);
				return true;
			}
			current_frame_ = frames_.normal;
		} else if (capturing_) {
			// Giving up the capture puts back the name of key_, which has not changed.
			set_label_text(get_key_name(key_));
			current_frame_ = frames_.normal;
			capturing_ = false;
		}
		return claimed;
	case SDL_KEYDOWN: {
		if (!capturing_) {
			return claimed;
		}
		const SDLKey sym = event.key.keysym.sym;
		if (sym == SDLK_RETURN || sym == SDLK_ESCAPE) {
			// The capture stays on, so another key can still be chosen.
			return claimed;
		}
		key_ = sym;
		set_label_text(get_key_name(key_));
		current_frame_ = frames_.normal;
		capturing_ = false;
		return true;
	}
	default:
		return claimed;
	}
}

} // namespace gui
