// The menu bar's file actions: a new level, another level opened or switched to, the level saved under a
// new name.
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <functional>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "editor/choose_level_dialog.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "game/load_level.hpp"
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

std::string why_level_name_is_refused(const std::string& name)
{
	const std::vector<std::string> pieces = split(name, '/', 0);
	// Walked piece by piece: "./a.cfg" stays inside, "../a.cfg" and "p/../../a.cfg" leave.
	bool leaves = name.empty() || name[0] == '/';
	int depth = 0;
	for (const std::string& p : pieces) {
		depth += p == ".." ? -1 : p == "." ? 0 : 1;
		leaves = leaves || depth < 0;
	}
	if (leaves) {
		return "A level's name stays inside the level directory: " + name + " is refused";
	}
	if (std::any_of(pieces.begin(), pieces.end(),
	                [](const std::string& p) { return p == "." || p == ".."; })) {
		return "A level's name must be a plain file name, with no . or ..: " + name + " is refused";
	}
	if (pieces.size() > 2 ||
	    std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p.empty(); })) {
		return "A level is a file of the level directory or PACKAGE/FILE of a package: " + name +
		       " is refused";
	}
	// Written under a name the lists pass over, the level could never be opened, linked to or
	// compiled again, and its neighbours would be rewritten to lead to it.
	for (const std::string& piece : pieces) {
		if (!is_level_file_name(piece)) {
			return name + " is refused: no level list shows a hidden file or a save's temporary file";
		}
	}
	return std::string();
}

bool acceptable_level_name(const std::string& name)
{
	return why_level_name_is_refused(name).empty();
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
// Escape or empty, when the name leaves the level directory or is refused (and
// told) by `refuse`, or when it names a level that is not to be replaced.
std::string ask_for_level_to_write(const std::string& title, const std::string& prompt,
                                   const std::function<std::string(const std::string&)>& refuse = nullptr)
{
	bool cancelled = false;
	const std::string name = ask_for_level_name(title, prompt, &cancelled);
	// Escape is a change of mind, as everywhere else in the editor.
	if (cancelled || name.empty()) {
		return std::string();
	}
	std::string refused = why_level_name_is_refused(name);
	if (refused.empty() && refuse) {
		refused = refuse(name);
	}
	if (!refused.empty()) {
		editor_error(refused);
		return std::string();
	}
	if (file_exists(preferences::level_path() + name) && !confirm_replacing(name)) {
		return std::string();
	}
	return name;
}

// New... empties the file it names: a level open in this run would be emptied
// under its editor, which goes on showing (and later saves) the old level, or,
// for the level being edited, the editor would leave without asking about any
// unsaved work. Refused before the question whether to replace the file.
std::string why_new_is_refused(const std::string& name)
{
	const auto open = editor::cache().find(name);
	if (open == editor::cache().end() || !open->second) {
		return std::string();
	}
	return "Did not make the new level " + file_name_quote(name) + ": it is open here; choose another name";
}

} // namespace

void editor_menu_dialog::new_level()
{
	const std::string name = ask_for_level_to_write("New Level", "Filename:", why_new_is_refused);
	if (name.empty()) {
		return;
	}
	std::string why;
	if (!write_file(preferences::level_path() + name, "[level]\n[/level]\n", &why)) {
		// The reason before the path: the screen cuts a long line.
		editor_error("Could not write the level " + file_name_quote(name) + ": " + why + " (" +
		             preferences::level_path() + name + ")");
		return;
	}
	editor_.set_done();
	editor::requested_level() = name;
}

void editor_menu_dialog::save_level_as()
{
	// Refused before the question whether to replace the file is asked.
	const std::string name = ask_for_level_to_write("Save As", "Name:", [this](const std::string& typed) {
		return editor_.why_save_as_is_refused(typed);
	});
	if (!name.empty()) {
		editor_.save_level_as(name);
	}
}
