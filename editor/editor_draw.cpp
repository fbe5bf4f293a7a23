// The editor's frame: the level through the view, the tool's previews, the position handles, the
// statistics, the segments, the grid, the boundaries, the tile selection, the coordinates and the dialogs.
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "core/utils.hpp"
#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "game/scene_overlays.hpp"
#include "game/stats.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "gui/tooltip.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_entity_info.hpp"
#include "objects/frame.hpp"

namespace
{

// The colour of a variable's line by how many of its type came before it.
const GLfloat variable_colors[5][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};

// A whole number from a level variable: null is 0, a decimal its whole part.
// Anything else is no number; the variables come from the file as written.
bool whole_number(const variant& v, int* out)
{
	if (v.is_null()) {
		*out = 0;
	} else if (v.is_int()) {
		*out = v.as_int();
	} else if (v.is_decimal()) {
		*out = v.as_decimal().as_int();
	} else {
		// The output is left untouched here, so a caller must test the result or set a default
		// first.
		return false;
	}
	return true;
}

// A missing variable gives a shared null, which whole_number reads as 0. The result is a reference
// into the level's variables, so it must not be kept across a change to them.
const variant& level_var(const level& lvl, const std::string& name)
{
	static const variant none;
	const auto i = lvl.vars().find(name);
	return i == lvl.vars().end() ? none : i->second;
}

// Takes x, y pairs, two points to a line, so add_line's four numbers make one line. The array is
// read during the call; an empty one draws nothing.
void draw_lines(const std::vector<GLfloat>& vertices)
{
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	glDrawArrays(GL_LINES, 0, GLsizei(vertices.size() / 2));
}

void add_line(std::vector<GLfloat>& v, int x1, int y1, int x2, int y2)
{
	v.push_back(GLfloat(x1));
	v.push_back(GLfloat(y1));
	v.push_back(GLfloat(x2));
	v.push_back(GLfloat(y2));
}

void add_colors(std::vector<GLfloat>& colors, const graphics::color& c, int vertices)
{
	for (int i = 0; i < vertices; ++i) {
		c.add_to_vector(colors);
	}
}

} // namespace

void editor::draw() const
{
	const int mods = SDL_GetModState();
	int sx = 0, sy = 0;
	get_mouse_state(&sx, &sy);
	// Window pixels become level pixels: at zoom 2 with xpos_ 64, a pointer at 100 is over level x
	// 264.
	const int lx = zoom_ * sx + xpos_, ly = zoom_ * sy + ypos_;
	const int sw_screen = graphics::screen_width(), sh_screen = graphics::screen_height();
	level& lvl = *lvl_;

	graphics::prepare_raster();
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);

	glPushMatrix();
	// Up to glPopMatrix, drawing is in level pixels, shrunk by the zoom and shifted by the camera.
	// The view handed to lvl.draw is therefore the window size times the zoom.
	glScalef(1.0f / GLfloat(zoom_), 1.0f / GLfloat(zoom_), 0);
	{
		const graphics::level_translation camera(-xpos_, -ypos_);
		if (zoom_ == 1) {
			lvl.draw_background(xpos_, ypos_, 0);
		}
		lvl.draw(xpos_, ypos_, sw_screen * zoom_, sh_screen * zoom_);
		draw_neighbour_names();
		if (tool() == TOOL_ADD_OBJECT && !lvl.editor_highlight()) {
			draw_placement_preview((mods & (KMOD_LCTRL | KMOD_RCTRL)) != 0, lx, ly);
		}
		if (drawing_rect_) {
			// The drag may go in either direction from the anchor: from 100 to 40 gives a
			// rectangle at 40, 60 wide.
			const rect r(std::min(anchorx_, lx), std::min(anchory_, ly), std::abs(lx - anchorx_),
			             std::abs(ly - anchory_));
			graphics::draw_hollow_rect(r, graphics::color(255, 255, 255, 255));
		}
		draw_variable_handles(lx, ly);
		if (drawing_stats()) {
			stats::draw_stats();
		}
	}
	glPopMatrix();

	// From here on the matrix no longer scales, so the helpers subtract the view's position and
	// divide by the zoom themselves. The difficulties are text textures and must come before
	// texturing is switched off.
	draw_segment_difficulties(lx, ly);
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	draw_grid_lines();
	draw_boundaries(lx, ly);
	draw_selection(0, 0);
	if (dragging_) {
		// Whole cells, rounded toward zero: a drag of 70 pixels shows the outline 64 pixels away,
		// and one of 31 either way shows no second outline.
		const int dx = (lx - anchorx_) / 32, dy = (ly - anchory_) / 32;
		if (dx != 0 || dy != 0) {
			std::cerr << "DRAW DIFF: " << dx << "," << dy << "\n";
			draw_selection(dx * 32, dy * 32);
		}
	}
	draw_selected_segment();
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);

	char coordinates[32];
	std::snprintf(coordinates, sizeof(coordinates), "%d,%d", lx, ly);
	glColor4f(1, 1, 1, 1);
	graphics::blit_texture(font::render_text(coordinates, graphics::color_white(), 14), 10, 60);

	// Drawn in this order, so a later dialog covers an earlier one. The side dialogs are null
	// until first needed, hence the test in the loop.
	const gui::dialog* const dialogs[] = {current_dialog_, layers_dialog_.get(), editor_menu_dialog_.get(),
	                                      editor_mode_dialog_.get()};
	for (const gui::dialog* d : dialogs) {
		if (d) {
			d->draw();
		}
	}
	gui::draw_tooltip();
	draw_debug_messages();
	glFlush();
	SDL_GL_SwapBuffers();
}

