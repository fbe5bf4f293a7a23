// The editor object: the palettes, construction, the view, the tools, the object operations with their
// events, ghost objects, and the geometry the mouse code and the drawing use.
#include "editor/editor.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/utils.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_script.hpp"
#include "editor/object_utilities.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "graphics/raster.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/object_events.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

namespace
{

const char* const editor_cfg = "data/editor.cfg";

// Both palettes are shared by all editors, which hold plain indices into them (cur_tileset_,
// cur_object_); reordering or shrinking a list changes what those indices mean.
std::vector<editor::tileset> tilesets;
std::vector<editor::enemy_type> enemy_types;
// True until a constructor has loaded the palettes with at least one tileset; forget_palettes sets
// it again to force a reload.
bool first_construction = true;
bool draw_grid = true;
bool draw_stats = false;
// The edges being dragged, shared by all editors: grab_edges sets the four together and
// dragged_boundaries reads them. Two may be set at once for a corner.
bool grabbed_left_edge = false, grabbed_right_edge = false, grabbed_top_edge = false,
     grabbed_bottom_edge = false;

bool yes_or_true(const std::string& s)
{
	return s == "yes" || s == "true";
}

// The fallback serves only a missing or empty attribute. Text that is no number goes through atoi
// and gives 0, not the fallback.
int int_attr(const zml::const_node_ptr& node, const char* key, int absent)
{
	const std::string& s = node->attr(key).str();
	return s.empty() ? absent : std::atoi(s.c_str());
}

// An index that leaves the list at one end comes in at the other.
int wrap_index(int index, int size)
{
	// The distance past the end does not count: with size 5, -1 gives 4, while 5 and 7 both give
	// 0. An empty list has no valid result, so callers deal with that themselves.
	if (index < 0) {
		return size - 1;
	}
	if (index >= size) {
		return 0;
	}
	return index;
}

} // namespace

// Rounds down to the 32-pixel tile grid, on the negative side too: 70 gives 64 and -1 gives -32,
// where plain integer division would give 0.
int tile_grid_floor(int n)
{
	return floor_div(n, 32) * 32;
}

namespace
{

// A line the message list shows whole stays one entry; a longer one (a level that
// does not load, with its file, line and cause) is broken into lines, as the game
// breaks it, so that the cause is read and not cut away.
void show_message(const std::string& text)
{
	if (text.size() <= 100) {
		add_shown_message(text);
		return;
	}
	for (const std::string& line : scene_overlays::shown_message_lines(text)) {
		add_shown_message(line);
	}
}

} // namespace

void editor_error(const std::string& text)
{
	std::cerr << "ERROR: " << text << "\n";
	show_message(text);
}

void editor_notice(const std::string& text)
{
	std::cerr << text << "\n";
	show_message(text);
}

// Reduces a report of several lines to its last non-empty one, without the data error prefix, so
// that it fits a short message.
std::string data_report_line(const std::string& report)
{
	std::string line = report;
	while (!line.empty() && line.back() == '\n') {
		line.pop_back();
	}
	// For a report of one line rfind gives npos, and npos + 1 wraps to 0, so nothing is erased.
	line.erase(0, line.rfind('\n') + 1);
	const std::string prefix = QUILLBY_DATA_ERROR_PREFIX;
	if (line.compare(0, prefix.size(), prefix) == 0) {
		line.erase(0, prefix.size());
	}
	return line;
}

editor::tileset::tileset(const zml::const_node_ptr& node)
    : category(node->attr("category").str()), type(node->attr("type").str()),
      zorder(int_attr(node, "zorder", 0)), x_speed(int_attr(node, "x_speed", 100)),
      y_speed(int_attr(node, "y_speed", 100)), sloped(yes_or_true(node->attr("sloped").str()))
{
	// The preview is optional; without that child the pointer stays null, which users of the
	// palette have to allow for.
	const zml::const_node_ptr p = node->get_child("preview");
	if (p) {
		preview.reset(new tile_map(p));
	}
}

