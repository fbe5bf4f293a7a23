// The narrow interface of the level that objects and collisions use: the current-level record, the
// level's objects, and its two solidity grids with their queries. The level's own code fills in the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "formula/formula_callable.hpp"
#include "formula/formula_fwd.hpp"
#include "objects/entity.hpp"
#include "objects/level_solid_map.hpp"
#include "zml/zml_fwd.hpp"

class speech_dialog;

class level : public game_logic::formula_callable
{
  public:
	// The level being played; a fatal assertion when there is none.
	static level& current();
	// Null when no level is current.
	static level* current_ptr();

	// An empty level: no solidity, no objects, cycle 0.
	level();
	// The level file of that name in the level directory ("data/level/"): its id, "dimensions" and its
	// "character" children, which become objects when loading finishes.
	explicit level(const std::string& name);
	// Builds the objects of the file's "character" children, on the main thread.
	void finish_loading();
	~level();
	level(const level&) = delete;
	level& operator=(const level&) = delete;

	void set_as_current_level();

	const std::string& id() const { return id_; }
	int cycle() const { return cycle_; }
	void set_cycle(int cycle) { cycle_ = cycle; }
	const rect& boundaries() const { return boundaries_; }
	void set_boundaries(const rect& r) { boundaries_ = r; }

	// Solidity queries; the out-parameters are written only on a true answer,
	// with the values of the cell holding the pixel.
	bool solid(int x, int y, int* friction = nullptr, int* traction = nullptr, int* damage = nullptr) const;
	// Solid, or else standable (a one-way surface).
	bool standable(int x, int y, int* friction = nullptr, int* traction = nullptr,
	               int* damage = nullptr) const;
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
	void set_solid_area(const rect& r, bool value);
	// Pixels x1 <= x < x2, y1 <= y < y2 become solid; whole aligned cells at once.
	void add_solid_rect(int x1, int y1, int x2, int y2, int friction, int traction, int damage);

	const level_solid_map& solid_grid() const { return solid_; }
	const level_solid_map& standable_grid() const { return standable_; }

	// Objects.
	void add_character(const entity_ptr& e);
	void remove_character(const entity_ptr& e);
	const std::vector<entity_ptr>& get_chars() const { return chars_; }
	// The objects with a solid area or a platform, in level order; worked out
	// on first use and kept until the objects change or the cycle ends.
	const std::vector<entity_ptr>& get_solid_chars() const;
	// Called at the end of each cycle: objects may have gained or lost solidity.
	void solid_chars_changed() { solid_chars_valid_ = false; }
	// The objects processed this cycle, as chosen at the start of it.
	const std::vector<entity_ptr>& active_chars() const { return active_chars_; }
	void set_active_chars(const std::vector<entity_ptr>& chars) { active_chars_ = chars; }
	bool has_character(const entity_ptr& e) const;
	static bool current_has_character(const entity_ptr& e);

	// Players: add_character sends player objects here; the first added is
	// the level's player until another replaces it.
	const std::vector<entity_ptr>& players() const { return players_; }
	const entity_ptr& player() const { return player_; }
	void set_player(const entity_ptr& p) { player_ = p; }
	void add_player(const entity_ptr& p);

	// Hundredths slowing objects down each cycle, in air and in water.
	int air_resistance() const { return air_resistance_; }
	int water_resistance() const { return water_resistance_; }
	void set_resistances(int air, int water)
	{
		air_resistance_ = air;
		water_resistance_ = water;
	}
	// This level has no water and no currents.
	bool is_underwater(const rect& r) const
	{
		(void)r;
		return false;
	}
	void get_current(const entity& e, int* velocity_x, int* velocity_y) const
	{
		(void)e, (void)velocity_x, (void)velocity_y;
	}

	variant get_value(const std::string& key) const override;

	// What the camera follows and how: the player, the level keys
	// "auto_move_camera" (pixels per frame), "zoom", "focus", "lock_screen" and
	// "camera_rotation", and the speech dialogs on screen (the player is above).
	const point& auto_move_camera() const { return auto_move_camera_; }
	void set_auto_move_camera(const point& p) { auto_move_camera_ = p; }
	// Kept as set; the camera uses it within 1 to 10.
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
	// The stack of speech dialogs, the newest on top (empty when none).
	void add_speech_dialog(const boost::shared_ptr<speech_dialog>& d) { speech_dialogs_.push_back(d); }
	void remove_speech_dialog();
	boost::shared_ptr<speech_dialog> current_speech_dialog() const;

	// Drawing for a view whose top-left corner is (x, y): the background
	// (rotation in thousandths of a degree), what lies inside the view, and
	// the status (GUI, speech dialog) in screen coordinates.
	void draw_background(int x, int y, int rotation) const;
	void draw(int x, int y, int w, int h) const;
	void draw_status() const;

  private:
	std::string id_;
	zml::const_node_ptr node_;
	int cycle_;
	int air_resistance_;
	int water_resistance_;
	std::vector<entity_ptr> players_;
	entity_ptr player_;
	rect boundaries_;
	level_solid_map solid_;
	level_solid_map standable_;
	std::vector<entity_ptr> chars_;
	std::vector<entity_ptr> active_chars_;
	mutable std::vector<entity_ptr> solid_chars_;
	mutable bool solid_chars_valid_;
	point auto_move_camera_;
	int zoom_level_;
	std::vector<entity_ptr> focus_override_;
	std::unique_ptr<point> lock_screen_;
	game_logic::const_formula_ptr camera_rotation_;
	std::vector<boost::shared_ptr<speech_dialog>> speech_dialogs_;
};
