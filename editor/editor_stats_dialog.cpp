// The statistics tables, stacked from the top-left corner: the whole level's, then the selection's.
#include "editor/editor_stats_dialog.hpp"

#include <map>

#include "editor/editor.hpp"
#include "game/stats.hpp"
#include "graphics/raster.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

namespace editor_dialogs
{

// Counts the level's play records by id and shows the counts as two-column tables. The constructor
// builds them through init: one table from all the records, then, if cells are selected, a second
// from the same list filtered down to those cells.
editor_stats_dialog::editor_stats_dialog(editor& e)
    : gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()), editor_(e)
{
	set_bg_alpha(255);
	init();
}

editor_stats_dialog::~editor_stats_dialog() {}

std::vector<std::pair<std::string, int>> editor_stats_dialog::table_rows(const record_list& records)
{
	std::map<std::string, int> counts;
	for (const boost::shared_ptr<stats::record>& r : records) {
		if (r) {
			++counts[r->id()];
		}
	}
	// Reading with [] also creates the entry, so "move" and "die" get a row even at 0. With 1500
	// moves and 4 deaths the time is 300 and the seconds per death 75.
	const int time = counts["move"] / 5;
	counts["Time Played"] = time;
	const int deaths = counts["die"];
	if (deaths > 0) {
		counts["Seconds per Death"] = time / deaths;
	}
	return std::vector<std::pair<std::string, int>>(counts.begin(), counts.end());
}

bool editor_stats_dialog::in_cells(const point& p, const std::vector<point>& cells)
{
	for (const point& c : cells) {
		// Multiplying the cell keeps negatives right: pixel -1 lies in cell -1, while -1 / 32
		// would give 0.
		if (p.x >= c.x * 32 && p.x < c.x * 32 + 32 && p.y >= c.y * 32 && p.y < c.y * 32 + 32) {
			return true;
		}
	}
	return false;
}

void editor_stats_dialog::init()
{
	add_widget(gui::widget_ptr(new gui::label("Statistics (whole level)", graphics::color_white(), 36)));
	record_list records = editor_.stats();
	add_stats(records);
	const std::vector<point>& cells = editor_.selection().tiles;
	if (cells.empty()) {
		return;
	}
	// Clears pointers in the local copy only, once the first table has counted them; table_rows
	// skips the empty ones.
	for (boost::shared_ptr<stats::record>& r : records) {
		if (r && !in_cells(r->location(), cells)) {
			r.reset();
		}
	}
	add_widget(gui::widget_ptr(new gui::label("Statistics (selection)", graphics::color_white(), 36)));
	add_stats(records);
}

void editor_stats_dialog::add_stats(const record_list& records)
{
	boost::shared_ptr<gui::grid> g(new gui::grid(2));
	g->set_hpad(10);
	for (const std::pair<std::string, int>& row : table_rows(records)) {
		g->add_col(gui::widget_ptr(new gui::label(row.first, graphics::color_white(), 14)));
		g->add_col(gui::widget_ptr(new gui::label(std::to_string(row.second), graphics::color_white(), 14)));
	}
	add_widget(g);
}

} // namespace editor_dialogs
