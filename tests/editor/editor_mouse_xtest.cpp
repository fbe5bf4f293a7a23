// The editor's mouse editing driven by real input through XTest: rectangles with their live preview and
// one undo entry per drag, the pencil, the picker, moving a tile selection, placing, selecting, dragging
// and deleting objects, the level's edges and their tolerances, and the segments with their links.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/editor.hpp"
#include "editor/editor_dialogs.hpp"
#include "tests/editor/support/editor_input.hpp"
#include "zml/zml_node.hpp"

namespace
{

using editor_test::air_level;

// An object type with one position variable, turn_x. Its own value is 0, while the formula "x +
// 100" gives the value for a newly placed one: placed at x 320 it gets 420. Its frame is 32 by 32
// pixels, exactly one cell.
const char* const marker_type =
    "[custom_object]\nid=\"patrol_marker\"\n[editor_info]\ncategory=\"props\"\n"
    "[var]\nname=\"turn_x\"\ntype=\"x\"\nvalue=\"x + "
    "100\"\n[/var]\n[/editor_info]\n[vars]\nturn_x=\"0\"\n[/vars]\n"
    "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
    "[/custom_object]\n";

// The level text of one marker, whose top left corner is at (x, y). Tests find markers again by
// label, so each label in a level should be different.
std::string marker(const std::string& label, int x, int y)
{
	return "[character]\ntype=\"patrol_marker\"\nx=\"" + std::to_string(x) + "\"\ny=\"" + std::to_string(y) +
	       "\"\nlabel=\"" + label + "\"\n[/character]\n";
}

// Works with two coordinate systems: the pointer moves in screen pixels, while tiles and objects
// are checked in level pixels. After open_level() the view starts at (256, 256), so at zoom 1 a
// level position is the screen position plus 256, and its cell is that divided by 32.
class editor_mouse : public editor_test::input_fixture
{
  protected:
	void SetUp() override
	{
		editor_test::input_fixture::SetUp();
		// A fatal failure in the base SetUp() only returns from that function, so it has to be
		// asked for here before going on.
		if (HasFatalFailure()) {
			return;
		}
		write("data/objects/props/patrol_marker.cfg", marker_type);
	}
	void TearDown() override
	{
		// A test that stops at an ASSERT can leave a modifier key pressed, and the key would then
		// act on the tests after it. The input may be missing if SetUp() gave up early, hence the
		// check.
		if (input_ && input_->ok()) {
			for (KeySym k : {XK_Control_L, XK_Shift_L, XK_Alt_L}) {
				input().key_up(k);
			}
		}
		editor_test::input_fixture::TearDown();
	}
	// Writes the level file anew and opens it, so a test that calls this in a loop gets an
	// unchanged level each time. The extra text goes into the level as it is: tile maps, objects
	// or attributes.
	editor& open_level(const std::string& extra = std::string(), int w = 2048, int h = 1536)
	{
		write("data/level/edit-m.cfg", air_level("edit-m.cfg", w, h, extra));
		editor& e = open("edit-m.cfg");
		// The pointer in the middle of the level, far from its edges.
		e.set_pos(256, 256);
		return e;
	}
	std::string tile_at(const editor& e, int x, int y) const
	{
		// Asks layer 0 for a rectangle of a single pixel, so at most the cell under that point
		// counts. An empty string means no tile there; tiles in other layers are not seen.
		std::vector<std::string> codes;
		e.get_level().get_tile_rect(0, x, y, x, y, codes);
		return codes.empty() ? std::string() : codes.front();
	}
	// The first tileset palette entry of the tile type, or -1.
	static int tileset_index(const std::string& type)
	{
		for (std::size_t i = 0; i < editor::all_tilesets().size(); ++i) {
			if (editor::all_tilesets()[i].type == type) {
				return int(i);
			}
		}
		return -1;
	}
	// Alt pressed (and left down), then a click at (10, 10) with the picker in effect; what it wrote.
	std::string click_with_alt(editor& e)
	{
		input().key_down(XK_Alt_L);
		move(e, 10, 10);
		EXPECT_EQ(e.tool(), TOOL_EYEDROPPER);
		// Capturing starts after the move, so the text returned comes from the press and the
		// release alone. Alt is still down on return: the caller lets it go and settles the editor
		// before it checks the tool.
		testing::internal::CaptureStderr();
		press(e);
		release(e);
		return testing::internal::GetCapturedStderr();
	}
	int palette_index(const std::string& type) const
	{
		const std::vector<editor::enemy_type>& all = editor::all_characters();
		for (std::size_t i = 0; i < all.size(); ++i) {
			if (all[i].node->attr("type").str() == type) {
				return int(i);
			}
		}
		// The failure is recorded, and 0 instead of -1 is returned so that the caller can still
		// use the result as an index.
		ADD_FAILURE() << "no palette entry " << type;
		return 0;
	}
	entity_ptr object_at(const editor& e, int x, int y) const
	{
		// Only an exact match of the object's position counts, so a test that looks for a snapped
		// position also fails if the snapping is off by a pixel. No match gives a null pointer.
		for (const entity_ptr& c : e.get_level().get_chars()) {
			if (c->x() == x && c->y() == y) {
				return c;
			}
		}
		return entity_ptr();
	}
};

TEST_F(editor_mouse, a_rectangle_drag_leaves_only_the_final_rectangle_and_one_undo_entry)
{
	editor& e = open_level();
	// The drawing tests expect "g" from an editor whose tileset they have not set, which holds
	// only while that is the first palette entry.
	GTEST_ASSERT_EQ(editor::all_tilesets()[0].type, "g");
	// Screen (10, 10) is level (266, 266): cell (8, 8).
	drag(e, {point(10, 10), point(100, 50), point(300, 200), point(20, 20)});
	// The drag grew to (300, 200) and came back to (20, 20), level (276, 276), which is in cell
	// (8, 8) like its start. So one cell is left, and (296, 296) in cell (9, 9) has to be empty
	// again.
	EXPECT_EQ(tile_at(e, 266, 266), "g");
	EXPECT_EQ(tile_at(e, 256 + 40, 256 + 40), "") << "the bigger preview was taken back";
	EXPECT_EQ(tile_at(e, 256 + 300, 256 + 200), "");
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
	EXPECT_FALSE(e.drawing_rect());
	e.undo();
	EXPECT_EQ(tile_at(e, 266, 266), "");
}

TEST_F(editor_mouse, the_preview_is_replaced_only_when_the_pointer_crosses_a_cell_border)
{
	editor& e = open_level();
	move(e, 4, 4);
	press(e);
	// The first frame of the drag previews the anchor's cell.
	EXPECT_EQ(e.unsaved_changes(), 1);
	// Both points stay in the anchor's cell, which spans screen 0 to 31 in each direction.
	move(e, 12, 20);
	move(e, 27, 6);
	EXPECT_EQ(e.unsaved_changes(), 1) << "moves inside the cell keep the preview";
	move(e, 40, 6);
	// Screen x 40 is level 296, cell 9. The old preview is taken back before the wider one is
	// made, so the count stays at 1 instead of reaching 2.
	EXPECT_EQ(e.unsaved_changes(), 1) << "the wider preview replaced the first";
	EXPECT_EQ(tile_at(e, 256 + 40, 260), "g");
	EXPECT_TRUE(e.history().undo_stack().empty()) << "a preview is never on the undo stack";
	release(e);
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
}

TEST_F(editor_mouse, a_rectangle_released_over_the_palette_is_kept_as_one_undo_entry)
{
	editor& e = open_level();
	// The dialog's left edge, used to end the drag 30 pixels inside it, where the release goes to
	// the dialog and not to the level.
	const int palette_x = e.mode_dialog()->x();
	drag(e, {point(100, 100), point(palette_x + 30, 100)});
	// The palette took the release; the next frame without a button ends the drag.
	EXPECT_FALSE(e.drawing_rect());
	EXPECT_EQ(tile_at(e, 356, 356), "g");
	GTEST_ASSERT_EQ(e.history().undo_stack().size(), 1u);
	e.undo();
	EXPECT_EQ(tile_at(e, 356, 356), "") << "Undo takes the rectangle out again";
	EXPECT_EQ(tile_at(e, 256 + palette_x, 356), "");
	e.redo();
	EXPECT_EQ(tile_at(e, 356, 356), "g");
}

TEST_F(editor_mouse, right_dragging_erases_with_the_drawing_and_the_selection_tools)
{
	// Four by two cells of ground with their corner at cell (8, 8), so they cover screen 0 to 127
	// across and 0 to 63 down.
	const std::string ground =
	    "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"0\"\ntiles=\"\ng,g,g,g\ng,g,g,g\"\n[/tile_map]\n";
	for (int tool : {TOOL_DRAW_RECT, TOOL_RECT_SELECT}) {
		editor& e = open_level(ground);
		e.change_tool(tool);
		GTEST_ASSERT_EQ(tile_at(e, 256 + 40, 256 + 40), "g");
		// Button 3 is the right one. Screen x 36 to 70 touches columns 1 and 2 of the ground and y
		// 4 to 40 both rows; the tiles at x 4 and x 100, in columns 0 and 3, stay.
		drag(e, {point(36, 4), point(70, 40)}, 3);
		EXPECT_EQ(tile_at(e, 256 + 40, 256 + 40), "") << tool;
		EXPECT_EQ(tile_at(e, 256 + 70, 256 + 4), "") << tool;
		EXPECT_EQ(tile_at(e, 256 + 4, 256 + 4), "g") << tool;
		EXPECT_EQ(tile_at(e, 256 + 100, 256 + 4), "g") << tool;
		EXPECT_EQ(e.history().undo_stack().size(), 1u) << tool;
		// With the right button even the selection tool only erases; the rectangle does not become
		// a selection.
		EXPECT_TRUE(e.selection().empty()) << tool;
	}
}

TEST_F(editor_mouse, the_pencil_paints_each_cell_it_passes_and_the_right_button_erases)
{
	editor& e = open_level();
	e.change_tool(TOOL_PENCIL);
	std::vector<point> stroke;
	// Steps of 16 pixels, half a cell, put at least one point in every column passed. The last
	// point is x 168, in column 5, so column 6 stays empty.
	for (int x = 8; x <= 8 + 5 * 32; x += 16) {
		stroke.push_back(point(x, 100));
	}
	drag(e, stroke);
	for (int col = 0; col <= 5; ++col) {
		EXPECT_EQ(tile_at(e, 256 + 8 + col * 32, 356), "g") << col;
	}
	EXPECT_EQ(tile_at(e, 256 + 8 + 6 * 32, 356), "");
	EXPECT_EQ(tile_at(e, 256 + 8, 356 + 32), "");
	// Erases columns 1 and 2, at x 40 and 72, and leaves their neighbours 0 and 3.
	drag(e, {point(8 + 32, 100), point(8 + 64, 100)}, 3);
	EXPECT_EQ(tile_at(e, 256 + 8, 356), "g");
	EXPECT_EQ(tile_at(e, 256 + 8 + 32, 356), "");
	EXPECT_EQ(tile_at(e, 256 + 8 + 64, 356), "");
	EXPECT_EQ(tile_at(e, 256 + 8 + 96, 356), "g");
}

TEST_F(editor_mouse, the_picker_takes_the_top_layer_and_alt_turns_placing_into_picking)
{
	// Both layers have a tile in the same cell: "g" at zorder 0 and "l" at zorder 5. The picker
	// has to return the "l".
	const std::string layers = "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"0\"\ntiles=\"\ng\"\n[/tile_map]\n"
	                           "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"5\"\ntiles=\"\nl\"\n[/tile_map]\n";
	editor& e = open_level(layers);
	const int ledge = tileset_index("l");
	GTEST_ASSERT_GE(ledge, 0);
	e.change_tool(TOOL_ADD_OBJECT);
	const std::string err = click_with_alt(e);
	input().key_up(XK_Alt_L);
	settle(e);
	EXPECT_NE(err.find("picking tile: 'l'\n"), std::string::npos) << err;
	EXPECT_NE(err.find("pick tile " + std::to_string(ledge) + "\n"), std::string::npos) << err;
	EXPECT_EQ(e.get_tileset(), ledge);
	// Picking a tile while the placing tool is chosen changes to the rectangle tool, so the next
	// drag draws with that tile. The tile tools stay chosen after a pick, as the next test checks.
	EXPECT_EQ(e.selected_tool(), TOOL_DRAW_RECT);
	EXPECT_TRUE(e.history().undo_stack().empty());
}

// Alt held turns every tile tool into the picker for as long as it is held: a click takes the tile under
// the pointer, and a drag paints, erases and selects nothing; the tool chosen is the same after.
TEST_F(editor_mouse, alt_held_with_a_tile_tool_picks_and_changes_nothing)
{
	const std::string layers = "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"0\"\ntiles=\"\ng,g,g\"\n[/tile_map]\n"
	                           "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"5\"\ntiles=\"\nl\"\n[/tile_map]\n";
	const struct {
		const char* what;
		int tool;
	} tools[] = {{"rectangle", TOOL_DRAW_RECT},
	             {"selection", TOOL_RECT_SELECT},
	             {"wand", TOOL_WAND},
	             {"pencil", TOOL_PENCIL}};
	for (const auto& t : tools) {
		SCOPED_TRACE(t.what);
		editor& e = open_level(layers);
		const int ledge = tileset_index("l"), ground = tileset_index("g");
		GTEST_ASSERT_GE(ledge, 0);
		GTEST_ASSERT_GE(ground, 0);
		// Starts from the ground tile, so that a tileset equal to the ledge after the click can
		// only come from the pick.
		e.set_tileset(ground);
		e.change_tool(t.tool);
		// Three by three cells from (256, 256), which hold the ground, the ledge and both drags.
		const auto before = editor_test::all_tiles(e.get_level(), 256, 256, 256 + 95, 256 + 95);
		const std::string err = click_with_alt(e);
		EXPECT_NE(err.find("pick tile " + std::to_string(ledge) + "\n"), std::string::npos) << err;
		EXPECT_EQ(e.get_tileset(), ledge);
		// A drag over the ground, right button too: it picks where it starts, and nothing is painted,
		// erased or selected.
		drag(e, {point(40, 10), point(90, 60)});
		// The drag began at x 40, in the second column, where there is ground and no ledge above
		// it.
		EXPECT_EQ(e.get_tileset(), ground);
		e.set_tileset(ledge);
		drag(e, {point(40, 10), point(90, 60)}, 3);
		input().key_up(XK_Alt_L);
		settle(e);
		EXPECT_EQ(e.selected_tool(), t.tool);
		// tool() is the tool in effect and differs from selected_tool() while Alt is held; the two
		// agree again once the key is up.
		EXPECT_EQ(e.tool(), t.tool) << "Alt let go";
		EXPECT_EQ(editor_test::all_tiles(e.get_level(), 256, 256, 256 + 95, 256 + 95), before);
		EXPECT_TRUE(e.history().undo_stack().empty());
		EXPECT_TRUE(e.selection().tiles.empty());
	}
}

TEST_F(editor_mouse, a_dragged_selection_moves_its_tiles_by_whole_cells)
{
	const std::string ground =
	    "[tile_map]\nx=\"256\"\ny=\"256\"\nzorder=\"0\"\ntiles=\"\ng,s\"\n[/tile_map]\n";
	editor& e = open_level(ground);
	e.change_tool(TOOL_RECT_SELECT);
	drag(e, {point(4, 4), point(50, 20)});
	// Screen x 4 to 50 touches columns 8 and 9, the "g" and the "s", both in row 8.
	GTEST_ASSERT_EQ(e.selection().tiles.size(), 2u);
	testing::internal::CaptureStderr();
	// A drag that starts inside the selection moves it and does not begin a new one. From (10, 10)
	// to (50, 80) is level (266, 266) to (306, 336), or cell (8, 8) to (9, 10): a move by (1, 2).
	drag(e, {point(10, 10), point(30, 40), point(50, 80)});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("MAKE DIFF: 1,2\n"), std::string::npos) << err;
	EXPECT_EQ(tile_at(e, 256 + 4, 256 + 4), "");
	EXPECT_EQ(tile_at(e, 256 + 32 + 4, 256 + 64 + 4), "g");
	EXPECT_EQ(tile_at(e, 256 + 64 + 4, 256 + 64 + 4), "s");
	// The selection is kept in cells, not pixels, and goes along with its tiles: (8, 8) plus (1,
	// 2) is (9, 10).
	EXPECT_TRUE(e.selection().contains(point(9, 10)));
	e.undo();
	EXPECT_EQ(tile_at(e, 256 + 4, 256 + 4), "g");
	EXPECT_EQ(tile_at(e, 256 + 36, 256 + 4), "s");
	EXPECT_EQ(tile_at(e, 256 + 36, 256 + 68), "");
	// Undo moves the selection back as well, which the next drag needs: it has to start inside the
	// selection.
	EXPECT_TRUE(e.selection().contains(point(8, 8)));

