// The editor's dialogs as the editor uses them: each built from the editor, rebuilt from its state by
// `init` and the `set_*` calls. Until the dialogs themselves are built these are empty dialogs that keep
// a record of the calls they were given.
#pragma once

#include <string>
#include <vector>

#include "gui/dialog.hpp"
#include "objects/entity.hpp"

class editor;

namespace editor_dialogs
{

class dialog_stand_in : public gui::dialog
{
  public:
	// The side panel's width beside the level; laid out by the editor.
	explicit dialog_stand_in(editor& e) : gui::dialog(0, 0, 220, 0), editor_(e) {}
	~dialog_stand_in() override;

	// The calls made on the dialog, oldest first ("init", "set_character 2").
	const std::vector<std::string>& calls() const { return calls_; }

  protected:
	void record(const std::string& call) { calls_.push_back(call); }
	editor& editor_;

  private:
	std::vector<std::string> calls_;
};

// The object palette.
class character_editor_dialog : public dialog_stand_in
{
  public:
	explicit character_editor_dialog(editor& e);
	void init();
	// Shows that entry's category and makes it the editor's current object.
	void set_character(int index);
	void set_category(const std::string& category);
};

// The tileset palette.
class tileset_editor_dialog : public dialog_stand_in
{
  public:
	explicit tileset_editor_dialog(editor& e);
	void init();
	void select_category(const std::string& category);
	// Makes that tileset the editor's current one when it differs, and rebuilds.
	void select_tileset(int index);
};

// The properties of one object (none shown until one is set).
class property_editor_dialog : public dialog_stand_in
{
  public:
	explicit property_editor_dialog(editor& e);
	void init();
	void set_entity(entity_ptr e);
	const entity_ptr& get_entity() const { return entity_; }

  private:
	entity_ptr entity_;
};

class group_property_editor_dialog : public dialog_stand_in
{
  public:
	explicit group_property_editor_dialog(editor& e);
	void set_group(const std::vector<entity_ptr>& group);
};

} // namespace editor_dialogs
