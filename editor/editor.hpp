// The level editor's central object, one per level file being edited: the level, the view, the tool and
// palette choices, the tile selection, the side dialogs, undo and redo, ghost objects and statistics.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/variant.hpp"
#include "editor/command_history.hpp"
#include "game/key_state.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "zml/zml_fwd.hpp"

class custom_object_type;
class frame;
class tile_map;
class editor_variable_info;
class editor_menu_dialog;
class editor_mode_dialog;

namespace stats
{
class record;
}

namespace gui
{
class dialog;
}

namespace editor_dialogs
{
class character_editor_dialog;
class editor_layers_dialog;
class group_property_editor_dialog;
class property_editor_dialog;
class tileset_editor_dialog;
class segment_editor_dialog;
} // namespace editor_dialogs

// The tools, in the order of the tool palette.
enum EDITOR_TOOL {
	TOOL_DRAW_RECT,
	TOOL_RECT_SELECT,
	TOOL_WAND,
	TOOL_PENCIL,
	TOOL_EYEDROPPER,
	TOOL_ADD_OBJECT,
	TOOL_SELECT_OBJECT,
	TOOL_EDIT_SEGMENTS,
	NUM_EDITOR_TOOLS
};

// The start of the 32-pixel cell holding a level coordinate: floor(n / 32) * 32.
int tile_grid_floor(int n);

// What the editor tells the designer, on standard error and among the on-screen
// messages (shown in the editor whether or not the game runs in debug mode):
// a failure ("ERROR: " before it on standard error) and a plain notice.
void editor_error(const std::string& text);
void editor_notice(const std::string& text);
// What a data error's report says is wrong: its last line, without "DATA ERROR: " (the lines above it
// quote the file at fault), naming the file and line.
std::string data_report_line(const std::string& report);

// Bad data met while a data_errors_unwind_scope is alive (core/asserts.hpp)
// throws this instead of ending the program: a level or a script that fails
// must not take the designer's unsaved work with it.
typedef data_error editor_data_error;

class editor
{
  public:
	// Opening the editor failed ("data/editor.cfg" offers no tileset, for one);
	// the text names the file.
	struct load_error : std::runtime_error {
		explicit load_error(const std::string& message) : std::runtime_error(message) {}
	};

	// One entry of the tileset palette: a "tileset" element of "data/editor.cfg".
	struct tileset {
		explicit tileset(const zml::const_node_ptr& node);
		std::string category;
		std::string type;
		int zorder;
		int x_speed;
		int y_speed;
		boost::shared_ptr<tile_map> preview;
		bool sloped;
	};

	// One entry of the object palette: an object type with editor information.
	struct enemy_type {
		explicit enemy_type(const custom_object_type& type);
		zml::node_ptr node;
		std::string category;
		entity_ptr preview;
		const frame* preview_frame;
	};

	// Selected tile cells (column, row in units of 32 level pixels), kept
	// sorted except after a Ctrl-extended region; may hold a cell twice.
	struct tile_selection {
		std::vector<point> tiles;
		bool empty() const { return tiles.empty(); }
		// Binary search, on a sorted copy when the list is out of order.
		bool contains(const point& cell) const;
	};

	static std::vector<tileset>& all_tilesets();
	static std::vector<enemy_type>& all_characters();
	// Appends one entry per "tileset" child of the parsed "data/editor.cfg".
	static void load_tilesets(const zml::const_node_ptr& doc);
	// Rebuilds the object palette from every type with editor information.
	static void load_characters();
	// The zorder of the first tileset painting that tile type; 0 when none does.
	static int get_tile_zorder(const std::string& tile_type);
	// Empties both palettes so that the next construction reads them again.
	static void forget_palettes();

	// Editors by level file name, kept for the rest of the run, and the level
	// that the editor's entry goes on with when an edit loop ends.
	static std::map<std::string, editor*>& cache();
	static std::string& requested_level();

	// Reads the palettes on the first construction, then loads the level in
	// editor mode and makes it current. Throws load_error when no tileset is offered.
	explicit editor(const std::string& level_cfg);
	~editor();
	editor(const editor&) = delete;
	editor& operator=(const editor&) = delete;

