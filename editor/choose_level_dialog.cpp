// The choose-level dialog: a title and one row per known level, chosen with a click.
#include "editor/choose_level_dialog.hpp"

#include <boost/shared_ptr.hpp>

#include <string>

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

namespace
{

// The names under the title, one row each; the row clicked, or -1 when the
// dialog ended without a choice (the program asked to quit, or Escape).
int choose_row(const std::string& title, const std::vector<std::string>& names)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(new gui::label(title, graphics::color_white(), 48)));

	int row = -1;
	boost::shared_ptr<gui::grid> list(new gui::grid(1));
	list->allow_selection();
	list->set_show_background(true);
	list->set_max_height(graphics::screen_height() - 80);
	gui::dialog* const dialog = &d;
	int* const chosen = &row;
	const int rows = int(names.size());
	list->register_selection_callback([dialog, chosen, rows](int index) {
		if (index >= 0 && index < rows) {
			dialog->close();
			*chosen = index;
		}
	});
	for (const std::string& name : names) {
		list->add_col(gui::widget_ptr(new gui::label(name, graphics::color_white(), 14)));
	}
	d.add_widget(list);
	d.show_modal();
	return row;
}

} // namespace

std::string show_choose_level_dialog(const std::string& title)
{
	const std::vector<std::string> levels = get_known_levels();
	const int row = choose_row(title, levels);
	return row < 0 ? std::string() : levels[std::size_t(row)];
}

bool show_choose_level_or_none_dialog(const std::string& title, const std::string& linking,
                                      std::string* choice)
{
	std::vector<std::string> rows(1, "none");
	for (const std::string& level : get_known_levels()) {
		if (level != linking) {
			rows.push_back(level);
		}
	}
	const int row = choose_row(title, rows);
	if (row < 0) {
		return false;
	}
	*choice = row == 0 ? std::string() : rows[std::size_t(row)];
	return true;
}
