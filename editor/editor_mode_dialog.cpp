// The tool palette: its buttons, their tooltips and the white frame that follows the tool in effect.
#include "editor/editor_mode_dialog.hpp"

#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/gui_section_widget.hpp"

namespace
{

struct tool_button {
	const char* icon;
	const char* tooltip;
};

// In tool order; the segment tool borrows the tile selection's icon.
const tool_button tool_buttons[NUM_EDITOR_TOOLS] = {
    {"editor_draw_rect", "Add tiles by drawing rectangles"},
    {"editor_rect_select", "Select Tiles"},
    {"editor_wand", "Select connected regions of tiles"},
    {"editor_pencil", "Add tiles by drawing pencil strokes"},
    {"editor_eyedropper", "Pick tiles or objects"},
    {"editor_add_object", "Add Objects"},
    {"editor_select_object", "Select Objects"},
    {"editor_rect_select", "Move Level Edges, Edit Segments"},
};

graphics::color frame_shown()
{
	return graphics::color(255, 255, 255, 255);
}

graphics::color frame_hidden()
{
	return graphics::color(0, 0, 0, 0);
}

} // namespace

editor_mode_dialog::editor_mode_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 220, 0, 220, 160), editor_(e)
{
	// Opaque, so that the level does not show through between the buttons.
	set_bg_alpha(255);
	init();
}

editor_mode_dialog::~editor_mode_dialog() {}

void editor_mode_dialog::init()
{
	clear();
	tool_borders_.clear();
	const gui::grid_ptr g(new gui::grid(3));
	// Every level has the layout tool: it alone moves the level's edges, and on a segmented level it
	// also edits the segments.
	for (int i = 0; i < NUM_EDITOR_TOOLS; ++i) {
		const gui::widget_ptr icon(new gui::gui_section_widget(tool_buttons[i].icon, 26, 26, 1));
		const gui::widget_ptr b(new gui::button(
		    icon, [this, i] { select_tool(i); }, gui::BUTTON_STYLE_NORMAL, gui::BUTTON_RESOLUTION_NORMAL));
		b->set_tooltip(tool_buttons[i].tooltip);
		gui::border_widget* border = new gui::border_widget(b, frame_hidden(), 2);
		tool_borders_.push_back(border);
		g->add_col(gui::widget_ptr(border));
	}
	g->finish_row();
	add_widget(g, 5, 5, MOVE_DOWN);
	refresh_selection();
}

void editor_mode_dialog::select_tool(int tool)
{
	if (tool >= 0 && tool < NUM_EDITOR_TOOLS) {
		editor_.change_tool(tool);
	}
}

void editor_mode_dialog::refresh_selection()
{
	const int tool = editor_.tool();
	for (std::size_t j = 0; j < tool_borders_.size(); ++j) {
		tool_borders_[j]->set_color(int(j) == tool ? frame_shown() : frame_hidden());
	}
}

bool editor_mode_dialog::handle_event(const SDL_Event& event, bool claimed)
{
	if (claimed) {
		return true;
	}
	if (SDL_GetModState() & (KMOD_LCTRL | KMOD_RCTRL)) {
		return false;
	}
	return gui::dialog::handle_event(event, false);
}
