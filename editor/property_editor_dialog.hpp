// The side panel for the one selected object: its picture, difficulty range, label and the variables its
// type offers the designer, each change one undo entry of the editor.
#pragma once

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "core/variant.hpp"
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
	// Escape with its menu open closes the menu only.
	bool handle_event(const SDL_Event& event, bool claimed) override;

  private:
	// Runs the change as one undoable command of the editor and shows the result.
	void record_change(const boost::function<void()>& redo, const boost::function<void()>& undo);
	void set_difficulty_range(int min_difficulty, int max_difficulty);
	// The shown object's variable, undoably; an equal value is no change.
	void set_variable(const std::string& id, const variant& value);

	editor& editor_;
	entity_ptr entity_;
	gui::widget_ptr context_menu_;
};

} // namespace editor_dialogs
