// The menu bar's file actions: a new level, another level opened or switched to, the level saved under a
// new name.
#include <boost/shared_ptr.hpp>

#include "core/filesystem.hpp"
#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/label.hpp"
#include "gui/text_entry_widget.hpp"

namespace
{

// A level file is never replaced unasked; Escape and "No" keep it.
bool confirm_replacing(const std::string& name)
{
	int answer = 1;
	const std::unique_ptr<gui::dialog> ask =
	    editor::make_prompt("The level " + name + " exists. Replace it?", {"Yes", "No"}, &answer);
	ask->show_modal();
	return !ask->cancelled() && answer == 0;
}

} // namespace

bool acceptable_level_name(const std::string& name)
{
	return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

std::string ask_for_level_name(const std::string& title, const std::string& prompt, bool* cancelled)
{
	gui::dialog d(0, 0, graphics::screen_width(), graphics::screen_height());
	d.add_widget(gui::widget_ptr(new gui::label(title, graphics::color_white(), 48)));
	d.add_widget(gui::widget_ptr(new gui::label(prompt, graphics::color_white(), 14)));
	boost::shared_ptr<gui::text_entry_widget> entry(new gui::text_entry_widget);
	d.add_widget(entry);
	d.show_modal();
	*cancelled = d.cancelled();
	return entry->text();
}

void editor_menu_dialog::switch_to_level(const std::string& name)
{
	if (name.empty() || name == editor::requested_level()) {
		return;
	}
	close_context_menu();
	editor_.set_done();
	editor::requested_level() = name;
}

void editor_menu_dialog::open_level()
{
	switch_to_level(show_choose_level_dialog("Open Level"));
}

namespace
{

// The name typed for a level file to write: "" when the dialog was left with
// Escape or empty, when the name leaves the level directory, or when it names a
// level that is not to be replaced.
std::string ask_for_level_to_write(const std::string& title, const std::string& prompt)
{
	bool cancelled = false;
	const std::string name = ask_for_level_name(title, prompt, &cancelled);
	// Escape is a change of mind, as everywhere else in the editor.
	if (cancelled || name.empty()) {
		return std::string();
	}
	if (!acceptable_level_name(name)) {
		editor_error("A level's name stays inside the level directory: " + name + " is refused");
		return std::string();
	}
	if (file_exists(preferences::level_path() + name) && !confirm_replacing(name)) {
		return std::string();
	}
	return name;
}

} // namespace

void editor_menu_dialog::new_level()
{
	const std::string name = ask_for_level_to_write("New Level", "Filename:");
	if (name.empty()) {
		return;
	}
	if (!write_file(preferences::level_path() + name, "[level]\n[/level]\n")) {
		editor_error("Could not write the level " + name + " (" + preferences::level_path() + name + ")");
		return;
	}
	editor_.set_done();
	editor::requested_level() = name;
}

void editor_menu_dialog::save_level_as()
{
	const std::string name = ask_for_level_to_write("Save As", "Name:");
	if (!name.empty()) {
		editor_.save_level_as(name);
	}
}
