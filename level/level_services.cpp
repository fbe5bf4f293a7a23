// The small services of a level: becoming current, speech dialogs, movement scripts, water, background,
// exits, camera rotation and the editor's tile and layer queries.
#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "gui/speech_dialog.hpp"
#include "level/background.hpp"
#include "level/level.hpp"
#include "level/movement_script.hpp"
#include "level/water.hpp"
#include "objects/frame.hpp"

namespace
{

// The window and view sizes at the first level made current in the run.
struct startup_sizes {
	// Set at the first call of set_as_current_level, so the four sizes are read from the
	// preferences once and keep their values when later levels change the window.
	bool taken = false;
	int window_w = 0, window_h = 0, view_w = 0, view_h = 0;
};

startup_sizes& startup()
{
	static startup_sizes s;
	return s;
}

} // namespace

// Makes this level current, installs its palettes and, outside the editor, switches the video mode
// to the level's resolution. The mode changes only if the window and the view had equal widths at
// start-up.
void level::set_as_current_level()
{
	make_current();
	frame::set_color_palette(palettes_used_);
	startup_sizes& s = startup();
	if (!s.taken) {
		s.taken = true;
		s.window_w = preferences::window_width();
		s.window_h = preferences::window_height();
		s.view_w = preferences::view_width();
		s.view_h = preferences::view_height();
	}
	if (editor_ || s.window_w != s.view_w) {
		return;
	}
	// Zero means the level asks for no size of its own and gets the start-up one. After a 1024x768
	// level, a level with 0x0 in a run begun at 800x600 therefore returns the window to 800x600.
	// The filled-in value stays in the member.
	if (x_resolution_ == 0) {
		x_resolution_ = s.window_w;
	}
	if (y_resolution_ == 0) {
		y_resolution_ = s.window_h;
	}
	if (preferences::window_width() == x_resolution_ && preferences::window_height() == y_resolution_) {
		return;
	}
	// The preferences follow only a successful switch, so after a failed one they still hold the
	// earlier sizes.
	if (graphics::set_video_mode(x_resolution_, y_resolution_)) {
		preferences::set_window_width(x_resolution_);
		preferences::set_window_height(y_resolution_);
		preferences::set_view_width(x_resolution_);
		preferences::set_view_height(y_resolution_);
	}
}

void level::remove_speech_dialog()
{
	if (!speech_dialogs_.empty()) {
		speech_dialogs_.pop();
	}
}

boost::shared_ptr<speech_dialog> level::current_speech_dialog() const
{
	return speech_dialogs_.empty() ? boost::shared_ptr<speech_dialog>() : speech_dialogs_.top();
}

// Scripts nest: each begun script goes on the end of the active list, and end_movement_script
// drops the latest one. An unknown id begins nothing.
void level::begin_movement_script(const std::string& id, entity& e)
{
	const auto it = movement_scripts_.find(id);
	if (it != movement_scripts_.end()) {
		active_movement_scripts_.push_back(it->second.begin_execution(e));
	}
}

void level::end_movement_script()
{
	if (!active_movement_scripts_.empty()) {
		active_movement_scripts_.pop_back();
	}
}

// Water is made on first request, and the reference points into the level's own object. Queries
// such as is_underwater don't create it.
water& level::get_or_create_water()
{
	if (!water_) {
		water_.reset(new water);
	}
	return *water_;
}

bool level::is_underwater(const rect& r, rect* area, variant* obj) const
{
	// Without water the answer is false, and area and obj are left untouched.
	return water_ && water_->is_underwater(r, area, obj);
}

std::string level::get_background_id() const
{
	return background_ ? background_->id() : std::string();
}

void level::set_background_by_id(const std::string& id)
{
	background_ = background::get(id, background_palette_);
}

// Mirrors set_next_level: the left exit names "right" as its destination and the right exit names
// "left".
void level::set_previous_level(const std::string& name)
{
	left_portal_.level_dest = name;
	left_portal_.dest_str = "right";
	left_portal_.automatic = true;
	left_portal_.dest_starting_pos = false;
}

