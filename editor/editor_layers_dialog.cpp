// The layers panel: one row per zorder that a placed tile uses, lowest first. A click's command keeps the
// state the row recorded, so undo puts back what the row showed even when the rows have fallen behind.
#include "editor/editor_layers_dialog.hpp"

#include <climits>
#include <set>

#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/grid_widget.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/label.hpp"

namespace editor_dialogs
{

editor_layers_dialog::editor_layers_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 200, 40, 40, graphics::screen_height() - 40), editor_(e)
{
	set_bg_alpha(255);
	init();
}

editor_layers_dialog::~editor_layers_dialog() {}

void editor_layers_dialog::init()
{
	clear();
	rows_.clear();
	boost::shared_ptr<gui::grid> g(new gui::grid(2));
	std::set<int> all, hidden;
	editor_.get_level().get_tile_layers(&all, &hidden);
	for (const int zorder : all) {
		const bool is_hidden = hidden.count(zorder) != 0;
		gui::gui_section_widget* const box =
		    new gui::gui_section_widget(is_hidden ? "checkbox-empty" : "checkbox-filled", -1, -1, 1);
		rows_.push_back(layer_row{box, zorder, is_hidden});
		g->add_col(gui::widget_ptr(box));
		g->add_col(gui::widget_ptr(new gui::label(std::to_string(zorder), graphics::color_white(), 14)));
	}
	g->allow_selection(true);
	// A rebuilt grid knows nothing of the pointer: tell it which row the level
	// highlights, so that moving off that row still clears the highlight.
	for (std::size_t i = 0; i < rows_.size(); ++i) {
		if (rows_[i].layer == editor_.get_level().highlight_layer()) {
			g->set_keyboard_selection(false, int(i));
		}
	}
	g->register_selection_callback([this](int row) { row_selected(row); });
	g->register_mouseover_callback([this](int row) { row_mouseover(row); });
	add_widget(g, 0, 0);
}

void editor_layers_dialog::row_selected(int row)
{
	if (row < 0 || row >= int(rows_.size())) {
		return;
	}
	const int zorder = rows_[row].layer;
	const bool hidden = rows_[row].hidden;
	// The level lives as long as the editor and its undo history.
	level* const lvl = &editor_.get_level();
	// Undoable, but what is hidden is not saved: no change to the file.
	editor_.execute_command([lvl, zorder, hidden] { lvl->hide_tile_layer(zorder, !hidden); },
	                        [lvl, zorder, hidden] { lvl->hide_tile_layer(zorder, hidden); }, COMMAND_SELECTION);
	init();
}

void editor_layers_dialog::row_mouseover(int row)
{
	editor_.get_level().set_highlight_layer(row >= 0 && row < int(rows_.size()) ? rows_[row].layer : INT_MIN);
}

} // namespace editor_dialogs