	level& get_level() { return *lvl_; }
	const level& get_level() const { return *lvl_; }
	const std::string& filename() const { return filename_; }

	// The pointer in game pixels; the result is SDL's button mask.
	int get_mouse_state(int* x, int* y) const;
	// A window pixel (a button event's, say) in game pixels.
	static void window_to_game(int wx, int wy, int* x, int* y);
	void handle_scrolling();
	int xpos() const { return xpos_; }
	int ypos() const { return ypos_; }
	void set_pos(int x, int y)
	{
		xpos_ = x;
		ypos_ = y;
	}
	int zoom() const { return zoom_; }
	void zoom_in();
	void zoom_out();

	// The tool in effect: Alt turns tools 0 to 5 into the picker.
	int tool() const;
	int selected_tool() const { return tool_; }
	void change_tool(int tool);
	void set_object(int index);
	int get_object() const { return cur_object_; }
	// Placing needs an object palette entry to place.
	bool has_objects_to_place() const { return !all_characters().empty(); }
	void set_tileset(int index);
	int get_tileset() const { return cur_tileset_; }
	bool face_right() const { return face_right_; }
	void toggle_facing();
	static void toggle_grid();
	static void toggle_stats();
	static bool drawing_grid();
	static bool drawing_stats();
	void run_script(const std::string& name);
	void edit_object();
	void create_new_object();
	void show_stats_dialog();
	void edit_level_properties();
	void layout_side_dialog();
	bool done() const { return done_; }
	// Ends the running edit loop after this frame.
	void set_done() { done_ = true; }
	int selected_segment() const { return selected_segment_; }

	// The targets of object commands; each fires its editor event.
	void add_object(entity_ptr e);
	void add_multi_player_object(entity_ptr e);
	// The undo of add_multi_player_object: the further player leaves the level
	// and its players.
	void remove_multi_player_object(entity_ptr e);
	void remove_object(entity_ptr e);
	void move_object(entity_ptr e, int x, int y);
	// Moves each object toward its target as one command (move_object resolves
	// collisions); undo puts every object back exactly, redo exactly where this
	// move put it. A given undo takes the place of that. A move that leaves every
	// object where it stood makes no command: false.
	bool move_objects(const std::vector<entity_ptr>& objects, const std::vector<point>& targets,
	                  int kind = COMMAND_PLAIN, boost::function<void()> undo = boost::function<void()>());
	void change_editor_variable(entity_ptr e, const std::string& name, const variant& value);
	// Sets a variable of the level as one command; its undo takes away a variable it made.
	void set_level_var(const std::string& name, const variant& value);

	// Undo and redo.
	void execute_command(const boost::function<void()>& redo, const boost::function<void()>& undo,
	                     int kind = COMMAND_PLAIN,
	                     const boost::function<std::size_t()>& held = boost::function<std::size_t()>());
	// A command that changes tiles: edit fills the log it is given with what it
	// changes, each time it runs; the undo takes that back, and the entry holds
	// no more than the log. after runs after the edit and after its undo, unless
	// after_undo is given for the undo. An edit that changes no tile leaves no
	// entry, unless after changes the selection (moves_selection): then it is a
	// selection command. True when an entry was made.
	bool execute_tile_command(const std::function<void(level::tile_edit_log*)>& edit,
	                          const std::function<void()>& after,
	                          const std::function<void()>& after_undo = std::function<void()>(),
	                          bool moves_selection = false);
	void undo();
	void redo();
	void begin_command_group();
	void end_command_group();
	const command_history& history() const { return history_; }
	command_history& history() { return history_; }
	// The changes since the last save (or the loading), as the stacks count them,
	// a rectangle previewed while its drag goes on too; 0 exactly when the level
	// would be saved as the file holds it (ghost objects left out).
	int unsaved_changes();
	// The text a save writes for the level as it is now.
	std::string current_level_text() const;
	// The level as it is now is what its file holds (a save, or a link another
	// save wrote into the file).
	void mark_saved_as_is();
	// The level file holds what this editor knows it to (it was just read or written).
	void note_file_as_known();

