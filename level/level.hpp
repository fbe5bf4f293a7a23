// One level while it is loaded, played or edited: its tile layers and placed tiles, solidity, objects and
// players, portals, background, water, scripts, GUI script and sub-levels.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stack>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "core/sparse_grid.hpp"
#include "core/variant.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_fwd.hpp"
#include "game/draw_tile.hpp"
#include "graphics/color_utils.hpp"
#include "level/level_object.hpp"
#include "level/tile_map.hpp"
#include "objects/entity.hpp"
#include "objects/level_solid_map.hpp"
#include "objects/solid_object_grid.hpp"
#include "zml/zml_fwd.hpp"

namespace graphics
{
class distortion_translation;
}

class background;
class water;
class movement_script;
class active_movement_script;
class gui_algorithm;
class speech_dialog;
class level;

typedef boost::intrusive_ptr<level> level_ptr;
typedef boost::intrusive_ptr<gui_algorithm> gui_algorithm_ptr;

// An area of the level file's "solid_rect" children.
struct solid_rect {
	// What it fills: the file's rectangle cut to what the level holds.
	rect area;
	// The rectangle's text as the file gives it, written back as it was.
	std::string file_rect;
	int friction = 0;
	int traction = 0;
	int damage = 0;
};

// A placed level inside another: a sub-level named in "sub_levels" or a segment.
struct sub_level_data {
	level_ptr lvl;
	// Pixels: the segment origin (0 for named sub-levels) and the placement minus it.
	int xbase = 0, ybase = 0;
	int xoffset = 0, yoffset = 0;
	bool active = false;
	// The copies of the sub-level's objects that switching on added.
	std::vector<entity_ptr> objects;
};

// A named sub-level that a saved game found switched on: where it was placed and the "_addr" of each copy
// of its objects ("copies_addr"), read from a "sub_level_on" child and switched on again once the objects
// are built.
struct saved_sub_level_on {
	std::string name;
	// Where the name was read ("save.cfg line 80"), for a name the level does not hold.
	std::string place;
	int x = 0, y = 0;
	std::vector<variant::object_id> objects;
};

// A run of equal plain-colour tiles drawn as one untextured rectangle.
struct solid_color_rect {
	graphics::color color = graphics::color(0, 0, 0, 0);
	rect area;
	int zorder = 0;
};

// The prepared drawing batch of one layer.
struct blit_info {
	// 0 before the first tile; no_texture when the quads use several sheets.
	std::uint32_t texture_id = 0;
	static constexpr std::uint32_t no_texture = 0xffffffffu;
	// Four corners per quad, 12 bytes each, as the vertex arrays read them.
	std::vector<tile_corner> blit_vertexes;
	std::vector<std::uint32_t> vertex_texture_ids;
	// The top left corner of the layer's tiles, once has_base is set: any
	// position a tile can have, -1 too.
	bool has_base = false;
	int x_base = 0, y_base = 0;
	// By column and row from the base: the first vertex of the quad there,
	// positive for an opaque tile and negated otherwise, or no_tile. 32-bit
	// entries, so a layer may hold any number of quads; kept in blocks made
	// where tiles are, so that far tiles cost no more than near ones.
	static constexpr std::int32_t no_tile = INT32_MAX;
	sparse_grid<std::int32_t, 4> tile_cells{no_tile};
	// One past the last column and row holding a quad.
	int columns = 0, rows = 0;
	std::vector<std::uint32_t> opaque_indexes, translucent_indexes;
	int visible_span[4] = {0, 0, 0, 0};
};

// Construction of a level failed; the text is the message the assertion line carried.
struct level_load_error : std::runtime_error {
	explicit level_load_error(const std::string& message) : std::runtime_error(message) {}
};

class level : public game_logic::formula_callable
{
  public:
	// A level exit.
	struct portal {
		rect area;
		std::string level_dest;
		std::string dest_label;
		// "left" or "right": the arrival side of the edge portals.
		std::string dest_str;
		point dest;
		bool dest_starting_pos = false;
		bool automatic = false;
		std::string transition;
		bool saved_game = false;
		// Where level_dest was read ("data/level/a.cfg line 3"), for a message that it cannot be loaded.
		std::string named_at;
	};

