// The level chooser: a title over a one-column list of the known levels, closed by a click on a row.
#include "editor/choose_level_dialog.hpp"

#include "game/load_level.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

void on_level_chosen(gui::dialog* d, const std::vector<std::string>& levels, int index, std::string* result)
{
	if (index >= 0 && index < int(levels.size())) {
		*result = levels[index];
		d->close();
	}
}

std::string show_choose_level_dialog(const std::string& title)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(new gui::label(title, graphics::color_white(), 48)));
	std::string result;
	const std::vector<std::string> levels = get_known_levels();
	boost::shared_ptr<gui::grid> g(new gui::grid(1));
	g->allow_selection(true);
	g->set_show_background(true);
	g->set_max_height(graphics::screen_height() - 80);
	gui::dialog* const dp = &d;
	std::string* const out = &result;
	g->register_selection_callback([dp, levels, out](int row) { on_level_chosen(dp, levels, row, out); });
	for (const std::string& name : levels) {
		g->add_col(gui::widget_ptr(new gui::label(name, graphics::color_white(), 14)));
	}
	d.add_widget(g);
	d.show_modal();
	return result;
}
