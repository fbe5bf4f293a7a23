// Drawing a level: per-layer batches prepared from the placed tiles, layers with parallax and sub-levels,
// objects between layers, editor overlays, the solidity view, the background and the status.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>

#include <GL/gl.h>

#include "core/asserts.hpp"
#include "game/preferences.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/gui_algorithm.hpp"
#include "gui/speech_dialog.hpp"
#include "level/background.hpp"
#include "level/level.hpp"
#include "level/water.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"

namespace
{

// Frames drawn since the program started; the editor's pulsing follows it.
int draw_count = 0;

// Tile span coordinate: v / 32 rounded toward minus infinity.
int span_of(int v)
{
	return v < 0 ? v / 32 - 1 : v / 32;
}

void add_quad_indexes(std::vector<std::uint32_t>& list, std::uint32_t e)
{
	const std::uint32_t idx[6] = {e, e + 1, e + 2, e + 1, e + 2, e + 3};
	list.insert(list.end(), idx, idx + 6);
}

} // namespace

void level::prepare_tiles_for_drawing()
{
	level_object::set_current_palette(palettes_used_);
	solid_color_rects_.clear();
	blit_cache_.clear();

	const bool segmented = segment_width_ != 0 || segment_height_ != 0;
	const auto plain_colour = [segmented](const level_tile& t) {
		return t.object && t.object->solid_color() && !segmented;
	};
	const auto prepared = [this](const level_tile& t) {
		if (!t.object) {
			return false;
		}
		return editor_ || (boundaries_.x() - 32 < t.x && t.x < boundaries_.x2() &&
		                   boundaries_.y() - 32 < t.y && t.y < boundaries_.y2());
	};

	for (const level_tile& t : tiles_) {
		if (plain_colour(t) || !prepared(t)) {
			continue;
		}
		blit_info& info = blit_cache_[t.zorder];
		if (!info.has_base) {
			info.has_base = true;
			info.texture_id = t.object->texture().get_id();
			info.x_base = t.x;
			info.y_base = t.y;
		} else {
			info.x_base = std::min(info.x_base, t.x);
			info.y_base = std::min(info.y_base, t.y);
		}
	}

	for (level_tile& t : tiles_) {
		if (!prepared(t)) {
			continue;
		}
		if (plain_colour(t)) {
			t.draw_flag = true;
			const graphics::color& c = *t.object->solid_color();
			if (!solid_color_rects_.empty()) {
				solid_color_rect& last = solid_color_rects_.back();
				if (last.zorder == t.zorder && last.color.rgba() == c.rgba() && last.area.y() == t.y &&
				    last.area.x2() == t.x) {
					last.area = rect(last.area.x(), last.area.y(), last.area.w() + 32, last.area.h());
					continue;
				}
			}
			solid_color_rect r;
			r.color = c;
			r.area = rect(t.x, t.y, 32, 32);
			r.zorder = t.zorder;
			solid_color_rects_.push_back(r);
			continue;
		}
		t.draw_flag = false;
		blit_info& info = blit_cache_[t.zorder];
		info.blit_vertexes.resize(info.blit_vertexes.size() + 4);
		if (level_object::queue_draw(&info.blit_vertexes[info.blit_vertexes.size() - 4], t) == 0) {
			info.blit_vertexes.resize(info.blit_vertexes.size() - 4);
			continue;
		}
		const std::uint32_t tex = t.object->texture().get_id();
		info.vertex_texture_ids.push_back(tex);
		if (tex != info.texture_id) {
			info.texture_id = blit_info::no_texture;
		}
		const int xtile = (t.x - info.x_base) / 32;
		const int ytile = (t.y - info.y_base) / 32;
		ASSERT_GE(xtile, 0);
		ASSERT_GE(ytile, 0);
		info.columns = std::max(info.columns, xtile + 1);
		info.rows = std::max(info.rows, ytile + 1);
		const std::int32_t first = std::int32_t(info.blit_vertexes.size()) - 4;
		info.tile_cells.at(xtile, ytile) = t.object->is_opaque() ? first : -first;
	}

	for (std::size_t i = 1; i < solid_color_rects_.size(); ++i) {
		solid_color_rect& a = solid_color_rects_[i - 1];
		solid_color_rect& b = solid_color_rects_[i];
		if (a.area.x() == b.area.x() && a.area.x2() == b.area.x2() && a.area.y2() == b.area.y() &&
		    a.zorder == b.zorder) {
			a.area = rect(a.area.x(), a.area.y(), a.area.w(), a.area.h() + b.area.h());
			b.area = rect(0, 0, 0, 0);
		}
	}
	solid_color_rects_.erase(std::remove_if(solid_color_rects_.begin(), solid_color_rects_.end(),
	                                        [](const solid_color_rect& r) { return r.area.w() == 0; }),
	                         solid_color_rects_.end());

	// A tile of a layer that scrolls with the level is hidden by an opaque tile at its place in such a
	// layer after it; a layer that scrolls with parallax neither covers nor is covered. The places are
	// sorted, a few bytes a tile, with the tiles' order among equal ones.
	struct place {
		int x, y;
		std::uint32_t index;
	};
	std::vector<place> places;
	for (std::size_t n = 0; n < tiles_.size();) {
		const int z = tiles_[n].zorder;
		std::size_t layer_end = n;
		while (layer_end < tiles_.size() && tiles_[layer_end].zorder == z) {
			++layer_end;
		}
		// A zorder without a tile map scrolls with the level. No map is made
		// for it: an empty one would be written and read back as a layer.
		const auto m = tile_maps_.find(z);
		const bool scrolls =
		    m != tile_maps_.end() && (m->second.x_speed() != 100 || m->second.y_speed() != 100);
		for (; n < layer_end; ++n) {
			if (!scrolls) {
				places.push_back(place{tiles_[n].x, tiles_[n].y, std::uint32_t(n)});
			}
		}
	}
	// The tiles' own order, (zorder, y, x): a single layer's places come already sorted.
	const auto before = [](const place& a, const place& b) {
		return std::tie(a.y, a.x, a.index) < std::tie(b.y, b.x, b.index);
	};
	if (!std::is_sorted(places.begin(), places.end(), before)) {
		std::sort(places.begin(), places.end(), before);
	}
	for (std::size_t end = places.size(); end > 0;) {
		bool covered = false;
		std::size_t k = end;
		for (; k > 0 && places[k - 1].x == places[end - 1].x && places[k - 1].y == places[end - 1].y; --k) {
			level_tile& t = tiles_[places[k - 1].index];
			if (!t.draw_flag && covered) {
				t.draw_flag = true;
			} else if (t.object && t.object->is_opaque()) {
				covered = true;
			}
		}
		end = k;
	}
}