// Builds the node that describes an object of this type, then a real entity from it, which
// supplies the palette picture and the editor info.
editor::enemy_type::enemy_type(const custom_object_type& type)
    : node(new zml::node("character")), preview_frame(nullptr)
{
	node->set_attr("type", type.id());
	node->set_attr("custom", "yes");
	node->set_attr("face_right", "false");
	node->set_attr("x", "1500");
	node->set_attr("y", "0");
	if (type.is_human()) {
		node->set_attr("is_human", "true");
	}
	if (type.editor_info()) {
		category = type.editor_info()->category();
	}
	// The node has to be complete by now, since the entity is built from it. preview_frame is a
	// bare address obtained through preview and is therefore set last.
	preview = entity::build(node);
	preview_frame = &preview->current_frame();
}

std::vector<editor::tileset>& editor::all_tilesets()
{
	return tilesets;
}

std::vector<editor::enemy_type>& editor::all_characters()
{
	return enemy_types;
}

// Appends to the list without clearing it, so a second load must be preceded by forget_palettes or
// the tilesets would appear twice.
void editor::load_tilesets(const zml::const_node_ptr& doc)
{
	for (const zml::const_node_ptr& t : zml::get_children(doc, "tileset")) {
		tilesets.push_back(tileset(t));
	}
}

void editor::load_characters()
{
	enemy_types.clear();
	// Type by type, so that one that does not load (a key its schema does not know, a frame that is not
	// there) is said and left out, and the editor goes on with the others.
	std::map<std::string, std::string> files;
	// The map iterates in order of file name, which fixes the order of the palette and so the
	// meaning of an object index.
	get_unique_filenames_under_dir(custom_object_type::object_directory(), &files);
	for (const auto& f : files) {
		const std::string& name = f.first;
		// The length is tested first because size() - 4 would wrap around for a shorter name. A
		// file "crate.cfg" asks for the type "crate".
		if (name.size() < 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) {
			continue;
		}
		try {
			// Covers the loading of the type and also the enemy_type constructor below, which
			// builds an entity and can fail in its turn.
			const data_errors_unwind_scope unwind;
			const const_custom_object_type_ptr type = custom_object_type::get(name.substr(0, name.size() - 4));
			// A type with no picture at all (a trigger zone, a marker of only a collide area) is placed
			// like any other. A new object whose frames were never picked (the object editor killed, say)
			// is one too; the object compiler names it.
			if (type && type->editor_info()) {
				enemy_types.push_back(enemy_type(*type));
			}
		} catch (const editor_data_error& e) {
			editor_error("The object palette leaves out " + f.second + ": " + e.what());
		}
	}
}

// The first tileset of that type decides. An unknown type gives 0, the same as a tileset that
// names no zorder, so callers cannot tell the two apart.
int editor::get_tile_zorder(const std::string& tile_type)
{
	for (const tileset& t : tilesets) {
		if (t.type == tile_type) {
			return t.zorder;
		}
	}
	return 0;
}

// Leaves both palettes empty until the next editor is constructed, which then reads them afresh
// from the data files.
void editor::forget_palettes()
{
	tilesets.clear();
	enemy_types.clear();
	first_construction = true;
}

void editor::create_new_object()
{
	// Whatever goes wrong in making the object is told, and the level's unsaved work stays.
	try {
		const data_errors_unwind_scope unwind;
		create_object_from_prototype();
	} catch (const custom_object_type::load_error& e) {
		editor_error("Could not make the new object: " + e.message);
	} catch (const zml::parse_error& e) {
		editor_error("Could not make the new object: " + e.message);
	} catch (const std::exception& e) {
		editor_error(std::string("Could not make the new object: ") + e.what());
	}
	// Reached after a failure as well as a success, so the palette matches the files on disk
	// either way.
	load_characters();
}

