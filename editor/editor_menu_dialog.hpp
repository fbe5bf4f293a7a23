// The editor's menu bar: "File", "Edit", "View", "Window", "Statistics" and "Scripts", each opening a popup
// list of items under the pointer, and the file actions behind "New...", "Open...", "Save As..." and the
// Window menu.
#pragma once

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "gui/dialog.hpp"

class editor;

class editor_menu_dialog : public gui::dialog
{
  public:
	struct menu_item {
		std::string description;
		// Shown beside the text only: the keys are the editor's own.
		std::string hotkey;
		boost::function<void()> action;
	};

	explicit editor_menu_dialog(editor& e);
	~editor_menu_dialog() override;

	void init();
	// Opens a popup of the items at the pointer, replacing any popup shown.
	void show_menu(const std::vector<menu_item>& items);
	// The popup's selection: runs item n when there is one, then closes the popup.
	void execute_menu_item(const std::vector<menu_item>& items, int n);

	// The item lists, each shown as a popup.
	std::vector<menu_item> file_menu();
	std::vector<menu_item> edit_menu();
	std::vector<menu_item> view_menu();
	std::vector<menu_item> window_menu();
	std::vector<menu_item> stats_menu();
	std::vector<menu_item> scripts_menu();
	void show_file_menu() { show_menu(file_menu()); }
	void show_edit_menu() { show_menu(edit_menu()); }
	void show_view_menu() { show_menu(view_menu()); }
	void show_window_menu() { show_menu(window_menu()); }
	void show_stats_menu() { show_menu(stats_menu()); }
	void show_scripts_menu() { show_menu(scripts_menu()); }

	// The file actions: each names the level to edit next and ends the running
	// loop, except "Save As...", which renames the level being edited.
	void new_level();
	void open_level();
	void save_level_as();
	void switch_to_level(const std::string& name);

	const gui::widget_ptr& context_menu() const { return context_menu_; }
	void close_context_menu();

	// Escape with a menu open closes the menu, and goes no further (it would
	// leave the editor); everything else as any dialog.
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	editor& editor_;
	gui::widget_ptr context_menu_;
};

// What "New..." and "Save As..." accept: a name inside the level directory (or
// PACKAGE/FILE of a package), neither absolute nor climbing out of it with "..",
// whose file the level lists show (is_level_file_name). Otherwise what the
// designer is told, why the name is refused; empty when it is accepted.
std::string why_level_name_is_refused(const std::string& name);
bool acceptable_level_name(const std::string& name);

// The full-screen text input of "New..." and "Save As...": the title, the prompt
// and an entry; the typed text, and whether it was left with Escape.
std::string ask_for_level_name(const std::string& title, const std::string& prompt, bool* cancelled);