void level::draw_layer(int zorder, int x, int y, int w, int h) const
{
	if (editor_ && !show_foreground_ && zorder > 999) {
		return;
	}
	for (const auto& entry : sub_levels_) {
		const sub_level_data& sub = entry.second;
		if (sub.active && sub.lvl) {
			const graphics::level_translation at(sub.xoffset, sub.yoffset);
			sub.lvl->draw_layer(zorder, x - sub.xoffset, y - sub.yoffset - 32, w, h + 32);
		}
	}
	if (editor_) {
		if (zorder == highlight_layer_) {
			glColor4f(1.0f, 1.0f, 1.0f, GLfloat(0.65 + 0.35 * std::sin(0.2 * draw_count)));
		} else if (hidden_layers_.count(zorder)) {
			glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
		}
	}
	glPushMatrix();
	{
		graphics::distortion_translation distort;
		draw_layer_internal(zorder, x, y, w, h, distort);
		glPopMatrix();
		glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	}
}

namespace
{

// How far a layer of that speed (hundredths of the camera's) is moved with the camera at c: in 64 bits,
// as a layer's speed is data's, and held to where drawing may still take away.
int layer_shift(int c, int speed)
{
	const std::int64_t far = std::int64_t(1) << 30;
	return static_cast<int>(
	    std::clamp<std::int64_t>(std::int64_t(c) * (std::int64_t(speed) - 100) / 100, -far, far));
}

} // namespace

