// The editor's dialogs until they are built: they record their calls and keep the editor's choices.
#include "editor/editor_dialogs.hpp"

#include "editor/editor.hpp"
#include "game/scene_overlays.hpp"

namespace editor_dialogs
{

dialog_stand_in::~dialog_stand_in() {}

character_editor_dialog::character_editor_dialog(editor& e) : dialog_stand_in(e) {}

void character_editor_dialog::init()
{
	record(std::string("init ") + (editor_.face_right() ? "right" : "left"));
}

void character_editor_dialog::set_character(int index)
{
	record("set_character " + std::to_string(index));
	editor_.set_object(index);
	if (editor_.has_objects_to_place()) {
		set_category(editor::all_characters()[editor_.get_object()].category);
	}
}

void character_editor_dialog::set_category(const std::string& category)
{
	record("set_category " + category);
}

tileset_editor_dialog::tileset_editor_dialog(editor& e) : dialog_stand_in(e) {}

void tileset_editor_dialog::init()
{
	record("init");
}

void tileset_editor_dialog::select_category(const std::string& category)
{
	record("select_category " + category);
}

void tileset_editor_dialog::select_tileset(int index)
{
	record("select_tileset " + std::to_string(index));
	if (index != editor_.get_tileset()) {
		editor_.set_tileset(index);
		init();
	}
}

property_editor_dialog::property_editor_dialog(editor& e) : dialog_stand_in(e) {}

void property_editor_dialog::init()
{
	record("init");
}

void property_editor_dialog::set_entity(entity_ptr e)
{
	record(std::string("set_entity ") + (e ? e->type_id() : "none"));
	entity_ = e;
	init();
}

group_property_editor_dialog::group_property_editor_dialog(editor& e) : dialog_stand_in(e) {}

void group_property_editor_dialog::set_group(const std::vector<entity_ptr>& group)
{
	record("set_group " + std::to_string(group.size()));
}

} // namespace editor_dialogs