std::map<std::string, editor*>& editor::cache()
{
	// Never destroyed: the editors live for the rest of the run, to its very end.
	static std::map<std::string, editor*>* const editors = new std::map<std::string, editor*>;
	return *editors;
}

std::string& editor::requested_level()
{
	static std::string name;
	return name;
}

bool editor::tile_selection::contains(const point& cell) const
{
	// binary_search needs sorted cells. When tiles is not in order, a sorted copy is searched, so
	// this const test never disturbs the order the selection holds.
	if (std::is_sorted(tiles.begin(), tiles.end())) {
		return std::binary_search(tiles.begin(), tiles.end(), cell);
	}
	std::vector<point> sorted = tiles;
	std::sort(sorted.begin(), sorted.end());
	return std::binary_search(sorted.begin(), sorted.end(), cell);
}

editor::editor(const std::string& level_cfg)
    : zoom_(1), xpos_(0), ypos_(0), anchorx_(0), anchory_(0), drag_origin_x_(0), drag_origin_y_(0),
      filename_(level_cfg), tool_(TOOL_DRAW_RECT), done_(false), face_right_(true), cur_tileset_(0),
      cur_object_(0), current_dialog_(nullptr), drawing_rect_(false), dragging_(false),
      history_([this](bool on) { lvl_->freeze_tile_rebuilds(on); }, [this] { refresh_after_undo_redo(); }),
      selected_segment_(-1)
{
	// The tile maps are loaded before the tilesets because a tileset may build a tile_map for its
	// preview. If the tileset check below throws, first_construction stays true and the next
	// editor tries the whole load again.
	if (first_construction) {
		const zml::const_node_ptr doc = zml::parse_zml_from_file(editor_cfg);
		tile_map::load_all();
		if (doc) {
			load_tilesets(doc);
		}
		load_characters();
		if (tilesets.empty()) {
			// Painting, the layer speeds and the tile picker all need a tileset.
			std::cerr << "ERROR: " << editor_cfg << " has no \"tileset\" element: cannot open the editor\n";
			throw load_error(std::string(editor_cfg) + " has no \"tileset\" element");
		}
		first_construction = false;
	}
	ASSERT_LOG(!tilesets.empty(), "the tileset palette is empty");

	// The history's freeze hook dereferences lvl_, so no command group may be opened before this
	// line.
	lvl_.reset(new level(filename_));
	lvl_->set_editor();
	lvl_->prepare_tiles_for_drawing();
	lvl_->finish_loading();
	lvl_->set_as_current_level();
	// Taken once loading has finished and before any dialog or command can change the level, so it
	// stands for the unedited state.
	saved_text_ = current_level_text();
	note_file_as_known();

	// These dialogs exist from the start; the tileset, character and segment dialogs are made by
	// change_tool when first needed. No dialog is current until a tool change picks one.
	editor_menu_dialog_.reset(new editor_menu_dialog(*this));
	group_property_dialog_.reset(new editor_dialogs::group_property_editor_dialog(*this));
	property_dialog_.reset(new editor_dialogs::property_editor_dialog(*this));
	editor_mode_dialog_.reset(new editor_mode_dialog(*this));
}

editor::~editor() {}

// Returns SDL's button mask and the pointer's place in game coordinates rather than window pixels.
// Either pointer may be null when that coordinate is not wanted.
int editor::get_mouse_state(int* x, int* y) const
{
	int mx = 0, my = 0;
	const int buttons = SDL_GetMouseState(&mx, &my);
	int gx = 0, gy = 0;
	window_to_game(mx, my, &gx, &gy);
	if (x) {
		*x = gx;
	}
	if (y) {
		*y = gy;
	}
	return buttons;
}

// Multiplies before dividing, so integer division loses less than one unit: with a view 1600 wide
// and a screen 800 wide, 401 gives 200, while 401 / 1600 first would give 0.
void editor::window_to_game(int wx, int wy, int* x, int* y)
{
	*x = wx * graphics::screen_width() / preferences::view_width();
	*y = wy * graphics::screen_height() / preferences::view_height();
}

