// The editor's side panels under real input: a fixture whose window has the GUI art and XTest input, and
// helpers that find a panel's widgets by their text and click them in window pixels.
#pragma once

#include <string>

#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/xtest_fixture.hpp"
#include "tests/gui/support/gui_window.hpp"

namespace editor_test
{

// A widget's rectangle in window pixels.
struct placed {
	const gui::widget* widget = nullptr;
	int x = 0, y = 0;
	int centre_x() const { return x + widget->width() / 2; }
	int centre_y() const { return y + widget->height() / 2; }
};

inline std::string text_of(const gui::widget& w)
{
	const gui::label* l = dynamic_cast<const gui::label*>(&w);
	return l ? l->current_text() : std::string();
}

// Every widget under w (w included) at (ox, oy), first found first, passed to f
// until f answers true; answers whether it did.
template <typename F> bool walk(const gui::widget& w, int ox, int oy, F f)
{
	placed p;
	p.widget = &w;
	p.x = ox + w.x();
	p.y = oy + w.y();
	if (f(p)) {
		return true;
	}
	if (const gui::dialog* d = dynamic_cast<const gui::dialog*>(&w)) {
		for (const gui::widget_ptr& c : d->widgets()) {
			if (walk(*c, p.x, p.y, f)) {
				return true;
			}
		}
	} else if (const gui::grid* g = dynamic_cast<const gui::grid*>(&w)) {
		for (const gui::widget_ptr& c : g->visible_cells()) {
			if (walk(*c, p.x, p.y, f)) {
				return true;
			}
		}
	} else if (const gui::border_widget* b = dynamic_cast<const gui::border_widget*>(&w)) {
		return walk(*b->child(), p.x, p.y, f);
	}
	return false;
}

// The first button whose face is a label with that text; widget null when none.
inline placed button_with_text(const gui::dialog& panel, const std::string& text)
{
	placed found;
	walk(panel, 0, 0, [&](const placed& p) {
		const gui::button* b = dynamic_cast<const gui::button*>(p.widget);
		if (b && b->label() && text_of(*b->label()) == text) {
			found = p;
			return true;
		}
		return false;
	});
	return found;
}

// The first label with that text.
inline placed label_with_text(const gui::dialog& panel, const std::string& text)
{
	placed found;
	walk(panel, 0, 0, [&](const placed& p) {
		if (dynamic_cast<const gui::label*>(p.widget) && text_of(*p.widget) == text) {
			found = p;
			return true;
		}
		return false;
	});
	return found;
}

class panel_input : public xtest_fixture
{
  protected:
	gui_test::xtest_input& in() { return *input_; }

	// Hands the panel, unclaimed as the editor would, every event that arrives
	// until one of the last type has come (at most two seconds), so that a slow
	// machine cannot split one click over two deliveries. Returns how many it claimed.
	int deliver_until(gui::dialog& panel, Uint8 last_type)
	{
		int claimed = 0;
		bool seen = false;
		for (int round = 0; round != 50 && !seen; ++round) {
			for (const SDL_Event& e : gui_test::take_events(40)) {
				claimed += panel.process_event(e, false) ? 1 : 0;
				seen = seen || e.type == last_type;
			}
		}
		EXPECT_TRUE(seen) << "the input did not arrive";
		return claimed;
	}
	// A press and release at the window point.
	int click(gui::dialog& panel, int x, int y)
	{
		in().move(x, y);
		in().press();
		in().release();
		return deliver_until(panel, SDL_MOUSEBUTTONUP);
	}
	int click(gui::dialog& panel, const placed& p)
	{
		if (!p.widget) {
			ADD_FAILURE() << "nothing to click";
			return 0;
		}
		return click(panel, p.centre_x(), p.centre_y());
	}
	int key(gui::dialog& panel, KeySym sym)
	{
		in().key(sym);
		return deliver_until(panel, SDL_KEYUP);
	}

};

} // namespace editor_test