void level::draw_layer_internal(int zorder, int x, int y, int w, int h,
                                graphics::distortion_translation& distort) const
{
	const auto m = tile_maps_.find(zorder);
	const int dx = m != tile_maps_.end() ? layer_shift(x, m->second.x_speed()) : 0;
	const int dy = m != tile_maps_.end() ? layer_shift(y, m->second.y_speed()) : 0;
	const graphics::level_translation parallax(dx, dy);
	if (m != tile_maps_.end()) {
		// The distortion areas move with the layer.
		distort.translate(dx, dy);
		x -= dx;
		y -= dy;
	}

	// The tiles are in (zorder, y, x) order: the layer's lowest is its last one, found without
	// walking a layer that lies wholly above the view.
	const auto layer_end = std::upper_bound(tiles_.begin(), tiles_.end(), zorder,
	                                        [](int z, const level_tile& t) { return z < t.zorder; });
	if (layer_end == tiles_.begin() || std::prev(layer_end)->zorder != zorder ||
	    std::prev(layer_end)->y < y) {
		return;
	}
	// A layer of plain-colour tiles only has no batch, yet its rectangles draw.
	const auto cache = blit_cache_.find(zorder);
	if (cache == blit_cache_.end()) {
		glDisable(GL_BLEND);
		draw_solid_color_rects(zorder, x, y, w, h);
		glEnable(GL_BLEND);
		return;
	}
	blit_info& info = cache->second;

	const int span[4] = {span_of(x), span_of(y), span_of(x + w), span_of(y + h)};
	if (editor_ || !std::equal(span, span + 4, info.visible_span)) {
		std::copy(span, span + 4, info.visible_span);
		info.opaque_indexes.clear();
		info.translucent_indexes.clear();
		const int row_begin = std::max(0, (y - info.y_base) / 32);
		const int row_end = std::min(info.rows, (y + h - info.y_base) / 32 + 1);
		const int col_begin = std::max(0, (x - info.x_base) / 32);
		const int col_end = std::min(info.columns, (x + w - info.x_base) / 32 + 1);
		for (int r = row_begin; r < row_end; ++r) {
			for (int c = col_begin; c < col_end; ++c) {
				const std::int32_t e = info.tile_cells.get(c, r);
				if (e == blit_info::no_tile) {
					continue;
				}
				const std::uint32_t index = std::uint32_t(e > 0 ? e : -e);
				ASSERT_LT(index + 3, info.blit_vertexes.size());
				add_quad_indexes(e > 0 ? info.opaque_indexes : info.translucent_indexes, index);
			}
		}
	}

	glDisable(GL_BLEND);
	draw_solid_color_rects(zorder, x, y, w, h);
	const bool one_texture = info.texture_id != blit_info::no_texture;
	if (one_texture) {
		graphics::texture::set_current_texture(info.texture_id);
	}
	const graphics::untranslated_matrix matrix;
	const auto draw_list = [&](const std::vector<std::uint32_t>& list) {
		if (list.empty()) {
			return;
		}
		// The quads in view, moved by the camera and the layer's scroll as ints, each four corners
		// drawn as its two triangles.
		static std::vector<tile_corner> moved;
		static std::vector<std::uint32_t> indexes;
		moved.clear();
		indexes.clear();
		for (std::size_t k = 0; k < list.size(); k += 6) {
			const std::uint32_t n = std::uint32_t(moved.size());
			for (std::uint32_t i = 0; i < 4; ++i) {
				tile_corner c = info.blit_vertexes[list[k] + i];
				c.x = graphics::translated_x(c.x);
				c.y = graphics::translated_y(c.y);
				moved.push_back(c);
			}
			add_quad_indexes(indexes, n);
		}
		const char* base = reinterpret_cast<const char*>(moved.data());
		glVertexPointer(2, GL_INT, sizeof(tile_corner), base);
		glTexCoordPointer(2, GL_FLOAT, sizeof(tile_corner), base + offsetof(tile_corner, u));
		if (one_texture) {
			glDrawElements(GL_TRIANGLES, GLsizei(indexes.size()), GL_UNSIGNED_INT, indexes.data());
			return;
		}
		// A layer mixing sheets binds each quad's own.
		for (std::size_t k = 0; k < list.size(); k += 6) {
			graphics::texture::set_current_texture(info.vertex_texture_ids[list[k] / 4]);
			glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, &indexes[k]);
		}
	};
	draw_list(info.opaque_indexes);
	glEnable(GL_BLEND);
	draw_list(info.translucent_indexes);
}