void editor::handle_scrolling()
{
	// Steps grow with zoom_ so that a key press moves the picture equally far at each zoom. At
	// zoom 2 a step is 48, and 816 with the keypad 0 held.
	const int step = 24 * zoom_, jump = 384 * zoom_;
	const bool fast = key_state_.is_down(SDLK_KP0);
	struct direction {
		int key, dx, dy;
	};
	static const direction directions[] = {
	    {SDLK_LEFT, -1, 0}, {SDLK_RIGHT, 1, 0}, {SDLK_UP, 0, -1}, {SDLK_DOWN, 0, 1}};
	// Each held key counts by itself: two neighbouring directions scroll diagonally and two
	// opposite ones cancel out.
	for (const direction& d : directions) {
		if (key_state_.is_down(d.key)) {
			const int distance = step + (fast ? jump : 0);
			xpos_ += d.dx * distance;
			ypos_ += d.dy * distance;
		}
	}
}

// zoom_ is a divisor of the picture's size: it starts at 1 and is only halved or doubled here and
// in zoom_out, so it stays one of 1, 2, 4 and 8.
void editor::zoom_in()
{
	if (zoom_ > 1) {
		zoom_ /= 2;
	}
}

void editor::zoom_out()
{
	// Lets 4 become 8 and stops there.
	if (zoom_ <= 7) {
		zoom_ *= 2;
	}
}

// Holding Alt lends the eyedropper to the tools in this range without touching tool_, so releasing
// the key brings the chosen tool back. Code that must know the lasting choice reads tool_ itself.
int editor::tool() const
{
	if ((SDL_GetModState() & (KMOD_LALT | KMOD_RALT)) && tool_ >= TOOL_DRAW_RECT &&
	    tool_ <= TOOL_ADD_OBJECT) {
		return TOOL_EYEDROPPER;
	}
	return tool_;
}

void editor::change_tool(int t)
{
	// Cleared before the switch, so the segment dialog opened below starts with no segment
	// selected.
	selected_segment_ = -1;
	tool_ = t;
	std::cerr << "CHANGE TOOL: " << t << "\n";
	switch (t) {
	case TOOL_DRAW_RECT:
	case TOOL_RECT_SELECT:
	case TOOL_WAND:
	case TOOL_PENCIL:
	case TOOL_EYEDROPPER:
		// The tile tools share one dialog, created on first use and kept. Picking one of them also
		// drops the object selection.
		if (!tileset_dialog_) {
			tileset_dialog_.reset(new editor_dialogs::tileset_editor_dialog(*this));
		}
		current_dialog_ = tileset_dialog_.get();
		lvl_->editor_clear_selection();
		break;
	case TOOL_ADD_OBJECT:
		if (!character_dialog_) {
			character_dialog_.reset(new editor_dialogs::character_editor_dialog(*this));
		}
		current_dialog_ = character_dialog_.get();
		// Goes through set_character rather than just showing the dialog, so the palette turns to
		// the category of the current object. With an empty palette it does nothing.
		character_dialog_->set_character(cur_object_);
		break;
	case TOOL_SELECT_OBJECT:
		current_dialog_ = property_dialog_.get();
		break;
	case TOOL_EDIT_SEGMENTS:
		if (!segment_dialog_) {
			segment_dialog_.reset(new editor_dialogs::segment_editor_dialog(*this));
		}
		current_dialog_ = segment_dialog_.get();
		segment_dialog_->set_segment(selected_segment_);
		break;
	// Any other tool keeps the dialog that was current before.
	default:
		break;
	}
	if (editor_mode_dialog_) {
		// The segment tool's button comes and goes with the level's segments.
		editor_mode_dialog_->init();
	}
	// A dialog created above still has the place its constructor gave it, so the layout is run
	// after each tool change.
	layout_side_dialog();
}