void editor::draw_neighbour_names() const
{
	const level& lvl = *lvl_;
	const std::string previous =
	    lvl.previous_level().empty() ? "(no previous level)" : "To " + lvl.previous_level();
	const std::string next = lvl.next_level().empty() ? "(no next level)" : "To " + lvl.next_level();
	const int y = ypos_ + graphics::screen_height() / 2;
	const graphics::texture left = font::render_text(previous, graphics::color_black(), 24);
	// The name ends at the level's left edge and the next level's name starts at the right edge,
	// so both stand outside the level.
	graphics::blit_texture(left, lvl.boundaries().x() - left.width(), y);
	graphics::blit_texture(font::render_text(next, graphics::color_black(), 24), lvl.boundaries().x2(), y);
}

void editor::draw_placement_preview(bool ctrl, int lx, int ly) const
{
	if (!has_objects_to_place()) {
		return;
	}
	const enemy_type& type = all_characters()[cur_object_];
	// This is the palette entry's own preview object, moved anew in each frame that shows it, not
	// a copy. Its position means nothing between frames.
	entity& preview = *type.preview;
	preview.set_pos(ctrl ? lx : tile_grid_floor(lx), ctrl ? ly : tile_grid_floor(ly));
	if (!place_entity_in_level(*lvl_, preview)) {
		return;
	}
	glColor4f(1, 1, 1, 0.5);
	// The position is read back from the preview, so a shift made while placing it shows. The
	// half-transparent colour is GL state and has to be reset afterwards, or later drawing would
	// be tinted.
	type.preview_frame->draw(preview.x(), preview.y(), face_right_, false, 0);
	glColor4f(1, 1, 1, 1);
}

