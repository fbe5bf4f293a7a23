// The tool palette in the editor's top-right corner: one icon button per tool, the tool in effect framed
// in white, a press on a button selects its tool. Never shown modally; the editor owns it.
#pragma once

#include <vector>

#include "gui/dialog.hpp"

class editor;

namespace gui
{
class border_widget;
}

class editor_mode_dialog : public gui::dialog
{
  public:
	explicit editor_mode_dialog(editor& e);
	~editor_mode_dialog() override;

	// Rebuilds the buttons: seven, or eight on a segmented level.
	void init();
	// The click action of the buttons; anything but 0 to 7 is ignored.
	void select_tool(int tool);
	// Frames the button of the tool in effect, and only it.
	void refresh_selection();
	// While Ctrl is held every event goes past the palette to the editor.
	bool handle_event(const SDL_Event& event, bool claimed) override;

	// One per button shown, in tool order; owned by the palette's grid.
	const std::vector<gui::border_widget*>& tool_borders() const { return tool_borders_; }

  private:
	editor& editor_;
	std::vector<gui::border_widget*> tool_borders_;
};
