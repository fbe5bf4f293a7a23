// The widget base: tooltips shown while the pointer is over a widget, and events made relative to a
// container.
#include "gui/widget.hpp"

#include "core/i18n.hpp"
#include "game/preferences.hpp"
#include "game/touch_controls.hpp"
#include "gui/tooltip.hpp"

namespace gui
{

widget::~widget()
{
	if (tooltip_displayed_) {
		remove_tooltip(tooltip_);
	}
}

namespace
{

// The coordinate fields of a mouse motion or button event; false for any other.
template <typename Event, typename Field> bool mouse_fields(Event& event, Field*& px, Field*& py)
{
	switch (event.type) {
	case SDL_MOUSEMOTION:
		px = &event.motion.x;
		py = &event.motion.y;
		return true;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		px = &event.button.x;
		py = &event.button.y;
		return true;
	default:
		return false;
	}
}

} // namespace

int mouse_x(const SDL_Event& event)
{
	const Uint16 *px = nullptr, *py = nullptr;
	return mouse_fields(event, px, py) ? Sint16(*px) : 0;
}

int mouse_y(const SDL_Event& event)
{
	const Uint16 *px = nullptr, *py = nullptr;
	return mouse_fields(event, px, py) ? Sint16(*py) : 0;
}

bool widget::process_event(const SDL_Event& event, bool claimed)
{
	if (!claimed && tooltip_ && event.type == SDL_MOUSEMOTION) {
		const int mx = mouse_x(event), my = mouse_y(event);
		const bool inside = mx >= x_ && mx <= x_ + w_ && my >= y_ && my <= y_ + h_;
		if (inside && !tooltip_displayed_) {
			gui::set_tooltip(tooltip_);
			tooltip_displayed_ = true;
		} else if (!inside && tooltip_displayed_) {
			remove_tooltip(tooltip_);
			tooltip_displayed_ = false;
		}
	}
	return handle_event(event, claimed);
}

void widget::set_loc(int x, int y)
{
	x_ = x;
	y_ = y;
}

void widget::set_dim(int w, int h)
{
	w_ = w;
	h_ = h;
}

void widget::set_tooltip(const std::string& text)
{
	if (tooltip_displayed_) {
		remove_tooltip(tooltip_);
		tooltip_displayed_ = false;
	}
	tooltip_.reset(new std::string(i18n::translate(text)));
}

bool widget::handle_event(const SDL_Event&, bool claimed)
{
	return claimed;
}

void widget::normalize_event(SDL_Event* event) const
{
	Uint16* px = nullptr;
	Uint16* py = nullptr;
	if (!mouse_fields(*event, px, py)) {
		return;
	}
	// Signed: a container's event handed on may already lie left of or above it.
	int x = int(Sint16(*px)) * preferences::view_width() / preferences::window_width();
	int y = int(Sint16(*py)) * preferences::view_height() / preferences::window_height();
	touch_controls::translate_mouse_coords(&x, &y);
	*px = Uint16(x - x_);
	*py = Uint16(y - y_);
}

} // namespace gui