// Stepping past either end goes round: with 12 entries, 12 selects 0 and -1 selects 11.
void editor::set_object(int index)
{
	// An empty palette keeps index 0, never -1: placing checks has_objects_to_place.
	cur_object_ = enemy_types.empty() ? 0 : wrap_index(index, int(enemy_types.size()));
}

void editor::set_tileset(int index)
{
	// The list is not empty here, as the constructor refuses to finish without a tileset; the
	// index below relies on that.
	cur_tileset_ = wrap_index(index, int(tilesets.size()));
	const tileset& t = tilesets[cur_tileset_];
	// Only a layer the level has: choosing a tileset must not add an empty one to the file.
	if (lvl_->tile_maps().count(t.zorder)) {
		lvl_->set_tile_layer_speed(t.zorder, t.x_speed, t.y_speed);
	}
}

void editor::toggle_facing()
{
	// The palette's facing button carries the direction as its label, so the dialog is rebuilt if
	// it exists.
	face_right_ = !face_right_;
	if (character_dialog_) {
		character_dialog_->init();
	}
}

void editor::toggle_grid()
{
	draw_grid = !draw_grid;
}

void editor::toggle_stats()
{
	draw_stats = !draw_stats;
}

bool editor::drawing_grid()
{
	return draw_grid;
}

bool editor::drawing_stats()
{
	return draw_stats;
}

void editor::run_script(const std::string& name)
{
	editor_script::execute(name, *this);
}

void editor::edit_object()
{
	// cur_object_ is 0 even for an empty palette, so the list has to be tested before it is
	// indexed.
	if (!enemy_types.empty()) {
		edit_object_animations(enemy_types[cur_object_].node->attr("type").str());
	}
}

void editor::show_stats_dialog()
{
	editor_dialogs::editor_stats_dialog d(*this);
	d.show_modal();
}

void editor::edit_level_properties()
{
	editor_dialogs::editor_level_properties_dialog d(*this);
	d.show_modal();
}

void editor::layout_side_dialog()
{
	const int wh = preferences::window_height();
	const int w = graphics::screen_width();
	if (editor_mode_dialog_) {
		// Moved first, because the layers dialog and the menu bar below are fitted to this
		// dialog's place and width.
		editor_mode_dialog_->set_loc(w - editor_mode_dialog_->width(), editor_mode_dialog_->y());
	}
	gui::dialog* const side[] = {character_dialog_.get(), group_property_dialog_.get(),
	                             property_dialog_.get(), tileset_dialog_.get()};
	for (gui::dialog* d : side) {
		if (d) {
			d->set_loc(w - d->width(), d->y());
			// Each panel reaches from its own top to the bottom of the window, but never gets
			// lower than 10: with y 160, a height of 600 gives 440 and a height of 150 gives 10.
			d->set_dim(d->width(), std::max(10, wh - d->y()));
		}
	}
	if (editor_mode_dialog_ && layers_dialog_) {
		layers_dialog_->set_loc(editor_mode_dialog_->x() - layers_dialog_->width(), 40);
		layers_dialog_->set_dim(layers_dialog_->width(), wh - 40);
	}
	if (editor_mode_dialog_ && editor_menu_dialog_) {
		editor_menu_dialog_->set_dim(preferences::window_width() - editor_mode_dialog_->width(),
		                             editor_menu_dialog_->height());
	}
}

void editor::set_menu_bar(std::unique_ptr<editor_menu_dialog> d)
{
	editor_menu_dialog_ = std::move(d);
}

void editor::set_layers_dialog(std::unique_ptr<editor_dialogs::editor_layers_dialog> d)
{
	layers_dialog_ = std::move(d);
}

void editor::refresh_layers_dialog()
{
	if (layers_dialog_) {
		layers_dialog_->init();
	}
}

// Given to the history in the constructor, which runs it after an undo or redo that did something,
// but not after a command's first execution.
void editor::refresh_after_undo_redo()
{
	refresh_layers_dialog();
	// The panels show values an undo or redo may just have changed.
	if (property_dialog_) {
		property_dialog_->init();
	}
	if (segment_dialog_) {
		segment_dialog_->init();
	}
}