	struct summary {
		std::string music, title;
	};

	// The level being played; a fatal assertion when there is none. Inline: every command an object
	// executes asks for it.
	static level& current()
	{
		if (current_ == nullptr) {
			no_current_level();
		}
		return *current_;
	}
	// Null when no level is current.
	static level* current_ptr() { return current_; }
	static bool current_has_character(const entity_ptr& e);

	// An empty level with no file: no tiles, no solidity, no objects.
	level();
	// Builds a level from the document of that level name (load_level_zml),
	// everything that needs neither objects nor the main thread. Throws
	// level_load_error after the assertion line on standard error.
	explicit level(const std::string& level_cfg);
	// The same from a document given as that level name's (one not yet written to its file).
	level(const std::string& level_cfg, const zml::const_node_ptr& doc);
	// What the level loader says of the text as the file of that level name, or empty when it loads:
	// the first line of the parser's or the construction's report, naming the file and the line where
	// it has them. Nothing is written, and bad data ends nothing.
	static std::string why_text_would_not_load(const std::string& level_cfg, const std::string& text);
	// Member by member: references shared, solidity grids empty.
	level(const level& o);
	level& operator=(const level&) = delete;
	~level();

	// Cuts segments, uploads queued textures, builds the objects and fetches
	// the level's GUI script, restarting it; main thread only, so that a level
	// preloading on a loader thread leaves the script of the level being
	// played alone.
	void finish_loading();
	// The level as a "level" element that reads back into the same level.
	zml::node_ptr write();

	void set_as_current_level();

	// Installs the level model as the builder that level loading uses.
	static void install_level_builder();

	// The compiled level index entry of an id; two empty texts when it has none.
	static summary get_summary(const std::string& id);

	const std::string& id() const { return id_; }
	// The editor saves a level under its own file name.
	void set_id(const std::string& id) { id_ = id; }
	const std::string& title() const { return title_; }
	void set_title(const std::string& title)
	{
		title_ = title;
		shown_title_ = variant();
	}
	const std::string& music() const { return music_; }
	int cycle() const { return cycle_; }
	void set_cycle(int cycle) { cycle_ = cycle; }
	const rect& boundaries() const { return boundaries_; }
	void set_boundaries(const rect& r) { boundaries_ = r; }
	int air_resistance() const { return air_resistance_; }
	int water_resistance() const { return water_resistance_; }
	void set_resistances(int air, int water)
	{
		air_resistance_ = air;
		water_resistance_ = water;
	}
	bool in_editor() const { return editor_; }
	void set_editor(bool value = true) { editor_ = value; }
	bool end_game() const { return end_game_; }
	void set_end_game() { end_game_ = true; }
	bool in_dialog() const { return in_dialog_; }
	int time_freeze() const { return time_freeze_; }
	const std::vector<std::string>& preloads() const { return preloads_; }
	const std::map<std::string, variant>& vars() const { return vars_; }
	// Creates the variable when missing; saved with the level's "vars".
	void set_var(const std::string& name, const variant& value) { vars_[name] = value; }
	void erase_var(const std::string& name) { vars_.erase(name); }
	const std::vector<solid_rect>& solid_rects() const { return solid_rects_; }
	// What the solid rectangles a level reads may fill, since each 32 by 32
	// cell they cover takes a record: the level's dimensions and this many
	// pixels around them (room for the walls at its edges) ...
	static constexpr int solid_rect_margin = 1024;
	// ... and this many cells in all.
	static constexpr std::int64_t max_solid_rect_cells = 1 << 20;
	// The part of r within the level's dimensions and the solid_rect_margin
	// pixels around them (an empty rect when none): what a water area may
	// cover, as its surface is looked at pixel by pixel across its width.
	rect held_to_level(const rect& r) const;
	// The same for the rect of inclusive corners given in any order, whose
	// extent may pass the range of int.
	rect held_to_level(int x1, int y1, int x2, int y2) const;
	// What a level's cycle count is held to when it is read, so that it is
	// counted on for as many cycles again (years of play) within int.
	static constexpr int max_cycle = 1 << 30;
	// The widest and highest window a level may ask for (x_resolution, y_resolution).
	static constexpr int max_resolution = 8192;
	std::uint32_t palettes_used() const { return palettes_used_; }
	int segment_width() const { return segment_width_; }
	int segment_height() const { return segment_height_; }
	// The most segments a level may be cut into: each is a level of its own,
	// a few kilobytes even when it holds nothing.
	static constexpr std::int64_t max_segments = 1 << 14;
	// The most tiles a level holds: its [tile] elements, the tiles its layers
	// make (their painted cells and what tile patterns add around them) and its
	// compiled tiles together. Each costs its drawing and its solidity, so a
	// level asking for more is refused, naming the file and line that passes it.
	static constexpr std::size_t max_tiles = 1 << 20;
	// The most cells the grids of a level's layers hold together, each grid
	// counted as its rows by its longest row, empty cells included, since a
	// build looks at every one of them. An empty cell costs its index (4
	// bytes) against a tile's 257, so this many cost what max_tiles tiles do.
	static constexpr std::uint64_t max_tile_map_cells = std::uint64_t(max_tiles) * 64;
	// The segments the level is cut into when it is played (0 when it is not
	// segmented), which may be past max_segments: the editor tells that.
	std::int64_t segment_count() const;
	// Multiples of 32, as the level file requires; 0 is not segmented.
	void set_segment_width(int w) { segment_width_ = w; }
	void set_segment_height(int h) { segment_height_ = h; }
	const graphics::color_transform& dark_color() const { return dark_color_; }
	bool dark() const { return dark_; }
	// False for a level that is no place to go on from (a title, a menu): the save key and the scripts'
	// saves leave the saved game as it is there, and a player arriving keeps no part of the game it came
	// from ("no_save" in the level file).
	bool saveable() const { return !no_save_; }
	int num_compiled_tiles() const { return num_compiled_tiles_; }
	const std::vector<rect>& opaque_rects() const { return opaque_rects_; }
	int widest_tile() const { return widest_tile_; }
	int highest_tile() const { return highest_tile_; }

