// Border widgets: the colour under the whole rectangle, the child on top, inset by the border.
#include "gui/border_widget.hpp"

#include "core/asserts.hpp"
#include "graphics/raster.hpp"

#include <GL/gl.h>

namespace gui
{

// Sizes the widget around its child once and places the child at (border, border), a position
// relative to the widget itself. Drawing and events therefore both shift into the widget's own
// frame before they reach the child.
border_widget::border_widget(const widget_ptr& child, const graphics::color& color, int border_size)
    : child_(child), color_(color), border_size_(border_size)
{
	ASSERT_LOG(child_, "a border widget without a child");
	widget::set_dim(child_->width() + border_size * 2, child_->height() + border_size * 2);
	child_->set_loc(border_size, border_size);
}

void border_widget::handle_draw() const
{
	ASSERT_LOG(child_, "a border widget without a child");
	glPushMatrix();
	// The rectangle is in the parent's coordinates, so it must come before the translation.
	graphics::draw_rect(rect(x(), y(), width(), height()), color_);
	glTranslatef(GLfloat(x()), GLfloat(y()), 0);
	child_->draw();
	glPopMatrix();
}

bool border_widget::handle_event(const SDL_Event& event, bool claimed)
{
	ASSERT_LOG(child_, "a border widget without a child");
	SDL_Event ev = event;
	normalize_event(&ev);
	return child_->process_event(ev, claimed);
}

} // namespace gui
