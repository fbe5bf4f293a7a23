// The segment panel: "Difficulty: " and the value, then "-10", "-1", "+1" and "+10" each storing the value
// it shows, each one undo entry of the editor.
#include "editor/segment_editor_dialog.hpp"

#include <iostream>

#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/grid_widget.hpp"
#include "gui/label.hpp"

namespace editor_dialogs
{

segment_editor_dialog::segment_editor_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 160, 160, 160, 440), editor_(e), segment_(-1)
{
	// Opaque, as the other side panels: the level must not show through its texts.
	set_bg_alpha(255);
}

segment_editor_dialog::~segment_editor_dialog() {}

std::string segment_editor_dialog::variable_name(int segment)
{
	return "segment_difficulty_start_" + std::to_string(segment);
}

int segment_editor_dialog::start_difficulty(const level& lvl, int segment)
{
	const auto it = lvl.vars().find(variable_name(segment));
	if (it == lvl.vars().end()) {
		return 0;
	}
	const variant& v = it->second;
	if (v.is_null() || v.is_int() || v.is_decimal()) {
		return v.as_int();
	}
	std::cerr << "segment " << segment << " has a starting difficulty that is not a number; showing 0\n";
	return 0;
}

void segment_editor_dialog::set_segment(int segment)
{
	segment_ = segment;
	init();
}

void segment_editor_dialog::init()
{
	clear();
	set_padding(20);
	if (segment_ < 0) {
		// The one tool that moves the level's edges says so.
		add_widget(gui::widget_ptr(new gui::label("Drag a level edge", graphics::color_white(), 14)), 5, 5);
		add_widget(gui::widget_ptr(new gui::label("to move it", graphics::color_white(), 14)));
		return;
	}
	const int d = start_difficulty(editor_.get_level(), segment_);
	add_widget(
	    gui::widget_ptr(new gui::label("Difficulty: " + std::to_string(d), graphics::color_white(), 14)), 5,
	    5);
	struct step {
		const char* text;
		int by;
	};
	static const step steps[] = {{"-10", -10}, {"-1", -1}, {"+1", 1}, {"+10", 10}};
	boost::shared_ptr<gui::grid> g(new gui::grid(4));
	for (const step& s : steps) {
		const int value = d + s.by;
		g->add_col(gui::widget_ptr(
		    new gui::button(gui::widget_ptr(new gui::label(s.text, graphics::color_white(), 14)),
		                    [this, value] { set_segment_start_difficulty(value); })));
	}
	add_widget(g);
}

void segment_editor_dialog::set_segment_start_difficulty(int value)
{
	editor_.set_level_var(variable_name(segment_), variant(value));
	init();
}

} // namespace editor_dialogs