	// The cycle.
	void process();
	void process_objects();
	void fire_draw_event();

	// Solidity queries; the out-parameters are written only on a true answer,
	// with the values of the cell holding the pixel.
	bool solid(int x, int y, int* friction = nullptr, int* traction = nullptr, int* damage = nullptr) const;
	// Solid, or else standable (a one-way surface).
	bool standable(int x, int y, int* friction = nullptr, int* traction = nullptr,
	               int* damage = nullptr) const;
	// Whether r holds a solid (standable) pixel, the outputs those of a cell holding one; the cost
	// follows the cells held under r, never its size.
	bool solid_in_rect(const rect& r, int* friction = nullptr, int* traction = nullptr,
	                   int* damage = nullptr) const;
	bool standable_in_rect(const rect& r, int* friction = nullptr, int* traction = nullptr,
	                       int* damage = nullptr) const;
	// Whether any cell of the solid grid lies under r; false means r holds
	// no solid pixel, true says nothing more.
	bool may_be_solid_in_rect(const rect& r) const;
	// Whether any of the object pixels, placed by the object's position and
	// facing, is solid.
	bool solid_for_object(const entity& e, const std::vector<point>& points, int* friction = nullptr,
	                      int* traction = nullptr, int* damage = nullptr) const;
	// Cell positions of the solid cells connected to the cell of the pixel.
	std::vector<point> get_solid_contiguous_region(int x, int y) const;

