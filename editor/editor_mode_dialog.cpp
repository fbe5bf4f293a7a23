// The tool palette: its buttons, their tooltips and the white frame that follows the tool in effect.
#include "editor/editor_mode_dialog.hpp"

#include "editor/editor.hpp"
#include "graphics/raster.hpp"

editor_mode_dialog::editor_mode_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 220, 0, 220, 160), editor_(e)
{
}

editor_mode_dialog::~editor_mode_dialog() {}

void editor_mode_dialog::init() {}

void editor_mode_dialog::select_tool(int) {}

void editor_mode_dialog::refresh_selection() {}

bool editor_mode_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	return gui::dialog::handle_event(event, claimed);
}
