// The base of every widget and dialog: a rectangle that draws itself, receives SDL events and may show a
// tooltip.
#pragma once

#include "game/input.hpp"

#include <SDL.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace gui
{

// The position of a mouse motion or button event (0 for other events), signed:
// relative to a widget a point left of or above it is negative, and SDL's
// unsigned 16-bit fields hold it in two's complement.
int mouse_x(const SDL_Event& event);
int mouse_y(const SDL_Event& event);

// A rectangle in its holder's coordinates. It is an input listener, inherited
// virtually, so that a dialog (also a listener container) is one listener.
class widget : public virtual input::listener
{
  public:
	widget() = default;
	~widget() override;
	widget(const widget&) = delete;
	widget& operator=(const widget&) = delete;

	// The tooltip handling, then handle_event.
	bool process_event(const SDL_Event& event, bool claimed) override;
	virtual void set_loc(int x, int y);
	virtual void set_dim(int w, int h);

	// Calls handle_draw while the widget is visible.
	void draw() const
	{
		if (visible_) {
			handle_draw();
		}
	}

	int x() const { return x_; }
	int y() const { return y_; }
	int width() const { return w_; }
	int height() const { return h_; }
	bool visible() const { return visible_; }
	void set_visible(bool value) { visible_ = value; }

	// Stores the translation of the text; it shows at the next unclaimed motion
	// over the widget, and a tooltip of this widget on screen goes at once.
	void set_tooltip(const std::string& text);
	bool tooltip_displayed() const { return tooltip_displayed_; }

	// Makes a mouse event's coordinates relative to this widget, scaled from
	// window pixels to view units; other events are left alone. A point left of
	// or above the widget is negative: read it with mouse_x and mouse_y.
	void normalize_event(SDL_Event* event) const;

	virtual void handle_draw() const = 0;
	// Returns whether the event is claimed; the default leaves the flag alone.
	virtual bool handle_event(const SDL_Event& event, bool claimed);

  private:
	int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
	// Its address, not its characters, tells the tooltip registry whose text is shown.
	boost::shared_ptr<std::string> tooltip_;
	bool tooltip_displayed_ = false;
	bool visible_ = true;
};

typedef boost::shared_ptr<widget> widget_ptr;

} // namespace gui