void editor::draw_variable_handles(int lx, int ly) const
{
	// The null test comes first because with no dialog open both pointers are null and would
	// compare equal.
	if (!property_dialog_ || current_dialog_ != property_dialog_.get()) {
		return;
	}
	const entity_ptr& e = property_dialog_->get_entity();
	if (!e || !e->editor_info()) {
		return;
	}
	const const_editor_entity_info_ptr info = e->editor_info();
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	const editor_variable_info* const under_pointer = variable_handle_at(e, lx, ly, zoom_);
	std::map<int, int> rank_by_type;
	std::vector<GLfloat>& v = graphics::global_vertex_array();
	for (const editor_variable_info& var : info->vars()) {
		// Ranks count per type: the first x variable and the first y variable are both red, the
		// second of each green. From the fifth on they share the last colour.
		const int rank = rank_by_type[var.type()]++;
		const variant value = e->query_value(var.variable_name());
		// Compared by address, so two variables with equal contents are still told apart.
		if (&var == under_pointer) {
			glColor4f(1, 1, 0, 1);
		} else {
			glColor4fv(variable_colors[std::min(rank, 4)]);
		}
		v.clear();
		// This runs inside the scaled matrix, so lines are in level pixels and span the window
		// size times the zoom. A value that is no integer leaves the array empty and draws
		// nothing.
		if (value.is_int() && var.type() == editor_variable_info::type_x) {
			add_line(v, value.as_int(), ypos_, value.as_int(), ypos_ + graphics::screen_height() * zoom_);
		} else if (value.is_int() && var.type() == editor_variable_info::type_y) {
			add_line(v, xpos_, value.as_int(), xpos_ + graphics::screen_width() * zoom_, value.as_int());
		}
		if (!v.empty()) {
			draw_lines(v);
		}
	}
	glColor4f(1, 1, 1, 1);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

// Only the size counts; the position is 0, 0. Falling back to the rectangle's own width or height
// gives the loop over segments a single step in that direction.
rect editor::segment_area(const rect& r) const
{
	const int sw = lvl_->segment_width() > 0 ? lvl_->segment_width() : r.w();
	const int sh = lvl_->segment_height() > 0 ? lvl_->segment_height() : r.h();
	return rect(0, 0, sw, sh);
}

void editor::draw_segment_difficulties(int lx, int ly) const
{
	const level& lvl = *lvl_;
	if (lvl.segment_width() <= 0 && lvl.segment_height() <= 0) {
		return;
	}
	const rect r = dragged_boundaries(lvl.boundaries(), lx, ly);
	const rect step = segment_area(r);
	int n = 0;
	// Segments are numbered row by row. Boundaries of 1280 by 960 at 0, 0 with segments of 640 by
	// 480 give four, and number 2 starts at 0, 480. An empty rectangle enters no inner loop, so a
	// step of 0 cannot hang it.
	for (int y = r.y(); y < r.y2(); y += step.h()) {
		for (int x = r.x(); x < r.x2(); x += step.w()) {
			int difficulty = 0;
			if (!whole_number(level_var(lvl, "segment_difficulty_start_" + std::to_string(n)), &difficulty)) {
				difficulty = 0;
			}
			const graphics::texture t =
			    font::render_text("Difficulty: " + std::to_string(difficulty), graphics::color_white(), 14);
			graphics::blit_texture(t, (x - xpos_) / zoom_, y / zoom_ - 20 - ypos_ / zoom_);
			++n;
		}
	}
}

void editor::draw_grid_lines() const
{
	std::vector<GLfloat>& v = graphics::global_vertex_array();
	v.clear();
	if (!drawing_grid()) {
		return;
	}
	const int w = graphics::screen_width(), h = graphics::screen_height();
	const int spacing = 32 / zoom_;
	glColor4f(1, 1, 1, 64.0f / 255.0f);
	// Starts left of the window so that the first column is covered for negative positions too. At
	// zoom 2 with xpos_ 100 the spacing is 16 and the lines fall at -50, -34, -18, -2 and 14; 14
	// is level x 128, a cell border.
	for (int x = -32 - ((xpos_ / zoom_) % 32); x < w; x += spacing) {
		add_line(v, x, 0, x, h);
	}
	for (int y = -32 - ((ypos_ / zoom_) % 32); y < h; y += spacing) {
		add_line(v, 0, y, w, y);
	}
	draw_lines(v);
	v.clear();
	glColor4f(1, 1, 1, 1);
}

void editor::draw_boundaries(int lx, int ly) const
{
	const level& lvl = *lvl_;
	std::vector<GLfloat>& v = graphics::global_vertex_array();
	// The shared texture coordinate array is borrowed for colours, four numbers to a vertex. Each
	// add_line below needs an add_colors of 2 beside it: with fewer colours than vertices, GL
	// would read past the end.
	std::vector<GLfloat>& colors = graphics::global_texcoords_array();
	v.clear();
	colors.clear();
	const rect r = dragged_boundaries(lvl.boundaries(), lx, ly);
	const int x1 = r.x() / zoom_ - xpos_ / zoom_, x2 = r.x2() / zoom_ - xpos_ / zoom_;
	const int y1 = r.y() / zoom_ - ypos_ / zoom_, y2 = r.y2() / zoom_ - ypos_ / zoom_;
	// Lit where a press would grab: only the layout tool grabs edges.
	const grabbed_edge_flags grabbed = grabbed_edges(),
	                         near = tool() == TOOL_EDIT_SEGMENTS ? edges_near(lx, ly) : grabbed_edge_flags{};
	const graphics::color yellow(255, 255, 0, 255), white(255, 255, 255, 255);
	struct edge {
		bool lit;
		int x1, y1, x2, y2;
	};
	const edge edges[] = {
	    {grabbed.top || near.top, x1, y1, x2, y1},
	    {grabbed.left || near.left, x1, y1, x1, y2},
	    {grabbed.right || near.right, x2, y1, x2, y2},
	    {grabbed.bottom || near.bottom, x1, y2, x2, y2},
	};
	for (const edge& e : edges) {
		add_line(v, e.x1, e.y1, e.x2, e.y2);
		add_colors(colors, e.lit ? yellow : white, 2);
	}
	// The guard keeps the step above 0, without which the loop would not end. The outer edges are
	// already drawn, so a width of 1280 in segments of 640 adds one line, at 640.
	if (lvl.segment_width() > 0) {
		for (int x = r.x() + lvl.segment_width(); x < r.x2(); x += lvl.segment_width()) {
			add_line(v, (x - xpos_) / zoom_, y1, (x - xpos_) / zoom_, y2);
			add_colors(colors, white, 2);
		}
	}
	if (lvl.segment_height() > 0) {
		for (int y = r.y() + lvl.segment_height(); y < r.y2(); y += lvl.segment_height()) {
			add_line(v, x1, (y - ypos_) / zoom_, x2, (y - ypos_) / zoom_);
			add_colors(colors, white, 2);
		}
	}
	glEnableClientState(GL_COLOR_ARRAY);
	glColorPointer(4, GL_FLOAT, 0, colors.data());
	draw_lines(v);
	// Left enabled, the colour array would be read by later draws as well. GL leaves the current
	// colour undefined after drawing with it, so white is set again.
	glDisableClientState(GL_COLOR_ARRAY);
	glColor4f(1, 1, 1, 1);
}

void editor::draw_selected_segment() const
{
	if (tool_ != TOOL_EDIT_SEGMENTS || selected_segment_ < 0) {
		return;
	}
	const level& lvl = *lvl_;
	const rect& b = lvl.boundaries();
	const rect size = segment_area(b);
	const auto fill_segment = [&](int i, const graphics::color& c) {
		// A dimension that is not segmented has size 0 and adds no offset: with segments 640 wide
		// and no height, segment 2 starts 1280 to the right and fills the full height.
		const int x = b.x() + i * lvl.segment_width(), y = b.y() + i * lvl.segment_height();
		graphics::draw_rect(
		    rect((x - xpos_) / zoom_, (y - ypos_) / zoom_, size.w() / zoom_, size.h() / zoom_), c);
	};
	fill_segment(selected_segment_, graphics::color(255, 255, 0, 64));
	const variant& after = level_var(lvl, "segments_after_" + std::to_string(selected_segment_));
	if (!after.is_list()) {
		return;
	}
	// Red marks the segments that may follow the yellow one. A segment linked to itself is tinted
	// twice, and a null entry counts as segment 0.
	for (const variant& link : after.as_list()) {
		int n = 0;
		// An entry that is no number names no segment.
		if (whole_number(link, &n)) {
			fill_segment(n, graphics::color(255, 0, 0, 64));
		}
	}
}

void editor::draw_selection(int dx, int dy) const
{
	if (tile_selection_.empty()) {
		return;
	}
	// The selection may be out of order, and binary search needs sorted cells, so a copy is sorted
	// and the selection itself stays as it is.
	std::vector<point> sorted = tile_selection_.tiles;
	std::sort(sorted.begin(), sorted.end());
	const auto selected = [&sorted](int cx, int cy) {
		return std::binary_search(sorted.begin(), sorted.end(), point(cx, cy));
	};
	glColor4f(1, 1, 1, 1);
	std::vector<GLfloat>& v = graphics::global_vertex_array();
	v.clear();
	const int s = 32 / zoom_;
	for (const point& cell : tile_selection_.tiles) {
		const int left = s * cell.x + dx / zoom_ - xpos_ / zoom_,
		          top = s * cell.y + dy / zoom_ - ypos_ / zoom_;
		const int right = left + s, bottom = top + s;
		// A side is drawn only where the neighbouring cell is not selected, which leaves the
		// outline. Cells (3, 5) and (4, 5) give six lines, with none between them.
		if (!selected(cell.x, cell.y - 1)) {
			add_line(v, left, top, right, top);
		}
		if (!selected(cell.x, cell.y + 1)) {
			add_line(v, right, bottom, left, bottom);
		}
		if (!selected(cell.x - 1, cell.y)) {
			add_line(v, left, bottom, left, top);
		}
		if (!selected(cell.x + 1, cell.y)) {
			add_line(v, right, top, right, bottom);
		}
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	draw_lines(v);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}
