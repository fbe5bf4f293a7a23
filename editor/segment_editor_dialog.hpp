// The side panel of the "Move Level Edges, Edit Segments" tool: the starting difficulty of the selected segment, a
// level variable saved with the level, and four buttons that step it.
#pragma once

#include <string>

#include "gui/dialog.hpp"

class editor;
class level;

namespace editor_dialogs
{

class segment_editor_dialog : public gui::dialog
{
  public:
	explicit segment_editor_dialog(editor& e);
	~segment_editor_dialog() override;

	// -1 for none, which empties the panel; any other index shows that segment.
	void set_segment(int segment);
	int segment() const { return segment_; }
	void init();
	// Stores the value as an int under the shown segment's variable.
	void set_segment_start_difficulty(int value);

	// "segment_difficulty_start_" and the segment in decimal.
	static std::string variable_name(int segment);
	// The variable as an int: 0 when missing, and 0 for a text, a list or any
	// other value that holds no number, so that an odd level file never stops
	// the editor.
	static int start_difficulty(const level& lvl, int segment);

  private:
	editor& editor_;
	int segment_;
};

} // namespace editor_dialogs
