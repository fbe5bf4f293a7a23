// The table widget: cells in a fixed number of columns, rows of one height, vertical scrolling, row
// selection.
#pragma once

#include "gui/scrollable_widget.hpp"

#include <boost/function.hpp>

#include <vector>

namespace gui
{

class grid : public scrollable_widget
{
  public:
	enum COLUMN_ALIGN { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

	explicit grid(int ncols);

	// Added to a cell's width when it widens its column; rows already added keep theirs.
	void set_hpad(int pad) { hpad_ = pad; }
	// An empty pointer is an empty cell; a full row is added at once.
	grid& add_col(const widget_ptr& cell = widget_ptr());
	// Completes a partial row with empty cells.
	grid& finish_row();
	// Exactly ncols cells, or the program stops.
	void add_row(const std::vector<widget_ptr>& widgets);
	grid& set_col_width(int col, int width);
	grid& set_align(int col, COLUMN_ALIGN align);
	// Whole rows show: the height is cut to a multiple of the row height. 0 or
	// less is no limit. Takes effect at the next layout.
	void set_max_height(int h) { max_height_ = h; }
	void set_show_background(bool value) { show_background_ = value; }
	void allow_selection(bool value = true) { allow_selection_ = value; }
	void set_claim_clicks(bool value) { claim_clicks_ = value; }
	void set_keyboard_selection(bool value, int row)
	{
		keyboard_selection_ = value;
		selected_row_ = row;
	}
	void register_mouseover_callback(boost::function<void(int)> f) { on_mouseover_ = f; }
	// The n-th callback belongs to row n.
	void register_row_selection_callback(boost::function<void()> f) { row_callbacks_.push_back(f); }
	void register_selection_callback(boost::function<void(int)> f) { on_select_ = f; }

	// The row under a point of the holder's frame; -1 outside (edges included).
	int row_at(int x, int y) const;
	int selected_row() const { return selected_row_; }
	int row_height() const { return row_height_; }
	int nrows() const { return int(cells_.size()) / ncols_; }
	const std::vector<widget_ptr>& visible_cells() const { return visible_cells_; }

	void handle_draw() const override;
	bool handle_event(const SDL_Event& event, bool claimed) override;

  protected:
	void on_set_yscroll(int old_pos, int new_pos) override;

  private:
	void recalculate_dimensions();

	int ncols_;
	std::vector<widget_ptr> cells_;
	std::vector<widget_ptr> visible_cells_;
	std::vector<int> col_widths_;
	std::vector<COLUMN_ALIGN> col_aligns_;
	int row_height_ = 0;
	int selected_row_ = -1;
	bool allow_selection_ = false;
	bool keyboard_selection_ = false;
	bool claim_clicks_ = false;
	std::vector<widget_ptr> pending_row_;
	std::vector<boost::function<void()>> row_callbacks_;
	boost::function<void(int)> on_mouseover_;
	boost::function<void(int)> on_select_;
	int hpad_ = 0;
	bool show_background_ = false;
	int max_height_ = -1;
};

typedef boost::shared_ptr<grid> grid_ptr;

} // namespace gui