	// Tile edits, each one command.
	void add_tile_rect(int zorder, const std::string& tile, int x1, int y1, int x2, int y2);
	void clear_tile_rect(int x1, int y1, int x2, int y2);
	void select_tile_rect(int x1, int y1, int x2, int y2);
	void select_solid_region(int x, int y);
	void set_selection(const tile_selection& s);
	const tile_selection& selection() const { return tile_selection_; }

	// Object edits, each one command.
	void duplicate_selection();
	// Takes the objects out of the level as one command, on_redo first; the undo
	// puts each back in its place (further players among the players), then runs on_undo.
	void delete_objects(const std::vector<entity_ptr>& objects,
	                    const boost::function<void()>& on_redo = boost::function<void()>(),
	                    const boost::function<void()>& on_undo = boost::function<void()>());
	void group_selection();
	// What the mouse does on a press on the highlighted object: the drag's
	// anchor in level pixels and the object's position, and a fresh drag entry.
	void start_drag(int anchor_x, int anchor_y);
	// The pointer in screen pixels; one undo entry per whole drag.
	void drag_selection(int mousex, int mousey);
	// Places the object palette's entry at the level point (its cell's corner
	// unless ctrl) as one command, where nothing blocks it. A player takes the
	// place of the level's player, or with shift joins as a further one.
	void place_object(int x, int y, bool ctrl, bool shift);

	// The level file. save_level answers whether the level was written.
	bool save_level();
	// Tells which of the level's neighbours names a file that does not exist.
	void report_missing_neighbours() const;
	// Tells of each player that stood inside the edges before and stands outside them after.
	void report_players_left_outside(const rect& before, const rect& after) const;
	// Tells when the level is cut into more segments than the game reads.
	void report_segments_past_the_bound() const;
	// Leaving the editor: every open level with unsaved work is asked about in turn, this one first;
	// "Yes" saves it, "Cancel" (or the window closed at the prompt) stays. True when the editor may go.
	bool confirm_quit();
	void quit();
	// Saves the level under the name and goes on as that file; refused (and told) as
	// why_save_as_is_refused says.
	void save_level_as(const std::string& name);
	// Why the level may not be saved under the name, or empty: not as one of its own neighbours (it
	// would lead to itself, and the save would write the back link into the file just written), nor
	// over a level open in this run with unsaved work, which would be dropped unasked. A portal's
	// level is no such name: a portal into its own level plays as any other.
	std::string why_save_as_is_refused(const std::string& name);
	// Answers 0 ("Yes"), 1 ("No") or 2 ("Cancel") and whether the prompt was
	// cancelled; replaceable so that the prompt's decisions can be driven.
	typedef boost::function<int(bool* cancelled)> save_prompt;
	static save_prompt& prompt_to_save();
	// The level file the save prompt asks about while it is shown; empty otherwise.
	static const std::string& level_asked_about();
	// The prompt that the standard answer shows: "Do you want to save the level?"
	// over "Yes", "No" and "Cancel", each storing its answer and closing it, and
	// below them the level's file name when one is given.
	static std::unique_ptr<gui::dialog> make_save_prompt(int* answer, const std::string& level = std::string());
	// Whether to write over a level file that changed on disk since this editor
	// read or wrote it (another editor saved it, say); given the file's path.
	typedef boost::function<bool(const std::string& path)> overwrite_prompt;
	static overwrite_prompt& prompt_to_overwrite();
	// A question over one button per answer; a button stores its index and closes it.
	static std::unique_ptr<gui::dialog> make_prompt(const std::string& question,
	                                                const std::vector<std::string>& answers, int* answer);

	// Statistics of the edited level.
	void load_stats();
	void download_stats();
	// The most records the statistics overlay is built from: beyond it, load_stats keeps that many,
	// drawn at random (keep_random_records).
	static const std::size_t max_stats_records = 1000000;
	// Leaves at most `most` of the records, a random choice of them (each set of that size as likely),
	// in random order; fewer are left as they are.
	static void keep_random_records(std::vector<boost::shared_ptr<stats::record>>& records, std::size_t most);
	const std::vector<boost::shared_ptr<stats::record>>& stats() const { return stats_; }