	// Onto itself, one cell right: every cell is emptied before any is written.
	testing::internal::CaptureStderr();
	drag(e, {point(10, 10), point(50, 12)});
	EXPECT_NE(testing::internal::GetCapturedStderr().find("MAKE DIFF: 1,0\n"), std::string::npos);
	EXPECT_EQ(tile_at(e, 256 + 4, 256 + 4), "");
	// The "g" lands where the "s" was. If cells were emptied and written in turn, one of the two
	// could be lost.
	EXPECT_EQ(tile_at(e, 256 + 36, 256 + 4), "g");
	EXPECT_EQ(tile_at(e, 256 + 68, 256 + 4), "s");
	e.undo();
	EXPECT_EQ(tile_at(e, 256 + 4, 256 + 4), "g");
	EXPECT_EQ(tile_at(e, 256 + 36, 256 + 4), "s");
	EXPECT_EQ(tile_at(e, 256 + 68, 256 + 4), "");
}

TEST_F(editor_mouse, placing_snaps_to_the_grid_unless_ctrl_is_held_and_sets_default_variables)
{
	editor& e = open_level();
	e.change_tool(TOOL_ADD_OBJECT);
	// The type must be in the palette when the level is open; its index depends on the other
	// types, so it is looked up by name.
	e.set_object(palette_index("patrol_marker"));
	// Level (326, 301): snapped to (320, 288).
	click(e, 70, 45);
	const entity_ptr snapped = object_at(e, 320, 288);
	ASSERT_TRUE(snapped);
	// The formula is worked out from the snapped position, 320 + 100 = 420, and not from the
	// pointer's 326. It also replaces the 0 that the type gives.
	EXPECT_EQ(snapped->query_value("vars").as_callable()->query_value("turn_x").as_int(), 420)
	    << "the default value formula ran on the new object";
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
	move(e, 300, 300);
	input().key_down(XK_Control_L);
	click(e, 300, 45);
	input().key_up(XK_Control_L);
	settle(e);
	// With Ctrl the object lands exactly under the pointer: 256 + 300 = 556 and 256 + 45 = 301.
	EXPECT_TRUE(object_at(e, 556, 301));
	EXPECT_EQ(e.history().undo_stack().size(), 2u);
	e.undo();
	e.undo();
	EXPECT_FALSE(e.get_level().has_character(snapped));
	EXPECT_TRUE(e.get_level().get_chars().empty());
}

