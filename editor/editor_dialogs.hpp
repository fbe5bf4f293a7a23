// The editor's dialogs as the editor uses them: each built from the editor, rebuilt from its state by
// `init` and the `set_*` calls. Until the dialogs themselves are built these are empty dialogs that keep
// a record of the calls they were given.
#pragma once

#include <string>
#include <vector>

#include "editor/character_editor_dialog.hpp"
#include "editor/group_property_editor_dialog.hpp"
#include "editor/property_editor_dialog.hpp"
#include "editor/tileset_editor_dialog.hpp"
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

class segment_editor_dialog : public dialog_stand_in
{
  public:
	explicit segment_editor_dialog(editor& e);
	// -1 for none.
	void set_segment(int segment);
	int segment() const { return segment_; }

  private:
	int segment_ = -1;
};

class editor_layers_dialog : public dialog_stand_in
{
  public:
	explicit editor_layers_dialog(editor& e);
	void init();
};

// Shown modally; until built they report that they are not available.
class editor_stats_dialog : public dialog_stand_in
{
  public:
	explicit editor_stats_dialog(editor& e);
	void show_modal() override;
};

class editor_level_properties_dialog : public dialog_stand_in
{
  public:
	explicit editor_level_properties_dialog(editor& e);
	void show_modal() override;
};

} // namespace editor_dialogs