	// Ghost objects, kept in the level for display.
	std::vector<entity_ptr>& ghost_objects() { return ghost_objects_; }
	void remove_ghost_objects();
	void process_ghost_objects();

	// The editor variable whose position handle is at the level point, or null.
	const editor_variable_info* variable_handle_at(const entity_ptr& e, int x, int y, int zoom) const;
	// The boundaries as the grabbed edges make them with the pointer at (x, y).
	rect dragged_boundaries(const rect& r, int x, int y) const;
	static void grab_edges(bool left, bool right, bool top, bool bottom);
	struct grabbed_edge_flags {
		bool left, right, top, bottom;
	};
	static grabbed_edge_flags grabbed_edges();

	// The side dialogs; null until first needed.
	editor_dialogs::character_editor_dialog* character_dialog() const { return character_dialog_.get(); }
	editor_dialogs::editor_layers_dialog* layers_dialog() const { return layers_dialog_.get(); }
	void set_layers_dialog(std::unique_ptr<editor_dialogs::editor_layers_dialog> d);
	editor_dialogs::group_property_editor_dialog* group_property_dialog() const
	{
		return group_property_dialog_.get();
	}
	editor_dialogs::property_editor_dialog* property_dialog() const { return property_dialog_.get(); }
	editor_dialogs::tileset_editor_dialog* tileset_dialog() const { return tileset_dialog_.get(); }
	editor_dialogs::segment_editor_dialog* segment_dialog() const { return segment_dialog_.get(); }
	gui::dialog* current_dialog() const { return current_dialog_; }

	// The keyboard commands of one key press that no dialog claimed.
	void handle_key_press(const SDL_KeyboardEvent& key);

	// Edits the level file until the developer leaves, going on with every level
	// asked for meanwhile; x = -1 keeps the editor's own view, else the view's
	// top-left corner becomes (x, y).
	static void edit(const char* level_cfg, int x, int y);
	// One level's frames, until it is left or another level is asked for.
	void edit_loop();

	// Mouse editing. The edit loop hands every press and release that no dialog
	// claimed to these, and calls handle_drawing_rect once per frame while a
	// rectangle is dragged (the position given is ignored: it is read again).
	void handle_mouse_button_down(const SDL_MouseButtonEvent& event);
	void handle_mouse_button_up(const SDL_MouseButtonEvent& event);
	void handle_drawing_rect(int mx, int my);
	bool drawing_rect() const { return drawing_rect_; }
	bool dragging_tiles() const { return dragging_; }
	// Paints the current tileset over the level rectangle as the screen shows it
	// (the layer's scroll speed shifts the cells); one undoable command.
	void paint_tile_rect(int x1, int y1, int x2, int y2);
	// The loop calls this in a frame with no button held: a rectangle drag ends
	// there, and a preview still applied (its release went to a dialog) becomes
	// the drag's one undo entry.
	void end_drawing_rect();
	// The level points the current pencil stroke has painted; a press empties it,
	// the loop appends each cell it paints.
	static std::vector<point>& pencil_stroke_points();
	// The position handle a press on the selected object took, null when none,
	// and the variable's value at that press; the loop moves the handle while
	// the button stays down, the release records the change.
	static const editor_variable_info* dragged_editor_variable();
	static int dragged_variable_start();

	// Draws one frame of the editor and presents it.
	void draw() const;
	// The outline of the tile selection shifted by (dx, dy) level pixels.
	void draw_selection(int dx, int dy) const;

	// The tool palette in the top-right corner, built with the editor.
	editor_mode_dialog* mode_dialog() const { return editor_mode_dialog_.get(); }
	// The menu bar along the top, drawn over the level with the palette; owned
	// by the editor once set.
	editor_menu_dialog* menu_bar() const { return editor_menu_dialog_.get(); }
	void set_menu_bar(std::unique_ptr<editor_menu_dialog> d);

