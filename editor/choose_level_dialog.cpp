// The level chooser: a title over a one-column grid of the known level files, run modally.
#include "editor/choose_level_dialog.hpp"

#include <boost/bind/bind.hpp>

#include "game/load_level.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

using namespace boost::placeholders;

void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result)
{
	if (index >= 0 && index < int(levels.size())) {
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
	gui::grid* g = new gui::grid(1);
	const gui::widget_ptr grid_ptr(g);
	g->allow_selection();
	g->set_show_background(true);
	g->set_max_height(graphics::screen_height() - 80);
	g->register_selection_callback(boost::bind(&on_level_chosen, &d, levels, _1, &result));
	for (const std::string& name : levels) {
		g->add_col(gui::widget_ptr(new gui::label(name, graphics::color_white())));
	}
	d.add_widget(grid_ptr);
	d.show_modal();
	return result;
}
