// The side panel for several selected objects: "Group Objects" puts them into a new group as one undo step.
#pragma once

#include <vector>

#include "gui/dialog.hpp"
#include "objects/entity.hpp"

class editor;

namespace editor_dialogs
{

class group_property_editor_dialog : public gui::dialog
{
  public:
	// Shows the objects selected in the editor's level.
	explicit group_property_editor_dialog(editor& e);
	~group_property_editor_dialog() override;

	void init();
	// A copy: later changes of the editor's selection arrive through another call.
	void set_group(const std::vector<entity_ptr>& group);
	const std::vector<entity_ptr>& group() const { return group_; }
	void group_objects();

  private:
	editor& editor_;
	std::vector<entity_ptr> group_;
};

} // namespace editor_dialogs
