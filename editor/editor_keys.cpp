// The editor's keyboard commands: a table of independent tests made in order on every key press that no
// dialog claimed, so that one press may run several commands ("f" shows or hides the foreground and turns
// the object to be placed).
#include <SDL.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/utils.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "game/preferences.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/raster.hpp"
#include "objects/collision_utils.hpp"

namespace
{

// A mask test, so either Ctrl key counts and other modifiers held at the same time, such as Shift
// or Num Lock, do not disturb it.
bool ctrl_held(SDLMod mod)
{
	return (mod & (KMOD_LCTRL | KMOD_RCTRL)) != 0;
}

bool alt_held(SDLMod mod)
{
	return (mod & (KMOD_LALT | KMOD_RALT)) != 0;
}

void screenshot(editor&, SDLKey)
{
	// The name is joined on without a separator, so the user data path must already end in one.
	take_screenshot((std::string(preferences::user_data_path()) + "screenshot.png").c_str(), 5);
}

// Each selected object moves in a command of its own, to whole pixels.
void nudge(editor& e, int dx, int dy)
{
	for (const entity_ptr& obj : e.get_level().editor_selection()) {
		e.move_objects(std::vector<entity_ptr>(1, obj),
		               std::vector<point>(1, point(obj->x() + dx, obj->y() + dy)));
	}
}

// "=" lifts the lowest of the selection above the others, "-" sinks the highest below them.
void reorder(editor& e, SDLKey key)
{
	// Sorting works on a copy, so the level's own selection keeps its order. It must not be empty,
	// as front() and back() are read below; the table's condition asks for at least two objects.
	std::vector<entity_ptr> sorted = e.get_level().editor_selection();
	std::sort(sorted.begin(), sorted.end(), entity_zsub_order_less);
	const entity_ptr obj = key == SDLK_MINUS ? sorted.back() : sorted.front();
	// With orders 1, 4 and 7, "=" gives the object at 1 the order 8, and "-" gives the object at 7
	// the order 0.
	const int new_order =
	    key == SDLK_MINUS ? sorted.front()->zsub_order() - 1 : sorted.back()->zsub_order() + 1;
	// Read before the command runs, as undo has to put this value back. Both closures set absolute
	// orders instead of adding or subtracting, so repeated undo and redo cannot drift.
	const int old_order = obj->zsub_order();
	const std::vector<entity_ptr> one(1, obj);
	e.execute_command([one, new_order] { one.front()->set_zsub_order(new_order); },
	                  [one, old_order] { one.front()->set_zsub_order(old_order); });
}

void delete_selected_objects(editor& e, SDLKey)
{
	level* const lvl = &e.get_level();
	editor_dialogs::group_property_editor_dialog* const group = e.group_property_dialog();
	// A copy, because the command clears the live selection and undo needs the objects that were
	// in it. The level and the group dialog are held as bare pointers, so both must outlive the
	// undo history.
	const std::vector<entity_ptr> selection = lvl->editor_selection();
	e.delete_objects(
	    selection,
	    [lvl, group] {
		    lvl->editor_clear_selection();
		    group->set_group(std::vector<entity_ptr>());
	    },
	    [lvl, group, selection] {
		    // Whatever was selected since the deletion is dropped first, so that undo leaves
		    // exactly the restored objects selected, in the level and in the group dialog alike.
		    lvl->editor_clear_selection();
		    group->set_group(selection);
		    for (const entity_ptr& obj : selection) {
			    lvl->editor_select_object(obj);
		    }
	    });
}

void clear_selected_tiles(editor& e, SDLKey)
{
	level* const lvl = &e.get_level();
	// Copied, so that a redo clears the same cells however the selection has changed since.
	const std::vector<point> cells = e.selection().tiles;
	// Cells that are empty already change nothing, and a selection of only those makes no entry.
	e.execute_tile_command(
	    [lvl, cells](level::tile_edit_log* log) {
		    for (const point& cell : cells) {
			    // Cells are 32 pixels wide and high: cell (3, -2) becomes the point (96, -64).
			    // Passing that point as both corners limits the clearing to the one cell.
			    const int x = cell.x * 32, y = cell.y * 32;
			    lvl->clear_tile_rect(x, y, x, y, log);
		    }
	    },
	    [lvl] { lvl->start_rebuild_tiles_in_background(std::vector<int>()); });
}

// Centres the view, at zoom 1, on the first object that overlaps the level's solidity.
void find_stuck_object(editor& e, SDLKey)
{
	const level& lvl = e.get_level();
	for (const entity_ptr& obj : lvl.get_chars()) {
		if (entity_collides_with_level(lvl, *obj, MOVE_NONE)) {
			// Half a screen is taken off to get the view's corner: on a screen 800 wide, an object
			// at x 1000 gives 600. When no object collides, the view stays where it is.
			e.set_pos(obj->x() - graphics::screen_width() / 2, obj->y() - graphics::screen_height() / 2);
			return;
		}
	}
}

// Fills the condition of rows that have none, since the key handler calls that pointer without
// testing it for null.
bool always(const editor&, SDLMod)
{
	return true;
}

struct key_command {
	SDLKey key;
	// A second key running the same command; SDLK_UNKNOWN for none.
	SDLKey other_key;
	// Plain function pointers, so a lambda in the table cannot capture anything; what it needs
	// comes through the editor, the modifiers and the key.
	bool (*condition)(const editor&, SDLMod);
	void (*command)(editor&, SDLKey);
};

// Row order matters where rows share a key: Alt+S takes the screenshot and then also saves, as the
// later "s" row accepts any modifiers. The two "r" rows exclude each other through Ctrl.
const key_command commands[] = {
    {SDLK_s, SDLK_UNKNOWN, [](const editor&, SDLMod m) { return alt_held(m); }, screenshot},
    {SDLK_d, SDLK_UNKNOWN, [](const editor&, SDLMod m) { return ctrl_held(m); },
     [](editor& e, SDLKey) { e.duplicate_selection(); }},
    {SDLK_u, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.undo(); }},
    {SDLK_r, SDLK_UNKNOWN, [](const editor&, SDLMod m) { return !ctrl_held(m); },
     [](editor& e, SDLKey) { e.redo(); }},
    {SDLK_z, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.zoom_in(); }},
    {SDLK_KP8, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { nudge(e, 0, -2); }},
    {SDLK_KP5, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { nudge(e, 0, 2); }},
    {SDLK_KP4, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { nudge(e, -2, 0); }},
    {SDLK_KP6, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { nudge(e, 2, 0); }},
    {SDLK_EQUALS, SDLK_MINUS,
     [](const editor& e, SDLMod) { return e.get_level().editor_selection().size() >= 2; }, reorder},
    {SDLK_x, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.zoom_out(); }},
    {SDLK_f, SDLK_UNKNOWN, always,
     [](editor& e, SDLKey) { e.get_level().set_show_foreground(!e.get_level().show_foreground()); }},
    {SDLK_b, SDLK_UNKNOWN, always,
     [](editor& e, SDLKey) { e.get_level().set_show_background(!e.get_level().show_background()); }},
    {SDLK_DELETE, SDLK_BACKSPACE,
     [](const editor& e, SDLMod) {
	     // Only this row looks at the tool. The tile row after it asks just for a tile selection,
	     // so one press can delete objects and clear tiles.
	     return (e.selected_tool() == TOOL_ADD_OBJECT || e.selected_tool() == TOOL_SELECT_OBJECT) &&
	            !e.get_level().editor_selection().empty();
     },
     delete_selected_objects},
    {SDLK_DELETE, SDLK_BACKSPACE, [](const editor& e, SDLMod) { return !e.selection().empty(); },
     clear_selected_tiles},
    {SDLK_o, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.menu_bar()->open_level(); }},
    {SDLK_s, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.save_level(); }},
    {SDLK_f, SDLK_UNKNOWN, always, [](editor& e, SDLKey) { e.toggle_facing(); }},
    {SDLK_r, SDLK_UNKNOWN, [](const editor&, SDLMod m) { return ctrl_held(m); },
     [](editor& e, SDLKey) { e.get_level().rebuild_tiles(); }},
    {SDLK_c, SDLK_UNKNOWN, always, find_stuck_object},
};

} // namespace

void editor::handle_key_press(const SDL_KeyboardEvent& key)
{
	// No break after a match, so later rows still get their turn. Each condition is tested just
	// before its own command and sees what earlier commands of the same press have changed.
	for (const key_command& c : commands) {
		const SDLKey sym = key.keysym.sym;
		// Without the SDLK_UNKNOWN test, a key SDL cannot name would match every row that has no
		// second key, and would undo, zoom and save at once.
		if ((sym == c.key || (c.other_key != SDLK_UNKNOWN && sym == c.other_key)) &&
		    c.condition(*this, key.keysym.mod)) {
			// The pressed key is passed, not the row's first one: reorder tells "-" from "=" by
			// it.
			c.command(*this, sym);
		}
	}
}
