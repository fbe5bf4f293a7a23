// The editor's dialogs until they are built: they record their calls and keep the editor's choices.
#include "editor/editor_dialogs.hpp"

#include "editor/editor.hpp"
#include "game/scene_overlays.hpp"

namespace editor_dialogs
{

dialog_stand_in::~dialog_stand_in() {}

segment_editor_dialog::segment_editor_dialog(editor& e) : dialog_stand_in(e) {}

// Setting segment 3 records "set_segment 3" and then keeps 3 in segment_; the number is stored
// just as it is given.
void segment_editor_dialog::set_segment(int segment)
{
	record("set_segment " + std::to_string(segment));
	segment_ = segment;
}

editor_layers_dialog::editor_layers_dialog(editor& e) : dialog_stand_in(e) {}

void editor_layers_dialog::init()
{
	record("init");
}

editor_stats_dialog::editor_stats_dialog(editor& e) : dialog_stand_in(e) {}

// Returns at once: no event loop runs in here, so the caller goes on in the same frame, with the
// call recorded and a message for the designer as the visible result.
void editor_stats_dialog::show_modal()
{
	record("show_modal");
	add_debug_message("The statistics dialog is not available yet");
}

editor_level_properties_dialog::editor_level_properties_dialog(editor& e) : dialog_stand_in(e) {}

void editor_level_properties_dialog::show_modal()
{
	record("show_modal");
	add_debug_message("The level properties dialog is not available yet");
}

} // namespace editor_dialogs
