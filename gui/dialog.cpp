// Dialogs: child dispatch in the dialog's frame, drawing over the frozen scene, and the modal loop's pump and
// pacing.
#include "gui/dialog.hpp"

#include "core/asserts.hpp"
#include "game/draw_scene.hpp"
#include "game/screen_position.hpp"
#include "graphics/raster.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/tooltip.hpp"
#include "level/level.hpp"

#include <GL/gl.h>

#include <algorithm>

namespace gui
{

// Keeps its children in two places: widgets_ gives the drawing order, the listener container
// delivers events, and adding or removing must change both. Children live in coordinates relative
// to the dialog, so events are normalized and drawing is translated on the way to them. show_modal
// alternates event processing with complete frames until opened_ falls or the pump reports a quit.
dialog::dialog(int x, int y, int w, int h)
{
	set_loc(x, y);
	set_dim(w, h);
}

dialog::~dialog() = default;

bool dialog::process_event(const SDL_Event& event, bool claimed)
{
	// The callback does not consume the quit; the event goes on to the normal handling.
	if (event.type == SDL_QUIT && on_quit_) {
		on_quit_();
	}
	return widget::process_event(event, claimed);
}

dialog& dialog::add_widget(const widget_ptr& w, int x, int y, MOVE_DIRECTION dir)
{
	ASSERT_LOG(w, "adding an empty widget to a dialog");
	w->set_loc(x, y);
	widgets_.push_back(w);
	register_listener_ptr(w);
	switch (dir) {
	// With padding 10, a widget of 70 by 60 at (85, 40) leaves the cursor at (85, 110) when moving
	// down and at (165, 40) when moving right.
	case MOVE_DOWN:
		add_x_ = x;
		add_y_ = y + w->height() + padding_;
		break;
	case MOVE_RIGHT:
		add_x_ = x + w->width() + padding_;
		add_y_ = y;
		break;
	}
	return *this;
}

dialog& dialog::add_widget(const widget_ptr& w, MOVE_DIRECTION dir)
{
	return add_widget(w, add_x_, add_y_, dir);
}

void dialog::clear()
{
	for (const widget_ptr& w : widgets_) {
		deregister_listener_ptr(w);
	}
	widgets_.clear();
}

void dialog::remove_widget(const widget_ptr& w)
{
	deregister_listener_ptr(w);
	widgets_.erase(std::remove(widgets_.begin(), widgets_.end(), w), widgets_.end());
}

void dialog::replace_widget(const widget_ptr& old, const widget_ptr& replacement)
{
	ASSERT_LOG(old && replacement, "replacing a dialog's widget with an empty one");
	const int x = old->x(), y = old->y(), w = old->width(), h = old->height();
	// Replacing in the vector keeps the old widget's turn in the drawing order.
	std::replace(widgets_.begin(), widgets_.end(), old, replacement);
	replacement->set_loc(x, y);
	replacement->set_dim(w, h);
	register_listener_ptr(replacement);
	deregister_listener_ptr(old);
}

bool dialog::handle_event(const SDL_Event& event, bool claimed)
{
	// Children still see a claimed event, so that a button, for example, can drop its pressed
	// frame.
	if (claimed) {
		handle_event_children(event, true);
		return true;
	}
	// opened_ is raised only by show_modal, so a dialog used without it leaves Return and Escape
	// to others. The children receive the closing key as already claimed.
	if (opened_ && event.type == SDL_KEYDOWN) {
		if (event.key.keysym.sym == SDLK_RETURN) {
			opened_ = false;
			cancelled_ = false;
			claimed = true;
		} else if (event.key.keysym.sym == SDLK_ESCAPE) {
			opened_ = false;
			cancelled_ = true;
			claimed = true;
		}
	}
	if (handle_event_children(event, claimed) || claimed) {
		return true;
	}
	// A click on the dialog's bare surface is claimed too, which keeps it from acting on whatever
	// lies behind.
	if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
		int mx = 0, my = 0;
		SDL_GetMouseState(&mx, &my);
		return mx >= x() && mx < x() + width() && my >= y() && my < y() + height();
	}
	return false;
}

