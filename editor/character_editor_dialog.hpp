// The object palette: the side panel of the editor's object tool, one category of placeable object types at
// a time, with a menu of the categories and the facing of the object to be placed.
#pragma once

#include <string>

#include "gui/dialog.hpp"

class editor;

namespace editor_dialogs
{

class character_editor_dialog : public gui::dialog
{
  public:
	explicit character_editor_dialog(editor& e);
	~character_editor_dialog() override;

	// Rebuilds every widget from the shown category and the editor's choices.
	void init();
	// Makes that entry the editor's current object and shows its category; an
	// index outside the palette changes nothing.
	void set_character(int index);
	// Shows the category and makes its first entry current, when it has one.
	void set_category(const std::string& category);
	void show_category_menu();
	void close_context_menu(int row);

	const std::string& category() const { return category_; }
	// The palette index of the shown category's first entry; -1 when it has none.
	int first_index() const { return first_index_; }
	const gui::widget_ptr& context_menu() const { return context_menu_; }
	// Escape with its menu open closes the menu only.
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	editor& editor_;
	std::string category_;
	gui::widget_ptr context_menu_;
	int first_index_;
};

} // namespace editor_dialogs