  private:
	std::string text_as_saved();
	void refresh_layers_dialog();
	void refresh_after_undo_redo();
	// The edit loop's parts: the dialogs' turn at an event (true when one claimed
	// it), a new window size, and the live copy of the object under the pointer.
	bool offer_to_dialogs(const SDL_Event& event);
	void resize_window(int w, int h);
	void update_ghost_object(int px, int py);
	// Moves the dragged position handle to the pointer (to the grid with Ctrl).
	// One frame of the edit loop after its start time: false when Escape was
	// answered to leave. prev_mx and prev_my are the pointer of the frame before.
	bool run_frame(int& prev_mx, int& prev_my);
	void drag_variable(int mx, int my);

	// The level point under the pointer, and the held buttons when asked.
	void level_point(int* x, int* y, int* buttons) const;
	// The level edges within 6 pixels per zoom step of a level point.
	grabbed_edge_flags edges_near(int x, int y) const;
	// Grabs the edges near the point; whether any was.
	bool grab_edges_near(int ax, int ay);
	void pick_tile();
	void pick_object_type();
	void press_segments(int buttons);
	void toggle_segment_link(int from, int to);
	void press_object_tool();
	void select_highlighted_object(bool shift);
	void finish_variable_drag();
	void finish_edge_drag(int cx, int cy);
	void release_object_tool(const SDL_MouseButtonEvent& event, int cx, int cy);
	void finish_tile_rect(bool paint, int cx, int cy);
	void move_tile_selection(int cx, int cy);

	// The pieces of draw, in its order.
	void draw_neighbour_names() const;
	void draw_placement_preview(bool ctrl, int lx, int ly) const;
	void draw_variable_handles(int lx, int ly) const;
	// The size of one segment, the whole width or height where not segmented.
	rect segment_area(const rect& boundaries) const;
	void draw_segment_difficulties(int lx, int ly) const;
	void draw_grid_lines() const;
	void draw_boundaries(int lx, int ly) const;
	void draw_selected_segment() const;

	key_state key_state_;
	level_ptr lvl_;
	int zoom_;
	int xpos_, ypos_;
	int anchorx_, anchory_;
	int drag_origin_x_, drag_origin_y_;
	std::string filename_;
	int tool_;
	bool done_;
	bool face_right_;
	int cur_tileset_;
	int cur_object_;
	tile_selection tile_selection_;
	std::unique_ptr<editor_menu_dialog> editor_menu_dialog_;
	std::unique_ptr<editor_mode_dialog> editor_mode_dialog_;
	std::unique_ptr<editor_dialogs::character_editor_dialog> character_dialog_;
	std::unique_ptr<editor_dialogs::editor_layers_dialog> layers_dialog_;
	std::unique_ptr<editor_dialogs::group_property_editor_dialog> group_property_dialog_;
	std::unique_ptr<editor_dialogs::property_editor_dialog> property_dialog_;
	std::unique_ptr<editor_dialogs::tileset_editor_dialog> tileset_dialog_;
	std::unique_ptr<editor_dialogs::segment_editor_dialog> segment_dialog_;
	gui::dialog* current_dialog_;
	bool drawing_rect_;
	bool dragging_;
	// The rectangle now previewed by the drawing tool; never on the undo stack.
	std::unique_ptr<executable_command> preview_command_;
	command_history history_;
	// What the level file holds: the level's text when loaded, then when last saved.
	std::string saved_text_;
	// The back links this editor's saves wrote into neighbours' files, by the
	// back link's name and the neighbour, with what each file held before: once
	// the level no longer leads there (the link undone, changed or removed), the
	// next save gives the neighbour its own link back.
	struct written_back_link {
		std::string was;
		std::string written;
	};
	std::map<std::pair<std::string, std::string>, written_back_link> written_back_links_;
	// The last save left a neighbour's back link unwritten (its file did not
	// read or could not be written): the level counts as unsaved until a save
	// writes it.
	bool back_links_unwritten_ = false;
	// The level file's bytes as this editor last read or wrote them: a save
	// finding others there asks before writing over them.
	std::string file_as_known_;
	std::vector<entity_ptr> ghost_objects_;
	std::vector<boost::shared_ptr<stats::record>> stats_;
	int selected_segment_;
};

// The secondary draw order of two objects.
bool entity_zsub_order_less(const entity_ptr& a, const entity_ptr& b);
