// The narrow panel listing the level's tile layers by zorder: a tick while the layer shows, a click hides or
// shows it as an undoable command, and the row under the pointer is highlighted in the level.
#pragma once

#include <vector>

#include "gui/dialog.hpp"

class editor;

namespace gui
{
class gui_section_widget;
}

namespace editor_dialogs
{

class editor_layers_dialog : public gui::dialog
{
  public:
	explicit editor_layers_dialog(editor& e);
	~editor_layers_dialog() override;

	// Rebuilds the rows from the layers of the placed tiles and the level's hidden set.
	void init();
	// The grid's callbacks; an index outside the rows is ignored (a click) or
	// clears the highlight (mouse-over).
	void row_selected(int row);
	void row_mouseover(int row);

	// One per grid row, as the level was when the row was built.
	struct layer_row {
		gui::gui_section_widget* checkbox;
		int layer;
		bool hidden;
	};
	const std::vector<layer_row>& rows() const { return rows_; }

  private:
	editor& editor_;
	std::vector<layer_row> rows_;
};

} // namespace editor_dialogs