	// Solidity writes.
	void set_solid(level_solid_map& grid, int x, int y, int friction, int traction, int damage,
	               bool value = true);
	void set_solid(int x, int y, int friction, int traction, int damage)
	{
		set_solid(solid_, x, y, friction, traction, damage);
	}
	void set_standable(int x, int y, int friction, int traction, int damage)
	{
		set_solid(standable_, x, y, friction, traction, damage);
	}
	// Sets or clears the pixels of r that lie in the level and the solid_rect_margin around it (its
	// cost follows those cells); solid ones get friction, traction and damage 0.
	void set_solid_area(const rect& r, bool value);
	// Pixels x1 <= x < x2, y1 <= y < y2 become solid; whole aligned cells at once.
	void add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage);
	void add_tile_solid(const level_tile& t);
	void build_solid_from_sub_levels();

	const level_solid_map& solid_grid() const { return solid_; }
	const level_solid_map& standable_grid() const { return standable_; }

	// Objects.
	void load_character(const zml::const_node_ptr& node);
	void add_character(const entity_ptr& e);
	void add_player(const entity_ptr& p);
	void add_multi_player(const entity_ptr& p);
	// Takes a further player back out: out of the objects and the players, the
	// later players' slots closing up; the first player left becomes the player.
	void remove_multi_player(const entity_ptr& p);
	void remove_character(const entity_ptr& e);
	// Puts the objects named in the order given (as they stood before an edit),
	// ahead of any others, which keep theirs; the players follow that order.
	void restore_character_order(const std::vector<entity_ptr>& order);
	// Gives an object of the level another label, keeping its place among the objects.
	void relabel_character(const entity_ptr& e, const std::string& label);
	void remove_dead_character(const entity_ptr& e);
	const std::vector<entity_ptr>& get_chars() const { return chars_; }
	// The objects with a solid area or a platform, in level order; worked out
	// on first use and kept until the objects change or the cycle ends.
	const std::vector<entity_ptr>& get_solid_chars() const
	{
		if (solid_chars_.empty()) {
			find_solid_chars();
		}
		return solid_chars_;
	}
	// Objects may have gained or lost solidity.
	void solid_chars_changed()
	{
		solid_chars_.clear();
		solid_grid_.clear();
	}
	// The places in get_solid_chars() of the objects whose solid or platform
	// rectangle may meet r, ascending (all of those that do meet it among
	// them); null when the collision queries are to go through the whole list.
	const std::vector<int>* solid_chars_near(const rect& r) const
	{
		return solid_grid_.near(get_solid_chars(), r);
	}
	// While one lives, solid_chars_near answers from a grid of the solid
	// objects, which every object that moves tells (on this thread); the
	// object pass keeps one. A scope inside another of the same level changes
	// nothing, and one of another level's while a grid is in use leaves the
	// queries of its level to go through the whole list.
	class solid_grid_scope
	{
	  public:
		explicit solid_grid_scope(const level& lvl)
		    : grid_(lvl.solid_grid_), was_listening_(grid_.listening())
		{
			grid_.listen();
		}
		~solid_grid_scope()
		{
			if (!was_listening_) {
				grid_.stop_listening();
			}
		}
		solid_grid_scope(const solid_grid_scope&) = delete;
		solid_grid_scope& operator=(const solid_grid_scope&) = delete;

	  private:
		solid_object_grid& grid_;
		const bool was_listening_;
	};
	// The objects of the last object pass, in draw order.
	const std::vector<entity_ptr>& active_chars() const { return active_chars_; }
	void set_active_chars(const std::vector<entity_ptr>& chars)
	{
		hold_processing_lists();
		active_chars_ = chars;
		active_chars_mark_ = 0;
	}
	bool has_character(const entity_ptr& e) const { return has_character(e.get()); }
	bool has_character(const entity* e) const;
	const std::vector<entity_ptr>& players() const { return players_; }
	const entity_ptr& player() const { return player_; }
	const entity_ptr& last_touched_player() const { return last_touched_player_; }
	// Every object's cycle sets the same player again: that writes nothing.
	void set_player(const entity_ptr& p)
	{
		if (last_touched_player_ != p) {
			last_touched_player_ = p;
		}
		if (player_ != p) {
			player_ = p;
		}
	}
	void set_multiplayer_slot(int slot);
	int player_difficulty() const;
	const std::vector<std::vector<entity_ptr>>& groups() const { return groups_; }
	void set_character_group(const entity_ptr& c, int group_num);
	int add_group();
	int group_size(int group) const;
	const std::map<std::string, entity_ptr>& chars_by_label() const { return chars_by_label_; }
	entity_ptr get_entity_by_label(const std::string& label) const;
	void get_all_labels(std::vector<std::string>& labels) const;
	const std::vector<entity_ptr>& chars_immune_from_freeze() const { return chars_immune_from_freeze_; }

	// Portals and exits.
	const portal* get_portal();
	point get_dest_from_str(const std::string& key) const;
	const std::vector<portal>& portals() const { return portals_; }
	const portal& left_portal() const { return left_portal_; }
	const portal& right_portal() const { return right_portal_; }
	const std::string& previous_level() const { return left_portal_.level_dest; }
	const std::string& next_level() const { return right_portal_.level_dest; }
	void set_previous_level(const std::string& name);
	void set_next_level(const std::string& name);
	void force_enter_portal(const portal& p);
	// The player has just been put in the level (it arrived, or an exit
	// inside the level moved it): the automatic exits it touches then are
	// taken only once it has left them, so that no exit whose arrival lies
	// in an exit sends the player round for ever without play.
	void player_arrived() { arrival_pending_ = true; }

	// Currents and water.
	void get_current(const entity& e, int* velocity_x, int* velocity_y) const;
	bool is_underwater(const rect& r, rect* area = nullptr, variant* obj = nullptr) const;
	water& get_or_create_water();
	const boost::shared_ptr<water>& get_water() const { return water_; }

	// Background.
	std::string get_background_id() const;
	void set_background_by_id(const std::string& id);
	const boost::shared_ptr<background>& get_background() const { return background_; }
	// Puts back a background as it was held, one without an id too.
	void set_background(const boost::shared_ptr<background>& b) { background_ = b; }
	void set_show_background(bool value) { show_background_ = value; }
	void set_show_foreground(bool value) { show_foreground_ = value; }
	bool show_background() const { return show_background_; }
	bool show_foreground() const { return show_foreground_; }

	// Movement scripts.
	void begin_movement_script(const std::string& id, entity& e);
	void end_movement_script();
	std::size_t num_active_movement_scripts() const { return active_movement_scripts_.size(); }

	// What the camera follows and how.
	const point& auto_move_camera() const { return auto_move_camera_; }
	void set_auto_move_camera(const point& p) { auto_move_camera_ = p; }
	int zoom_level() const { return zoom_level_; }
	void set_zoom_level(int zoom) { zoom_level_ = zoom; }
	const std::vector<entity_ptr>& focus_override() const { return focus_override_; }
	void set_focus_override(const std::vector<entity_ptr>& objects) { focus_override_ = objects; }
	// Null while the screen is not locked.
	const point* lock_screen() const { return lock_screen_.get(); }
	void set_lock_screen(const point* p) { lock_screen_.reset(p ? new point(*p) : nullptr); }
	// The "camera_rotation" formula's value on the level, truncated to an
	// integer (thousandths of a degree); 0 without the formula.
	int camera_rotation() const;
	void set_camera_rotation(const game_logic::const_formula_ptr& f) { camera_rotation_ = f; }
	void controls_cycle_hook(int cycle) { (void)cycle; }
	void multiplayer_hook() {}

	// Speech dialogs, the newest on top.
	void add_speech_dialog(const boost::shared_ptr<speech_dialog>& d) { speech_dialogs_.push(d); }
	void remove_speech_dialog();
	boost::shared_ptr<speech_dialog> current_speech_dialog() const;
	std::size_t num_speech_dialogs() const { return speech_dialogs_.size(); }
	// The level's GUI script; empty until the level has finished loading.
	const gui_algorithm_ptr& gui() const { return gui_algorithm_; }

	// Drawing. x, y: the view's top-left corner in level pixels.
	void prepare_tiles_for_drawing();
	void draw_layer(int zorder, int x, int y, int w, int h) const;
	void draw_solid_color_rects(int zorder, int x, int y, int w, int h) const;
	void draw_background(int x, int y, int rotation) const;
	void draw(int x, int y, int w, int h) const;
	// x and y set the parallax shift; visible is the part of the level on screen.
	void draw_object_with_parallax(const entity& e, int x, int y, const rect& visible, bool editor) const;
	void draw_solid(int x, int y, int w, int h) const;
	void draw_darkness(int x, int y, int w, int h) const;
	void draw_status() const;
	const std::map<int, blit_info>& blit_cache() const { return blit_cache_; }
	const std::vector<solid_color_rect>& solid_color_rects() const { return solid_color_rects_; }
	const std::set<int>& layers() const { return layers_; }
	void hide_tile_layer(int zorder, bool hide);
	void set_highlight_layer(int zorder) { highlight_layer_ = zorder; }
	int highlight_layer() const { return highlight_layer_; }
	void get_tile_layers(std::set<int>* all, std::set<int>* hidden) const;

	// Tiles.
	const std::vector<level_tile>& tiles() const { return tiles_; }
	// Drops a tile layer and its codes; the next rebuild of that zorder drops its tiles.
	void remove_tile_layer(int zorder) { tile_maps_.erase(zorder); }
	// Puts back a layer as it was copied, its size and its codes' table too.
	void set_tile_layer(int zorder, const tile_map& m) { tile_maps_[zorder] = m; }
	const std::map<int, tile_map>& tile_maps() const { return tile_maps_; }
	void get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string>& out) const;
	void get_all_tile_rect(int x1, int y1, int x2, int y2,
	                       std::map<int, std::vector<std::string>>& out) const;
	// What tile edits changed in the layers, for the editor's undo: for each
	// edit of a layer, its zorder, whether the edit made the layer, and the
	// layer's own log of what it changed.
	class tile_edit_log
	{
	  public:
		// The memory the log holds.
		std::size_t bytes() const;
		// Whether the edits it noted changed nothing.
		bool empty() const { return edits_.empty(); }

	  private:
		friend class level;
		struct layer_edit {
			int zorder;
			bool made;
			tile_map::edit_log cells;
		};
		std::vector<layer_edit> edits_;
	};
	// The tile edits note what they change in the log when one is given.
	bool add_tile_rect_vector(int zorder, int x1, int y1, int x2, int y2,
	                          const std::vector<std::string>& tiles, tile_edit_log* log = nullptr);
	bool add_tile_rect(int zorder, int x1, int y1, int x2, int y2, const std::string& tile,
	                   tile_edit_log* log = nullptr);
	void clear_tile_rect(int x1, int y1, int x2, int y2, tile_edit_log* log = nullptr);
	// Takes back what the log noted, newest first; the layers must stand as its
	// edits left them. A layer an edit made goes again.
	void undo_tile_edits(const tile_edit_log& log);
	void set_tile_layer_speed(int zorder, int x_speed, int y_speed);
	void flip_variations(int xtile, int ytile, int delta);
	int variations(int x, int y) const;
	const level_tile* get_tile_at(int x, int y) const;
	void add_tile(const level_tile& t);
	void remove_tiles_at(int x, int y);
	void rebuild_tiles();
	void rebuild_tiles_rect(const rect& r);
	void refresh_tile_rect(int x1, int y1, int x2, int y2);
	void complete_tiles_refresh();
	void freeze_tile_rebuilds(bool value);
	void enable_background_tile_rebuilds();
	void start_rebuild_tiles_in_background(const std::vector<int>& layers);
	void finish_background_tile_rebuilds();
	void complete_rebuild_tiles_in_background();
	// Whether a background rebuild runs or requests are being collected.
	static bool background_rebuild_in_progress();
	void record_zorders();
	std::string package_name() const;

	// Sub-levels: false with "SUB LEVEL NOT FOUND: " on standard error for an unknown name.
	bool add_sub_level(const std::string& name, int x, int y, bool add_objects);
	bool remove_sub_level(const std::string& name);
	const std::map<std::string, sub_level_data>& sub_levels() const { return sub_levels_; }
	void adjust_level_offset(int dx, int dy);
	bool relocate_object(const entity_ptr& e, int x, int y);

	// The editor.
	void editor_select_object(const entity_ptr& c);
	void editor_clear_selection();
	void set_editor_highlight(const entity_ptr& c) { editor_highlight_ = c; }
	const entity_ptr& editor_highlight() const { return editor_highlight_; }
	// Exchanges the object list with another (the editor runs its ghost objects
	// alone this way); the solid-object cache is emptied.
	void swap_chars(std::vector<entity_ptr>& other)
	{
		chars_.swap(other);
		solid_chars_changed();
	}
	const std::vector<entity_ptr>& editor_selection() const { return editor_selection_; }
	std::vector<entity_ptr> get_characters_at_point(int x, int y, int camera_x, int camera_y) const;
	entity_ptr get_next_character_at_point(int x, int y, int camera_x, int camera_y) const;
	std::vector<entity_ptr> get_characters_in_rect(const rect& r) const;

	// Properties for formulas.
	variant get_value(const std::string& key) const override;
	variant get_value_by_slot(int slot) const override;
	void set_value(const std::string& key, const variant& value) override;
	static game_logic::const_formula_callable_definition_ptr get_formula_definition();

  private:
	// The dimensions a formula set past the coordinates a level holds, and
	// what they were held at, said once for the level.
	void tell_held_dimensions(const variant& value, const int* edges) const;
	// The 32-pixel grid cells covering the rectangle of two corners given in
	// either order: x from xbegin to before xend, y likewise, all multiples of 32.
	struct tile_span {
		int xbegin, xend, ybegin, yend;
	};
	static tile_span tile_span_of(int x1, int y1, int x2, int y2);

	void read_document(const std::string& level_cfg);
	void read_document(const std::string& level_cfg, zml::const_node_ptr doc);
	void read_sub_levels(const zml::const_node_ptr& doc, const std::string& level_cfg);
	static void forget_if_current(level* lvl);
	void make_current();
	// The level being played. Not a counted reference: whoever made the level keeps it alive, and a
	// level forgets itself here when it is destroyed, so the record never points at a level that is gone.
	static level* current_;
	[[noreturn, gnu::cold]] static void no_current_level();
	void cut_segments();
	// The columns and rows of segments over the boundaries; an unsegmented
	// direction is one segment as large as the level.
	std::int64_t segment_columns() const;
	std::int64_t segment_rows() const;
	// A segment cut by finishing ("0", "1", ...), as opposed to a sub-level named in "sub_levels".
	bool is_segment(const std::string& name) const;
	void switch_saved_sub_levels_on(std::vector<entity_ptr>* copies);
	void draw_layer_internal(int zorder, int x, int y, int w, int h,
	                         graphics::distortion_translation& distort) const;
	static void build_tiles_in_background(const std::map<int, tile_map>& maps);

	// Members in declaration order: the copy constructor copies them in this
	// order and the destructor releases them in reverse.
	std::string id_;
	std::string music_;
	std::string replay_data_;
	int cycle_;
	int time_freeze_;
	bool in_dialog_;
	int x_resolution_;
	int y_resolution_;
	std::map<std::string, variant> vars_;
	level_solid_map solid_;
	level_solid_map standable_;
	std::string title_;
	// What "title" gives a formula: the part of the title that is shown, made
	// once, so that a status layer reading it every frame copies none of it.
	mutable variant shown_title_;
	rect boundaries_;
	std::vector<solid_rect> solid_rects_;
	std::vector<level_tile> tiles_;
	std::set<int> layers_;
	std::set<int> hidden_layers_;
	int highlight_layer_;
	mutable std::map<int, blit_info> blit_cache_;
	std::vector<solid_color_rect> solid_color_rects_;
	std::vector<rect> opaque_rects_;
	std::vector<entity_ptr> chars_;
	std::vector<entity_ptr> active_chars_;
	// The object pass's mark that every object of active_chars_ carries since
	// the pass that placed them there, so that the next pass need not mark
	// them again; 0 when not known (the list was set from outside, or a pass
	// did not finish). A copy of the level starts without it.
	std::uint64_t active_chars_mark_ = 0;
	// The object passes going over their objects now, innermost first. A pass
	// goes over active_chars_ in place, without holding each object again,
	// until something is about to write that list (a pass run from inside
	// another, as a modal dialog's, or set_active_chars): each pass still in
	// place then takes a held copy of the list as it was, and goes on there.
	struct processing_list;
	processing_list* processing_ = nullptr;
	void hold_processing_lists();
	// Fills the empty solid_chars_.
	void find_solid_chars() const;
	// The object pass's lists, emptied and kept for their room: each pass takes
	// them and gives them back, so that a pass run from inside another (a
	// modal dialog's) only finds them empty.
	std::vector<entity_ptr> spare_added_chars_;
	std::vector<entity_ptr> spare_processed_chars_;
	mutable std::vector<entity_ptr> solid_chars_;
	// solid_chars_ by place, while a solid_grid_scope lives.
	mutable solid_object_grid solid_grid_;
	std::vector<entity_ptr> chars_immune_from_freeze_;
	std::map<std::string, entity_ptr> chars_by_label_;
	entity_ptr player_;
	entity_ptr last_touched_player_;
	std::vector<entity_ptr> players_;
	std::vector<zml::const_node_ptr> object_nodes_;
	std::vector<zml::const_node_ptr> compiled_tiles_nodes_;
	int num_compiled_tiles_;
	std::vector<std::vector<entity_ptr>> groups_;
	portal left_portal_;
	portal right_portal_;
	std::vector<portal> portals_;
	bool entered_portal_active_;
	portal entered_portal_;
	// Set until the first look for an exit after the player arrived, which
	// holds the exits touched then: the left edge, the right edge, then
	// portals_ in order.
	bool arrival_pending_ = true;
	std::vector<char> held_exits_;
	boost::shared_ptr<background> background_;
	point background_offset_;
	int widest_tile_;
	int highest_tile_;
	std::map<int, tile_map> tile_maps_;
	int xscale_;
	int yscale_;
	bool editor_;
	entity_ptr editor_highlight_;
	std::vector<entity_ptr> editor_selection_;
	bool show_foreground_;
	bool show_background_;
	bool dark_;
	graphics::color_transform dark_color_;
	bool no_save_ = false;
	point auto_move_camera_;
	int air_resistance_;
	int water_resistance_;
	game_logic::const_formula_ptr camera_rotation_;
	bool end_game_;
	std::vector<std::string> preloads_;
	boost::shared_ptr<water> water_;
	std::map<std::string, movement_script> movement_scripts_;
	std::vector<std::shared_ptr<active_movement_script>> active_movement_scripts_;
	boost::shared_ptr<point> lock_screen_;
	int tile_rebuild_freeze_count_;
	std::string gui_algorithm_name_;
	// Where the level names it, for a script file that cannot be read.
	std::string gui_algorithm_named_at_;
	gui_algorithm_ptr gui_algorithm_;
	int zoom_level_;
	std::vector<entity_ptr> focus_override_;
	std::stack<boost::shared_ptr<speech_dialog>, std::deque<boost::shared_ptr<speech_dialog>>>
	    speech_dialogs_;
	std::uint32_t palettes_used_;
	int background_palette_;
	int segment_width_;
	int segment_height_;
	// Where the file sets the segment size, with the key and its value, for a
	// message about cutting the level (empty for a level that is not cut).
	std::string segment_key_place_;
	std::string sub_level_str_;
	std::map<std::string, sub_level_data> sub_levels_;
	// Read from a saved game, taken by finishing; a copy of the level (a segment) starts without.
	std::vector<saved_sub_level_on> saved_sub_levels_on_;
	// The milliseconds reading the file took, recorded in the statistics once the level is finished (a
	// level refused while it is built or finished gets no statistics); -1 once recorded, and for a copy.
	int load_millis_;
	void record_load_times();
};

