// The modal dialog of the edited level's own properties: title, background, the levels beyond its right
// and left edges, and segmentation side by side or one above the other. Each change is one undo entry of
// the editor.
#pragma once

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "gui/dialog.hpp"

class editor;

namespace editor_dialogs
{

class editor_level_properties_dialog : public gui::dialog
{
  public:
	explicit editor_level_properties_dialog(editor& e);
	~editor_level_properties_dialog() override;

	// Rebuilds every widget from the level.
	void init();
	void change_title();
	// Opens the menu of backgrounds at the pointer; none when there are none.
	void change_background();
	void change_next_level();
	void change_previous_level();
	// The menu's selection: a row of the ids sets that background; any other
	// row only closes the menu.
	void execute_change_background(const std::vector<std::string>& ids, int row);

	// The menu's entries: the background ids in byte order.
	static std::vector<std::string> background_choices();
	// A segmented level's size: the next multiple of 32 from the size up.
	static int segmented_size(int size);
	const gui::widget_ptr& background_menu() const { return context_menu_; }
	// Escape with its menu open closes the menu only.
	bool handle_event(const SDL_Event& event, bool claimed) override;

	// One segmentation box ticked or unticked, undoably.
	void set_segmentation(bool value, bool horizontal);

  private:
	// The change as one command of the editor, then the widgets again.
	void record_change(const boost::function<void()>& redo, const boost::function<void()>& undo);

	editor& editor_;
	gui::widget_ptr context_menu_;
};

} // namespace editor_dialogs
