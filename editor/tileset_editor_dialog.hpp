// The tileset palette: the side panel of the editor's tile tools and picker, one category of tilesets at a
// time, with a menu of the categories; "," and "." step through the shown category.
#pragma once

#include <string>

#include "gui/dialog.hpp"

class editor;

namespace editor_dialogs
{

class tileset_editor_dialog : public gui::dialog
{
  public:
	explicit tileset_editor_dialog(editor& e);
	~tileset_editor_dialog() override;

	void init();
	// Makes that tileset the editor's current one when it differs, and rebuilds.
	void select_tileset(int index);
	// Shows the category and makes its first tileset current.
	void select_category(const std::string& category);
	void show_category_menu();
	void close_context_menu(int row);

	// While the category menu is open it alone sees the events; otherwise "," and
	// "." step to the previous or next tileset of the shown category.
	bool handle_event(const SDL_Event& event, bool claimed) override;

	const std::string& category() const { return category_; }
	int first_index() const { return first_index_; }
	const gui::widget_ptr& context_menu() const { return context_menu_; }

  private:
	void step(int delta);

	editor& editor_;
	gui::widget_ptr context_menu_;
	std::string category_;
	int first_index_;
};

} // namespace editor_dialogs
