// The editor's dialogs as the editor uses them: each built from the editor and rebuilt from its state by
// `init` and the `set_*` calls.
#pragma once

#include "editor/character_editor_dialog.hpp"
#include "editor/editor_layers_dialog.hpp"
#include "editor/editor_level_properties_dialog.hpp"
#include "editor/editor_stats_dialog.hpp"
#include "editor/group_property_editor_dialog.hpp"
#include "editor/property_editor_dialog.hpp"
#include "editor/segment_editor_dialog.hpp"
#include "editor/tileset_editor_dialog.hpp"