void editor::set_level_var(const std::string& name, const variant& value)
{
	level* const lvl = lvl_.get();
	const auto held = lvl->vars().find(name);
	const bool existed = held != lvl->vars().end();
	const variant old = existed ? held->second : variant();
	// The type is compared too, so a value that compares equal but has another type is still set.
	// An unchanged value returns here and leaves no undo step.
	if (existed && old == value && old.type() == value.type()) {
		return;
	}
	// The functions hold copies of the name and values plus the level's bare address, so they must
	// not outlive the level. If the variable did not exist before, undo erases it instead of
	// leaving an empty value behind.
	execute_command([lvl, name, value] { lvl->set_var(name, value); },
	                [lvl, name, existed, old] {
		                if (existed) {
			                lvl->set_var(name, old);
		                } else {
			                lvl->erase_var(name);
		                }
	                });
}

// The object joins the level before the event is sent, so its handler already runs as part of the
// level; removal goes the other way round, with the event first.
void editor::add_object(entity_ptr e)
{
	lvl_->add_character(e);
	e->handle_event("editor_added");
}

void editor::add_multi_player_object(entity_ptr e)
{
	lvl_->add_multi_player(e);
	e->handle_event("editor_added");
}

void editor::remove_multi_player_object(entity_ptr e)
{
	e->handle_event("editor_removed");
	lvl_->remove_multi_player(e);
}

void editor::remove_object(entity_ptr e)
{
	// Sent while the object is still in the level, so its handler can still act there.
	e->handle_event("editor_removed");
	if (e->is_human()) {
		// Out of the players too: a player that stayed the level's player once
		// gone would be taken for the one the next placed player replaces.
		lvl_->remove_multi_player(e);
	} else {
		lvl_->remove_character(e);
	}
}

void editor::move_object(entity_ptr e, int x, int y)
{
	lvl_->relocate_object(e, x, y);
}

// The events enclose the assignment: the first handler still sees the old value and the second
// sees the new one. Both are sent even when the value is the same.
void editor::change_editor_variable(entity_ptr e, const std::string& name, const variant& value)
{
	e->handle_event("editor_changing_variable");
	e->set_value(name, value);
	e->handle_event("editor_changed_variable");
}

// The history runs redo at once, so callers pass the change as a function and do not make it
// themselves beforehand.
void editor::execute_command(const boost::function<void()>& redo, const boost::function<void()>& undo,
                             int kind, const boost::function<std::size_t()>& held)
{
	history_.execute_command(redo, undo, kind, held);
}

void editor::undo()
{
	history_.undo();
}

void editor::redo()
{
	history_.redo();
}

void editor::begin_command_group()
{
	history_.begin_command_group();
}

void editor::end_command_group()
{
	history_.end_command_group();
}

void editor::remove_ghost_objects()
{
	for (const entity_ptr& e : ghost_objects_) {
		lvl_->remove_character(e);
	}
}

void editor::process_ghost_objects()
{
	// Puts the ghosts in the place of the level's own characters, so that the processing below
	// reaches ghosts only and the edited objects stand still.
	lvl_->swap_chars(ghost_objects_);
	// A copy, because processing may add or remove characters; what is added now is first
	// processed on the next call.
	const std::vector<entity_ptr> chars = lvl_->get_chars();
	for (const entity_ptr& e : chars) {
		e->process(*lvl_);
	}
	for (const entity_ptr& e : chars) {
		e->handle_event(OBJECT_EVENT_DRAW);
	}
	// Swaps the real characters back in. Whatever the ghosts added to the list meanwhile comes
	// back with them in ghost_objects_.
	lvl_->swap_chars(ghost_objects_);
	std::vector<entity_ptr> alive;
	for (const entity_ptr& e : ghost_objects_) {
		if (e->destroyed()) {
			// A destroyed ghost is taken out of the level as well as out of the list, so the level
			// keeps no reference to it there.
			lvl_->remove_character(e);
		} else {
			alive.push_back(e);
		}
	}
	ghost_objects_.swap(alive);
}

