// Tests of the editor's tile edits on sample levels, compared cell by cell after undo and redo, the
// all-layer clear with its layer-speed correction, and the tile selections on negative coordinates.
#include <SDL.h>

#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/editor_layers_dialog.hpp"
#include "tests/editor/support/editor_fixture.hpp"

namespace
{

using editor_test::all_tiles;

class editor_tiles : public editor_test::fixture
{
  protected:
	void TearDown() override
	{
		SDL_SetModState(KMOD_NONE);
		editor_test::fixture::TearDown();
	}
	std::vector<point> cells() const { return editor_->selection().tiles; }
};

TEST_F(editor_tiles, painting_a_rectangle_undoes_and_redoes_cell_by_cell)
{
	editor& e = open("stairway-to-the-sky.cfg");
	e.set_layers_dialog(
	    std::unique_ptr<editor_dialogs::editor_layers_dialog>(new editor_dialogs::editor_layers_dialog(e)));
	level& lvl = e.get_level();
	// The layers panel shows layer 0's hidden state as it was at its last rebuild.
	const auto layer_0_hidden = [&e] {
		for (const editor_dialogs::editor_layers_dialog::layer_row& row : e.layers_dialog()->rows()) {
			if (row.layer == 0) {
				return row.hidden;
			}
		}
		ADD_FAILURE() << "no row for layer 0";
		return false;
	};
	lvl.hide_tile_layer(0, true);
	EXPECT_FALSE(layer_0_hidden());
	// A region holding a ledge and empty cells, painted with corners in reverse order.
	const auto before = all_tiles(lvl, 0, 0, 959, 1023);
	e.add_tile_rect(0, "g", 500, 200, 300, 40);
	const auto painted = all_tiles(lvl, 0, 0, 959, 1023);
	EXPECT_NE(painted, before);
	std::vector<std::string> rect;
	lvl.get_tile_rect(0, 300, 40, 500, 200, rect);
	GTEST_ASSERT_EQ(rect.size(), 7u * 6u);
	for (const std::string& code : rect) {
		EXPECT_EQ(code, "g");
	}
	EXPECT_EQ(e.unsaved_changes(), 1);
	EXPECT_TRUE(layer_0_hidden()) << "refreshed after the paint";
	lvl.hide_tile_layer(0, false);

	e.undo();
	EXPECT_EQ(all_tiles(lvl, 0, 0, 959, 1023), before);
	EXPECT_FALSE(layer_0_hidden()) << "refreshed after the undo";
	e.redo();
	EXPECT_EQ(all_tiles(lvl, 0, 0, 959, 1023), painted);
	// The drawn and solid tiles follow once the background rebuild is taken over.
	EXPECT_FALSE(lvl.solid(310, 50));
	for (int wait = 0; wait < 1000 && (level::background_rebuild_in_progress() || !lvl.solid(310, 50));
	     ++wait) {
		lvl.complete_rebuild_tiles_in_background();
		SDL_Delay(5);
	}
	EXPECT_TRUE(lvl.solid(310, 50));

	// The empty code erases that one layer only.
	lvl.add_tile_rect(5, 300, 40, 331, 71, "l");
	e.add_tile_rect(0, "", 300, 40, 331, 71);
	std::vector<std::string> other;
	lvl.get_tile_rect(5, 300, 40, 300, 40, other);
	EXPECT_EQ(other, std::vector<std::string>(1, "l"));
	std::vector<std::string> erased;
	lvl.get_tile_rect(0, 300, 40, 300, 40, erased);
	EXPECT_EQ(erased, std::vector<std::string>(1, ""));
}

// An undo entry holds what its edit changed, not the layer: a one-cell paint on a layer of 1,000 by 40
// cells holds what it holds on a layer of 4 by 3, and ten cells hold about ten times one.
TEST_F(editor_tiles, an_undo_entry_holds_the_cells_it_changed_not_the_layer)
{
	std::string rows;
	for (int row = 0; row < 40; ++row) {
		for (int col = 0; col < 1000; ++col) {
			rows += col ? ",g" : "g";
		}
		rows += "\n";
	}
	write("data/level/edit-wide.cfg", "[level]\nid=\"edit-wide.cfg\"\ndimensions=\"0,0,31999,1279\"\n"
	                                  "[tile_map]\nx=\"0\"\ny=\"0\"\nzorder=\"0\"\ntiles=\"\n" +
	                                      rows + "\"\n[/tile_map]\n[/level]\n");
	write("data/level/edit-s.cfg", editor_test::small_level("id=\"edit-s.cfg\""));
	const auto held = [](const editor& e) { return e.history().undo_stack().back().bytes_held(); };
	editor& small = open("edit-s.cfg");
	small.add_tile_rect(0, "l", 32, 0, 32, 0);
	const std::size_t on_small = held(small);
	editor& wide = open("edit-wide.cfg");
	const std::string untouched = wide.current_level_text();
	wide.add_tile_rect(0, "l", 32, 0, 32, 0);
	const std::size_t one = held(wide);
	EXPECT_EQ(one, on_small);
	EXPECT_LT(one, 256u);
	wide.add_tile_rect(0, "l", 0, 32, 9 * 32, 32);
	const std::size_t ten = held(wide);
	EXPECT_GT(ten, one);
	EXPECT_LE(ten, 10 * one);
	wide.undo();
	wide.undo();
	EXPECT_TRUE(wide.current_level_text() == untouched);
	wide.redo();
	EXPECT_EQ(held(wide), one) << "redone, it holds what it held";
}

TEST_F(editor_tiles, clearing_erases_every_visible_layer_and_undo_restores_those_that_had_tiles)
{
	editor& e = open("stairway-to-the-sky.cfg");
	level& lvl = e.get_level();
	lvl.add_tile_rect(-100, 0, 0, 95, 95, "T");
	lvl.add_tile_rect(1000, 64, 0, 127, 31, "w");
	lvl.add_tile_rect(7, 500, 500, 531, 531, "l");
	const auto before = all_tiles(lvl, 0, 0, 959, 1023);
	e.clear_tile_rect(0, 0, 127, 95);
	for (const auto& layer : all_tiles(lvl, 0, 0, 127, 95)) {
		for (const std::string& code : layer.second) {
			EXPECT_EQ(code, "") << "layer " << layer.first;
		}
	}
	std::vector<std::string> outside;
	lvl.get_tile_rect(7, 500, 500, 500, 500, outside);
	EXPECT_EQ(outside, std::vector<std::string>(1, "l"));
	e.undo();
	EXPECT_EQ(all_tiles(lvl, 0, 0, 959, 1023), before);
	e.redo();
	e.undo();
	EXPECT_EQ(all_tiles(lvl, 0, 0, 959, 1023), before);
}

TEST_F(editor_tiles, clearing_follows_the_current_layer_as_it_scrolls)
{
	write("data/editor.cfg",
	      "[editor]\n[tileset]\ntype=\"T\"\nzorder=\"-100\"\nx_speed=\"50\"\ny_speed=\"25\"\n"
	      "[/tileset]\n[/editor]\n");
	editor& e = open("stairway-to-the-sky.cfg");
	level& lvl = e.get_level();
	lvl.add_tile_rect(-100, 0, 0, 479, 479, "T");
	e.set_pos(200, 400);
	// Over x from 100 to 131 and y from 300 to 331 of the layer: the cells of
	// columns 3 and 4 and rows 9 and 10.
	e.clear_tile_rect(0, 0, 31, 31);
	const struct {
		int x, y;
		const char* code;
	} probes[] = {{96, 288, ""},   {159, 351, ""},  {64, 300, "T"}, {160, 300, "T"},
	              {100, 352, "T"}, {100, 287, "T"}, {0, 0, "T"}};
	for (const auto& p : probes) {
		std::vector<std::string> code;
		lvl.get_tile_rect(-100, p.x, p.y, p.x, p.y, code);
		EXPECT_EQ(code, std::vector<std::string>(1, p.code)) << p.x << "," << p.y;
	}
}

struct select_case {
	int x1, y1, x2, y2;
	bool shift;
	std::vector<point> expected;
};

TEST_F(editor_tiles, rectangle_selection_covers_cells_on_both_sides_of_zero)
{
	editor& e = open("stairway-to-the-sky.cfg");
	const select_case cases[] = {
	    {10,
	     10,
	     70,
	     40,
	     false,
	     {point(0, 0), point(0, 1), point(1, 0), point(1, 1), point(2, 0), point(2, 1)}},
	    // A click clears the selection; with Shift it keeps it.
	    {0, 0, 5, 5, true, {point(0, 0), point(0, 1), point(1, 0), point(1, 1), point(2, 0), point(2, 1)}},
	    {0, 0, 5, 5, false, {}},
	    {-1, -1, -33, -10, false, {point(-2, -1), point(-1, -1)}},
	    {-32, 0, -1, 31, false, {point(-1, 0)}},
	    {-33, -64, -20, -50, false, {point(-2, -2), point(-1, -2)}},
	    {-10, -10, 10, 10, false, {point(-1, -1), point(-1, 0), point(0, -1), point(0, 0)}},
	    // Shift over selected cells lists them twice, sorted.
	    {-5,
	     -5,
	     5,
	     5,
	     true,
	     {point(-1, -1), point(-1, -1), point(-1, 0), point(-1, 0), point(0, -1), point(0, -1), point(0, 0),
	      point(0, 0)}},
	};
	int commands = 0;
	for (const select_case& c : cases) {
		SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
		             std::to_string(c.y2));
		const std::vector<point> old = cells();
		SDL_SetModState(c.shift ? KMOD_LSHIFT : KMOD_NONE);
		e.select_tile_rect(c.x1, c.y1, c.x2, c.y2);
		EXPECT_EQ(cells(), c.expected);
		EXPECT_EQ(e.history().undo_stack().size(), std::size_t(++commands))
		    << "a selection change is a command";
		EXPECT_EQ(e.unsaved_changes(), 0) << "but the level is as it was saved";
		e.undo();
		EXPECT_EQ(cells(), old);
		e.redo();
		EXPECT_EQ(cells(), c.expected);
	}
}

