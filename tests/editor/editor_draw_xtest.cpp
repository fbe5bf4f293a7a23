// The editor's frame read back pixel by pixel (grid spacing by zoom, the selection outline, a grabbed
// edge in yellow, segment fills and difficulties) and its tool palette under real input (buttons, frame,
// Ctrl passing clicks on, clicks on the palette's background claimed).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <set>

#include "editor/editor.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "graphics/png_writer.hpp"
#include "gui/border_widget.hpp"
#include "gui/label.hpp"
#include "tests/editor/support/editor_input.hpp"

namespace
{

using editor_test::air_level;

const std::uint32_t grid_grey = 0x404040;
const std::uint32_t white = 0xFFFFFF;
const std::uint32_t yellow = 0xFFFF00;

class editor_draw : public editor_test::input_fixture
{
  protected:
	editor& open_level(const std::string& extra = std::string(), int w = 2048, int h = 1536)
	{
		// A name of its own each time: a level read once stays cached by name.
		const std::string name = "edit-d" + std::to_string(++levels_) + ".cfg";
		write("data/level/" + name, air_level(name, w, h, extra));
		editor& e = open(name);
		e.set_pos(256, 256);
		return e;
	}
	int levels_ = 0;
	// Draws a frame (the editor presents it) and reads what is on screen.
	void draw(editor& e)
	{
		settle(e);
		e.draw();
		// Mesa keeps the presented picture in the back buffer too.
		glReadBuffer(GL_BACK);
		if (const char* out = std::getenv("EDITOR_FRAME_PNG")) {
			take_screenshot(out, 6);
		}
	}
	static std::uint32_t pixel(int x, int y) { return gui_test::read_pixel(x, y); }
	// The columns of row y, left of the side panels, that show the colour.
	static std::vector<int> columns_of(int y, std::uint32_t colour, int x_end)
	{
		std::vector<int> out;
		for (int x = 0; x < x_end; ++x) {
			if (pixel(x, y) == colour) {
				out.push_back(x);
			}
		}
		return out;
	}
	static std::set<int> gaps(const std::vector<int>& columns)
	{
		std::set<int> out;
		for (std::size_t i = 1; i < columns.size(); ++i) {
			out.insert(columns[i] - columns[i - 1]);
		}
		return out;
	}
};

TEST_F(editor_draw, grid_lines_are_a_cell_apart_at_each_zoom_and_absent_when_switched_off)
{
	editor& e = open_level();
	move(e, 500, 580);
	const int side = e.mode_dialog()->x();
	draw(e);
	const std::vector<int> at_1 = columns_of(302, grid_grey, side);
	GTEST_ASSERT_GE(at_1.size(), 10u);
	EXPECT_EQ(gaps(at_1), std::set<int>({32}));
	e.zoom_out();
	draw(e);
	const std::vector<int> at_2 = columns_of(302, grid_grey, side);
	GTEST_ASSERT_GE(at_2.size(), 20u);
	EXPECT_EQ(gaps(at_2), std::set<int>({16}));
	e.zoom_out();
	e.zoom_out();
	draw(e);
	EXPECT_EQ(gaps(columns_of(302, grid_grey, side)), std::set<int>({4}));
	editor::toggle_grid();
	draw(e);
	editor::toggle_grid();
	EXPECT_TRUE(columns_of(302, grid_grey, side).empty());
}

TEST_F(editor_draw, the_tile_selection_is_outlined_without_a_line_between_its_cells)
{
	editor& e = open_level();
	move(e, 500, 580);
	editor::tile_selection s;
	// Cells (10, 10) and (11, 10): screen x 64 to 128, y 64 to 96.
	s.tiles = {point(10, 10), point(11, 10)};
	e.set_selection(s);
	draw(e);
	// The outline covers the grid lines it lies on.
	const std::vector<int> across = columns_of(80, white, 200);
	GTEST_ASSERT_EQ(across.size(), 2u) << "the left and right sides only";
	EXPECT_NEAR(across[0], 64, 1);
	EXPECT_NEAR(across[1], 128, 1);
	int top_white = 0;
	for (int y = 60; y <= 68; ++y) {
		top_white += pixel(80, y) == white && pixel(110, y) == white ? 1 : 0;
	}
	EXPECT_EQ(top_white, 1) << "one top edge across both cells";
	// Where the cells meet, only the grid shows.
	bool shared_edge_grey = false;
	for (int x = 95; x <= 97; ++x) {
		EXPECT_NE(pixel(x, 80), white);
		shared_edge_grey = shared_edge_grey || pixel(x, 80) == grid_grey;
	}
	EXPECT_TRUE(shared_edge_grey);
}

TEST_F(editor_draw, a_grabbed_edge_is_yellow_and_the_others_white)
{
	editor& e = open_level(std::string(), 1024, 768);
	// The level's top-left corner at screen (100, 100).
	e.set_pos(-100, -100);
	move(e, 400, 500);
	draw(e);
	// A row across the left edge and a column across the top edge.
	const std::vector<int> left_white = columns_of(300, white, 200);
	ASSERT_FALSE(left_white.empty());
	EXPECT_NEAR(left_white.front(), 100, 1);
	EXPECT_TRUE(columns_of(300, yellow, 200).empty());
	editor::grab_edges(true, false, false, false);
	draw(e);
	// A grabbed edge follows the pointer on the grid: level x 300 is cell 288, screen 388.
	const std::vector<int> left_yellow = columns_of(300, yellow, 580);
	GTEST_ASSERT_EQ(left_yellow.size(), 1u);
	EXPECT_NEAR(left_yellow.front(), 388, 1);
	bool top_white = false;
	for (int y = 98; y <= 101; ++y) {
		top_white = top_white || pixel(500, y) == white;
	}
	EXPECT_TRUE(top_white) << "the top edge is not grabbed";
	editor::grab_edges(false, false, false, false);
	// The pointer within 6 pixels of the top edge lights it with the tool that moves edges, and only then:
	// with another tool a press there is that tool's work.
	move(e, 300, 104);
	const auto top_lit = [&] {
		draw(e);
		bool top_yellow = false;
		for (int y = 98; y <= 101; ++y) {
			top_yellow = top_yellow || pixel(300, y) == yellow;
		}
		return top_yellow;
	};
	EXPECT_FALSE(top_lit()) << "the rectangle tool does not move edges";
	e.change_tool(TOOL_EDIT_SEGMENTS);
	EXPECT_TRUE(top_lit());
}

TEST_F(editor_draw, segments_show_difficulties_dividers_and_the_links_of_the_chosen_one)
{
	// Three segments of 640; the second one's difficulty is no number.
	editor& e = open_level("segment_width=\"640\"\n[vars]\nsegment_difficulty_start_1=\"'hard'\"\n"
	                       "segments_after_0=\"[2, 'x']\"\n[/vars]\n",
	                       1920, 640);
	e.zoom_out();
	e.zoom_out();
	// Zoom 4: the level is 480 by 160 on screen, from (20, 200).
	e.set_pos(-80, -800);
	move(e, 300, 580);
	draw(e);
	// Dividers at level x 640 and 1280: screen 180 and 340.
	std::vector<int> dividers;
	for (int x : columns_of(300, white, 490)) {
		if (x > 30) {
			dividers.push_back(x);
		}
	}
	GTEST_ASSERT_EQ(dividers.size(), 2u);
	EXPECT_NEAR(dividers[0], 180, 1);
	EXPECT_NEAR(dividers[1], 340, 1);
	// A light text over each of the three segments, above its top edge.
	for (int left : {20, 180, 340}) {
		int lit = 0;
		for (int y = 181; y < 198; ++y) {
			for (int x = left; x < left + 100; ++x) {
				lit += ((pixel(x, y) >> 16) & 0xFF) > 0x80 ? 1 : 0;
			}
		}
		EXPECT_GT(lit, 30) << "no difficulty text at " << left;
	}
	int between = 0;
	for (int x = 130; x < 175; ++x) {
		between += ((pixel(x, 188) >> 16) & 0xFF) > 0x80 ? 1 : 0;
	}
	EXPECT_EQ(between, 0) << "the texts are short: \"Difficulty: 0\"";
	e.change_tool(TOOL_EDIT_SEGMENTS);
	click(e, 40, 260);
	GTEST_ASSERT_EQ(e.selected_segment(), 0);
	draw(e);
	// Segment 0 in yellow over black, segment 2 (linked) in red, segment 1 unfilled.
	const std::uint32_t seg0 = pixel(102, 330), seg1 = pixel(262, 330), seg2 = pixel(422, 330);
	EXPECT_EQ(seg0 & 0x0000FF, 0u);
	EXPECT_GT((seg0 >> 16) & 0xFF, 40u);
	EXPECT_GT((seg0 >> 8) & 0xFF, 40u);
	EXPECT_GT((seg2 >> 16) & 0xFF, 40u);
	EXPECT_LT((seg2 >> 8) & 0xFF, 0x45u);
	EXPECT_LT((seg1 >> 16) & 0xFF, 0x45u);
}

TEST_F(editor_draw, the_placement_preview_snaps_to_the_grid_and_hides_over_an_object)
{
	write("data/objects/props/patrol_marker.cfg",
	      "[custom_object]\nid=\"patrol_marker\"\n[editor_info]\ncategory=\"props\"\n[/editor_info]\n"
	      "[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n"
	      "[/custom_object]\n");
	editor& e = open_level("[character]\ntype=\"patrol_marker\"\nx=\"576\"\ny=\"576\"\n[/character]\n");
	const std::vector<editor::enemy_type>& all = editor::all_characters();
	int index = -1;
	for (std::size_t i = 0; i < all.size(); ++i) {
		if (all[i].node->attr("type").str() == "patrol_marker") {
			index = int(i);
		}
	}
	GTEST_ASSERT_GE(index, 0);
	e.change_tool(TOOL_ADD_OBJECT);
	e.set_object(index);
	const auto lit_in = [](int x0, int y0) {
		int lit = 0;
		for (int y = y0 + 2; y < y0 + 30; y += 3) {
			for (int x = x0 + 2; x < x0 + 30; x += 3) {
				lit += (pixel(x, y) & 0xFFFFFF) != 0 && pixel(x, y) != grid_grey ? 1 : 0;
			}
		}
		return lit;
	};
	// Level (326, 301) snaps to (320, 288): screen (64, 32).
	move(e, 70, 45);
	draw(e);
	EXPECT_GT(lit_in(64, 32), 20);
	// Frames show at twice their size: the preview covers 64 to 128.
	EXPECT_EQ(lit_in(160, 32), 0);
	// Over the placed object (screen 320, 320) only the object itself shows.
	move(e, 330, 330);
	GTEST_ASSERT_TRUE(e.get_level().editor_highlight());
	draw(e);
	const int object_only = lit_in(320, 320);
	EXPECT_GT(object_only, 20);
	EXPECT_EQ(lit_in(64, 32), 0);
}

// Every level has the tool that moves its edges, the eighth.
TEST_F(editor_draw, the_palette_has_eight_buttons_on_every_level)
{
	editor& plain = open_level();
	EXPECT_EQ(plain.mode_dialog()->tool_borders().size(), 8u);
	editor& segmented = open_level("segment_height=\"512\"\n");
	EXPECT_EQ(segmented.mode_dialog()->tool_borders().size(), 8u);
	const editor_mode_dialog& d = *segmented.mode_dialog();
	EXPECT_EQ(d.x(), graphics::screen_width() - 220);
	EXPECT_EQ(d.bg_alpha(), 255);
}

TEST_F(editor_draw, the_white_frame_follows_the_tool_in_effect)
{
	editor& e = open_level();
	editor_mode_dialog& d = *e.mode_dialog();
	const auto framed = [&d] {
		std::vector<int> out;
		for (std::size_t i = 0; i < d.tool_borders().size(); ++i) {
			if (d.tool_borders()[i]->color().a() == 255) {
				out.push_back(int(i));
			}
		}
		return out;
	};
	EXPECT_EQ(framed(), std::vector<int>({TOOL_DRAW_RECT}));
	e.change_tool(TOOL_PENCIL);
	EXPECT_EQ(framed(), std::vector<int>({TOOL_PENCIL}));
	input().key_down(XK_Alt_L);
	settle(e);
	d.refresh_selection();
	EXPECT_EQ(framed(), std::vector<int>({TOOL_EYEDROPPER}));
	e.change_tool(TOOL_SELECT_OBJECT);
	d.refresh_selection();
	EXPECT_EQ(framed(), std::vector<int>({TOOL_SELECT_OBJECT}));
	input().key_up(XK_Alt_L);
	settle(e);
	d.select_tool(8);
	d.select_tool(-1);
	EXPECT_EQ(e.selected_tool(), TOOL_SELECT_OBJECT);
	e.change_tool(TOOL_EDIT_SEGMENTS);
	EXPECT_EQ(framed(), std::vector<int>({TOOL_EDIT_SEGMENTS}));
}

TEST_F(editor_draw, a_click_on_a_button_selects_its_tool_unless_ctrl_is_held)
{
	editor& e = open_level();
	editor_mode_dialog& d = *e.mode_dialog();
	const auto centre = [&d](int tool) {
		const gui::border_widget* b = d.tool_borders()[std::size_t(tool)];
		const gui::widget& grid = *d.widgets().front();
		return point(d.x() + grid.x() + b->x() + b->width() / 2, d.y() + grid.y() + b->y() + b->height() / 2);
	};
	const point pencil = centre(TOOL_PENCIL);
	click(e, pencil.x, pencil.y);
	EXPECT_EQ(e.selected_tool(), TOOL_PENCIL);
	EXPECT_TRUE(e.history().undo_stack().empty()) << "the palette claimed the click";

	// With Ctrl held the palette claims neither the press nor the release.
	const point wand = centre(TOOL_WAND);
	input().key_down(XK_Control_L);
	input().move(wand.x, wand.y);
	input().press();
	input().release();
	int offered = 0;
	for (const SDL_Event& ev : gui_test::take_events()) {
		if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
			++offered;
			EXPECT_FALSE(d.process_event(ev, false));
		}
	}
	input().key_up(XK_Control_L);
	settle(e);
	EXPECT_EQ(offered, 2);
	EXPECT_EQ(e.selected_tool(), TOOL_PENCIL);