// Whether the tiles are in ascending (zorder, y, x) order; sorts them when they are not.
bool level_tiles_in_order(const std::vector<level_tile>& tiles);
void sort_level_tiles(std::vector<level_tile>& tiles);

// The draw order of objects: true when a is drawn before b.
bool zorder_compare(const entity_ptr& a, const entity_ptr& b);
// Sorts objects into that order; with drop_repeats, an object listed more than
// once is kept once. Objects equal in the order end in no defined order.
void sort_into_draw_order(std::vector<entity_ptr>& objects, bool drop_repeats);
// The same order, with no repeats in the list, for objects whose first
// first_added entries were in draw order a moment ago and have moved a little
// since: cheap when few have changed places. Gives the count of the objects
// attached to a parent (none: the parents-first order is the list's own).
std::size_t restore_draw_order(std::vector<entity_ptr>& objects, std::size_t first_added);
// Parents before the objects attached to them.
bool parent_depth_compare(const entity_ptr& a, const entity_ptr& b);
// Sorts objects parents first; objects of one depth keep their order.
void sort_by_parent_depth(std::vector<entity_ptr>& objects);

// Writes the current level, with the music now playing, to the auto-save file
// and then "1" to its ".stat" file. False, with the failure and the path on
// standard error and no ".stat" written, when the save could not be written.
bool save_game();
