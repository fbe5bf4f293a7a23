// Grids: the layout of rows and columns under the scroll offset, the highlighted row, and events handed to
// the cells.
#include "gui/grid_widget.hpp"

#include "core/asserts.hpp"
#include "graphics/raster.hpp"

#include <GL/gl.h>

#include <iostream>

namespace gui
{

grid::grid(int ncols)
    : ncols_(ncols), col_widths_(std::size_t(ncols), 0), col_aligns_(std::size_t(ncols), ALIGN_LEFT)
{
	set_dim(0, 0);
}

grid& grid::add_col(const widget_ptr& cell)
{
	pending_row_.push_back(cell);
	if (int(pending_row_.size()) == ncols_) {
		const std::vector<widget_ptr> row = pending_row_;
		pending_row_.clear();
		add_row(row);
	}
	return *this;
}

grid& grid::finish_row()
{
	// add_col empties pending_row_ once it holds ncols_ cells, which ends the loop; with no row
	// begun, nothing is added.
	while (!pending_row_.empty()) {
		add_col(widget_ptr());
	}
	return *this;
}

void grid::add_row(const std::vector<widget_ptr>& widgets)
{
	ASSERT_LOG(int(widgets.size()) == ncols_, "widgets.size() == ncols_");
	for (std::size_t i = 0; i < widgets.size(); ++i) {
		cells_.push_back(widgets[i]);
		if (widgets[i]) {
			// Sizes are read once, here. Columns only widen, and one tall cell raises the height
			// of every row.
			col_widths_[i] = std::max(col_widths_[i], widgets[i]->width() + hpad_);
			row_height_ = std::max(row_height_, widgets[i]->height());
		}
	}
	recalculate_dimensions();
}

grid& grid::set_col_width(int col, int width)
{
	ASSERT_LOG(col >= 0 && col < ncols_, "col >= 0 && col < ncols_");
	col_widths_[std::size_t(col)] = width;
	recalculate_dimensions();
	return *this;
}

grid& grid::set_align(int col, COLUMN_ALIGN align)
{
	ASSERT_LOG(col >= 0 && col < ncols_, "col >= 0 && col < ncols_");
	col_aligns_[std::size_t(col)] = align;
	recalculate_dimensions();
	return *this;
}

void grid::on_set_yscroll(int, int)
{
	// Cell positions include the scroll offset and visible_cells_ depends on it, so a scroll needs
	// a new layout.
	recalculate_dimensions();
}

void grid::recalculate_dimensions()
{
	visible_cells_.clear();
	int w = 0;
	for (int cw : col_widths_) {
		w += cw;
	}
	int h = nrows() * row_height_;
	// Set before h is cut below, so the scroll range covers all rows and not just those that fit.
	set_virtual_height(h);
	set_scroll_step(row_height_);
	if (max_height_ > 0 && h > max_height_ && row_height_ > 0) {
		// Integer division drops the partial row: a limit of 100 with rows of 30 gives 90.
		h = (max_height_ / row_height_) * row_height_;
	}
	set_dim(w, h);
	for (int r = 0; r < nrows(); ++r) {
		const int top = r * row_height_;
		int left = 0;
		for (int c = 0; c < ncols_; ++c) {
			const widget_ptr& cell = cells_[std::size_t(r * ncols_ + c)];
			const int col_w = col_widths_[std::size_t(c)];
			if (cell) {
				int offset = 0;
				if (col_aligns_[std::size_t(c)] == ALIGN_CENTER) {
					offset = (col_w - cell->width()) / 2;
				} else if (col_aligns_[std::size_t(c)] == ALIGN_RIGHT) {
					offset = col_w - cell->width();
				}
				// Relative to the grid's corner and centred in the row: row 2 of height 30,
				// scrolled by 30, puts a cell 20 high at 60 + 15 - 30 - 10 = 35.
				cell->set_loc(left + offset, top + row_height_ / 2 - yscroll() - cell->height() / 2);
				// Judged by the top edge alone; cells left out are neither drawn nor sent events.
				if (cell->y() >= 0 && cell->y() < h) {
					visible_cells_.push_back(cell);
				}
			}
			left += col_w;
		}
	}
	update_scrollbar();
}

int grid::row_at(int px, int py) const
{
	if (px > x() && px < x() + width() && py > y() && py < y() + height() && row_height_ > 0) {
		// With y() 50, a scroll of 30 and rows of 30, a point at 70 gives 50 / 30, row 1.
		return (py + yscroll() - y()) / row_height_;
	}
	return -1;
}

void grid::handle_draw() const
{
	glPushMatrix();
	// Cells are placed from the grid's corner, so the origin moves there, rounded down to even
	// pixels: 7 becomes 6.
	glTranslatef(GLfloat(x() & ~1), GLfloat(y() & ~1), 0);
	if (show_background_) {
		SDL_Rect r = {0, 0, Uint16(width()), Uint16(height())};
		graphics::draw_rect(r, graphics::color_black(), 255);
	}
	// The selection can be -1 or a row number set without a check. The bar is drawn before the
	// cells so that they lie over it.
	if (selected_row_ >= 0 && selected_row_ < nrows()) {
		SDL_Rect r = {0, Sint16(selected_row_ * row_height_ - yscroll()), Uint16(width()),
		              Uint16(row_height_)};
		const SDL_Color red = {255, 0, 0, 255};
		graphics::draw_rect(r, red, 128);
	}
	for (const widget_ptr& cell : visible_cells_) {
		cell->draw();
	}
	glPopMatrix();
	scrollable_widget::handle_draw();
}

bool grid::handle_event(const SDL_Event& event, bool claimed)
{
	// The base class goes first: an event it takes reaches neither rows nor cells.
	if (scrollable_widget::handle_event(event, claimed)) {
		return true;
	}
	bool press_claimed = false;
	if (allow_selection_) {
		if (event.type == SDL_MOUSEMOTION) {
			const int r = row_at(mouse_x(event), mouse_y(event));
			// The callback runs only when the row changes, and gets -1 when the pointer leaves the
			// rows.
			if (r != selected_row_) {
				selected_row_ = r;
				if (on_mouseover_) {
					on_mouseover_(r);
				}
			}
		} else if (event.type == SDL_MOUSEBUTTONDOWN) {
			const int r = row_at(mouse_x(event), mouse_y(event));
			std::cerr << "SELECT ROW: " << r << "\n";
			if (r >= 0 && r < int(row_callbacks_.size()) && row_callbacks_[std::size_t(r)]) {
				std::cerr << "ROW CB: " << r << "\n";
				row_callbacks_[std::size_t(r)]();
			}
			if (on_select_) {
				// Unlike the row callbacks, this one also runs for a press outside the rows, with
				// -1.
				on_select_(r);
			}
			press_claimed = claim_clicks_;
		}
	}
	if (keyboard_selection_ && event.type == SDL_KEYDOWN) {
		if (event.key.keysym.sym == SDLK_UP) {
			// Both keys wrap: with 4 rows, up from 0 or -1 gives 3, and down from 3 or -1 gives 0.
			// No callback runs.
			selected_row_ = selected_row_ <= 0 ? nrows() - 1 : selected_row_ - 1;
			return true;
		}
		if (event.key.keysym.sym == SDLK_DOWN) {
			selected_row_ = selected_row_ + 1 >= nrows() || selected_row_ < 0 ? 0 : selected_row_ + 1;
			return true;
		}
	}
	// A claimed press stops here, after the callbacks and before the cells could see it.
	if (press_claimed) {
		return true;
	}
	SDL_Event ev = event;
	normalize_event(&ev);
	// A cell's handler may change the grid: walk a copy.
	const std::vector<widget_ptr> cells = visible_cells_;
	for (const widget_ptr& cell : cells) {
		if (cell->process_event(ev, false)) {
			return true;
		}
	}
	return false;
}

} // namespace gui