// A placed bee's position variables have values from the start, so that their handles and panel fields
// show: its patrol's ends from its type's default formulas around where it was placed, its cruising
// height, which has none, where it was placed.
TEST_F(editor_mouse, a_placed_objects_position_variables_start_from_where_it_was_placed)
{
	// Three variables with no formula: "top" is a position without a value, "turn" a position
	// whose type already gives 7, and "count" no position at all. The file is written before the
	// level is opened, so that the type can be found in the palette.
	write("data/objects/props/high_marker.cfg",
	      "[custom_object]\nid=\"high_marker\"\n[editor_info]\ncategory=\"props\"\n"
	      "[var]\nname=\"top\"\ntype=\"y\"\n[/var]\n[var]\nname=\"turn\"\ntype=\"x\"\n[/var]\n"
	      "[var]\nname=\"count\"\n[/var]\n[/editor_info]\n[vars]\nturn=\"7\"\n[/vars]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	editor& e = open_level();
	e.change_tool(TOOL_ADD_OBJECT);
	const struct {
		const char* type;
		point at;                                        // where it lands
		std::vector<std::pair<const char*, int>> values; // variable, value
		std::vector<const char*> unset;
	} cases[] = {
	    {"bee", point(320, 288), {{"patrol_left", 320 - 96}, {"patrol_right", 320 + 112}, {"cruise_y", 288}}, {}},
	    // A value the type gives is kept; a variable that is no position gets none.
	    {"high_marker", point(416, 288), {{"top", 288}, {"turn", 7}}, {"count"}},
	};
	for (const auto& c : cases) {
		e.set_object(palette_index(c.type));
		// Turns the wanted level x into a screen x six pixels to its right, which snapping takes
		// away again. For the bee 320 - 256 + 6 = 70, level 326, snapped to 320; the y of 45 is
		// level 301, snapped to 288.
		click(e, c.at.x - 256 + 6, 45);
		const entity_ptr placed = object_at(e, c.at.x, c.at.y);
		ASSERT_TRUE(placed) << c.type;
		const game_logic::formula_callable* vars = placed->query_value("vars").as_callable();
		for (const auto& v : c.values) {
			EXPECT_EQ(vars->query_value(v.first).as_int(), v.second) << c.type << " " << v.first;
		}
		for (const char* name : c.unset) {
			// Null and not 0: a variable that is no position is left without any value.
			EXPECT_TRUE(vars->query_value(name).is_null()) << c.type << " " << name;
		}
	}
}

TEST_F(editor_mouse, clicking_an_object_selects_it_and_a_drag_moves_it_with_one_undo_entry)
{
	editor& e = open_level(marker("m", 320, 288));
	const entity_ptr m = e.get_level().get_entity_by_label("m");
	ASSERT_TRUE(m);
	e.change_tool(TOOL_ADD_OBJECT);
	// The press acts on the object highlighted under the pointer, so the pointer is moved there
	// first. Screen (80, 48) is level (336, 304), the middle of the marker.
	move(e, 80, 48);
	GTEST_ASSERT_EQ(e.get_level().editor_highlight(), m);
	std::vector<point> path;
	// The path goes 100 pixels right and 64 down in steps. The object ends on the grid: 320 + 100
	// = 420 becomes 416, and 288 + 64 = 352 is already on it.
	for (int step = 0; step <= 4; ++step) {
		path.push_back(point(80 + 25 * step, 48 + 16 * step));
	}
	drag(e, path);
	EXPECT_EQ(e.selected_tool(), TOOL_SELECT_OBJECT)
	    << "a click on an object with the placing tool selects it";
	GTEST_ASSERT_EQ(e.get_level().editor_selection().size(), 1u);
	EXPECT_EQ(e.get_level().editor_selection().front(), m);
	EXPECT_EQ(e.get_level().get_chars().size(), 1u) << "nothing was placed";
	EXPECT_EQ(m->x(), 416);
	EXPECT_EQ(m->y(), 352);
	// The drag had several steps but leaves a single entry, which takes the object back to its
	// starting point at once.
	GTEST_ASSERT_EQ(e.history().undo_stack().size(), 1u);
	e.undo();
	EXPECT_EQ(m->x(), 320);
	EXPECT_EQ(m->y(), 288);
}

TEST_F(editor_mouse, shift_click_adds_to_the_selection_and_a_click_on_space_empties_it)
{
	editor& e = open_level(marker("a", 320, 288) + marker("b", 416, 288));
	const entity_ptr a = e.get_level().get_entity_by_label("a"), b = e.get_level().get_entity_by_label("b");
	e.change_tool(TOOL_SELECT_OBJECT);
	// Screen (80, 48) is the middle of "a", and (176, 48) below the middle of "b".
	click(e, 80, 48);
	input().key_down(XK_Shift_L);
	click(e, 176, 48);
	EXPECT_EQ(e.get_level().editor_selection(), std::vector<entity_ptr>({a, b}));
	// Several selected objects bring up the group dialog in place of the one for a single object.
	EXPECT_EQ(e.current_dialog(), static_cast<gui::dialog*>(e.group_property_dialog()));
	click(e, 80, 48);
	EXPECT_EQ(e.get_level().editor_selection().size(), 2u)
	    << "Shift on a selected object keeps the selection";
	// Shift is still held here: it keeps the selection on a click on an object, but not on a click
	// on empty space.
	click(e, 300, 300);
	input().key_up(XK_Shift_L);
	settle(e);
	EXPECT_TRUE(e.get_level().editor_selection().empty());
}

TEST_F(editor_mouse, a_rectangle_of_objects_is_selected_and_an_empty_one_goes_back_to_placing)
{
	editor& e = open_level(marker("a", 320, 288) + marker("b", 416, 288) + marker("c", 700, 700));
	e.change_tool(TOOL_SELECT_OBJECT);
	// Level (296, 276) to (456, 336) takes in "a" and "b", both 32 pixels wide; "c" at (700, 700)
	// is far outside.
	drag(e, {point(40, 20), point(200, 80)});
	EXPECT_EQ(e.get_level().editor_selection().size(), 2u);
	EXPECT_EQ(e.current_dialog(), static_cast<gui::dialog*>(e.group_property_dialog()));
	drag(e, {point(40, 200), point(100, 260)});
	EXPECT_TRUE(e.get_level().editor_selection().empty());
	EXPECT_EQ(e.selected_tool(), TOOL_ADD_OBJECT);
}

TEST_F(editor_mouse, right_dragging_deletes_the_objects_under_the_rectangle_as_one_command)
{
	editor& e = open_level(marker("a", 320, 288) + marker("b", 416, 288) + marker("c", 700, 700));
	for (int tool : {TOOL_SELECT_OBJECT, TOOL_ADD_OBJECT}) {
		e.change_tool(tool);
		// Both tools work on the same level, so the stack's size is taken anew each time, and the
		// undo at the end of a round restores the objects for the next one.
		const std::size_t entries = e.history().undo_stack().size();
		drag(e, {point(40, 20), point(120, 60), point(200, 80)}, 3);
		EXPECT_FALSE(e.get_level().get_entity_by_label("a")) << tool;
		EXPECT_FALSE(e.get_level().get_entity_by_label("b")) << tool;
		EXPECT_TRUE(e.get_level().get_entity_by_label("c")) << tool;
		EXPECT_EQ(e.history().undo_stack().size(), entries + 1) << tool;
		e.undo();
		EXPECT_TRUE(e.get_level().get_entity_by_label("a")) << tool;
		EXPECT_TRUE(e.get_level().get_entity_by_label("b")) << tool;
		EXPECT_EQ(e.get_level().get_chars().size(), 3u) << tool;
	}
}

TEST_F(editor_mouse, a_player_placed_with_shift_is_undone_out_of_the_level_and_its_players)
{
	const std::string player =
	    "[character]\ntype=\"quillby_playable\"\nx=\"320\"\ny=\"288\"\nis_human=\"yes\"\n"
	    "label=\"first\"\n[/character]\n";
	editor& e = open_level(player);
	// Kept as a pointer to compare with later, because the level's current player changes during
	// the test.
	const entity_ptr first = e.get_level().player();
	ASSERT_TRUE(first);
	e.change_tool(TOOL_ADD_OBJECT);
	e.set_object(palette_index("quillby_playable"));
	input().key_down(XK_Shift_L);
	// Shift adds a player beside the existing one; a plain click further down puts the new player
	// in the old one's place.
	click(e, 300, 45);
	input().key_up(XK_Shift_L);
	settle(e);
	GTEST_ASSERT_EQ(e.get_level().players().size(), 2u);
	const entity_ptr second = e.get_level().players().back();
	e.undo();
	// The level keeps its players in a list besides its objects, and Undo has to take the new one
	// out of both.
	EXPECT_EQ(e.get_level().players(), std::vector<entity_ptr>({first}));
	EXPECT_FALSE(e.get_level().has_character(second));
	EXPECT_EQ(e.get_level().player(), first);
	e.redo();
	EXPECT_EQ(e.get_level().players().size(), 2u);

	// Without Shift the new player replaces the old one, and Undo gives it back.
	e.undo();
	e.change_tool(TOOL_ADD_OBJECT);
	move(e, 300, 45);
	click(e, 300, 45);
	EXPECT_NE(e.get_level().player(), first);
	EXPECT_FALSE(e.get_level().has_character(first));
	e.undo();
	EXPECT_EQ(e.get_level().player(), first);
	EXPECT_TRUE(e.get_level().has_character(first));
}

TEST_F(editor_mouse, dragging_a_position_handle_is_one_undo_entry_back_to_where_it_was)
{
	editor& e = open_level(marker("m", 320, 288));
	const entity_ptr m = e.get_level().get_entity_by_label("m");
	// The variable is set before the drag, so the stack's size is read only after this and the
	// selecting click, and the check below counts the drag alone.
	e.change_editor_variable(m, "turn_x", variant(400));
	e.change_tool(TOOL_SELECT_OBJECT);
	click(e, 80, 48);
	GTEST_ASSERT_EQ(e.property_dialog()->get_entity(), m);
	const std::size_t entries = e.history().undo_stack().size();
	// The handle of turn_x is the line at level x 400, screen 144.
	drag(e, {point(148, 300), point(170, 310), point(198, 320)});
	// Reads the variable anew on each call, since the drag, the undo and the redo all change it.
	const auto turn_x = [&m] { return m->query_value("vars").as_callable()->query_value("turn_x").as_int(); };
	// The line is moved by as much as the pointer: 198 - 148 = 50, so 400 becomes 450. The 4
	// pixels between the grab and the line are kept, and there is no snapping to the grid.
	EXPECT_EQ(turn_x(), 450);
	EXPECT_EQ(m->x(), 320) << "the object itself stays";
	// The dragged variable is static state, so it has to be cleared by the release or it would
	// still be set for the next press.
	EXPECT_EQ(editor::dragged_editor_variable(), nullptr);
	GTEST_ASSERT_EQ(e.history().undo_stack().size(), entries + 1);
	e.undo();
	EXPECT_EQ(turn_x(), 400);
	e.redo();
	EXPECT_EQ(turn_x(), 450);
}

TEST_F(editor_mouse, the_picker_over_an_object_chooses_its_type_for_placing)
{
	editor& e = open_level(marker("m", 320, 288));
	const int index = palette_index("patrol_marker");
	// Chooses any entry but the marker's, so that the index found at the end shows that the pick
	// worked.
	e.set_object(index == 0 ? 1 : 0);
	input().key_down(XK_Alt_L);
	move(e, 80, 48);
	GTEST_ASSERT_EQ(e.get_level().editor_highlight(), e.get_level().get_entity_by_label("m"));
	press(e);
	release(e);
	input().key_up(XK_Alt_L);
	settle(e);
	EXPECT_EQ(e.selected_tool(), TOOL_ADD_OBJECT);
	EXPECT_EQ(e.get_object(), index);
	EXPECT_TRUE(e.get_level().editor_selection().empty()) << "picking selects nothing";
	EXPECT_TRUE(e.history().undo_stack().empty());
}

// Where a press of the tool that moves edges grabs them, by distance from them and zoom.
TEST_F(editor_mouse, edges_are_grabbed_within_six_pixels_per_zoom_step)
{
	editor& e = open_level(std::string(), 1024, 768);
	e.change_tool(TOOL_EDIT_SEGMENTS);
	struct grab_case {
		int zoom, lx, ly;
		bool left, right, top, bottom;
	};
	// The tolerance is 6 level pixels times the zoom, on both sides of an edge: 6 at zoom 1 and 12
	// at zoom 2, so -12 grabs only at the second. Near a corner two edges are grabbed together. At
	// (-3, 775) nothing is: the point is near the left edge's line, but 7 pixels below the level.
	const grab_case cases[] = {
	    {1, -5, 300, true, false, false, false},
	    {1, -6, 300, true, false, false, false},
	    {1, -7, 300, false, false, false, false},
	    {1, 6, 300, true, false, false, false},
	    {1, 7, 300, false, false, false, false},
	    {1, -12, 300, false, false, false, false},
	    {2, -12, 300, true, false, false, false},
	    {2, -14, 300, false, false, false, false},
	    {1, 1024 + 6, 300, false, true, false, false},
	    {1, 1024 - 7, 300, false, false, false, false},
	    {1, 500, 768 + 5, false, false, false, true},
	    {1, 500, -6, false, false, true, false},
	    {1, -3, -3, true, false, true, false},
	    {1, -3, 768 + 7, false, false, false, false},
	    {1, 1024 + 4, 768 - 4, false, true, false, true},
	};
	for (const grab_case& c : cases) {
		while (e.zoom() < c.zoom) {
			e.zoom_out();
		}
		while (e.zoom() > c.zoom) {
			e.zoom_in();
		}
		// The pointer stays at screen (100, 100).
		e.set_pos(c.lx - 100 * c.zoom, c.ly - 100 * c.zoom);
		move(e, 100, 100);
		SDL_MouseButtonEvent press = {};
		press.type = SDL_MOUSEBUTTONDOWN;
		press.button = SDL_BUTTON_LEFT;
		press.x = 100;
		press.y = 100;
		// The event goes straight to the handler, so the flags can be read after the press alone,
		// with no release that would end the drag.
		e.handle_mouse_button_down(press);
		const editor::grabbed_edge_flags g = editor::grabbed_edges();
		const std::string where =
		    "zoom " + std::to_string(c.zoom) + " at " + std::to_string(c.lx) + "," + std::to_string(c.ly);
		EXPECT_EQ(g.left, c.left) << where;
		EXPECT_EQ(g.right, c.right) << where;
		EXPECT_EQ(g.top, c.top) << where;
		EXPECT_EQ(g.bottom, c.bottom) << where;
		// The flags are static and no release follows, so without this the edges grabbed in one
		// case would carry over to the next.
		editor::grab_edges(false, false, false, false);
	}
}

// An edge dragged past the player leaves it outside the level, which the editor tells; an edge moved
// elsewhere says nothing.
TEST_F(editor_mouse, an_edge_moved_past_the_player_is_told)
{
	editor& e = open("lantern-garden.cfg");
	e.change_tool(TOOL_EDIT_SEGMENTS);
	const entity_ptr player = e.get_level().player();
	GTEST_ASSERT_TRUE(player);
	// The level's left edge at screen x 100, the player to the right of it.
	e.set_pos(-100, 0);
	const std::string told = "The player at " + std::to_string(player->x()) + "," +
	                         std::to_string(player->y()) + " is outside the level's edges now";
	testing::internal::CaptureStderr();
	drag(e, {point(100, 300), point(150, 300), point(196, 300)});
	std::string err = testing::internal::GetCapturedStderr();
	// The drag covers 96 pixels, three cells, so the left edge goes from 0 to 96.
	GTEST_ASSERT_EQ(e.get_level().boundaries().x(), 96);
	EXPECT_NE(err.find("ERROR: " + told), std::string::npos) << err;
	EXPECT_TRUE(editor_test::shown(told));
	e.undo();
	EXPECT_EQ(e.get_level().boundaries().x(), 0);
	// The right edge, far from the player, moved in by 96.
	const int right = e.get_level().boundaries().x2();
	// Puts the right edge at screen x 400, where the drag grabs it. Ending at 304 moves it in by
	// the same 96 pixels.
	e.set_pos(right - 400, 0);
	testing::internal::CaptureStderr();
	drag(e, {point(400, 300), point(350, 300), point(304, 300)});
	err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(e.get_level().boundaries().x2(), right - 96);
	EXPECT_EQ(err.find("The player"), std::string::npos) << err;
}

// With every other tool a press beside an edge is the tool's own work, the edges stay: the first ground
// rectangle of a new level, pressed 5 pixels from its left edge and dragged right, paints and leaves the
// level as wide as it was; a box selection at zoom 8 beside the right edge selects.
TEST_F(editor_mouse, no_other_tool_drags_an_edge)
{
	{
		editor& e = open_level(std::string(), 1024, 768);
		// A copy of the boundaries, so that a later change to the level cannot change what is
		// compared against.
		const rect whole = e.get_level().boundaries();
		struct near_edge {
			int zoom, x, y;
		};
		// Beside the left edge, the top edge, and at zoom 8 the right edge (level x 1024, screen 128).
		const near_edge presses[] = {{1, 5, 485}, {1, 300, 3}, {8, 125, 50}};
		for (int t = 0; t < NUM_EDITOR_TOOLS; ++t) {
			// The one tool that does move edges; its grabs are tested above.
			if (t == TOOL_EDIT_SEGMENTS) {
				continue;
			}
			e.change_tool(t);
			for (const near_edge& p : presses) {
				while (e.zoom() < p.zoom) {
					e.zoom_out();
				}
				while (e.zoom() > p.zoom) {
					e.zoom_in();
				}
				// With the corner at 0 a level position is the screen position times the zoom. At
				// zoom 8 the point x 125 is level 1000, only 24 pixels from the edge at 1024 and
				// well inside the 48 that the segment tool would allow.
				e.set_pos(0, 0);
				const std::string where = "tool " + std::to_string(t) + " at zoom " + std::to_string(p.zoom) +
				                          " " + std::to_string(p.x) + "," + std::to_string(p.y);
				SDL_MouseButtonEvent press = {};
				press.type = SDL_MOUSEBUTTONDOWN;
				press.button = SDL_BUTTON_LEFT;
				press.x = Uint16(p.x);
				press.y = Uint16(p.y);
				move(e, p.x, p.y);
				e.handle_mouse_button_down(press);
				const editor::grabbed_edge_flags g = editor::grabbed_edges();
				EXPECT_FALSE(g.left || g.right || g.top || g.bottom) << where;
				move(e, 400, 300);
				// The same button at the same place, with only the type changed, so the press and
				// the release form a pair for the tool.
				SDL_MouseButtonEvent release = press;
				release.type = SDL_MOUSEBUTTONUP;
				e.handle_mouse_button_up(release);
				EXPECT_EQ(e.get_level().boundaries(), whole) << where;
			}
		}
	}
	// Opened afresh, because the tools above may have changed the level, and the check for one
	// undo entry needs an empty stack.
	editor& e = open_level(std::string(), 1024, 768);
	e.set_pos(0, 0);
	const rect whole = e.get_level().boundaries();
	e.change_tool(TOOL_DRAW_RECT);
	drag(e, {point(5, 485), point(400, 490), point(768, 500)});
	EXPECT_EQ(e.get_level().boundaries(), whole) << "the left edge stays";
	EXPECT_EQ(e.history().undo_stack().size(), 1u) << "one rectangle painted";
	EXPECT_NE(tile_at(e, 5, 485), "");
	// The rectangle spans most of the level's width: both x 5 and x 760 are painted, in the row
	// from y 480 to 511.
	EXPECT_NE(tile_at(e, 760, 500), "");
}

TEST_F(editor_mouse, dragging_an_edge_moves_it_on_the_grid_as_one_command)
{
	editor& e = open_level(std::string(), 1024, 768);
	e.change_tool(TOOL_EDIT_SEGMENTS);
	e.set_pos(1024 - 300, 0);
	// The right edge is at screen x 300.
	drag(e, {point(302, 200), point(350, 200), point(410, 220)});
	// The pointer ends at level 724 + 410 = 1134, and the edge on the grid at 1120, which is 1024
	// + 96. The press 2 pixels beside the edge is within the tolerance.
	EXPECT_EQ(e.get_level().boundaries(), rect(0, 0, 1024 + 96, 768));
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
	EXPECT_TRUE(e.get_level().get_chars().empty());
	EXPECT_TRUE(e.history().undo_stack().size() == 1u && !e.drawing_rect());
	// A release that leaves the boundaries as they are records nothing.
	drag(e, {point(300 + 96 + 3, 200), point(300 + 96 + 10, 300)});
	// The second drag grabs the edge, now at screen x 396, but its 7 pixels are too few to reach
	// another grid line.
	EXPECT_EQ(e.history().undo_stack().size(), 1u);
	e.undo();
	EXPECT_EQ(e.get_level().boundaries(), rect(0, 0, 1024, 768));
}

TEST_F(editor_mouse, segments_are_chosen_and_linked_as_unsaved_changes)
{
	editor& e = open_level("segment_width=\"256\"\n", 2048, 768);
	e.set_pos(0, 0);
	e.change_tool(TOOL_EDIT_SEGMENTS);
	GTEST_ASSERT_EQ(e.mode_dialog()->tool_borders().size(), 8u);
	click(e, 300, 100);
	// Segments are counted from 0 and are 256 pixels wide: 300 / 256 gives 1.
	EXPECT_EQ(e.selected_segment(), 1);
	EXPECT_EQ(e.segment_dialog()->segment(), 1);
	// Choosing a segment is only the editor's state and changes nothing in the level.
	EXPECT_EQ(e.unsaved_changes(), 0);
	// x 530 is in segment 2. With segment 1 chosen, a click on another segment links it as one
	// that may follow, in the level variable named after the chosen one.
	click(e, 530, 100);
	const variant& links = e.get_level().vars().at("segments_after_1");
	ASSERT_TRUE(links.is_list());
	GTEST_ASSERT_EQ(links.num_elements(), 1u);
	EXPECT_EQ(links[0].as_int(), 2);
	EXPECT_EQ(e.unsaved_changes(), 1) << "a link must be saved";
	click(e, 300, 100);
	// Looked up again by name after each click, as the click may have replaced the list.
	EXPECT_EQ(e.get_level().vars().at("segments_after_1").num_elements(), 1u) << "the segment itself";
	click(e, 530, 100);
	// A second click on a linked segment takes the link out. The variable stays, with an empty
	// list, and the removal is a further unsaved change.
	EXPECT_EQ(e.get_level().vars().at("segments_after_1").num_elements(), 0u);
	EXPECT_EQ(e.unsaved_changes(), 2);
	click(e, 530, 100, 3);
	EXPECT_EQ(e.get_level().vars().at("segments_after_1").num_elements(), 0u)
	    << "a right click links nothing";
	e.set_pos(-200, 0);
	click(e, 100, 100);
	// With the view's corner at -200 the screen x 100 is level -100, left of the first segment.
	EXPECT_EQ(e.selected_segment(), -1) << "a press outside the level drops the segment";
	// Each link is one undo entry; undone, the level has no link variable again.
	EXPECT_EQ(e.history().undo_stack().size(), 2u);
	e.undo();
	EXPECT_EQ(e.get_level().vars().at("segments_after_1").num_elements(), 1u);
	e.undo();
	// The first link created the variable, so undoing it has to remove the variable itself and not
	// just empty its list.
	EXPECT_FALSE(e.get_level().vars().count("segments_after_1"));
	EXPECT_EQ(e.unsaved_changes(), 0);
}

TEST_F(editor_mouse, the_segment_tool_on_an_unsegmented_level_chooses_nothing)
{
	editor& e = open_level(std::string(), 1024, 768);
	e.set_pos(0, 0);
	e.change_tool(TOOL_EDIT_SEGMENTS);
	click(e, 300, 100);
	// Without a segment width there is nothing to choose, so -1 stays, and no link variable may be
	// written into the level.
	EXPECT_EQ(e.selected_segment(), -1);
	EXPECT_TRUE(e.get_level().vars().empty());
}

} // namespace
