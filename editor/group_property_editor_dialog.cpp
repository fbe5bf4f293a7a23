// The group panel: one button while objects are shown, nothing otherwise.
#include "editor/group_property_editor_dialog.hpp"

#include <iostream>

#include <boost/bind/bind.hpp>

#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/label.hpp"

namespace editor_dialogs
{

group_property_editor_dialog::group_property_editor_dialog(editor& e)
    : gui::dialog(graphics::screen_width() - 160, 160, 160, 440), editor_(e),
      group_(e.get_level().editor_selection())
{
	init();
}

group_property_editor_dialog::~group_property_editor_dialog() {}

void group_property_editor_dialog::init()
{
	clear();
	set_padding(20);
	if (group_.empty()) {
		return;
	}
	std::cerr << "ADD BUTTON\n";
	add_widget(gui::widget_ptr(
	               new gui::button(gui::widget_ptr(new gui::label("Group Objects", graphics::color_white())),
	                               boost::bind(&group_property_editor_dialog::group_objects, this))),
	           10, 10);
}

void group_property_editor_dialog::set_group(const std::vector<entity_ptr>& group)
{
	group_ = group;
	init();
}

void group_property_editor_dialog::group_objects()
{
	// The editor groups its level's selection, which the editor keeps this panel's list in step with.
	editor_.group_selection();
}

} // namespace editor_dialogs