bool dialog::handle_event_children(const SDL_Event& event, bool claimed)
{
	SDL_Event ev = event;
	normalize_event(&ev);
	// The qualified call is needed: a plain process_event would enter the dialog's own override
	// and recurse without end.
	return input::listener_container::process_event(ev, claimed);
}

void dialog::handle_draw_children() const
{
	glPushMatrix();
	glTranslatef(GLfloat(x()), GLfloat(y()), 0);
	for (const widget_ptr& w : widgets_) {
		ASSERT_LOG(w, "drawing an empty widget of a dialog");
		w->draw();
	}
	glPopMatrix();
}

void dialog::handle_draw() const
{
	if (bg_alpha_ != 0) {
		SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		graphics::draw_rect(r, graphics::color_black(), bg_alpha_);
		if (bg_.width() > 0) {
			if (bg_fade_ > 0.25) {
				bg_fade_ = float(double(bg_fade_) - 0.05);
			}
			glColor4f(1, 1, 1, bg_fade_);
			graphics::blit_texture(bg_, x(), y(), width(), height(), 0, 0, 1, 1, 0);
			// The colour is lasting OpenGL state; left faded, it would tint what is drawn next.
			glColor4f(1, 1, 1, 1);
		}
	}
	// A developer utility shows dialogs before any level exists: then only the
	// dialog itself is drawn.
	const level* lvl = level::current_ptr();
	// In the editor the scene, the dimming and the window frame are all left out, and the children
	// are drawn directly.
	if (lvl && !lvl->in_editor()) {
		draw_scene(*lvl, last_draw_position(), nullptr, true);
		SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		graphics::draw_rect(r, graphics::color_black(), 204);
		framed_gui_element::get("empty_window")->blit(x(), y(), width(), height(), true);
	}
	handle_draw_children();
}

void dialog::prepare_draw()
{
	graphics::prepare_raster();
	if (bg_alpha_ != 0) {
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
}

modal_clock sdl_modal_clock()
{
	modal_clock c;
	c.ticks = SDL_GetTicks;
	c.delay = SDL_Delay;
	return c;
}

modal_clock& current_modal_clock()
{
	// Returned by reference, so assigning to the result changes the clock for every later frame.
	static modal_clock c = sdl_modal_clock();
	return c;
}

// A frame is aimed at 20 milliseconds after the last one was recorded; every
// frame sleeps at least 1 millisecond before recording and about 4 after, so
// a frame whose work takes W milliseconds lasts about max(20, W + 5).
void dialog::complete_draw()
{
	glFlush();
	SDL_GL_SwapBuffers();
	const modal_clock& clock = current_modal_clock();
	// The cast to int turns a missed deadline into a negative number: recorded at 100, now 112
	// waits 8; now 130 gives -10 and waits the minimum of 1.
	const int wait = int(Uint32(last_draw_ + 20) - clock.ticks());
	clock.delay(wait > 1 ? Uint32(wait) : 1);
	last_draw_ = int(clock.ticks());
	const int since = int(clock.ticks()) - last_draw_;
	if (since < 4) {
		clock.delay(Uint32(4 - since));
	}
}

void dialog::show_modal()
{
	input::pump pump;
	opened_ = true;
	cancelled_ = false;
	pump.register_listener(static_cast<input::listener*>(this));
	while (opened_) {
		// A quit leaves opened_ true and cancelled_ false, so cancelled() does not tell it from
		// Return; opened() does.
		if (!pump.process()) {
			break;
		}
		// The frame that follows a closing event is still drawn before the loop tests opened_
		// again.
		prepare_draw();
		draw();
		draw_tooltip();
		complete_draw();
	}
	// The pump's destructor queues the reset event for the enclosing pump.
}

} // namespace gui
