// Reading an editor dialog's widgets as the user sees them: the texts of its labels, buttons and
// checkboxes in the order they were added, and where the control showing a text lies in the window.
#pragma once

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/dialog.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

namespace editor_test
{

// Calls f(widget, its left and top in the window, the nearest enclosing button or null) for the widget and
// every widget inside it, holder first.
template <typename F> void walk_widgets(const gui::widget& w, int x, int y, const gui::button* button, F& f)
{
	f(w, x, y, button);
	if (const gui::dialog* d = dynamic_cast<const gui::dialog*>(&w)) {
		for (const gui::widget_ptr& child : d->widgets()) {
			walk_widgets(*child, x + child->x(), y + child->y(), button, f);
		}
	} else if (const gui::grid* g = dynamic_cast<const gui::grid*>(&w)) {
		for (const gui::widget_ptr& cell : g->visible_cells()) {
			if (cell) {
				walk_widgets(*cell, x + cell->x(), y + cell->y(), button, f);
			}
		}
	} else if (const gui::button* b = dynamic_cast<const gui::button*>(&w)) {
		if (b->label()) {
			walk_widgets(*b->label(), x + b->label()->x(), y + b->label()->y(), b, f);
		}
	} else if (const gui::border_widget* framed = dynamic_cast<const gui::border_widget*>(&w)) {
		if (framed->child()) {
			walk_widgets(*framed->child(), x + framed->child()->x(), y + framed->child()->y(), button, f);
		}
	}
}

inline const std::string* shown_text(const gui::widget& w)
{
	if (const gui::label* l = dynamic_cast<const gui::label*>(&w)) {
		return &l->current_text();
	}
	if (const gui::graphical_font_label* l = dynamic_cast<const gui::graphical_font_label*>(&w)) {
		return &l->text();
	}
	return nullptr;
}

// Every text the dialog shows, in the order its widgets were added.
inline std::vector<std::string> widget_texts(const gui::dialog& d)
{
	std::vector<std::string> out;
	auto collect = [&out](const gui::widget& w, int, int, const gui::button*) {
		if (const std::string* t = shown_text(w)) {
			out.push_back(*t);
		}
	};
	walk_widgets(d, d.x(), d.y(), nullptr, collect);
	return out;
}

// The window rectangle of the button whose face shows the text (the first one), or of the text's own
// widget when no button holds it; an empty rectangle when the dialog does not show it.
inline rect control_showing(const gui::dialog& d, const std::string& text)
{
	rect found(0, 0, 0, 0);
	bool done = false;
	auto look = [&](const gui::widget& w, int x, int y, const gui::button* b) {
		const std::string* t = shown_text(w);
		if (done || !t || *t != text) {
			return;
		}
		done = true;
		found = rect(x, y, w.width(), w.height());
		if (b) {
			// The face's offset inside the button is known; the button's own is its holder's.
			found = rect(x - b->label()->x(), y - b->label()->y(), b->width(), b->height());
		}
	};
	walk_widgets(d, d.x(), d.y(), nullptr, look);
	return found;
}

inline point centre(const rect& r)
{
	return point(r.x() + r.w() / 2, r.y() + r.h() / 2);
}

} // namespace editor_test
