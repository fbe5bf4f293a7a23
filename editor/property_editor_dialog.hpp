// The side panel for the one selected object: its picture, difficulty range, label and the variables its
// type offers the designer, each change written straight into the object.
#pragma once

#include <string>
#include <vector>

#include "gui/dialog.hpp"
#include "objects/entity.hpp"

class editor;

namespace editor_dialogs
{

// A difficulty bound as the panel shows it: "-" for no bound (-1), one-character
// texts after a blank so that the column lines up (" 5", "12").
std::string difficulty_text(int difficulty);

class property_editor_dialog : public gui::dialog
{
  public:
	explicit property_editor_dialog(editor& e);
	~property_editor_dialog() override;

	// An empty pointer clears the panel.
	void set_entity(const entity_ptr& e);
	const entity_ptr& get_entity() const { return entity_; }
	void init();

	void change_min_difficulty(int delta);
	void change_max_difficulty(int delta);
	// Prompts for the object's label: Return applies the entry, empty included; Escape changes nothing.
	void set_label();
	void change_text_property(const std::string& id);
	void change_level_property(const std::string& id);
	// Opens the menu of the labels the variable may name, at the pointer.
	void change_label_property(const std::string& id);
	void toggle_property(const std::string& id);
	// Adds the step to a number; any other kind but a text stays as it is.
	void change_numeric_property(const std::string& id, int delta);
	void set_label_property(const std::string& id, const std::vector<std::string>& labels, int row);

	const gui::widget_ptr& context_menu() const { return context_menu_; }

  private:
	editor& editor_;
	entity_ptr entity_;
	gui::widget_ptr context_menu_;
};

} // namespace editor_dialogs