void level::set_next_level(const std::string& name)
{
	right_portal_.level_dest = name;
	right_portal_.dest_str = "left";
	right_portal_.automatic = true;
	right_portal_.dest_starting_pos = false;
}

void level::force_enter_portal(const portal& p)
{
	entered_portal_ = p;
	entered_portal_active_ = true;
}

// The formula is executed anew at each call with this level as its input; a level without one has
// rotation 0.
int level::camera_rotation() const
{
	return camera_rotation_ ? camera_rotation_->execute(*this).as_int() : 0;
}

// Appends the codes column by column, top to bottom within each, the order in which
// add_tile_rect_vector consumes them. The corners may come in either order and both are covered: x
// from 10 to 40 gives the columns at 0 and 32.
void level::get_tile_rect(int zorder, int x1, int y1, int x2, int y2, std::vector<std::string>& out) const
{
	const tile_span span = tile_span_of(x1, y1, x2, y2);
	const auto m = tile_maps_.find(zorder);
	if (m == tile_maps_.end()) {
		// A missing layer yields one empty code whatever the size of the rectangle, so callers
		// can't count on one entry per cell here.
		out.push_back("");
		return;
	}
	for (int x = span.xbegin; x < span.xend; x += 32) {
		for (int y = span.ybegin; y < span.yend; y += 32) {
			out.push_back(m->second.get_tile_from_pixel_pos(x, y));
		}
	}
}

void level::get_all_tile_rect(int x1, int y1, int x2, int y2,
                              std::map<int, std::vector<std::string>>& out) const
{
	for (const auto& layer : tile_maps_) {
		const int z = layer.first;
		if (hidden_layers_.count(z)) {
			continue;
		}
		std::vector<std::string> codes;
		get_tile_rect(z, x1, y1, x2, y2, codes);
		for (const std::string& c : codes) {
			if (!c.empty()) {
				// One non-empty code is enough to keep the layer, and the whole list goes out,
				// empty codes included, so positions still match cells. Layers with nothing in the
				// rectangle get no entry.
				out[z] = codes;
				break;
			}
		}
	}
}

void level::hide_tile_layer(int zorder, bool hide)
{
	if (hide) {
		hidden_layers_.insert(zorder);
	} else {
		hidden_layers_.erase(zorder);
	}
}

// Either pointer may be null. Layers are added to what *all already holds, while *hidden is
// replaced.
void level::get_tile_layers(std::set<int>* all, std::set<int>* hidden) const
{
	if (all) {
		// Read from the placed tiles, so a layer painted but not yet rebuilt does not appear.
		for (const level_tile& t : tiles_) {
			all->insert(t.zorder);
		}
	}
	if (hidden && hidden != &hidden_layers_) {
		*hidden = hidden_layers_;
	}
}

void level::record_zorders()
{
	for (const level_tile& t : tiles_) {
		if (t.object) {
			level_object::record_zorder(t.object, t.zorder);
		}
	}
}

// Takes tile coordinates, not pixels. The lowest zorder with more than one variation decides, and
// 1 means there is nothing to flip.
int level::variations(int x, int y) const
{
	for (const auto& entry : tile_maps_) {
		const int n = const_cast<tile_map&>(entry.second).get_variations(x, y);
		if (n > 1) {
			return n;
		}
	}
	return 1;
}

const level_tile* level::get_tile_at(int x, int y) const
{
	// Tiles are kept in ascending zorder, so the first hit is the lowest one. Its object's width
	// and height set the area, with the right and bottom edges excluded. The pointer goes stale
	// once tiles_ changes.
	for (const level_tile& t : tiles_) {
		if (t.object && t.x <= x && x < t.x + t.object->width() && t.y <= y && y < t.y + t.object->height()) {
			return &t;
		}
	}
	return nullptr;
}

std::string level::package_name() const
{
	// The part before the first slash: "forest/cave.cfg" gives "forest", and an id with no slash
	// gives an empty string.
	const std::string::size_type slash = id_.find('/');
	return slash == std::string::npos ? std::string() : id_.substr(0, slash);
}
