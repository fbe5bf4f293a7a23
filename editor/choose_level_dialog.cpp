// The choose-level dialog: a title and one row per known level, chosen with a click.
#include "editor/choose_level_dialog.hpp"

#include <boost/shared_ptr.hpp>

#include "game/load_level.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result)
{
	if (index >= 0 && std::size_t(index) < levels.size()) {
		d->close();
		*result = levels[std::size_t(index)];
	}
}

std::string show_choose_level_dialog(const std::string& title)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(new gui::label(title, graphics::color_white(), 48)));

	std::string result;
	const std::vector<std::string> levels = get_known_levels();
	boost::shared_ptr<gui::grid> list(new gui::grid(1));
	list->allow_selection();
	list->set_show_background(true);
	list->set_max_height(graphics::screen_height() - 80);
	gui::dialog* const dialog = &d;
	std::string* const chosen = &result;
	list->register_selection_callback(
	    [dialog, levels, chosen](int index) { on_level_chosen(dialog, levels, index, chosen); });
	for (const std::string& name : levels) {
		list->add_col(gui::widget_ptr(new gui::label(name, graphics::color_white(), 14)));
	}
	d.add_widget(list);
	d.show_modal();
	return result;
}