// Finds the variable whose line lies under the pointer. An x variable is compared with x alone and
// a y variable with y alone, so its line can be grabbed anywhere along its length; other kinds are
// skipped.
const editor_variable_info* editor::variable_handle_at(const entity_ptr& e, int x, int y, int zoom) const
{
	const const_editor_entity_info_ptr info = e->editor_info();
	if (!info) {
		return nullptr;
	}
	for (const editor_variable_info& var : info->vars()) {
		int pos = 0;
		if (var.type() == editor_variable_info::type_x) {
			pos = x;
		} else if (var.type() == editor_variable_info::type_y) {
			pos = y;
		} else {
			continue;
		}
		const variant value = e->get_value(var.variable_name());
		// The margin grows with zoom so that it stays equally wide on screen: a value of 100 at
		// zoom 2 is hit from 88 to 112. Where margins overlap, the variable listed first wins.
		if (value.is_int() && value.as_int() - 6 * zoom <= pos && pos <= value.as_int() + 6 * zoom) {
			return &var;
		}
	}
	return nullptr;
}

void editor::grab_edges(bool left, bool right, bool top, bool bottom)
{
	grabbed_left_edge = left;
	grabbed_right_edge = right;
	grabbed_top_edge = top;
	grabbed_bottom_edge = bottom;
}

editor::grabbed_edge_flags editor::grabbed_edges()
{
	return grabbed_edge_flags{grabbed_left_edge, grabbed_right_edge, grabbed_top_edge, grabbed_bottom_edge};
}

// Works out the new boundaries without applying them. The grabbed edges are handled one after
// another on the same rectangle, so a corner drag combines two of the steps.
rect editor::dragged_boundaries(const rect& boundaries, int x, int y) const
{
	const int gx = tile_grid_floor(x), gy = tile_grid_floor(y);
	const int sw = lvl_->segment_width(), sh = lvl_->segment_height();
	rect r = boundaries;
	if (grabbed_left_edge) {
		// The width changes by as much as the edge moves, which keeps the right edge in place.
		r = rect(gx, r.y(), r.x() + r.w() - gx, r.h());
		// Widens leftwards to a whole number of segments. With x 0, width 640, segments of 256 and
		// a drag to 70, the edge snaps to 64 with width 576, then moves on to -128 with width 768.
		// A segment width of 0 means no such rule, and testing it first also avoids a division by
		// zero.
		while (sw > 0 && r.w() % sw != 0) {
			r = rect(r.x() - 1, r.y(), r.w() + 1, r.h());
		}
	}
	if (grabbed_right_edge) {
		r = rect(r.x(), r.y(), gx - r.x(), r.h());
		// Grows to the right here, since the left edge is the one that must stay.
		while (sw > 0 && r.w() % sw != 0) {
			r = rect(r.x(), r.y(), r.w() + 1, r.h());
		}
	}
	if (grabbed_top_edge) {
		// The bottom edge stays put: with y 0 and height 320, a drag to -32 gives a height of 352.
		r = rect(r.x(), gy, r.w(), r.h() + r.y() - gy);
		while (sh > 0 && r.h() % sh != 0) {
			r = rect(r.x(), r.y() - 1, r.w(), r.h() + 1);
		}
	}
	if (grabbed_bottom_edge) {
		r = rect(r.x(), r.y(), r.w(), gy - r.y());
		while (sh > 0 && r.h() % sh != 0) {
			r = rect(r.x(), r.y(), r.w(), r.h() + 1);
		}
	}
	return r;
}

// A strict order, as the standard sorts require. Objects with equal values compare as neither
// less, so only a stable sort keeps their existing order.
bool entity_zsub_order_less(const entity_ptr& a, const entity_ptr& b)
{
	return a->zsub_order() < b->zsub_order();
}