TEST_F(editor_tiles, ctrl_appends_a_solid_region_after_the_former_cells)
{
	write("data/level/edit-w.cfg", editor_test::small_level("id=\"edit-w.cfg\""));
	editor& e = open("edit-w.cfg");
	// The ground of row 2, cells 0 to 3.
	std::vector<point> ledge;
	for (int col = 0; col <= 3; ++col) {
		ledge.push_back(point(col, 2));
	}
	e.select_solid_region(2 * 32 + 5, 2 * 32 + 5);
	EXPECT_EQ(cells(), ledge);
	e.select_solid_region(5, 5);
	EXPECT_TRUE(cells().empty()) << "an empty cell has no region";

	SDL_SetModState(KMOD_NONE);
	e.select_tile_rect(600, 900, 700, 950);
	std::vector<point> expected = cells();
	ASSERT_FALSE(expected.empty());
	SDL_SetModState(KMOD_LCTRL);
	e.select_solid_region(5, 2 * 32 + 5);
	expected.insert(expected.end(), ledge.begin(), ledge.end());
	EXPECT_EQ(cells(), expected);
	EXPECT_FALSE(std::is_sorted(cells().begin(), cells().end()));
	for (const point& p : expected) {
		EXPECT_TRUE(e.selection().contains(p)) << p.x << "," << p.y;
	}
	EXPECT_FALSE(e.selection().contains(point(4, 2)));
	e.undo();
	EXPECT_EQ(cells().size(), expected.size() - ledge.size());
}

} // namespace