void level::draw_solid_color_rects(int zorder, int x, int y, int w, int h) const
{
	const auto first = std::lower_bound(solid_color_rects_.begin(), solid_color_rects_.end(), zorder,
	                                    [](const solid_color_rect& r, int z) { return r.zorder < z; });
	if (first == solid_color_rects_.end() || first->zorder != zorder) {
		return;
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	const rect area(x, y, w, h);
	for (auto it = first; it != solid_color_rects_.end() && it->zorder == zorder; ++it) {
		if (!rects_intersect(it->area, area)) {
			continue;
		}
		const rect r = intersection_rect(it->area, area);
		it->color.set_as_current_color();
		const GLint x = graphics::translated_x(r.x()), y = graphics::translated_y(r.y());
		const GLint x2 = graphics::translated_x(r.x2()), y2 = graphics::translated_y(r.y2());
		const GLint v[8] = {x, y, x2, y, x, y2, x2, y2};
		const graphics::untranslated_matrix matrix;
		glVertexPointer(2, GL_INT, 0, v);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	}
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void level::draw(int x, int y, int w, int h) const
{
	++draw_count;
	std::vector<entity_ptr> objects;
	if (editor_) {
		objects = chars_;
		sort_into_draw_order(objects, false);
	} else {
		objects = active_chars_;
	}
	const int xw = x - widest_tile_, yh = y - highest_tile_;
	const int ww = w + widest_tile_, hh = h + highest_tile_;
	const rect visible(x, y, w, h);
	if (water_) {
		water_->draw(xw, yh, ww, hh);
	}
	{
		// An object attached to others, or one they drive, is drawn once, with the first that holds
		// it or in its own place, whichever comes first.
		const custom_object::draw_pass pass;
		std::size_t next = 0;
		for (int layer : layers_) {
			while (next < objects.size() && objects[next]->zorder() <= layer) {
				draw_object_with_parallax(*objects[next++], xw, yh, visible, editor_);
			}
			draw_layer(layer, xw, yh, ww, hh);
		}
		while (next < objects.size()) {
			draw_object_with_parallax(*objects[next++], xw, yh, visible, editor_);
		}
	}

	// The editor's marks draw their objects again, each once more.
	if (editor_) {
		const custom_object::draw_pass pass;
		for (const entity_ptr& c : chars_) {
			if (entity_collides_with_level(*this, *c, MOVE_NONE)) {
				glBlendFunc(GL_SRC_ALPHA, GL_ONE);
				glColor4f(1.0f, 0.0f, 0.0f, GLfloat((std::sin(0.2 * draw_count) + 1.0) * 0.5));
				c->draw();
				glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			}
		}
	}
	if (editor_highlight_ || !editor_selection_.empty()) {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		glColor4f(1.0f, 1.0f, 1.0f, GLfloat(0.5 + 0.5 * std::sin(0.2 * draw_count)));
		if (editor_highlight_) {
			editor_highlight_->draw();
		}
		const custom_object::draw_pass pass;
		for (const entity_ptr& c : editor_selection_) {
			c->draw();
		}
		glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	draw_solid(xw, yh, ww, hh);
	if (background_) {
		// A background shared by id takes this level's offset; one of the
		// level's own keeps its own.
		if (background_->id().empty()) {
			background_->draw_foreground(x, y, 0, cycle_);
		} else {
			background_->draw_foreground(x, y, 0, cycle_, background_offset_);
		}
	}
	draw_darkness(x, y, w, h);
}

void level::draw_object_with_parallax(const entity& e, int x, int y, const rect& visible, bool editor) const
{
	const std::pair<int, int>* parallax = e.parallax_scale_millis();
	const int dx = parallax ? int(std::int64_t(x) * (parallax->first - 1000) / 1000) : 0;
	const int dy = parallax ? int(std::int64_t(y) * (parallax->second - 1000) / 1000) : 0;
	const graphics::level_translation shift(dx, dy);
	e.draw();
	if (editor) {
		e.draw_label_and_group(rect(visible.x() - dx, visible.y() - dy, visible.w(), visible.h()));
	}
}

void level::draw_solid(int x, int y, int w, int h) const
{
	if (!preferences::show_hitboxes() || w / 32 + 4 <= 0 || h / 32 + 4 <= 0) {
		return;
	}
	for (int col = x / 32 - 2; col < x / 32 + w / 32 + 2; ++col) {
		for (int row = y / 32 - 2; row < y / 32 + h / 32 + 2; ++row) {
			const tile_solid_info* cell = solid_.find(point(col, row));
			if (!cell) {
				continue;
			}
			if (cell->all_solid) {
				graphics::draw_rect(rect(col * 32, row * 32, 32, 32),
				                    cell->damage == 0 ? graphics::color(255, 255, 255, 196)
				                                      : graphics::color(255, 0, 0, 196));
				continue;
			}
			std::vector<GLint> points;
			for (int py = 0; py < 32; ++py) {
				for (int px = 0; px < 32; ++px) {
					if (cell->bitmap.test(py * 32 + px)) {
						points.push_back(graphics::translated_x(col * 32 + px + 1));
						points.push_back(graphics::translated_y(row * 32 + py + 1));
					}
				}
			}
			if (points.empty()) {
				continue;
			}
			glDisable(GL_TEXTURE_2D);
			glDisableClientState(GL_TEXTURE_COORD_ARRAY);
			if (cell->damage == 0) {
				glColor4f(1.0f, 1.0f, 1.0f, 196.0f / 255.0f);
			} else {
				glColor4f(1.0f, 0.0f, 0.0f, 196.0f / 255.0f);
			}
			glPointSize(1.0f);
			{
				const graphics::untranslated_matrix matrix;
				glVertexPointer(2, GL_INT, 0, points.data());
				glDrawArrays(GL_POINTS, 0, GLsizei(points.size() / 2));
			}
			glEnableClientState(GL_TEXTURE_COORD_ARRAY);
			glEnable(GL_TEXTURE_2D);
		}
	}
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void level::draw_background(int x, int y, int rotation) const
{
	if (!show_background_) {
		return;
	}
	if (water_) {
		water_->begin_drawing();
	}
	for (const entity_ptr& c : active_chars_) {
		c->setup_drawing();
	}
	if (!background_) {
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		return;
	}
	static std::vector<rect> opaque_areas;
	opaque_areas.clear();
	rect area(x, y, graphics::screen_width(), graphics::screen_height());
	for (const rect& r : opaque_rects_) {
		if (!rects_intersect(r, area)) {
			continue;
		}
		const rect i = intersection_rect(r, area);
		if (i.w() == area.w() || i.h() == area.h()) {
			rect pieces[4];
			const int n = rect_difference(area, i, pieces);
			ASSERT_LOG(n <= 2, "TOO MANY RESULTS " << n << " IN " << area << " - " << i);
			if (n <= 0) {
				return;
			}
			if (n == 1) {
				area = pieces[0];
			} else {
				opaque_areas.push_back(i);
			}
		} else if (i.w() * i.h() >= 8192) {
			opaque_areas.push_back(i);
		}
	}
	if (background_->id().empty()) {
		background_->draw(x, y, area, opaque_areas, rotation, cycle_);
	} else {
		background_->draw(x, y, area, opaque_areas, rotation, cycle_, background_offset_);
	}
}

void level::draw_darkness(int, int, int, int) const
{
	// Darkness needs render-to-texture (graphics::texture_frame_buffer), which
	// this system does not have: a dark level draws like any other.
}

void level::draw_status() const
{
	if (gui_algorithm_) {
		gui_algorithm_->draw(*this);
	}
	if (!speech_dialogs_.empty() && speech_dialogs_.top()) {
		speech_dialogs_.top()->draw();
	}
}
