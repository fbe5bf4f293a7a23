// The container widget: children in its own coordinates, Return and Escape, and a modal loop of its own.
#pragma once

#include "graphics/texture.hpp"
#include "gui/widget.hpp"

#include <boost/function.hpp>

#include <vector>

namespace gui
{

class dialog : public widget, public input::listener_container
{
  public:
	// Where add_widget leaves the cursor for the next widget.
	enum MOVE_DIRECTION : int { MOVE_DOWN = 0, MOVE_RIGHT = 1 };

	dialog(int x, int y, int w, int h);
	~dialog() override;

	// The quit callback, then the widget's tooltip handling and handle_event.
	bool process_event(const SDL_Event& event, bool claimed) override;
	// Resets every child, first added first.
	void reset() override { input::listener_container::reset(); }

	// Places the widget at (x, y), adds it on top of the others and moves the
	// add cursor below it or right of it, plus the padding.
	dialog& add_widget(const widget_ptr& w, int x, int y, MOVE_DIRECTION dir = MOVE_DOWN);
	dialog& add_widget(const widget_ptr& w, MOVE_DIRECTION dir = MOVE_DOWN);
	// The add cursor and the padding stay.
	void clear();
	// Removes every entry of the widget.
	void remove_widget(const widget_ptr& w);
	// The replacement takes the old widget's place, position and size.
	void replace_widget(const widget_ptr& old, const widget_ptr& replacement);

	// Runs frames until the dialog closes, or at once when the program is asked
	// to quit (the quit stays queued for the enclosing loop).
	virtual void show_modal();
	void close() { opened_ = false; }
	// Ends the modal loop as Escape does, with the cancelled mark.
	void cancel()
	{
		opened_ = false;
		cancelled_ = true;
	}
	bool cancelled() const { return cancelled_; }
	bool opened() const { return opened_; }
	int padding() const { return padding_; }
	void set_padding(int pad) { padding_ = pad; }
	int bg_alpha() const { return bg_alpha_; }
	void set_bg_alpha(int alpha) { bg_alpha_ = alpha; }
	void set_on_quit(boost::function<void()> f) { on_quit_ = f; }
	int cursor_x() const { return add_x_; }
	int cursor_y() const { return add_y_; }
	const std::vector<widget_ptr>& widgets() const { return widgets_; }

	// The first and last steps of a modal frame: projection and screen clear;
	// buffer swap and the 20 millisecond pacing.
	void prepare_draw();
	void complete_draw();

	// Derived dialogs call these as part of their own.
	bool handle_event(const SDL_Event& event, bool claimed) override;
	void handle_draw() const override;
	virtual bool handle_event_children(const SDL_Event& event, bool claimed);
	virtual void handle_draw_children() const;

  private:
	std::vector<widget_ptr> widgets_;
	bool opened_ = false;
	bool cancelled_ = false;
	int bg_alpha_ = 196;
	boost::function<void()> on_quit_;
	int padding_ = 10;
	int add_x_ = 0, add_y_ = 0;
	graphics::texture bg_;
	mutable float bg_fade_ = 1.0f;
	int last_draw_ = -1;
};

typedef boost::shared_ptr<dialog> dialog_ptr;

// The clock the modal loop paces its frames by: SDL's ticks and delay until
// replaced (tests put a fake clock here and read the waits).
struct modal_clock {
	boost::function<Uint32()> ticks;
	boost::function<void(Uint32 ms)> delay;
};
modal_clock& current_modal_clock();
// SDL's own.
modal_clock sdl_modal_clock();

} // namespace gui