	// The palette's background, below the buttons, is claimed but selects nothing;
	// an event already claimed is not looked at.
	input().move(d.x() + d.width() / 2, d.y() + d.height() - 4);
	input().press();
	input().release();
	offered = 0;
	for (const SDL_Event& ev : gui_test::take_events()) {
		if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
			++offered;
			EXPECT_TRUE(d.process_event(ev, false));
		}
	}
	EXPECT_EQ(offered, 2);
	EXPECT_EQ(e.selected_tool(), TOOL_PENCIL);
	EXPECT_TRUE(e.history().undo_stack().empty());
}

// A label as long as a file may hold (ten million characters) is drawn across the view from its object,
// also with the view scrolled far along it and zoomed out, and the object's panel holds it to its width.
TEST_F(editor_draw, a_label_of_any_length_is_drawn_as_far_as_it_is_seen)
{
	editor& e =
	    open_level("[character]\ntype=\"drifter\"\nx=\"300\"\ny=\"300\"\nface_right=\"yes\"\nlabel=\"" +
	               std::string(10000000, 'A') + "\"\n[/character]\n");
	const int side = e.mode_dialog()->x();
	// The label's row: level y 326 on, screen y 70 on at the view's (256, 256).
	const auto yellow_columns = [side](int y0, int y1) {
		std::set<int> columns;
		for (int y = y0; y < y1; ++y) {
			for (int x = 0; x < side; ++x) {
				const std::uint32_t p = pixel(x, y);
				if (((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x40) {
					columns.insert(x / 40);
				}
			}
		}
		return columns;
	};
	move(e, side + 10, 580);
	draw(e);
	std::set<int> shown = yellow_columns(70, 100);
	EXPECT_FALSE(shown.count(0)) << "nothing left of the object";
	for (int band = 2; band < side / 40; ++band) {
		EXPECT_TRUE(shown.count(band)) << "no label at screen x " << band * 40;
	}
	// Scrolled 100,000 pixels along: the label still fills the row.
	e.set_pos(100000, 256);
	draw(e);
	shown = yellow_columns(70, 100);
	for (int band = 0; band < side / 40; ++band) {
		EXPECT_TRUE(shown.count(band)) << "no label at screen x " << band * 40 << " scrolled";
	}
	e.zoom_out();
	e.set_pos(200000, 256);
	draw(e);
	EXPECT_GE(yellow_columns(35, 50).size(), std::size_t(side / 40 - 1)) << "zoomed out";

	// Chosen, the object shows its label in its panel within the panel's width.
	const entity_ptr drifter = e.get_level().get_chars().front();
	e.get_level().editor_select_object(drifter);
	e.property_dialog()->set_entity(drifter);
	draw(e);
	for (const gui::widget_ptr& w : e.property_dialog()->widgets()) {
		EXPECT_LE(w->x() + w->width(), e.property_dialog()->width()) << "a text past the panel's edge";
	}
}

// A burrow's destination and arrival show in its panel within the panel's width, however long.
TEST_F(editor_draw, a_long_destination_stays_inside_the_object_panel)
{
	for (const std::string& destination :
	     {std::string("to-the-cottage.cfg"), std::string(300, 'd') + ".cfg"}) {
		SCOPED_TRACE(destination.size());
		editor& e = open_level(
		    "[character]\ntype=\"burrow\"\nx=\"300\"\ny=\"300\"\nface_right=\"yes\"\n[vars]\n"
		    "destination=\"'" +
		    destination + "'\"\narrival=\"'" + std::string(200, 'a') + "'\"\n[/vars]\n[/character]\n");
		const entity_ptr burrow = e.get_level().get_chars().front();
		e.property_dialog()->set_entity(burrow);
		bool shows_destination = false;
		for (const gui::widget_ptr& w : e.property_dialog()->widgets()) {
			EXPECT_LE(w->x() + w->width(), e.property_dialog()->width()) << "a text past the panel's edge";
			const gui::label* l = dynamic_cast<const gui::label*>(w.get());
			shows_destination = shows_destination || (l && l->current_text().rfind("destination: ", 0) == 0);
		}
		EXPECT_TRUE(shows_destination);
	}
}

TEST_F(editor_draw, the_frame_looks_right)
{
	// A picture for the designer's eye: a painted block, a selection, the palette.
	editor& e =
	    open_level("[tile_map]\nx=\"256\"\ny=\"384\"\nzorder=\"0\"\ntiles=\"\ng,g,g,g,g\ng,g,g,g,g\"\n"
	               "[/tile_map]\n");
	editor::tile_selection s;
	s.tiles = {point(9, 12), point(10, 12), point(10, 13)};
	e.set_selection(s);
	move(e, 200, 300);
	draw(e);
	// The painted ground shows where the tiles are, not black.
	EXPECT_NE(pixel(16 + 32 * 2, 128 + 20), 0u);
	EXPECT_EQ(pixel(16 + 32 * 8, 128 + 20) & 0xFFFFFF, 0u);
}

} // namespace
